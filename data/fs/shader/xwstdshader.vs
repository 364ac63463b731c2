// Standard shader, vertex stage (HLSL, Shader Model 3, entry "main"). Variants are chosen by the
// XWD_PROF_*, XWD_OPT_* and XWD_USER_PROFILE* macros.
struct XwLightSourceParameters {
    float4 ambient;
    float4 diffuse;
    float4 specular;
    float4 position;
    float4 halfVector;
    float4 spotDirection;
    float spotExponent;
    float spotCutoff;
    float spotCosCutoff;
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
};
struct XwMaterialParameters {
    float4 ambient;
    float4 diffuse;
    float4 specular;
    float4 emission;
    float shininess;
};
struct XwFogParameters {
    float4 color;
    float density;
    float start;
    float end;
    float scale;
};

#define XW_LIGHTS (XWD_PROF_MAX_PARALLEL_LIGHT + XWD_PROF_MAX_POINT_LIGHT + XWD_PROF_MAX_SPOT_LIGHT)
// The library fills at most eight light blocks and never more than the profile's maxima allow.
#if XW_LIGHTS > 8
#define XW_LIGHT_BLOCKS 8
#else
#define XW_LIGHT_BLOCKS XW_LIGHTS
#endif
// Map m's coordinates travel in TEXCOORDm; the eye-space values in semantics of their own.
#define XW_TEXCOORD_(n) TEXCOORD##n
#define XW_TEXCOORD(n) XW_TEXCOORD_(n)
#define XW_SAMPLER_(n) register(s##n)
#define XW_SAMPLER(n) XW_SAMPLER_(n)

struct VS_INPUT {
    float3 Position : POSITION;
#if XWD_OPT_VTX_TFM_MODE != 0
    float3 BlendWeight : BLENDWEIGHT;
#endif
#if XWD_OPT_VTX_TFM_MODE == 2
    float4 BlendIndices : BLENDINDICES;
#endif
#if XWD_OPT_VTX_NORMAL
    float3 Normal : NORMAL;
#endif
#if XWD_OPT_VTX_COLOR
    float4 Color0 : COLOR0;
#endif
#if XWD_OPT_VTX_COLOR_SPECULAR
    float4 Color1 : COLOR1;
#endif
#if XWD_OPT_TANGENT_SPACE && !XWD_OPT_VTX_OBJECT_SPACE_NORMAL
    float3 Tangent : TANGENT;
    float3 Binormal : BINORMAL;
#endif
#if XWD_OPT_MAX_TEXCOORD > 0
    float2 TexCoord0 : TEXCOORD0;
#endif
#if XWD_OPT_MAX_TEXCOORD > 1
    float2 TexCoord1 : TEXCOORD1;
#endif
#if XWD_OPT_MAX_TEXCOORD > 2
    float2 TexCoord2 : TEXCOORD2;
#endif
#if XWD_OPT_MAX_TEXCOORD > 3
    float2 TexCoord3 : TEXCOORD3;
#endif
};

struct VS_OUTPUT {
    float4 Position : POSITION;
    float4 Color : COLOR0;
    float4 Specular : COLOR1;
    float4 EyePosition : BLENDWEIGHT;
    float3 EyeNormal : NORMAL;
    float3 EyeTangent : TANGENT;
    float3 EyeBinormal : BINORMAL;
    float FogFactor : FOG;
    float3 FragLights : BLENDINDICES;  // parallel and point lights left to the pixel stage, parallel lights
#if XWD_OPT_TEX_NORMAL >= 0
    float4 TexNormal : XW_TEXCOORD(XWD_OPT_TEX_NORMAL);
#endif
#if XWD_OPT_TEX_BASE >= 0
    float4 TexBase : XW_TEXCOORD(XWD_OPT_TEX_BASE);
#endif
#if XWD_OPT_TEX_DECAL >= 0
    float4 TexDecal : XW_TEXCOORD(XWD_OPT_TEX_DECAL);
#endif
#if XWD_OPT_TEX_DECAL2 >= 0
    float4 TexDecal2 : XW_TEXCOORD(XWD_OPT_TEX_DECAL2);
#endif
#if XWD_OPT_TEX_DECAL3 >= 0
    float4 TexDecal3 : XW_TEXCOORD(XWD_OPT_TEX_DECAL3);
#endif
#if XWD_OPT_TEX_SPECULAR >= 0
    float4 TexSpecular : XW_TEXCOORD(XWD_OPT_TEX_SPECULAR);
#endif
#if XWD_OPT_TEX_SHININESS >= 0
    float4 TexShininess : XW_TEXCOORD(XWD_OPT_TEX_SHININESS);
#endif
#if XWD_OPT_TEX_ENVMASK >= 0
    float4 TexEnvMask : XW_TEXCOORD(XWD_OPT_TEX_ENVMASK);
#endif
#if XWD_OPT_TEX_MODULATE >= 0
    float4 TexModulate : XW_TEXCOORD(XWD_OPT_TEX_MODULATE);
#endif
#if XWD_OPT_TEX_ADD >= 0
    float4 TexAdd : XW_TEXCOORD(XWD_OPT_TEX_ADD);
#endif
#if XWD_OPT_TEX_OPACITY >= 0
    float4 TexOpacity : XW_TEXCOORD(XWD_OPT_TEX_OPACITY);
#endif
#if XWD_OPT_TEX_USER1 >= 0
    float4 TexUser1 : XW_TEXCOORD(XWD_OPT_TEX_USER1);
#endif
#if XWD_OPT_TEX_USER2 >= 0
    float4 TexUser2 : XW_TEXCOORD(XWD_OPT_TEX_USER2);
#endif
#if XWD_OPT_TEX_USER3 >= 0
    float4 TexUser3 : XW_TEXCOORD(XWD_OPT_TEX_USER3);
#endif
#if XWD_OPT_TEX_USER4 >= 0
    float4 TexUser4 : XW_TEXCOORD(XWD_OPT_TEX_USER4);
#endif
#if XWD_OPT_TEX_USER5 >= 0
    float4 TexUser5 : XW_TEXCOORD(XWD_OPT_TEX_USER5);
#endif
#if XWD_OPT_TEX_USER6 >= 0
    float4 TexUser6 : XW_TEXCOORD(XWD_OPT_TEX_USER6);
#endif
#if XWD_OPT_TEX_USER7 >= 0
    float4 TexUser7 : XW_TEXCOORD(XWD_OPT_TEX_USER7);
#endif
#if XWD_OPT_TEX_USER8 >= 0
    float4 TexUser8 : XW_TEXCOORD(XWD_OPT_TEX_USER8);
#endif
#if XWD_OPT_TEX_SHADOW >= 0
    float4 TexShadow : XW_TEXCOORD(XWD_OPT_TEX_SHADOW);
#endif
#if XWD_OPT_TEX_SHADOW2 >= 0
    float4 TexShadow2 : XW_TEXCOORD(XWD_OPT_TEX_SHADOW2);
#endif
};

#if XWD_OPT_VTX_TFM_MODE == 0
float4x4 u_ModelViewMatrix;
float3x3 u_NormalMatrix;
float4x4 u_ModelViewProjectionMatrix;
#else
float4x4 u_ModelViewBoneMatrix[16];
float3x3 u_ModelViewBoneNormalMatrix[16];
float4x4 u_ProjectionMatrix;
#endif
#if XWD_OPT_MAX_TEXMAP > 0
float4x4 u_TextureMatrix[XWD_OPT_MAX_TEXMAP];
#endif
XwMaterialParameters u_FrontMaterial;
float4 u_FrontLightModelProduct;
#if XWD_PROF_RESCALE_NORMAL
float u_NormalScale;
#endif
#if XWD_PROF_FOG_MODEL && !XWD_PROF_FRAG_FOG
XwFogParameters u_Fog;
#endif
#if XW_LIGHTS > 0
XwLightSourceParameters u_LightSource[XW_LIGHT_BLOCKS];
#endif
int u_NumParallelLight;
int u_NumPointLight;
int u_NumSpotLight;
#if XWD_PROF_MAX_POINT_LIGHT > 0
float u_PointLightFallOffEnd[4];
float u_PointLightFallOffScale[4];
#else
static const float u_PointLightFallOffEnd[4] = {0.0, 0.0, 0.0, 0.0};
static const float u_PointLightFallOffScale[4] = {0.0, 0.0, 0.0, 0.0};
#endif
#if XWD_PROF_MAX_SPOT_LIGHT > 0
float u_SpotLightFallOffEnd[4];
float u_SpotLightFallOffScale[4];
float u_SpotLightAngleScale[4];
float xw_SpotFallOffEnd(int k) { return u_SpotLightFallOffEnd[k]; }
float xw_SpotFallOffScale(int k) { return u_SpotLightFallOffScale[k]; }
float xw_SpotAngleScale(int k) { return u_SpotLightAngleScale[k]; }
#else
float xw_SpotFallOffEnd(int k) { return 0.0; }
float xw_SpotFallOffScale(int k) { return 0.0; }
float xw_SpotAngleScale(int k) { return 0.0; }
#endif
#if XWD_PROF_MAX_USER_UNIFORM > 0
float4 u_UserUniform[XWD_PROF_MAX_USER_UNIFORM];
#endif
#if XWD_OPT_TEX_USER1 >= 0
float u_TexUser1Param;
#endif
#if XWD_OPT_TEX_USER2 >= 0
float u_TexUser2Param;
#endif
#if XWD_OPT_TEX_USER3 >= 0
float u_TexUser3Param;
#endif
#if XWD_OPT_TEX_USER4 >= 0
float u_TexUser4Param;
#endif
#if XWD_OPT_TEX_USER5 >= 0
float u_TexUser5Param;
#endif
#if XWD_OPT_TEX_USER6 >= 0
float u_TexUser6Param;
#endif
#if XWD_OPT_TEX_USER7 >= 0
float u_TexUser7Param;
#endif
#if XWD_OPT_TEX_USER8 >= 0
float u_TexUser8Param;
#endif

#if XWD_OPT_MAX_TEXMAP > 0
float2 xw_TexCoordSet(VS_INPUT input, int set) {
#if XWD_OPT_MAX_TEXCOORD > 1
    if (set == 1) return input.TexCoord1;
#endif
#if XWD_OPT_MAX_TEXCOORD > 2
    if (set == 2) return input.TexCoord2;
#endif
#if XWD_OPT_MAX_TEXCOORD > 3
    if (set >= 3) return input.TexCoord3;
#endif
#if XWD_OPT_MAX_TEXCOORD > 0
    return input.TexCoord0;
#else
    return float2(0.0, 0.0);
#endif
}

// A map's coordinates through its stage's texture matrix: a coordinate set as (u, v, 1, 0),
// -1 a sphere map from the eye-space reflection, -2 the eye-space position (projected).
float4 xw_MapCoord(VS_INPUT input, int set, int stage, float4 eye, float3 n) {
    if (set == -2) return mul(eye, u_TextureMatrix[stage]);
    float2 uv;
    if (set == -1) {
        float3 r = reflect(normalize(eye.xyz), n);
        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
        uv = m > 0.0 ? r.xy / m + 0.5 : float2(0.5, 0.5);
    } else {
        uv = xw_TexCoordSet(input, set);
    }
    return mul(float4(uv, 1.0, 0.0), u_TextureMatrix[stage]);
}
#endif
#if XW_LIGHTS > 0 && XWD_OPT_LIGHTING

// Lights [first, first + count) of one class (0 parallel, 1 point, 2 spot) at the eye-space
// point p with normal n; classIndex0 is the first light's index within its class.
void xw_AddLights(int first, int count, int lightClass, int classIndex0, float3 p, float3 n, float3 viewDir,
                  float3 materialDiffuse, inout float3 diffuse, inout float3 specular) {
    for (int i = 0; i < count; ++i) {
        int index = first + i;
        if (index >= XW_LIGHT_BLOCKS) break;
        float3 l;
        float attenuation = 1.0;
        if (lightClass == 0) {
            l = normalize(u_LightSource[index].position.xyz);
        } else {
            float3 toLight = u_LightSource[index].position.xyz - p;
            float d = length(toLight);
            l = d > 0.0 ? toLight / d : float3(0.0, 0.0, 1.0);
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

VS_OUTPUT main(VS_INPUT input) {
    VS_OUTPUT output;
    float3 normal = float3(0.0, 0.0, 1.0);
    float3 tangent = float3(1.0, 0.0, 0.0);
    float3 binormal = float3(0.0, 1.0, 0.0);
#if XWD_OPT_VTX_OBJECT_SPACE_NORMAL && XWD_OPT_VTX_REVERSE_TANGENT
    tangent = float3(-1.0, 0.0, 0.0);
#endif
#if XWD_OPT_VTX_NORMAL && !XWD_OPT_VTX_OBJECT_SPACE_NORMAL
    normal = input.Normal;
#endif
#if XWD_OPT_TANGENT_SPACE && !XWD_OPT_VTX_OBJECT_SPACE_NORMAL
    tangent = input.Tangent;
    binormal = input.Binormal;
#endif
    float4 position = float4(input.Position, 1.0);
#if XWD_OPT_VTX_TFM_MODE == 0
    float4 eye = mul(position, u_ModelViewMatrix);
    output.Position = mul(position, u_ModelViewProjectionMatrix);
    float3 eyeNormal = mul(normal, u_NormalMatrix);
    float3 eyeTangent = mul(tangent, u_NormalMatrix);
    float3 eyeBinormal = mul(binormal, u_NormalMatrix);
#else
    float4 weights = float4(input.BlendWeight, 1.0 - input.BlendWeight.x - input.BlendWeight.y - input.BlendWeight.z);
#if XWD_OPT_VTX_TFM_MODE == 2
    int4 bones = (int4)(input.BlendIndices + 0.5);
#else
    int4 bones = int4(0, 1, 2, 3);
#endif
    float4 eye = float4(0.0, 0.0, 0.0, 0.0);
    float3 eyeNormal = float3(0.0, 0.0, 0.0);
    float3 eyeTangent = float3(0.0, 0.0, 0.0);
    float3 eyeBinormal = float3(0.0, 0.0, 0.0);
    for (int i = 0; i < 4; ++i) {
        int bone = clamp(bones[i], 0, 15);
        eye += weights[i] * mul(position, u_ModelViewBoneMatrix[bone]);
        float3x3 normalMatrix = u_ModelViewBoneNormalMatrix[bone];
        eyeNormal += weights[i] * mul(normal, normalMatrix);
        eyeTangent += weights[i] * mul(tangent, normalMatrix);
        eyeBinormal += weights[i] * mul(binormal, normalMatrix);
    }
    eye.w = 1.0;
    output.Position = mul(eye, u_ProjectionMatrix);
#endif
#if XWD_PROF_RESCALE_NORMAL
    eyeNormal *= u_NormalScale;
#endif
    if (length(eyeNormal) > 0.0) {
        eyeNormal = normalize(eyeNormal);
    } else {
        eyeNormal = float3(0.0, 0.0, 1.0);
    }
    output.EyePosition = eye;
    output.EyeNormal = eyeNormal;
    output.EyeTangent = eyeTangent;
    output.EyeBinormal = eyeBinormal;

#if XWD_OPT_VTX_COLOR
    float4 base = input.Color0;
#else
    float4 base = u_FrontMaterial.diffuse;
#endif
    output.Specular = float4(0.0, 0.0, 0.0, 0.0);
#if XWD_OPT_LIGHTING
    // Lights computed per pixel are left to the pixel stage, with the scene term.
    int fragParallel = min(XWD_OPT_NUM_FRAG_PARALLEL_LIGHT, u_NumParallelLight);
    int fragPoint = min(XWD_OPT_NUM_FRAG_POINT_LIGHT, u_NumPointLight);
    output.FragLights = float3(fragParallel, fragPoint, u_NumParallelLight);
#if XWD_OPT_FRAG_LIGHTING
    float3 diffuse = float3(0.0, 0.0, 0.0);
#else
    float3 diffuse = u_FrontLightModelProduct.rgb;
#endif
    float3 specular = float3(0.0, 0.0, 0.0);
#if XW_LIGHTS > 0
    float3 viewDir = -normalize(eye.xyz);
    // Vertex colours stand in for the material's diffuse colour.
    float3 materialDiffuse = base.rgb;
    xw_AddLights(fragParallel, u_NumParallelLight - fragParallel, 0, fragParallel, eye.xyz, eyeNormal, viewDir,
                 materialDiffuse, diffuse, specular);
    xw_AddLights(u_NumParallelLight + fragPoint, u_NumPointLight - fragPoint, 1, fragPoint, eye.xyz, eyeNormal, viewDir,
                 materialDiffuse, diffuse, specular);
    xw_AddLights(u_NumParallelLight + u_NumPointLight, u_NumSpotLight, 2, 0, eye.xyz, eyeNormal, viewDir,
                 materialDiffuse, diffuse, specular);
#endif
    output.Color = float4(diffuse, base.a);
    output.Specular = float4(specular, 0.0);
#else
    output.FragLights = float3(0.0, 0.0, 0.0);
    output.Color = base;
#endif
#if XWD_OPT_VTX_COLOR_SPECULAR
    output.Specular.rgb += input.Color1.rgb;
#endif

#if XWD_PROF_FOG_MODEL && !XWD_PROF_FRAG_FOG
#if XWD_PROF_DISTANCE_FOG
    float fogDistance = length(eye.xyz);
#else
    float fogDistance = -eye.z;
#endif
#if XWD_PROF_FOG_MODEL == 2
    output.FogFactor = clamp(exp(-u_Fog.density * fogDistance), 0.0, 1.0);
#elif XWD_PROF_FOG_MODEL == 3
    output.FogFactor = clamp(exp(-pow(u_Fog.density * fogDistance, 2.0)), 0.0, 1.0);
#else
    output.FogFactor = clamp((u_Fog.end - fogDistance) * u_Fog.scale, 0.0, 1.0);
#endif
#else
    output.FogFactor = 1.0;
#endif
#if XWD_OPT_TEX_NORMAL >= 0
    output.TexNormal = xw_MapCoord(input, XWD_OPT_TEXCOORD_NORMAL, XWD_OPT_TEX_NORMAL, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_BASE >= 0
    output.TexBase = xw_MapCoord(input, XWD_OPT_TEXCOORD_BASE, XWD_OPT_TEX_BASE, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_DECAL >= 0
    output.TexDecal = xw_MapCoord(input, XWD_OPT_TEXCOORD_DECAL, XWD_OPT_TEX_DECAL, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_DECAL2 >= 0
    output.TexDecal2 = xw_MapCoord(input, XWD_OPT_TEXCOORD_DECAL2, XWD_OPT_TEX_DECAL2, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_DECAL3 >= 0
    output.TexDecal3 = xw_MapCoord(input, XWD_OPT_TEXCOORD_DECAL3, XWD_OPT_TEX_DECAL3, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_SPECULAR >= 0
    output.TexSpecular = xw_MapCoord(input, XWD_OPT_TEXCOORD_SPECULAR, XWD_OPT_TEX_SPECULAR, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_SHININESS >= 0
    output.TexShininess = xw_MapCoord(input, XWD_OPT_TEXCOORD_SHININESS, XWD_OPT_TEX_SHININESS, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_ENVMASK >= 0
    output.TexEnvMask = xw_MapCoord(input, XWD_OPT_TEXCOORD_ENVMASK, XWD_OPT_TEX_ENVMASK, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_MODULATE >= 0
    output.TexModulate = xw_MapCoord(input, XWD_OPT_TEXCOORD_MODULATE, XWD_OPT_TEX_MODULATE, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_ADD >= 0
    output.TexAdd = xw_MapCoord(input, XWD_OPT_TEXCOORD_ADD, XWD_OPT_TEX_ADD, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_OPACITY >= 0
    output.TexOpacity = xw_MapCoord(input, XWD_OPT_TEXCOORD_OPACITY, XWD_OPT_TEX_OPACITY, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER1 >= 0
    output.TexUser1 = xw_MapCoord(input, XWD_OPT_TEXCOORD_USER1, XWD_OPT_TEX_USER1, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER2 >= 0
    output.TexUser2 = xw_MapCoord(input, XWD_OPT_TEXCOORD_USER2, XWD_OPT_TEX_USER2, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER3 >= 0
    output.TexUser3 = xw_MapCoord(input, XWD_OPT_TEXCOORD_USER3, XWD_OPT_TEX_USER3, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER4 >= 0
    output.TexUser4 = xw_MapCoord(input, XWD_OPT_TEXCOORD_USER4, XWD_OPT_TEX_USER4, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER5 >= 0
    output.TexUser5 = xw_MapCoord(input, XWD_OPT_TEXCOORD_USER5, XWD_OPT_TEX_USER5, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER6 >= 0
    output.TexUser6 = xw_MapCoord(input, XWD_OPT_TEXCOORD_USER6, XWD_OPT_TEX_USER6, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER7 >= 0
    output.TexUser7 = xw_MapCoord(input, XWD_OPT_TEXCOORD_USER7, XWD_OPT_TEX_USER7, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_USER8 >= 0
    output.TexUser8 = xw_MapCoord(input, XWD_OPT_TEXCOORD_USER8, XWD_OPT_TEX_USER8, eye, eyeNormal);
#endif
#if XWD_OPT_TEX_SHADOW >= 0
    output.TexShadow = mul(eye, u_TextureMatrix[XWD_OPT_TEX_SHADOW]);
#endif
#if XWD_OPT_TEX_SHADOW2 >= 0
    output.TexShadow2 = mul(eye, u_TextureMatrix[XWD_OPT_TEX_SHADOW2]);
#endif
    return output;
}
