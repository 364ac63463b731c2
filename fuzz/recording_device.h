// The recording device the fuzz targets draw on (640 x 480, X8R8G8B8 with D24S8), with the
// graphics library's device layer over it.
#pragma once

#include "platform/d3d9/d3d9_device.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"

// The new device, or null when it cannot be made.
inline IDirect3DDevice9* FuzzRecordingDevice() {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* device = nullptr;
    if (d3d9::CreateRecordingDevice(pp, nullptr, &device) != D3D_OK) return nullptr;
    xwResetSaveSet();
    XwDeviceInit(device, &pp, 4, 4);
    return device;
}
