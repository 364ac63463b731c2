/*
 * Checks the scalar helpers against known values, with angles held as integers at 65536 units to a
 * full turn. Results that come out exactly are compared for equality; those that go through an
 * approximation or a truncated angle get a tolerance to match. Inverse functions are also checked
 * by feeding them the output of their forward partner.
 */
#include "scenegfx/math/ka_math_scalar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(KaMathScalar, ConversionsTruncateTowardZero) {
    const struct {
        float in;
        int32_t rad, deg;
    } cases[] = {{1.0f, 10430, 182}, {-1.0f, -10430, -182}, {0.5f, 5215, 91}, {90.0f, 938734, 16384},
                 {-30.0f, -312911, -5461}, {3.14159265f, 32768, 571}};
    // The fraction is dropped, not rounded down: -30 degrees is -5461.33 units and must give
    // -5461, where a floor would give -5462.
    for (const auto& c : cases) {
        EXPECT_EQ(KaMathRadToAng(c.in), c.rad) << c.in;
        EXPECT_EQ(KaMathDegToAng(c.in), c.deg) << c.in;
    }
    // NaN has no integer value; the conversion is expected to give the smallest 32-bit integer.
    EXPECT_EQ(KaMathRadToAng(NAN), INT32_MIN);
    EXPECT_FLOAT_EQ(KaMathAngToRad(16384), 1.5707963f);
}

TEST(KaMathScalar, AngleTrigonometry) {
    EXPECT_NEAR(KaMathSinAng(16384), 1.0f, 1e-7f);
    EXPECT_NEAR(KaMathCosAng(32768), -1.0f, 1e-7f);
    EXPECT_NEAR(KaMathTanAng(8192), 1.0f, 1e-6f);
    float s, c;
    KaMathSinCosAng(&s, &c, 5461);
    // 5461 units is slightly less than 30 degrees, so the sine falls just short of 0.5.
    EXPECT_NEAR(s, 0.5f, 1e-4f);
    EXPECT_NEAR(c, 0.8660254f, 1e-4f);
    EXPECT_NEAR(KaMathCotAng(8192), 1.0f, 1e-6f);
    EXPECT_NEAR(KaMathSecAng(0), 1.0f, 0.0f);
    EXPECT_NEAR(KaMathCscAng(16384), 1.0f, 1e-7f);
    EXPECT_EQ(KaMathAtan2Ang(1.0f, 0.0f), 16384);
    EXPECT_EQ(KaMathAtan2Ang(1.0f, 1.0f), 8192);
    // Results keep their sign: -135 degrees is -24576 and is not wrapped to 40960.
    EXPECT_EQ(KaMathAtan2Ang(-1.0f, -1.0f), -24576);
    EXPECT_EQ(KaMathAsinAng(1.0f), 16384);
    EXPECT_EQ(KaMathAcosAng(-1.0f), 32768);
    EXPECT_EQ(KaMathAcotAng(1.0f), 8192);
    EXPECT_EQ(KaMathAsecAng(1.0f), 0);
    EXPECT_EQ(KaMathAcscAng(1.0f), 16384);
    EXPECT_NEAR(KaMathAcot(2.0f), std::atan(0.5f), 1e-7f);
}

TEST(KaMathScalar, HyperbolicAndLogarithms) {
    const float x = 0.75f;
    EXPECT_NEAR(KaMathSinh(x), std::sinh(x), 1e-6f);
    EXPECT_NEAR(KaMathCoth(x), 1.0f / std::tanh(x), 1e-6f);
    // 10430 is one radian with the fraction cut off, which explains the wider tolerance.
    EXPECT_NEAR(KaMathSinhAng(10430), std::sinh(1.0f), 1e-4f);
    EXPECT_NEAR(KaMathAsinh(KaMathSinh(x)), x, 1e-6f);
    EXPECT_NEAR(KaMathAcosh(KaMathCosh(x)), x, 1e-5f);
    EXPECT_NEAR(KaMathAcoth(KaMathCoth(x)), x, 1e-5f);
    EXPECT_EQ(KaMathAsinhAng(0.0f), 0);
    EXPECT_EQ(KaMathLog2(8.0f), 3.0f);
    EXPECT_NEAR(KaMathLog10(1000.0f), 3.0f, 1e-6f);
    EXPECT_EQ(KaMathSqrt(2.0f), std::sqrt(2.0f));
    EXPECT_NEAR(KaMathInvSqrt(4.0f), 0.5f, 0.0f);
    EXPECT_EQ(KaMathHypot(3.0f, 4.0f), 5.0f);
    EXPECT_EQ(KaMathHypot(2.0f, 3.0f, 6.0f), 7.0f);
    EXPECT_EQ(KaMathPow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(KaMathFmod(7.5f, 2.0f), 1.5f);
}

TEST(KaMathScalar, RoundingFamily) {
    const struct {
        float x, trunc, away, frac;
    } cases[] = {{2.5f, 2, 3, 0.5f}, {-2.5f, -2, -3, -0.5f}, {3.0f, 3, 3, 0}, {-0.25f, -0.0f, -1, -0.25f}};
    // Rounding away goes to the next whole number for any fraction, so -0.25 gives -1, while 3
    // stays 3. The fraction keeps the sign of its input.
    for (const auto& c : cases) {
        // Negative and positive zero compare equal, so the sign of the -0.0 entry is not checked.
        EXPECT_EQ(KaMathTrunc(c.x), c.trunc) << c.x;
        EXPECT_EQ(KaMathRoundAway(c.x), c.away) << c.x;
        EXPECT_EQ(KaMathFrac(c.x), c.frac) << c.x;
    }
    EXPECT_EQ(KaMathAbs(-3.0f), 3.0f);
    EXPECT_EQ(KaMathFloor(-1.5f), -2.0f);
    EXPECT_EQ(KaMathCeil(-1.5f), -1.0f);
    EXPECT_EQ(KaMathIntToFloat(-7), -7.0f);
}

}  // namespace
