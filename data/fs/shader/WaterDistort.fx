%effect 1
%# The under-water wobble: pass 0 copies the game image shifted by the scrolling distortion
%# normals times the factor into the work texture, pass 1 copies the work texture back into the
%# channel. With factor 0 the image passes through unchanged.
%source
uniform sampler2D gGameTex;
uniform sampler2D gDistortTex;
uniform sampler2D gNormalTex;
uniform vec2 gDistortNUVOffset;
uniform float gDistortionFactor;

#ifdef XW_VERTEX_SHADER
layout(location = XW_LOC_POSITION) in vec3 a_Position;
layout(location = XW_LOC_TEXCOORD0) in vec2 a_Uv;
layout(location = 0) out vec2 v_Uv;

void QuadVS() {
    gl_Position = vec4(a_Position.xy, 0.0, 1.0);
    v_Uv = a_Uv;
}
#endif

#ifdef XW_PIXEL_SHADER
layout(location = 0) in vec2 v_Uv;

// Direct3D 9 puts pixel centres half a texel off the quad's texture coordinates.
vec2 TexelCentre(sampler2D image) { return v_Uv + 0.5 / vec2(textureSize(image, 0)); }

void DistortPS() {
    vec2 shift = texture(gNormalTex, v_Uv + gDistortNUVOffset).xy * 2.0 - 1.0;
    xw_Color0 = texture(gGameTex, TexelCentre(gGameTex) + shift * gDistortionFactor);
}

void CopyPS() { xw_Color0 = texture(gDistortTex, TexelCentre(gDistortTex)); }
#endif
%technique WaterDistortTech
%pass Distort
%vertex QuadVS
%pixel DistortPS
%state ZENABLE FALSE
%state ZWRITEENABLE FALSE
%state ALPHABLENDENABLE FALSE
%state CULLMODE NONE
%pass Copy
%vertex QuadVS
%pixel CopyPS
%state ZENABLE FALSE
%state ZWRITEENABLE FALSE
%state ALPHABLENDENABLE FALSE
%state CULLMODE NONE
