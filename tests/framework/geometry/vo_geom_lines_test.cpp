/*
 * Checks distances, closest points and intersections between points, lines, segments and planes,
 * along with box corners and bounding extents. A VoLine is a point and a direction; where it
 * stands for a segment, the direction also carries the length, so the far end is point plus
 * direction. A plane is a point and a normal that need not have unit length. Output points are
 * often filled with marker values such as 9 beforehand, to tell results that were written from
 * those left alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/geometry/vo_geometry.h"

namespace {

KaVector V(float x, float y, float z) { return {x, y, z, 1}; }
VoLine L(KaVector p, KaVector d) { return {p, d}; }

// A tolerance of 0 demands an exact match, which is how the tests prove that an output was not
// touched.
void ExpectAt(const KaVector& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Distances below about 0.1 come back as 0, so 0.0999 gives 0 while 0.11 is returned unchanged.
// The closest point is still the true foot on the line.
TEST(VoGeometryLines, PointToLineTreatsNearPointsAsOnTheLine) {
    const VoLine line = L(V(0, 0, 0), V(5, 0, 0));
    const struct {
        float off, expected;
    } cases[] = {{0.09f, 0.0f}, {0.0999f, 0.0f}, {0.11f, 0.11f}, {2.0f, 2.0f}};
    for (const auto& c : cases) {
        KaVector p = V(3, c.off, 0), closest;
        EXPECT_NEAR(VoDistancePointToLine(&p, &line, &closest), c.expected, 1e-6f) << c.off;
        ExpectAt(closest, 3, 0, 0);
    }
}

TEST(VoGeometryLines, PointToSegmentClampsToTheEnds) {
    // The segment runs from x = 1 to x = 3. The point (5, 0, 4) is therefore measured from the far
    // end, giving the root of 2 * 2 + 4 * 4 = 20.
    const VoLine seg = L(V(1, 0, 0), V(2, 0, 0));
    const struct {
        KaVector p;
        float dist, cx;
    } cases[] = {{V(0, 1, 0), std::sqrt(2.0f), 1}, {V(2, 1, 0), 1, 2}, {V(5, 0, 4), std::sqrt(20.0f), 3}};
    for (const auto& c : cases) {
        KaVector f;
        EXPECT_NEAR(VoDistancePointSegment(&f, &c.p, &seg), c.dist, 1e-6f);
        ExpectAt(f, c.cx, 0, 0);
    }
}

TEST(VoGeometryLines, PointPlaneFootOnEitherSide) {
    // The normal has length 3, so a distance that forgot to divide by it would be wrong. Points at
    // y = 4 and y = -2 both lie 3 from the plane y = 1, and the result is positive on either side.
    const VoPlane plane = {V(0, 1, 0), V(0, 3, 0)};
    for (float y : {4.0f, -2.0f}) {
        KaVector p = V(2, y, -1), foot;
        EXPECT_FLOAT_EQ(VoDistancePointPlane(&p, &plane, &foot), std::fabs(y - 1));
        ExpectAt(foot, 2, 1, -1);
    }
}

TEST(VoGeometryLines, LinePlaneCrossingAndParallel) {
    const VoPlane plane = {V(0, 2, 0), V(0, 1, 0)};
    VoLine crossing = L(V(1, 0, 1), V(1, 1, 0));
    KaVector x = V(9, 9, 9);
    // A crossing returns 0 and writes the point: y grows by 1 per step, so the plane y = 2 is met
    // at step 2, at (3, 2, 1).
    EXPECT_EQ(VoIntersectLinePlane(&crossing, &plane, &x), 0.0f);
    ExpectAt(x, 3, 2, 1);
    VoLine parallel = L(V(1, 5, 1), V(1, 0, 0));
    x = V(9, 9, 9);
    // A parallel line returns its distance from the plane, 5 - 2 = 3, and leaves the output point
    // as it was.
    EXPECT_FLOAT_EQ(VoIntersectLinePlane(&parallel, &plane, &x), 3.0f);
    ExpectAt(x, 9, 9, 9, 0.0f);
}

TEST(VoGeometryLines, LineLineSkewAndParallel) {
    // Lines are not clamped: the nearest points lie at parameter 2.5 on the first and -0.25 on the
    // second, both outside the 0 to 1 range of a segment.
    VoLine a = L(V(0, 0, 0), V(2, 0, 0)), b = L(V(5, 3, 1), V(0, 0, 4));
    KaVector s, t;
    EXPECT_FLOAT_EQ(VoDistanceLineLine(&a, &b, &s, &t), 3.0f);
    ExpectAt(s, 5, 0, 0);
    ExpectAt(t, 5, 3, 0);
    VoLine c = L(V(0, 2, 0), V(-3, 0, 0));
    s = V(7, 7, 7);
    EXPECT_FLOAT_EQ(VoClosestPointsLineLine(&a, &c, &s, &t), 2.0f);
    ExpectAt(s, 7, 7, 7, 0.0f);
}

TEST(VoGeometryLines, SegmentSegmentCases) {
    // In the overlapping parallel case, x = 1 to x = 3 are all equally near, and the expected
    // answer is the pair at x = 1. Zero directions stand for single points, which must not lead to
    // a division by zero length.
    const struct {
        const char* name;
        VoLine a, b;
        float dist;
        KaVector sa, sb;
    } cases[] = {
        {"crossing skew", L(V(0, 0, 0), V(4, 0, 0)), L(V(2, -1, 1), V(0, 2, 0)), 1, V(2, 0, 0), V(2, 0, 1)},
        {"clamped ends", L(V(0, 0, 0), V(1, 0, 0)), L(V(3, 1, 0), V(0, 1, 0)), std::sqrt(5.0f), V(1, 0, 0),
         V(3, 1, 0)},
        {"point and segment", L(V(1, 1, 0), V(0, 0, 0)), L(V(0, 0, 0), V(2, 0, 0)), 1, V(1, 1, 0), V(1, 0, 0)},
        {"segment and point", L(V(0, 0, 0), V(2, 0, 0)), L(V(3, 0, 0), V(0, 0, 0)), 1, V(2, 0, 0), V(3, 0, 0)},
        {"two points", L(V(0, 0, 0), V(0, 0, 0)), L(V(0, 3, 4), V(0, 0, 0)), 5, V(0, 0, 0), V(0, 3, 4)},
        {"parallel overlapping", L(V(0, 0, 0), V(4, 0, 0)), L(V(1, 2, 0), V(2, 0, 0)), 2, V(1, 0, 0),
         V(1, 2, 0)},
        {"parallel apart", L(V(0, 0, 0), V(1, 0, 0)), L(V(3, 1, 0), V(1, 0, 0)), std::sqrt(5.0f), V(1, 0, 0),
         V(3, 1, 0)},
    };
    for (const auto& c : cases) {
        KaVector sa, sb;
        EXPECT_NEAR(VoDistanceSegmentSegment(&sa, &sb, &c.a, &c.b), c.dist, 1e-5f) << c.name;
        ExpectAt(sa, c.sa.x, c.sa.y, c.sa.z);
        ExpectAt(sb, c.sb.x, c.sb.y, c.sb.z);
        // The other direction of b is the same segment.
        VoLine rb = L(V(c.b.point.x + c.b.dir.x, c.b.point.y + c.b.dir.y, c.b.point.z + c.b.dir.z),
                      V(-c.b.dir.x, -c.b.dir.y, -c.b.dir.z));
        KaVector ra, rbp;
        EXPECT_NEAR(VoDistanceSegmentSegment(&ra, &rbp, &c.a, &rb), c.dist, 1e-5f) << c.name;
        // Compared with the first call's points, so reversing b may not change which pair is
        // chosen, even when several are equally near.
        ExpectAt(ra, sa.x, sa.y, sa.z);
        ExpectAt(rbp, sb.x, sb.y, sb.z);
    }
}

TEST(VoGeometryLines, PlanePlane) {
    const VoPlane a = {V(0, 0, 3), V(0, 0, 2)}, b = {V(5, 0, 0), V(1, 0, 0)}, c = {V(1, 1, 1), V(0, 0, -5)};
    VoLine out;
    EXPECT_EQ(VoIntersectPlanePlane(&a, &b, &out), 0.0f);
    // z = 3 and x = 5 meet in the line through (5, 0, 3) along y.
    ExpectAt(out.point, 5, 0, 3);
    // The direction must lie along y, but its sign and length are left open.
    EXPECT_EQ(out.dir.x, 0.0f);
    EXPECT_NE(out.dir.y, 0.0f);
    EXPECT_EQ(out.dir.z, 0.0f);
    // Unlike the line and plane test, parallel planes do write the output: the marker has to
    // become zero, and the return value is the gap between z = 3 and z = 1.
    out.point = V(9, 9, 9);
    EXPECT_FLOAT_EQ(VoIntersectPlanePlane(&a, &c, &out), 2.0f);
    ExpectAt(out.point, 0, 0, 0, 0.0f);
    EXPECT_EQ(out.dir.w, 0.0f);
    EXPECT_EQ(VoIntersectPlanePlane(&a, &b, nullptr), 0.0f);
}

TEST(VoGeometryLines, ParallelAndParameter) {
    // The last two rows show that a component as small as 0.00005 still counts as a difference in
    // direction.
    const struct {
        KaVector a, b;
        int32_t parallel;
    } cases[] = {
        {V(1, 2, 3), V(2, 4, 6), 1},        {V(1, 2, 3), V(-1, -2, -3), 1}, {V(1, 2, 3), V(1, 2, 4), 0},
        {V(1, 0, 0), V(5, 0, 0), 1},        {V(1, 2, 0), V(2, 4, 0), 1},    {V(1, 2, 0), V(2, 5, 0), 0},
        {V(0.00005f, 1, 0), V(0, 1, 0), 0},  {V(1, 0, 0), V(1, 0.00005f, 0), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VoIsParallel(&c.a, &c.b), c.parallel) << c.a.x << "," << c.a.y << "," << c.b.y;
    VoLine l = L(V(1, 1, 1), V(1, -4, 2));
    KaVector p = V(1.5f, -1, 2);
    // Half the direction added to the start gives (1.5, -1, 2), hence 0.5.
    EXPECT_FLOAT_EQ(VoLineParameter(&p, &l), 0.5f);
    VoLine x = L(V(0, 0, 0), V(0, 1, 0)), y = L(V(0, 0, 0), V(0, 0, 3));
    EXPECT_EQ(VoIsLinesPerpendicular(&x, &y), 1);
    EXPECT_EQ(VoIsLinesParallel(&x, &y), 0);
    // The parameters are 0.5 and 1.5, so the second lies on the line but past the end of the
    // segment. The start point itself counts as on it.
    KaVector on = V(0, 0.5f, 0), off = V(0, 1.5f, 0);
    EXPECT_EQ(VoIsPointOnSegment(&on, &x), 1);
    EXPECT_EQ(VoIsPointOnSegment(&off, &x), 0);
    EXPECT_EQ(VoIsPointOnSegment(&x.point, &x), 1);
}

TEST(VoGeometryLines, CornersAndBounds) {
    // A box is one corner and three edge vectors. Corner 4 adds the first two edges, corner 6 the
    // first and third, corner 7 all three. The third edge points down z, so the lower bound is
    // below the stored corner.
    const VoBox box = {V(1, 1, 1), V(2, 0, 0), V(0, 3, 0), V(0, 0, -1)};
    KaVector c[8];
    EXPECT_EQ(VoBoxCorners(&box, c), 1);
    ExpectAt(c[4], 3, 4, 1, 0);
    ExpectAt(c[6], 3, 1, 0, 0);
    ExpectAt(c[7], 3, 4, 0, 0);
    KaVector hi, lo;
    VoBoxBounds(&hi, &lo, &box);
    ExpectAt(hi, 3, 4, 1, 0);
    ExpectAt(lo, 1, 1, 0, 0);
    // A capsule stores two end points, not a point and a direction, and the radius widens the
    // bounds on each axis: y runs from 2 - 0.5 to 5 + 0.5.
    const VoCapsule cap = {V(1, 5, 0), V(-1, 2, 3), 0.5f};
    VoSegmentBounds(&hi, &lo, &cap);
    ExpectAt(hi, 1.5f, 5.5f, 3.5f, 0);
    ExpectAt(lo, -1.5f, 1.5f, -0.5f, 0);
    const VoSphere s = {V(1, 2, 3), 2};
    // Either-or output is allowed here: the upper bound may be null, and the function returns the
    // sphere it was given.
    EXPECT_EQ(VoSphereBounds(nullptr, &lo, &s), &s);
    ExpectAt(lo, -1, 0, 1, 0);
}

}  // namespace
