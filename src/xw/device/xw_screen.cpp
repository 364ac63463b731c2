#include "xw/device/xw_screen.h"

namespace {
XwScreen g_xwScreen{};
}

XwScreen* xwGetScreen() { return &g_xwScreen; }

void xwInitScreen(uint32_t width, uint32_t height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    XwScreen& s = g_xwScreen;
    s.m_CullFar = 10000.0f;
    s.m_CullNear = 1.0f;
    s.m_CullRight = (w - 1.0f) - w / 2.0f;
    s.m_CullLeft = -w / 2.0f;
    s.m_CullBottom = (h - 1.0f) - h / 2.0f;
    s.m_CullTop = -h / 2.0f;
    s.m_Far = 10000.0f;
    s.m_Near = 1.0f;
    s.m_RectRight = w - 1.0f;
    s.m_RectLeft = 0.0f;
    s.m_RectBottom = h - 1.0f;
    s.m_RectTop = 0.0f;
    s.m_Depth2DFar = 500.0f;
    s.m_Depth2DNear = -500.0f;
    s.m_HalfWidth = w / 2.0f;
    s.m_HalfHeight = h / 2.0f;
    s.m_Scale2DX = 0.002f;
    s.m_Scale2DY = -0.002f;
    s.m_Depth2D = 500.0f;
    s.m_Unit[0] = s.m_Unit[1] = s.m_Unit[2] = 1.0f;
    s.m_Width = w;
    s.m_Height = h;
}
