// The under-water wobble: pass 0 copies the game image shifted by the scrolling distortion
// normals times the factor into the work texture, pass 1 copies the work texture back into the
// channel. With factor 0 the image passes through unchanged.

texture gGameTex;
texture gDistortTex;
texture gNormalTex;
float2 gDistortNUVOffset;
float gDistortionFactor;

sampler2D GameSampler = sampler_state { Texture = <gGameTex>; };
sampler2D DistortSampler = sampler_state { Texture = <gDistortTex>; };
sampler2D NormalSampler = sampler_state { Texture = <gNormalTex>; };

struct QuadVertex
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

QuadVertex QuadVS(float3 position : POSITION, float2 uv : TEXCOORD0)
{
    QuadVertex o;
    o.position = float4(position.xy, 0.0, 1.0);
    o.uv = uv;
    return o;
}

// Direct3D 9 puts pixel centres half a texel off the quad's texture coordinates. The quad covers
// a target of the image's size, so one pixel step of the coordinates is one texel.
float2 TexelCentre(float2 uv)
{
    return uv + 0.5 * fwidth(uv);
}

float4 DistortPS(float2 uv : TEXCOORD0) : COLOR0
{
    float2 shift = tex2D(NormalSampler, uv + gDistortNUVOffset).xy * 2.0 - 1.0;
    return tex2D(GameSampler, TexelCentre(uv) + shift * gDistortionFactor);
}

float4 CopyPS(float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(DistortSampler, TexelCentre(uv));
}

technique WaterDistortTech
{
    pass Distort
    {
        VertexShader = compile vs_3_0 QuadVS();
        PixelShader = compile ps_3_0 DistortPS();
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        CullMode = NONE;
    }
    pass Copy
    {
        VertexShader = compile vs_3_0 QuadVS();
        PixelShader = compile ps_3_0 CopyPS();
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        CullMode = NONE;
    }
}
