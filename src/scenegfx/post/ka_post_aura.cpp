// Aura: what lies nearer than a depth border is masked, blurred, kept beside the previous
// frame's blurred mask and composed over the scene as a coloured glow.
#include <cstring>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/post/ka_post_effects.h"
#include "scenegfx/post/ka_post_pass.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/post/ka_post_targets.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"

namespace {

constexpr int32_t kAuraDepthShader = 34, kAuraGaussH = 12, kAuraGaussV = 13, kAuraComposeShader = 35;
// OpenGL enum values (GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD), the form in which they are
// passed to xwSetBlend although the device is Direct3D 9.
constexpr DWORD kAuraGlOne = 1, kAuraGlOneMinusSrcAlpha = 0x303, kAuraGlFuncAdd = 0x8006;
constexpr float kAuraDepthScale = 5.0f;

// Slot 0 stays null. The toggle is 0 or 1 and picks the accumulation slot the next draw writes, 4
// or 5; the other one then holds the earlier mask.
struct AuraState {
    int32_t toggle = 0;
    KaFBOFrameBuffer* slots[6] = {};  // 1 depth mask, 2 and 3 Gaussian, 4 and 5 accumulation
};

AuraState g_Aura;

int32_t AuraDepthMask(KaFBOFrameBuffer* target, KaTextureSurface* depth, float border) {
    // Declared first, so the binding outlasts both the area and the pass.
    kapost::TargetBinding binding(target);
    if (!binding.Bound()) {
        VoPrintWarning("Depth create failed!!");
        return 0;
    }
    const KaPostShader* record = KaGetPostShader(kAuraDepthShader);
    const kapost::PassState saved = kapost::BeginPass(record, depth, 1, 1);
    // Blending is off here, so the mask replaces what the target held.
    xwSetBlend(0, kAuraGlOne, kAuraGlOneMinusSrcAlpha, kAuraGlFuncAdd);
    kapost::BindStage(0, depth, D3DTEXF_LINEAR, true);
    kapost::SetPixelFloat(record, 0, border);
    {
        const int32_t w = kapost::SurfaceWidth(target->GetColourSurface());
        const int32_t h = kapost::SurfaceHeight(target->GetColourSurface());
        kapost::TargetArea area(target, w, h);
        kapost::DrawQuad(0, 0, float(w), float(h), 0, 0, 1, 1);
    }
    kapost::EndPass(saved);
    return 1;
}

// Sets no target of its own, so the frame must be bound again when this runs.
void AuraCompose(KaFBOFrameBuffer* frame, KaTextureSurface* scene, int32_t slot, const KaAuraParameters& p) {
    xwPrimSetAlphaBlend(1);
    const KaPostShader* record = KaGetPostShader(kAuraComposeShader);
    const kapost::PassState saved = kapost::BeginPass(record, scene, 0, 1);
    xwSetRenderState(D3DRS_STENCILENABLE, 0);
    // Result is source plus destination times (1 - source alpha): with alpha 0 the glow is purely
    // added, with alpha 1 it replaces the scene.
    xwSetBlend(1, kAuraGlOne, kAuraGlOneMinusSrcAlpha, kAuraGlFuncAdd);
    kapost::BindStage(0, scene, D3DTEXF_LINEAR, false);
    kapost::BindStage(1, g_Aura.slots[1]->GetResolveSurface(), D3DTEXF_POINT, true);
    kapost::BindStage(2, g_Aura.slots[4 + slot]->GetResolveSurface(), D3DTEXF_LINEAR, true);
    // With slot 0, stage 2 reads slot 4 and stage 3 reads slot 5; the next draw swaps them.
    kapost::BindStage(3, g_Aura.slots[4 + (1 - slot)]->GetResolveSurface(), D3DTEXF_LINEAR, true);
    kapost::SetPixelFloat(record, 3, p.rateCurrent);
    kapost::SetPixelFloat(record, 4, p.rateOld);
    for (int32_t i = 0; i < 3; ++i) kapost::SetPixelFloat(record, 5 + i, p.colour[i]);
    const KaTextureSurface* colour = frame->GetColourSurface();
    kapost::DrawQuad(0, 0, float(kapost::SurfaceWidth(colour)), float(kapost::SurfaceHeight(colour)), 0, 0, 1,
                     1);
    kapost::EndPass(saved);
}

// Slot 1 takes the depth mask, slot 2 the horizontal blur, slot 3 the vertical blur, and slot 4 or
// 5 the copy kept for the next frame. A target is resolved before the following pass samples it.
// On failure the compose is skipped and the scene stays as it was.
bool AuraPasses(const KaAuraParameters& p, KaFBOFrameBuffer* frame, KaTextureSurface* scene,
                KaTextureSurface* depth) {
    const float border = KaPostDepthOfDistance(p.depthBorder, kAuraDepthScale);
    const int32_t slot = g_Aura.toggle;
    // Flipped before the passes that can fail, so a failed draw also swaps the accumulation slots.
    g_Aura.toggle = 1 - g_Aura.toggle;
    KaFBOFrameBuffer* const* s = g_Aura.slots;
    if (AuraDepthMask(s[1], depth, border) == 0) return false;
    s[1]->Resolve();
    if (KaPostGaussianPass(s[2], s[1]->GetResolveSurface(), p.gaussFactors, kAuraGaussH, p.blurSpread,
                           "Gaussian create failed!!") == 0)
        return false;
    s[2]->Resolve();
    if (KaPostGaussianPass(s[3], s[2]->GetResolveSurface(), p.gaussFactors, kAuraGaussV, p.blurSpread,
                           "Gaussian create failed!!") == 0)
        return false;
    s[3]->Resolve();
    if (KaPostCopyPass(s[4 + slot], s[3]->GetResolveSurface()) == 0) return false;
    s[4 + slot]->Resolve();
    AuraCompose(frame, scene, slot, p);
    return true;
}

// Slot 1 at the given size, slots 2 to 5 at half of it; 0 with everything released.
int32_t AuraCreateSlots(int32_t w, int32_t h, uint32_t kind) {
    // Fills empty slots alone, so calling this with all five present creates nothing. A failure
    // releases slots from earlier calls as well, which leaves no partial set behind.
    for (int32_t i = 1; i <= 5; ++i) {
        if (g_Aura.slots[i] == nullptr) {
            g_Aura.slots[i] =
                i == 1 ? kapost::CreateTarget(w, h, kind)
                       : kapost::CreateTarget(int32_t(uint32_t(w) / 2), int32_t(uint32_t(h) / 2), kind);
        }
        if (g_Aura.slots[i] == nullptr) {
            KaReleaseAuraTargets();
            return 0;
        }
    }
    return 1;
}

}  // namespace

KaFBOFrameBuffer* KaGetAuraTarget(int32_t slot) {
    return slot >= 1 && slot <= 5 ? g_Aura.slots[slot] : nullptr;
}

// The slot the next draw will write, not the one last written.
int32_t KaGetAuraNextSlot() {
    return 4 + g_Aura.toggle;
}

// Walks the array by reference so that the slots themselves become null. The toggle keeps its
// value.
void KaReleaseAuraTargets() {
    for (KaFBOFrameBuffer*& target : g_Aura.slots) {
        kapost::DestroyTarget(target);
        target = nullptr;
    }
}

int32_t KaMakeAuraTargets(KaTextureSurface* source) {
    const int32_t w = kapost::SurfaceWidth(source), h = kapost::SurfaceHeight(source);
    const uint32_t kind = kapost::SurfaceKind(source);
    // Slot 1 has the full size and stands for all five, since they are created and released
    // together. A change of size or kind therefore drops the whole set.
    if (KaFBOFrameBuffer* mask = g_Aura.slots[1]) {
        const KaTextureSurface* colour = mask->GetColourSurface();
        if (colour == nullptr || kapost::SurfaceWidth(colour) != w || kapost::SurfaceHeight(colour) != h ||
            kapost::SurfaceKind(colour) != kind) {
            VoPrintWarning("Remake Aura Texture!!");
            KaReleaseAuraTargets();
        }
    }
    return AuraCreateSlots(w, h, kind);
}

// Makes a 640 x 480 mask and 320 x 240 blur targets where slots are empty. Unlike
// KaMakeAuraTargets it does not compare sizes, so existing targets of another size are kept.
int32_t KaMakeAuraTargetsFixed() {
    return AuraCreateSlots(640, 480, KaTextureKind(KA_KIND_RENDER_TARGET));
}

// The parameters must not be null.
void KaDrawAura(const KaAuraParameters* p) {
    KaFBOFrameBuffer* frame = KaFBOGetCurrent();
    // The compose samples the scene while drawing into the same frame, so it needs the resolved
    // copy, brought up to date here.
    if (frame != nullptr) frame->Resolve();
    KaTextureSurface* scene = kapost::ResolveSurface(frame);
    KaTextureSurface* depth = frame != nullptr ? frame->GetDepthSurface() : nullptr;
    // Evaluated left to right: targets are made once both surfaces exist, and the passes run once
    // the targets do.
    if (scene == nullptr || depth == nullptr || KaMakeAuraTargets(scene) == 0 ||
        !AuraPasses(*p, frame, scene, depth))
        VoPrintWarning("Aura draw failed!!");
}

int32_t KaAddAuraEntry(KaEnv* env, const KaAuraParameters* parameters) {
    return kapost::AddEffectEntry(env, parameters, sizeof(KaAuraParameters), KaDrawAuraEntry);
}

// Pass 1 returns 0 without drawing; other passes draw and return 1 even when the aura fails.
int32_t KaDrawAuraEntry(KaQmxEnvEntry* entry, KaEnv*, int32_t pass) {
    if (pass == 1) return 0;
    KaDrawAura(static_cast<const KaAuraParameters*>(entry->GetData()));
    // Clears depth after the draw, so entries drawn later are not tested against the scene's
    // depth.
    kapost::ClearBoundDepth();
    return 1;
}
