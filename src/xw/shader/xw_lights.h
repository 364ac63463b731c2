// The eight light slots the game fills and the eye-space light table the standard shader's
// uniforms receive (rebuilt by xwUpdateLights after a light or the view changed).
//
// Light description (input of xwSetLight, little-endian; byte 0 is not read):
//   4 colour RGBA (4 x f32)   20 intensity (f32)   then by kind, from byte 24:
//   1  direction (3 f32)                                                        36 bytes
//   2  position (3 f32), fall-off start, end                                    44
//   4  position, target (3 f32 each), inner, outer cone (i32 angles), start, end 64
//   8  position, order (i32), angles (3 i32), inner, outer cone, start, end      68
//   16 position, target, extra1, extra2 (f32), start, end                        68
//   32 position, order, angles, extra1, extra2, start, end                       68
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

inline constexpr int32_t kXwLightSlots = 8;
inline constexpr int32_t kXwLightsPerClass = 4;
inline constexpr int32_t kXwEyeLights = 3 * kXwLightsPerClass;

struct XwLightSlot {
    int32_t m_Enabled;
    int32_t m_Kind;  // 1 parallel, 2 point, 4 spot at a target, 8 rotated spot, 16 parallel at a target, 32 rotated parallel
    float m_Position[3];
    float m_Direction[3];
    float m_Color[4];
    float m_Target[3];
    int32_t m_Rotation[3];
    int32_t m_RotationOrder;  // 0, 1 or 4
    float m_Intensity;
    float m_Extra[2];
    float m_FallOffStart;
    float m_FallOffEnd;
    int32_t m_AttenuationMode;
    float m_Diffuse[4];
    float m_Specular[4];
    float m_Ambient[4];
    float m_EyePosition[3];
    float m_EyeDirection[4];  // the fourth word holds the fall-off end
    float m_SpotExponent;
    float m_Attenuation[3];  // constant, linear, quadratic
    float m_InnerAngle;      // radians
    float m_OuterAngle;
};

// One entry of the eye-space table, laid out like the shader's light structure.
struct XwEyeLight {
    float m_Ambient[4], m_Diffuse[4], m_Specular[4], m_Position[4], m_HalfVector[4], m_SpotDirection[4];
    float m_SpotExponent, m_SpotCutoff, m_SpotCosCutoff;
    float m_ConstantAttenuation, m_LinearAttenuation, m_QuadraticAttenuation;
};

struct XwEyeLightTable {
    XwEyeLight m_Lights[kXwEyeLights];  // parallel class, then points, then spot class
    int32_t m_ParallelCount, m_PointCount, m_SpotCount;
    float m_PointFallOffEnd[kXwLightsPerClass], m_PointFallOffScale[kXwLightsPerClass];
    float m_SpotFallOffEnd[kXwLightsPerClass], m_SpotFallOffScale[kXwLightsPerClass];
    float m_SpotAngleScale[kXwLightsPerClass];
    XwMatrix m_View;
};

void xwInitLights();
const XwLightSlot* xwGetLightSlot(int32_t slot);
const XwEyeLightTable* xwGetEyeLights();
// Changes whenever the eye-space table does (an update that rebuilds the same table keeps it).
uint64_t xwGetEyeLightsGeneration();
const float* xwGetSceneAmbient();  // RGBA

int32_t xwGetLightDescSize(int32_t kind);
void xwSetLight(int32_t slot, const void* description, int32_t kind);
void xwEnableLight(int32_t slot, int32_t on);
void xwSetLightType(int32_t slot, int32_t kind);
void xwSetLightPosition(int32_t slot, float x, float y, float z);
void xwSetLightDirection(int32_t slot, float x, float y, float z);
void xwSetLightTarget(int32_t slot, float x, float y, float z);
void xwSetLightColor(int32_t slot, float r, float g, float b);
void xwSetLightColorAlpha(int32_t slot, float a);
void xwSetLightIntensity(int32_t slot, float intensity);
void xwSetLightRotation(int32_t slot, int32_t order, int32_t x, int32_t y, int32_t z);
void xwSetLightAux(int32_t slot, float a, float b);
void xwSetLightDiffuse(int32_t slot, float r, float g, float b, float a);
void xwSetLightSpecular(int32_t slot, float r, float g, float b, float a);
void xwSetLightAmbient(int32_t slot, float r, float g, float b, float a);
void xwSetLightAttenuation(int32_t slot, float constant, float linear, float quadratic);
void xwSetLightFallOff(int32_t slot, float start, float end);
// Cone angles in 16-bit angle units.
void xwSetLightSpot(int32_t slot, int32_t innerAngle, int32_t outerAngle, float exponent);
void xwSetLightSpotHalfAngles(int32_t slot, int32_t inner, int32_t outer);
void xwSetSceneAmbient(float r, float g, float b);
void xwSetLightViewMatrix(const XwMatrix* matrix);
void xwUpdateLights();
inline void xwSetEyeMatrix(const XwMatrix* matrix) { xwSetLightViewMatrix(matrix); }
inline void xwPrepareLights() { xwUpdateLights(); }

// Description initialisers (colour RGBA, vectors of 3 floats, angles in 16-bit units).
void xwInitParallelLight(void* desc, const float* colour, float intensity, const float* direction);
void xwInitPointLight(void* desc, const float* colour, float intensity, const float* position, float fallOffStart,
                      float fallOffEnd);
void xwInitSpotLight(void* desc, const float* colour, float intensity, const float* position, const float* target,
                     int32_t innerAngle, int32_t outerAngle, float fallOffStart, float fallOffEnd);
void xwInitSpotLightByAngles(void* desc, const float* colour, float intensity, const float* position, int32_t order,
                             const int32_t* angles, int32_t outerAngle, int32_t innerAngle, float fallOffStart,
                             float fallOffEnd);
void xwInitTargetParallelLight(void* desc, const float* colour, float intensity, const float* position,
                               const float* target, float extra1, float extra2, float fallOffStart, float fallOffEnd);
void xwInitRotatedParallelLight(void* desc, const float* colour, float intensity, const float* position,
                                int32_t order, const int32_t* angles, float extra1, float extra2, float fallOffStart,
                                float fallOffEnd);
