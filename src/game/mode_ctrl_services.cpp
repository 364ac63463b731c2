#include "game/mode_ctrl_services.h"

void ModeCtrl_RequestMode(int32_t) {
    // No mode controller exists yet.
}
