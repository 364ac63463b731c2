/*
 * Holds the render-state record and the mask that says which groups of it the graphics library
 * already has. Setters write the record and drop the render group's bit; nothing reaches the
 * library until a flush finds the bit clear and pushes the whole group again. The light group has
 * its own bit in the same mask, while its records and its flush live with the light code. A reset
 * zeroes the record, clears the lights and writes the defaults, leaving both groups to be applied
 * by the next flush.
 */
#include "scenegfx/render/ka_render_state.h"

#include <cmath>
#include <cstring>

#include "scenegfx/render/ka_render_state_lights.h"
#include "scenegfx/system/ka_system.h"
#include "xw/device/xw_state_cache.h"
#include "xw/fog/xw_fog.h"
#include "xw/material/xw_material_stages.h"

namespace {

// Starts at zero, so the first flush applies both groups. A set bit means the library matches the
// record.
uint32_t g_valid = 0;
KaRenderBlock g_render;

void Invalidate() { g_valid &= ~KA_RS_RENDER_VALID; }

// Writes only the fields whose default is not left to the zeroing in KaResetRenderState: hooks, UV
// offsets, LOD bias and feature words depend on that zeroing having come first.
void SetDefaults() {
    g_render.fogSwitch = 0;
    g_render.fogColor = 0xFFFFFF;
    g_render.negatedSwitches[0] = 1;
    g_render.negatedSwitches[1] = 1;
    g_render.negatedSwitches[2] = 0;
    for (int32_t& s : g_render.plainSwitches) s = 1;
    // Gives scale 0.5 / 1000 = 0.0005, start 0 and end 1000.
    KaRenderStateSetFogRange(0.0f, 1000.0f, 0.0f, 0.5f);
    // Code 7 falls to the default case, always pass, and operation 0 keeps the stencil value, so
    // the default neither rejects a pixel nor changes the buffer.
    g_render.stencilCompare = 7;
    g_render.stencilOperation = 0;
    g_render.stencilReference = 0;
    g_render.stencilMask = -1;
    Invalidate();
}

// Every offset compared, without stopping at the first: a loop of fixed length that the compiler
// turns into a few vector comparisons. Every draw of a model asks.
bool AnyUVOffset() {
    bool any = false;
    for (const auto& uv : g_render.uvOffsets) any |= (uv[0] != 0.0f) | (uv[1] != 0.0f);
    return any;
}

// Pushes the whole group, not just the field that changed, since one validity bit covers all of
// it.
void ApplyRenderGroup() {
    const uint32_t fog = g_render.fogColor;
    xwSetFogEnable(g_render.fogSwitch);
    xwSetFogColor(static_cast<float>((fog >> 16) & 0xFF) / 255.0f, static_cast<float>((fog >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(fog & 0xFF) / 255.0f);
    xwSetFogRange(g_render.fogStart, g_render.fogEnd);
    xwSetFogDensity(g_render.fogScale);

    // All offsets zero clears the draw-flag bit only; the stage overrides keep their last values.
    if (AnyUVOffset()) {
        // One nonzero offset is enough to load every slot, zeros included, so no slot keeps an
        // override from an earlier flush while the bit is on.
        for (int32_t i = 0; i < KA_RS_UV_SLOTS; ++i)
            xwSetStageUVOffsetOverride(i, 2, g_render.uvOffsets[i][0], g_render.uvOffsets[i][1]);
        KaModifyDrawFlags(~0u, ~0u, KA_DRAW_UV_OFFSET_BIT, 0);
    } else {
        KaModifyDrawFlags(~KA_DRAW_UV_OFFSET_BIT, ~0u, 0, 0);
    }

    // This mask takes part in the comparison only; writes go through the separate write mask
    // below, which lets all bits through.
    xwSetRenderState(D3DRS_STENCILMASK, static_cast<DWORD>(g_render.stencilMask));
    xwSetRenderState(D3DRS_STENCILREF, static_cast<DWORD>(g_render.stencilReference));
    xwSetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    // Function and pass operation are chosen together. Compare 5 with operation 0 gives EQUAL and
    // KEEP, a pure test; compare 5 with operation 1 gives ALWAYS and REPLACE, so the reference is
    // written wherever the depth test passes too, and the compare code has no effect.
    xwSetRenderState(D3DRS_STENCILFUNC,
                     KaStencilFunctionForCodes(g_render.stencilCompare, g_render.stencilOperation));
    xwSetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    xwSetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    xwSetRenderState(D3DRS_STENCILPASS, KaStencilPassOpForCode(g_render.stencilOperation));

    xwSetMaterialHook(g_render.materialHook);
    xwSetAfterDrawHook(g_render.afterDrawHook);
    xwSetBeginHook(g_render.beginHook);
    xwSetPassHook(g_render.passHook);

    // As with the UV offsets, a zero bias only drops the draw-flag bit, and the per-kind overrides
    // keep their last values. A nonzero bias is loaded for every kind slot.
    if (g_render.lodBias == 0.0f) {
        KaModifyDrawFlags(~KA_DRAW_LOD_BIAS_BIT, ~0u, 0, 0);
    } else {
        KaModifyDrawFlags(~0u, ~0u, KA_DRAW_LOD_BIAS_BIT, 0);
        for (int32_t kind = 0; kind < XW_KIND_SLOTS; ++kind) xwSetKindLodBiasOverride(kind, 2, g_render.lodBias);
    }

    if (g_render.featureLow != 0 || g_render.featureHigh != 0) {
        KaModifyDrawFlags(~KA_DRAW_FEATURE_LOW_MASK, ~KA_DRAW_FEATURE_HIGH_MASK,
                          g_render.featureLow & KA_DRAW_FEATURE_LOW_MASK,
                          g_render.featureHigh & KA_DRAW_FEATURE_HIGH_MASK);
    } else {
        KaModifyDrawFlags(~KA_DRAW_FEATURE_LOW_MASK, ~KA_DRAW_FEATURE_HIGH_MASK, 0, 0);
    }
    // The low eight bits of the value land in bits 2-9 of the high word: 5 becomes 0x14, and 256
    // becomes 0. The mask must clear the old value first, or its bits would mix with the new ones.
    KaModifyDrawFlags(~0u, ~KA_DRAW_FEATURE_VALUE_MASK, 0,
                      (static_cast<uint32_t>(g_render.featureValue) & 0xFFu) << 2);
    // Set last, once the library holds everything in the record; until a setter clears it, flushes
    // skip this group.
    g_valid |= KA_RS_RENDER_VALID;
}

}  // namespace

// A nonzero operation is a stencil write, which must not depend on what the buffer holds, so it
// overrides the compare code.
uint32_t KaStencilFunctionForCodes(int32_t compareCode, int32_t operationCode) {
    if (operationCode != 0) return D3DCMP_ALWAYS;
    switch (compareCode) {
        case 0: return D3DCMP_NEVER;
        case 1: return D3DCMP_LESS;
        case 2: return D3DCMP_LESSEQUAL;
        case 3: return D3DCMP_GREATER;
        case 4: return D3DCMP_GREATEREQUAL;
        case 5: return D3DCMP_EQUAL;
        case 6: return D3DCMP_NOTEQUAL;
        default: return D3DCMP_ALWAYS;
    }
}

// The codes are the attribute block's write modes, which is what callers write.
uint32_t KaStencilPassOpForCode(int32_t operationCode) {
    switch (operationCode) {
        case 1: return D3DSTENCILOP_REPLACE;
        case 2: return D3DSTENCILOP_INCRSAT;
        case 3: return D3DSTENCILOP_ZERO;
        default: return D3DSTENCILOP_KEEP;
    }
}

// Call before drawing. The groups are tested separately, so changing a light does not push the
// render group again, nor the other way round.
void KaFlushRenderState() {
    if (!(g_valid & KA_RS_RENDER_VALID)) ApplyRenderGroup();
    if (!(g_valid & KA_RS_LIGHT_VALID)) KaApplyRenderLightGroup();
}

// The order matters: the zeroing must come before the defaults, which would otherwise be wiped.
void KaResetRenderState() {
    g_valid = 0;
    std::memset(&g_render, 0, sizeof g_render);
    KaRenderStateClearLights();
    SetDefaults();
}

// Forces both groups to be pushed again without touching the record. Other bits in the mask
// survive here, whereas KaClearRenderStateMask drops them too.
void KaInvalidateRenderState() { g_valid &= ~(KA_RS_RENDER_VALID | KA_RS_LIGHT_VALID); }
void KaClearRenderStateMask() { g_valid = 0; }
// Gives 1 when at least one of the asked bits is set, not only when all of them are.
int32_t KaTestRenderStateBits(uint32_t bits) { return (g_valid & bits) != 0 ? 1 : 0; }
void KaSetRenderStateBits(uint32_t bits) { g_valid |= bits; }
void KaClearRenderStateBits(uint32_t bits) { g_valid &= ~bits; }
// Points at the live record, so later setter calls show through it.
const KaRenderBlock* KaGetRenderBlock() { return &g_render; }

void KaRenderStateFogOn() {
    // An unchanged switch returns early and leaves the group valid, so repeated calls cost no new
    // push.
    if (g_render.fogSwitch == 1) return;
    g_render.fogSwitch = 1;
    Invalidate();
}

void KaRenderStateFogOff() {
    if (g_render.fogSwitch == 0) return;
    g_render.fogSwitch = 0;
    Invalidate();
}

void KaRenderStateSetFogColor(int32_t red, int32_t green, int32_t blue) {
    // Packs to 0xRRGGBB: 255, 128, 0 gives 0xFF8000. Each component keeps its low eight bits and
    // is not clamped, so 256 is stored as 0.
    g_render.fogColor = static_cast<uint32_t>(red & 0xFF) << 16 | static_cast<uint32_t>(green & 0xFF) << 8 |
                        static_cast<uint32_t>(blue & 0xFF);
    Invalidate();
}

// Expects components from 0 to 1. The product is truncated, not rounded: 0.5 becomes 127.
void KaRenderStateSetFogColorF(float red, float green, float blue) {
    KaRenderStateSetFogColor(static_cast<int32_t>(red * 255.0f), static_cast<int32_t>(green * 255.0f),
                             static_cast<int32_t>(blue * 255.0f));
}

// Takes the fog amounts c at the near distance and d at the far one, and derives the slope s
// between them. Signs of the distances are dropped, so negative view-space depths work as well.
void KaRenderStateSetFogRange(float nearDistance, float farDistance, float c, float d) {
    const float n = std::fabs(nearDistance);
    const float f = std::fabs(farDistance);
    const float g = f - n;
    const float s = g > 0.0f ? (d - c) / g : 0.0f;
    if (g > 0.0f && s != 0.0f) {
        g_render.fogScale = s;
        // Follows the slope back from the near distance to where the amount is zero: near 100, far
        // 300, c 0.25 and d 0.75 give s = 0.0025 and a start of 100 - 100 = 0.
        g_render.fogStart = n - c / s;
        g_render.fogEnd = d / s + n;
    } else {
        // Also when c equals d: a zero scale would divide by zero.
        g_render.fogStart = n;
        g_render.fogEnd = f;
        g_render.fogScale = 1.0f;
    }
    Invalidate();
}

void KaRenderStateSetUVOffset(int32_t slot, float u, float v) {
    if (slot < 0 || slot >= KA_RS_UV_SLOTS) return;
    g_render.uvOffsets[slot][0] = u;
    g_render.uvOffsets[slot][1] = v;
    Invalidate();
}

void KaRenderStateSetAllUVOffsets(float u, float v) {
    for (auto& uv : g_render.uvOffsets) {
        uv[0] = u;
        uv[1] = v;
    }
    Invalidate();
}

void KaRenderStateSetStencilCompare(int32_t code) { g_render.stencilCompare = code; Invalidate(); }
void KaRenderStateSetStencilOperation(int32_t code) { g_render.stencilOperation = code; Invalidate(); }
void KaRenderStateSetStencilReference(int32_t reference) { g_render.stencilReference = reference; Invalidate(); }
void KaRenderStateSetStencilMask(int32_t mask) { g_render.stencilMask = mask; Invalidate(); }

void KaRenderStateSetMaterialHook(XwMaterialHook hook) { g_render.materialHook = hook; Invalidate(); }
void KaRenderStateSetAfterDrawHook(XwAfterDrawHook hook) { g_render.afterDrawHook = hook; Invalidate(); }
void KaRenderStateSetBeginHook(XwSubMeshHook hook) { g_render.beginHook = hook; Invalidate(); }
void KaRenderStateSetPassHook(XwSubMeshHook hook) { g_render.passHook = hook; Invalidate(); }

void KaRenderStateSetLodBias(float bias) { g_render.lodBias = bias; Invalidate(); }

// Bits outside the two masks are dropped here, so the record never holds draw flags that belong to
// other features.
void KaRenderStateSetFeatureBits(uint32_t low, uint32_t high) {
    g_render.featureLow = low & KA_DRAW_FEATURE_LOW_MASK;
    g_render.featureHigh = high & KA_DRAW_FEATURE_HIGH_MASK;
    Invalidate();
}

void KaRenderStateSetFeatureValue(int32_t value) { g_render.featureValue = value; Invalidate(); }

// Stores the inverse of the flag: the defaults 1, 1, 0 stand for flags off, off, on. An index
// outside 0-2 is ignored and leaves the group valid.
void KaRenderStateSetNegatedSwitch(int32_t index, int32_t flag) {
    if (index < 0 || index >= 3) return;
    g_render.negatedSwitches[index] = flag ? 0 : 1;
    Invalidate();
}

void KaRenderStateSetNegatedSwitches(int32_t a, int32_t b, int32_t c) {
    g_render.negatedSwitches[0] = a ? 0 : 1;
    g_render.negatedSwitches[1] = b ? 0 : 1;
    g_render.negatedSwitches[2] = c ? 0 : 1;
    Invalidate();
}

void KaRenderStateSetPlainSwitches(int32_t a, int32_t b, int32_t c) {
    g_render.plainSwitches[0] = a ? 1 : 0;
    g_render.plainSwitches[1] = b ? 1 : 0;
    g_render.plainSwitches[2] = c ? 1 : 0;
    Invalidate();
}
