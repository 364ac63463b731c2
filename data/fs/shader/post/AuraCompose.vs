// Post pass "AuraCompose", vertex stage: the full-target quad with its texture coordinates.
layout(location = XW_LOC_POSITION) in vec4 VS_INPUT_Position;
layout(location = XW_LOC_TEXCOORD0) in vec2 VS_INPUT_TexCoord;
layout(location = 2) out vec4 VS_OUTPUT_TexCoord;
// Post passes draw one pre-transformed quad over the whole bound target, so its corners map
// straight to the clip-space corners whatever the target size.
vec4 PostQuadPosition() {
    return vec4(VS_INPUT_Position.x > 0.0 ? 1.0 : -1.0, VS_INPUT_Position.y > 0.0 ? -1.0 : 1.0, VS_INPUT_Position.z,
                1.0);
}
void main() {
    gl_Position = PostQuadPosition();
    VS_OUTPUT_TexCoord = vec4(VS_INPUT_TexCoord, 0.0, 1.0);
}
