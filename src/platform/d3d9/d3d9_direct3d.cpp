/*
 * Answers capability and mode queries for a single adapter from fixed tables, and creates the
 * device. Queries that take an adapter number accept only 0, and they consult the format tables,
 * not the real display. CreateDevice tries GL first and turns to a recording device if that fails.
 * The object is reference counted from 1 and deletes itself on the last Release.
 */
#include "platform/d3d9/d3d9_direct3d.h"

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/gl_backend.h"

namespace {

// The last entry doubles as the current desktop mode in GetAdapterDisplayMode, so a mode appended
// after it would change the reported desktop size.
constexpr D3DDISPLAYMODE kModes[] = {
    {640, 480, 60, D3DFMT_X8R8G8B8},   {800, 600, 60, D3DFMT_X8R8G8B8},  {1024, 768, 60, D3DFMT_X8R8G8B8},
    {1280, 720, 60, D3DFMT_X8R8G8B8},  {1280, 1024, 60, D3DFMT_X8R8G8B8}, {1360, 768, 60, D3DFMT_X8R8G8B8},
    {1920, 1080, 60, D3DFMT_X8R8G8B8},
};

bool IsTextureFormat(D3DFORMAT format) {
    d3d9::FormatInfo info;
    return d3d9::GetFormatInfo(format, &info);
}

}  // namespace

ULONG IDirect3D9::Release() {
    // The count is copied first because the member cannot be read once the object is deleted.
    const ULONG left = --m_RefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps) const {
    if (adapter != 0 || !caps) {
        return D3DERR_INVALIDCALL;
    }
    *caps = d3d9::DefaultCaps();
    return D3D_OK;
}

UINT IDirect3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format) const {
    return adapter == 0 && format == D3DFMT_X8R8G8B8 ? static_cast<UINT>(std::size(kModes)) : 0;
}

HRESULT IDirect3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) const {
    // The count is 0 for a wrong adapter or format, so this one comparison refuses those as well
    // as a mode past the end.
    if (!out || mode >= GetAdapterModeCount(adapter, format)) {
        return D3DERR_INVALIDCALL;
    }
    *out = kModes[mode];
    return D3D_OK;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const {
    if (adapter != 0 || !mode) {
        return D3DERR_INVALIDCALL;
    }
    *mode = kModes[std::size(kModes) - 1];
    return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                                      D3DFORMAT checkFormat) const {
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    // Usage is tested before resource type: DXT1 passes as a plain texture but not with
    // render-target usage. If both usage bits are set, only the depth test decides.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        return d3d9::IsDepthFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) {
        return d3d9::IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_CUBETEXTURE || resourceType == D3DRTYPE_SURFACE) {
        return IsTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                    BOOL) const {
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    const bool ok = displayFormat == D3DFMT_X8R8G8B8 &&
                    (backBufferFormat == D3DFMT_X8R8G8B8 || backBufferFormat == D3DFMT_A8R8G8B8 ||
                     backBufferFormat == D3DFMT_UNKNOWN);
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, void* window, DWORD flags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    if (adapter != 0 || !parameters || !device) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT hr = d3d9::CreateGlDevice(*parameters, window, device);
    // Any GL failure leads here, and the second result replaces the first, so the caller sees an
    // error only if both attempts fail.
    if (FAILED(hr)) {
        d3d9::Log("drawing is off: the device records calls only");
        hr = d3d9::CreateRecordingDevice(*parameters, nullptr, device);
    }
    if (SUCCEEDED(hr)) {
        (*device)->NoteCreation(type, flags);
    }
    return hr;
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        d3d9::Log("Direct3DCreate9: SDK version %u is not %u", sdkVersion, D3D_SDK_VERSION);
        return nullptr;
    }
    return new IDirect3D9();
}
