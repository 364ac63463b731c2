#include "xw/object/xw_vertex_components.h"

uint32_t xwGetPositionSize(uint32_t format) {
    return (format & XW_FORMAT_POSITION) ? 12 : 0;
}
uint32_t xwGetWeightsSize(uint32_t format) {
    if (!xwFormatIsSkinned(format)) return 0;
    return (format & XW_FORMAT_WEIGHTS_PACKED) ? 4 : 12;
}
uint32_t xwGetBlendIndicesSize(uint32_t format) {
    return xwFormatIsSkinned(format) && (format & XW_FORMAT_BLEND_INDICES) ? 4 : 0;
}
uint32_t xwGetNormalSize(uint32_t format) {
    if (format & XW_FORMAT_NORMAL) return 12;
    return (format & XW_FORMAT_NORMAL_PACKED) ? 4 : 0;
}
uint32_t xwGetColor0Size(uint32_t format) {
    return (format & XW_FORMAT_COLOR0) ? 4 : 0;
}
uint32_t xwGetColor1Size(uint32_t format) {
    return (format & XW_FORMAT_COLOR1) ? 4 : 0;
}
uint32_t xwGetTexCoordSize(uint32_t format) {
    const uint32_t sets = (format & XW_FORMAT_UV_SET_MASK) >> 16;
    if (sets < 1 || sets > 4) return 0;
    const uint32_t encoding = format & XW_FORMAT_UV_ENCODING_MASK;
    if (encoding == 0) return sets * 8;
    return encoding == XW_FORMAT_UV_HALF ? sets * 4 : 0;
}
uint32_t xwGetTangentSize(uint32_t format) {
    if (format & XW_FORMAT_TANGENT) return 12;
    return (format & XW_FORMAT_TANGENT_PACKED) ? 4 : 0;
}
uint32_t xwGetBinormalSize(uint32_t format) {
    if (format & XW_FORMAT_BINORMAL) return 12;
    return (format & XW_FORMAT_BINORMAL_PACKED) ? 4 : 0;
}

uint32_t xwGetPositionOffset(uint32_t) {
    return 0;
}
uint32_t xwGetWeightsOffset(uint32_t format) {
    return xwGetPositionSize(format);
}
uint32_t xwGetBlendIndicesOffset(uint32_t format) {
    return xwGetWeightsOffset(format) + xwGetWeightsSize(format);
}
uint32_t xwGetNormalOffset(uint32_t format) {
    return xwGetBlendIndicesOffset(format) + xwGetBlendIndicesSize(format);
}
uint32_t xwGetColor0Offset(uint32_t format) {
    return xwGetNormalOffset(format) + xwGetNormalSize(format);
}
uint32_t xwGetColor1Offset(uint32_t format) {
    return xwGetColor0Offset(format) + xwGetColor0Size(format);
}
uint32_t xwGetTexCoordOffset(uint32_t format) {
    return xwGetColor1Offset(format) + xwGetColor1Size(format);
}
uint32_t xwGetTangentOffset(uint32_t format) {
    return xwGetTexCoordOffset(format) + xwGetTexCoordSize(format);
}
uint32_t xwGetBinormalOffset(uint32_t format) {
    return xwGetTangentOffset(format) + xwGetTangentSize(format);
}
uint32_t xwGetVertexSize(uint32_t format) {
    return xwGetBinormalOffset(format) + xwGetBinormalSize(format);
}

uint32_t xwGetMorphPositionSize(uint32_t flags) {
    return (flags & XW_MORPH_POSITION) ? 12 : 0;
}
uint32_t xwGetMorphNormalSize(uint32_t flags) {
    return (flags & XW_MORPH_NORMAL) ? 12 : 0;
}
uint32_t xwGetMorphColor0Size(uint32_t flags) {
    return (flags & XW_MORPH_COLOR0) ? 4 : 0;
}
uint32_t xwGetMorphColor1Size(uint32_t flags) {
    return (flags & XW_MORPH_COLOR1) ? 4 : 0;
}
uint32_t xwGetMorphTexCoordSize(uint32_t flags, int32_t set) {
    if (set < 0 || set > 3) return 0;
    return (flags & (XW_MORPH_TEXCOORD0 << set)) ? 8 : 0;
}
uint32_t xwGetMorphTangentSize(uint32_t flags) {
    return (flags & XW_MORPH_TANGENT) ? 12 : 0;
}
uint32_t xwGetMorphBinormalSize(uint32_t flags) {
    return (flags & XW_MORPH_BINORMAL) ? 12 : 0;
}

uint32_t xwGetMorphPositionOffset(uint32_t) {
    return 0;
}
uint32_t xwGetMorphNormalOffset(uint32_t flags) {
    return xwGetMorphPositionSize(flags);
}
uint32_t xwGetMorphColor0Offset(uint32_t flags) {
    return xwGetMorphNormalOffset(flags) + xwGetMorphNormalSize(flags);
}
uint32_t xwGetMorphColor1Offset(uint32_t flags) {
    return xwGetMorphColor0Offset(flags) + xwGetMorphColor0Size(flags);
}
uint32_t xwGetMorphTexCoordOffset(uint32_t flags, int32_t set) {
    uint32_t offset = xwGetMorphColor1Offset(flags) + xwGetMorphColor1Size(flags);
    for (int32_t s = 0; s < set && s < 4; ++s) offset += xwGetMorphTexCoordSize(flags, s);
    return offset;
}
uint32_t xwGetMorphTangentOffset(uint32_t flags) {
    return xwGetMorphTexCoordOffset(flags, 4);
}
uint32_t xwGetMorphBinormalOffset(uint32_t flags) {
    return xwGetMorphTangentOffset(flags) + xwGetMorphTangentSize(flags);
}
uint32_t xwGetMorphVertexSize(uint32_t flags) {
    return xwGetMorphBinormalOffset(flags) + xwGetMorphBinormalSize(flags);
}

namespace {
float SignedTenBits(uint32_t field) {
    const int32_t v = (field & 0x200) ? static_cast<int32_t>(field) - 1024 : static_cast<int32_t>(field);
    return static_cast<float>(v) / 511.0f;
}
}  // namespace

void xwUnpackVector(float out[3], uint32_t packed) {
    out[0] = SignedTenBits(packed & 0x3FF);
    out[1] = SignedTenBits((packed >> 10) & 0x3FF);
    out[2] = SignedTenBits((packed >> 20) & 0x3FF);
}

void xwUnpackVectorEncoded(float out[3], uint32_t packed, int32_t encoding) {
    if (encoding == 0) xwUnpackVector(out, packed);
}

void xwUnpackColor(float out[4], uint32_t color) {
    out[0] = static_cast<float>((color >> 16) & 255) / 255.0f;
    out[1] = static_cast<float>((color >> 8) & 255) / 255.0f;
    out[2] = static_cast<float>(color & 255) / 255.0f;
    out[3] = static_cast<float>(color >> 24) / 255.0f;
}

void xwBlendFloatArrays(float* out, const float* a, float wa, const float* b, float wb, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out[i] = wa * a[i] + wb * b[i];
}
