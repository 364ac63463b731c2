// The sea to the horizon. Pass 0 renders a height map from the white noise and the timer, pass 1
// a normal map from the heights, pass 2 the projected grid above the water and pass 3 the same
// below it: normals from the normal map, the sky from the environment cube, the refraction
// image of channel 1, the sun's highlight and channel 11's fog.

float4x4 gWVP : WORLDVIEWPROJECTION;
float4x4 gWV : WORLDVIEW;
float4x4 gTransInvW : WORLDINVERSETRANSPOSE;
float3 gEyePos;
float gHeightMapWidth;
float gHeightMapHeight;
float gWhiteNoiseMapWidth;
float gWhiteNoiseMapHeight;
float gWhiteNoiseMapDepth;
texture gWhiteNoiseMap;
texture gHeightMap;
texture gNormalMap;
texture gEnvMap;
texture gRefractMap;
float gTimer;
float gWaveWidth;
float gWaveHeight;
float gWaveDepth;
float gNormalMapWidth;
float gNormalMapHeight;
float gWaveUVOffsetX;
float gWaveUVOffsetY;
float3 gWaterColor;
float3 gSunColor;
float gShiness;
float gFogFar;
float gFogScale;
float3 gFogColor;

sampler2D WhiteNoiseSampler = sampler_state { Texture = <gWhiteNoiseMap>; };
sampler2D HeightSampler = sampler_state { Texture = <gHeightMap>; };
sampler2D NormalSampler = sampler_state { Texture = <gNormalMap>; };
samplerCUBE EnvSampler = sampler_state { Texture = <gEnvMap>; };
sampler2D RefractSampler = sampler_state { Texture = <gRefractMap>; };

struct WaterVertex
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float3 world : TEXCOORD1;
    float4 clip : TEXCOORD2;
    float viewDepth : TEXCOORD3;
};

// The clip-space quad of the two wave passes.
WaterVertex QuadVS(float3 position : POSITION, float2 uv : TEXCOORD0)
{
    WaterVertex o;
    o.position = float4(position.xy, 0.0, 1.0);
    o.uv = uv;
    o.world = 0.0;
    o.clip = o.position;
    o.viewDepth = 0.0;
    return o;
}

WaterVertex SurfaceVS(float3 position : POSITION)
{
    float2 uv = position.xz / gWaveWidth + float2(gWaveUVOffsetX, gWaveUVOffsetY);
    float3 p = position;
    p.y += (tex2Dlod(HeightSampler, float4(uv, 0.0, 0.0)).r - 0.5) * gWaveHeight * gWaveDepth;
    WaterVertex o;
    o.position = mul(float4(p, 1.0), gWVP);
    o.uv = uv;
    o.world = mul(float4(p, 1.0), gTransInvW).xyz;
    o.clip = o.position;
    o.viewDepth = -mul(float4(p, 1.0), gWV).z;
    return o;
}

float Noise(float2 uv, float layer)
{
    float2 cells = float2(gWhiteNoiseMapWidth, gWhiteNoiseMapHeight);
    float2 shift = float2(layer / gWhiteNoiseMapDepth, layer * 0.37 / gWhiteNoiseMapDepth);
    return tex2D(WhiteNoiseSampler, uv * cells / 32.0 + shift).r;
}

float4 HeightPS(float2 uv : TEXCOORD0) : COLOR0
{
    float h = 0.0;
    float weight = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        float t = gTimer * (1.0 + octave);
        float2 drift = float2(t * 0.13, t * 0.07);
        h += weight * (Noise(uv * exp2(octave) + drift, octave) * 0.5 +
                       0.25 * sin(6.2831853 * (uv.x * (1.0 + octave) + t)) + 0.25);
        weight *= 0.5;
    }
    // A ripple along u keeps the map varying even without the noise texture.
    h = saturate(h + 0.1 * sin(6.2831853 * (uv.x * 3.0 + uv.y * 2.0) + gTimer));
    return float4(h, h, h, 1.0);
}

float4 NormalPS(float2 uv : TEXCOORD0) : COLOR0
{
    float2 texel = float2(1.0 / gNormalMapWidth, 1.0 / gNormalMapHeight);
    float left = tex2D(HeightSampler, uv - float2(texel.x, 0.0)).r;
    float right = tex2D(HeightSampler, uv + float2(texel.x, 0.0)).r;
    float down = tex2D(HeightSampler, uv + float2(0.0, texel.y)).r;
    float up = tex2D(HeightSampler, uv - float2(0.0, texel.y)).r;
    float scale = gWaveHeight * gWaveDepth;
    float3 n = normalize(float3((left - right) * scale, 2.0 * texel.x * gWaveWidth, (down - up) * scale));
    return float4(n * 0.5 + 0.5, 1.0);
}

float3 Surface(float2 uv, float3 world, float4 clip, float viewDepth, float side)
{
    float3 n = tex2D(NormalSampler, uv).xzy * 2.0 - 1.0;
    n = normalize(float3(n.x, abs(n.y) + 0.001, n.z)) * side;
    float3 toEye = normalize(gEyePos - world);
    float3 sky = texCUBE(EnvSampler, reflect(-toEye, n)).rgb;
    float2 screen = clip.xy / clip.w * float2(0.5, -0.5) + 0.5;
    float3 refraction = tex2D(RefractSampler, saturate(screen + n.xz * 0.02)).rgb;
    float facing = saturate(dot(toEye, n));
    float fresnel = pow(1.0 - facing, 5.0) * 0.9 + 0.1;
    float3 water = lerp(refraction, gWaterColor, 0.5);
    float3 sunDir = normalize(float3(0.0, 1.0, -1.0));
    float highlight = pow(saturate(dot(reflect(-sunDir, n), toEye)), gShiness);
    float3 colour = lerp(water, sky, fresnel) + gSunColor * highlight * 0.01;
    float fog = gFogScale > 0.0 ? saturate((gFogFar - viewDepth) * gFogScale) : 1.0;
    return lerp(gFogColor, colour, fog);
}

float4 AbovePS(float2 uv : TEXCOORD0, float3 world : TEXCOORD1, float4 clip : TEXCOORD2,
               float viewDepth : TEXCOORD3) : COLOR0
{
    return float4(Surface(uv, world, clip, viewDepth, 1.0), 1.0);
}

float4 BelowPS(float2 uv : TEXCOORD0, float3 world : TEXCOORD1, float4 clip : TEXCOORD2,
               float viewDepth : TEXCOORD3) : COLOR0
{
    return float4(Surface(uv, world, clip, viewDepth, -1.0), 1.0);
}

technique WaterTech
{
    pass Height
    {
        VertexShader = compile vs_3_0 QuadVS();
        PixelShader = compile ps_3_0 HeightPS();
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
    }
    pass Normal
    {
        VertexShader = compile vs_3_0 QuadVS();
        PixelShader = compile ps_3_0 NormalPS();
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
    }
    pass Above
    {
        VertexShader = compile vs_3_0 SurfaceVS();
        PixelShader = compile ps_3_0 AbovePS();
        ZEnable = TRUE;
        CullMode = NONE;
    }
    pass Below
    {
        VertexShader = compile vs_3_0 SurfaceVS();
        PixelShader = compile ps_3_0 BelowPS();
        ZEnable = TRUE;
        CullMode = NONE;
    }
}
