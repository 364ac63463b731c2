/*
 * Resolves settings to the values the game should use, combining command-line exec options with
 * the operator's stored settings. The on/off getters go through one helper and the multi-value
 * getters through another. Nothing is cached, so each call looks at the options and the stored
 * setting again.
 */
#include "cabinet/sysdata/sys_data_settings.h"

#include "app/exec_options.h"
#include "game/game_setting.h"

namespace {

int32_t OnOff(int32_t enableOption, int32_t disableOption, bool setting) {
    if (IsExecOptionSet(enableOption)) return 1;
    if (IsExecOptionSet(disableOption)) return 0;
    return setting ? 1 : 0;
}

// The index within the group of the lowest option given, or the setting.
int32_t FirstOfGroup(int32_t firstOption, int32_t count, int32_t setting) {
    // The options of a group must have consecutive numbers, in the order of the values they stand
    // for: for difficulty, firstOption + 4 gives 4. The setting is returned without a range check.
    for (int32_t i = 0; i < count; ++i) {
        if (IsExecOptionSet(firstOption + i)) return i;
    }
    return setting;
}

}  // namespace

int32_t SysData_GetKidsMode() {
    return OnOff(EXEC_OPT_ENABLE_KIDS_MODE, EXEC_OPT_DISABLE_KIDS_MODE, GameSetting_IsKidsModeOn());
}

int32_t SysData_GetStageSelect() {
    return OnOff(EXEC_OPT_ENABLE_STAGE_SELECT, EXEC_OPT_DISABLE_STAGE_SELECT, GameSetting_IsSelectStageOn());
}

int32_t SysData_GetRevival() {
    return OnOff(EXEC_OPT_ENABLE_REVIVAL_SYSTEM, EXEC_OPT_DISABLE_REVIVAL_SYSTEM, GameSetting_IsRevivalOn());
}

int32_t SysData_GetSwipeCard() {
    return OnOff(EXEC_OPT_ENABLE_SWIPE_CARD, EXEC_OPT_DISABLE_SWIPE_CARD, GameSetting_IsSwipeCardOn());
}

int32_t SysData_GetCampaign() {
    return OnOff(EXEC_OPT_ENABLE_CAMPAIGN, EXEC_OPT_DISABLE_CAMPAIGN, false);
}

int32_t SysData_GetContinueCount() {
    return FirstOfGroup(EXEC_OPT_CONTINUE_COUNT_10, 3, GameSetting_GetContinueCountdown());
}

int32_t SysData_GetDifficulty() {
    return FirstOfGroup(EXEC_OPT_DIFFICULTY_EASIEST, 5, GameSetting_GetDifficulty());
}
