%effect 1
%# The sea to the horizon. Pass 0 renders a height map from the white noise and the timer, pass 1
%# a normal map from the heights, pass 2 the projected grid above the water and pass 3 the same
%# below it: normals from the normal map, the sky from the environment cube, the refraction
%# image of channel 1, the sun's highlight and channel 11's fog.
%source
uniform mat4 gWVP;
uniform mat4 gWV;
uniform mat4 gTransInvW;
uniform vec3 gEyePos;
uniform float gHeightMapWidth;
uniform float gHeightMapHeight;
uniform float gWhiteNoiseMapWidth;
uniform float gWhiteNoiseMapHeight;
uniform float gWhiteNoiseMapDepth;
uniform sampler2D gWhiteNoiseMap;
uniform sampler2D gHeightMap;
uniform sampler2D gNormalMap;
uniform samplerCube gEnvMap;
uniform sampler2D gRefractMap;
uniform float gTimer;
uniform float gWaveWidth;
uniform float gWaveHeight;
uniform float gWaveDepth;
uniform float gNormalMapWidth;
uniform float gNormalMapHeight;
uniform float gWaveUVOffsetX;
uniform float gWaveUVOffsetY;
uniform vec3 gWaterColor;
uniform vec3 gSunColor;
uniform float gShiness;
uniform float gFogFar;
uniform float gFogScale;
uniform vec3 gFogColor;

#ifdef XW_VERTEX_SHADER
layout(location = XW_LOC_POSITION) in vec3 a_Position;
layout(location = XW_LOC_TEXCOORD0) in vec2 a_Uv;
layout(location = 0) out vec2 v_Uv;
layout(location = 1) out vec3 v_World;
layout(location = 2) out vec4 v_Clip;
layout(location = 3) out float v_ViewDepth;

// The clip-space quad of the two wave passes.
void QuadVS() {
    gl_Position = vec4(a_Position.xy, 0.0, 1.0);
    v_Uv = a_Uv;
    v_World = vec3(0.0);
    v_Clip = gl_Position;
    v_ViewDepth = 0.0;
}

void SurfaceVS() {
    vec2 uv = a_Position.xz / gWaveWidth + vec2(gWaveUVOffsetX, gWaveUVOffsetY);
    vec3 p = a_Position;
    p.y += (textureLod(gHeightMap, uv, 0.0).r - 0.5) * gWaveHeight * gWaveDepth;
    gl_Position = vec4(p, 1.0) * gWVP;
    v_Uv = uv;
    v_World = (vec4(p, 1.0) * gTransInvW).xyz;
    v_Clip = gl_Position;
    v_ViewDepth = -(vec4(p, 1.0) * gWV).z;
}
#endif

#ifdef XW_PIXEL_SHADER
layout(location = 0) in vec2 v_Uv;
layout(location = 1) in vec3 v_World;
layout(location = 2) in vec4 v_Clip;
layout(location = 3) in float v_ViewDepth;

float Noise(vec2 uv, float layer) {
    vec2 cells = vec2(gWhiteNoiseMapWidth, gWhiteNoiseMapHeight);
    vec2 shift = vec2(layer / gWhiteNoiseMapDepth, layer * 0.37 / gWhiteNoiseMapDepth);
    return texture(gWhiteNoiseMap, uv * cells / 32.0 + shift).r;
}

void HeightPS() {
    vec2 uv = v_Uv;
    float h = 0.0;
    float weight = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        float t = gTimer * (1.0 + float(octave));
        vec2 drift = vec2(t * 0.13, t * 0.07);
        h += weight * (Noise(uv * exp2(float(octave)) + drift, float(octave)) * 0.5 +
                       0.25 * sin(6.2831853 * (uv.x * (1.0 + float(octave)) + t)) + 0.25);
        weight *= 0.5;
    }
    // A ripple along u keeps the map varying even without the noise texture.
    h = clamp(h + 0.1 * sin(6.2831853 * (uv.x * 3.0 + uv.y * 2.0) + gTimer), 0.0, 1.0);
    xw_Color0 = vec4(h, h, h, 1.0);
}

void NormalPS() {
    vec2 texel = vec2(1.0 / gNormalMapWidth, 1.0 / gNormalMapHeight);
    float left = texture(gHeightMap, v_Uv - vec2(texel.x, 0.0)).r;
    float right = texture(gHeightMap, v_Uv + vec2(texel.x, 0.0)).r;
    float down = texture(gHeightMap, v_Uv + vec2(0.0, texel.y)).r;
    float up = texture(gHeightMap, v_Uv - vec2(0.0, texel.y)).r;
    float scale = gWaveHeight * gWaveDepth;
    vec3 n = normalize(vec3((left - right) * scale, 2.0 * texel.x * gWaveWidth, (down - up) * scale));
    xw_Color0 = vec4(n * 0.5 + 0.5, 1.0);
}

vec3 Surface(float side) {
    vec3 n = texture(gNormalMap, v_Uv).xzy * 2.0 - 1.0;
    n = normalize(vec3(n.x, abs(n.y) + 0.001, n.z)) * side;
    vec3 toEye = normalize(gEyePos - v_World);
    vec3 sky = texture(gEnvMap, reflect(-toEye, n)).rgb;
    vec2 screen = v_Clip.xy / v_Clip.w * vec2(0.5, -0.5) + 0.5;
    vec3 refraction = texture(gRefractMap, clamp(screen + n.xz * 0.02, vec2(0.0), vec2(1.0))).rgb;
    float facing = clamp(dot(toEye, n), 0.0, 1.0);
    float fresnel = pow(1.0 - facing, 5.0) * 0.9 + 0.1;
    vec3 water = mix(refraction, gWaterColor, 0.5);
    vec3 sunDir = normalize(vec3(0.0, 1.0, -1.0));
    float highlight = pow(clamp(dot(reflect(-sunDir, n), toEye), 0.0, 1.0), gShiness);
    vec3 colour = mix(water, sky, fresnel) + gSunColor * highlight * 0.01;
    float fog = gFogScale > 0.0 ? clamp((gFogFar - v_ViewDepth) * gFogScale, 0.0, 1.0) : 1.0;
    return mix(gFogColor, colour, fog);
}

void AbovePS() { xw_Color0 = vec4(Surface(1.0), 1.0); }
void BelowPS() { xw_Color0 = vec4(Surface(-1.0), 1.0); }
#endif
%technique WaterTech
%pass Height
%vertex QuadVS
%pixel HeightPS
%state ZENABLE FALSE
%state ZWRITEENABLE FALSE
%state ALPHABLENDENABLE FALSE
%pass Normal
%vertex QuadVS
%pixel NormalPS
%state ZENABLE FALSE
%state ZWRITEENABLE FALSE
%state ALPHABLENDENABLE FALSE
%pass Above
%vertex SurfaceVS
%pixel AbovePS
%state ZENABLE TRUE
%state CULLMODE NONE
%pass Below
%vertex SurfaceVS
%pixel BelowPS
%state ZENABLE TRUE
%state CULLMODE NONE
