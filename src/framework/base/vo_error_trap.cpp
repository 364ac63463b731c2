/*
 * Each trap entry point ends in VoErrorTrapClass, whose loop has no exit but abort or a throwing
 * hook.
 */
#include "framework/base/vo_error_trap.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "framework/base/vo_debug.h"
#include "platform/win32/debug_output.h"

void VoErrorTrapClass(int32_t trapClass, const char* message) {
    // Passed through "%s" so percent signs in the message stay literal; verbosity below 2 drops
    // it.
    if (message != nullptr) VoPrintWarning("%s", message);
    for (;;) {
        int32_t returnAddress = VoGetReturnAddress();
        if (VoErrorTrapHook hook = VoGetErrorTrapHook()) hook(trapClass, returnAddress - 8);
        {
            const win32::OutputLevelScope scope(win32::OutputLevel::kError);
            // Bypasses VoDebugOutput, so this line ignores the output flags.
            OutputDebugStringA("VoErrorTrap: Stop.\n");
        }
        if (!IsDebuggerPresent()) abort();
        DebugBreak();
    }
}

void VoErrorTrap(const char* message) {
    VoErrorTrapClass(VO_TRAP_CLASS_GENERAL, message);
}

void VoErrorTrapf(int32_t trapClass, const char* format, ...) {
    char buffer[VO_PRINT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    VoErrorTrapClass(trapClass, buffer);
}
