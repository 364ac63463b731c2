/*
 * Turns command-line switches into a 64-bit mask that other code queries by option index. Until
 * ParseExecOptions has run the mask is 0 and every option reads as unset. Each parse starts from
 * an empty mask, so nothing carries over from an earlier one.
 */
#include "app/exec_options.h"

#include <cstdio>
#include <cstring>

namespace {

// A name's position is both its ExecOption value and its bit number, so this order and the enum's
// must change together.
constexpr const char* kExecOptionNames[EXEC_OPT_COUNT] = {
    "REGION_CHN",
    "REGION_USA",
    "REGION_EXP",
    "ENABLE_KIDS_MODE",
    "DISABLE_KIDS_MODE",
    "ENABLE_STAGE_SELECT",
    "DISABLE_STAGE_SELECT",
    "ENABLE_REVIVAL_SYSTEM",
    "DISABLE_REVIVAL_SYSTEM",
    "ENABLE_SWIPE_CARD",
    "DISABLE_SWIPE_CARD",
    "ENABLE_CAMPAIGN",
    "DISABLE_CAMPAIGN",
    "CONTINUE_COUNT_10",
    "CONTINUE_COUNT_20",
    "CONTINUE_COUNT_30",
    "AUTOPLAY_AI_1P_NONE",
    "AUTOPLAY_AI_1P_NORMAL",
    "AUTOPLAY_AI_1P_SMART",
    "AUTOPLAY_AI_1P_CUSTOM",
    "AUTOPLAY_AI_2P_NONE",
    "AUTOPLAY_AI_2P_NORMAL",
    "AUTOPLAY_AI_2P_SMART",
    "AUTOPLAY_AI_2P_CUSTOM",
    "DIFFICULTY_EASIEST",
    "DIFFICULTY_EASY",
    "DIFFICULTY_NORMAL",
    "DIFFICULTY_HARD",
    "DIFFICULTY_HARDEST",
    "JENKINS_TEST_MODE",
    "FPS_MAX_300",
    "CONFIG_INIT_FORCE",
    "RESOLUTION_XGA",
    "RESOLUTION_FDP",
};

uint64_t g_execOptionMask = 0;

}  // namespace

const char* GetExecOptionName(int32_t index) {
    return index >= 0 && index < EXEC_OPT_COUNT ? kExecOptionNames[index] : nullptr;
}

void ParseExecOptions(int32_t argc, const char* const* argv) {
    g_execOptionMask = 0;
    for (int32_t i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr || argument[0] != '-') continue;
        for (int32_t option = 0; option < EXEC_OPT_COUNT; ++option) {
            if (strcmp(argument + 1, kExecOptionNames[option]) == 0) {
                // The one must be 64 bits wide, because the resolution options use bits 32 and 33.
                g_execOptionMask |= uint64_t{1} << option;
                break;
            }
        }
    }
    for (int32_t option = 0; option < EXEC_OPT_COUNT; ++option) {
        if (IsExecOptionSet(option)) fprintf(stderr, "ExecOpt:%s\n", kExecOptionNames[option]);
    }
}

bool IsExecOptionSet(int32_t index) {
    // The range test comes first, since shifting by a negative or too large count is undefined.
    return index >= 0 && index < EXEC_OPT_COUNT && (g_execOptionMask >> index & 1) != 0;
}

uint64_t GetExecOptionMask() {
    return g_execOptionMask;
}
