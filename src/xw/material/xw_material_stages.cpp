#include "xw/material/xw_material_stages.h"

#include <cstring>

#include "xw/device/xw_state_cache.h"
#include "xw/material/xw_material.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/texture/xw_texture.h"
#include "xw/transform/xw_transform.h"

namespace {

struct UVOverride {
    int32_t mode;
    float u, v;
};
struct LodOverride {
    int32_t mode;
    float bias;
};
struct StageSlot {
    const XwTexture* texture;
    XwMatrix matrix;
    XwSamplerBlock block;
};

constexpr uint32_t kKindSlotBits[XW_KIND_SLOTS] = {0x1,    0x2,    0x4,    0x80,    0x100,   0x8,     0x200,
                                                   0x800,  0x10,   0x20,   0x40,    0x1000,  0x2000,  0x4000,
                                                   0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x400};
constexpr uint32_t kDualParaboloid = 0x400;

struct StageState {
    XwSamplerBlock defaults;
    StageSlot shadows[XW_SHADOW_SLOTS];
    StageSlot extras[XW_EXTRA_SLOTS];
    UVOverride kindUV[XW_KIND_SLOTS];
    UVOverride stageUV[16];
    LodOverride kindLod[XW_KIND_SLOTS];
    XwMatrix projection;
    int32_t projectionFlag;
} g_Stages = [] {
    StageState s{};
    xwInitSamplerBlock(&s.defaults);
    xwMatrixIdentity(&s.projection);
    return s;
}();

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool IsOn(int32_t mode) { return mode >= 1 && mode <= 3; }

float Combine(int32_t mode, float override, float own) {
    switch (mode) {
        case 1: return override;
        case 2: return override + own;
        default: return override * own;  // mode 3
    }
}

void ResetSlot(StageSlot* slot, bool shadow) {
    slot->texture = nullptr;
    xwMatrixIdentity(&slot->matrix);
    if (shadow) xwInitShadowSamplerBlock(&slot->block);
    else xwInitExtraSamplerBlock(&slot->block);
}

void SetSlot(StageSlot* slot, const XwTexture* texture, const XwMatrix* matrix, const XwSamplerBlock* block,
             bool shadow) {
    slot->texture = texture;
    if (matrix) slot->matrix = *matrix;
    else xwMatrixIdentity(&slot->matrix);
    if (block) slot->block = *block;
    else if (shadow) xwInitShadowSamplerBlock(&slot->block);
    else xwInitExtraSamplerBlock(&slot->block);
}

void ApplySlot(int32_t stage, const StageSlot& slot) {
    xwSetTextureMatrix(stage, &slot.matrix);
    xwApplySamplerBlock(stage, &slot.block);
    xwBindTexture(static_cast<DWORD>(stage), slot.texture);
}

void SetSampler(int32_t stage, DWORD type, uint32_t value) {
    xwSetSamplerState(static_cast<DWORD>(stage), type, value);
}

}  // namespace

void xwInitSamplerBlock(XwSamplerBlock* block) {
    static constexpr XwSamplerBlock kDefaults{{D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 0, D3DTEXF_POINT,
                                               D3DTEXF_POINT, D3DTEXF_NONE, 0, 0, 1, 0, 0, 0}};
    *block = kDefaults;
}

void xwInitShadowSamplerBlock(XwSamplerBlock* block) {
    xwInitSamplerBlock(block);
    block->m_States[0] = D3DTADDRESS_BORDER;
    block->m_States[1] = D3DTADDRESS_BORDER;
    block->m_States[3] = 0xFFFFFFFFu;
}

void xwInitExtraSamplerBlock(XwSamplerBlock* block) { xwInitSamplerBlock(block); }

void xwSetDefaultSamplerBlock(const XwSamplerBlock* block) {
    if (block) g_Stages.defaults = *block;
}
void xwGetDefaultSamplerBlock(XwSamplerBlock* out) { *out = g_Stages.defaults; }
void xwResetDefaultSamplerBlock() { xwInitSamplerBlock(&g_Stages.defaults); }

int32_t xwApplySamplerBlock(int32_t stage, const XwSamplerBlock* block) {
    for (int32_t i = 0; i < XW_SAMPLER_BLOCK_STATES; ++i) SetSampler(stage, static_cast<DWORD>(i + 1), block->m_States[i]);
    return XW_SAMPLER_BLOCK_STATES;
}

void xwSetShadowStage(int32_t slot, const XwTexture* texture, const XwMatrix* matrix, float x, float y, float z,
                      const XwSamplerBlock* block) {
    if (slot < 0 || slot >= XW_SHADOW_SLOTS) return;
    SetSlot(&g_Stages.shadows[slot], texture, matrix, block, true);
    xwSetShadowStageColor(slot, x, y, z);
}

void xwGetShadowSamplerBlock(int32_t slot, XwSamplerBlock* out) {
    if (slot >= 0 && slot < XW_SHADOW_SLOTS) *out = g_Stages.shadows[slot].block;
}

void xwResetShadowStages() {
    for (int32_t i = 0; i < XW_SHADOW_SLOTS; ++i) {
        ResetSlot(&g_Stages.shadows[i], true);
        xwSetShadowStageColor(i, 0, 0, 0);
    }
}

void xwSetExtraStage(int32_t slot, const XwTexture* texture, const XwMatrix* matrix, const XwSamplerBlock* block) {
    if (slot < 0 || slot >= XW_EXTRA_SLOTS) return;
    SetSlot(&g_Stages.extras[slot], texture, matrix, block, false);
}

void xwGetExtraSamplerBlock(int32_t slot, XwSamplerBlock* out) {
    if (slot >= 0 && slot < XW_EXTRA_SLOTS) *out = g_Stages.extras[slot].block;
}

void xwResetExtraStages() {
    for (StageSlot& slot : g_Stages.extras) ResetSlot(&slot, false);
}

void xwSetKindUVOffsetOverride(int32_t kindSlot, int32_t mode, float u, float v) {
    if (kindSlot >= 0 && kindSlot < XW_KIND_SLOTS) g_Stages.kindUV[kindSlot] = {mode, u, v};
}
void xwSetStageUVOffsetOverride(int32_t stage, int32_t mode, float u, float v) {
    if (stage >= 0 && stage < 16) g_Stages.stageUV[stage] = {mode, u, v};
}
void xwSetKindLodBiasOverride(int32_t kindSlot, int32_t mode, float bias) {
    if (kindSlot >= 0 && kindSlot < XW_KIND_SLOTS) g_Stages.kindLod[kindSlot] = {mode, bias};
}

void xwSetTextureProjection(int32_t flag, const XwMatrix* matrix) {
    g_Stages.projectionFlag = flag;
    if (matrix) g_Stages.projection = *matrix;
}

int32_t xwGetTextureKindSlot(uint32_t kindBit) {
    for (int32_t i = 0; i < XW_KIND_SLOTS; ++i)
        if (kKindSlotBits[i] == kindBit) return i;
    return -1;
}

int32_t xwGetTextureStageCount() { return xwGetTextureMatrixCount(); }

void xwUnbindTextures() {
    const int32_t n = xwGetTextureStageCount();
    for (int32_t i = 0; i < n; ++i) xwBindTexture(static_cast<DWORD>(i), nullptr);
}

void xwApplyTextureStage(int32_t stage, const XwDrawState* draw, const XwTextureStage* t) {
    if (const XwTexture* texture = t->m_Texture.get()) xwBindTexture(static_cast<DWORD>(stage), texture);
    else xwBindCurrentTextureListEntry(static_cast<DWORD>(stage), t->m_TextureIndex);

    const uint32_t mode = draw->m_DrawMode;
    const uint32_t kind = t->m_Flags & XW_STAGE_KIND_MASK;
    const int32_t slot = (mode & 0x14000000u) ? xwGetTextureKindSlot(kind) : -1;
    const bool ownOffset = !(t->m_Flags & XW_STAGE_NO_UV_OFFSET);

    XwMatrix m;
    xwMatrixIdentity(&m);
    if (kind != kDualParaboloid) {
        bool offset = false;
        float u = 0, v = 0;
        if (mode & 0x10000000u) {
            // Kind override, else the hardware stage's, else the stage's own offset; a stage whose
            // kind has no override slot gets none.
            const UVOverride* o = nullptr;
            if (slot >= 0 && IsOn(g_Stages.kindUV[slot].mode)) o = &g_Stages.kindUV[slot];
            else if (slot >= 0 && stage >= 0 && stage < 16 && IsOn(g_Stages.stageUV[stage].mode))
                o = &g_Stages.stageUV[stage];
            if (slot < 0) {
                offset = false;
            } else if (o) {
                u = Combine(o->mode, o->u, t->m_UVOffset[0]);
                v = Combine(o->mode, o->v, t->m_UVOffset[1]);
                offset = true;
            } else if (ownOffset) {
                offset = true;
                u = t->m_UVOffset[0];
                v = t->m_UVOffset[1];
            }
        } else if (ownOffset) {
            offset = true;
            u = t->m_UVOffset[0];
            v = t->m_UVOffset[1];
        }
        if (offset) xwMatrixTranslate(&m, &m, u, v, 0);
        if (t->m_Flags & XW_STAGE_UV_SCALE) xwMatrixScale(&m, &m, t->m_UVScale[0], t->m_UVScale[1], 1);
        if (t->m_MatrixMode == -1 || t->m_MatrixMode == -2) {
            if (mode & 0x1000000u) xwMatrixMultiply(&m, &m, &g_Stages.projection);
            if (t->m_MatrixMode == -1) {
                const XwMatrix flip{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}};
                xwMatrixMultiply(&m, &m, &flip);
            }
        }
        m.m[8] = m.m[12];
        m.m[9] = m.m[13];
        m.m[10] = m.m[14];
    }
    xwSetTextureMatrix(stage, &m);

    const XwSamplerBlock& d = g_Stages.defaults;
    SetSampler(stage, D3DSAMP_ADDRESSU, t->m_AddressU);
    SetSampler(stage, D3DSAMP_ADDRESSV, t->m_AddressV);
    SetSampler(stage, D3DSAMP_BORDERCOLOR, t->m_BorderColor);
    if (const XwFilterBlock* f = t->m_Filter.get()) {
        SetSampler(stage, D3DSAMP_MINFILTER, f->m_MinFilter);
        SetSampler(stage, D3DSAMP_MAGFILTER, f->m_MagFilter);
        SetSampler(stage, D3DSAMP_MIPFILTER, f->m_MipFilter);
        SetSampler(stage, D3DSAMP_MAXANISOTROPY, f->m_MaxAnisotropy);
    }
    const XwLodBlock* lod = t->m_Lod.get();
    SetSampler(stage, D3DSAMP_MAXMIPLEVEL, lod ? lod->m_MaxMipLevel : d.m_States[D3DSAMP_MAXMIPLEVEL - 1]);
    float bias = lod ? lod->m_MipLodBias : BitsFloat(d.m_States[D3DSAMP_MIPMAPLODBIAS - 1]);
    if ((mode & 0x4000000u) && slot >= 0) {
        const LodOverride& o = g_Stages.kindLod[slot];
        if (IsOn(o.mode)) bias = Combine(o.mode, o.bias, bias);
    }
    SetSampler(stage, D3DSAMP_MIPMAPLODBIAS, FloatBits(bias));
    SetSampler(stage, D3DSAMP_SRGBTEXTURE, d.m_States[D3DSAMP_SRGBTEXTURE - 1]);
    SetSampler(stage, D3DSAMP_ELEMENTINDEX, d.m_States[D3DSAMP_ELEMENTINDEX - 1]);
    SetSampler(stage, D3DSAMP_DMAPOFFSET, d.m_States[D3DSAMP_DMAPOFFSET - 1]);
}

void xwApplyShadowStage(int32_t stage, const XwDrawState*, int32_t slot) {
    if (slot >= 0 && slot < XW_SHADOW_SLOTS) ApplySlot(stage, g_Stages.shadows[slot]);
}

void xwApplyExtraStage(int32_t stage, const XwDrawState*, int32_t slot) {
    if (slot >= 0 && slot < XW_EXTRA_SLOTS) ApplySlot(stage, g_Stages.extras[slot]);
}

int32_t xwApplyTextureStages(const XwDrawState* draw, const XwTextureStage* stages, int32_t count) {
    const int32_t n = xwGetTextureStageCount();
    const uint32_t kinds = xwGetTextureKindMask(draw->m_DrawMode, draw->m_DrawOptions);
    int32_t i = 0;
    for (int32_t k = 0; stages && k < count && i < n; ++k) {
        if (!(stages[k].m_Flags & kinds)) continue;
        xwApplyTextureStage(i++, draw, &stages[k]);
    }
    const uint32_t shadows = (draw->m_DrawMode >> 29) & 3;
    const int32_t shadowCount = shadows == 1 ? 1 : shadows == 2 ? 2 : 0;
    for (int32_t s = 0; s < shadowCount && i < n; ++s) xwApplyShadowStage(i++, draw, s);
    for (int32_t e = 0; e < XW_EXTRA_SLOTS && i < n; ++e)
        if (draw->m_DrawOptions & (1u << (26 + e))) xwApplyExtraStage(i++, draw, e);
    const int32_t used = i;
    for (; i < n; ++i) xwBindTexture(static_cast<DWORD>(i), nullptr);
    return used;
}
