// Binding standard shader variants for a draw and uploading their uniforms: matrices, lights,
// fog, material colours, texture levels and user vectors. A uniform a variant lacks (or whose
// register count is 0) has a null handle and is skipped.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"
#include "xw/shader/xw_shader_key.h"
#include "xw/shader/xw_shader_program.h"

struct XwDrawState;

inline constexpr int32_t kXwUserUniforms = 256;

// Fills the handle set of a filed variant.
void xwLookupUniforms(XwShaderProgram* program, const XwShaderFeatures* features);

// mode 0 palette draws, 1 world-matrix draws (rigid transform).
void xwBindMeshShader(const XwDrawState* draw, int32_t mode);
void xwBindPrimShader(int32_t lighting, int32_t normal, int32_t colour, int32_t textured, int32_t coordMode,
                      int32_t userTexture, int32_t fogOff);
void xwBindVertexTypeShader(int32_t lighting, int32_t normal, int32_t colour, int32_t textured, int32_t coordMode);
void xwBindTexturedShader(int32_t textured);
void xwBindStoredShader();
void xwBindFallbackShader();

void xwSetPrimFogOff();
void xwSetPrimFogOn();
int32_t xwGetPrimFogOff();
// World matrix of the transform state; re-uploads the matrices of the program on the device.
void xwSetModelMatrix(const XwMatrix* matrix);
void xwSetUserUniform(int32_t index, float x, float y, float z, float w);
const XwVector4* xwGetUserUniforms();

// The default material of switch-built variants.
void xwSetPrimMaterial(const float* diffuse, const float* ambient, float specularGrey);
void xwGetPrimMaterial(float* diffuse, float* ambient, float* specularGrey);
// The program last set on the device by a bind, or null (fallback missing, or none yet).
XwShaderProgram* xwGetDeviceShaderProgram();
// Prim material, fog switch, user vectors and the device program back to their start values.
void xwResetShaderUniformState();
// The uploads kept for the filed variants are made again, and none is taken as held by the
// device (their tables were released).
void xwForgetUploadImages();
