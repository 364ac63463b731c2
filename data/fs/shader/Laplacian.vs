// "Laplacian", vertex stage: the quad over the whole target.
struct VS_INPUT {
    float4 Position : POSITION;
    float2 TexCoord : TEXCOORD0;
};

struct VS_OUTPUT {
    float4 Position : POSITION;
    float4 TexCoord : TEXCOORD0;
};

VS_OUTPUT main(VS_INPUT input) {
    VS_OUTPUT output;
    // The quad is in target pixels from (0,0) to (width,height); its corners map straight onto
    // the clip-space corners, whatever the target size.
    output.Position = float4(input.Position.x > 0.0 ? 1.0 : -1.0, input.Position.y > 0.0 ? -1.0 : 1.0, 0.0, 1.0);
    output.TexCoord = float4(input.TexCoord, 0.0, 0.0);
    return output;
}
