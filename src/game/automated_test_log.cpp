/*
 * Formats one log line in a 256-byte stack buffer, in automated-test mode only; longer text is cut
 * at 255 characters.
 */
#include "game/automated_test_log.h"

#include <cstdarg>
#include <cstdio>

#include "framework/base/vo_debug.h"
#include "game/game_mgr_entries.h"

void AutomatedTestLog(const char* format, ...) {
    if (!GmMgr_IsAutomatedTestMode()) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    VoPrintf("%s\n", line);
}
