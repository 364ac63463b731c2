#include "scenegfx/font/ka_debug_text.h"

#include "scenegfx/ka_report_error.h"

namespace {
struct DebugTextState {
    void* charBuffer = nullptr;
    int32_t charBufferSize = 0;
    void* formatBuffer = nullptr;
    int32_t formatBufferSize = 0;
    int32_t charCapacity = 0;
    int32_t stackDepth = 0;
    float offsetX = 0.0f, offsetY = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
};
DebugTextState g_debugText;
}  // namespace

int32_t KaDebugPrintInit() {
    g_debugText = DebugTextState{};
    return 1;
}

int32_t KaDebugTextInit(void* charBuffer, int32_t charBufferSize, void* formatBuffer,
                        int32_t formatBufferSize, int32_t charCapacity) {
    g_debugText.charBuffer = charBuffer;
    g_debugText.charBufferSize = charBufferSize;
    g_debugText.formatBuffer = formatBuffer;
    g_debugText.formatBufferSize = formatBufferSize;
    g_debugText.charCapacity = charCapacity;
    return 1;
}

void KaDebugTextEnd() {
    g_debugText = DebugTextState{};
}

void KaDebugTextClearStack() {
    g_debugText.stackDepth = 0;
}

void KaDebugTextFlush() {
    if (g_debugText.stackDepth != 0) KaReportError(3, 86);
}

int32_t KaDebugPrintf(int32_t, int32_t, const char*, ...) {
    return 0;
}
