// Blending morph targets into a morph working copy: every morphed vertex array is rebuilt from
// the base object, the weighted target contributions are added, direction vectors are optionally
// renormalised and the result is uploaded into the array's vertex buffer.
#pragma once

#include <cstdint>

struct XwObject;
struct XwVertexArray;
struct XwMorphTargetArray;
struct XwMorphTargetSet;

// Component mask of a blend (the parts argument).
inline constexpr uint32_t XW_BLEND_POSITIONS = 0x1;
inline constexpr uint32_t XW_BLEND_NORMALS = 0x2;
inline constexpr uint32_t XW_BLEND_TANGENTS = 0x4;
inline constexpr uint32_t XW_BLEND_BINORMALS = 0x8;
inline constexpr uint32_t XW_BLEND_COLOR0 = 0x10;
inline constexpr uint32_t XW_BLEND_COLOR1 = 0x20;
inline constexpr uint32_t XW_BLEND_TEXCOORD0 = 0x40;  // sets 1..3 at 0x80, 0x100, 0x200
inline constexpr uint32_t XW_BLEND_RENORMALIZE_NORMALS = 0x400;
inline constexpr uint32_t XW_BLEND_RENORMALIZE_TANGENTS = 0x800;
inline constexpr uint32_t XW_BLEND_RENORMALIZE_BINORMALS = 0x1000;
// Every component, no renormalisation: what the scene layer and the effect runtime pass.
inline constexpr uint32_t XW_BLEND_ALL_COMPONENTS = 1023;

// Blends every vertex array of the working copy that is not the base object's own array; returns
// the base object's vertex-array count. A target walks at most the working array's vertices.
int32_t xwBlendMorphTargets(XwObject* work, const XwObject* base, const XwMorphTargetSet* targets,
                            const float* weights, uint32_t parts);

// Per-component blends of one target array into one work array: w, b and t point at the first
// vertex's component in the work, base and target data.
void xwBlendMorphPositions(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                           uint8_t* w, const uint8_t* b, const uint8_t* t, float weight);
void xwBlendMorphNormals(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                         uint8_t* w, const uint8_t* b, const uint8_t* t, float weight);
void xwBlendMorphTangents(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                          uint8_t* w, const uint8_t* b, const uint8_t* t, float weight);
void xwBlendMorphBinormals(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                           uint8_t* w, const uint8_t* b, const uint8_t* t, float weight);
void xwBlendMorphColor0(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                        uint8_t* w, const uint8_t* b, const uint8_t* t, float weight);
void xwBlendMorphColor1(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                        uint8_t* w, const uint8_t* b, const uint8_t* t, float weight);
void xwBlendMorphTexCoords(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                           uint8_t* w, const uint8_t* b, const uint8_t* t, float weight);
// Renormalises the work array's normals, tangents or binormals (a zero vector stays zero).
void xwRenormalizeMorphNormals(XwVertexArray* work);
void xwRenormalizeMorphTangents(XwVertexArray* work);
void xwRenormalizeMorphBinormals(XwVertexArray* work);
