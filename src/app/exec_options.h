// Exec options: command-line switches, each a dash and one of 34 fixed names, kept as one bit each
// of a 64-bit mask.
#pragma once

#include <cstdint>

enum ExecOption : int32_t {
    EXEC_OPT_REGION_CHN = 0,
    EXEC_OPT_REGION_USA = 1,
    EXEC_OPT_REGION_EXP = 2,
    EXEC_OPT_ENABLE_KIDS_MODE = 3,
    EXEC_OPT_DISABLE_KIDS_MODE = 4,
    EXEC_OPT_ENABLE_STAGE_SELECT = 5,
    EXEC_OPT_DISABLE_STAGE_SELECT = 6,
    EXEC_OPT_ENABLE_REVIVAL_SYSTEM = 7,
    EXEC_OPT_DISABLE_REVIVAL_SYSTEM = 8,
    EXEC_OPT_ENABLE_SWIPE_CARD = 9,
    EXEC_OPT_DISABLE_SWIPE_CARD = 10,
    EXEC_OPT_ENABLE_CAMPAIGN = 11,
    EXEC_OPT_DISABLE_CAMPAIGN = 12,
    EXEC_OPT_CONTINUE_COUNT_10 = 13,
    EXEC_OPT_CONTINUE_COUNT_20 = 14,
    EXEC_OPT_CONTINUE_COUNT_30 = 15,
    EXEC_OPT_AUTOPLAY_AI_1P_NONE = 16,
    EXEC_OPT_AUTOPLAY_AI_1P_NORMAL = 17,
    EXEC_OPT_AUTOPLAY_AI_1P_SMART = 18,
    EXEC_OPT_AUTOPLAY_AI_1P_CUSTOM = 19,
    EXEC_OPT_AUTOPLAY_AI_2P_NONE = 20,
    EXEC_OPT_AUTOPLAY_AI_2P_NORMAL = 21,
    EXEC_OPT_AUTOPLAY_AI_2P_SMART = 22,
    EXEC_OPT_AUTOPLAY_AI_2P_CUSTOM = 23,
    EXEC_OPT_DIFFICULTY_EASIEST = 24,
    EXEC_OPT_DIFFICULTY_EASY = 25,
    EXEC_OPT_DIFFICULTY_NORMAL = 26,
    EXEC_OPT_DIFFICULTY_HARD = 27,
    EXEC_OPT_DIFFICULTY_HARDEST = 28,
    EXEC_OPT_JENKINS_TEST_MODE = 29,
    EXEC_OPT_FPS_MAX_300 = 30,
    EXEC_OPT_CONFIG_INIT_FORCE = 31,
    EXEC_OPT_RESOLUTION_XGA = 32,
    EXEC_OPT_RESOLUTION_FDP = 33,
    EXEC_OPT_COUNT = 34,
};

// The option's name as written after the dash, or null outside 0..33.
const char* GetExecOptionName(int32_t index);

// Clears the mask, sets the bit of every argument that is a dash and an exact option name, then
// prints "ExecOpt:%s\n" to standard error for each set bit in table order.
void ParseExecOptions(int32_t argc, const char* const* argv);
bool IsExecOptionSet(int32_t index);
uint64_t GetExecOptionMask();
