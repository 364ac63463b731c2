/*
 * Formats debug strings into a caller's buffer and passes them to the library's debug printer by
 * character cell, all through the state in g_debugText. KaDebugTextInit has to come before
 * printing, since it supplies the format buffer. The printer starts only with a device and a large
 * enough character buffer; without it the style setters just store their values. Saved styles form
 * a linked list that must be popped before KaDebugTextFlush, which reports and drops leftovers
 * before drawing.
 */
#include "scenegfx/font/ka_debug_text.h"

#include <cstdarg>
#include <cstdio>

#include "framework/base/vo_debug.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/system/ka_system.h"
#include "xw/debugtext/xw_debug_print.h"
#include "xw/device/xw_device.h"

namespace {

// One saved style, linked to the one saved before it. Nodes are not freed one by one; popping only
// unlinks them.
struct DebugTextSaved {
    uint32_t color;
    int32_t width;
    int32_t height;
    DebugTextSaved* link;
};

struct DebugTextState {
    int32_t enabled = 0;
    void* charBuffer = nullptr;
    int32_t charBufferSize = 0;
    char* formatBuffer = nullptr;
    int32_t formatBufferSize = 0;
    int32_t charCapacity = 0;
    uint32_t color = 0xFFC0C0C0u;
    int32_t charWidth = 16;
    int32_t charHeight = 16;
    float offsetX = 0.0f, offsetY = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    DebugTextSaved* stack = nullptr;
    int32_t depth = 0;
    // True from a successful xwInitDebugPrint until KaDebugTextEnd; it guards the calls that need
    // a running printer.
    bool printerUp = false;
};
DebugTextState g_debugText;

void DebugTextApplyStyle() {
    // Moves alpha from the top byte to the bottom one: 0x80112233 becomes 0x11223380.
    xwSetDebugPrintColor(g_debugText.color << 8 | g_debugText.color >> 24);
    xwSetDebugPrintCellSize(static_cast<float>(g_debugText.charWidth), static_cast<float>(g_debugText.charHeight));
}

bool DebugTextSizeOk(int32_t size) {
    if (size > 0) return true;
    VoPrintWarning("KaDebugText: character size %d refused.\n", size);
    return false;
}

}  // namespace

// Touches only offsets and scales, so a running printer, its style and its buffers stay as they
// are.
int32_t KaDebugPrintInit() {
    g_debugText.offsetX = g_debugText.offsetY = 0.0f;
    g_debugText.scaleX = g_debugText.scaleY = 1.0f;
    return 1;
}

int32_t KaDebugTextInit(void* charBuffer, int32_t charBufferSize, void* formatBuffer, int32_t formatBufferSize,
                        int32_t charCapacity) {
    // Releases a printer still working in the old buffers. It also resets the style and the stack,
    // so a colour or size set before this call does not survive it.
    KaDebugTextEnd();
    g_debugText.charBuffer = charBuffer;
    g_debugText.charBufferSize = charBufferSize;
    g_debugText.formatBuffer = static_cast<char*>(formatBuffer);
    g_debugText.formatBufferSize = formatBufferSize;
    g_debugText.charCapacity = charCapacity;
    // Set whether or not the printer starts, because KaDebugOutputf needs only this flag.
    g_debugText.enabled = 1;
    // The printer draws through the device; without one the text is formatted and dropped.
    if (xwGetDevice() != nullptr && charBuffer != nullptr && charCapacity > 0 &&
        static_cast<int64_t>(xwGetDebugPrintBufferSize(charCapacity)) <= charBufferSize) {
        g_debugText.printerUp = xwInitDebugPrint(charBuffer, charCapacity, nullptr) != nullptr;
        if (g_debugText.printerUp) DebugTextApplyStyle();
    }
    return 1;
}

void KaDebugTextEnd() {
    // Has to precede the reset below, which clears printerUp.
    if (g_debugText.printerUp) xwReleaseDebugPrint();
    // Offsets and scales outlive the reset; KaDebugPrintInit is what puts them back to their
    // defaults.
    float ox = g_debugText.offsetX, oy = g_debugText.offsetY, sx = g_debugText.scaleX, sy = g_debugText.scaleY;
    g_debugText = DebugTextState{};
    g_debugText.offsetX = ox;
    g_debugText.offsetY = oy;
    g_debugText.scaleX = sx;
    g_debugText.scaleY = sy;
}

void KaDebugTextEnable() {
    g_debugText.enabled = 1;
}

// Stops new text from KaDebugPrintf and KaDebugOutputf. The observer still sees strings, and
// characters already queued are still drawn by KaDebugTextFlush.
void KaDebugTextDisable() {
    g_debugText.enabled = 0;
}

int32_t KaDebugTextIsEnabled() {
    return g_debugText.enabled;
}

namespace {
KaDebugTextObserver g_debugTextObserver = nullptr;
}  // namespace

void KaDebugTextSetObserver(KaDebugTextObserver observer) {
    g_debugTextObserver = observer;
}

int32_t KaDebugPrintf(int32_t x, int32_t y, const char* format, ...) {
    DebugTextState& s = g_debugText;
    // Runs before the enabled check and formats on its own, with a separate va_list because
    // vsnprintf uses one up. The observer gets at most 511 characters, in a buffer that ends with
    // this block.
    if (g_debugTextObserver != nullptr && format != nullptr) {
        char observed[512];
        va_list observedArgs;
        va_start(observedArgs, format);
        std::vsnprintf(observed, sizeof observed, format, observedArgs);
        va_end(observedArgs);
        g_debugTextObserver(x, y, observed);
    }
    if (s.enabled == 0 || format == nullptr || s.formatBuffer == nullptr || s.formatBufferSize <= 0) return 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(s.formatBuffer, static_cast<size_t>(s.formatBufferSize), format, args);
    va_end(args);
    // Whole division picks the cell: at 16 by 16, pixel (100, 40) lands in column 6, row 2. The
    // size setters refuse values below 1, which keeps both divisors above zero.
    if (s.printerUp) xwDebugPrint(x / s.charWidth, y / s.charHeight, s.formatBuffer);
    return 0;
}

void KaDebugOutputf(const char* format, ...) {
    if (g_debugText.enabled == 0 || format == nullptr) return;
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VoDebugOutput(text);
}

void KaDebugTextSetColor(uint32_t argb) {
    g_debugText.color = argb;
    if (g_debugText.printerUp) DebugTextApplyStyle();
}

uint32_t KaDebugTextGetColor() {
    return g_debugText.color;
}

void KaDebugTextSetCharSize(int32_t size) {
    if (!DebugTextSizeOk(size)) return;
    g_debugText.charWidth = g_debugText.charHeight = size;
    if (g_debugText.printerUp) DebugTextApplyStyle();
}

void KaDebugTextSetCharWidth(int32_t width) {
    if (!DebugTextSizeOk(width)) return;
    g_debugText.charWidth = width;
    if (g_debugText.printerUp) DebugTextApplyStyle();
}

void KaDebugTextSetCharHeight(int32_t height) {
    if (!DebugTextSizeOk(height)) return;
    g_debugText.charHeight = height;
    if (g_debugText.printerUp) DebugTextApplyStyle();
}

int32_t KaDebugTextGetCharWidth() {
    return g_debugText.charWidth;
}

int32_t KaDebugTextGetCharHeight() {
    return g_debugText.charHeight;
}

// The current style stays in effect after saving; only later changes are undone by
// KaDebugTextPopState.
int32_t KaDebugTextPushState() {
    auto* node = static_cast<DebugTextSaved*>(KaEntryAlloc(static_cast<int32_t>(sizeof(DebugTextSaved))));
    if (node == nullptr) {
        KaReportError(3, 84);
        return 0;
    }
    *node = DebugTextSaved{g_debugText.color, g_debugText.charWidth, g_debugText.charHeight, g_debugText.stack};
    g_debugText.stack = node;
    ++g_debugText.depth;
    return 1;
}

int32_t KaDebugTextPopState() {
    DebugTextSaved* node = g_debugText.stack;
    if (node == nullptr) {
        KaReportError(3, 85);
        return 0;
    }
    // Unlinked before the values are copied back; the node's memory stays readable because popping
    // does not free it.
    g_debugText.stack = node->link;
    --g_debugText.depth;
    g_debugText.color = node->color;
    g_debugText.charWidth = node->width;
    g_debugText.charHeight = node->height;
    if (g_debugText.printerUp) DebugTextApplyStyle();
    return 1;
}

int32_t KaDebugTextStackDepth() {
    return g_debugText.depth;
}

// Drops the saved styles without restoring any, so the current colour and size remain.
void KaDebugTextClearStack() {
    g_debugText.stack = nullptr;
    g_debugText.depth = 0;
}

void KaDebugTextFlush() {
    if (g_debugText.stack != nullptr) {
        KaReportError(3, 86);
        // The saved states live in frame memory, which the frame end is about to reset.
        KaDebugTextClearStack();
    }
    if (g_debugText.printerUp) xwDebugPrintFlush();
}
