#include "xw/object/xw_vertex_components.h"

#include <gtest/gtest.h>

namespace {

TEST(XwVertexComponents, OffsetsOfModelFormats) {
    struct Case {
        uint32_t format;
        uint32_t weightsAt, indicesAt, normalAt, color0At, color1At, texCoordAt, tangentAt, binormalAt, size;
    };
    const Case cases[] = {
        // position, skinned float weights, blend indices, float normal: the normal at 28
        {0x7403, 12, 24, 28, 40, 40, 40, 40, 40, 40},
        // bits 12..15 not 7: no weights, no indices even with 0x400 and 0x800
        {0x3C03, 12, 12, 12, 24, 24, 24, 24, 24, 24},
        // packed weights and indices, packed normal, both colours, two float UV sets, tangent, binormal
        {0x7C00 | 0x1 | 0x4 | 0x8 | 0x10 | 0x20000 | 0x40 | 0x100, 12, 16, 20, 24, 28, 32, 48, 60, 72},
        // two half-float UV sets
        {0x1 | 0x20000 | 0x300000, 12, 12, 12, 12, 12, 12, 20, 20, 20},
        // encodings 0x100000 and 0x200000 carry no texture coordinates
        {0x1 | 0x10000 | 0x100000, 12, 12, 12, 12, 12, 12, 12, 12, 12},
        {0x1 | 0x40000 | 0x200000 | 0x80 | 0x200, 12, 12, 12, 12, 12, 12, 12, 16, 20},
        // a set count of 5 is none
        {0x1 | 0x50000, 12, 12, 12, 12, 12, 12, 12, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format);
        EXPECT_EQ(xwGetPositionOffset(c.format), 0u);
        EXPECT_EQ(xwGetWeightsOffset(c.format), c.weightsAt);
        EXPECT_EQ(xwGetBlendIndicesOffset(c.format), c.indicesAt);
        EXPECT_EQ(xwGetNormalOffset(c.format), c.normalAt);
        EXPECT_EQ(xwGetColor0Offset(c.format), c.color0At);
        EXPECT_EQ(xwGetColor1Offset(c.format), c.color1At);
        EXPECT_EQ(xwGetTexCoordOffset(c.format), c.texCoordAt);
        EXPECT_EQ(xwGetTangentOffset(c.format), c.tangentAt);
        EXPECT_EQ(xwGetBinormalOffset(c.format), c.binormalAt);
        EXPECT_EQ(xwGetVertexSize(c.format), c.size);
    }
}

TEST(XwVertexComponents, OffsetsOfMorphTargets) {
    const uint32_t all = XW_MORPH_POSITION | XW_MORPH_NORMAL | XW_MORPH_COLOR0 | XW_MORPH_COLOR1 | 0xF0000 |
                         XW_MORPH_TANGENT | XW_MORPH_BINORMAL;
    EXPECT_EQ(xwGetMorphNormalOffset(all), 12u);
    EXPECT_EQ(xwGetMorphColor0Offset(all), 24u);
    EXPECT_EQ(xwGetMorphColor1Offset(all), 28u);
    EXPECT_EQ(xwGetMorphTexCoordOffset(all, 0), 32u);
    EXPECT_EQ(xwGetMorphTexCoordOffset(all, 3), 56u);
    EXPECT_EQ(xwGetMorphTangentOffset(all), 64u);
    EXPECT_EQ(xwGetMorphBinormalOffset(all), 76u);
    EXPECT_EQ(xwGetMorphVertexSize(all), 88u);
    // Only the sets present count: set 2 alone sits right after the position.
    const uint32_t positionAndSet2 = XW_MORPH_POSITION | 0x40000;
    EXPECT_EQ(xwGetMorphTexCoordOffset(positionAndSet2, 2), 12u);
    EXPECT_EQ(xwGetMorphTexCoordSize(positionAndSet2, 1), 0u);
    EXPECT_EQ(xwGetMorphTexCoordSize(positionAndSet2, 4), 0u);
    EXPECT_EQ(xwGetMorphTangentOffset(positionAndSet2), 20u);
    // Either bit of a two-bit flag selects the component.
    EXPECT_EQ(xwGetMorphPositionSize(0x1), 12u);
    EXPECT_EQ(xwGetMorphBinormalSize(0x400000), 12u);
}

TEST(XwVertexComponents, PackedVectorsAndColours) {
    struct Case {
        uint32_t packed;
        float x, y, z;
    };
    const Case cases[] = {
        {0x000001FF, 1.0f, 0, 0},
        {0x00000200, -512.0f / 511.0f, 0, 0},
        {0x3FF00000, 0, 0, -1.0f / 511.0f},
        {0x0007FC00, 0, 511.0f / 511.0f, 0},
        {0xC0000000, 0, 0, 0},  // bits 30..31 are not part of the vector
    };
    for (const Case& c : cases) {
        float v[3] = {9, 9, 9};
        xwUnpackVector(v, c.packed);
        EXPECT_FLOAT_EQ(v[0], c.x) << std::hex << c.packed;
        EXPECT_FLOAT_EQ(v[1], c.y) << std::hex << c.packed;
        EXPECT_FLOAT_EQ(v[2], c.z) << std::hex << c.packed;
    }
    float untouched[3] = {7, 7, 7};
    xwUnpackVectorEncoded(untouched, 0x1FF, 1);
    EXPECT_FLOAT_EQ(untouched[0], 7.0f);
    xwUnpackVectorEncoded(untouched, 0x1FF, 0);
    EXPECT_FLOAT_EQ(untouched[0], 1.0f);

    float rgba[4];
    xwUnpackColor(rgba, 0x80FF4000);
    EXPECT_FLOAT_EQ(rgba[0], 1.0f);
    EXPECT_FLOAT_EQ(rgba[1], 64 / 255.0f);
    EXPECT_FLOAT_EQ(rgba[2], 0.0f);
    EXPECT_FLOAT_EQ(rgba[3], 128 / 255.0f);

    const float a[3] = {1, 2, 3}, b[3] = {10, 20, 30};
    float out[3];
    xwBlendFloatArrays(out, a, 0.5f, b, 0.25f, 3);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[2], 9.0f);
}

}  // namespace
