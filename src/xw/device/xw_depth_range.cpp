#include "xw/device/xw_depth_range.h"

#include "xw/device/xw_screen.h"

void xwSetDepthRange(float zNear, float zFar) {
    XwScreen* screen = xwGetScreen();
    screen->m_Near = zNear;
    screen->m_Far = zFar;
}
