// "SMAA", vertex stage: the three entries draw the pass's quad over its whole target and hand the
// pixel stage its texture coordinate and its position in pixels of the display mode. The pixel
// size comes as HLSL text ("float2(1.0 / W, 1.0 / H)").
#define float2 vec2
#define float3 vec3
#define float4 vec4

layout(location = XW_LOC_POSITION) in vec4 VS_INPUT_Position;
layout(location = XW_LOC_TEXCOORD0) in vec2 VS_INPUT_TexCoord;
layout(location = 2) out vec4 VS_OUTPUT_TexCoord;

void SMAAQuad() {
    // The pass's texture coordinates already meet each pixel at its own texel's centre.
    vec2 corner = vec2(VS_INPUT_Position.x > 0.0 ? 1.0 : -1.0, VS_INPUT_Position.y > 0.0 ? -1.0 : 1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
    VS_OUTPUT_TexCoord = vec4(VS_INPUT_TexCoord, VS_INPUT_TexCoord / SMAA_PIXEL_SIZE);
}

void SMAAEdgeDetectionVS() { SMAAQuad(); }
void SMAABlendingWeightCalculationVS() { SMAAQuad(); }
void SMAANeighborhoodBlendingVS() { SMAAQuad(); }
