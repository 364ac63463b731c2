#include "xw/device/xw_device.h"

#include <cstdio>

#include "framework/base/vo_debug.h"
#include "xw/debug/xw_debug_resources.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_screen.h"
#include "xw/device/xw_state_cache.h"
#include "xw/material/xw_material_stages.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/prim/xw_prim_resources.h"

namespace {

struct ProfilePair {
    const char* vertex;
    const char* pixel;
};

constexpr ProfilePair kProfiles[4] = {
    {"vs_2_0", "ps_2_0"}, {"vs_2_a", "ps_2_a"}, {"vs_2_a", "ps_2_b"}, {"vs_3_0", "ps_3_0"}};

IDirect3DDevice9* g_Device = nullptr;
D3DCAPS9 g_Caps{};
D3DPRESENT_PARAMETERS g_PresentParameters{};
int32_t g_VertexProfileIndex = 3;
int32_t g_PixelProfileIndex = 3;
const char* g_VertexProfile = "vs_3_0";
const char* g_PixelProfile = "ps_3_0";
ID3DXInclude* g_Include = nullptr;

// Vertex field of view of the default projection: one unit short of an eighth of a turn.
constexpr int32_t kDefaultFov = 8191;

int32_t VersionIndex(DWORD version, bool pixel, bool* listed) {
    const DWORD major = D3DSHADER_VERSION_MAJOR(version);
    const DWORD minor = D3DSHADER_VERSION_MINOR(version);
    *listed = true;
    if (major == 2 && minor == 0) return 0;
    if (major == 2 && minor == 0x0A) return 1;
    if (pixel && major == 2 && minor == 0x0B) return 2;
    if (major == 3 && minor == 0) return 3;
    *listed = false;
    char message[64];
    std::snprintf(message, sizeof message, pixel ? "not support pixel shader version %d.%x\n"
                                                 : "not support vertex shader version %d.%x\n",
                  static_cast<int>(major), static_cast<unsigned>(minor));
    VoPrintf("%s", message);
    return ((major << 8) | minor) > 0x300 ? 3 : 0;
}

}  // namespace

bool xwCheckShaderModel(const D3DCAPS9* caps, int32_t* vertexIndex, int32_t* pixelIndex) {
    bool vertexListed = false;
    bool pixelListed = false;
    *vertexIndex = VersionIndex(caps->VertexShaderVersion, false, &vertexListed);
    *pixelIndex = VersionIndex(caps->PixelShaderVersion, true, &pixelListed);
    return vertexListed && pixelListed;
}

void xwSelectShaderProfiles(int32_t vertexIndex, int32_t pixelIndex) {
    if (vertexIndex == 0 || vertexIndex == 1 || vertexIndex == 3) {
        g_VertexProfileIndex = vertexIndex;
        g_VertexProfile = kProfiles[vertexIndex].vertex;
    }
    if (pixelIndex >= 0 && pixelIndex <= 3) {
        g_PixelProfileIndex = pixelIndex;
        g_PixelProfile = kProfiles[pixelIndex].pixel;
    }
}

int32_t XwDeviceInit(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS* presentParameters, int32_t vertexLimit,
                     int32_t pixelLimit) {
    g_Device = device;
    g_Caps = {};
    // What was set on an earlier device says nothing about this one.
    xwForgetVertexDeclaration();
    if (device) {
        device->GetDeviceCaps(&g_Caps);
    }
    g_PresentParameters = presentParameters ? *presentParameters : D3DPRESENT_PARAMETERS{};

    int32_t vertexIndex = 0;
    int32_t pixelIndex = 0;
    const bool modelOk = xwCheckShaderModel(&g_Caps, &vertexIndex, &pixelIndex);
    if (vertexLimit != 4 && vertexLimit < vertexIndex) {
        vertexIndex = vertexLimit;
    }
    if (pixelLimit != 4 && pixelLimit < pixelIndex) {
        pixelIndex = pixelLimit;
    }
    xwSelectShaderProfiles(vertexIndex, pixelIndex);

    g_Include = nullptr;
    const UINT width = g_PresentParameters.BackBufferWidth;
    const UINT height = g_PresentParameters.BackBufferHeight;
    xwInitScreen(width, height);

    XwMatrix projection;
    xwMatrixPerspectiveFov(&projection, kDefaultFov, static_cast<float>(width) / static_cast<float>(height), 1.0f,
                           10000.0f);
    xwSetProjection(&projection, 0);

    xwRestoreRenderStates();

    xwDebugInitShapes();
    xwResetDefaultSamplerBlock();
    xwResetShadowStages();
    xwResetExtraStages();
    const bool primOk = xwPrimCreateResources() == 0;
    xwDebugCreateDeclarations();

    // Seeded after the restore above, so the cache holds the Direct3D defaults even where the
    // restore changed the device (blending and alpha test on, factors, depth function, culling).
    xwResetStateCache();
    return modelOk && primOk ? 0 : -1;
}

void xwDeviceRelease() {
    xwPrimReleaseResources();
    xwDebugReleaseDeclarations();
    // The framework releases the device next: no later call may reach it through the library.
    g_Device = nullptr;
}

IDirect3DDevice9* xwGetDevice() { return g_Device; }
const D3DPRESENT_PARAMETERS* xwGetPresentParameters() { return &g_PresentParameters; }
const D3DCAPS9* xwGetDeviceCaps() { return &g_Caps; }
const char* xwGetVertexShaderProfile() { return g_VertexProfile; }
const char* xwGetPixelShaderProfile() { return g_PixelProfile; }
int32_t xwGetVertexShaderProfileIndex() { return g_VertexProfileIndex; }
int32_t xwGetPixelShaderProfileIndex() { return g_PixelProfileIndex; }
ID3DXInclude* xwGetShaderInclude() { return g_Include; }
void xwSetShaderInclude(ID3DXInclude* include) { g_Include = include; }
