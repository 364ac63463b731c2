#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "effect/core/qmx_geometry.h"

namespace {

QmxVector P(float x, float y, float z = 0.0f) {
    return {x, y, z, 1.0f};
}

TEST(QmxGeometry, DistancesAndTheSegmentParameterAxis) {
    QmxVector a = P(1, 2, 3), b = P(4, 6, 3);
    EXPECT_EQ(QmxDistanceSq(&a, &b), 25.0f);
    EXPECT_EQ(QmxDistance(&a, &b), 5.0f);

    struct Case {
        QmxSegment segment;
        QmxVector point;
        float t;
    };
    // The parameter is read on the axis of largest extent, so off-line points read by that axis only.
    const Case cases[] = {
        {{P(0, 0, 0), P(4, 1, 1)}, P(1, 99, 99), 0.25f},
        {{P(0, 0, 0), P(1, -8, 2)}, P(99, -2, 99), 0.25f},
        {{P(0, 0, 1), P(1, 1, 5)}, P(99, 99, 3), 0.5f},
        {{P(0, 0, 0), P(2, 2, 2)}, P(1, 99, 99), 0.5f},  // ties pick x
    };
    for (const Case& c : cases) EXPECT_EQ(QmxSegmentParam(&c.point, &c.segment), c.t);
}

TEST(QmxGeometry, LineAgainstPlane) {
    QmxPlane plane = {P(0, 0, 1), {0, 0, 3, 0}};
    struct Case {
        QmxLine line;
        int32_t result;
        QmxVector point;
    };
    const Case cases[] = {
        {{P(2, 3, 5), {0, 0, -2, 0}}, 1, P(2, 3, 1)},
        {{P(0, 0, 0), {1, 1, 1, 0}}, 1, P(1, 1, 1)},
        {{P(4, 5, 1), {1, 2, 0, 0}}, 1, P(4, 5, 1)},     // lies in the plane: its origin
        {{P(4, 5, 2), {1, 2, 0, 0}}, 0, P(-1, -1, -1)},  // parallel, one unit away
    };
    for (const Case& c : cases) {
        QmxVector hit = P(-1, -1, -1);
        EXPECT_EQ(QmxIntersectLinePlane(&c.line, &plane, &hit), c.result);
        EXPECT_FLOAT_EQ(hit.x, c.point.x);
        EXPECT_FLOAT_EQ(hit.y, c.point.y);
        EXPECT_FLOAT_EQ(hit.z, c.point.z);
        EXPECT_EQ(hit.w, 1.0f);
    }
    QmxSegment crossing = {P(0, 0, 0), P(0, 0, 2)};
    QmxSegment shortOf = {P(0, 0, -2), P(0, 0, 0.5f)};
    EXPECT_EQ(QmxIntersectSegmentPlane(&plane, &crossing), 1);
    EXPECT_EQ(QmxIntersectSegmentPlane(&plane, &shortOf), 0);
}

TEST(QmxGeometry, PointLineAndPointPlaneDistances) {
    QmxLine line = {P(0, 0, 0), {2, 0, 0, 0}};
    struct Case {
        QmxVector point;
        float distance;
    };
    // Distances at or below 0.1 read as 0.
    const Case cases[] = {
        {P(3, 0.05f, 0), 0.0f}, {P(3, 0.2f, 0), 0.2f}, {P(-1, 0, 4), 4.0f}, {P(1, 0.1f, 0), 0.0f}};
    for (const Case& c : cases) {
        QmxVector foot;
        EXPECT_NEAR(QmxPointLineDistance(&c.point, &line, &foot), c.distance, 1e-6f) << c.point.y;
        EXPECT_FLOAT_EQ(foot.x, c.point.x);
        EXPECT_EQ(foot.y, 0.0f);
    }

    QmxPlane floor = {P(0, 0, 0), {0, 0, 5, 0}};
    const QmxVector above = P(1, 2, 2), below = P(1, 2, -2);
    for (const QmxVector& point : {above, below}) {
        QmxVector foot;
        EXPECT_EQ(QmxPointPlaneDistance(&point, &floor, &foot), 2.0f);
        EXPECT_EQ(foot.x, 1.0f);
        EXPECT_EQ(foot.y, 2.0f);
        EXPECT_EQ(foot.z, 0.0f);  // the foot on the plane from either side
    }
}

TEST(QmxGeometry, PointSegmentDistance) {
    QmxSegment segment = {P(0, 0, 0), P(1, 0, 0)};
    struct Case {
        QmxVector point;
        float distance;
        QmxVector nearest;
    };
    const Case cases[] = {
        {P(2, 1, 0), std::sqrt(2.0f), P(2, 0, 0)},  // beyond the end: the end's distance, the foot kept
        {P(0.5f, 3, 0), 3.0f, P(0.5f, 0, 0)},
        {P(-3, 0, 4), 5.0f, P(-3, 0, 0)},
    };
    for (const Case& c : cases) {
        QmxVector nearest;
        EXPECT_FLOAT_EQ(QmxPointSegmentDistance(&c.point, &segment, &nearest), c.distance);
        EXPECT_FLOAT_EQ(nearest.x, c.nearest.x);
    }
    QmxSegment dot = {P(1, 1, 1), P(1, 1, 1)};
    QmxVector point = P(1, 4, 5), nearest;
    EXPECT_EQ(QmxPointSegmentDistance(&point, &dot, &nearest), 5.0f);
    EXPECT_EQ(nearest.y, 1.0f);
}

TEST(QmxGeometry, SpheresAndRectangles) {
    QmxSphere a = {P(0, 0, 0), 1.0f}, touching = {P(3, 0, 0), 2.0f}, apart = {P(3.1f, 0, 0), 2.0f};
    EXPECT_EQ(QmxSpheresOverlap(&a, &touching), 1);
    EXPECT_EQ(QmxSpheresOverlap(&a, &apart), 0);

    struct Case {
        QmxRect a, b;
        int32_t overlap;
        float cx, cy;
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, {1, 0, 1, 1}, 1, 1.0f, 0.5f, 0.0f},  // touching edges overlap
        {{0, 0, 2, 2}, {1, 1, 2, 2}, 1, 1.5f, 1.5f, 0.0f},
        {{1, 1, 2, 2}, {0, 0, 2, 2}, 1, 1.5f, 1.5f, 0.0f},
        {{5, 0, 1, 1}, {0, 0, 2, 3}, 0, 0, 0, 3.0f},               // b to the left
        {{0, 0, 1, 1}, {4, -5, 1, 2}, 0, 0, 0, std::sqrt(18.0f)},  // b to the right, below the corner
        {{0, 5, 2, 1}, {1, 0, 4, 2}, 0, 0, 0, 3.0f},               // a above b
        {{0, 0, 2, 1}, {-4, 4, 3, 1}, 0, 0, 0, std::sqrt(10.0f)},  // a below b, to its right
    };
    for (const Case& c : cases) {
        QmxVector centre = P(-9, -9, -9);
        EXPECT_EQ(QmxRectsOverlap(&c.a, &c.b, &centre), c.overlap) << c.a.x << "," << c.b.x;
        if (c.overlap != 0) {
            EXPECT_EQ(centre.x, c.cx);
            EXPECT_EQ(centre.y, c.cy);
            EXPECT_EQ(centre.z, -9.0f);
        }
        EXPECT_FLOAT_EQ(QmxRectsDistance(&c.a, &c.b), c.distance) << c.a.x << "," << c.b.x;
    }
}

TEST(QmxGeometry, SegmentCrossingsInThePlane) {
    struct Case {
        QmxSegment s1, s2;
        int32_t result;
        float t;
    };
    const Case cases[] = {
        {{P(0, 0), P(4, 0)}, {P(1, -1), P(1, 3)}, 1, 0.25f},
        {{P(0, 0), P(2, 2)}, {P(0, 2), P(2, 0)}, 1, 0.5f},
        {{P(0, 0), P(1, 0)}, {P(1, 0), P(1, 1)}, 0, 0},  // meeting at an end point
        {{P(0, 0), P(2, 0)}, {P(1, 0), P(3, 0)}, 0, 0},  // collinear overlap
        {{P(0, 0), P(1, 0)}, {P(2, -1), P(2, 1)}, 0, 0},
    };
    for (const Case& c : cases) {
        float t = -1.0f;
        QmxVector point = P(-9, -9, -9);
        EXPECT_EQ(QmxSegmentsIntersect2D(&c.s1, &c.s2, &t, &point), c.result);
        if (c.result == 0) continue;
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_FLOAT_EQ(point.x, c.s1.start.x + c.t * (c.s1.end.x - c.s1.start.x));
        EXPECT_FLOAT_EQ(point.y, c.s1.start.y + c.t * (c.s1.end.y - c.s1.start.y));
        EXPECT_EQ(point.w, 0.0f);
        QmxVector untouched = P(-9, -9, -9);
        EXPECT_EQ(QmxSegmentsIntersect2D(&c.s1, &c.s2, nullptr, &untouched), 1);
        EXPECT_EQ(untouched.x, -9.0f);  // the point comes only with the parameter
    }
    QmxVector a = P(1, 0), b = P(0, 1), c = P(0, 0);
    EXPECT_EQ(QmxCross2D(&a, &b, &c), 1.0f);
    EXPECT_EQ(QmxCross2D(&b, &a, &c), -1.0f);
}

TEST(QmxGeometry, VectorAngles) {
    struct Case {
        QmxVector u, v;
        int32_t angle;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, 16384},
        {{0, 0, 0, 0}, {0, 1, 0, 0}, 0},
        {{0.005f, 0, 0, 0}, {0.005f, 0, 0, 0}, 0},  // product of lengths below 0.0001
        {{2, 0, 0, 0}, {-3, 0, 0, 0}, 32768},
        // Parallel vectors whose float cosine comes out just above 1.
        {{1.5f, 3.0f, 4.5f, 0}, {0.7f, 1.4f, 2.1f, 0}, 0},
        {{-1.5f, -3.0f, -4.5f, 0}, {0.7f, 1.4f, 2.1f, 0}, 32768},
    };
    for (const Case& c : cases) EXPECT_NEAR(QmxVectorAngle(&c.u, &c.v), c.angle, 1) << c.u.x;
}

TEST(QmxGeometry, PolygonsAndQuadrilaterals) {
    const QmxQuad square = {{P(0, 0), P(2, 0), P(2, 2), P(0, 2)}};
    QmxVector centre = P(1, 1), outside = P(3, 1), nearEdge = P(1.9f, 0.2f);
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        QmxVector from = qmx::Sub(square.corner[i], centre),
                  to = qmx::Sub(square.corner[(i + 1) % 4], centre);
        sum += QmxVectorAngle(&from, &to);
    }
    EXPECT_NEAR(sum, 65536, 4);
    EXPECT_EQ(QmxPointInPolygon(&centre, square.corner, 4), 1);
    EXPECT_EQ(QmxPointInPolygon(&nearEdge, square.corner, 4), 1);
    EXPECT_EQ(QmxPointInPolygon(&outside, square.corner, 4), 0);
    EXPECT_EQ(QmxPointInPolygon(&centre, square.corner, 0), 0);

    struct Case {
        QmxQuad other;
        int32_t intersect;
        float distance;
    };
    const Case cases[] = {
        {{{P(1, 1), P(3, 1), P(3, 3), P(1, 3)}}, 1, 0.0f},                          // edges cross
        {{{P(0.5f, 0.5f), P(1.5f, 0.5f), P(1.5f, 1.5f), P(0.5f, 1.5f)}}, 1, 0.0f},  // wholly inside
        {{{P(-1, -1), P(3, -1), P(3, 3), P(-1, 3)}}, 1, 0.0f},                      // wholly around
        {{{P(5, 0), P(7, 0), P(7, 2), P(5, 2)}}, 0, 5.0f},
        {{{P(3, 4), P(5, 4), P(5, 6), P(3, 6)}}, 0, 5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QmxQuadsIntersect(&square, &c.other), c.intersect) << c.other.corner[0].x;
        EXPECT_EQ(QmxQuadsIntersect(&c.other, &square), c.intersect);
        EXPECT_FLOAT_EQ(QmxQuadsDistance(&square, &c.other), c.distance);
    }
}

TEST(QmxGeometry, PointInTriangleOnEachProjection) {
    struct Case {
        QmxTriangle triangle;
        QmxVector point;
        int32_t inside;
    };
    const Case cases[] = {
        {{P(0, 0, 0), P(4, 0, 0), P(0, 4, 0)}, P(1, 1, 0), 1},  // normal along z
        {{P(0, 0, 0), P(4, 0, 0), P(0, 4, 0)}, P(3, 3, 0), 0},
        {{P(0, 0, 0), P(4, 0, 0), P(0, 4, 0)}, P(2, 2, 0), 1},      // on the hypotenuse
        {{P(0, 0, 0), P(4, 0, 0), P(0, 4, 0)}, P(-0.5f, 1, 0), 0},  // across the vertical edge
        {{P(0, 0, 0), P(4, 0, 0), P(0, 4, 0)}, P(0, 1, 0), 1},      // on the vertical edge
        {{P(5, 0, 0), P(5, 4, 0), P(5, 0, 4)}, P(9, 1, 1), 1},      // normal along x: y-z projection
        {{P(5, 0, 0), P(5, 4, 0), P(5, 0, 4)}, P(5, 3, 3), 0},
        {{P(0, 2, 0), P(4, 2, 0), P(0, 2, 4)}, P(1, -7, 1), 1},  // normal along y: x-z projection
        {{P(0, 2, 0), P(4, 2, 0), P(0, 2, 4)}, P(1, 2, 3.5f), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QmxPointInTriangle(&c.point, &c.triangle), c.inside)
            << c.point.x << "," << c.point.y << "," << c.point.z;

    QmxVector n;
    QmxTriangleNormal(&cases[0].triangle, &n);
    EXPECT_EQ(n.z, 16.0f);
    EXPECT_EQ(n.x, 0.0f);
}

TEST(QmxGeometry, SegmentAgainstTriangle) {
    const QmxTriangle flat = {P(0, 0, 0), P(4, 0, 0), P(0, 4, 0)};
    const QmxTriangle dot = {P(1, 1, 1), P(1.05f, 1, 1), P(1, 1.05f, 1)};
    const QmxTriangle sliver = {P(0, 0, 0), P(2, 0, 0), P(4, 0, 0)};  // flat as a segment
    struct Case {
        const QmxTriangle* triangle;
        QmxSegment segment;
        int32_t touches;
    };
    const Case cases[] = {
        {&flat, {P(1, 1, -1), P(1, 1, 1)}, 1},
        {&flat, {P(3, 3, -1), P(3, 3, 1)}, 0},    // through the plane outside the triangle
        {&flat, {P(1, 1, 0.5f), P(1, 1, 2)}, 0},  // stops short of the plane
        {&flat, {P(1, 1, 1), P(2, 1, 1)}, 0},     // parallel above it
        {&flat, {P(1, 1, 1), P(1, 1, 1)}, 0},     // no length
        {&dot, {P(0, 1, 1), P(2, 1, 1)}, 1},
        {&dot, {P(0, 1, 1.5f), P(2, 1, 1.5f)}, 0},
        {&sliver, {P(3, -1, 0), P(3, 1, 0)}, 1},
        {&sliver, {P(3, -1, 1), P(3, 1, 1)}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QmxSegmentTouchesTriangle(&c.segment, c.triangle), c.touches)
            << c.segment.start.x << "," << c.segment.start.y << "," << c.segment.start.z;
}

// The smallest distance of points sampled along both segments (an upper bound of the truth).
float SampledDistance(const QmxSegment& s1, const QmxSegment& s2) {
    float best = INFINITY;
    const int steps = 400;
    for (int i = 0; i <= steps; ++i) {
        QmxVector a = qmx::AddScaled(s1.start, qmx::Sub(s1.end, s1.start), static_cast<float>(i) / steps);
        for (int j = 0; j <= steps; ++j) {
            QmxVector b = qmx::AddScaled(s2.start, qmx::Sub(s2.end, s2.start), static_cast<float>(j) / steps);
            best = std::fmin(best, QmxDistance(&a, &b));
        }
    }
    return best;
}

TEST(QmxGeometry, SegmentDistancesAreThoseOfTheClosestPoints) {
    struct Case {
        QmxSegment s1, s2;
        float distance;
    };
    const Case cases[] = {
        {{P(0, 0, 0), P(2, 0, 0)}, {P(1, -1, 1), P(1, 1, 1)}, 1.0f},            // skew, interior points
        {{P(0, 0, 0), P(2, 0, 0)}, {P(1, 1, 0), P(3, 1, 0)}, 1.0f},             // parallel, overlapping
        {{P(0, 0, 0), P(2, 0, 0)}, {P(5, 1, 0), P(3, 1, 0)}, std::sqrt(2.0f)},  // parallel, reversed, apart
        {{P(0, 0, 0), P(2, 0, 0)}, {P(-3, 2, 0), P(-1, 2, 0)}, std::sqrt(5.0f)},
        {{P(0, 0, 0), P(1, 0, 0)}, {P(0, -0.5f, 1), P(1, 0.5f, 1)}, 1.0f},  // d1 . d2 = 1 yet not parallel
        {{P(0, 0, 0), P(1, 0, 0)}, {P(3, -1, 2), P(3, 1, 2)}, std::sqrt(8.0f)},  // clamped at s1's end
        {{P(0, 0, 0), P(4, 0, 0)}, {P(1, 3, 0), P(2, 6, 0)}, 3.0f},              // clamped at s2's start
        {{P(1, 1, 1), P(1, 1, 1)}, {P(0, 0, 0), P(2, 0, 0)}, std::sqrt(2.0f)},   // s1 a point
        {{P(-1, 2, 0.5f), P(3, -1, 2)}, {P(0, 0, 0), P(1, 4, -2)}, -1.0f},
        {{P(5, 5, 5), P(6, 7, 4)}, {P(0, 1, 2), P(2, 2, 3)}, -1.0f},
    };
    for (const Case& c : cases) {
        QmxVector p1, p2;
        float distance = QmxSegmentsDistance(&c.s1, &c.s2, &p1, &p2);
        float sampled = SampledDistance(c.s1, c.s2);
        if (c.distance >= 0.0f) {
            EXPECT_NEAR(distance, c.distance, 1e-5f) << c.s2.start.x;
        }
        EXPECT_LE(distance, sampled + 1e-5f) << c.s2.start.x;
        EXPECT_GE(distance, sampled - 0.02f) << c.s2.start.x;
        EXPECT_NEAR(QmxDistance(&p1, &p2), distance, 1e-5f);
        // The points lie on their segments.
        EXPECT_LT(QmxPointSegmentDistance(&p1, &c.s1, nullptr), 1e-3f);
        EXPECT_LT(QmxPointSegmentDistance(&p2, &c.s2, nullptr), 1e-3f);
    }
}

TEST(QmxGeometry, SmallVectorHelpers) {
    QmxVector v = {2, 3, 4, 7}, w = {5, -1, 0.5f, 9};
    QmxVec3Mul(&v, &w);
    EXPECT_EQ(v.x, 10.0f);
    EXPECT_EQ(v.y, -3.0f);
    EXPECT_EQ(v.z, 2.0f);
    EXPECT_EQ(v.w, 7.0f);
    float pair[2];
    QmxVec2Set(pair, 1.5f, -2.0f);
    EXPECT_EQ(pair[0], 1.5f);
    EXPECT_EQ(pair[1], -2.0f);
}

}  // namespace
