%effect 1
%# The ocean grid: heights from two scrolling displacement maps, normals from two scrolling wave
%# maps, the reflection (channel 0) and refraction (channel 1) images mixed by a Fresnel lookup,
%# the water colour and channel 11's fog. Under water the two images swap roles.
%source
uniform mat4 gWVP;
uniform mat4 gWV;
uniform sampler2D gDispMap0Tex;
uniform sampler2D gDispMap1Tex;
uniform sampler2D gWaveMap0Tex;
uniform sampler2D gWaveMap1Tex;
uniform sampler2D gReflectTex;
uniform sampler2D gRefractTex;
uniform sampler2D gFresnelTex;
uniform vec2 gWaveDMapOffset0;
uniform vec2 gWaveDMapOffset1;
uniform vec2 gWaveNMapOffset0;
uniform vec2 gWaveNMapOffset1;
uniform vec2 gGridStepSize;
uniform vec3 eyePosW;
uniform vec3 lightDirW;
uniform float gUnderWater;
uniform float gAvoidBlackBoarder;
uniform float gSpecialOcean;
uniform vec4 gWaterColor;
uniform float gOceanAltitude;
uniform vec2 gWaterXZPlaneCenter;
uniform float gFogFar;
uniform float gFogScale;
uniform vec3 gFogColor;
uniform vec2 gScaleHeights;

#ifdef XW_VERTEX_SHADER
layout(location = XW_LOC_POSITION) in vec3 a_Position;
layout(location = XW_LOC_TEXCOORD0) in vec2 a_Uv;
layout(location = 0) out vec2 v_Uv;
layout(location = 1) out vec4 v_Clip;
layout(location = 2) out vec3 v_World;
layout(location = 3) out float v_ViewDepth;

void OceanVS() {
    float d0 = textureLod(gDispMap0Tex, a_Uv + gWaveDMapOffset0, 0.0).r;
    float d1 = textureLod(gDispMap1Tex, a_Uv + gWaveDMapOffset1, 0.0).r;
    vec3 p = a_Position;
    p.y += gScaleHeights.x * d0 + gScaleHeights.y * d1 * 0.1;
    p.xz += gWaterXZPlaneCenter;
    gl_Position = vec4(p, 1.0) * gWVP;
    v_Clip = gl_Position;
    v_Uv = a_Uv;
    v_World = vec3(p.x, p.y + gOceanAltitude, p.z);
    v_ViewDepth = -(vec4(p, 1.0) * gWV).z;
}
#endif

#ifdef XW_PIXEL_SHADER
layout(location = 0) in vec2 v_Uv;
layout(location = 1) in vec4 v_Clip;
layout(location = 2) in vec3 v_World;
layout(location = 3) in float v_ViewDepth;

void OceanPS() {
    vec3 n0 = texture(gWaveMap0Tex, v_Uv * 8.0 + gWaveNMapOffset0).rgb * 2.0 - 1.0;
    vec3 n1 = texture(gWaveMap1Tex, v_Uv * 8.0 + gWaveNMapOffset1).rgb * 2.0 - 1.0;
    // A missing wave map reads as black: the surface then stays flat.
    vec3 bump = (n0 + n1) * 0.5;
    vec3 normal = normalize(vec3(bump.x, 1.0, bump.y) * vec3(0.2, 1.0, 0.2));
    if (gUnderWater > 0.5) normal = -normal;

    vec2 screen = v_Clip.xy / v_Clip.w * vec2(0.5, -0.5) + 0.5;
    vec2 ripple = normal.xz * 0.02;
    vec2 reflectUv = screen + ripple;
    vec2 refractUv = screen - ripple;
    if (gAvoidBlackBoarder > 0.5) {
        reflectUv = clamp(reflectUv, vec2(0.002), vec2(0.998));
        refractUv = clamp(refractUv, vec2(0.002), vec2(0.998));
    }
    vec3 reflection = texture(gReflectTex, reflectUv).rgb;
    vec3 refraction = texture(gRefractTex, refractUv).rgb;
    if (gUnderWater > 0.5) {
        vec3 swap = reflection;
        reflection = refraction;
        refraction = swap;
    }
    vec3 toEye = normalize(eyePosW - v_World);
    float facing = clamp(dot(toEye, normal), 0.0, 1.0);
    float fresnel = texture(gFresnelTex, vec2(facing, 0.5)).r;
    vec3 water = mix(refraction, gWaterColor.rgb, gWaterColor.a * 0.5);
    if (gSpecialOcean > 0.5) water = mix(water, gWaterColor.rgb, 0.5);
    vec3 colour = mix(water, reflection, fresnel);
    float specular = pow(clamp(dot(reflect(lightDirW, normal), toEye), 0.0, 1.0), 64.0);
    colour += vec3(specular);
    float fog = gFogScale > 0.0 ? clamp((gFogFar - v_ViewDepth) * gFogScale, 0.0, 1.0) : 1.0;
    xw_Color0 = vec4(mix(gFogColor, colour, fog), 1.0);
}
#endif
%technique WaterTech
%pass P0
%vertex OceanVS
%pixel OceanPS
%state CULLMODE NONE
