// Movie quad, vertex stage "main": the quad comes in layout pixels, where ScreenWidth x
// ScreenHeight covers the target; a letterboxed quad reaches past the top and bottom edges.
float ScreenWidth;
float ScreenHeight;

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
    float2 size = float2(max(ScreenWidth, 1.0), max(ScreenHeight, 1.0));
    // Screen batches arrive shifted by half a pixel; undo it before scaling.
    float2 p = (input.Position.xy + 0.5) / size;
    output.Position = float4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
    output.TexCoord = float4(input.TexCoord, 0.0, 0.0);
    return output;
}
