// Track strips on the ground: the selector w picks the texture (0 tank, 0.5 car on grass, 1 car
// on road); u runs across the strip, v along it.

float4x4 gViewProj : VIEWPROJECTION;
texture gTankTrackTex;
texture gCarOnRoadTrackTex;
texture gCarOnGrassTrackTex;

sampler2D TankTrackSampler = sampler_state { Texture = <gTankTrackTex>; };
sampler2D CarOnRoadTrackSampler = sampler_state { Texture = <gCarOnRoadTrackTex>; };
sampler2D CarOnGrassTrackSampler = sampler_state { Texture = <gCarOnGrassTrackTex>; };

struct TrackVertex
{
    float4 position : POSITION;
    float3 uvw : TEXCOORD0;
};

TrackVertex TrackVS(float3 position : POSITION, float3 uvw : TEXCOORD0)
{
    TrackVertex o;
    o.position = mul(float4(position, 1.0), gViewProj);
    o.uvw = uvw;
    return o;
}

float4 TrackPS(float3 uvw : TEXCOORD0) : COLOR0
{
    if (uvw.z < 0.25) return tex2D(TankTrackSampler, uvw.xy);
    if (uvw.z < 0.75) return tex2D(CarOnGrassTrackSampler, uvw.xy);
    return tex2D(CarOnRoadTrackSampler, uvw.xy);
}

technique TrackTech
{
    pass P0
    {
        VertexShader = compile vs_3_0 TrackVS();
        PixelShader = compile ps_3_0 TrackPS();
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        BlendOp = ADD;
        ZWriteEnable = FALSE;
        CullMode = NONE;
    }
}
