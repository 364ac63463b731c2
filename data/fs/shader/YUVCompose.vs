// Movie quad, vertex stage "main": the quad comes in layout pixels, where ScreenWidth x
// ScreenHeight covers the target; a letterboxed quad reaches past the top and bottom edges.
uniform float ScreenWidth;
uniform float ScreenHeight;
layout(location = XW_LOC_POSITION) in vec4 VS_INPUT_Position;
layout(location = XW_LOC_TEXCOORD0) in vec2 VS_INPUT_TexCoord;
layout(location = 2) out vec4 VS_OUTPUT_TexCoord;
void main() {
    vec2 size = vec2(max(ScreenWidth, 1.0), max(ScreenHeight, 1.0));
    // Screen batches arrive shifted by half a pixel; undo it before scaling.
    vec2 p = (VS_INPUT_Position.xy + 0.5) / size;
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
    VS_OUTPUT_TexCoord = vec4(VS_INPUT_TexCoord, 0.0, 0.0);
}
