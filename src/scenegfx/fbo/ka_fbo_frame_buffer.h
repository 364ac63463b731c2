// The off-screen frame buffer: a colour texture surface as render target 0 and optionally a depth
// texture surface as the depth-stencil buffer. Binding saves the device's targets once; unbinding
// restores them. A whole frame can be routed through one (KaSetFrameBuffer).
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class KaTextureSurface;
class IDirect3DSurface9;
struct XwTextureList;

class KaFBOFrameBuffer : public VoBase {
public:
    // Takes level 0 of each given surface's texture; a failure reports (3, 108) and leaves that
    // surface empty.
    KaFBOFrameBuffer(KaTextureSurface* colour, KaTextureSurface* depth, int32_t value,
                     KaTextureSurface* resolve);
    // Unbinds first when bound.
    ~KaFBOFrameBuffer() override;

    // Saves the device's targets when no frame buffer is bound, then sets this one's. Device
    // failures report (3, 108) and binding goes on; 0 when render target 0 could not be set.
    int32_t Bind();
    // Binds since the start: while it stays the same, no frame buffer was drawn into.
    static uint64_t BindCount();
    // Restores the saved targets (the depth surface even when this buffer has none): 1.
    int32_t Unbind();
    // Copies the colour surface into the resolve surface (point filter): 1, or 0 when either is
    // missing.
    int32_t Resolve();

    KaTextureSurface* GetColourSurface() const { return m_Colour; }
    KaTextureSurface* GetDepthSurface() const { return m_Depth; }
    KaTextureSurface* GetResolveSurface() const { return m_ResolveSurface; }

private:
    KaTextureSurface* m_Colour;
    KaTextureSurface* m_Depth;
    int32_t m_Value;
    KaTextureSurface* m_ResolveSurface;
    IDirect3DSurface9* m_ColourLevel = nullptr;
    IDirect3DSurface9* m_DepthLevel = nullptr;
    IDirect3DSurface9* m_Spare = nullptr;
    IDirect3DSurface9* m_ResolveLevel = nullptr;
};

KaFBOFrameBuffer* KaFBOGetCurrent();
// Level 0 of the surface's texture with a reference of its own; null (after (3, 108)) without a
// texture. A null surface gives null without a report.
IDirect3DSurface9* KaTextureSurfaceLevelZero(KaTextureSurface* surface);

// The frame route: binds the installed frame buffer and clears it (KaBeginFrame), and unbinds it
// and draws its colour texture over the whole screen (KaEndFrame).
int32_t KaFBOFrameBufferBegin(KaFBOFrameBuffer* frameBuffer);
int32_t KaFBOFrameBufferEnd(KaFBOFrameBuffer* frameBuffer);
