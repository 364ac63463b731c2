/*
 * Checks integer-angle sine and cosine, where 65536 units make one turn. The table is pinned to
 * its exact values first, so the interpolation tests can use its entries as their reference. A
 * sweep of more than a turn each way then compares the results with the C library.
 */
#include "xw/math/xw_angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "xw/math/xw_sin_table.h"

namespace {

TEST(XwSinTable, EntriesAreSixDecimalSines) {
    for (int k = 0; k < XW_SIN_TABLE_SIZE; ++k) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.6f", std::sin(k * 2.0 * M_PI / 4096.0));
        ASSERT_EQ(g_xwSinTable[k], std::strtof(text, nullptr)) << "entry " << k;
    }
    EXPECT_EQ(g_xwSinTable[1], 0.001534f);
    EXPECT_EQ(g_xwSinTable[512], 0.707107f);
    EXPECT_EQ(g_xwSinTable[1024], 1.0f);
}

TEST(XwSinCos, QuadrantsAndWrap) {
    const struct {
        int32_t angle;
        float s, c;
    } cases[] = {
        {0, 0.0f, 1.0f},       {16384, 1.0f, 0.0f},  {32768, 0.0f, -1.0f},  {49152, -1.0f, 0.0f},
        {65536, 0.0f, 1.0f},   {-16384, -1.0f, 0.0f}, {-65536, 0.0f, 1.0f}, {8192, 0.707107f, 0.707107f},
        {16384 + 8192, 0.707107f, -0.707107f},
    };
    for (const auto& c : cases) {
        float s = 9, co = 9;
        xwSinCos(c.angle, &s, &co);
        EXPECT_EQ(s, c.s) << c.angle;
        EXPECT_EQ(co, c.c) << c.angle;
    }
}

// The angle divided by 16 picks the entry: 1003 = 62 * 16 + 11. Cosine reads the same table
// backwards from entry 1024, so it runs from 1024 - 62 = 962 towards 961.
TEST(XwSinCos, InterpolatesTheLowFourBits) {
    const float* t = g_xwSinTable;
    float s, c;
    xwSinCos(8, &s, &c);
    EXPECT_EQ(s, t[0] + (t[1] - t[0]) * 0.5f);
    EXPECT_EQ(c, t[1024] + (t[1023] - t[1024]) * 0.5f);
    // 1000 = entry 62, fraction 8/16; 1003 = entry 62, fraction 11/16.
    xwSinCos(1000, &s, &c);
    EXPECT_EQ(s, t[62] + (t[63] - t[62]) * 0.5f);
    xwSinCos(1003, &s, &c);
    EXPECT_EQ(s, t[62] + (t[63] - t[62]) * 0.6875f);
    EXPECT_EQ(c, t[962] + (t[961] - t[962]) * 0.6875f);
    // The third quadrant negates both.
    float s3, c3;
    xwSinCos(32768 + 1003, &s3, &c3);
    EXPECT_EQ(s3, -s);
    EXPECT_EQ(c3, -c);
}

TEST(XwSinCos, SinAndCosAgreeBitForBitAndTrackTheTrueSine) {
    // The step is odd, so the sweep meets all sixteen values of the low four bits.
    for (int32_t a = -70000; a <= 70000; a += 7) {
        float s, c;
        xwSinCos(a, &s, &c);
        ASSERT_EQ(xwSin(a), s) << a;
        ASSERT_EQ(xwCos(a), c) << a;
        double rad = a * 2.0 * M_PI / 65536.0;
        ASSERT_NEAR(s, std::sin(rad), 2e-6) << a;
        ASSERT_NEAR(c, std::cos(rad), 2e-6) << a;
    }
    // Cosine is sine a quarter turn ahead. INT32_MAX + 16384 wraps to INT32_MIN + 16383, given
    // here already wrapped so that the test itself does not overflow.
    EXPECT_EQ(xwCos(INT32_MAX), xwSin(INT32_MIN + 16383));
}

}  // namespace
