// Draw-time application of an attribute block: everything reaches the graphics library through
// the layer's render-state record, except the depth, texture-stage, override and projector
// states, which go to the library directly.
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/render/ka_render_state.h"
#include "scenegfx/system/ka_system.h"
#include "xw/device/xw_state_cache.h"
#include "xw/material/xw_material.h"
#include "xw/material/xw_material_stages.h"
#include "xw/prim/xw_prim.h"
#include "xw/texture/xw_texture.h"

namespace {

// Pass kinds of the draw-group mask's low three bits.
constexpr uint32_t kAttrOpaquePass = 5;
constexpr uint32_t kAttrTranslucentPass = 2;
constexpr uint32_t kAttrDrawDepthWriteOff = 0x4u;

// Draw-flag bits the block drives and the parts of the words it keeps.
constexpr uint32_t kAttrKeepLow = 0x0C00F31Fu;
// Drops only bits 26-27 of the high word, so the projector count of the previous block cannot
// linger.
constexpr uint32_t kAttrKeepHigh = 0xF3FFFFFFu;
constexpr uint32_t kAttrAllFeaturesLow = 0x800004C0u;
constexpr uint32_t kAttrAllFeaturesHigh = 0x03FDFC00u;
constexpr uint32_t kAttrTextureSelectorBits = 0xF0000u;
constexpr uint32_t kAttrShadowShift = 29;     // low bits 29-30: shadow slots used
constexpr uint32_t kAttrProjectorShift = 26;  // high bits 26-27: projectors used
constexpr int32_t kAttrShadowSlots = 2;

void AttrApplyFog(const KaAttr& a) {
    // The mark is set ahead of the early return, so it follows the flag in both cases. With fog
    // off, the colour and range keep whatever was sent last.
    KaSetDisplayFogMark((a.flags0 & KA_ATTR_FOG) != 0 ? 1 : 0);
    if ((a.flags0 & KA_ATTR_FOG) == 0) {
        KaRenderStateFogOff();
        return;
    }
    KaRenderStateFogOn();
    KaRenderStateSetFogColor(static_cast<int32_t>((a.fogColour >> 16) & 0xFF),
                             static_cast<int32_t>((a.fogColour >> 8) & 0xFF), static_cast<int32_t>(a.fogColour & 0xFF));
    KaRenderStateSetFogRange(a.fogStart, a.fogEnd, a.fogValues[0], a.fogValues[1]);
}

void AttrApplyDepth(const KaAttr& a) {
    KaRenderStateSetNegatedSwitches(a.depthWriteOff[0], a.depthWriteOff[1], a.depthWriteOff[2]);
    KaRenderStateSetPlainSwitches(a.depthTestOn[0], a.depthTestOn[1], a.depthTestOn[2]);
    // Only the opaque and translucent passes read the switches here; any other pass tests with
    // LEQUAL and writes depth. A default block has depthWriteOff[2] set, so in pass 2 it tests
    // without writing, while in pass 5 it does both. Entry 1 of each array goes out only through
    // the two switch calls above.
    const uint32_t pass = KaGetDrawGroupMask() & 7u;
    const bool opaque = pass == kAttrOpaquePass;
    const bool translucent = pass == kAttrTranslucentPass;
    const bool writeOff = (translucent && a.depthWriteOff[2] != 0) || (opaque && a.depthWriteOff[0] != 0);
    const bool always = (translucent && a.depthTestOn[2] == 0) || (opaque && a.depthTestOn[0] == 0);
    // A test that is off becomes compare ALWAYS, which passes every pixel and still leaves depth
    // writing to its own switch.
    xwSetDepthTest(1, always ? XW_COMPARE_ALWAYS : XW_COMPARE_LEQUAL, writeOff ? 0 : 1);
    xwPrimSetDepthEnable(always ? 0 : 1);
    // This bit lies inside kAttrKeepLow, so it survives the rewrite of the draw flags later in
    // Apply.
    KaModifyDrawFlags(~kAttrDrawDepthWriteOff, ~0u, writeOff ? kAttrDrawDepthWriteOff : 0u, 0u);
}

void AttrApplyStageFilter(DWORD stage, DWORD filter, DWORD mip) {
    xwSetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
    xwSetSamplerState(stage, D3DSAMP_MINFILTER, filter);
    xwSetSamplerState(stage, D3DSAMP_MIPFILTER, mip);
}

void AttrApplyTextureStages(const KaAttr& a) {
    DWORD filter = 0, mip = 0;
    bool setFilters = true;
    // Modes 2, 4, 5 and 6 set no filter, so the stages keep the sampler filters they already had.
    switch (a.textureMode & 7u) {
        case 0: filter = D3DTEXF_POINT, mip = D3DTEXF_NONE; break;
        case 1: filter = D3DTEXF_LINEAR, mip = D3DTEXF_NONE; break;
        case 3:
        case 7: filter = D3DTEXF_LINEAR, mip = D3DTEXF_LINEAR; break;
        default: setFilters = false; break;
    }
    if (setFilters) {
        // Stage 0 is set even when stageCount is 0; the loop adds stages 1 to stageCount - 1.
        AttrApplyStageFilter(0, filter, mip);
        for (DWORD stage = 1; stage < a.stageCount; ++stage) AttrApplyStageFilter(stage, filter, mip);
    }
    // Addressing is sent whatever the filter mode is. Mode byte 0x17 has bit 4 set and bit 3
    // clear, so U clamps and V wraps.
    const DWORD u = (a.textureMode & 0x10u) != 0 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    const DWORD v = (a.textureMode & 0x08u) != 0 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    const DWORD stages = a.stageCount > 1 ? a.stageCount : 1;
    for (DWORD stage = 0; stage < stages; ++stage) xwSetTextureWrap(stage, u, v);
}

// Sends each enabled override value to the library and collects the matching draw-flag bit in low.
// The bits take effect when Apply writes the word, and kAttrKeepLow leaves them out, so an
// override of the previous block ends there.
void AttrApplyOverrides(const KaAttr& a, uint32_t* low) {
    const uint32_t f = a.flags0;
    const float* c = a.overrideColour;
    if ((f & KA_ATTR_FORCED_BLEND) != 0) {
        xwSetForcedBlendMode(a.blendMode == 4 ? 1 : a.blendMode == 5 ? 2 : 0);
        *low |= 0x2000000u;
    }
    // The mask joins bits 0, 1, 5, 28 and 29, the flags that override the diffuse or ambient
    // colour. Where both flags of a pair are set, bit 0 wins over bit 1 and bit 28 over bit 29,
    // and diffuse and ambient share overrideColour.
    if ((f & 0x30000023u) != 0) {
        if ((f & (KA_ATTR_DIFFUSE_OVERRIDE_1 | KA_ATTR_DIFFUSE_OVERRIDE_2)) != 0) {
            xwSetDiffuseOverride((f & KA_ATTR_DIFFUSE_OVERRIDE_1) != 0 ? 1 : 2, c[0], c[1], c[2]);
            *low |= 0x100000u;
        }
        if ((f & 0x30000000u) != 0) {
            xwSetAmbientOverride((f & 0x10000000u) != 0 ? 1 : 2, c[0], c[1], c[2]);
            *low |= 0x200000u;
        }
        // Runs after the ambient override above, so black replaces that colour when both are asked
        // for.
        if ((f & 0x20u) != 0) {
            xwSetAmbientOverride(1, 0.0f, 0.0f, 0.0f);
            *low |= 0x200000u;
        }
    }
    if ((f & KA_ATTR_ALPHA_OVERRIDE) != 0) {
        xwSetAlphaOverride(3, a.alphaOverride);
        *low |= 0x800000u;
    }
    if ((f & KA_ATTR_UNLIT) != 0) *low |= 0x80u;
    // With flag 0x800000 set, the selector bits end up 0, because kAttrKeepLow does not hold them
    // either.
    if ((f & 0x800000u) == 0) *low |= KaGetDefaultDrawModeBits() & kAttrTextureSelectorBits;
    if ((f & 0x8000u) != 0) *low |= 0x400u;
    if ((f & 0x1000000u) != 0) *low |= 0x20u;
    if ((f & 0x80000000u) != 0) *low |= 0x40u;
}

void AttrApplyShadowStages(const KaAttr& a, uint32_t* low) {
    KaEnv* env = KaGetDrawingEnv();
    if (env == nullptr) return;
    int32_t used = 0;
    // Flagged stages are packed into consecutive shadow slots, and a stage whose ApplyShadowStage
    // returns 0 uses none. If stages 0 and 1 are flagged and stage 0 returns 0, stage 1 gets slot
    // 0 and the count in bits 29-30 is 1, which is 0x20000000. Without a drawing environment the
    // count stays 0.
    for (int32_t k = 0; k < KA_ENV_SHADOW_STAGES && used < kAttrShadowSlots; ++k) {
        if ((a.flags0 & (0x20000u << k)) == 0) continue;
        if (env->ApplyShadowStage(used, k) == 0) continue;
        ++used;
        *low = (*low & ~(3u << kAttrShadowShift)) | (static_cast<uint32_t>(used) << kAttrShadowShift);
    }
}

void AttrApplyProjectorSlot(const KaAttr& a, int32_t slot) {
    const KaAttrProjector& p = a.projectors[slot];
    // Both projector slots load extra stage 0, so the slot sent last is the one in place. With
    // both enabled, Apply leaves slot 1 there, and ApplyProjector(0) brings slot 0 back.
    xwSetExtraStage(0, p.texture, reinterpret_cast<const XwMatrix*>(p.matrix), &p.sampler);
}

void AttrApplyProjectors(const KaAttr& a, uint32_t* high) {
    uint32_t used = 0;
    for (int32_t slot = 0; slot < 2; ++slot) {
        // The count covers enabled slots, not slot numbers: slot 1 alone gives 1, or 0x04000000 in
        // the high word.
        if ((a.flags1 & (1u << slot)) == 0) continue;
        AttrApplyProjectorSlot(a, slot);
        ++used;
        *high = (*high & ~(3u << kAttrProjectorShift)) | (used << kAttrProjectorShift);
    }
}

}  // namespace

void KaAttr::Apply() const {
    AttrApplyFog(*this);
    AttrApplyDepth(*this);
    KaRenderStateSetStencilCompare(stencilFunction);
    KaRenderStateSetStencilOperation(stencilWriteMode);
    KaRenderStateSetStencilReference(stencilReference);
    KaRenderStateSetStencilMask(static_cast<int32_t>(stencilMask));
    AttrApplyTextureStages(*this);

    // Both words are gathered from zero and written once below, so a feature this block does not
    // ask for is switched off.
    uint32_t low = 0, high = 0;
    AttrApplyOverrides(*this, &low);
    AttrApplyShadowStages(*this, &low);
    const bool allFeatures = (flags0 & KA_ATTR_ALL_FEATURES) != 0;
    // Neither mask touches the shadow or projector count bits, so those counts stay as the stage
    // functions set them.
    if (allFeatures) {
        low |= kAttrAllFeaturesLow;
        high |= kAttrAllFeaturesHigh;
    }
    if ((flags0 & 0x400000u) != 0) low |= 0x80000000u;
    AttrApplyProjectors(*this, &high);
    KaModifyDrawFlags(kAttrKeepLow, kAttrKeepHigh, low, high);
    KaSetCullingEnable((flags0 & (KA_ATTR_CULL_OFF | KA_ATTR_POST_AA)) != 0 ? 0 : 1);

    KaRenderStateSetMaterialHook(materialHook);
    KaRenderStateSetAfterDrawHook(afterDrawHook);
    KaRenderStateSetBeginHook(beginHook);
    KaRenderStateSetPassHook(passHook);
    KaRenderStateSetLodBias(lodBias);
    // The block's own draw-flag words go to the render state separately from low and high, so the
    // all-features bits have to be added here as well.
    KaRenderStateSetFeatureBits(drawFlagsLow | (allFeatures ? kAttrAllFeaturesLow : 0u),
                                drawFlagsHigh | (allFeatures ? kAttrAllFeaturesHigh : 0u));
    KaRenderStateSetFeatureValue(static_cast<int32_t>(userByte));
    xwSetRenderState(D3DRS_SCISSORTESTENABLE, static_cast<DWORD>(scissorTest));
}

void KaAttr::ApplyProjector(int32_t slot) {
    const KaEnv* env = KaGetDrawingEnv();
    if (env == nullptr || slot < 0 || slot > 1) return;
    // The attributes last applied take precedence over the environment's own block, so the
    // projector matches what is being drawn. Only the stage is reloaded; the projector count in
    // the draw flags stays.
    const KaAttr* current = env->GetLastAppliedAttr() != nullptr ? env->GetLastAppliedAttr() : env->GetAttr();
    if (current != nullptr) AttrApplyProjectorSlot(*current, slot);
}
