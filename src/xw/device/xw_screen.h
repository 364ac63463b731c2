// The screen record: culling ranges and rectangles, 2D constants and the screen size, filled at
// device init from the back-buffer size. The culling code and the scene layer rewrite parts of it.
#pragma once

#include <cstdint>

struct XwScreen {
    float m_CullFar;          // 0   culling range
    float m_CullNear;         // 4
    float m_CullRight;        // 8   culling rectangle relative to the centre: x1 - W/2
    float m_CullLeft;         // 12  x0 - W/2
    float m_CullBottom;       // 16  y1 - H/2
    float m_CullTop;          // 20  y0 - H/2
    float m_Far;              // 24  second range
    float m_Near;             // 28
    float m_RectRight;        // 32  culling rectangle in pixels: x1
    float m_RectLeft;         // 36  x0
    float m_RectBottom;       // 40  y1
    float m_RectTop;          // 44  y0
    float m_Depth2DFar;       // 48  500
    float m_Depth2DNear;      // 52  -500
    float m_HalfWidth;        // 56
    float m_HalfHeight;       // 60
    float m_Scale2DX;         // 64  0.002
    float m_Scale2DY;         // 68  -0.002
    float m_Depth2D;          // 72  500
    float m_Unit[3];          // 76  1, 1, 1
    float m_Width;            // 88
    float m_Height;           // 92
    int32_t m_ProjectionKind; // 96  0 perspective, 1 orthographic
};
static_assert(sizeof(XwScreen) == 100);

XwScreen* xwGetScreen();
// Fills the record for a back buffer of width x height.
void xwInitScreen(uint32_t width, uint32_t height);
