// The Direct3D 9 object: adapter queries, format checks and device creation. Devices draw with
// GL; when no GL context can be had the device falls back to the recording back end, logged.
#pragma once

#include "platform/d3d9/d3d9_device.h"

class IDirect3D9 {
public:
    ULONG AddRef() { return ++m_RefCount; }
    ULONG Release();

    UINT GetAdapterCount() const { return 1; }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const;
    // Modes of the only adapter: its desktop size and the common sizes, X8R8G8B8 at 60 Hz.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) const;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) const;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const;
    // D3D_OK when a resource of the format and usage can be made (INTZ is always available).
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) const;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) const;
    // window is the SDL window to draw into (null: a hidden window of the back-buffer size).
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, void* window, DWORD flags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

private:
    ULONG m_RefCount = 1;
};

IDirect3D9* Direct3DCreate9(UINT sdkVersion);
