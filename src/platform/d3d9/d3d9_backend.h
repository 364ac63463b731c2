// What a device back end does with the state the device stores: the GL back end draws, the
// recording back end keeps CPU shadows only.
#pragma once

#include "platform/d3d9/d3d9_state.h"

namespace d3d9 {

struct DrawCall {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT vertexCount = 0;      // vertices (or indices) to draw
    UINT startVertex = 0;      // first vertex of a non-indexed draw
    INT baseVertex = 0;        // added to each index
    UINT startIndex = 0;
    bool indexed = false;
    // A DrawPrimitiveUP: vertices come from user memory instead of stream 0.
    const void* userVertices = nullptr;
    UINT userStride = 0;
    UINT userBytes = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual bool IsRecording() const = 0;

    // Device objects: creation gives the back end's names, destruction frees them.
    virtual HRESULT CreateBuffer(Buffer* buffer, bool index) = 0;
    virtual void UploadBuffer(Buffer* buffer, UINT offset, UINT size, bool discard) = 0;
    virtual HRESULT CreateTexture(IDirect3DTexture9* texture) = 0;
    virtual void UploadTextureLevel(IDirect3DTexture9* texture, UINT level) = 0;
    // Fills the level's shadow from the device image (locks of render-target textures).
    virtual void ReadTextureLevel(IDirect3DTexture9* texture, UINT level) = 0;
    virtual void GenerateMips(IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT CreateCubeTexture(IDirect3DCubeTexture9* texture) = 0;
    virtual void UploadCubeFace(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level) = 0;
    virtual HRESULT CreateSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT CreateShader(Shader* shader) = 0;
    virtual void DestroyObject(Object* object) = 0;

    // Drawing; state is the device's, with its dirty bits since the last call.
    virtual void Clear(DeviceState& state, const RECT& area, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) = 0;
    virtual void Draw(DeviceState& state, const DrawCall& call) = 0;
    virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest,
                                const RECT& destRect, D3DTEXTUREFILTERTYPE filter) = 0;
    virtual HRESULT ColorFill(IDirect3DSurface9* surface, const RECT& rect, D3DCOLOR color) = 0;
    // Copies a render target's pixels into the shadow of a lockable surface.
    virtual HRESULT ReadSurface(IDirect3DSurface9* source, IDirect3DSurface9* dest) = 0;
    // With picture false the screen keeps what it shows: only the pacing of the interval is kept.
    virtual HRESULT Present(IDirect3DSurface9* backBuffer, UINT interval, bool picture) = 0;
};

}  // namespace d3d9
