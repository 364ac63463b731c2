/*
 * Redirects drawing from the device's targets into level 0 of a texture and back, and can then
 * draw that texture as a quad. The saved targets and the current frame buffer are shared by all
 * instances. Binding B while A is bound therefore replaces A without saving it, and one Unbind
 * returns to the device's own targets, not to A. KaFBOFrameBufferBegin and KaFBOFrameBufferEnd
 * wrap this pair around a frame.
 */
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"

#include <cstring>

#include "framework/memory/vo_memory.h"
#include "scenegfx/draw/ka_clear_target.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/fog/xw_fog.h"
#include "xw/prim/xw_prim.h"
#include "xw/texture/xw_texture.h"

namespace {
// Null means that no targets are saved; Bind relies on this to decide whether to save them.
KaFBOFrameBuffer* g_current = nullptr;
// Counts attempts: a Bind that fails for want of a device is counted as well.
uint64_t g_bindCount = 0;
// Both saved surfaces hold a reference from the device's getters until Unbind releases them.
IDirect3DSurface9* g_savedTarget = nullptr;
IDirect3DSurface9* g_savedDepth = nullptr;

void ReleaseSurface(IDirect3DSurface9*& surface) {
    if (surface != nullptr) surface->Release();
    surface = nullptr;
}

constexpr DWORD kColorWriteEnable1 = 190;
}  // namespace

IDirect3DSurface9* KaTextureSurfaceLevelZero(KaTextureSurface* surface) {
    if (surface == nullptr) return nullptr;
    // GetSurfaceLevel adds a reference, so whoever receives the level has to release it; the
    // destructor does this for the levels taken by the constructor.
    IDirect3DTexture9* texture = xwGetRecordTexture(surface->GetRecord());
    IDirect3DSurface9* level = nullptr;
    if (texture == nullptr || texture->GetSurfaceLevel(0, &level) != D3D_OK) {
        KaReportError(3, 108);
        return nullptr;
    }
    return level;
}

KaFBOFrameBuffer::KaFBOFrameBuffer(KaTextureSurface* colour, KaTextureSurface* depth, int32_t value,
                                   KaTextureSurface* resolve)
    : m_Colour(colour), m_Depth(depth), m_Value(value), m_ResolveSurface(resolve) {
    m_Tag = VO_TAG_BASE;
    m_ColourLevel = KaTextureSurfaceLevelZero(colour);
    m_DepthLevel = KaTextureSurfaceLevelZero(depth);
    m_ResolveLevel = KaTextureSurfaceLevelZero(resolve);
}

KaFBOFrameBuffer::~KaFBOFrameBuffer() {
    // The device's targets come back before this buffer's own levels are released.
    if (g_current == this) Unbind();
    ReleaseSurface(m_ColourLevel);
    ReleaseSurface(m_DepthLevel);
    ReleaseSurface(m_Spare);
    ReleaseSurface(m_ResolveLevel);
    m_Tag = VO_TAG_DEAD;
}

uint64_t KaFBOFrameBuffer::BindCount() { return g_bindCount; }

int32_t KaFBOFrameBuffer::Bind() {
    ++g_bindCount;
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) {
        KaReportError(3, 108);
        return 0;
    }
    // Saving again while a buffer is bound would record an off-screen target as the device's own
    // and lose the references already held.
    if (g_current == nullptr) {
        if (device->GetRenderTarget(0, &g_savedTarget) != D3D_OK) KaReportError(3, 108);
        // A device without a depth-stencil surface has none to save.
        if (device->GetDepthStencilSurface(&g_savedDepth) != D3D_OK) g_savedDepth = nullptr;
    }
    int32_t result = 1;
    if (m_ColourLevel == nullptr || device->SetRenderTarget(0, m_ColourLevel) != D3D_OK) {
        KaReportError(3, 108);
        result = 0;
    }
    // Without a depth level the depth-stencil surface already set on the device stays in use.
    if (m_DepthLevel != nullptr) {
        if (device->SetDepthStencilSurface(m_DepthLevel) != D3D_OK) KaReportError(3, 108);
        xwSetRenderState(kColorWriteEnable1, 1);
    }
    // Set even when a target was refused, so that a later Unbind still restores and releases what
    // was saved.
    g_current = this;
    return result;
}

// Works on the shared state, so it ends whichever frame buffer is bound, not just this one.
int32_t KaFBOFrameBuffer::Unbind() {
    IDirect3DDevice9* device = xwGetDevice();
    if (device != nullptr) {
        if (g_savedTarget != nullptr && device->SetRenderTarget(0, g_savedTarget) != D3D_OK)
            KaReportError(3, 108);
        if (g_savedDepth != nullptr && device->SetDepthStencilSurface(g_savedDepth) != D3D_OK)
            KaReportError(3, 108);
    }
    ReleaseSurface(g_savedTarget);
    ReleaseSurface(g_savedDepth);
    g_current = nullptr;
    return 1;
}

int32_t KaFBOFrameBuffer::Resolve() {
    if (m_Colour == nullptr || m_ResolveSurface == nullptr || m_ColourLevel == nullptr ||
        m_ResolveLevel == nullptr)
        return 0;
    const XwTexture* record = m_ResolveSurface->GetRecord();
    // The whole colour level is copied to the resolve surface's full size, so differing sizes are
    // scaled. A failed copy is reported but still returns 1.
    const RECT rect{0, 0, record->m_Width, record->m_Height};
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr ||
        device->StretchRect(m_ColourLevel, nullptr, m_ResolveLevel, &rect, D3DTEXF_POINT) != D3D_OK)
        KaReportError(3, 108);
    return 1;
}

KaFBOFrameBuffer* KaFBOGetCurrent() {
    return g_current;
}

int32_t KaFBOFrameBufferBegin(KaFBOFrameBuffer* frameBuffer) {
    if (frameBuffer == nullptr) return 0;
    frameBuffer->Bind();
    KaClearTarget(nullptr);
    return 1;
}

int32_t KaFBOFrameBufferEnd(KaFBOFrameBuffer* frameBuffer) {
    if (frameBuffer == nullptr) return 0;
    // The texture must stop being the render target before the quad below samples it.
    frameBuffer->Unbind();
    KaTextureSurface* colour = frameBuffer->GetColourSurface();
    const XwTexture* record = colour ? colour->GetRecord() : nullptr;
    if (record == nullptr) return 1;
    // A one-entry texture list in the arena (its entry is addressed through a 32-bit slot).
    static XwTextureList* s_list = nullptr;
    // Allocated on the first call and kept for later ones. When memory is short the quad is
    // skipped, and the next call tries again.
    if (s_list == nullptr) {
        void* memory = VoMemAlloc(xwGetTextureListSize(1));
        if (memory == nullptr) return 1;
        xwInitTextureList(&s_list, 1, memory);
    }
    // Copied on each call, since the frame buffer passed in may have another colour texture.
    std::memcpy(s_list->m_Entries.get(), record, sizeof(XwTexture));
    xwPrimSetTexture(s_list, 0);
    xwSetFogEnable(0);
    xwPrimSetTextureMode(1, 0, 1, 1);
    xwPrimBegin(kXwPrimModeTextured, 0);
    // With stencil, depth and alpha tests off, what the frame left behind cannot reject parts of
    // the quad.
    xwSetRenderState(D3DRS_STENCILENABLE, 0);
    xwSetRenderState(D3DRS_ZENABLE, 0);
    xwSetRenderState(D3DRS_ALPHATESTENABLE, 0);
    struct QuadVertex {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    const float w = record->m_Width, h = record->m_Height;
    // The corners run top left, top right, bottom left, bottom right at the texture's own size:
    // for 1280 by 720 the last one lies at (1280, 720).
    const QuadVertex quad[4] = {{0, 0, 0xFFFFFFFF, 0, 0},
                                {w, 0, 0xFFFFFFFF, 1, 0},
                                {0, h, 0xFFFFFFFF, 0, 1},
                                {w, h, 0xFFFFFFFF, 1, 1}};
    xwPrimDraw(1, quad, 4, -1.0f);
    xwPrimEnd();
    return 1;
}
