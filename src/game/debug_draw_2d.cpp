/*
 * Draws lines and large text on the 2D debug layer. A line has its end points clamped to the
 * layout and becomes a thin quad; thickness comes from repeating the line at shifted positions.
 * Text goes out one character at a time, with the debug text colour changed for the call and then
 * restored.
 */
#include "game/debug_draw_2d.h"

#include <algorithm>
#include <cmath>

#include "effect/core/draw/qmx_debug_draw.h"
#include "scenegfx/font/ka_debug_text.h"

namespace {

constexpr int32_t kLayoutWidth = 1280;
constexpr int32_t kLayoutHeight = 720;
constexpr int32_t kBigCharPitch = 60;

// A one-pixel-wide quad along the segment.
void DrawLine2D(float x0, float y0, float x1, float y1, uint32_t colour) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length line still covers its pixel.
    const float nx = length > 0.0f ? -dy / length * 0.5f : 0.5f;
    // Half a pixel along the normal to each side gives the width: from (0, 10) to (100, 10) the
    // normal is (0, 0.5), so the quad spans y 9.5 to 10.5.
    const float ny = length > 0.0f ? dx / length * 0.5f : 0.5f;
    const QmxVector corners[4] = {
        {x0 + nx, y0 + ny, 0.0f, 1.0f},
        {x1 + nx, y1 + ny, 0.0f, 1.0f},
        {x1 - nx, y1 - ny, 0.0f, 1.0f},
        {x0 - nx, y0 - ny, 0.0f, 1.0f},
    };
    QmxDrawQuad2D(corners, colour, nullptr, 0.0f);
}

// The last pixel is the limit, so a line asked for at x = 1280 is drawn at 1279.
int32_t ClampX(int32_t x) { return std::clamp(x, 0, kLayoutWidth - 1); }
int32_t ClampY(int32_t y) { return std::clamp(y, 0, kLayoutHeight - 1); }

void DrawClamped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    DrawLine2D(static_cast<float>(ClampX(x0)), static_cast<float>(ClampY(y0)), static_cast<float>(ClampX(x1)),
               static_cast<float>(ClampY(y1)), colour);
}

}  // namespace

void DrawRectFrame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t thickness) {
    DrawClamped(x0, y0, x1, y1, colour);
    // Thickness 5 gives shifts 1 and 2, so a vertical line covers five columns; thickness 0 or 1
    // draws the line once.
    for (int32_t shift = 1; shift <= thickness / 2; ++shift) {
        DrawClamped(x0 - shift, y0, x1 - shift, y1, colour);
        DrawClamped(x0 + shift, y0, x1 + shift, y1, colour);
        DrawClamped(x0, y0 - shift, x1, y1 - shift, colour);
        DrawClamped(x0, y0 + shift, x1, y1 + shift, colour);
    }
}

void DrawBigText(int32_t x, int32_t y, const char* text, uint32_t colour) {
    if (text == nullptr) return;
    // Only the colour changes: put it back by hand rather than through the state stack, which
    // lives in frame memory.
    const uint32_t previous = KaDebugTextGetColor();
    KaDebugTextSetColor(colour);
    for (int32_t i = 0; text[i] != '\0'; ++i) KaDebugPrintf(x + i * kBigCharPitch, y, "%c", text[i]);
    KaDebugTextSetColor(previous);
}
