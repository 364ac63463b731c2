/*
 * Answers the select-stage query with a constant false, reading no setting.
 */
#include "game/game_setting_services.h"

bool GameSetting_IsSelectStageOn() {
    return false;
}
