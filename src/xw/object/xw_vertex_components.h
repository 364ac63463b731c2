// Byte offsets of the components inside a model vertex (the vertex format word of XwVertexArray)
// and inside an unpacked morph-target vertex, and the decoding of packed vectors and colours.
//
// Model vertex, in order (each present only when its bits say so):
//   position 0x1 (12) | weights, skinned only (bits 12..15 == 7): 4 with 0x800 else 12 |
//   blend indices, skinned only: 4 with 0x400 | normal 0x2 (12) or 0x4 (4) | colour 0 0x8 (4) |
//   colour 1 0x10 (4) | texture coordinates: sets (bits 16..19, 1..4) x 8 (encoding bits 20..21
//   == 0) or x 4 (== 3), else none | tangent 0x40 (12) or 0x80 (4) | binormal 0x100 (12) or 0x200 (4)
// Morph-target vertex, in order: position 0x3 (12), normal 0xc (12), colour 0 0x100 (4),
//   colour 1 0x200 (4), texture sets 0x10000..0x80000 (8 each), tangent 0x300000 (12),
//   binormal 0xc00000 (12).
#pragma once

#include <cstdint>

inline constexpr uint32_t XW_FORMAT_POSITION = 0x1;
inline constexpr uint32_t XW_FORMAT_NORMAL = 0x2;
inline constexpr uint32_t XW_FORMAT_NORMAL_PACKED = 0x4;
inline constexpr uint32_t XW_FORMAT_COLOR0 = 0x8;
inline constexpr uint32_t XW_FORMAT_COLOR1 = 0x10;
inline constexpr uint32_t XW_FORMAT_TANGENT = 0x40;
inline constexpr uint32_t XW_FORMAT_TANGENT_PACKED = 0x80;
inline constexpr uint32_t XW_FORMAT_BINORMAL = 0x100;
inline constexpr uint32_t XW_FORMAT_BINORMAL_PACKED = 0x200;
inline constexpr uint32_t XW_FORMAT_BLEND_INDICES = 0x400;
inline constexpr uint32_t XW_FORMAT_WEIGHTS_PACKED = 0x800;
inline constexpr uint32_t XW_FORMAT_SKIN_MASK = 0xF000;
inline constexpr uint32_t XW_FORMAT_SKINNED = 0x7000;
inline constexpr uint32_t XW_FORMAT_UV_SET_MASK = 0xF0000;
inline constexpr uint32_t XW_FORMAT_UV_ENCODING_MASK = 0x300000;
inline constexpr uint32_t XW_FORMAT_UV_HALF = 0x300000;
inline constexpr uint32_t XW_FORMAT_OBJECT_SPACE_NORMALS = 0x40000000;
inline constexpr uint32_t XW_FORMAT_REVERSED_TANGENT = 0x10000000;

inline bool xwFormatIsSkinned(uint32_t format) {
    return (format & XW_FORMAT_SKIN_MASK) == XW_FORMAT_SKINNED;
}

uint32_t xwGetPositionSize(uint32_t format);
uint32_t xwGetWeightsSize(uint32_t format);
uint32_t xwGetBlendIndicesSize(uint32_t format);
uint32_t xwGetNormalSize(uint32_t format);
uint32_t xwGetColor0Size(uint32_t format);
uint32_t xwGetColor1Size(uint32_t format);
uint32_t xwGetTexCoordSize(uint32_t format);
uint32_t xwGetTangentSize(uint32_t format);
uint32_t xwGetBinormalSize(uint32_t format);

uint32_t xwGetPositionOffset(uint32_t format);
uint32_t xwGetWeightsOffset(uint32_t format);
uint32_t xwGetBlendIndicesOffset(uint32_t format);
uint32_t xwGetNormalOffset(uint32_t format);
uint32_t xwGetColor0Offset(uint32_t format);
uint32_t xwGetColor1Offset(uint32_t format);
uint32_t xwGetTexCoordOffset(uint32_t format);
uint32_t xwGetTangentOffset(uint32_t format);
uint32_t xwGetBinormalOffset(uint32_t format);
// The bytes of every component the format carries.
uint32_t xwGetVertexSize(uint32_t format);

// Morph-target component flags.
inline constexpr uint32_t XW_MORPH_POSITION = 0x3;
inline constexpr uint32_t XW_MORPH_NORMAL = 0xC;
inline constexpr uint32_t XW_MORPH_COLOR0 = 0x100;
inline constexpr uint32_t XW_MORPH_COLOR1 = 0x200;
inline constexpr uint32_t XW_MORPH_TEXCOORD0 = 0x10000;
inline constexpr uint32_t XW_MORPH_TANGENT = 0x300000;
inline constexpr uint32_t XW_MORPH_BINORMAL = 0xC00000;

uint32_t xwGetMorphPositionSize(uint32_t flags);
uint32_t xwGetMorphNormalSize(uint32_t flags);
uint32_t xwGetMorphColor0Size(uint32_t flags);
uint32_t xwGetMorphColor1Size(uint32_t flags);
// set 0..3; 0 for any other set.
uint32_t xwGetMorphTexCoordSize(uint32_t flags, int32_t set);
uint32_t xwGetMorphTangentSize(uint32_t flags);
uint32_t xwGetMorphBinormalSize(uint32_t flags);

uint32_t xwGetMorphPositionOffset(uint32_t flags);
uint32_t xwGetMorphNormalOffset(uint32_t flags);
uint32_t xwGetMorphColor0Offset(uint32_t flags);
uint32_t xwGetMorphColor1Offset(uint32_t flags);
uint32_t xwGetMorphTexCoordOffset(uint32_t flags, int32_t set);
uint32_t xwGetMorphTangentOffset(uint32_t flags);
uint32_t xwGetMorphBinormalOffset(uint32_t flags);
uint32_t xwGetMorphVertexSize(uint32_t flags);

// Three signed 10-bit fields (x bits 0..9, y 10..19, z 20..29), each divided by 511.
void xwUnpackVector(float out[3], uint32_t packed);
// Decodes encoding 0 (the form above); any other encoding leaves out untouched.
void xwUnpackVectorEncoded(float out[3], uint32_t packed, int32_t encoding);
// A8R8G8B8 into (r, g, b, a) / 255.
void xwUnpackColor(float out[4], uint32_t color);
// out[i] = wa * a[i] + wb * b[i].
void xwBlendFloatArrays(float* out, const float* a, float wa, const float* b, float wb, int32_t count);
