%effect 1
%# Track strips on the ground: the selector w picks the texture (0 tank, 0.5 car on grass, 1 car
%# on road); u runs across the strip, v along it.
%source
uniform mat4 gViewProj;
uniform sampler2D gTankTrackTex;
uniform sampler2D gCarOnRoadTrackTex;
uniform sampler2D gCarOnGrassTrackTex;

#ifdef XW_VERTEX_SHADER
layout(location = XW_LOC_POSITION) in vec3 a_Position;
layout(location = XW_LOC_TEXCOORD0) in vec3 a_Uvw;
layout(location = 0) out vec3 v_Uvw;

void TrackVS() {
    gl_Position = vec4(a_Position, 1.0) * gViewProj;
    v_Uvw = a_Uvw;
}
#endif

#ifdef XW_PIXEL_SHADER
layout(location = 0) in vec3 v_Uvw;

void TrackPS() {
    vec2 uv = v_Uvw.xy;
    vec4 texel;
    if (v_Uvw.z < 0.25) {
        texel = texture(gTankTrackTex, uv);
    } else if (v_Uvw.z < 0.75) {
        texel = texture(gCarOnGrassTrackTex, uv);
    } else {
        texel = texture(gCarOnRoadTrackTex, uv);
    }
    xw_Color0 = texel;
}
#endif
%technique TrackTech
%pass P0
%vertex TrackVS
%pixel TrackPS
%state ALPHABLENDENABLE TRUE
%state SRCBLEND SRCALPHA
%state DESTBLEND INVSRCALPHA
%state BLENDOP ADD
%state ZWRITEENABLE FALSE
%state CULLMODE NONE
