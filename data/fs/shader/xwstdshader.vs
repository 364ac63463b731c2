// Standard shader, vertex stage (GLSL 4.50). Variants are chosen by the XWD_PROF_*, XWD_OPT_*
// and XWD_USER_PROFILE* macros; matrices are applied as `v * M` (Direct3D's row-vector order).
// Shared declarations of the standard shader's two stages.
struct XwLightSourceParameters {
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 position;
    vec4 halfVector;
    vec4 spotDirection;
    float spotExponent;
    float spotCutoff;
    float spotCosCutoff;
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
};
struct XwMaterialParameters {
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 emission;
    float shininess;
};
struct XwFogParameters {
    vec4 color;
    float density;
    float start;
    float end;
    float scale;
};

#define XW_LIGHTS (XWD_PROF_MAX_PARALLEL_LIGHT + XWD_PROF_MAX_POINT_LIGHT + XWD_PROF_MAX_SPOT_LIGHT)

layout(location = XW_LOC_POSITION) in vec3 a_Position;
#if XWD_OPT_VTX_TFM_MODE != 0
layout(location = XW_LOC_BLENDWEIGHT) in vec3 a_BlendWeight;
#endif
#if XWD_OPT_VTX_TFM_MODE == 2
layout(location = XW_LOC_BLENDINDICES) in vec4 a_BlendIndices;
#endif
#if XWD_OPT_VTX_NORMAL
layout(location = XW_LOC_NORMAL) in vec3 a_Normal;
#endif
#if XWD_OPT_VTX_COLOR
layout(location = XW_LOC_COLOR0) in vec4 a_Color0;
#endif
#if XWD_OPT_VTX_COLOR_SPECULAR
layout(location = XW_LOC_COLOR1) in vec4 a_Color1;
#endif
#if XWD_OPT_TANGENT_SPACE && !XWD_OPT_VTX_OBJECT_SPACE_NORMAL
layout(location = XW_LOC_TANGENT) in vec3 a_Tangent;
layout(location = XW_LOC_BINORMAL) in vec3 a_Binormal;
#endif
#if XWD_OPT_MAX_TEXCOORD > 0
layout(location = XW_LOC_TEXCOORD0) in vec2 a_TexCoord0;
#endif
#if XWD_OPT_MAX_TEXCOORD > 1
layout(location = XW_LOC_TEXCOORD0 + 1) in vec2 a_TexCoord1;
#endif
#if XWD_OPT_MAX_TEXCOORD > 2
layout(location = XW_LOC_TEXCOORD0 + 2) in vec2 a_TexCoord2;
#endif
#if XWD_OPT_MAX_TEXCOORD > 3
layout(location = XW_LOC_TEXCOORD0 + 3) in vec2 a_TexCoord3;
#endif

#if XWD_OPT_VTX_TFM_MODE == 0
uniform mat4 u_ModelViewMatrix;
uniform mat3 u_NormalMatrix;
uniform mat4 u_ModelViewProjectionMatrix;
#else
uniform mat4 u_ModelViewBoneMatrix[16];
uniform mat3 u_ModelViewBoneNormalMatrix[16];
uniform mat4 u_ProjectionMatrix;
#endif
#if XWD_OPT_MAX_TEXMAP > 0
uniform mat4 u_TextureMatrix[XWD_OPT_MAX_TEXMAP];
#endif
uniform XwMaterialParameters u_FrontMaterial;
uniform vec4 u_FrontLightModelProduct;
#if XWD_PROF_RESCALE_NORMAL
uniform float u_NormalScale;
#endif
#if XWD_PROF_FOG_MODEL && !XWD_PROF_FRAG_FOG
uniform XwFogParameters u_Fog;
#endif
#if XW_LIGHTS > 0
uniform XwLightSourceParameters u_LightSource[8];
#endif
uniform int u_NumParallelLight;
uniform int u_NumPointLight;
uniform int u_NumSpotLight;
#if XWD_PROF_MAX_POINT_LIGHT > 0
uniform float u_PointLightFallOffEnd[4];
uniform float u_PointLightFallOffScale[4];
#endif
#if XWD_PROF_MAX_SPOT_LIGHT > 0
uniform float u_SpotLightFallOffEnd[4];
uniform float u_SpotLightFallOffScale[4];
uniform float u_SpotLightAngleScale[4];
float xw_SpotFallOffEnd(int k) { return u_SpotLightFallOffEnd[k]; }
float xw_SpotFallOffScale(int k) { return u_SpotLightFallOffScale[k]; }
float xw_SpotAngleScale(int k) { return u_SpotLightAngleScale[k]; }
#else
float xw_SpotFallOffEnd(int k) { return 0.0; }
float xw_SpotFallOffScale(int k) { return 0.0; }
float xw_SpotAngleScale(int k) { return 0.0; }
#endif
#if XWD_PROF_MAX_POINT_LIGHT == 0
float u_PointLightFallOffEnd[4] = float[4](0.0, 0.0, 0.0, 0.0);
float u_PointLightFallOffScale[4] = float[4](0.0, 0.0, 0.0, 0.0);
#endif
#if XWD_PROF_MAX_USER_UNIFORM > 0
uniform vec4 u_UserUniform[XWD_PROF_MAX_USER_UNIFORM];
#endif
#if XWD_OPT_TEX_USER1 >= 0
uniform float u_TexUser1Param;
#endif
#if XWD_OPT_TEX_USER2 >= 0
uniform float u_TexUser2Param;
#endif
#if XWD_OPT_TEX_USER3 >= 0
uniform float u_TexUser3Param;
#endif
#if XWD_OPT_TEX_USER4 >= 0
uniform float u_TexUser4Param;
#endif
#if XWD_OPT_TEX_USER5 >= 0
uniform float u_TexUser5Param;
#endif
#if XWD_OPT_TEX_USER6 >= 0
uniform float u_TexUser6Param;
#endif
#if XWD_OPT_TEX_USER7 >= 0
uniform float u_TexUser7Param;
#endif
#if XWD_OPT_TEX_USER8 >= 0
uniform float u_TexUser8Param;
#endif

layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec4 v_Specular;
layout(location = 2) out vec4 v_EyePosition;
layout(location = 3) out vec3 v_EyeNormal;
layout(location = 4) out vec3 v_EyeTangent;
layout(location = 5) out vec3 v_EyeBinormal;
layout(location = 6) out float v_FogFactor;
layout(location = 7) flat out ivec3 v_FragLights;
#if XWD_OPT_TEX_NORMAL >= 0
layout(location = 8) out vec4 v_TexNormal;
#endif
#if XWD_OPT_TEX_BASE >= 0
layout(location = 9) out vec4 v_TexBase;
#endif
#if XWD_OPT_TEX_DECAL >= 0
layout(location = 10) out vec4 v_TexDecal;
#endif
#if XWD_OPT_TEX_DECAL2 >= 0
layout(location = 11) out vec4 v_TexDecal2;
#endif
#if XWD_OPT_TEX_DECAL3 >= 0
layout(location = 12) out vec4 v_TexDecal3;
#endif
#if XWD_OPT_TEX_SPECULAR >= 0
layout(location = 13) out vec4 v_TexSpecular;
#endif
#if XWD_OPT_TEX_SHININESS >= 0
layout(location = 14) out vec4 v_TexShininess;
#endif
#if XWD_OPT_TEX_ENVMASK >= 0
layout(location = 15) out vec4 v_TexEnvMask;
#endif
#if XWD_OPT_TEX_MODULATE >= 0
layout(location = 16) out vec4 v_TexModulate;
#endif
#if XWD_OPT_TEX_ADD >= 0
layout(location = 17) out vec4 v_TexAdd;
#endif
#if XWD_OPT_TEX_OPACITY >= 0
layout(location = 18) out vec4 v_TexOpacity;
#endif
#if XWD_OPT_TEX_USER1 >= 0
layout(location = 19) out vec4 v_TexUser1;
#endif
#if XWD_OPT_TEX_USER2 >= 0
layout(location = 20) out vec4 v_TexUser2;
#endif
#if XWD_OPT_TEX_USER3 >= 0
layout(location = 21) out vec4 v_TexUser3;
#endif
#if XWD_OPT_TEX_USER4 >= 0
layout(location = 22) out vec4 v_TexUser4;
#endif
#if XWD_OPT_TEX_USER5 >= 0
layout(location = 23) out vec4 v_TexUser5;
#endif
#if XWD_OPT_TEX_USER6 >= 0
layout(location = 24) out vec4 v_TexUser6;
#endif
#if XWD_OPT_TEX_USER7 >= 0
layout(location = 25) out vec4 v_TexUser7;
#endif
#if XWD_OPT_TEX_USER8 >= 0
layout(location = 26) out vec4 v_TexUser8;
#endif
#if XWD_OPT_TEX_SHADOW >= 0
layout(location = 27) out vec4 v_TexShadow;
#endif
#if XWD_OPT_TEX_SHADOW2 >= 0
layout(location = 28) out vec4 v_TexShadow2;
#endif

#if XWD_OPT_MAX_TEXMAP > 0
vec2 xw_TexCoordSet(int set) {
#if XWD_OPT_MAX_TEXCOORD > 1
    if (set == 1) return a_TexCoord1;
#endif
#if XWD_OPT_MAX_TEXCOORD > 2
    if (set == 2) return a_TexCoord2;
#endif
#if XWD_OPT_MAX_TEXCOORD > 3
    if (set >= 3) return a_TexCoord3;
#endif
#if XWD_OPT_MAX_TEXCOORD > 0
    return a_TexCoord0;
#else
    return vec2(0.0);
#endif
}

// A map's coordinates through its stage's texture matrix: a coordinate set as (u, v, 1, 0),
// -1 a sphere map from the eye-space reflection, -2 the eye-space position (projected).
vec4 xw_MapCoord(int set, int stage, vec4 eye, vec3 n) {
    if (set == -2) return eye * u_TextureMatrix[stage];
    vec2 uv;
    if (set == -1) {
        vec3 r = reflect(normalize(eye.xyz), n);
        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
        uv = m > 0.0 ? r.xy / m + 0.5 : vec2(0.5);
    } else {
        uv = xw_TexCoordSet(set);
    }
    return vec4(uv, 1.0, 0.0) * u_TextureMatrix[stage];
}
#endif
#if XW_LIGHTS > 0 && XWD_OPT_LIGHTING

// Lights [first, first + count) of one class (0 parallel, 1 point, 2 spot) at the eye-space
// point p with normal n; classIndex0 is the first light's index within its class.
void xw_AddLights(int first, int count, int lightClass, int classIndex0, vec3 p, vec3 n, vec3 viewDir,
                  vec3 materialDiffuse, inout vec3 diffuse, inout vec3 specular) {
    for (int i = 0; i < count; ++i) {
        int index = first + i;
        if (index >= 8) break;
        vec3 l;
        float attenuation = 1.0;
        if (lightClass == 0) {
            l = normalize(u_LightSource[index].position.xyz);
        } else {
            vec3 toLight = u_LightSource[index].position.xyz - p;
            float d = length(toLight);
            l = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);
            int k = classIndex0 + i;
            float fallEnd = lightClass == 1 ? u_PointLightFallOffEnd[k] : xw_SpotFallOffEnd(k);
            float fallScale = lightClass == 1 ? u_PointLightFallOffScale[k] : xw_SpotFallOffScale(k);
            attenuation = clamp((fallEnd - d) * fallScale, 0.0, 1.0);
#if XWD_PROF_POINTLIGHT_DISTATTEN
            if (lightClass == 1)
                attenuation /= max(u_LightSource[index].constantAttenuation + d * (u_LightSource[index].linearAttenuation
                                   + d * u_LightSource[index].quadraticAttenuation), 1e-6);
#endif
            if (lightClass == 2) {
                float cosAngle = dot(-l, normalize(u_LightSource[index].spotDirection.xyz));
                float cone = clamp((u_LightSource[index].spotCosCutoff - cosAngle) * xw_SpotAngleScale(k), 0.0, 1.0);
                attenuation *= pow(cone, u_LightSource[index].spotExponent);
#if XWD_PROF_SPOTLIGHT_DISTATTEN
                attenuation /= max(u_LightSource[index].constantAttenuation + d * (u_LightSource[index].linearAttenuation
                                   + d * u_LightSource[index].quadraticAttenuation), 1e-6);
#endif
            }
        }
        float lambert = dot(n, l);
#if XWD_OPT_TWOSIDED_LIGHTING
        lambert = abs(lambert);
#endif
        diffuse += attenuation * (u_LightSource[index].ambient.rgb * u_FrontMaterial.ambient.rgb
                                  + max(lambert, 0.0) * u_LightSource[index].diffuse.rgb * materialDiffuse);
#if XWD_OPT_SPECULAR
        if (lambert > 0.0) {
            float highlight = max(dot(n, normalize(l + viewDir)), 0.0);
            specular += attenuation * pow(highlight, max(u_FrontMaterial.shininess, 1.0))
                        * u_LightSource[index].specular.rgb * u_FrontMaterial.specular.rgb;
        }
#endif
    }
}
#endif

void main() {
    vec3 normal = vec3(0.0, 0.0, 1.0);
    vec3 tangent = vec3(1.0, 0.0, 0.0);
    vec3 binormal = vec3(0.0, 1.0, 0.0);
#if XWD_OPT_VTX_OBJECT_SPACE_NORMAL && XWD_OPT_VTX_REVERSE_TANGENT
    tangent = vec3(-1.0, 0.0, 0.0);
#endif
#if XWD_OPT_VTX_NORMAL && !XWD_OPT_VTX_OBJECT_SPACE_NORMAL
    normal = a_Normal;
#endif
#if XWD_OPT_TANGENT_SPACE && !XWD_OPT_VTX_OBJECT_SPACE_NORMAL
    tangent = a_Tangent;
    binormal = a_Binormal;
#endif
    vec4 position = vec4(a_Position, 1.0);
#if XWD_OPT_VTX_TFM_MODE == 0
    vec4 eye = position * u_ModelViewMatrix;
    gl_Position = position * u_ModelViewProjectionMatrix;
    mat3 normalMatrix = u_NormalMatrix;
    vec3 eyeNormal = normal * normalMatrix;
    vec3 eyeTangent = tangent * normalMatrix;
    vec3 eyeBinormal = binormal * normalMatrix;
#else
    vec4 weights = vec4(a_BlendWeight, 1.0 - a_BlendWeight.x - a_BlendWeight.y - a_BlendWeight.z);
#if XWD_OPT_VTX_TFM_MODE == 2
    ivec4 bones = ivec4(a_BlendIndices + 0.5);
#else
    ivec4 bones = ivec4(0, 1, 2, 3);
#endif
    vec4 eye = vec4(0.0);
    vec3 eyeNormal = vec3(0.0), eyeTangent = vec3(0.0), eyeBinormal = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        int bone = clamp(bones[i], 0, 15);
        eye += weights[i] * (position * u_ModelViewBoneMatrix[bone]);
        mat3 normalMatrix = u_ModelViewBoneNormalMatrix[bone];
        eyeNormal += weights[i] * (normal * normalMatrix);
        eyeTangent += weights[i] * (tangent * normalMatrix);
        eyeBinormal += weights[i] * (binormal * normalMatrix);
    }
    eye.w = 1.0;
    gl_Position = eye * u_ProjectionMatrix;
#endif
#if XWD_PROF_RESCALE_NORMAL
    eyeNormal *= u_NormalScale;
#endif
    eyeNormal = length(eyeNormal) > 0.0 ? normalize(eyeNormal) : vec3(0.0, 0.0, 1.0);
    v_EyePosition = eye;
    v_EyeNormal = eyeNormal;
    v_EyeTangent = eyeTangent;
    v_EyeBinormal = eyeBinormal;

#if XWD_OPT_VTX_COLOR
    vec4 base = a_Color0;
#else
    vec4 base = u_FrontMaterial.diffuse;
#endif
    v_Specular = vec4(0.0);
#if XWD_OPT_LIGHTING
    // Lights computed per pixel are left to the pixel stage, with the scene term.
    int fragParallel = min(XWD_OPT_NUM_FRAG_PARALLEL_LIGHT, u_NumParallelLight);
    int fragPoint = min(XWD_OPT_NUM_FRAG_POINT_LIGHT, u_NumPointLight);
    v_FragLights = ivec3(fragParallel, fragPoint, u_NumParallelLight);
#if XWD_OPT_FRAG_LIGHTING
    vec3 diffuse = vec3(0.0);
#else
    vec3 diffuse = u_FrontLightModelProduct.rgb;
#endif
    vec3 specular = vec3(0.0);
#if XW_LIGHTS > 0
    vec3 viewDir = -normalize(eye.xyz);
    // Vertex colours stand in for the material's diffuse colour.
    vec3 materialDiffuse = base.rgb;
    xw_AddLights(fragParallel, u_NumParallelLight - fragParallel, 0, fragParallel, eye.xyz, eyeNormal, viewDir,
                 materialDiffuse, diffuse, specular);
    xw_AddLights(u_NumParallelLight + fragPoint, u_NumPointLight - fragPoint, 1, fragPoint, eye.xyz, eyeNormal, viewDir,
                 materialDiffuse, diffuse, specular);
    xw_AddLights(u_NumParallelLight + u_NumPointLight, u_NumSpotLight, 2, 0, eye.xyz, eyeNormal, viewDir,
                 materialDiffuse, diffuse, specular);
#endif
    v_Color = vec4(diffuse, base.a);
    v_Specular = vec4(specular, 0.0);
#else
    v_FragLights = ivec3(0);
    v_Color = base;
#endif
#if XWD_OPT_VTX_COLOR_SPECULAR
    v_Specular.rgb += a_Color1.rgb;
#endif

#if XWD_PROF_FOG_MODEL && !XWD_PROF_FRAG_FOG
#if XWD_PROF_DISTANCE_FOG
    float fogDistance = length(eye.xyz);
#else
    float fogDistance = -eye.z;
#endif
#if XWD_PROF_FOG_MODEL == 2
    v_FogFactor = clamp(exp(-u_Fog.density * fogDistance), 0.0, 1.0);
#elif XWD_PROF_FOG_MODEL == 3
    v_FogFactor = clamp(exp(-pow(u_Fog.density * fogDistance, 2.0)), 0.0, 1.0);
#else
    v_FogFactor = clamp((u_Fog.end - fogDistance) * u_Fog.scale, 0.0, 1.0);
#endif
#else
    v_FogFactor = 1.0;
#endif
#if XWD_OPT_TEX_NORMAL >= 0
    v_TexNormal = xw_MapCoord(XWD_OPT_TEXCOORD_NORMAL, XWD_OPT_TEX_NORMAL, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_BASE >= 0
    v_TexBase = xw_MapCoord(XWD_OPT_TEXCOORD_BASE, XWD_OPT_TEX_BASE, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_DECAL >= 0
    v_TexDecal = xw_MapCoord(XWD_OPT_TEXCOORD_DECAL, XWD_OPT_TEX_DECAL, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_DECAL2 >= 0
    v_TexDecal2 = xw_MapCoord(XWD_OPT_TEXCOORD_DECAL2, XWD_OPT_TEX_DECAL2, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_DECAL3 >= 0
    v_TexDecal3 = xw_MapCoord(XWD_OPT_TEXCOORD_DECAL3, XWD_OPT_TEX_DECAL3, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_SPECULAR >= 0
    v_TexSpecular = xw_MapCoord(XWD_OPT_TEXCOORD_SPECULAR, XWD_OPT_TEX_SPECULAR, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_SHININESS >= 0
    v_TexShininess = xw_MapCoord(XWD_OPT_TEXCOORD_SHININESS, XWD_OPT_TEX_SHININESS, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_ENVMASK >= 0
    v_TexEnvMask = xw_MapCoord(XWD_OPT_TEXCOORD_ENVMASK, XWD_OPT_TEX_ENVMASK, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_MODULATE >= 0
    v_TexModulate = xw_MapCoord(XWD_OPT_TEXCOORD_MODULATE, XWD_OPT_TEX_MODULATE, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_ADD >= 0
    v_TexAdd = xw_MapCoord(XWD_OPT_TEXCOORD_ADD, XWD_OPT_TEX_ADD, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_OPACITY >= 0
    v_TexOpacity = xw_MapCoord(XWD_OPT_TEXCOORD_OPACITY, XWD_OPT_TEX_OPACITY, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER1 >= 0
    v_TexUser1 = xw_MapCoord(XWD_OPT_TEXCOORD_USER1, XWD_OPT_TEX_USER1, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER2 >= 0
    v_TexUser2 = xw_MapCoord(XWD_OPT_TEXCOORD_USER2, XWD_OPT_TEX_USER2, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER3 >= 0
    v_TexUser3 = xw_MapCoord(XWD_OPT_TEXCOORD_USER3, XWD_OPT_TEX_USER3, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER4 >= 0
    v_TexUser4 = xw_MapCoord(XWD_OPT_TEXCOORD_USER4, XWD_OPT_TEX_USER4, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER5 >= 0
    v_TexUser5 = xw_MapCoord(XWD_OPT_TEXCOORD_USER5, XWD_OPT_TEX_USER5, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER6 >= 0
    v_TexUser6 = xw_MapCoord(XWD_OPT_TEXCOORD_USER6, XWD_OPT_TEX_USER6, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER7 >= 0
    v_TexUser7 = xw_MapCoord(XWD_OPT_TEXCOORD_USER7, XWD_OPT_TEX_USER7, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER8 >= 0
    v_TexUser8 = xw_MapCoord(XWD_OPT_TEXCOORD_USER8, XWD_OPT_TEX_USER8, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_SHADOW >= 0
    v_TexShadow = eye * u_TextureMatrix[XWD_OPT_TEX_SHADOW];
#endif
#if XWD_OPT_TEX_SHADOW2 >= 0
    v_TexShadow2 = eye * u_TextureMatrix[XWD_OPT_TEX_SHADOW2];
#endif
}
