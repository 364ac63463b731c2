// The debug text printer: fixed-cell characters from a 16 x 16-glyph font texture, buffered and
// drawn as screen-space quads in one call per flush with the printer's own pixel shader.
// Render thread only.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"

// Character record of the caller's buffer (the codes follow the n records, one byte each).
struct XwDebugChar {
    float m_X;         // 0
    float m_Y;         // 4
    float m_Width;     // 8
    float m_Height;    // 12
    uint32_t m_Color;  // 16 ARGB
};
static_assert(sizeof(XwDebugChar) == 20);

// Bytes of records and codes for n characters.
uint32_t xwGetDebugPrintBufferSize(int32_t count);
// Takes buffer (xwGetDebugPrintBufferSize(count) bytes) and the font, or loads the built-in font
// for a null one. Returns the vertex area, or null (with a message) when a resource could not
// be made.
void* xwInitDebugPrint(void* buffer, int32_t count, IDirect3DTexture9* font);
void xwReleaseDebugPrint();

// 0xRRGGBBAA, stored as 0xAARRGGBB (returned).
uint32_t xwSetDebugPrintColor(uint32_t rgba);
void xwSetDebugPrintCellSize(float width, float height);
// The code array, or null when the buffer is full.
uint8_t* xwDebugPutChar(int32_t column, int32_t row, uint8_t code);
// Characters at negative columns (and whole lines at negative rows) are dropped.
void xwDebugPrint(int32_t column, int32_t row, const char* text);
void xwDebugPrintf(int32_t column, int32_t row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Draws the buffered characters and empties the buffer.
void xwDebugPrintFlush();
// Save and set, or restore, the printer's device states.
void xwDebugPrintBegin();
void xwDebugPrintEnd();

// The GLSL text of the printer's pixel shader (entry PrintPS, sampler s_Font).
const char* xwGetDebugPrintShaderSource();

// Read-back for tests.
int32_t xwGetDebugPrintCount();
uint32_t xwGetDebugPrintColor();
