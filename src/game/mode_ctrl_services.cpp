/*
 * Gives fixed idle answers for the mode controller: mode 0, no game or attract mode, no change
 * pending and no controller present, while requests are dropped and creation warns and fails.
 */
#include "game/mode_ctrl_services.h"

void ModeCtrl_RequestMode(int32_t) {
    // No mode controller exists yet.
}

int32_t ModeCtrl_GetMode() {
    return 0;
}

bool ModeCtrl_IsGameMode() {
    return false;
}

bool ModeCtrl_IsAttractMode(int32_t) {
    return false;
}

bool ModeCtrl_IsChangePending() {
    return false;
}

void ModeCtrl_SetCreditEntry(int32_t) {}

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
