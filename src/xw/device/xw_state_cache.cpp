#include "xw/device/xw_state_cache.h"

#include "platform/d3d9/d3d9_defaults.h"
#include "xw/device/xw_device.h"

namespace {

struct SavedState {
    DWORD state;
    DWORD value;
};

constexpr SavedState kInitialSaveSet[XW_SAVE_SET_SIZE] = {
    {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_ALPHAREF, 0}, {D3DRS_ZENABLE, 1}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ZWRITEENABLE, 1},
    {D3DRS_CULLMODE, D3DCULL_CCW},
};

DWORD g_RenderStates[XW_RENDER_STATE_COUNT];
DWORD g_SamplerStates[XW_SAMPLER_COUNT][XW_SAMPLER_STATE_COUNT];
IDirect3DBaseTexture9* g_Textures[XW_TEXTURE_CACHE_STAGES];
SavedState g_SaveSet[XW_SAVE_SET_SIZE] = {
    kInitialSaveSet[0], kInitialSaveSet[1], kInitialSaveSet[2], kInitialSaveSet[3],
    kInitialSaveSet[4], kInitialSaveSet[5], kInitialSaveSet[6], kInitialSaveSet[7],
    kInitialSaveSet[8], kInitialSaveSet[9], kInitialSaveSet[10],
};
IDirect3DBaseTexture9* g_SavedTextures[XW_TEXTURE_CACHE_STAGES];

// The cache's view of the documented defaults: float states hold small integers, not floats.
DWORD CacheDefault(DWORD state, bool autoDepth) {
    switch (state) {
        case D3DRS_FOGEND:
        case D3DRS_FOGDENSITY:
        case D3DRS_POINTSIZE_MIN:
        case D3DRS_POINTSCALE_A:
        case D3DRS_MINTESSELLATIONLEVEL:
        case D3DRS_MAXTESSELLATIONLEVEL:
        case D3DRS_ADAPTIVETESS_Z: return 1;
        case D3DRS_POINTSIZE:
        case D3DRS_POINTSIZE_MAX: return 64;
        default: return d3d9::DefaultRenderState(state, autoDepth);
    }
}

bool MapBlendFactor(DWORD factor, DWORD* out) {
    switch (factor) {
        case 0: *out = D3DBLEND_ZERO; return true;
        case 1: *out = D3DBLEND_ONE; return true;
        case 0x300: *out = D3DBLEND_SRCCOLOR; return true;
        case 0x301: *out = D3DBLEND_INVSRCCOLOR; return true;
        case 0x302: *out = D3DBLEND_SRCALPHA; return true;
        case 0x303: *out = D3DBLEND_INVSRCALPHA; return true;
        case 0x304: *out = D3DBLEND_DESTALPHA; return true;
        case 0x305: *out = D3DBLEND_INVDESTALPHA; return true;
        case 0x306: *out = D3DBLEND_DESTCOLOR; return true;
        case 0x307: *out = D3DBLEND_INVDESTCOLOR; return true;
        case 0x308: *out = D3DBLEND_SRCALPHASAT; return true;
        case 0x8001:
        case 0x8002:
        case 0x8003:
        case 0x8004: *out = D3DBLEND_ONE; return true;  // constant colour and alpha factors
        default: return false;
    }
}

bool MapBlendEquation(DWORD equation, DWORD* out) {
    switch (equation) {
        case 0x8006: *out = D3DBLENDOP_ADD; return true;
        case 0x8007: *out = D3DBLENDOP_MIN; return true;
        case 0x8008: *out = D3DBLENDOP_MAX; return true;
        case 0x800A: *out = D3DBLENDOP_SUBTRACT; return true;
        case 0x800B: *out = D3DBLENDOP_REVSUBTRACT; return true;
        // Not a Direct3D 9 operation; the device draws it as an add.
        case 0xF005:
        case 0xF006: *out = 6; return true;
        default: return false;
    }
}

bool MapCompare(DWORD function, DWORD* out) {
    if (function >= 0x200 && function <= 0x207) {
        *out = function - 0x200 + D3DCMP_NEVER;
        return true;
    }
    return false;
}

// The setters' changed (or uncached) case, apart from the test: most calls find the value cached
// and return from a function that saves no registers.
[[gnu::noinline]] HRESULT SetRenderStateChanged(DWORD state, DWORD value) {
    if (state < XW_RENDER_STATE_COUNT) g_RenderStates[state] = value;
    IDirect3DDevice9* device = xwGetDevice();
    return device ? device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value) : D3DERR_INVALIDCALL;
}

[[gnu::noinline]] HRESULT SetSamplerStateChanged(DWORD sampler, DWORD type, DWORD value) {
    if (sampler < XW_SAMPLER_COUNT && type != 0 && type < XW_SAMPLER_STATE_COUNT) g_SamplerStates[sampler][type] = value;
    IDirect3DDevice9* device = xwGetDevice();
    return device ? device->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), value)
                  : D3DERR_INVALIDCALL;
}

[[gnu::noinline]] HRESULT SetTextureChanged(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage < XW_TEXTURE_CACHE_STAGES) g_Textures[stage] = texture;
    IDirect3DDevice9* device = xwGetDevice();
    return device ? device->SetTexture(stage, texture) : D3DERR_INVALIDCALL;
}

}  // namespace

HRESULT xwSetRenderState(DWORD state, DWORD value) {
    if (state < XW_RENDER_STATE_COUNT && g_RenderStates[state] == value) return 0;
    return SetRenderStateChanged(state, value);
}

HRESULT xwSetSamplerState(DWORD sampler, DWORD type, DWORD value) {
    if (sampler < XW_SAMPLER_COUNT && type != 0 && type < XW_SAMPLER_STATE_COUNT &&
        g_SamplerStates[sampler][type] == value)
        return 0;
    return SetSamplerStateChanged(sampler, type, value);
}

HRESULT xwSetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage < XW_TEXTURE_CACHE_STAGES && g_Textures[stage] == texture) return 0;
    return SetTextureChanged(stage, texture);
}

HRESULT xwSetTextureStageState(DWORD stage, DWORD type, DWORD value) {
    IDirect3DDevice9* device = xwGetDevice();
    return device ? device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value)
                  : D3DERR_INVALIDCALL;
}

DWORD xwGetCachedRenderState(DWORD state) { return state < XW_RENDER_STATE_COUNT ? g_RenderStates[state] : 0; }

DWORD xwGetCachedSamplerState(DWORD sampler, DWORD type) {
    return sampler < XW_SAMPLER_COUNT && type < XW_SAMPLER_STATE_COUNT ? g_SamplerStates[sampler][type] : 0;
}

IDirect3DBaseTexture9* xwGetCachedTexture(DWORD stage) {
    return stage < XW_TEXTURE_CACHE_STAGES ? g_Textures[stage] : nullptr;
}

void xwResetStateCache() {
    const D3DPRESENT_PARAMETERS* parameters = xwGetPresentParameters();
    const bool autoDepth = parameters && parameters->EnableAutoDepthStencil;
    for (DWORD i = 0; i < XW_RENDER_STATE_COUNT; ++i) {
        g_RenderStates[i] = CacheDefault(i, autoDepth);
    }
    for (auto& sampler : g_SamplerStates) {
        for (DWORD t = 0; t < XW_SAMPLER_STATE_COUNT; ++t) {
            sampler[t] = d3d9::DefaultSamplerState(t);
        }
    }
    for (auto& texture : g_Textures) {
        texture = nullptr;
    }
}

void xwSaveRenderStates() {
    IDirect3DDevice9* device = xwGetDevice();
    if (!device) {
        return;
    }
    for (SavedState& saved : g_SaveSet) {
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(saved.state), &saved.value);
    }
    for (DWORD stage = 0; stage < XW_TEXTURE_CACHE_STAGES; ++stage) {
        // Saves are paired with restores; a slot still full from an unpaired save is dropped.
        if (g_SavedTextures[stage]) {
            g_SavedTextures[stage]->Release();
        }
        g_SavedTextures[stage] = nullptr;
        device->GetTexture(stage, &g_SavedTextures[stage]);
    }
}

void xwRestoreRenderStates() {
    for (const SavedState& saved : g_SaveSet) {
        xwSetRenderState(saved.state, saved.value);
    }
    for (DWORD stage = 0; stage < XW_TEXTURE_CACHE_STAGES; ++stage) {
        xwSetTexture(stage, g_SavedTextures[stage]);
        if (g_SavedTextures[stage]) {
            g_SavedTextures[stage]->Release();
            g_SavedTextures[stage] = nullptr;
        }
    }
}

void xwResetSaveSet() {
    for (DWORD i = 0; i < XW_SAVE_SET_SIZE; ++i) {
        g_SaveSet[i] = kInitialSaveSet[i];
    }
    for (auto& texture : g_SavedTextures) {
        if (texture) {
            texture->Release();
        }
        texture = nullptr;
    }
}

void xwSetBlend(DWORD enable, DWORD sourceFactor, DWORD destinationFactor, DWORD equation) {
    xwSetRenderState(D3DRS_ALPHABLENDENABLE, enable);
    xwSetBlendFactorState(D3DRS_SRCBLEND, sourceFactor);
    xwSetBlendFactorState(D3DRS_DESTBLEND, destinationFactor);
    xwSetBlendOpState(D3DRS_BLENDOP, equation);
}

void xwSetAlphaTest(DWORD enable, DWORD function, DWORD reference) {
    xwSetRenderState(D3DRS_ALPHATESTENABLE, enable);
    xwSetCompareFuncState(D3DRS_ALPHAFUNC, function);
    xwSetRenderState(D3DRS_ALPHAREF, reference);
}

void xwSetDepthTest(DWORD enable, DWORD function, DWORD write) {
    xwSetRenderState(D3DRS_ZENABLE, enable);
    xwSetCompareFuncState(D3DRS_ZFUNC, function);
    xwSetRenderState(D3DRS_ZWRITEENABLE, write);
}

void xwSetCullMode(DWORD mode) { xwSetRenderState(D3DRS_CULLMODE, mode); }

void xwSetBlendFactorState(DWORD state, DWORD factor) {
    DWORD value;
    if (MapBlendFactor(factor, &value)) {
        xwSetRenderState(state, value);
    }
}

void xwSetBlendOpState(DWORD state, DWORD equation) {
    DWORD value;
    if (MapBlendEquation(equation, &value)) {
        xwSetRenderState(state, value);
    }
}

void xwSetCompareFuncState(DWORD state, DWORD function) {
    DWORD value;
    if (MapCompare(function, &value)) {
        xwSetRenderState(state, value);
    }
}
