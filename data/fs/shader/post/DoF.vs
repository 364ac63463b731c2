// Post pass "DoF", vertex stage: the full-target quad with its texture coordinates.
struct VS_INPUT {
    float4 Position : POSITION;
    float2 TexCoord : TEXCOORD0;
};

struct VS_OUTPUT {
    float4 Position : POSITION;
    float4 TexCoord : TEXCOORD0;
};

// Post passes draw one pre-transformed quad over the whole bound target, so its corners map
// straight to the clip-space corners whatever the target size.
float4 PostQuadPosition(float4 position) {
    return float4(position.x > 0.0 ? 1.0 : -1.0, position.y > 0.0 ? -1.0 : 1.0, position.z, 1.0);
}

VS_OUTPUT main(VS_INPUT input) {
    VS_OUTPUT output;
    output.Position = PostQuadPosition(input.Position);
    output.TexCoord = float4(input.TexCoord, 0.0, 1.0);
    return output;
}
