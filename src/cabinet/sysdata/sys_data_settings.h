// The system data's operator-setting getters. An exec option given on the command line overrides
// the operator setting: ENABLE is tested before DISABLE, and within a group of values the option
// with the lowest bit wins.
#pragma once

#include <cstdint>

int32_t SysData_GetKidsMode();       // 1 on, 0 off
int32_t SysData_GetStageSelect();    // 1 on, 0 off
int32_t SysData_GetRevival();        // 1 on, 0 off
int32_t SysData_GetSwipeCard();      // 1 on, 0 off
int32_t SysData_GetCampaign();       // 1 on, 0 off (no operator setting: off unless enabled)
int32_t SysData_GetContinueCount();  // continue-countdown setting 0-2 (10, 20 or 30 seconds)
int32_t SysData_GetDifficulty();     // 0 (easiest) to 4 (hardest)
