#include "game/lamp_color.h"

#include "cabinet/shell/shell_messages.h"

namespace {

// Starts as no value, so that the first call always sends.
int64_t g_lastValue = -1;

int32_t ColorIndex(uint32_t value) {
    switch (value) {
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

void LampColorReport(uint32_t value) {
    if (g_lastValue == static_cast<int64_t>(value)) return;
    g_lastValue = value;
    const int32_t index = ColorIndex(value);
    if (index >= 0) ShellMgr_SendMessage(ShellMsg_OuterLightColor(index));
}

void ResetLampColorReportForTest() {
    g_lastValue = -1;
}
