// The default material hook and its parts: render flags, colours and blend states of a model
// material turned into device state, with a cache that lets consecutive sub-meshes of one material
// cost nothing; the global colour overrides and forced blend mode; and the material records the
// standard shader's uniforms read (colours per side, shadow-stage colours, second projection).
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwBlendState;
struct XwDrawState;
struct XwMaterialColors;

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
void xwApplyMaterialFlags(const XwDrawState* draw, uint32_t renderFlags);
// side 0 front (back := default record), 1 back (front := default), 2 both.
void xwApplyMaterialColors(int32_t side, const XwDrawState* draw, const XwMaterialColors* colors);
void xwApplyBlendState(const XwDrawState* draw, const XwBlendState* blend);
// The states of the debug draws: no fog, depth writes and test (less-or-equal), all colour
// writes, source-alpha blending factors, no alpha test. Blending itself is left as it is.
void xwSetFixedDrawStates();
// Forgets the applied flags, colour block and blend block: the next material applies in full.
void xwResetMaterialCache();
// The number of texture stages the last applied material bound.
int32_t xwGetMaterialStageCount();

// The side of the last colour application (0 front, 1 back, 2 both).
int32_t xwGetMaterialSide();
// A colour block rebuilt from the back record (side 1) or the front record (any other side).
void xwGetMaterialColors(int32_t side, XwMaterialColors* out);

// Colour overrides, each used under its draw-mode bit: mode 1 set, 2 add, 3 multiply, other off.
void xwSetAmbientOverride(int32_t mode, float r, float g, float b);
void xwSetDiffuseOverride(int32_t mode, float r, float g, float b);
void xwSetAlphaOverride(int32_t mode, float alpha);
inline void xwSetOverrideColorA(int32_t mode, float r, float g, float b) { xwSetDiffuseOverride(mode, r, g, b); }
inline void xwSetOverrideColorB(int32_t mode, float r, float g, float b) { xwSetAmbientOverride(mode, r, g, b); }
inline void xwSetOverrideAlpha(int32_t mode, float alpha) { xwSetAlphaOverride(mode, alpha); }
void xwSetSpecularOverride(int32_t mode, float r, float g, float b);
// Blending under draw-mode bit 0x2000000: 0 alpha, 1 additive, 2 subtractive, other keeps factors.
void xwSetForcedBlendMode(int32_t mode);

// The texture kinds a draw may use: all 20 unless the draw options leave some out (bit 10
// normal map, 11 specular, 12 shininess, 13 dual paraboloid, 14 environment mask, 15 modulate,
// 16 add, 17 opacity, 18..25 user maps 1..8; base and decals always stay).
uint32_t xwGetTextureKindMask(uint32_t drawMode, uint32_t drawOptions);
