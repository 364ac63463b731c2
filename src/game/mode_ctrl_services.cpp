#include "game/mode_ctrl_services.h"

void ModeCtrl_RequestMode(int32_t) {
    // No mode controller exists yet.
}

#include "framework/base/vo_debug.h"

bool ModeCtrl_Create(MlTaskSystem*) {
    VoPrintWarning("[ModeCtrl] no mode controller");
    return false;
}

void ModeCtrl_Kill() {}

bool ModeCtrl_Exists() {
    return false;
}

void InitPowerOnTimer() {}
