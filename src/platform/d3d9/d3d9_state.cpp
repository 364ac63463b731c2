/*
 * Turns sparse Direct3D 9 enum values into dense array slots, and render states into the dirty bit
 * of the group they belong to. The functions are plain lookups that keep no state. Both slot
 * mappers leave the output untouched when they return false, so the result must be tested before
 * the slot is used as an index.
 */
#include "platform/d3d9/d3d9_state.h"

namespace d3d9 {

bool SamplerSlot(DWORD sampler, UINT* slot) {
    if (sampler < kPixelSamplers) {
        *slot = sampler;
        return true;
    }
    // The second range follows the pixel samplers directly: index 256 becomes slot 16 and 260
    // becomes slot 20, the last of kSamplerSlots.
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3) {
        *slot = kPixelSamplers + (sampler - D3DDMAPSAMPLER);
        return true;
    }
    return false;
}

bool TransformSlot(D3DTRANSFORMSTATETYPE state, UINT* slot) {
    const DWORD s = state;
    if (s == D3DTS_VIEW || s == D3DTS_PROJECTION) {
        *slot = s - D3DTS_VIEW;
        return true;
    }
    if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) {
        *slot = 2 + (s - D3DTS_TEXTURE0);
        return true;
    }
    // World matrices come after view (0), projection (1) and textures (2 to 9): D3DTS_WORLD + 3
    // gives slot 13, the last one, and D3DTS_WORLD + 4 is refused.
    if (s >= D3DTS_WORLD && s < D3DTS_WORLD + kWorldMatrices) {
        *slot = 10 + (s - D3DTS_WORLD);
        return true;
    }
    return false;
}

uint32_t RenderStateGroup(DWORD state) {
    switch (state) {
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP:
        case D3DRS_SEPARATEALPHABLENDENABLE:
        case D3DRS_SRCBLENDALPHA:
        case D3DRS_DESTBLENDALPHA:
        case D3DRS_BLENDOPALPHA:
        case D3DRS_BLENDFACTOR: return kDirtyBlend;
        case D3DRS_ZENABLE:
        case D3DRS_ZWRITEENABLE:
        case D3DRS_ZFUNC:
        case D3DRS_STENCILENABLE:
        case D3DRS_STENCILFAIL:
        case D3DRS_STENCILZFAIL:
        case D3DRS_STENCILPASS:
        case D3DRS_STENCILFUNC:
        case D3DRS_STENCILREF:
        case D3DRS_STENCILMASK:
        case D3DRS_STENCILWRITEMASK:
        case D3DRS_TWOSIDEDSTENCILMODE:
        case D3DRS_CCW_STENCILFAIL:
        case D3DRS_CCW_STENCILZFAIL:
        case D3DRS_CCW_STENCILPASS:
        case D3DRS_CCW_STENCILFUNC: return kDirtyDepthStencil;
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_ALPHAREF:
        case D3DRS_ALPHAFUNC: return kDirtyAlphaTest;
        case D3DRS_CULLMODE:
        case D3DRS_FILLMODE:
        case D3DRS_COLORWRITEENABLE:
        case D3DRS_DEPTHBIAS:
        case D3DRS_SLOPESCALEDEPTHBIAS:
        case D3DRS_SCISSORTESTENABLE:
        case D3DRS_MULTISAMPLEANTIALIAS:
        case D3DRS_SRGBWRITEENABLE: return kDirtyRaster;
        case D3DRS_TEXTUREFACTOR: return kDirtyStages;
        // Any state not listed above counts as fixed-function data, unknown values included.
        default: return kDirtyFixedFunction;
    }
}

}  // namespace d3d9
