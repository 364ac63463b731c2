/*
 * Checks the small maths behind screen layouts: moving positions between layouts, picking the
 * current and secondary layout, 16-bit angles and easing curves. The layout tests share global
 * state, since SetScreenLayouts stores what the getters return, while the rest work on values
 * passed in.
 */
#include "game/screen_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui2d/math/cubic_bezier.h"
#include "ui2d/sprite/spr_draw_queue_services.h"

namespace {

// Offsets from the centre are scaled by the ratio of the widths on both axes. From 1024 to 1920
// that is 1.875, so y = 0 becomes 540 - 384 * 1.875 = -180, outside the screen. Index 16 and an
// unknown index leave the point unchanged.
TEST(ConvertLayoutPosition, KeepsThePlaceRelativeToTheCentre) {
    struct Case {
        int32_t destination, source;
        LayoutPoint in, out;
    } cases[] = {
        {13, 3, {512, 384}, {960, 540}},
        {13, 3, {0, 0}, {0, -180}},
        {13, 3, {1024, 768}, {1920, 1260}},
        {3, 3, {10, 20}, {10, 20}},
        {16, 3, {7, 9}, {7, 9}},  // current layout: unchanged
        {3, 40, {7, 9}, {7, 9}},
    };
    for (const Case& c : cases) {
        LayoutPoint out{};
        ConvertLayoutPosition(&out, c.destination, c.in, c.source);
        EXPECT_FLOAT_EQ(out.x, c.out.x) << c.destination << " " << c.in.x;
        EXPECT_FLOAT_EQ(out.y, c.out.y) << c.destination << " " << c.in.y;
    }
    LayoutPoint scale{};
    GetLayoutScale(&scale, 13, 12);
    EXPECT_FLOAT_EQ(scale.x, 1.5f);
    GetLayoutScale(&scale, 16, 12);
    EXPECT_FLOAT_EQ(scale.y, 1.0f);
}

TEST(SetScreenLayouts, FillsFromTheTableAndSixteenCopiesTheCurrent) {
    SetScreenLayouts(13, 16);
    EXPECT_EQ(GetScreenLayout().width, 1920);
    EXPECT_EQ(GetScreenLayout().wide, 1);
    EXPECT_DOUBLE_EQ(GetScreenLayout().aspect, 1920.0 / 1080.0);
    // The 16 passed as second layout became the current one's index, 13.
    EXPECT_EQ(GetSecondaryScreenLayout().index, 13);
    SetScreenLayouts(14, 3);
    EXPECT_EQ(GetScreenLayout().height, 384);
    EXPECT_EQ(GetSecondaryScreenLayout().width, 1024);
}

TEST(SetScreenLayouts, CopiesTheSpriteLayerWordOnlyWhenCalled) {
    SprMgr_SetDefaultLayer(2);
    SetScreenLayouts(13, 13);
    // Changing the default does not touch the copy; the next SetScreenLayouts call picks it up.
    SprMgr_SetDefaultLayer(1);
    EXPECT_EQ(GetScreenLayoutSpriteLayer(), 2);
    SetScreenLayouts(13, 13);
    EXPECT_EQ(GetScreenLayoutSpriteLayer(), 1);
    // The default layer is global, so it is put back for other tests.
    SprMgr_SetDefaultLayer(0);
}

// A full turn is 65536 units: pi gives 32768, two pi wraps to 0, and -pi / 2 wraps to 49152.
TEST(Angle16, ConversionsTruncateAndWrap) {
    const float pi = 3.14159265f;
    Angle16 angle{};
    RadiansToAngle16(&angle, pi, pi / 2, 2 * pi);
    EXPECT_EQ(angle.x, 32768);
    EXPECT_EQ(angle.y, 16384);
    EXPECT_EQ(angle.z, 0);
    RadiansToAngle16(&angle, -pi / 2, 0, 0);
    EXPECT_EQ(angle.x, 65536 - 16384);
    // No integer to truncate to: 0.
    RadiansToAngle16(&angle, std::nanf(""), INFINITY, -1e30f);
    EXPECT_EQ(angle.x, 0);
    EXPECT_EQ(angle.y, 0);
    EXPECT_EQ(angle.z, 0);
    float radians[3];
    MakeAngle16(&angle, 16384, 0, 32768);
    Angle16ToRadians(radians, angle);
    EXPECT_NEAR(radians[0], pi / 2, 1e-4);
    EXPECT_NEAR(radians[2], pi, 1e-4);
}

TEST(CubicBezier, SolvesTheEasingCurve) {
    const CubicBezier identity(0, 0, 1, 1);
    EXPECT_NEAR(identity.Solve(0.3f, 1e-5f), 0.3f, 1e-5f);
    // The last curve has y controls outside 0 to 1, so it overshoots between its fixed ends.
    const float controls[][4] = {{0.25f, 0.1f, 0.25f, 1.0f}, {0.42f, 0, 0.58f, 1}, {0.9f, -0.5f, 0.1f, 1.5f}};
    for (const auto& c : controls) {
        const CubicBezier curve(c[0], c[1], c[2], c[3]);
        EXPECT_NEAR(curve.Solve(0.0f, 1e-5f), 0.0f, 1e-5f);
        EXPECT_NEAR(curve.Solve(1.0f, 1e-5f), 1.0f, 1e-5f);
        // The t found puts the curve's x on the input.
        for (float x : {0.1f, 0.5f, 0.8f}) EXPECT_NEAR(curve.EvalX(curve.FindT(x, 1e-5f)), x, 1e-5f) << x;
    }
    // x(t) = t^3: the slope at 0.0001 is far below 1e-6, so bisection finds the cube root.
    const CubicBezier cubic(0, 0, 0, 1);
    EXPECT_NEAR(cubic.FindT(0.0001f, 1e-9f), std::cbrt(0.0001f), 1e-3f);
    // Beyond 1 the curve is not clamped while Newton resolves it...
    EXPECT_NEAR(cubic.FindT(1.5f, 1e-6f), std::cbrt(1.5f), 1e-5f);
    // ...but when Newton gives up (no tolerance is ever met) the bisection clamps to t = 1.
    EXPECT_FLOAT_EQ(cubic.FindT(1.5f, 0.0f), 1.0f);
    // At t = 1 the curve's y is its end value, 1.
    EXPECT_FLOAT_EQ(cubic.Solve(1.5f, 0.0f), 1.0f);
    // These controls are symmetric about the middle, so 0.5 maps to itself.
    EXPECT_NEAR(SolveCubicBezierAt(0.42f, 0, 0.58f, 1, 0.5f), 0.5f, 1e-4f);
}

TEST(CurveHelpers, BezierPolarAndNormalise) {
    // Evenly spaced controls make the curve a straight line, so halfway gives 1.5.
    EXPECT_FLOAT_EQ(EvalCubicBezier(0, 1, 2, 3, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(EvalCubicBezier(4, 0, 0, 8, 1.0f), 8.0f);
    float p[3];
    // Takes one radius per axis and the angle in degrees: (2 cos 90, 3 sin 90) is (0, 3).
    PolarToPoint2(p, 2.0f, 3.0f, 90.0f);
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p[1], 3.0f);
    const float zero[2] = {0, 0}, v[2] = {3, 4};
    // Starting from 9 shows that a zero vector writes zeros instead of leaving the output alone or
    // dividing by its length.
    float n[2] = {9, 9};
    NormalizeVector2(n, zero);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    NormalizeVector2(n, v);
    EXPECT_FLOAT_EQ(n[0], 0.6f);
}

}  // namespace
