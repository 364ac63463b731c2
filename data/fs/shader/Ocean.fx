// The ocean grid: heights from two scrolling displacement maps, normals from two scrolling wave
// maps, the reflection (channel 0) and refraction (channel 1) images mixed by a Fresnel lookup,
// the water colour and channel 11's fog. Under water the two images swap roles.

float4x4 gWVP : WORLDVIEWPROJECTION;
float4x4 gWV : WORLDVIEW;
texture gDispMap0Tex;
texture gDispMap1Tex;
texture gWaveMap0Tex;
texture gWaveMap1Tex;
texture gReflectTex;
texture gRefractTex;
texture gFresnelTex;
float2 gWaveDMapOffset0;
float2 gWaveDMapOffset1;
float2 gWaveNMapOffset0;
float2 gWaveNMapOffset1;
float2 gGridStepSize;
float3 eyePosW;
float3 lightDirW;
float gUnderWater;
float gAvoidBlackBoarder;
float gSpecialOcean;
float4 gWaterColor;
float gOceanAltitude;
float2 gWaterXZPlaneCenter;
float gFogFar;
float gFogScale;
float3 gFogColor;
float2 gScaleHeights;

sampler2D DispMap0Sampler = sampler_state { Texture = <gDispMap0Tex>; };
sampler2D DispMap1Sampler = sampler_state { Texture = <gDispMap1Tex>; };
sampler2D WaveMap0Sampler = sampler_state { Texture = <gWaveMap0Tex>; };
sampler2D WaveMap1Sampler = sampler_state { Texture = <gWaveMap1Tex>; };
sampler2D ReflectSampler = sampler_state { Texture = <gReflectTex>; };
sampler2D RefractSampler = sampler_state { Texture = <gRefractTex>; };
sampler2D FresnelSampler = sampler_state { Texture = <gFresnelTex>; };

struct OceanVertex
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 clip : TEXCOORD1;
    float3 world : TEXCOORD2;
    float viewDepth : TEXCOORD3;
};

OceanVertex OceanVS(float3 position : POSITION, float2 uv : TEXCOORD0)
{
    float d0 = tex2Dlod(DispMap0Sampler, float4(uv + gWaveDMapOffset0, 0.0, 0.0)).r;
    float d1 = tex2Dlod(DispMap1Sampler, float4(uv + gWaveDMapOffset1, 0.0, 0.0)).r;
    float3 p = position;
    p.y += gScaleHeights.x * d0 + gScaleHeights.y * d1 * 0.1;
    p.xz += gWaterXZPlaneCenter;
    OceanVertex o;
    o.position = mul(float4(p, 1.0), gWVP);
    o.clip = o.position;
    o.uv = uv;
    o.world = float3(p.x, p.y + gOceanAltitude, p.z);
    o.viewDepth = -mul(float4(p, 1.0), gWV).z;
    return o;
}

float4 OceanPS(float2 uv : TEXCOORD0, float4 clip : TEXCOORD1, float3 world : TEXCOORD2,
               float viewDepth : TEXCOORD3) : COLOR0
{
    float3 n0 = tex2D(WaveMap0Sampler, uv * 8.0 + gWaveNMapOffset0).rgb * 2.0 - 1.0;
    float3 n1 = tex2D(WaveMap1Sampler, uv * 8.0 + gWaveNMapOffset1).rgb * 2.0 - 1.0;
    // A missing wave map reads as black: the surface then stays flat.
    float3 bump = (n0 + n1) * 0.5;
    float3 normal = normalize(float3(bump.x, 1.0, bump.y) * float3(0.2, 1.0, 0.2));
    if (gUnderWater > 0.5) normal = -normal;

    float2 screen = clip.xy / clip.w * float2(0.5, -0.5) + 0.5;
    float2 ripple = normal.xz * 0.02;
    float2 reflectUv = screen + ripple;
    float2 refractUv = screen - ripple;
    if (gAvoidBlackBoarder > 0.5) {
        reflectUv = clamp(reflectUv, 0.002, 0.998);
        refractUv = clamp(refractUv, 0.002, 0.998);
    }
    float3 reflection = tex2D(ReflectSampler, reflectUv).rgb;
    float3 refraction = tex2D(RefractSampler, refractUv).rgb;
    if (gUnderWater > 0.5) {
        float3 swap = reflection;
        reflection = refraction;
        refraction = swap;
    }
    float3 toEye = normalize(eyePosW - world);
    float facing = saturate(dot(toEye, normal));
    float fresnel = tex2D(FresnelSampler, float2(facing, 0.5)).r;
    float3 water = lerp(refraction, gWaterColor.rgb, gWaterColor.a * 0.5);
    if (gSpecialOcean > 0.5) water = lerp(water, gWaterColor.rgb, 0.5);
    float3 colour = lerp(water, reflection, fresnel);
    float specular = pow(saturate(dot(reflect(lightDirW, normal), toEye)), 64.0);
    colour += specular;
    float fog = gFogScale > 0.0 ? saturate((gFogFar - viewDepth) * gFogScale) : 1.0;
    return float4(lerp(gFogColor, colour, fog), 1.0);
}

technique WaterTech
{
    pass P0
    {
        VertexShader = compile vs_3_0 OceanVS();
        PixelShader = compile ps_3_0 OceanPS();
        CullMode = NONE;
    }
}
