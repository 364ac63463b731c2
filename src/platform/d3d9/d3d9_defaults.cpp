/*
 * Holds the starting values of the device state as plain lookup functions without any state of
 * their own. The device asks for them index by index when it is built or reset, including indices
 * that name no state, so each lookup answers 0 for what it does not list. Float states travel as
 * bit patterns in a DWORD, which the two conversion helpers pack and unpack. The capability table
 * is separate and describes limits rather than state.
 */
#include "platform/d3d9/d3d9_defaults.h"

#include <cstring>

namespace d3d9 {

// Copies the bits instead of converting the number: 1.0f becomes 0x3F800000, not 1. memcpy is used
// because reading a float through a DWORD pointer breaks the aliasing rules.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Float-valued states must go through FloatBits here; a bare 1.0f would convert to the integer 1,
// which read back as a float is nearly zero.
DWORD DefaultRenderState(DWORD state, bool autoDepthStencil) {
    switch (state) {
        // Depth testing starts enabled when the device makes its own depth surface. This is the
        // one state here that depends on how the device was created.
        case D3DRS_ZENABLE: return autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
        case D3DRS_FILLMODE: return D3DFILL_SOLID;
        case D3DRS_SHADEMODE: return D3DSHADE_GOURAUD;
        case D3DRS_ZWRITEENABLE: return TRUE;
        case D3DRS_LASTPIXEL: return TRUE;
        case D3DRS_SRCBLEND: return D3DBLEND_ONE;
        case D3DRS_DESTBLEND: return D3DBLEND_ZERO;
        case D3DRS_CULLMODE: return D3DCULL_CCW;
        case D3DRS_ZFUNC: return D3DCMP_LESSEQUAL;
        case D3DRS_ALPHAFUNC: return D3DCMP_ALWAYS;
        case D3DRS_FOGEND: return FloatBits(1.0f);
        case D3DRS_FOGDENSITY: return FloatBits(1.0f);
        case D3DRS_STENCILFAIL:
        case D3DRS_STENCILZFAIL:
        case D3DRS_STENCILPASS:
        case D3DRS_CCW_STENCILFAIL:
        case D3DRS_CCW_STENCILZFAIL:
        case D3DRS_CCW_STENCILPASS: return D3DSTENCILOP_KEEP;
        case D3DRS_STENCILFUNC:
        case D3DRS_CCW_STENCILFUNC: return D3DCMP_ALWAYS;
        // All bits set serves both uses: as a mask it lets every bit through, as a colour it is
        // opaque white.
        case D3DRS_STENCILMASK:
        case D3DRS_STENCILWRITEMASK:
        case D3DRS_TEXTUREFACTOR:
        case D3DRS_MULTISAMPLEMASK:
        case D3DRS_BLENDFACTOR: return 0xFFFFFFFFu;
        case D3DRS_CLIPPING:
        case D3DRS_LIGHTING:
        case D3DRS_COLORVERTEX:
        case D3DRS_LOCALVIEWER:
        case D3DRS_MULTISAMPLEANTIALIAS: return TRUE;
        case D3DRS_DIFFUSEMATERIALSOURCE: return 1;   // vertex colour 1
        case D3DRS_SPECULARMATERIALSOURCE: return 2;  // vertex colour 2
        case D3DRS_POINTSIZE: return FloatBits(1.0f);
        case D3DRS_POINTSIZE_MIN: return FloatBits(1.0f);
        case D3DRS_POINTSCALE_A: return FloatBits(1.0f);
        case D3DRS_POINTSIZE_MAX: return FloatBits(64.0f);
        case D3DRS_COLORWRITEENABLE:
        case D3DRS_COLORWRITEENABLE1:
        case D3DRS_COLORWRITEENABLE2:
        // The four low bits enable writing of red, green, blue and alpha, for each of the four
        // render targets.
        case D3DRS_COLORWRITEENABLE3: return 0x0000000Fu;
        case D3DRS_BLENDOP:
        case D3DRS_BLENDOPALPHA: return D3DBLENDOP_ADD;
        case D3DRS_POSITIONDEGREE: return 3;  // cubic
        case D3DRS_NORMALDEGREE: return 1;    // linear
        case D3DRS_MINTESSELLATIONLEVEL:
        case D3DRS_MAXTESSELLATIONLEVEL:
        case D3DRS_ADAPTIVETESS_Z: return FloatBits(1.0f);
        case D3DRS_SRCBLENDALPHA: return D3DBLEND_ONE;
        case D3DRS_DESTBLENDALPHA: return D3DBLEND_ZERO;
        default: return 0;
    }
}

DWORD DefaultSamplerState(DWORD type) {
    switch (type) {
        case D3DSAMP_ADDRESSU:
        case D3DSAMP_ADDRESSV:
        case D3DSAMP_ADDRESSW: return D3DTADDRESS_WRAP;
        case D3DSAMP_MAGFILTER:
        case D3DSAMP_MINFILTER: return D3DTEXF_POINT;
        case D3DSAMP_MAXANISOTROPY: return 1;
        default: return 0;
    }
}

DWORD DefaultTextureStageState(DWORD stage, DWORD type) {
    switch (type) {
        // Stage 0 alone starts active. D3DTOP_DISABLE in stage 1 ends the fixed-function chain
        // there.
        case D3DTSS_COLOROP: return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        case D3DTSS_ALPHAOP: return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        case D3DTSS_COLORARG1:
        case D3DTSS_ALPHAARG1: return D3DTA_TEXTURE;
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAARG2:
        case D3DTSS_COLORARG0:
        case D3DTSS_ALPHAARG0:
        case D3DTSS_RESULTARG: return D3DTA_CURRENT;
        // Stage n reads texture coordinate set n, so this default differs per stage.
        case D3DTSS_TEXCOORDINDEX: return stage;
        default: return 0;
    }
}

// Fields not set below stay zero, which reports the feature as absent. The device checks texture
// sizes against the width and height limits in the caps it is given, so changing those fields in
// such a table also changes which textures can be created.
D3DCAPS9 DefaultCaps() {
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxAnisotropy = 16;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxPrimitiveCount = 0x00FFFFFF;
    caps.MaxVertexIndex = 0x00FFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    // The version macros put a shader-type tag in the high word: 3.0 is 0xFFFE0300 for vertex and
    // 0xFFFF0300 for pixel shaders, so the two fields are not interchangeable.
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.PixelShader1xMaxValue = 65504.0f;
    caps.NumSimultaneousRTs = 4;
    caps.MaxVertexShader30InstructionSlots = 32768;
    caps.MaxPixelShader30InstructionSlots = 32768;
    return caps;
}

}  // namespace d3d9
