/*
 * Checks colour conversion, colour packing and the angles of a direction vector against fixed
 * tables. Hue is a fraction of a full turn, so 1/3 is green and 2/3 is blue, and the other
 * components are fractions as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "util/misc/color.h"

namespace {

struct Rgb {
    float r, g, b;
};

// The tolerance absorbs float rounding, for instance in hues given as thirds.
void ExpectRgb(const float rgb[3], Rgb expected) {
    EXPECT_NEAR(rgb[0], expected.r, 1e-6f);
    EXPECT_NEAR(rgb[1], expected.g, 1e-6f);
    EXPECT_NEAR(rgb[2], expected.b, 1e-6f);
}

TEST(HslColor, ConversionTable) {
    struct Case {
        float h, s, l;
        Rgb rgb;
    };
    // For hue 0.25, saturation 0.5 and lightness 0.75 the upper bound is 0.75 + 0.5 - 0.375 =
    // 0.875 and the lower is 1.5 - 0.875 = 0.625. Hue times 6 is 1.5, halfway through sector 1, so
    // red is midway at 0.75.
    const Case cases[] = {
        {0.3f, 0.0000005f, 0.4f, {0.4f, 0.4f, 0.4f}},  // saturation counts as zero
        {0.0f, 1.0f, 0.5f, {1, 0, 0}},
        {1.0f / 3.0f, 1.0f, 0.5f, {0, 1, 0}},
        {2.0f / 3.0f, 1.0f, 0.5f, {0, 0, 1}},
        {0.5f, 1.0f, 0.5f, {0, 1, 1}},
        {0.25f, 0.5f, 0.75f, {0.75f, 0.875f, 0.625f}},
        {1.25f, 0.5f, 0.75f, {0.75f, 0.875f, 0.625f}},  // the hue wraps
        {-0.25f, 1.0f, 0.5f, {1, -0.5f, 0}},  // negative sector -1: default case (q, t, p), f = -0.5
    };
    for (const Case& c : cases) {
        const float hsl[3] = {c.h, c.s, c.l};
        float rgb[3];
        prj::hsl_to_rgb(hsl, rgb);
        ExpectRgb(rgb, c.rgb);
    }
}

TEST(HsvColor, ConversionTable) {
    struct Case {
        float h, s, v;
        Rgb rgb;
    };
    // In the fourth row 0.75 times 6 is 4.5: green is 0.8 * 0.5 = 0.4, blue is the full 0.8 and
    // red lies midway at 0.6. With zero saturation the hue has no effect.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, {1, 0, 0}},
        {0.5f, 1.0f, 1.0f, {0, 1, 1}},
        {1.0f / 6.0f, 1.0f, 1.0f, {1, 1, 0}},
        {0.75f, 0.5f, 0.8f, {0.6f, 0.4f, 0.8f}},
        {0.9f, 0.0f, 0.3f, {0.3f, 0.3f, 0.3f}},
    };
    for (const Case& c : cases) {
        const float hsv[3] = {c.h, c.s, c.v};
        float rgb[3];
        prj::hsv_to_rgb(hsv, rgb);
        ExpectRgb(rgb, c.rgb);
    }
}

TEST(ColorPacking, ByteOrderAndTruncation) {
    float c[4];
    prj::unpack_color(0xFF000000u, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 0.0f);
    EXPECT_EQ(c[3], 1.0f);
    const float red_opaque[4] = {1, 0, 0, 1};
    EXPECT_EQ(prj::pack_color(red_opaque), 0xFFFF0000u);
    prj::unpack_color(0x11223344u, c);
    // Unpacking reads element 0 from the lowest byte, but packing puts it in bits 16 to 23, so a
    // round trip is not the identity.
    EXPECT_EQ(prj::pack_color(c), 0x11443322u);  // bytes 0 and 2 exchange
    const float truncated[4] = {0.999f, 0, 0, 0};
    // 0.999 * 255 is 254.7, which is cut to 254, or FE.
    EXPECT_EQ(prj::pack_color(truncated), 0x00FE0000u);
    const float wrapped[4] = {2.0f, 0, 0, 0};
    // 2.0 * 255 is 510, or 1FE, and only its low byte is kept.
    EXPECT_EQ(prj::pack_color(wrapped), 0x00FE0000u);
}

TEST(DirectionAngles, Axes) {
    float a[3];
    const float forward[3] = {0, 0, 1};
    prj::direction_to_angles(forward, a);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(a[2], 0.0f);
    const float right[3] = {1, 0, 0};
    prj::direction_to_angles(right, a);
    // Element 1 is the turn from +z towards +x.
    EXPECT_FLOAT_EQ(a[1], static_cast<float>(M_PI / 2));
    const float up[3] = {0, 1, 0};
    prj::direction_to_angles(up, a);
    // Element 0 is the tilt, negative for a direction pointing up.
    EXPECT_FLOAT_EQ(a[0], static_cast<float>(-M_PI / 2));
}

}  // namespace
