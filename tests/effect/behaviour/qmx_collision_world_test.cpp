// The collision worlds' queries: hits by shape pair with the group mask, the hit flag and the
// hit-by bits, distances per pair, the side of a plane, and shape centres; clearing and
// destroying worlds.
#include <gtest/gtest.h>

#include <vector>

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/core/qmx_geometry.h"
#include "support/effect/effect_heap.h"

namespace qmx_collision_world_tests {

// A shape entry with its geometry held by the test.
struct Shape {
    // Points into words, so the geometry can be changed in place but the vector must not be
    // resized.
    QmxCollisionShapeEntry entry{};
    std::vector<float> words;

    // entry is filled in the body because words is declared after it and has its final address
    // only once the member initialisers have run.
    Shape(int32_t type, std::vector<float> geometry, uint32_t groups) : words(std::move(geometry)) {
        entry = {type, words.data(), groups, 0, 0};
    }
    // Copies point at their own geometry.
    Shape(const Shape& other) : entry(other.entry), words(other.words) { entry.shape = words.data(); }
    // Member-wise assignment would leave entry.shape pointing at the other shape's words.
    Shape& operator=(const Shape&) = delete;
};

// The point is in words 0 to 2 and the normal in words 4 to 6. The normal need not have length 1:
// one distance case passes (0, 2, 0).
Shape Plane(float px, float py, float pz, float nx, float ny, float nz, uint32_t groups = 1) {
    return Shape(QMX_SHAPE_PLANE, {px, py, pz, 0, nx, ny, nz, 0}, groups);
}
Shape Segment(float ax, float ay, float az, float bx, float by, float bz, uint32_t groups = 1) {
    return Shape(QMX_SHAPE_SEGMENT, {ax, ay, az, 0, bx, by, bz, 0}, groups);
}
// The radius follows the padded centre, in word 4.
Shape Sphere(float x, float y, float z, float radius, uint32_t groups = 1) {
    return Shape(QMX_SHAPE_SPHERE, {x, y, z, 0, radius}, groups);
}
// A corner and a size in four words without padding, unlike the other shapes.
Shape Rect2D(float x, float y, float w, float h, uint32_t groups = 1) {
    return Shape(QMX_SHAPE_RECT, {x, y, w, h}, groups);
}
Shape Quad(float x, float y, float w, float h, uint32_t groups = 1) {
    // The corners run around the outline, so corners 0 and 2 are opposite each other. The centre
    // and distance expectations rely on this order.
    return Shape(QMX_SHAPE_QUAD, {x, y, 0, 0, x, y + h, 0, 0, x + w, y + h, 0, 0, x + w, y, 0, 0}, groups);
}

class CollisionWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running with a null world.
        ASSERT_EQ(QmxCollisionWorldCreate(0), 1);
        world = QmxCollisionWorldGet(0);
    }
    // Index -1 destroys all worlds, including the extra one a test creates. This runs before the
    // heap member is destroyed, so the worlds go first.
    void TearDown() override { QmxCollisionWorldDestroy(-1); }

    testsupport::EffectHeap heap;
    QmxCollisionSystem* world = nullptr;
};

TEST_F(CollisionWorldTest, HitsByShapePair) {
    struct Case {
        const char* what;
        Shape tested;
        Shape other;
        bool hit;
    };
    // Touching counts as a hit: radii 1 + 1 reach a centre distance of 2.0 but not 2.01, and a
    // rectangle from 0 to 10 meets one starting at 10. Mixed pairs appear in both orders where
    // either shape may be the tested one.
    Case cases[] = {
        {"spheres 2.0 apart with radii 1", Sphere(0, 0, 0, 1), Sphere(2, 0, 0, 1), true},
        {"spheres 2.01 apart", Sphere(0, 0, 0, 1), Sphere(2.01f, 0, 0, 1), false},
        {"sphere on a plane within its radius", Sphere(0, 0.5f, 0, 1), Plane(0, 0, 0, 0, 1, 0), true},
        {"sphere above a plane", Sphere(0, 1.5f, 0, 1), Plane(0, 0, 0, 0, 1, 0), false},
        {"plane under a sphere (the sphere's radius)", Plane(0, 0, 0, 0, 1, 0), Sphere(0, 0.5f, 0, 1), true},
        {"segment crossing a plane", Segment(0, -1, 0, 0, 1, 0), Plane(0, 0, 0, 0, 1, 0), true},
        {"segment short of a plane", Segment(0, 1, 0, 0, 3, 0), Plane(0, 0, 0, 0, 1, 0), false},
        {"plane crossed by a segment", Plane(0, 0, 0, 0, 1, 0), Segment(0, -1, 0, 0, 1, 0), true},
        {"segment through a sphere", Segment(-5, 0.5f, 0, 5, 0.5f, 0), Sphere(0, 0, 0, 1), true},
        {"segment past a sphere", Segment(-5, 2, 0, 5, 2, 0), Sphere(0, 0, 0, 1), false},
        {"sphere on a segment", Sphere(0, 0.5f, 0, 1), Segment(-5, 0, 0, 5, 0, 0), true},
        {"rectangles touching at an edge", Rect2D(0, 0, 10, 10), Rect2D(10, 0, 5, 5), true},
        {"rectangles apart", Rect2D(0, 0, 10, 10), Rect2D(11, 0, 5, 5), false},
        {"quads overlapping", Quad(0, 0, 4, 4), Quad(2, 2, 4, 4), true},
        {"quads apart", Quad(0, 0, 4, 4), Quad(5, 5, 4, 4), false},
        {"planes are not tested", Plane(0, 0, 0, 0, 1, 0), Plane(0, 0, 0, 1, 0, 0), false},
        {"segments are not tested", Segment(-1, 0, 0, 1, 0, 0), Segment(0, -1, 0, 0, 1, 0), false},
        {"a rectangle against a quad is not tested", Rect2D(0, 0, 4, 4), Quad(0, 0, 4, 4), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mask 0x4 covers only one of these two bits, yet a hit must return both, so the
        // result is the shape's whole group word and not the masked part. The tested shape's 0x10
        // lies outside the mask and is what the other shape records.
        c.other.entry.groups = 0x6;
        c.tested.entry.groups = 0x10;
        world->Clear();
        world->Add(&c.other.entry);
        EXPECT_EQ(world->HitTest(&c.tested.entry, 0x4), c.hit ? 0x6u : 0u) << "the other shape's groups";
        EXPECT_EQ(c.tested.entry.hit, c.hit ? 1 : 0);
        EXPECT_EQ(c.other.entry.hitGroups, c.hit ? 0x10u : 0u) << "the tested shape's groups";
    }
}

TEST_F(CollisionWorldTest, TheMaskTheSelfAndTheHitByBits) {
    Shape a = Sphere(0, 0, 0, 1, 0x1), b = Sphere(1, 0, 0, 1, 0x2), c = Sphere(1.5f, 0, 0, 1, 0x4);
    // The order of adding matters: b comes before c, which decides the last query of a. The world
    // works on the entries themselves, so hit-by bits appear in a, b and c.
    for (Shape* s : {&a, &b, &c}) world->Add(&s->entry);
    EXPECT_EQ(world->HitTest(&a.entry, 0x1), 0u) << "only itself is in group 1";
    EXPECT_EQ(world->HitTest(&a.entry, 0x4), 0x4u) << "b is skipped by the mask";
    EXPECT_EQ(c.entry.hitGroups, 0x1u);
    EXPECT_EQ(b.entry.hitGroups, 0u);
    // Both b and c touch a and match the mask, but the search ends at b and returns 0x2, not the
    // combined 0x6.
    EXPECT_EQ(world->HitTest(&a.entry, 0x6), 0x2u) << "the first listed shape of the mask";

    // A shape hit by group 1 answers a mask with group 1 at once, even once nothing touches it.
    c.words[0] = 100.0f;
    EXPECT_EQ(world->HitTest(&c.entry, 0x1), 0x1u);
    EXPECT_EQ(c.entry.hit, 0) << "no test ran";
    // The recorded bit 0x1 is not in this mask, so geometry decides: c is now at x = 100, far from
    // b at x = 1.
    EXPECT_EQ(world->HitTest(&c.entry, 0x2), 0u) << "other groups are tested";
}

TEST_F(CollisionWorldTest, DistancesByShapePair) {
    struct Case {
        const char* what;
        Shape tested;
        Shape other;
        float distance;
    };
    // Distances run between surfaces: 5 - 1 = 4 for the sphere over the plane. The normal of
    // length 2 is divided out and the side is ignored, giving 5 - 2 = 3. Quads are the exception:
    // their midpoints (1, 1) and (11, 1) are 10 apart although the edges are only 8 apart.
    Case cases[] = {
        {"spheres", Sphere(0, 0, 0, 1), Sphere(2.01f, 0, 0, 1), 0.01f},
        {"overlapping spheres count 0", Sphere(0, 0, 0, 1), Sphere(1, 0, 0, 1), 0.0f},
        {"sphere to plane", Sphere(0, 5, 0, 1), Plane(0, 0, 0, 0, 1, 0), 4.0f},
        {"plane to sphere", Plane(0, 0, 0, 0, 2, 0), Sphere(0, -5, 0, 2), 3.0f},
        {"parallel planes", Plane(0, 3, 0, 0, 1, 0), Plane(0, 0, 0, 0, -1, 0), 3.0f},
        {"crossing planes", Plane(0, 3, 0, 0, 1, 0), Plane(0, 0, 0, 1, 0, 0), 0.0f},
        {"rectangles", Rect2D(0, 0, 10, 10), Rect2D(13, 0, 5, 10), 3.0f},
        {"quads' corner midpoints", Quad(0, 0, 2, 2), Quad(10, 0, 2, 2), 10.0f},
        {"segments are not measured", Segment(0, 0, 0, 1, 0, 0), Sphere(5, 0, 0, 1), -1.0f},
        {"sphere to rectangle is not measured", Sphere(0, 0, 0, 1), Rect2D(5, 0, 1, 1), -1.0f},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->Clear();
        world->Add(&c.other.entry);
        // A tolerance is needed because 2.01f minus the radii loses digits in float.
        EXPECT_NEAR(world->Distance(&c.tested.entry, 1), c.distance, 1e-4f);
        // The same -1 stands for an empty mask and for a pair that is not measured, while 0 means
        // contact or overlap.
        EXPECT_EQ(world->Distance(&c.tested.entry, 2), -1.0f) << "nothing in the mask";
    }
    // The nearest of several.
    Shape near = Sphere(4, 0, 0, 1), far = Sphere(9, 0, 0, 1), me = Sphere(0, 0, 0, 1);
    world->Clear();
    for (Shape* s : {&far, &me, &near}) world->Add(&s->entry);
    // The near sphere gives 4 - 1 - 1 = 2 and the far one 7. Listing far first shows that order
    // does not decide, and me would give 0 if it were measured against itself.
    EXPECT_FLOAT_EQ(world->Distance(&me.entry, 1), 2.0f);
}

TEST_F(CollisionWorldTest, SideOfTheFirstPlaneOfTheMask) {
    Shape ground = Plane(0, 0, 0, 0, 1, 0, 0x2), wall = Plane(0, 0, 0, 1, 0, 0, 0x4);
    world->Add(&ground.entry);
    world->Add(&wall.entry);
    struct Case {
        const char* what;
        Shape tested;
        uint32_t mask;
        int32_t side;
    };
    // The first two spheres lie on opposite sides of ground and wall, so the sign tells which
    // plane answered: (-3, 2) is in front of the ground but behind the wall. The centre decides,
    // not the radius, and 0 means that there is no answer.
    Case cases[] = {
        {"sphere above the ground", Sphere(-3, 2, 0, 1), 0x6, 1},
        {"sphere below the ground", Sphere(3, -2, 0, 1), 0x6, -1},
        {"on the plane counts as behind", Sphere(3, 0, 0, 1), 0x2, -1},
        {"the wall when the ground is masked out", Sphere(-3, 2, 0, 1), 0x4, -1},
        {"a plane's point", Plane(0, 5, 0, 1, 0, 0), 0x2, 1},
        {"segments have no side", Segment(0, 5, 0, 0, 6, 0), 0x2, 0},
        {"no plane in the mask", Sphere(0, 2, 0, 1), 0x8, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(world->Side(&c.tested.entry, c.mask), c.side);
    }
    EXPECT_EQ(world->Side(&ground.entry, 0x2), 0) << "a plane is not tested against itself";
}

TEST_F(CollisionWorldTest, ShapeCentres) {
    struct Case {
        const char* what;
        Shape shape;
        QmxVector centre;
    };
    // The rectangle gives 10 + 4/2 = 12 and 20 + 8/2 = 24. The quad spans (2, 2) to (6, 8), so its
    // middle is (4, 5).
    Case cases[] = {
        {"plane point", Plane(1, 2, 3, 0, 1, 0), {1, 2, 3, 9}},
        {"sphere centre", Sphere(4, 5, 6, 2), {4, 5, 6, 9}},
        {"segment middle", Segment(0, 0, 0, 2, 4, 6), {1, 2, 3, 9}},
        {"rectangle middle", Rect2D(10, 20, 4, 8), {12, 24, 0, 9}},
        {"quad middle of corners 0 and 2", Quad(2, 2, 4, 6), {4, 5, 0, 9}},
        {"other types leave it", Shape(5, {1, 2, 3, 4}, 1), {7, 7, 7, 9}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preset 7s show which coordinates are written: a rectangle has to replace z with 0,
        // while an unhandled type leaves all three.
        QmxVector out{7, 7, 7, 9};
        QmxCollisionShapeCentre(&out, &c.shape.entry);
        EXPECT_FLOAT_EQ(out.x, c.centre.x);
        EXPECT_FLOAT_EQ(out.y, c.centre.y);
        EXPECT_FLOAT_EQ(out.z, c.centre.z);
        EXPECT_EQ(out.w, 9.0f) << "w is not written";
    }
}

TEST_F(CollisionWorldTest, ClearAndDestroyByIndex) {
    Shape a = Sphere(0, 0, 0, 1), b = Sphere(0, 0, 0, 1);
    // Index 15 is accepted while 16 is ignored by the calls below, so the two mark the upper edge
    // of the range.
    ASSERT_EQ(QmxCollisionWorldCreate(15), 1);
    QmxCollisionWorldGet(15)->Add(&b.entry);
    world->Add(&a.entry);
    QmxCollisionWorldClear(16);
    EXPECT_EQ(world->GetCount(), 1u) << "index 16 clears nothing";
    QmxCollisionWorldClear(0);
    EXPECT_EQ(world->GetCount(), 0u);
    EXPECT_EQ(QmxCollisionWorldGet(15)->GetCount(), 1u);
    // Added again so that clearing with -1 has a shape to remove in both worlds.
    world->Add(&a.entry);
    QmxCollisionWorldClear(-1);
    EXPECT_EQ(world->GetCount(), 0u);
    EXPECT_EQ(QmxCollisionWorldGet(15)->GetCount(), 0u);
    EXPECT_EQ(a.words[0], 0.0f) << "the shapes stay with their owners";

    QmxCollisionWorldDestroy(16);
    EXPECT_NE(QmxCollisionWorldGet(0), nullptr);
    // From here on the world member is stale, so worlds are looked up by index only. TearDown
    // repeats this call with no world left.
    QmxCollisionWorldDestroy(-1);
    EXPECT_EQ(QmxCollisionWorldGet(0), nullptr);
    EXPECT_EQ(QmxCollisionWorldGet(15), nullptr);
    EXPECT_EQ(QmxCollisionWorldGet(16), nullptr);
}

}  // namespace qmx_collision_world_tests
