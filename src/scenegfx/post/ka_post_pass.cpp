/*
 * Supplies the building blocks that post filters and effects draw with. A pass selects texture,
 * shaders and states with BeginPass, sets constants through a record's handles, draws a quad in
 * pixels and closes with EndPass, which needs the PassState that BeginPass returned. A pass into
 * another target does this inside a TargetBinding and, nested in it, a TargetArea, whose
 * destructors put the earlier target, viewport and scissor back. Nothing is kept here between
 * calls: the state lives in the device, the state cache and the caller's objects.
 */
#include "scenegfx/post/ka_post_pass.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/draw/ka_clear_target.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/prim/ka_prim_texture.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_screen.h"
#include "xw/device/xw_state_cache.h"
#include "xw/fog/xw_fog.h"
#include "xw/prim/xw_prim.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace kapost {

PassState BeginPass(const KaPostShader* record, const KaTextureSurface* source, int32_t textureChoice,
                    int32_t blend, uint32_t shadeMode) {
    // With a null source the primitive texture selected earlier stays in use.
    if (source != nullptr) KaPrimSelectUnitTexture(source->GetUnit());
    xwPrimSetTextureMode(textureChoice, 0, 1, 1);
    xwPrimBegin(kXwPrimModeTextured, blend);
    IDirect3DDevice9* device = xwGetDevice();
    if (record != nullptr && device != nullptr) {
        // The shaders are set after xwPrimBegin so that they replace the library's own 2D shaders
        // for this batch; a null record skips this and keeps the library's.
        device->SetVertexShader(record->vertexShader);
        device->SetPixelShader(record->pixelShader);
    }
    PassState saved;
    // Both old values are read before they are overwritten, as EndPass can restore only what was
    // saved here.
    saved.shadeMode = xwGetCachedRenderState(D3DRS_SHADEMODE);
    xwSetRenderState(D3DRS_SHADEMODE, shadeMode);
    saved.fog = xwGetFogEnable();
    xwSetFogEnable(0);
    return saved;
}

void EndPass(const PassState& saved) {
    xwSetFogEnable(saved.fog);
    xwSetRenderState(D3DRS_SHADEMODE, saved.shadeMode);
    xwPrimEnd();
}

// A slot is an index into the record's handles, not a register, and one slot can take a whole
// array: count is the number of floats, such as 6 for the distortion map. A missing table or
// handle is skipped silently, so a pass may set constants its shader does not have.
void SetPixelFloats(const KaPostShader* record, int32_t slot, const float* values, uint32_t count) {
    if (record == nullptr || record->pixelConstants == nullptr || slot < 0 || slot >= KA_POST_SHADER_SLOTS)
        return;
    if (record->pixelHandles[slot] == nullptr) return;
    record->pixelConstants->SetFloatArray(xwGetDevice(), record->pixelHandles[slot], values, count);
}

void SetPixelFloat(const KaPostShader* record, int32_t slot, float value) {
    SetPixelFloats(record, slot, &value, 1);
}

void SetVertexFloat(const KaPostShader* record, int32_t slot, float value) {
    if (record == nullptr || record->vertexConstants == nullptr || slot < 0 || slot >= KA_POST_SHADER_SLOTS)
        return;
    if (record->vertexHandles[slot] == nullptr) return;
    record->vertexConstants->SetFloat(xwGetDevice(), record->vertexHandles[slot], value);
}

// Solves z x m[10] + m[14] = 0, the view z whose projected depth is 0. With m[10] = 1.01 and m[14]
// = -1.01 this gives z = 1; with both at -1.01, a view that looks down negative z, it gives -1. A
// zero m[11] means that w does not depend on z, so there is no perspective and -1 is returned.
float NearPlaneViewDepth() {
    const XwMatrix* p = xwGetProjection();
    if (p == nullptr || p->m[10] == 0.0f || p->m[11] == 0.0f) return -1.0f;
    float z = -p->m[14] / p->m[10];
    if (!std::isfinite(z)) return -1.0f;
    // Rounding can leave the projected depth a hair in front of the near plane, where it clips:
    // step away from the eye until it is inside.
    const float away = z < 0.0f ? -INFINITY : INFINITY;
    // Each round moves z by one representable float, and the limit of eight keeps the loop finite
    // if the depth never reaches 0.
    for (int i = 0; i < 8 && xwProjectDepth(z) < 0.0f; ++i) z = std::nextafter(z, away);
    return z;
}

void DrawQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              uint32_t colour) {
    struct QuadVertex {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    // The corners run top left, top right, bottom left, bottom right, the order a two-triangle
    // strip needs; swapping the last two would fold the quad over itself.
    const QuadVertex quad[4] = {{x0, y0, colour, u0, v0},
                                {x1, y0, colour, u1, v0},
                                {x0, y1, colour, u0, v1},
                                {x1, y1, colour, u1, v1}};
    xwPrimDraw(1, quad, 4, NearPlaneViewDepth());
}

void BindStage(int32_t stage, const KaTextureSurface* surface, uint32_t filter, bool clamp) {
    if (surface == nullptr) return;
    const XwTexture* record = surface->GetRecord();
    // A surface without a texture record leaves the stage's old texture and sampler states in
    // place, just as a null surface does.
    if (record == nullptr) return;
    const auto s = static_cast<DWORD>(stage);
    xwSetTexture(s, xwGetRecordTexture(record));
    xwSetSamplerState(s, D3DSAMP_MAGFILTER, filter);
    xwSetSamplerState(s, D3DSAMP_MINFILTER, filter);
    xwSetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    if (clamp) xwSetTextureWrap(s, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
}

// Gives 0 for a null surface or one without a record, so a quad sized from it has no area.
int32_t SurfaceWidth(const KaTextureSurface* surface) {
    const XwTexture* record = surface != nullptr ? surface->GetRecord() : nullptr;
    return record != nullptr ? record->m_Width : 0;
}

int32_t SurfaceHeight(const KaTextureSurface* surface) {
    const XwTexture* record = surface != nullptr ? surface->GetRecord() : nullptr;
    return record != nullptr ? record->m_Height : 0;
}

uint32_t SurfaceKind(const KaTextureSurface* surface) {
    return surface != nullptr && surface->GetUnit() != nullptr ? surface->GetUnit()->m_Kind : 0;
}

// Only fetches the surface; a caller that needs current contents calls Resolve() first, as
// KaDrawSinglePassFilter does.
KaTextureSurface* ResolveSurface(KaFBOFrameBuffer* frameBuffer) {
    return frameBuffer != nullptr ? frameBuffer->GetResolveSurface() : nullptr;
}

// The current frame buffer is recorded in the initializer list, before Unbind() and Bind() change
// what is current. After a failed bind the object still remembers it, so a caller can check
// Bound() and return, leaving the destructor to bind the old one again.
TargetBinding::TargetBinding(KaFBOFrameBuffer* target) : m_Target(target), m_Remembered(KaFBOGetCurrent()) {
    if (m_Remembered != nullptr) m_Remembered->Unbind();
    m_Bound = target != nullptr && target->Bind() != 0;
    if (!m_Bound) KaReportError(3, 94);
}

TargetBinding::~TargetBinding() {
    if (m_Bound) m_Target->Unbind();
    if (m_Remembered != nullptr) m_Remembered->Bind();
}

// Create it after the TargetBinding in the same scope: it is then destroyed first, and the
// viewport and scissor go back before the targets are switched.
TargetArea::TargetArea(KaFBOFrameBuffer*, int32_t width, int32_t height) {
    IDirect3DDevice9* device = xwGetDevice();
    KaClearTarget(nullptr);
    if (device != nullptr) {
        device->GetViewport(&m_Viewport);
        device->GetScissorRect(&m_Scissor);
        const D3DVIEWPORT9 viewport{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
        const RECT scissor{0, 0, width, height};
        device->SetViewport(&viewport);
        device->SetScissorRect(&scissor);
    }
    // These four states are not saved, so the destructor leaves them off and later drawing that
    // needs them has to turn them on itself.
    xwSetRenderState(D3DRS_ZENABLE, 0);
    xwSetRenderState(D3DRS_ZWRITEENABLE, 0);
    xwSetRenderState(D3DRS_STENCILENABLE, 0);
    xwSetRenderState(D3DRS_ALPHATESTENABLE, 0);
}

TargetArea::~TargetArea() {
    if (IDirect3DDevice9* device = xwGetDevice()) {
        device->SetScissorRect(&m_Scissor);
        device->SetViewport(&m_Viewport);
    }
}

int32_t AddEffectEntry(KaEnv* env, const void* parameters, int32_t size,
                       int32_t (*callback)(KaQmxEnvEntry*, KaEnv*, int32_t)) {
    constexpr int32_t kEffectEntryGroup = 8, kEffectEntrySubgroup = 1;
    if (env == nullptr || parameters == nullptr) return 0;
    // The copy is allocated before the entry is added, so running out of frame memory leaves the
    // draw list unchanged. The copy is bytewise, so anything the parameters point to must last
    // until the callback runs.
    void* copy = KaEntryAlloc(size);
    if (copy == nullptr) return 0;
    KaQmxEnvEntry* entry = env->AddEntry(kEffectEntryGroup, kEffectEntrySubgroup, KA_ENTRY_CALLBACK);
    if (entry == nullptr) return 0;
    std::memcpy(copy, parameters, static_cast<size_t>(size));
    entry->SetCallback(callback, copy);
    return 1;
}

void ClearBoundDepth() {
    // Only the depth flag is given, so the colour argument has no effect; the null rectangle list
    // means the whole viewport.
    if (IDirect3DDevice9* device = xwGetDevice()) device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
}

// The screen must exist and have a size before a pass runs, as the pointer is not checked and
// callers divide by the result.
float ScreenWidth() {
    return xwGetScreen()->m_Width;
}

float ScreenHeight() {
    return xwGetScreen()->m_Height;
}

}  // namespace kapost
