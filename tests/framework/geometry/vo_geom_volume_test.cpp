#include <gtest/gtest.h>

#include <cmath>

#include "framework/geometry/vo_geometry.h"

namespace {

KaVector V(float x, float y, float z) { return {x, y, z, 1}; }

const float kR2 = std::sqrt(2.0f);

void ExpectAt(const KaVector& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Axis-aligned box [lo, hi] as hexahedron corners. "Outward" winding has the normal of corners
// (0, 2, 1) pointing out (what VoIntersectHexahedra expects); the other winding has the normal of
// (0, 1, 2) pointing out (what the sphere and capsule tests expect).
VoHexahedron Hexa(KaVector lo, KaVector hi, bool outward021) {
    const float xs021[4] = {lo.x, hi.x, hi.x, lo.x}, ys021[4] = {lo.y, lo.y, hi.y, hi.y};
    VoHexahedron h;
    for (int i = 0; i < 4; ++i) {
        // The other winding walks the bottom face the other way round.
        float x = outward021 ? xs021[i] : ys021[i] == lo.y ? lo.x : hi.x;
        float y = outward021 ? ys021[i] : xs021[i] == lo.x ? lo.y : hi.y;
        h.c[i] = V(x, y, lo.z);
        h.c[i + 4] = V(x, y, hi.z);
    }
    return h;
}

TEST(VoGeometryVolume, SpheresTouchAtTheRadiusSum) {
    const VoSphere a = {V(0, 0, 0), 1}, touching = {V(3, 0, 0), 2}, apart = {V(3.01f, 0, 0), 2};
    EXPECT_EQ(VoIntersectSphereSphere(&a, &touching), 1);
    EXPECT_EQ(VoIntersectSphereSphere(&a, &apart), 0);
    KaVector out = V(9, 9, 9);
    EXPECT_EQ(VoPushOutSphereSphere(&a, &apart, &out), 0);
    ExpectAt(out, 9, 9, 9, 0);
    const VoSphere near = {V(2, 0, 0), 2};
    EXPECT_EQ(VoSphereSphereContact(&a, &near, &out), 1);
    ExpectAt(out, -1, 0, 0);
    const VoSphere same = {V(1, 2, 3), 0.5f}, other = {V(1, 2, 3), 1};
    EXPECT_EQ(VoPushOutSphereSphere(&same, &other, &out), 1);
    ExpectAt(out, 1, 3.5f, 3);
    EXPECT_EQ(VoPushOutSphereSphere(&same, &other, nullptr), 1);
}

TEST(VoGeometryVolume, SphereAndCapsule) {
    const VoCapsule cap = {V(0, 0, 0), V(4, 0, 0), 1};
    const struct {
        VoSphere s;
        int32_t hit;
        KaVector pushed;
    } cases[] = {
        {{V(2, 1.5f, 0), 1}, 1, V(2, 2, 0)},        // beside the middle
        {{V(2, 2.5f, 0), 1}, 0, V(0, 0, 0)},
        {{V(-1.5f, 0.5f, 0), 1}, 1, {}},            // beyond the first end, within reach of it
        {{V(-1.9f, 0, 0), 1}, 1, V(-2, 0, 0)},
        {{V(5.5f, 1.5f, 0), 1}, 0, {}},             // beyond the second end, out of reach
        {{V(2, 0, 0), 0.5f}, 1, V(2, 1.5f, 0)},     // on the axis: pushed along +y
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VoIntersectSphereCapsule(&c.s, &cap), c.hit);
        EXPECT_EQ(VoSphereCapsuleOverlap(&c.s, &cap), c.hit);
        KaVector out = V(7, 7, 7);
        EXPECT_EQ(VoPushOutSphereCapsule(&c.s, &cap, &out), c.hit);
        if (c.hit && c.pushed.w == 1) ExpectAt(out, c.pushed.x, c.pushed.y, c.pushed.z);
    }
    // A capsule of zero length acts as a sphere at its end.
    const VoCapsule dot = {V(1, 1, 1), V(1, 1, 1), 0.5f};
    const VoSphere s = {V(1, 2, 1), 0.75f}, far = {V(1, 3, 1), 0.75f};
    EXPECT_EQ(VoIntersectSphereCapsule(&s, &dot), 1);
    EXPECT_EQ(VoIntersectSphereCapsule(&far, &dot), 0);
}

TEST(VoGeometryVolume, CapsuleAndCapsule) {
    const VoCapsule a = {V(0, 0, 0), V(4, 0, 0), 1}, b = {V(2, 1.5f, -3), V(2, 1.5f, 3), 1},
                    c = {V(2, 2.5f, -3), V(2, 2.5f, 3), 1};
    EXPECT_EQ(VoIntersectCapsuleCapsule(&a, &b), 1);
    EXPECT_EQ(VoIntersectCapsuleCapsule(&a, &c), 0);
    KaVector out;
    EXPECT_EQ(VoPushOutCapsuleCapsule(&out, &b, &a), 1);
    ExpectAt(out, 0, 0.5f, 0);
    EXPECT_EQ(VoCapsuleCapsuleContact(&out, &c, &a), 0);
    ExpectAt(out, 0, 0, 0, 0);
}

TEST(VoGeometryVolume, BoxBoxSeparatingAxes) {
    const VoBox unit = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0), V(0, 0, 2)};
    const VoBox overlapping = {V(1.5f, 1.5f, 1.5f), V(2, 0, 0), V(0, 2, 0), V(0, 0, 2)};
    const VoBox faceApart = {V(2.1f, 0, 0), V(2, 0, 0), V(0, 2, 0), V(0, 0, 2)};
    // A tilted box whose corner pokes into the cube.
    const VoBox tilted = {V(2.4f, 1, 1), V(kR2, kR2, 0), V(-kR2, kR2, 0), V(0, 0, 2)};
    EXPECT_EQ(VoIntersectBoxBox(&unit, &overlapping), 1);
    EXPECT_EQ(VoIntersectBoxBox(&unit, &faceApart), 0);
    EXPECT_EQ(VoIntersectBoxBox(&unit, &tilted), 1);

    // A: turned 45 degrees about z; B: turned 45 degrees about y. Their nearest edges (A's along z,
    // B's along y) face each other across x, which is neither box's face normal: only the edge
    // cross-product axis separates them.
    const VoBox a = {V(0, -kR2, -1), V(kR2, kR2, 0), V(-kR2, kR2, 0), V(0, 0, 2)};
    for (float gap : {0.05f, -0.05f}) {
        const VoBox b = {V(kR2 + gap, -1, 0), V(kR2, 0, -kR2), V(0, 2, 0), V(kR2, 0, kR2)};
        EXPECT_EQ(VoIntersectBoxBox(&a, &b), gap < 0 ? 1 : 0) << gap;
    }
}

TEST(VoGeometryVolume, BoxWithSphereAndCapsule) {
    const VoBox box = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0), V(0, 0, 2)};
    const struct {
        VoSphere s;
        int32_t hit;
    } spheres[] = {{{V(1, 1, 1), 0.1f}, 1}, {{V(3, 1, 1), 1}, 1}, {{V(3.1f, 1, 1), 1}, 0},
                   {{V(2.6f, 2.6f, 1), 0.9f}, 1}, {{V(2.7f, 2.7f, 1), 0.9f}, 0}};
    for (const auto& c : spheres) EXPECT_EQ(VoIntersectBoxSphere(&box, &c.s), c.hit) << c.s.centre.x;
    const VoCapsule through = {V(-3, 1, 1), V(5, 1, 1), 0.1f}, beside = {V(-3, 3.5f, 1), V(5, 3.5f, 1), 1},
                    near = {V(-3, 2.5f, 1), V(5, 2.5f, 1), 1};
    EXPECT_EQ(VoIntersectBoxCapsule(&box, &through), 1);
    EXPECT_EQ(VoIntersectBoxCapsule(&box, &beside), 0);
    EXPECT_EQ(VoIntersectBoxCapsule(&box, &near), 1);
}

TEST(VoGeometryVolume, HexahedraFindCornersAndMidpointsOnly) {
    const VoHexahedron a = Hexa(V(0, 0, 0), V(2, 2, 2), true);
    const VoHexahedron cornerIn = Hexa(V(1.5f, 1.5f, 1.5f), V(3, 3, 3), true);
    const VoHexahedron apart = Hexa(V(2.5f, 0, 0), V(4, 2, 2), true);
    const VoHexahedron inside = Hexa(V(0.5f, 0.5f, 0.5f), V(1, 1, 1), true);
    EXPECT_EQ(VoIntersectHexahedra(&a, &cornerIn), 1);
    EXPECT_EQ(VoIntersectHexahedra(&a, &apart), 0);
    EXPECT_EQ(VoIntersectHexahedra(&a, &inside), 1);
    EXPECT_EQ(VoIntersectHexahedra(&inside, &a), 1);
    // Two bars crossing like a plus sign: they overlap, but no corner or edge midpoint of either
    // lies inside the other, so the test misses them.
    const VoHexahedron barX = Hexa(V(-1, -0.5f, -0.5f), V(5, 0.5f, 0.5f), true);
    const VoHexahedron barY = Hexa(V(-0.5f, -3, -1), V(0.5f, 3, 1), true);
    EXPECT_EQ(VoIntersectHexahedra(&barX, &barY), 0);
}

TEST(VoGeometryVolume, HexahedronAndSphere) {
    const VoHexahedron h = Hexa(V(0, 0, 0), V(1, 1, 1), false);
    const struct {
        VoSphere s;
        int32_t hit;
    } cases[] = {
        {{V(0.5f, 0.5f, 0.5f), 0.1f}, 1},  // inside
        {{V(0.5f, 0.5f, 1.3f), 0.4f}, 1},  // over a face
        {{V(0.5f, 0.5f, 1.5f), 0.4f}, 0},
        {{V(1.3f, 1.3f, 0.5f), 0.5f}, 1},  // past an edge: 0.09 + 0.09 <= 0.25
        {{V(1.3f, 1.3f, 0.5f), 0.4f}, 0},  // 0.18 > 0.16
        {{V(1.2f, 1.2f, 1.2f), 0.4f}, 1},  // a corner within reach
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoIntersectHexahedronSphere(&h, &c.s), c.hit)
            << c.s.centre.x << "," << c.s.centre.z << " r " << c.s.radius;
}

TEST(VoGeometryVolume, HexahedronAndCapsule) {
    const VoHexahedron h = Hexa(V(0, 0, 0), V(2, 2, 2), false);
    const struct {
        const char* name;
        VoCapsule c;
        int32_t hit;
    } cases[] = {
        {"through a face", {V(1, 1, -2), V(1, 1, 1), 0.1f}, 1},
        {"inside, away from the faces", {V(0.8f, 1, 1), V(1.2f, 1, 1), 0.1f}, 1},
        {"beside, within reach", {V(2.3f, -1, 1), V(2.3f, 3, 1), 0.5f}, 1},
        {"beside, out of reach", {V(2.8f, -1, 1), V(2.8f, 3, 1), 0.5f}, 0},
        {"zero length inside", {V(1, 1, 1), V(1, 1, 1), 0.1f}, 1},
        {"zero length outside", {V(4, 1, 1), V(4, 1, 1), 0.5f}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VoIntersectHexahedronCapsule(&h, &c.c), c.hit) << c.name;
}

}  // namespace
