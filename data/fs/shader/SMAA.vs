// "SMAA", vertex stage: the three entries draw the pass's quad over its whole target and hand the
// pixel stage its texture coordinate and its position in pixels of the display mode. The pixel
// size comes as HLSL text ("float2(1.0 / W, 1.0 / H)").
struct VS_INPUT {
    float4 Position : POSITION;
    float2 TexCoord : TEXCOORD0;
};

struct VS_OUTPUT {
    float4 Position : POSITION;
    float4 TexCoord : TEXCOORD0;
};

VS_OUTPUT SMAAQuad(VS_INPUT input) {
    // The pass's texture coordinates already meet each pixel at its own texel's centre.
    VS_OUTPUT output;
    output.Position = float4(input.Position.x > 0.0 ? 1.0 : -1.0, input.Position.y > 0.0 ? -1.0 : 1.0, 0.0, 1.0);
    output.TexCoord = float4(input.TexCoord, input.TexCoord / SMAA_PIXEL_SIZE);
    return output;
}

VS_OUTPUT SMAAEdgeDetectionVS(VS_INPUT input) { return SMAAQuad(input); }
VS_OUTPUT SMAABlendingWeightCalculationVS(VS_INPUT input) { return SMAAQuad(input); }
VS_OUTPUT SMAANeighborhoodBlendingVS(VS_INPUT input) { return SMAAQuad(input); }
