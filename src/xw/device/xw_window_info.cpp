#include "xw/device/xw_window_info.h"

#include "xw/device/xw_device.h"

namespace {
XwWindowInfo g_WindowInfo{};
}  // namespace

const XwWindowInfo* xwGetWindowInfo() {
    g_WindowInfo = XwWindowInfo{};
    D3DDEVICE_CREATION_PARAMETERS creation{};
    if (IDirect3DDevice9* device = xwGetDevice(); device && SUCCEEDED(device->GetCreationParameters(&creation))) {
        g_WindowInfo.m_Window = creation.hFocusWindow;
    }
    return &g_WindowInfo;
}
