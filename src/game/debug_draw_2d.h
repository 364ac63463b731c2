// Development drawing on the 2D debug layer of the 1280 x 720 layout: framed lines and large
// debug text.
#pragma once

#include <cstdint>

// The line from (x0, y0) to (x1, y1), drawn again shifted by 1 up to thickness / 2 pixels left,
// right, up and down; every end point is clamped to the layout.
void DrawRectFrame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t thickness);
// The text one debug character at a time, the characters 60 pixels apart from x.
void DrawBigText(int32_t x, int32_t y, const char* text, uint32_t colour);
