/*
 * Checks triangle containment, segment hits, segment distance and normals. The same three
 * triangles serve several tests: a proper one in the plane z = 0, one collapsed to a line and one
 * collapsed to a point, so that degenerate input is covered too. Segments come in two forms, a
 * start with a direction for the hit tests and two end points for the distance test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/geometry/vo_geometry.h"

namespace {

KaVector V(float x, float y, float z) { return {x, y, z, 1}; }

// A right triangle whose long edge is x + y = 4, which decides the inside and outside cases below.
const VoTriangle kFlat = {{V(0, 0, 0), V(4, 0, 0), V(0, 4, 0)}};
const VoTriangle kCollinear = {{V(0, 0, 0), V(1, 0, 0), V(3, 0, 0)}};
const VoTriangle kPoint = {{V(1, 1, 1), V(1, 1, 1), V(1, 1, 1)}};

TEST(VoGeometryTriangle, PointInTriangleOnEachProjection) {
    // Edges count as inside: (2, 2) sums to exactly 4 and passes, (3, 3) sums to 6 and fails. The
    // later rows turn the triangle so that a different axis has to be left out.
    const struct {
        VoTriangle t;
        KaVector p;
        int32_t inside;
    } cases[] = {
        {kFlat, V(1, 1, 0), 1},
        {kFlat, V(3, 3, 0), 0},
        {kFlat, V(2, 2, 0), 1},  // on the long edge
        {kFlat, V(-0.1f, 1, 0), 0},  // beyond the vertical edge u = 0
        {kFlat, V(0, 1, 0), 1},
        {kFlat, V(1, -0.5f, 0), 0},
        {{{V(2, 0, 0), V(2, 4, 0), V(2, 0, 4)}}, V(2, 1, 1), 1},  // x dropped
        {{{V(2, 0, 0), V(2, 4, 0), V(2, 0, 4)}}, V(2, 3, 3), 0},
        {{{V(0, 5, 0), V(0, 5, 4), V(4, 5, 0)}}, V(1, 5, 1), 1},  // y dropped
        {{{V(0, 5, 0), V(0, 5, 4), V(4, 5, 0)}}, V(1, 5, 3.5f), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoIsPointInTriangle(&c.p, &c.t), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
}

// A proper triangle allows no distance from its plane, not even 1e-6. A point triangle is looser:
// 0.005 away is accepted and 0.02 is not. The collinear one behaves as a segment from x = 0 to x =
// 3, so x = 3.5 is off it.
TEST(VoGeometryTriangle, PointOnTriangleRequiresTheExactPlane) {
    const struct {
        const VoTriangle* t;
        KaVector p;
        int32_t on;
    } cases[] = {
        {&kFlat, V(1, 1, 0), 1},        {&kFlat, V(1, 1, 0.001f), 0}, {&kFlat, V(1, 1, 1e-6f), 0},
        {&kFlat, V(3, 3, 0), 0},        {&kPoint, V(1, 1, 1.005f), 1}, {&kPoint, V(1, 1, 1.02f), 0},
        {&kCollinear, V(2, 0, 0), 1},   {&kCollinear, V(2, 0.5f, 0), 0}, {&kCollinear, V(3.5f, 0, 0), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VoIsPointOnTriangle(&c.p, c.t), c.on) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(VoGeometryTriangle, SegmentTriangleIncludingSegmentsInThePlane) {
    // The segment that passes through in the plane runs from x = -1 to x = 5 with both ends
    // outside, so testing the ends alone would miss it.
    const struct {
        const char* name;
        const VoTriangle* t;
        VoLine seg;
        int32_t hit;
    } cases[] = {
        {"crossing", &kFlat, {V(1, 1, -1), V(0, 0, 2)}, 1},
        {"outside", &kFlat, {V(3, 3, -1), V(0, 0, 2)}, 0},
        {"short of the plane", &kFlat, {V(1, 1, -3), V(0, 0, 2)}, 0},
        {"parallel above", &kFlat, {V(1, 1, 1), V(1, 0, 0)}, 0},
        {"in plane, end inside", &kFlat, {V(1, 1, 0), V(1, 0, 0)}, 1},
        {"in plane, through", &kFlat, {V(-1, 1, 0), V(6, 0, 0)}, 1},
        {"in plane, outside", &kFlat, {V(5, 5, 0), V(1, 0, 0)}, 0},
        {"point triangle on segment", &kPoint, {V(0, 1, 1), V(2, 0, 0)}, 1},
        {"point triangle off segment", &kPoint, {V(0, 2, 1), V(2, 0, 0)}, 0},
        {"collinear triangle crossed", &kCollinear, {V(2, -1, 0), V(0, 2, 0)}, 1},
        {"collinear triangle missed", &kCollinear, {V(5, -1, 0), V(0, 2, 0)}, 0},
    };
    for (const auto& c : cases) {
        // Both functions must give the same answer for each row.
        EXPECT_EQ(VoIntersectSegmentTriangle(&c.seg, c.t), c.hit) << c.name;
        EXPECT_EQ(VoSegmentTriangleTest(&c.seg, c.t), c.hit) << c.name;
    }
}

TEST(VoGeometryTriangle, SegmentTriangleDistance) {
    // For the segment parallel beside the triangle, the nearest corner is (4, 0, 0); from (6, 1,
    // 2) the offset is (2, 1, 2), of length 3. In the last row (5, 5) exceeds the long edge by 6
    // in x + y, which is 6 / sqrt(2) in distance.
    const struct {
        const char* name;
        VoPointPair pair;
        int32_t crosses;
        float dist;
    } cases[] = {
        {"crossing", {V(1, 1, -1), V(1, 1, 1)}, 1, 0},
        {"above, pointing away", {V(1, 1, 2), V(1, 1, 3)}, 0, 2},
        {"crossing the plane beside it", {V(6, 0, -1), V(6, 0, 1)}, 0, 2},
        {"parallel above", {V(1, 1, 2), V(2, 1, 2)}, 0, 2},
        {"parallel beside", {V(6, 1, 2), V(7, 1, 2)}, 0, 3},
        {"in plane, inside", {V(1, 1, 0), V(2, 1, 0)}, 1, 0},
        {"in plane, across both ends outside", {V(-1, 1, 0), V(5, 1, 0)}, 1, 0},
        {"in plane, outside", {V(5, 5, 0), V(6, 5, 0)}, 0, 6 / std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        // Starts negative so that a crossing must really write 0.
        float d = -1;
        EXPECT_EQ(VoDistanceSegmentTriangle(&c.pair, &kFlat, &d), c.crosses) << c.name;
        EXPECT_NEAR(d, c.dist, 1e-5f) << c.name;
        EXPECT_EQ(VoDistanceSegmentTriangle(&c.pair, &kFlat, nullptr), c.crosses) << c.name;
    }
}

TEST(VoGeometryTriangle, NormalsAndSetters) {
    KaVector n;
    VoTriangleNormal(&n, &kFlat);
    // The normal is the plain cross product of two edges, 4 * 4, and is not scaled to unit length.
    EXPECT_EQ(n.z, 16.0f);
    float a[3] = {0, 0, 0}, b[3] = {0, 2, 0}, c[3] = {0, 0, 3}, out[3];
    VoNormalOfPoints(out, a, b, c);
    EXPECT_EQ(out[0], 6.0f);
    VoTriangle t = {{V(9, 9, 9), V(9, 9, 9), V(9, 9, 9)}};
    // With no second point only the first is stored, and its w becomes 1.
    VoTriangleSet(&t, a, nullptr, c);
    EXPECT_EQ(t.p[0].x, 0.0f);
    EXPECT_EQ(t.p[0].w, 1.0f);
    EXPECT_EQ(t.p[2].z, 9.0f);  // the third is used only with the second
    VoTriangleSet(&t, a, b, c);
    EXPECT_EQ(t.p[2].z, 3.0f);
}

}  // namespace
