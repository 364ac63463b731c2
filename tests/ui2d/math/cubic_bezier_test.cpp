#include "ui2d/math/cubic_bezier.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CubicBezierCurve, EvaluatesItsPolynomials) {
    const CubicBezier c(0.25f, 0.1f, 0.75f, 0.9f);
    // ax = 1 - cx - bx, bx = 3 (x2 - x1) - cx, cx = 3 x1.
    const float cx = 0.75f, bx = 1.5f - cx, ax = 1 - cx - bx;
    const float cy = 0.3f, by = 2.4f - cy, ay = 1 - cy - by;
    for (float t : {0.0f, 0.2f, 0.5f, 1.0f}) {
        EXPECT_FLOAT_EQ(c.EvalX(t), ((ax * t + bx) * t + cx) * t) << t;
        EXPECT_FLOAT_EQ(c.EvalY(t), ((ay * t + by) * t + cy) * t) << t;
        EXPECT_FLOAT_EQ(c.EvalSlopeX(t), (3 * ax * t + 2 * bx) * t + cx) << t;
    }
}

TEST(CubicBezierCurve, SolveMeetsTheToleranceOverTheUnitSquare) {
    const struct {
        float x1, y1, x2, y2;
    } curves[] = {
        {0.0f, 0.0f, 1.0f, 1.0f}, {0.42f, 0.0f, 0.58f, 1.0f}, {0.1f, 0.9f, 0.2f, 1.0f},
        {0.9f, 0.1f, 0.95f, 0.2f}, {0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& k : curves) {
        const CubicBezier c(k.x1, k.y1, k.x2, k.y2);
        // The ends map to themselves for inner points inside 0..1.
        EXPECT_FLOAT_EQ(c.Solve(0.0f, 1e-5f), 0.0f);
        EXPECT_NEAR(c.Solve(1.0f, 1e-5f), 1.0f, 1e-5f);
        for (float x = 0.05f; x < 1.0f; x += 0.1f) {
            const float t = c.FindT(x, 1e-5f);
            EXPECT_LT(std::fabs(c.EvalX(t) - x), 1e-5f) << k.x1 << " " << k.x2 << " at " << x;
            EXPECT_FLOAT_EQ(c.Solve(x, 1e-5f), c.EvalY(t));
        }
    }
    // y = x along the diagonal control points: Solve is the identity.
    const CubicBezier diagonal(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_NEAR(diagonal.Solve(0.3f, 1e-5f), 0.3f, 1e-5f);
}

TEST(CubicBezierCurve, NewtonResolvesOnTheStraightCurve) {
    // Control points on thirds make x(t) = t: Newton's first test already meets the tolerance,
    // even outside 0..1, where the bisection would clamp.
    const CubicBezier straight(1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3);
    for (float x : {0.3f, -0.25f, 1.5f}) EXPECT_EQ(straight.FindT(x, 1e-5f), x) << x;
    // x(t) = t^3 from 1.5: Newton converges to the cube root past 1.
    const CubicBezier cubic(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(cubic.FindT(1.5f, 1e-5f), std::cbrt(1.5f), 1e-5f);
}

TEST(CubicBezierCurve, FlatSlopeHandsOverToBisection) {
    // x(t) = t^3: at 0.0001 the slope 3e-8 is below 1e-6, so the bisection takes over.
    const CubicBezier cubic(0.0f, 0.0f, 0.0f, 1.0f);
    const float t = cubic.FindT(0.0001f, 1e-5f);
    EXPECT_LT(std::fabs(cubic.EvalX(t) - 0.0001f), 1e-5f);
    EXPECT_GT(t, 0.0f);
    EXPECT_LT(t, 1.0f);
    // Below 0 the flat start sends it to the bisection, which clamps to 0.
    EXPECT_EQ(cubic.FindT(-0.0001f, 1e-5f), 0.0f);
    // x(t) = (t - 1)^3 + 1 is flat at 1: just past it the bisection clamps to 1.
    const CubicBezier flatEnd(1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(flatEnd.FindT(1.0001f, 1e-5f), 1.0f);
}

TEST(CubicBezierCurve, BisectionEndsWhenTheIntervalStopsShrinking) {
    // A tolerance of 0, or one finer than x(t) resolves near a steep root, can never be met;
    // the bisection stops once the midpoint is one of its ends.
    const struct {
        float x1, x2, x, epsilon;
    } cases[] = {
        {0.0f, 0.0f, 0.0001f, 0.0f},
        {0.0f, 0.0f, 0.3f, 1e-12f},
        {0.9f, 1.0f, 0.5f, 0.0f},
        {0.0f, 0.05f, 0.77f, 1e-10f},
    };
    for (const auto& c : cases) {
        const CubicBezier curve(c.x1, 0.0f, c.x2, 1.0f);
        const float t = curve.FindT(c.x, c.epsilon);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
        EXPECT_NEAR(curve.EvalX(t), c.x, 1e-5f) << c.x1 << " " << c.x2 << " " << c.x;
    }
}

}  // namespace
