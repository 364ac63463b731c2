// The device's resources, render-target save and restore, and the effect suspend pair.
#include "effect/core/draw/qmx_directx_device.h"
#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "platform/d3d9/d3dx_surface_load.h"

// Makes a 16-bit depth surface without multisampling. The TRUE argument lets the driver discard
// the contents once another depth surface is bound, so nothing may rely on old depth values;
// SetRenderTarget clears on every bind. The caller owns the reference left in out.
int32_t QmxDirectXDevice::CreateDepthSurface(IDirect3DSurface9** out, uint32_t width, uint32_t height) {
    if (IsFailed() || m_Device == nullptr || out == nullptr) return 0;
    return m_Device->CreateDepthStencilSurface(width, height, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, out,
                                               nullptr) == D3D_OK;
}

// One 32-bit float channel per texel and a single level. As a default-pool resource it must be
// released before the device can be reset, which also holds for the other default-pool textures
// and the depth surface made here.
int32_t QmxDirectXDevice::CreateFloatRenderTexture(IDirect3DTexture9** out, uint32_t width, uint32_t height) {
    if (IsFailed() || m_Device == nullptr || out == nullptr) return 0;
    return m_Device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, out,
                                   nullptr) == D3D_OK;
}

int32_t QmxDirectXDevice::CreateRenderTexture(IDirect3DTexture9** out, uint32_t width, uint32_t height) {
    if (IsFailed() || m_Device == nullptr || out == nullptr) return 0;
    return m_Device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, out,
                                   nullptr) == D3D_OK;
}

// Dynamic usage is what makes a default-pool texture lockable, so the CPU can rewrite it often. It
// is not a render target, so SetRenderTarget cannot bind it.
int32_t QmxDirectXDevice::CreateDynamicTexture(IDirect3DTexture9** out, uint32_t width, uint32_t height) {
    if (IsFailed() || m_Device == nullptr || out == nullptr) return 0;
    return m_Device->CreateTexture(width, height, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, out,
                                   nullptr) == D3D_OK;
}

int32_t QmxDirectXDevice::CreateTextureFromMemory(IDirect3DTexture9** out, const void* data, uint32_t size) {
    if (IsFailed() || m_Device == nullptr || out == nullptr) return 0;
    D3DXIMAGE_INFO info{};
    // The image header is read first so that the texture gets the file's own size, level count and
    // format. With D3DX defaults the size could be rounded up to a power of two. Both filters are
    // off, so the pixels are loaded without rescaling.
    if (D3DXGetImageInfoFromFileInMemory(data, size, &info) != D3D_OK) {
        VoPrintWarning("QmxDirectXDevice: image data of %u bytes cannot be read", size);
        return 0;
    }
    return D3DXCreateTextureFromFileInMemoryEx(m_Device, data, size, info.Width, info.Height, info.MipLevels, 0,
                                               info.Format, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0,
                                               nullptr, nullptr, out) == D3D_OK;
}

// Fills the top-left width x height texels of level 0. ColorFill accepts only default-pool
// surfaces, so a texture from CreateTextureFromMemory, which is managed, gives 0.
int32_t QmxDirectXDevice::FillTexture(IDirect3DTexture9* texture, D3DCOLOR colour, uint32_t width, uint32_t height) {
    if (IsFailed() || m_Device == nullptr || texture == nullptr) return 0;
    IDirect3DSurface9* level = nullptr;
    if (texture->GetSurfaceLevel(0, &level) != D3D_OK || level == nullptr) return 0;
    const RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const HRESULT hr = m_Device->ColorFill(level, &rect, colour);
    // GetSurfaceLevel added a reference, which has to go on success and on failure of the fill.
    level->Release();
    return hr == D3D_OK;
}

int32_t QmxDirectXDevice::ReleaseResource(IDirect3DTexture9* object) {
    if (object == nullptr) return 0;
    object->Release();
    return 1;
}

int32_t QmxDirectXDevice::ReleaseResource(IDirect3DSurface9* object) {
    if (object == nullptr) return 0;
    object->Release();
    return 1;
}

// Opens the bracket that SetRenderTarget requires and RestoreRenderTarget closes. It does not
// nest: a second call before the restore returns 0, so the first saved pair is not overwritten.
// Both getters add a reference, held until the restore.
int32_t QmxDirectXDevice::SaveRenderTarget() {
    if (IsFailed() || m_Device == nullptr || m_RenderTargetSaved) return 0;
    m_Device->GetRenderTarget(0, &m_SavedRenderTarget);
    m_Device->GetDepthStencilSurface(&m_SavedDepthSurface);
    m_RenderTargetSaved = 1;
    return 1;
}

int32_t QmxDirectXDevice::SetRenderTarget(IDirect3DTexture9* texture, IDirect3DSurface9* depth, D3DCOLOR clearColour) {
    if (IsFailed() || m_Device == nullptr || !m_RenderTargetSaved) return 0;
    IDirect3DSurface9* level = nullptr;
    if (texture != nullptr && (texture->GetSurfaceLevel(0, &level) != D3D_OK || level == nullptr)) return 0;
    // Binding a target makes Direct3D reset the viewport to the whole of it, so the later Clear,
    // which has no rectangles, covers the full surface. Clearing before the bind would wipe the
    // previous target instead.
    m_Device->SetRenderTarget(0, level);
    // The device keeps its own reference to a bound surface, so ours can be dropped at once.
    if (level != nullptr) level->Release();
    m_Device->SetDepthStencilSurface(depth);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);
    return 1;
}

int32_t QmxDirectXDevice::RestoreRenderTarget() {
    if (IsFailed() || m_Device == nullptr || !m_RenderTargetSaved) return 0;
    m_Device->SetRenderTarget(0, m_SavedRenderTarget);
    m_Device->SetDepthStencilSurface(m_SavedDepthSurface);
    m_RenderTargetSaved = 0;
    // The references taken by SaveRenderTarget are dropped only after the surfaces are bound
    // again. The pointers are then nulled, so the next save starts empty.
    if (m_SavedRenderTarget != nullptr) m_SavedRenderTarget->Release();
    if (m_SavedDepthSurface != nullptr) m_SavedDepthSurface->Release();
    m_SavedRenderTarget = nullptr;
    m_SavedDepthSurface = nullptr;
    return 1;
}

// No effect is ever begun in this system, so the pair only toggles its flag and the effect
// pointers stay null.
int32_t QmxDirectXDevice::SuspendEffect() {
    // One level only: a second suspend returns 0 and keeps the effect stored by the first.
    if (IsFailed() || m_EffectSuspended) return 0;
    m_SuspendedEffect = m_CurrentEffect;
    m_EffectSuspended = 1;
    return 1;
}

int32_t QmxDirectXDevice::ResumeEffect() {
    if (IsFailed() || !m_EffectSuspended) return 0;
    m_CurrentEffect = m_SuspendedEffect;
    m_SuspendedEffect = nullptr;
    m_EffectSuspended = 0;
    return 1;
}
