// "DOFCompose", vertex stage: the quad over the whole target.
layout(location = XW_LOC_POSITION) in vec4 VS_INPUT_Position;
layout(location = XW_LOC_TEXCOORD0) in vec2 VS_INPUT_TexCoord;
layout(location = 2) out vec4 VS_OUTPUT_TexCoord;
void main() {
    gl_Position = vec4(VS_INPUT_Position.x > 0.0 ? 1.0 : -1.0, VS_INPUT_Position.y > 0.0 ? -1.0 : 1.0, 0.0, 1.0);
    VS_OUTPUT_TexCoord = vec4(VS_INPUT_TexCoord, 0.0, 0.0);
}
