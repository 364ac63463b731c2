/*
 * Produces HLSL effect text by appending generated technique blocks to a given source. Write
 * copies names, entries and states as they are, without checking that the source defines them.
 * SimpleSource supplies a source whose MainVS and MainPS match the default entries of Pass.
 */
#include "datakit/effect_file_writer.h"

namespace effectfile {

std::string Write(const std::string& source, const std::vector<Technique>& techniques) {
    std::string out = source;
    // Keeps the first technique off the source's last line, which could be a // comment that would
    // swallow it.
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (const Technique& t : techniques) {
        out += "technique " + t.name + "\n{\n";
        for (const Pass& p : t.passes) {
            out += "    pass " + p.name + "\n    {\n";
            if (!p.vertexEntry.empty()) out += "        VertexShader = compile vs_3_0 " + p.vertexEntry + "();\n";
            if (!p.pixelEntry.empty()) out += "        PixelShader = compile ps_3_0 " + p.pixelEntry + "();\n";
            for (const auto& [state, value] : p.states) out += "        " + state + " = " + value + ";\n";
            out += "    }\n";
        }
        out += "}\n";
    }
    return out;
}

const char* SimpleSource() {
    // MainVS derives uv from the untransformed position: (-1, 1) gives (0, 0) and (1, -1) gives
    // (1, 1), so v runs downwards.
    return R"(float4x4 gWVP : WORLDVIEWPROJECTION;
float4 gColor <string UIName = "Colour";> = {1.0, 0.5, 0.25, 1.0};
float gTint = 1.0;
texture gTex;
sampler2D TexSampler = sampler_state
{
    Texture = <gTex>;
    MinFilter = POINT;
    MagFilter = POINT;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

struct VSOut
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VSOut MainVS(float3 position : POSITION)
{
    VSOut o;
    o.position = mul(float4(position, 1.0), gWVP);
    o.uv = position.xy * float2(0.5, -0.5) + 0.5;
    return o;
}

float4 MainPS(float2 uv : TEXCOORD0) : COLOR0 { return gColor * gTint; }
float4 RedPS(float2 uv : TEXCOORD0) : COLOR0 { return float4(1.0, 0.0, 0.0, 1.0); }
float4 TexPS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(TexSampler, uv); }
)";
}

}  // namespace effectfile
