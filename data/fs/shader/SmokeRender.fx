%effect 1
%# Camera-facing smoke quads: each vertex carries its particle's centre, the quad corner and the
%# particle's alpha, size and rotation; the quad is spread around the centre in view space.
%source
uniform mat4 gWVP;
uniform mat4 gView;
uniform mat4 gProj;
uniform vec2 gViewport;
uniform sampler2D gSmokeTex;

#ifdef XW_VERTEX_SHADER
layout(location = XW_LOC_POSITION) in vec3 a_Centre;
layout(location = XW_LOC_TEXCOORD0) in vec2 a_Corner;
layout(location = XW_LOC_TEXCOORD0 + 1) in vec3 a_AlphaSizeRotation;
layout(location = 0) out vec2 v_Uv;
layout(location = 1) out float v_Alpha;

void SmokeVS() {
    float angle = radians(a_AlphaSizeRotation.z);
    vec2 offset = (a_Corner - vec2(0.5)) * a_AlphaSizeRotation.y;
    offset = vec2(offset.x * cos(angle) - offset.y * sin(angle), offset.x * sin(angle) + offset.y * cos(angle));
    // Corner v runs down the texture while view-space y runs up.
    offset.y = -offset.y;
    // The centre through view and projection, the corner offset through the projection alone:
    // (c V + o) P = c (V P) + o P.
    gl_Position = vec4(a_Centre, 1.0) * gWVP + vec4(offset, 0.0, 0.0) * gProj;
    v_Uv = a_Corner;
    v_Alpha = a_AlphaSizeRotation.x;
}
#endif

#ifdef XW_PIXEL_SHADER
layout(location = 0) in vec2 v_Uv;
layout(location = 1) in float v_Alpha;

void SmokePS() {
    vec4 texel = texture(gSmokeTex, v_Uv);
    xw_Color0 = vec4(texel.rgb, texel.a * clamp(v_Alpha, 0.0, 1.0));
}
#endif
%technique SmokeTech
%pass P0
%vertex SmokeVS
%pixel SmokePS
%state ALPHABLENDENABLE TRUE
%state SRCBLEND SRCALPHA
%state DESTBLEND INVSRCALPHA
%state BLENDOP ADD
%state ZWRITEENABLE FALSE
%state CULLMODE NONE
