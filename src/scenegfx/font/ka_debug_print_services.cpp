/*
 * Formats debug text and passes it with its position to one installed sink. Cell size, colour and
 * scale are only stored for their getters; the sink does not receive them.
 */
#include "scenegfx/font/ka_debug_print_services.h"

#include <cstdarg>
#include <cstdio>

namespace {

struct KaDebugPrintState {
    KaDebugPrintSink sink = nullptr;
    int32_t cellWidth = 8;
    int32_t cellHeight = 8;
    int32_t color = -1;
    int32_t scale = 8;
};
KaDebugPrintState g_KaDebugPrint;

}  // namespace

void KaDebugPrintf(float x, float y, const char* format, ...) {
    if (g_KaDebugPrint.sink == nullptr) return;
    // Longer text is cut to 511 characters. The buffer ends with this call, so a sink that keeps
    // the text has to copy it.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_KaDebugPrint.sink(x, y, text);
}

void KaDebugPrintSetSink(KaDebugPrintSink sink) { g_KaDebugPrint.sink = sink; }

void KaDebugTextSetCellSize(int32_t width, int32_t height) {
    g_KaDebugPrint.cellWidth = width;
    g_KaDebugPrint.cellHeight = height;
}
void KaDebugTextSetColor(int32_t argb) { g_KaDebugPrint.color = argb; }
void KaDebugTextSetScale(int32_t scale) { g_KaDebugPrint.scale = scale; }
void KaDebugTextGetCellSize(int32_t* width, int32_t* height) {
    *width = g_KaDebugPrint.cellWidth;
    *height = g_KaDebugPrint.cellHeight;
}
int32_t KaDebugTextGetColor() { return g_KaDebugPrint.color; }
int32_t KaDebugTextGetScale() { return g_KaDebugPrint.scale; }
