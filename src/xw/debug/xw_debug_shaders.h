// The standard shader variants of the mesh debug draws: unlit, untextured, one per debug kind
// (0 the colour of the uploaded material record, 1 the vertex colour) and skinning kind (0 rigid,
// 1 skinned, 2 skinned with blend indices).
#pragma once

#include <cstdint>

#include "xw/debug/xw_debug_colours.h"
#include "xw/shader/xw_shader_key.h"

struct XwShaderProgram;

inline constexpr int32_t kXwDebugMaterialColour = 0;
inline constexpr int32_t kXwDebugVertexColour = 1;

void xwDebugShaderFeatures(XwShaderFeatures* features, int32_t debugKind, int32_t skinningKind);
// Requests the six debug variants (kind 0 then 1, each with skinning kind 0, 1, 2); the default
// variant requests include them. -1 when a request fails, else the last entry's index.
int32_t xwRequestDebugShaders();
// 0 when the group draws rigid (flag 0x100) or the format is not skinned, 2 with blend indices,
// else 1.
int32_t xwDebugSkinningKind(uint32_t groupFlags, uint32_t vertexFormat);
// Binds the variant and uploads the current matrices; when it is not available, both shaders
// are unbound and the answer is null.
XwShaderProgram* xwBindDebugShader(int32_t debugKind, int32_t skinningKind);
// The material colour record the kind-0 variant draws with: ambient and diffuse the colour.
void xwDebugUploadColour(const XwShaderProgram* program, const XwDebugColour& colour);
