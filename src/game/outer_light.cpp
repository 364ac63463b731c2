/*
 * Turns a lamp mask into a colour code from 0 to 7 and sends it to the shell, but only when the
 * mask differs from the one remembered from the previous call.
 */
#include "game/outer_light.h"

#include "cabinet/shell/shell_messages.h"

namespace {

// Starts as no mask, so that the first call always sends.
int64_t g_lastMask = -1;

int32_t ColorCode(uint32_t mask) {
    switch (mask) {
        case 0: return 0;
        case 0x2000: return 1;
        case 0x800: return 2;
        case 0x1000: return 3;
        case 0x3000: return 4;
        case 0x2800: return 5;
        case 0x1800: return 6;
        case 0x3800: return 7;
        default: return -1;
    }
}

}  // namespace

void SetOuterLightColor(uint32_t mask) {
    // Compared in 64 bits, so even the mask 0xFFFFFFFF differs from the -1 start value.
    if (g_lastMask == static_cast<int64_t>(mask)) return;
    // Stored before the code is looked up, so a mask without a code also replaces the last one:
    // 0x2000, 0x1, 0x2000 sends code 1 twice.
    g_lastMask = mask;
    int32_t code = ColorCode(mask);
    if (code >= 0) ShellMgr_SendMessage(ShellMsg_OuterLightColor(code));
}

void ResetOuterLightColorForTest() {
    g_lastMask = -1;
}
