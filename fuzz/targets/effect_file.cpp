// HLSL effect files of the D3DX effect stand-in, created on the recording device as the game
// creates its effects; every technique of an accepted effect is
// selected and each of its passes begun, its parameters set and committed, and ended.
#include "datakit/effect_file_writer.h"
#include "graphics_rig.h"
#include "platform/d3d9/d3dx_effect.h"

namespace fuzz_effect_file {

std::vector<FuzzSeed> Seeds() {
    using effectfile::Pass;
    const Pass blend{"Blend", "MainVS", "MainPS", {{"ZWriteEnable", "FALSE"}, {"AlphaBlendEnable", "TRUE"},
                                                   {"SrcBlend", "SRCALPHA"}, {"DestBlend", "INVSRCALPHA"}}};
    const Pass red{"Red", "MainVS", "RedPS", {{"CULLMODE", "NONE"}, {"ZFunc", "LessEqual"}}};
    const Pass textured{"Tex", "MainVS", "TexPS", {{"AlphaRef", "0x80"}, {"BlendOp", "ADD"}}};
    // Laid out by hand: the parts the parser takes out (semantics, annotations, initial values,
    // a cube sampler's states, a static constant, comments and a preprocessor line).
    const char* const annotated = R"(#define HALF 0.5
/* a cube map */ float4x4 gWVP : WORLDVIEWPROJECTION <string UIName = "WVP";>;
float4 gColor = {1, 0.5, 0.25, 1};
float gTint <float UIMin = 0.0;> = 1.0f;
static const float kScale = HALF;
texture gTex : ENVIRONMENT;
samplerCUBE Cube = sampler_state { Texture = <gTex>; MinFilter = LINEAR; AddressU = CLAMP; };
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1.0), gWVP) * kScale; }
float4 PS(float3 n : TEXCOORD0) : COLOR0 { return texCUBE(Cube, n) * gColor * gTint; }
technique T < string Group = "sky"; >
{
    pass P0 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); ZEnable = false; }
}
)";
    return {
        {"two_techniques.fx", FuzzBytes(effectfile::Write(effectfile::SimpleSource(),
                                                          {{"Two", {blend, red}}, {"Textured", {textured}}}))},
        {"annotated_cube.fx", FuzzBytes(annotated)},
    };
}

void Run(const uint8_t* data, size_t size) {
    fuzzgfx::GraphicsRig& rig = fuzzgfx::Rig();
    if (!rig.ready || size > UINT32_MAX) return;
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(rig.device, data, static_cast<UINT>(size), nullptr, nullptr, 0, nullptr,
                                        &effect, &errors);
    if (errors != nullptr) errors->Release();
    if (hr != D3D_OK || effect == nullptr) return;
    D3DXMATRIX matrix{};
    for (int i = 0; i < 4; ++i) matrix.m[i][i] = 1.0f;
    const D3DXVECTOR4 colour{0.5f, 0.25f, 1.0f, 1.0f};
    for (UINT t = 0; D3DXHANDLE technique = effect->GetTechnique(t); ++t) {
        if (effect->SetTechnique(technique) != D3D_OK) continue;
        UINT passes = 0;
        if (effect->Begin(&passes, 0) != D3D_OK) continue;
        for (UINT p = 0; p < passes; ++p) {
            if (effect->BeginPass(p) != D3D_OK) continue;
            effect->SetMatrix("gWVP", &matrix);
            effect->SetVector("gColor", &colour);
            effect->SetFloat("gTint", 0.75f);
            effect->CommitChanges();
            effect->EndPass();
        }
        effect->End();
    }
    effect->Release();
}

}  // namespace fuzz_effect_file

VO_FUZZ_TARGET(effect_file)
