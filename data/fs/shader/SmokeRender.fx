// Camera-facing smoke quads: each vertex carries its particle's centre, the quad corner and the
// particle's alpha, size and rotation; the quad is spread around the centre in view space.

float4x4 gWVP : WORLDVIEWPROJECTION;
float4x4 gView : VIEW;
float4x4 gProj : PROJECTION;
float2 gViewport : VIEWPORTPIXELSIZE;
texture gSmokeTex;

sampler2D SmokeSampler = sampler_state { Texture = <gSmokeTex>; };

struct SmokeVertex
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float alpha : TEXCOORD1;
};

SmokeVertex SmokeVS(float3 centre : POSITION, float2 corner : TEXCOORD0, float3 alphaSizeRotation : TEXCOORD1)
{
    float angle = radians(alphaSizeRotation.z);
    float2 offset = (corner - 0.5) * alphaSizeRotation.y;
    float c = cos(angle);
    float s = sin(angle);
    offset = float2(offset.x * c - offset.y * s, offset.x * s + offset.y * c);
    // Corner v runs down the texture while view-space y runs up.
    offset.y = -offset.y;
    // The centre through view and projection, the corner offset through the projection alone:
    // (c V + o) P = c (V P) + o P.
    SmokeVertex o;
    o.position = mul(float4(centre, 1.0), gWVP) + mul(float4(offset, 0.0, 0.0), gProj);
    o.uv = corner;
    o.alpha = alphaSizeRotation.x;
    return o;
}

float4 SmokePS(float2 uv : TEXCOORD0, float alpha : TEXCOORD1) : COLOR0
{
    float4 texel = tex2D(SmokeSampler, uv);
    return float4(texel.rgb, texel.a * saturate(alpha));
}

technique SmokeTech
{
    pass P0
    {
        VertexShader = compile vs_3_0 SmokeVS();
        PixelShader = compile ps_3_0 SmokePS();
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        BlendOp = ADD;
        ZWriteEnable = FALSE;
        CullMode = NONE;
    }
}
