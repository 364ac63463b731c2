// Depth of field: the scene blurred through half-size Gaussian targets and mixed back by how far
// each pixel's depth lies outside the focus range.
#include <cstring>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/post/ka_post_effects.h"
#include "scenegfx/post/ka_post_pass.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/post/ka_post_targets.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/texture/xw_texture.h"

namespace {

constexpr int32_t kDofGaussH = 12, kDofGaussV = 13, kDofShader = 20;
// OpenGL blend enum values, as in the aura.
constexpr DWORD kDofGlOne = 1, kDofGlOneMinusSrcAlpha = 0x303, kDofGlFuncAdd = 0x8006;
constexpr uint32_t kDofDepthKind = KaTextureKind(KA_KIND_RENDER_TARGET_G16R16F, 0x13);

// Holds references to depthTexture and both surface levels, which are released with the targets.
// cachedDepth is a borrowed pointer, kept for comparison and not released.
struct DofState {
    KaFBOFrameBuffer* targets[3] = {};  // Gaussian horizontal, vertical, copy
    KaTextureSurface* depthTexture = nullptr;
    IDirect3DSurface9* depthLevel = nullptr;
    KaTextureSurface* cachedDepth = nullptr;  // the frame buffer's depth surface last read
    IDirect3DSurface9* cachedDepthLevel = nullptr;
};

DofState g_Dof;

void DofFailed() {
    VoPrintWarning("Dof draw failed!!");
}

// Takes the pointer by reference and nulls it, so a repeated call does nothing.
void DofReleaseLevel(IDirect3DSurface9*& level) {
    if (level != nullptr) level->Release();
    level = nullptr;
}

// Copies the frame's depth into a texture of its own, then mixes the blurred image into the scene
// with it. When a surface or the copy is not available it returns without a warning and the scene
// stays sharp.
void DofCompose(KaFBOFrameBuffer* frame, KaTextureSurface* blurred, const float* depth) {
    // The scene is both read and drawn over, so the shader samples the resolved copy.
    frame->Resolve();
    KaTextureSurface* scene = frame->GetResolveSurface();
    KaTextureSurface* frameDepth = frame->GetDepthSurface();
    if (scene == nullptr || g_Dof.depthTexture == nullptr || frameDepth == nullptr) return;
    // The cached level belongs to one depth surface; when the frame buffer presents another, the
    // old level is released and fetched anew below.
    if (frameDepth != g_Dof.cachedDepth) {
        DofReleaseLevel(g_Dof.cachedDepthLevel);
        g_Dof.cachedDepth = frameDepth;
    }
    if (g_Dof.cachedDepthLevel == nullptr) g_Dof.cachedDepthLevel = KaTextureSurfaceLevelZero(frameDepth);
    IDirect3DDevice9* device = xwGetDevice();
    if (g_Dof.cachedDepthLevel == nullptr || g_Dof.depthLevel == nullptr || device == nullptr) return;
    // The same rectangle on both sides makes a one-to-one copy, so the depth texture has to be as
    // large as the frame's depth surface. Point filtering keeps neighbouring depths from being
    // averaged.
    const RECT all{0, 0, kapost::SurfaceWidth(frameDepth), kapost::SurfaceHeight(frameDepth)};
    if (device->StretchRect(g_Dof.cachedDepthLevel, &all, g_Dof.depthLevel, &all, D3DTEXF_POINT) != D3D_OK)
        return;

    const KaPostShader* record = KaGetPostShader(kDofShader);
    const kapost::PassState saved = kapost::BeginPass(record, scene, 0, 1);
    kapost::BindStage(0, scene, D3DTEXF_LINEAR, false);
    kapost::BindStage(1, blurred, D3DTEXF_LINEAR, true);
    kapost::BindStage(2, g_Dof.depthTexture, D3DTEXF_POINT, true);
    xwSetRenderState(D3DRS_ZENABLE, 0);
    xwSetRenderState(D3DRS_STENCILENABLE, 0);
    xwSetBlend(1, kDofGlOne, kDofGlOneMinusSrcAlpha, kDofGlFuncAdd);
    const float a = depth[0], b = depth[1], c = depth[2], d = depth[3];
    kapost::SetPixelFloat(record, 2, b);
    kapost::SetPixelFloat(record, 3, c);
    // Reciprocal of the near ramp's width: a = 0.2 and b = 0.6 give 2.5, which scales the span of
    // 0.4 to 1. An empty or reversed ramp would divide by zero or turn negative, so it gets a huge
    // slope instead, in effect a hard edge. The far ramp from c to d works alike.
    kapost::SetPixelFloat(record, 4, a < b ? 1.0f / (b - a) : 1.0e24f);
    kapost::SetPixelFloat(record, 5, c < d ? 1.0f / (d - c) : 1.0e24f);
    const KaTextureSurface* colour = frame->GetColourSurface();
    kapost::DrawQuad(0, 0, float(kapost::SurfaceWidth(colour)), float(kapost::SurfaceHeight(colour)), 0, 0, 1,
                     1);
    kapost::EndPass(saved);
}

// Drops everything made so far, so the next attempt starts from an empty state.
int32_t DofFail() {
    KaReleaseDofTargets();
    return 0;
}

}  // namespace

// Slots count from 0 here, while the aura's count from 1.
KaFBOFrameBuffer* KaGetDofTarget(int32_t slot) {
    return slot >= 0 && slot < 3 ? g_Dof.targets[slot] : nullptr;
}

KaTextureSurface* KaGetDofDepthTexture() {
    return g_Dof.depthTexture;
}

// Also drops the cached depth level, so no reference to the frame buffer's depth surface outlives
// the targets.
void KaReleaseDofTargets() {
    for (KaFBOFrameBuffer*& target : g_Dof.targets) {
        kapost::DestroyTarget(target);
        target = nullptr;
    }
    DofReleaseLevel(g_Dof.depthLevel);
    if (g_Dof.depthTexture != nullptr) g_Dof.depthTexture->Release();
    g_Dof.depthTexture = nullptr;
    DofReleaseLevel(g_Dof.cachedDepthLevel);
    g_Dof.cachedDepth = nullptr;
}

// Clears the pointers without releasing anything. Whatever is still held loses its owner here, so
// call KaReleaseDofTargets first if it has to be freed.
void KaResetDofState() {
    g_Dof = DofState{};
}

int32_t KaMakeDofTargets(KaTextureSurface* source) {
    // The blur targets have half the source size, rounded down: 1280 x 720 gives 640 x 360. The
    // depth texture further down keeps the full size.
    const auto w = static_cast<int32_t>(static_cast<uint32_t>(kapost::SurfaceWidth(source)) / 2);
    const auto h = static_cast<int32_t>(static_cast<uint32_t>(kapost::SurfaceHeight(source)) / 2);
    const uint32_t kind = kapost::SurfaceKind(source);
    // The first target stands for all three, and releasing them also drops the depth texture, so
    // that one is recreated for the new source size too.
    if (KaFBOFrameBuffer* first = g_Dof.targets[0]) {
        const KaTextureSurface* colour = first->GetColourSurface();
        if (colour == nullptr || kapost::SurfaceWidth(colour) != w || kapost::SurfaceHeight(colour) != h ||
            kapost::SurfaceKind(colour) != kind) {
            VoPrintWarning("Remake Dof Texture!!");
            KaReleaseDofTargets();
        }
    }
    for (KaFBOFrameBuffer*& target : g_Dof.targets) {
        if (target == nullptr) target = kapost::CreateTarget(w, h, kind);
        if (target == nullptr) return DofFail();
    }
    if (g_Dof.depthTexture == nullptr) {
        auto* depth = new KaTextureSurface(kapost::SurfaceWidth(source), kapost::SurfaceHeight(source),
                                           kDofDepthKind, nullptr, 0);
        // Stored before the checks, so that DofFail finds it in the state and releases it.
        g_Dof.depthTexture = depth;
        if (depth->IsFailed() || xwGetRecordTexture(depth->GetRecord()) == nullptr) return DofFail();
        g_Dof.depthLevel = KaTextureSurfaceLevelZero(depth);
        if (g_Dof.depthLevel == nullptr) return DofFail();
    }
    return 1;
}

// The parameters must not be null. Early failures print their own reason first and then the
// general message.
void KaDrawDof(const KaDofParameters* p) {
    KaFBOFrameBuffer* frame = KaFBOGetCurrent();
    if (frame == nullptr) {
        VoPrintWarning("KaFBOGetCurrent() failed.");
        return DofFailed();
    }
    KaTextureSurface* colour = frame->GetColourSurface();
    if (colour == nullptr) {
        VoPrintWarning("Can't get copy color surface.");
        return DofFailed();
    }
    if (KaMakeDofTargets(colour) == 0) {
        VoPrintWarning("Can't create Dof Texture.");
        return DofFailed();
    }
    KaFBOFrameBuffer* const* t = g_Dof.targets;
    // The chain stops at the first failing pass. Both blurs and the copy sample colour surfaces
    // directly; just the final copy is resolved, before the compose reads it.
    if (KaPostGaussianPass(t[0], colour, p->gaussFactors, kDofGaussH, 1.0f, "Dof draw failed!!") == 0 ||
        KaPostGaussianPass(t[1], t[0]->GetColourSurface(), p->gaussFactors, kDofGaussV, 1.0f,
                           "Dof draw failed!!") == 0 ||
        KaPostCopyPass(t[2], t[1]->GetColourSurface()) == 0)
        return DofFailed();
    // Distances become depths in the order DofCompose expects: start of the near ramp, start and
    // end of the focus range, end of the far ramp.
    const float depth[4] = {
        KaPostDepthOfDistance(p->nearBlurStart, 1.0f), KaPostDepthOfDistance(p->focusStart, 1.0f),
        KaPostDepthOfDistance(p->focusEnd, 1.0f), KaPostDepthOfDistance(p->farBlurEnd, 1.0f)};
    t[2]->Resolve();
    DofCompose(frame, t[2]->GetResolveSurface(), depth);
}

int32_t KaAddDofEntry(KaEnv* env, const KaDofParameters* parameters) {
    return kapost::AddEffectEntry(env, parameters, sizeof(KaDofParameters), KaDrawDofEntry);
}

// Pass 1 is declined with 0. Other passes return 1 whether or not the effect could be drawn, and
// clear the depth afterwards.
int32_t KaDrawDofEntry(KaQmxEnvEntry* entry, KaEnv*, int32_t pass) {
    if (pass == 1) return 0;
    KaDrawDof(static_cast<const KaDofParameters*>(entry->GetData()));
    kapost::ClearBoundDepth();
    return 1;
}
