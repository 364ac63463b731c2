#include "xw/material/xw_material.h"

#include <cstring>

#include "xw/device/xw_state_cache.h"
#include "xw/fog/xw_fog.h"
#include "xw/material/xw_material_stages.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_table.h"

namespace {

constexpr XwMaterialUniforms kDefaultMaterial{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f, {0, 0, 0}};

struct ColorOverride {
    int32_t mode;
    float value[3];
};

struct MaterialRecords {
    XwMaterialUniforms sides[2] = {kDefaultMaterial, kDefaultMaterial};
    int32_t side = 0;
    float shadowColors[2][3] = {};
    XwMatrix projection2{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    ColorOverride ambient{}, diffuse{}, alpha{}, specular{};
    int32_t forcedBlend = 0;
    // Applied-material cache.
    uint32_t flags = 0xFFFFFFFFu;
    const XwMaterialColors* colors = nullptr;
    const XwBlendState* blend = nullptr;
    int32_t stagesBound = 0;
} g_Material;

void ApplyRGB(const ColorOverride& o, float* rgba, bool setAlpha) {
    for (int32_t i = 0; i < 3; ++i) {
        switch (o.mode) {
            case 1: rgba[i] = o.value[i]; break;
            case 2: rgba[i] += o.value[i]; break;
            case 3: rgba[i] *= o.value[i]; break;
            default: return;
        }
    }
    if (setAlpha && o.mode == 1) rgba[3] = 1.0f;
}

void ApplyCullMode(const XwDrawState* draw, uint32_t renderFlags) {
    DWORD cull;
    switch (draw->m_DrawMode & 0x60u) {
        case 0x20: cull = D3DCULL_NONE; break;
        case 0x40: cull = D3DCULL_CCW; break;
        case 0x60: cull = D3DCULL_CW; break;
        default: cull = (renderFlags & XW_RENDER_TWO_SIDED) ? D3DCULL_NONE : D3DCULL_CW; break;
    }
    xwSetRenderState(D3DRS_CULLMODE, cull);
}

void SetColorOverride(ColorOverride* o, int32_t mode, float r, float g, float b) {
    o->mode = mode;
    o->value[0] = r;
    o->value[1] = g;
    o->value[2] = b;
}

}  // namespace

XwMaterialUniforms* xwGetMaterialUniforms(int32_t side) { return &g_Material.sides[side == 1 ? 1 : 0]; }

const float* xwGetShadowStageColor(int32_t slot) { return g_Material.shadowColors[slot == 1 ? 1 : 0]; }

void xwSetShadowStageColor(int32_t slot, float x, float y, float z) {
    if (slot != 0 && slot != 1) return;
    g_Material.shadowColors[slot][0] = x;
    g_Material.shadowColors[slot][1] = y;
    g_Material.shadowColors[slot][2] = z;
}

void xwSetTextureProjection2(const XwMatrix* matrix) {
    if (matrix) g_Material.projection2 = *matrix;
}
const XwMatrix* xwGetTextureProjection2() { return &g_Material.projection2; }

void xwSetAmbientOverride(int32_t mode, float r, float g, float b) { SetColorOverride(&g_Material.ambient, mode, r, g, b); }
void xwSetDiffuseOverride(int32_t mode, float r, float g, float b) { SetColorOverride(&g_Material.diffuse, mode, r, g, b); }
void xwSetAlphaOverride(int32_t mode, float alpha) { SetColorOverride(&g_Material.alpha, mode, alpha, 0, 0); }
void xwSetSpecularOverride(int32_t mode, float r, float g, float b) {
    SetColorOverride(&g_Material.specular, mode, r, g, b);
}
void xwSetForcedBlendMode(int32_t mode) { g_Material.forcedBlend = mode; }

void xwResetMaterialCache() {
    g_Material.flags = 0xFFFFFFFFu;
    g_Material.colors = nullptr;
    g_Material.blend = nullptr;
    xwResetBoundShaderKey();
}

int32_t xwGetMaterialStageCount() { return g_Material.stagesBound; }
int32_t xwGetMaterialSide() { return g_Material.side; }

void xwGetMaterialColors(int32_t side, XwMaterialColors* out) {
    const XwMaterialUniforms& u = g_Material.sides[side == 1 ? 1 : 0];
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->m_Ambient, u.m_Ambient, sizeof out->m_Ambient);
    std::memcpy(out->m_Diffuse, u.m_Diffuse, sizeof out->m_Diffuse);
    std::memcpy(out->m_Specular, u.m_Specular, sizeof out->m_Specular);
    std::memcpy(out->m_Emission, u.m_Emission, sizeof out->m_Emission);
    out->m_Shininess = u.m_Shininess;
}

void xwSetFixedDrawStates() {
    xwSetFogActive(0);
    xwSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    xwSetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    xwSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    xwSetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    xwSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    xwSetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    xwSetRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
    xwSetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    xwSetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    xwSetRenderState(D3DRS_ZENABLE, TRUE);
    xwSetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
}

void xwApplyMaterialFlags(const XwDrawState* draw, uint32_t renderFlags) {
    ApplyCullMode(draw, renderFlags);
    xwSetFogActive(xwIsFogEnabled() && !(renderFlags & XW_RENDER_NO_FOG) ? 1 : 0);
    const bool depthWrites = !(draw->m_DrawMode & 0x4u) && !(renderFlags & XW_RENDER_NO_DEPTH_WRITE);
    xwSetRenderState(D3DRS_ZWRITEENABLE, depthWrites ? TRUE : FALSE);
    const DWORD colorWrites = (draw->m_DrawMode & 0x80000000u) ? 0 : (((renderFlags >> 9) & 0xFu) ^ 0xFu);
    xwSetRenderState(D3DRS_COLORWRITEENABLE, colorWrites);
    g_Material.flags = renderFlags;
}

void xwApplyMaterialColors(int32_t side, const XwDrawState* draw, const XwMaterialColors* colors) {
    const uint32_t mode = draw->m_DrawMode;
    XwMaterialUniforms u = kDefaultMaterial;
    std::memcpy(u.m_Ambient, colors->m_Ambient, sizeof u.m_Ambient);
    if (mode & 0x200000u) ApplyRGB(g_Material.ambient, u.m_Ambient, true);
    std::memcpy(u.m_Diffuse, colors->m_Diffuse, sizeof u.m_Diffuse);
    if (mode & 0x100000u) ApplyRGB(g_Material.diffuse, u.m_Diffuse, false);
    if (mode & 0x800000u) {
        const ColorOverride& a = g_Material.alpha;
        if (a.mode == 1) u.m_Diffuse[3] = a.value[0];
        else if (a.mode == 2) u.m_Diffuse[3] += a.value[0];
        else if (a.mode == 3) u.m_Diffuse[3] *= a.value[0];
    }
    if (mode & 0x400u) {
        std::memset(u.m_Specular, 0, sizeof u.m_Specular);
    } else {
        std::memcpy(u.m_Specular, colors->m_Specular, sizeof u.m_Specular);
        if (colors->m_ColorFlags & 0x2)
            for (int32_t i = 0; i < 3; ++i) u.m_Specular[i] *= colors->m_SpecularLevel;
        if (mode & 0x400000u) ApplyRGB(g_Material.specular, u.m_Specular, true);
    }
    std::memcpy(u.m_Emission, colors->m_Emission, sizeof u.m_Emission);
    u.m_Shininess = colors->m_Shininess;
    const int32_t s = side == 1 ? 1 : side == 2 ? 2 : 0;
    g_Material.sides[0] = s == 1 ? kDefaultMaterial : u;
    g_Material.sides[1] = s == 0 ? kDefaultMaterial : u;
    g_Material.side = s;
    g_Material.colors = colors;
}

void xwApplyBlendState(const XwDrawState* draw, const XwBlendState* blend) {
    const uint32_t flags = blend->m_Flags;
    if (draw->m_DrawMode & 0x2000000u) {
        xwSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        xwSetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
        xwSetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
        xwSetRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
        static constexpr DWORD kForced[3][3] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
                                                {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
                                                {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT}};
        const int32_t forced = g_Material.forcedBlend;
        if (forced >= 0 && forced <= 2) {
            xwSetRenderState(D3DRS_SRCBLEND, kForced[forced][0]);
            xwSetRenderState(D3DRS_DESTBLEND, kForced[forced][1]);
            xwSetRenderState(D3DRS_BLENDOP, kForced[forced][2]);
        }
        xwSetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    } else {
        const bool on = flags & XW_BLEND_ENABLE;
        const bool separate = on && (flags & XW_BLEND_SEPARATE_ALPHA);
        xwSetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
        xwSetRenderState(D3DRS_SRCBLEND, on ? DWORD(blend->m_SrcBlend) : DWORD(D3DBLEND_ONE));
        xwSetRenderState(D3DRS_DESTBLEND, on ? DWORD(blend->m_DestBlend) : DWORD(D3DBLEND_ZERO));
        xwSetRenderState(D3DRS_BLENDOP, on ? DWORD(blend->m_BlendOp) : DWORD(D3DBLENDOP_ADD));
        xwSetRenderState(D3DRS_SRCBLENDALPHA, separate ? DWORD(blend->m_SrcBlendAlpha) : DWORD(D3DBLEND_ONE));
        xwSetRenderState(D3DRS_DESTBLENDALPHA, separate ? DWORD(blend->m_DestBlendAlpha) : DWORD(D3DBLEND_ZERO));
        xwSetRenderState(D3DRS_BLENDOPALPHA, separate ? DWORD(blend->m_BlendOp) : DWORD(D3DBLENDOP_ADD));
        xwSetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, separate ? TRUE : FALSE);
        xwSetRenderState(D3DRS_BLENDFACTOR, blend->m_BlendFactor);
    }
    if ((draw->m_DrawOptions & 0x1u) || !(flags & XW_BLEND_ALPHA_TEST)) {
        xwSetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    } else {
        xwSetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        xwSetRenderState(D3DRS_ALPHAREF, blend->m_AlphaRef);
        xwSetRenderState(D3DRS_ALPHAFUNC, blend->m_AlphaFunc);
    }
    if ((draw->m_DrawMode & 0x8u) || !(flags & XW_BLEND_DEPTH_TEST)) {
        xwSetRenderState(D3DRS_ZENABLE, FALSE);
    } else {
        xwSetRenderState(D3DRS_ZENABLE, TRUE);
        xwSetRenderState(D3DRS_ZFUNC, blend->m_DepthFunc);
    }
    g_Material.blend = blend;
}

int32_t xwApplyMaterial(XwDrawState* draw) {
    xwSetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    const uint32_t mode = draw->m_DrawMode;
    const XwListEntry* entry = draw->m_MaterialEntry;
    const XwMaterial* material = entry ? entry->As<const XwMaterial>() : nullptr;
    if (mode & 0x7300u) {
        xwUnbindTextures();
        xwSetFixedDrawStates();
        if (!(mode & 0x300u)) {
            const bool standard = entry && (entry->m_Kind & XW_MATERIAL_STANDARD) && material;
            ApplyCullMode(draw, standard ? material->m_RenderFlags : 0);
            if ((mode & 0x7000u) == 0x1000u) xwSetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        }
        return 1;
    }
    if (draw->m_PrevMaterial == -1 || draw->m_Pass != 0) xwResetMaterialCache();
    else if (draw->m_Material == draw->m_PrevMaterial) return 1;
    if (!entry || !(entry->m_Kind & XW_MATERIAL_STANDARD) || !material) return 1;

    if (material->m_RenderFlags != g_Material.flags) xwApplyMaterialFlags(draw, material->m_RenderFlags);
    if (const XwMaterialColors* colors = material->m_Colors.get(); colors && colors != g_Material.colors)
        xwApplyMaterialColors(2, draw, colors);
    if (const XwBlendState* blend = material->m_Blend.get(); blend && blend != g_Material.blend)
        xwApplyBlendState(draw, blend);

    if (mode & 0x800u) {
        xwUnbindTextures();
        g_Material.stagesBound = 0;
    } else {
        g_Material.stagesBound = xwApplyTextureStages(draw, material->m_Stages.get(), material->m_StageCount);
    }
    return 1;
}

uint32_t xwGetTextureKindMask(uint32_t, uint32_t drawOptions) {
    constexpr uint32_t kAll = 0xFFFFF;
    if ((drawOptions & 0x3FFFC00u) == 0) return kAll;
    // Option bit -> the kind it removes.
    static constexpr uint32_t kRemoved[16] = {0x1,    0x8,    0x200,  0x400,   0x800,   0x10,    0x20,    0x40,
                                              0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};
    uint32_t mask = kAll;
    for (int bit = 10; bit <= 25; ++bit) {
        if (drawOptions & (1u << bit)) mask &= ~kRemoved[bit - 10];
    }
    return mask;
}
