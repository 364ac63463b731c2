// The shadow maps' debug view: two pixel shaders over one source and a screen-space thumbnail
// on channel 73.
#include <cstring>

#include "app/display_mode.h"
#include "platform/d3d9/d3dx_shader.h"
#include "render/light/shadow_mgr_task.h"
#include "render/render_channel_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "xw/device/xw_device.h"

namespace {

constexpr int32_t kShadowDisplayChannel = 73;
constexpr float kShadowThumbnail = 256.0f;
constexpr float kShadowThumbnailPitch = 257.0f;

// One texture coordinate in. dispTexDepthPS shows the first channel as grey; dispTexPCF_PS
// makes the projected lookup at the reference depth (1.0), which a comparing depth map answers
// with the share of texels at or beyond it. The reference is a constant the view sets: the
// compiler drops a depth built into the lookup's vector, as the divisor takes its place there.
constexpr char kShadowDisplaySource[] = R"(
sampler2D s_Tex : register(s0);
sampler2D s_Map : SHADOWMAP : register(s0);
float RefDepth;
float4 dispTexDepthPS(float4 texCoord : TEXCOORD0) : COLOR0 {
    float r = tex2D(s_Tex, texCoord.xy).r;
    return float4(r, r, r, 1.0);
}
float4 dispTexPCF_PS(float4 texCoord : TEXCOORD0) : COLOR0 {
    // Arithmetic, not a constructor: the compiler keeps every lane of a computed vector.
    float4 p = texCoord * float4(1.0, 1.0, 0.0, 0.0) + RefDepth * float4(0.0, 0.0, 1.0, 0.0) + float4(0.0, 0.0, 0.0, 1.0);
    float r = tex2Dproj(s_Map, p).x;
    return float4(r, r, r, 1.0);
}
)";

constexpr float kShadowDisplayRefDepth = 1.0f;

constexpr const char* kShadowDisplayEntries[2] = {"dispTexDepthPS", "dispTexPCF_PS"};

}  // namespace

int32_t CShadowMgr::CreateDisplayShaders() {
    for (int32_t k = 0; k < 2; ++k) {
        ID3DXBuffer* code = nullptr;
        ID3DXConstantTable* constants = nullptr;
        const HRESULT compiled =
            D3DXCompileShader(kShadowDisplaySource, static_cast<UINT>(std::strlen(kShadowDisplaySource)), nullptr,
                              nullptr, kShadowDisplayEntries[k], xwGetPixelShaderProfile(), 0, &code, nullptr,
                              &constants);
        if (compiled < 0 || code == nullptr || constants == nullptr) {
            if (code != nullptr) code->Release();
            if (constants != nullptr) constants->Release();
            return -2;
        }
        IDirect3DDevice9* device = xwGetDevice();
        IDirect3DPixelShader9* shader = nullptr;
        const HRESULT created =
            device != nullptr ? device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader)
                              : D3DERR_INVALIDCALL;
        code->Release();
        if (created < 0 || shader == nullptr) {
            constants->Release();
            return -3;
        }
        KaPostShader& program = m_Display[k];
        program.vertexShader = nullptr;
        if (program.pixelShader != nullptr) program.pixelShader->Release();
        if (program.pixelConstants != nullptr) program.pixelConstants->Release();
        program.pixelShader = shader;
        program.pixelConstants = constants;
        // Slot 0 of the lookup program: its reference depth (the depth program has no constant).
        program.pixelHandles[0] = constants->GetConstantByName(nullptr, "RefDepth");
        program.pixelValues[0] = kShadowDisplayRefDepth;
    }
    return 0;
}

void CShadowMgr::ReleaseDisplayShaders() {
    for (KaPostShader& program : m_Display) {
        if (program.pixelConstants != nullptr) program.pixelConstants->Release();
        program.pixelConstants = nullptr;
        program.pixelHandles[0] = nullptr;
        if (program.pixelShader == nullptr) continue;
        program.pixelShader->Release();
        program.pixelShader = nullptr;
    }
}

int32_t CShadowMgr::DisplayMap(int32_t row, int32_t column, KaTextureSurface* texture) {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    const int32_t previous = RenderChannel_GetCurrentIndex();
    if (RenderChannel_Select(kShadowDisplayChannel) == nullptr) return 0;
    KaPrimBegin();
    KaPrimSetShaderParam(&m_Display[1]);
    KaPrimSetType(21, 0);
    KaPrimSetTexture(texture);
    const float x = kShadowThumbnailPitch * static_cast<float>(column);
    const float y = static_cast<float>(height) - kShadowThumbnail - kShadowThumbnailPitch * static_cast<float>(row);
    const float s = kShadowThumbnail;
    const KaPrimVertexPCT quad[4] = {{x, y, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
                                     {x + s, y, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
                                     {x, y + s, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
                                     {x + s, y + s, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu}};
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    KaPrimAddVerticesPCT(quad, 4, 4, &identity);
    const int32_t result = KaPrimEnd();
    // The debug view borrows channel 73; drawing goes on where it was.
    if (previous >= 0) RenderChannel_Select(previous);
    return result;
}
