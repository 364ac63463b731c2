#include "xw/motion/xw_motion_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xw/math/xw_quat.h"
#include "xw/motion/xw_motion_wrap.h"

namespace {

TEST(XwMotionWrap, ModesMapFramesIntoTheRange) {
    const struct {
        uint32_t word;
        float frame;
        int32_t applies;
        float sampled;
    } cases[] = {
        {XW_WRAP_REPEAT, 25.0f, 1, 5.0f},
        {XW_WRAP_REPEAT, -3.0f, 1, 7.0f},
        {XW_WRAP_REPEAT, 10.0f, 1, 0.0f},
        {XW_WRAP_REPEAT, 4.5f, 1, 4.5f},
        {XW_WRAP_PINGPONG, 15.0f, 1, 5.0f},
        {XW_WRAP_PINGPONG, 10.0f, 1, 10.0f},
        {XW_WRAP_PINGPONG, 25.0f, 1, 5.0f},
        {XW_WRAP_PINGPONG, -3.0f, 1, 3.0f},
        {XW_WRAP_ONCE, 10.0f, 0, 10.0f},
        {XW_WRAP_ONCE, 0.0f, 1, 0.0f},
        {XW_WRAP_ONCE, -0.5f, 0, -0.5f},
        {XW_WRAP_CLAMP, 12.0f, 1, 10.0f},
        {XW_WRAP_CLAMP, -2.0f, 1, 0.0f},
        {XW_WRAP_CLAMP, 3.0f, 1, 3.0f},
        // 0x40 applies whatever the mode; an unknown mode never applies.
        {XW_WRAP_ALWAYS | XW_WRAP_ONCE, 99.0f, 1, 99.0f},
        {0x100000, 5.0f, 0, 5.0f},
        {0, 5.0f, 0, 5.0f},
    };
    for (const auto& c : cases) {
        float out = -1234.0f;
        EXPECT_EQ(xwWrapMotionFrame(&out, c.word, 0.0f, 10.0f, c.frame), c.applies)
            << std::hex << c.word << " frame " << c.frame;
        EXPECT_FLOAT_EQ(out, c.sampled) << std::hex << c.word << " frame " << c.frame;
    }
}

TEST(XwMotionWrap, NaNHugeFramesAndEmptyRangesAreDefined) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint32_t mode : {XW_WRAP_REPEAT, XW_WRAP_PINGPONG}) {
        for (float frame : {nan, 3e38f, -3e38f, 5.0f}) {
            float out;
            EXPECT_EQ(xwWrapMotionFrame(&out, mode, 0.0f, 10.0f, frame), 1);
            EXPECT_EQ(xwWrapMotionFrame(&out, mode, 2.0f, 2.0f, frame), 1);
        }
    }
}

TEST(XwMotionKeys, FloatLinearInterpolatesExtrapolatesAndHolds) {
    const XwKeyFloat keys[] = {{0.0f, 0.0f}, {10.0f, 100.0f}, {20.0f, 50.0f}};
    const struct {
        float frame, value;
    } cases[] = {{5.0f, 50.0f},  {-2.0f, -20.0f}, {15.0f, 75.0f},
                 {20.0f, 50.0f}, {30.0f, 50.0f},  {10.0f, 100.0f}};
    for (const auto& c : cases) {
        float v = 0.0f;
        ASSERT_EQ(xwEvalFloatLinear(keys, 3, c.frame, &v), 1);
        EXPECT_NEAR(v, c.value, 1e-4f) << "frame " << c.frame;
    }
}

TEST(XwMotionKeys, SingleKeyAlwaysGivesItsValueAndNoKeysGiveNothing) {
    const XwKeyFloat one[] = {{4.0f, 7.5f}};
    for (float frame : {-100.0f, 4.0f, 1e9f}) {
        float v = 0.0f;
        EXPECT_EQ(xwEvalFloatLinear(one, 1, frame, &v), 1);
        EXPECT_EQ(v, 7.5f);
    }
    float f = 42.0f;
    int32_t i = 42;
    int16_t s = 42;
    int32_t three[3] = {42, 42, 42};
    XwQuaternion q = {42, 42, 42, 42};
    XwVector3 vec = {42, 42, 42};
    EXPECT_EQ(xwEvalFloatLinear(one, 0, 1.0f, &f), 0);
    EXPECT_EQ(xwEvalFloatBezier(nullptr, 0, 1.0f, &f), 0);
    EXPECT_EQ(xwEvalAngleHermite(nullptr, 0, 1.0f, &i), 0);
    EXPECT_EQ(xwEvalAngle16Linear(nullptr, 0, 1.0f, &s), 0);
    EXPECT_EQ(xwEvalAngles32QuatSpline(nullptr, 0, 1.0f, &q, 0), 0);
    EXPECT_EQ(xwEvalAngles16Linear(nullptr, 0, 1.0f, three), 0);
    EXPECT_EQ(xwEvalVectorLinear(nullptr, 0, 1.0f, &vec), 0);
    EXPECT_EQ(xwEvalIntConstantWindow(nullptr, 0, 1.0f, &i), 0);
    EXPECT_EQ(f, 42.0f);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(s, 42);
    EXPECT_EQ(three[0], 42);
    EXPECT_EQ(q.w, 42.0f);
    EXPECT_EQ(vec.x, 42.0f);
}

TEST(XwMotionKeys, ConstantKeysStepAtEachKeyFrame) {
    const XwKeyAngle keys[] = {{0.0f, 100}, {5.0f, 200}, {10.0f, 300}};
    const struct {
        float frame;
        int32_t value;
    } cases[] = {{-1.0f, 100}, {4.99f, 100}, {5.0f, 200}, {9.0f, 200}, {10.0f, 300}, {1e6f, 300}};
    for (const auto& c : cases) {
        int32_t v = 0;
        ASSERT_EQ(xwEvalAngleConstant(keys, 3, c.frame, &v), 1);
        EXPECT_EQ(v, c.value) << "frame " << c.frame;
    }
}

TEST(XwMotionKeys, SixteenBitAnglesTakeTheShortWayRound) {
    const XwKeyAngle16 keys[] = {{0, 32000}, {10, -32000}};
    const struct {
        float frame;
        int16_t value;
    } cases[] = {{5.0f, -32768}, {2.0f, 32307}, {0.0f, 32000}, {10.0f, -32000}, {7.5f, -32384}};
    for (const auto& c : cases) {
        int16_t v = 0;
        ASSERT_EQ(xwEvalAngle16Linear(keys, 2, c.frame, &v), 1);
        EXPECT_EQ(v, c.value) << "frame " << c.frame;
    }
    // Hermite with flat slopes: the midpoint lies on the short way too.
    const XwKeyAngle16Hermite hermite[] = {{0, 32000, 0.0f, 0.0f}, {10, -32000, 0.0f, 0.0f}};
    int16_t v = 0;
    ASSERT_EQ(xwEvalAngle16Hermite(hermite, 2, 5.0f, &v), 1);
    EXPECT_EQ(v, -32768);
    ASSERT_EQ(xwEvalAngle16Hermite(hermite, 2, 2.0f, &v), 1);
    EXPECT_GT(v, 32000);
    // Three 16-bit angles share one weight and wrap per component.
    const XwKeyAngles16 three[] = {{0, 32000, 0, -100}, {10, -32000, 1000, 100}};
    int32_t a[3] = {};
    ASSERT_EQ(xwEvalAngles16Linear(three, 2, 5.0f, a), 1);
    EXPECT_EQ(a[0], -32768);
    EXPECT_EQ(a[1], 500);
    EXPECT_EQ(a[2], 0);
}

TEST(XwMotionKeys, ThirtyTwoBitAnglesDoNotWrap) {
    const XwKeyAngles32 keys[] = {{0.0f, 32000, 0, 0}, {10.0f, -32000, 131072, -65536}};
    int32_t a[3] = {};
    ASSERT_EQ(xwEvalAngles32Linear(keys, 2, 5.0f, a), 1);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 65536);
    EXPECT_EQ(a[2], -32768);
    const XwKeyAngle single[] = {{0.0f, 32000}, {10.0f, -32000}};
    int32_t v = 1;
    ASSERT_EQ(xwEvalAngleLinear(single, 2, 5.0f, &v), 1);
    EXPECT_EQ(v, 0);
}

TEST(XwMotionKeys, SixteenBitFramesSurviveNaNAndHugeFrames) {
    const XwKeyAngle16 keys[] = {{0, 0}, {10, 1000}, {20, 2000}};
    const XwKeyVisibility vis[] = {{0, 0, 0}, {10, 0, 1}};
    for (float frame : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 70000.0f}) {
        int16_t v = 0;
        int32_t shown = 0;
        EXPECT_EQ(xwEvalAngle16Linear(keys, 3, frame, &v), 1);
        EXPECT_EQ(xwEvalVisibilityConstant(vis, 2, frame, &shown), 1);
    }
    // 70000 truncates to 16 bits (4464): past the last key; 40000 (-25536) lies before the first.
    int16_t v = 0;
    xwEvalAngle16Constant(keys, 3, 70000.0f, &v);
    EXPECT_EQ(v, 2000);
    xwEvalAngle16Constant(keys, 3, 40000.0f, &v);
    EXPECT_EQ(v, 0);
    const XwKeyAngles16 three[] = {{0, 1, 1, 1}, {10, 2, 2, 2}};
    int32_t a[3] = {};
    xwEvalAngles16Constant(three, 2, 40000.0f, a);
    EXPECT_EQ(a[0], 1);
    int32_t shown = -1;
    xwEvalVisibilityConstant(vis, 2, 40000.0f, &shown);
    EXPECT_EQ(shown, 0);
}

TEST(XwMotionKeys, HermiteUsesSlopesScaledBySegmentLength) {
    // Slopes of 10 per frame on both ends of a 0..100 rise over ten frames: a straight line.
    const XwKeyFloatHermite line[] = {{0.0f, 0.0f, 0.0f, 10.0f}, {10.0f, 100.0f, 10.0f, 0.0f}};
    const XwKeyFloatHermite flat[] = {{0.0f, 0.0f, 0.0f, 0.0f}, {10.0f, 100.0f, 0.0f, 0.0f}};
    float v = 0.0f;
    ASSERT_EQ(xwEvalFloatHermite(line, 2, 3.0f, &v), 1);
    EXPECT_NEAR(v, 30.0f, 1e-4f);
    ASSERT_EQ(xwEvalFloatHermite(flat, 2, 2.5f, &v), 1);
    EXPECT_NEAR(v, 15.625f, 1e-4f);
    ASSERT_EQ(xwEvalFloatHermite(flat, 2, 5.0f, &v), 1);
    EXPECT_NEAR(v, 50.0f, 1e-4f);
}

// Frame curve of a Bezier segment, for checking the solver's answer.
float FrameAt(float f0, float b, float f1, float d, float u) {
    const float p1 = f0 + b, p2 = f1 + d, s = 1.0f - u;
    return s * s * s * f0 + 3.0f * s * s * u * p1 + 3.0f * s * u * u * p2 + u * u * u * f1;
}

TEST(XwMotionKeys, BezierWithZeroHandlesIsTheStraightLine) {
    const XwKeyFloatBezier keys[] = {{0.0f, 0.0f, 0, 0, 0, 0}, {8.0f, 100.0f, 0, 0, 0, 0}};
    float v = 0.0f;
    ASSERT_EQ(xwEvalFloatBezier(keys, 2, 2.0f, &v), 1);
    EXPECT_NEAR(v, 25.0f, 100.0f / 65536.0f * 8.0f);
    const float u = xwSolveBezierTime(0.0f, 0.0f, 8.0f, 0.0f, 2.0f);
    EXPECT_GT(std::fabs(u - 0.25f), 0.05f);
    EXPECT_NEAR(FrameAt(0.0f, 0.0f, 8.0f, 0.0f, u), 2.0f, 1e-3f);
}

TEST(XwMotionKeys, BezierSolverConvergesByNewtonOrFallsBackToBisection) {
    const struct {
        float b, d, frame;
        bool bisection;
    } cases[] = {
        {6.0f, -1.0f, 3.0f, false},
        // An in-handle reaching past the segment end bends the curve back: Newton stalls on its
        // flat slope and the bisection answers, on its 2^-17 grid.
        {0.0f, 2.0f, 7.5f, true},
        {0.0f, 8.0f, 6.0f, true},
    };
    for (const auto& c : cases) {
        const float u = xwSolveBezierTime(0.0f, c.b, 8.0f, c.d, c.frame);
        EXPECT_NEAR(FrameAt(0.0f, c.b, 8.0f, c.d, u), c.frame, 2e-3f) << c.b << " " << c.d;
        EXPECT_NE(u, c.frame / 8.0f);
        const float grid = u * 131072.0f;
        EXPECT_EQ(grid == std::floor(grid), c.bisection) << c.b << " " << c.d << " u " << u;
    }
    // The value curve follows the solved parameter.
    const XwKeyFloatBezier keys[] = {{0.0f, 0.0f, 0, 0, 6.0f, 30.0f}, {8.0f, 100.0f, -1.0f, -20.0f, 0, 0}};
    const float u = xwSolveBezierTime(0.0f, 6.0f, 8.0f, -1.0f, 3.0f);
    const float s = 1.0f - u;
    const float expected = 3.0f * s * s * u * 30.0f + 3.0f * s * u * u * 80.0f + u * u * u * 100.0f;
    float v = 0.0f;
    ASSERT_EQ(xwEvalFloatBezier(keys, 2, 3.0f, &v), 1);
    EXPECT_NEAR(v, expected, 1e-3f);
}

TEST(XwMotionKeys, UnsignedLinearKeepsTheLowThirtyTwoBits) {
    const XwKeyUInt keys[] = {{0.0f, 0}, {10.0f, 10}};
    const XwKeyUInt big[] = {{0.0f, 4000000000u}, {10.0f, 4000000000u}};
    uint32_t v = 0;
    ASSERT_EQ(xwEvalUIntLinear(keys, 2, -5.0f, &v), 1);
    EXPECT_EQ(v, 0xFFFFFFFBu);
    ASSERT_EQ(xwEvalUIntLinear(big, 2, 5.0f, &v), 1);
    EXPECT_EQ(v, 4000000000u);
    ASSERT_EQ(xwEvalUIntLinear(keys, 2, std::numeric_limits<float>::quiet_NaN(), &v), 1);
}

TEST(XwMotionKeys, PairsAndVectorsInterpolatePerComponent) {
    const XwKeyTwoFloats two[] = {{0.0f, 0.0f, 10.0f}, {4.0f, 4.0f, 0.0f}};
    float pair[2] = {};
    ASSERT_EQ(xwEvalTwoFloatsLinear(two, 2, 1.0f, pair), 1);
    EXPECT_FLOAT_EQ(pair[0], 1.0f);
    EXPECT_FLOAT_EQ(pair[1], 7.5f);
    const XwKeyTwoWords words[] = {{0.0f, 1, 2}, {4.0f, 3, 4}};
    uint32_t w[2] = {};
    ASSERT_EQ(xwEvalTwoWordsConstant(words, 2, 3.9f, w), 1);
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(w[1], 2u);
    const XwKeyVector vec[] = {{0.0f, 0, 0, 0}, {2.0f, 2, -4, 8}};
    XwVector3 v{};
    ASSERT_EQ(xwEvalVectorLinear(vec, 2, 0.5f, &v), 1);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, -1.0f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);
}

TEST(XwMotionKeys, ConstantWindowHoldsAKeyForTheWindowWidth) {
    const XwKeyInt keys[] = {{0.0f, 7}, {10.0f, 9}};
    const struct {
        float width, frame;
        int32_t result, value;
    } cases[] = {{1.0f, 0.5f, 1, 7}, {1.0f, 1.5f, 0, 0}, {5.0f, 4.0f, 1, 7}, {1.0f, 10.5f, 1, 9}};
    for (const auto& c : cases) {
        xwSetEventWindow(c.width);
        int32_t v = -1;
        EXPECT_EQ(xwEvalIntConstantWindow(keys, 2, c.frame, &v), c.result) << c.frame;
        EXPECT_EQ(v, c.value) << c.frame;
    }
    xwSetEventWindow(1.0f);
}

float Dot(const XwQuaternion& a, const XwQuaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

TEST(XwMotionKeys, AngleKeysBlendAsQuaternions) {
    // Quarter turns about z: every blend at the midpoint of the first segment is an eighth turn.
    const XwKeyAngles32 keys[] = {
        {0.0f, 0, 0, 0}, {10.0f, 0, 0, 16384}, {20.0f, 0, 0, 32768}, {30.0f, 0, 0, 49152}};
    XwQuaternion eighth;
    xwQuatFromEuler(&eighth, 0, 0, 8192);
    using Eval = int32_t (*)(const XwKeyAngles32*, uint32_t, float, XwQuaternion*, uint32_t);
    for (Eval eval :
         {Eval{xwEvalAngles32QuatLinear}, Eval{xwEvalAngles32QuatSlerp}, Eval{xwEvalAngles32QuatSpline}}) {
        XwQuaternion q{};
        ASSERT_EQ(eval(keys, 4, 5.0f, &q, 0), 1);
        EXPECT_NEAR(std::fabs(Dot(q, eighth)), 1.0f, 1e-4f);
        // The middle segment of a uniform turn: the spline agrees with the slerp.
        ASSERT_EQ(eval(keys, 4, 15.0f, &q, 0), 1);
        XwQuaternion threeEighths;
        xwQuatFromEuler(&threeEighths, 0, 0, 24576);
        EXPECT_NEAR(std::fabs(Dot(q, threeEighths)), 1.0f, 1e-3f);
    }
    // The rotation order is honoured: y then z differs from z then y.
    const XwKeyAngles16 mixed[] = {{0, 0, 8000, 8000}, {10, 0, 8000, 8000}};
    XwQuaternion def{}, yzx{}, ref{};
    xwEvalAngles16QuatSlerp(mixed, 2, 0.0f, &def, 0);
    xwEvalAngles16QuatSlerp(mixed, 2, 0.0f, &yzx, 0x100);
    xwQuatFromEulerYZX(&ref, 0, 8000, 8000);
    EXPECT_NEAR(std::fabs(Dot(yzx, ref)), 1.0f, 1e-5f);
    EXPECT_LT(std::fabs(Dot(def, yzx)), 0.9999f);
}

TEST(XwMotionKeys, QuaternionSplineUsesNeighboursOnlyInsideTheKeys) {
    XwQuaternion a, b, c, d;
    xwQuatFromEuler(&a, 0, 0, 0);
    xwQuatFromEuler(&b, 6000, 0, 0);
    xwQuatFromEuler(&c, 6000, 12000, 0);
    xwQuatFromEuler(&d, 0, 12000, 9000);
    const XwKeyQuat keys[] = {{0.0f, a.x, a.y, a.z, a.w},
                              {1.0f, b.x, b.y, b.z, b.w},
                              {2.0f, c.x, c.y, c.z, c.w},
                              {3.0f, d.x, d.y, d.z, d.w}};
    XwQuaternion spline{}, slerp{};
    // First and last segments fall back to the slerp.
    for (float frame : {0.5f, 2.5f}) {
        xwEvalQuatSpline(keys, 4, frame, &spline);
        xwEvalQuatSlerp(keys, 4, frame, &slerp);
        EXPECT_NEAR(Dot(spline, slerp), 1.0f, 1e-6f) << frame;
    }
    // The middle segment bends through its neighbours but still starts on its key.
    xwEvalQuatSpline(keys, 4, 1.5f, &spline);
    xwEvalQuatSlerp(keys, 4, 1.5f, &slerp);
    EXPECT_LT(Dot(spline, slerp), 0.99999f);
    xwEvalQuatSpline(keys, 4, 1.0f, &spline);
    EXPECT_NEAR(std::fabs(Dot(spline, b)), 1.0f, 1e-5f);
    // Constant quaternion keys step.
    xwEvalQuatConstant(keys, 4, 2.9f, &spline);
    EXPECT_EQ(spline.y, c.y);
}

TEST(XwMotionKeys, QuaternionLinearTakesTheShorterArc) {
    const struct {
        XwKeyQuat k0, k1;
        XwQuaternion expected;
    } cases[] = {
        // q and -q are the same rotation: the blend stays on it.
        {{0.0f, 0, 0, 0, 1}, {1.0f, 0, 0, 0, -1}, {0, 0, 0, 1}},
        // A dot product of exactly 0 takes the negated second key.
        {{0.0f, 0, 0, 0, 1}, {1.0f, 1, 0, 0, 0}, {-std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)}},
        // Nothing to normalise gives the zero quaternion.
        {{0.0f, 0, 0, 0, 0}, {1.0f, 0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const XwKeyQuat keys[] = {c.k0, c.k1};
        XwQuaternion q{9, 9, 9, 9};
        ASSERT_EQ(xwEvalQuatLinear(keys, 2, 0.5f, &q), 1);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    }
}

}  // namespace
