#include <gtest/gtest.h>

#include <cmath>

#include "effect/core/qmx_interpolation.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

struct Point {
    float t, x, y, z;
};

void Fill(QmxInterpolationKBSpline& spline, std::initializer_list<Point> points, float tension = 0,
          float continuity = 0, float bias = 0) {
    spline.Resize(static_cast<int32_t>(points.size()));
    int32_t i = 0;
    for (const Point& p : points)
        ASSERT_EQ(spline.SetPoint(i++, p.t, p.x, p.y, p.z, tension, continuity, bias, 0, 0), 1);
}

void ExpectVec(const float* v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

TEST(QmxKBSpline, StorageOnlyAboveTwoPointsAtConstruction) {
    EffectHeap heap;
    {
        QmxInterpolationKBSpline two(2);
        EXPECT_EQ(two.GetPointCount(), 0);
        EXPECT_EQ(two.GetPoints(), nullptr);
        EXPECT_EQ(two.SetPoint(0, 0, 1, 2, 3, 0, 0, 0, 0, 0), 0);
        two.Resize(1);
        EXPECT_EQ(two.GetPointCount(), 0);
        two.Resize(2);
        EXPECT_EQ(two.GetPointCount(), 2);
        EXPECT_EQ(two.GetSegmentCount(), 1);
        EXPECT_EQ(two.SetPoint(2, 0, 1, 2, 3, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(two.SetPoint(-1, 0, 1, 2, 3, 0, 0, 0, 0, 0), 0);

        QmxInterpolationKBSpline three(3);
        EXPECT_EQ(three.GetPointCount(), 3);
        EXPECT_EQ(three.GetSegmentCount(), 2);
        EXPECT_FALSE(three.IsFailed());
    }
    EXPECT_EQ(heap.BytesInUse(), 0);
}

TEST(QmxKBSpline, AFailedAllocationLeavesNoPoints) {
    QmxInterpolationKBSpline noHeap(0);  // no work heap
    noHeap.Resize(4);
    EXPECT_TRUE(noHeap.IsFailed());
    EXPECT_EQ(noHeap.GetPointCount(), 0);
    float x = -1;
    noHeap.Evaluate(0.5f, &x, nullptr, nullptr);
    EXPECT_EQ(x, -1.0f);
}

TEST(QmxKBSpline, SetPointsCopiesRecordsOrOnlyRecountsTheStorage) {
    EffectHeap heap;
    QmxKBPoint records[3];
    for (int i = 0; i < 3; ++i)
        QmxInitKBPoint(&records[i], static_cast<float>(i), 2.0f * i, 0, 0, 0.25f, 0, 0, 0, 0);
    records[1].spare13[0] = 0xABCD;
    QmxInterpolationKBSpline spline(0);
    EXPECT_EQ(spline.SetPoints(records, 1), 0);  // below two points with no storage
    ASSERT_EQ(spline.SetPoints(records, 3), 1);
    EXPECT_EQ(spline.GetPointCount(), 3);
    EXPECT_EQ(spline.GetPoints()[1].position[0], 2.0f);
    EXPECT_EQ(spline.GetPoints()[1].spare13[0], 0xABCDu);
    EXPECT_EQ(spline.GetPoints()[2].tension, 0.25f);
    EXPECT_EQ(spline.SetPoints(nullptr, 2), 1);
    EXPECT_EQ(spline.GetPointCount(), 2);
    EXPECT_EQ(spline.GetSegmentCount(), 1);
    EXPECT_EQ(spline.SetPoints(nullptr, 3), 1);
    EXPECT_EQ(spline.SetPoints(nullptr, 4), 0);  // more than the storage holds
    EXPECT_EQ(spline.GetPointCount(), 3);
    EXPECT_EQ(spline.SetPoints(records, -1), 0);
}

TEST(QmxKBSpline, TwoPointsInterpolateAlongTheirLine) {
    EffectHeap heap;
    QmxInterpolationKBSpline spline(0);
    Fill(spline, {{0, 0, 0, 0}, {1, 2, 4, 6}});
    spline.Prepare();
    EXPECT_EQ(spline.GetFlags() & QMX_FLAG_KB_PREPARED, QMX_FLAG_KB_PREPARED);
    ExpectVec(spline.GetPoints()[0].outTangent, 2, 4, 6);
    ExpectVec(spline.GetPoints()[1].inTangent, 2, 4, 6);
    for (float u : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        float p[3];
        spline.Evaluate(u, &p[0], &p[1], &p[2]);
        ExpectVec(p, 2 * u, 4 * u, 6 * u);
    }
    spline.Resize(2);
    EXPECT_EQ(spline.GetFlags() & QMX_FLAG_KB_PREPARED, 0);
}

TEST(QmxKBSpline, TangentRules) {
    EffectHeap heap;
    // Catmull-Rom: parameters 0, 1, 2 with tension, continuity and bias 0.
    QmxInterpolationKBSpline spline(0);
    Fill(spline, {{0, 0, 0, 0}, {1, 1, 2, 0}, {2, 3, 3, 0}});
    spline.Prepare();
    ExpectVec(spline.GetPoints()[1].inTangent, 1.5f, 1.5f, 0);
    ExpectVec(spline.GetPoints()[1].outTangent, 1.5f, 1.5f, 0);

    // Uneven parameters and all three shape values; the ends by the start and end rules.
    QmxInterpolationKBSpline shaped(0);
    shaped.Resize(3);
    shaped.SetPoint(0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0);
    shaped.SetPoint(1, 1, 1, 2, 0, 0.5f, 0.2f, -0.4f, 0, 0);
    shaped.SetPoint(2, 3, 4, 0, 0, 0, 0, 0, 0, 0);
    shaped.Prepare();
    const QmxKBPoint* p = shaped.GetPoints();
    ExpectVec(p[1].outTangent, 1.36f, -0.8f / 3.0f, 0);
    ExpectVec(p[1].inTangent, 0.92f, -0.4f, 0);
    ExpectVec(p[0].outTangent, 2.5f / 6.0f, 1.5f, 0);
    ExpectVec(p[2].inTangent, 19.0f / 6.0f, -3.0f, 0);
    ExpectVec(p[0].inTangent, 0, 0, 0);  // not computed for an open spline

    // Closed: the last point repeats the first and both ends take their neighbours over the seam.
    QmxInterpolationKBSpline loop(0);
    Fill(loop, {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}, {3, 0, 0, 0}});
    loop.SetClosed(1);
    loop.Prepare();
    const QmxKBPoint* q = loop.GetPoints();
    ExpectVec(q[0].outTangent, 0, -0.5f, 0);
    ExpectVec(q[0].inTangent, 0, -0.5f, 0);
    ExpectVec(q[3].inTangent, 0, -0.5f, 0);
    ExpectVec(q[3].outTangent, 0, -0.5f, 0);
}

TEST(QmxKBSpline, EvaluationClampsOutsideAndPassesThroughEveryPoint) {
    EffectHeap heap;
    QmxInterpolationKBSpline spline(0);
    // Seven points: the segment search takes its four-point steps.
    Fill(spline,
         {{0, 0, 0, 0}, {1, 1, 3, 0}, {2, 2, -1, 1}, {3, 5, 0, 2}, {4, 6, 2, 2}, {5, 4, 4, 0}, {6, 0, 1, 0}});
    spline.Prepare();
    const QmxKBPoint* p = spline.GetPoints();
    for (int i = 0; i < 7; ++i) {
        float v[3];
        spline.Evaluate(static_cast<float>(i), &v[0], &v[1], &v[2]);
        ExpectVec(v, p[i].position[0], p[i].position[1], p[i].position[2]);
    }
    float v[3];
    spline.Evaluate(-5.0f, &v[0], &v[1], &v[2]);
    ExpectVec(v, 0, 0, 0, 0);
    spline.Evaluate(9.0f, &v[0], &v[1], &v[2]);
    ExpectVec(v, 0, 1, 0, 0);
    // Continuous across a point: both segments meet there.
    float before[3], after[3];
    spline.Evaluate(3.0f - 1e-3f, &before[0], &before[1], &before[2]);
    spline.Evaluate(3.0f + 1e-3f, &after[0], &after[1], &after[2]);
    ExpectVec(before, after[0], after[1], after[2], 0.02f);
}

TEST(QmxKBSpline, EqualParametersGiveFiniteTangentsAndPositions) {
    EffectHeap heap;
    QmxInterpolationKBSpline spline(0);
    Fill(spline, {{0, 1, 2, 3}, {0, 4, 5, 6}, {0, 7, 8, 9}});
    spline.Prepare();
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(spline.GetPoints()[i].inTangent[k]));
            EXPECT_TRUE(std::isfinite(spline.GetPoints()[i].outTangent[k]));
        }
    float v[3];
    spline.Evaluate(0.0f, &v[0], &v[1], &v[2]);
    ExpectVec(v, 1, 2, 3, 0);  // a zero-length segment is evaluated at its start
}

TEST(QmxEase, SharesOfAccelerationAndDeceleration) {
    struct Case {
        float u, a, b, result;
    };
    const Case cases[] = {
        {0.3f, 0, 0, 0.3f},
        {0.25f, 0.5f, 0.5f, 0.125f},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {0.75f, 0.5f, 0.5f, 0.875f},
        {0.5f, 0.25f, 0.25f, 0.5f},  // linear middle: k (2u - a) with k = 2/3
        {0.1f, 0.25f, 0.25f, 0.0266667f},
        {0.25f, 1.0f, 1.0f, 0.125f},  // shares above 1 in sum are scaled down to a sum of 1
        {1.0f, 0.5f, 0, 1.0f},        // no deceleration share: the end is 1, not 0/0
        {0.9f, 0.5f, 0, 0.8666667f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(QmxEase(c.u, c.a, c.b), c.result, 1e-6f) << c.u << " " << c.a << " " << c.b;
}

TEST(QmxBezierAD3, ForwardDifferencesStepAlongTheCurve) {
    const float controls[3] = {0, 1, 0};
    QmxInterpolationBezierAD3 bezier(controls, 0, 0.5f);
    EXPECT_EQ(bezier.GetPoint(), 0.0f);
    EXPECT_EQ(bezier.Step(), 0.5f);
    EXPECT_EQ(bezier.Step(), 0.0f);

    const float other[3] = {2, -3, 5};
    bezier.Init(other, 0.2f, 0.1f);
    for (int i = 1; i <= 8; ++i) {
        float t = 0.2f + 0.1f * i;
        float expected = (1 - t) * (1 - t) * 2 + 2 * t * (1 - t) * -3 + t * t * 5;
        EXPECT_NEAR(bezier.Step(), expected, 1e-4f) << t;
    }
    QmxInterpolationBezierAD3 empty;
    EXPECT_EQ(empty.Step(), 0.0f);
}

}  // namespace
