/*
 * Checks packing, modulating and blending of colours with small values whose rounding can be
 * followed by hand.
 */
#include "scenegfx/util/ka_color.h"

#include <gtest/gtest.h>

namespace {

TEST(KaColor, PackingTruncatesEachComponent) {
    // Bytes run alpha, red, green, blue; 0.5 x 255 = 127.5 is cut to 0x7F.
    EXPECT_EQ(KaColorToPacked(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
    EXPECT_EQ(KaColorToPacked(0.0f, 0.0f, 1.0f, 0.5f), 0x7F0000FFu);
}

TEST(KaColor, ModulateAndLerp) {
    // Adding 255 before the division keeps 255 neutral: (255 x 18 + 255) / 256 gives 18 again.
    const struct {
        uint32_t x, y, expected;
    } modulate[] = {{0xFFFFFFFFu, 0x12345678u, 0x12345678u},
                    {0x12345678u, 0xFFFFFFFFu, 0x12345678u},
                    {0x80808080u, 0x80808080u, 0x40404040u},  // (128 x 128 + 255) / 256 = 64
                    {0x01010101u, 0x01010101u, 0x01010101u},
                    {0x00000000u, 0xFFFFFFFFu, 0x00000000u}};
    for (const auto& c : modulate) EXPECT_EQ(KaColorModulate(c.x, c.y), c.expected) << std::hex << c.x;

    // Alpha goes from 0 to 255, so half way is 127.5, cut to 0x7F.
    EXPECT_EQ(KaColorLerp(0x00000000u, 0xFF804020u, 0.5f), 0x7F402010u);
    EXPECT_EQ(KaColorLerp(0xFF0000FFu, 0x00FF0000u, 0.0f), 0xFF0000FFu);
    EXPECT_EQ(KaColorLerp(0xFF0000FFu, 0x00FF0000u, 1.0f), 0x00FF0000u);

    const float a[4] = {0, 1, 2, 3}, b[4] = {4, 5, 6, 7};
    float f[4];
    KaLerpFloat4(f, a, b, 0.25f);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[3], 4.0f);
    const int32_t ia[3] = {0, 10, -10}, ib[3] = {3, 20, 10};
    int32_t i[3];
    KaLerpInt3(i, ia, ib, 0.5f);
    EXPECT_EQ(i[0], 1);  // 1.5 truncated
    EXPECT_EQ(i[1], 15);
    EXPECT_EQ(i[2], 0);
}

}  // namespace
