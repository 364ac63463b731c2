// The material code's records that the standard shader's uniforms read: the material colour
// records prepared for the shader, the shadow-stage colours and the second texture projection
// matrix; and the default material hook.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwDrawState;

// One side's colours as the shader receives them.
struct XwMaterialUniforms {
    float m_Diffuse[4];
    float m_Ambient[4];
    float m_Specular[4];
    float m_Emission[4];
    float m_Shininess;
    uint32_t m_Zero[3];
};
static_assert(sizeof(XwMaterialUniforms) == 80);

// side 0 front, 1 back. Initially every colour (0, 0, 0, 1) and shininess 1.
XwMaterialUniforms* xwGetMaterialUniforms(int32_t side);
// The shadow colour (three floats) of shadow-map slot 0 or 1.
const float* xwGetShadowStageColor(int32_t slot);
void xwSetShadowStageColor(int32_t slot, float x, float y, float z);
// The matrix the shader's dual-paraboloid uniform receives (identity initially).
void xwSetTextureProjection2(const XwMatrix* matrix);
const XwMatrix* xwGetTextureProjection2();

// The default material hook: applies the draw state's material to the device; 1 always.
int32_t xwApplyMaterial(XwDrawState* draw);

// The texture kinds a draw may use: all 20 unless the draw options leave some out (bit 10
// normal map, 11 specular, 12 shininess, 13 dual paraboloid, 14 environment mask, 15 modulate,
// 16 add, 17 opacity, 18..25 user maps 1..8; base and decals always stay).
uint32_t xwGetTextureKindMask(uint32_t drawMode, uint32_t drawOptions);
