/*
 * Sends rays, swept spheres and contact tests into small scenes and checks which body is reported
 * and what is written to the Contact. A path is a start point plus a displacement, and the value
 * of a hit is the fraction of that path, or of one segment in the widening sweep. A ContactFilter
 * decides which candidates count, by category mask, by one ignored body or by the single hit.
 * Results are usually prefilled through Untouched, so that a failed query can be shown to have
 * written nothing.
 */
#include "physics/physics_queries.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/physics/world_rig.h"

namespace {

using testsupport::WorldRig;

// Two separate category bits, so a filter mask can pick out either box alone.
constexpr uint32_t kArticle = 0x02000000u;
constexpr uint32_t kEnemy = 0x01000000u;

// Refuses the hits of one body and records every hit it is asked about.
class RefuseHitsOf : public ContactFilter {
public:
    explicit RefuseHitsOf(RigidBody* refused) : m_Refused(refused) {}
    // Lets every body through this check, so that the refusal happens in AcceptHit.
    bool AcceptBody(RigidBody*, uint32_t) override { return true; }
    bool AcceptHit(RigidBody* body, uint32_t, const D3DXVECTOR3*, const D3DXVECTOR3*) override {
        // Recorded before the decision, so refused bodies appear in the list too.
        asked.push_back(body);
        return body != m_Refused;
    }
    std::vector<RigidBody*> asked;

private:
    RigidBody* m_Refused;
};

// Fills in marker values a query would not produce by chance: 42 lies outside the 0 to 1 of a
// fraction.
Contact Untouched() {
    Contact c{};
    c.value = 42.0f;
    c.firstAttribute = 7;
    return c;
}

// Two boxes along +z: near at z = 5, far at z = 10.
struct TwoBoxes {
    // Mass 0 makes both boxes static, and the half extent of 0.5 puts their near faces at z = 4.5
    // and 9.5. A collision mask of 0 does not hide them from queries.
    explicit TwoBoxes(WorldRig& rig)
        : nearBox(rig.Box(0.0f, 0.5f, {0, 0, 5}, kArticle, 0)), farBox(rig.Box(0.0f, 0.5f, {0, 0, 10}, kEnemy, 0)) {}
    RigidBody* nearBox;
    RigidBody* farBox;
};

TEST(PhysicsQueriesTest, RayAndSweepReturnTheNearestAcceptedHit) {
    WorldRig rig;
    TwoBoxes boxes(rig);
    struct Case {
        const char* name;
        float radius;
        uint32_t mask;
        RigidBody* expected;
        // Distance travelled over path length. A sphere stops when its front touches, so radius 1
        // reaches the face at 4.5 with its centre at 3.5, which gives 3.5 / 20 = 0.175.
        float fraction;
    } cases[] = {
        {"ray", 0.0f, kArticle | kEnemy, boxes.nearBox, 4.5f / 20.0f},
        {"ray, near refused by mask", 0.0f, kEnemy, boxes.farBox, 9.5f / 20.0f},
        {"sweep", 1.0f, kArticle | kEnemy, boxes.nearBox, 3.5f / 20.0f},
        {"sweep, near refused by mask", 1.0f, kEnemy, boxes.farBox, 8.5f / 20.0f},
        {"negative radius is a ray", -1.0f, kArticle | kEnemy, boxes.nearBox, 4.5f / 20.0f},
        {"small radius is a sweep", 0.01f, kArticle | kEnemy, boxes.nearBox, 4.49f / 20.0f},
    };
    for (const Case& c : cases) {
        ContactFilterNotMe filter(c.mask, nullptr);
        Contact hit = Untouched();
        ASSERT_TRUE(PhysicsWorld_Cast({0, 0, 0}, {0, 0, 20}, c.radius, &filter, &hit)) << c.name;
        EXPECT_EQ(hit.secondBody, c.expected) << c.name;
        EXPECT_EQ(hit.secondAttribute, c.expected->GetGroup()) << c.name;
        EXPECT_EQ(hit.firstBody, nullptr) << c.name;
        // The marker 7 must be replaced by 0, since a cast has no first body.
        EXPECT_EQ(hit.firstAttribute, 0u) << c.name;
        EXPECT_NEAR(hit.value, c.fraction, 2e-3f) << c.name;
        // The normal points from the hit body back towards the start of the path.
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << c.name;
        // The point lies on the near face of the box, for a sweep too, and is not the sphere's
        // centre.
        EXPECT_NEAR(hit.point.z, c.expected->GetPosition().z - 0.5f, 0.02f) << c.name;
    }
}

TEST(PhysicsQueriesTest, FailedQueriesLeaveTheResultUntouched) {
    WorldRig rig;
    TwoBoxes boxes(rig);
    ContactFilterNotMe nothing(0, nullptr);
    // The mask admits just the near box's category and that box is the ignored one, so nothing is
    // left to hit.
    ContactFilterNotMe ignoreNear(kArticle, boxes.nearBox);
    ContactFilterNotMe all(0xFFFFFFFFu, nullptr);
    struct Case {
        const char* name;
        ContactFilter* filter;
        D3DXVECTOR3 direction;
    } cases[] = {
        {"mask 0", &nothing, {0, 0, 20}},
        {"only hit ignored", &ignoreNear, {0, 0, 20}},
        {"path too short", &all, {0, 0, 3}},
        {"path elsewhere", &all, {20, 0, 0}},
    };
    for (const Case& c : cases) {
        // Radius 0 takes the ray path and 0.5 the sweep; both have to leave the result alone.
        for (float radius : {0.0f, 0.5f}) {
            Contact out = Untouched();
            EXPECT_FALSE(PhysicsWorld_Cast({0, 0, 0}, c.direction, radius, c.filter, &out)) << c.name << radius;
            EXPECT_FLOAT_EQ(out.value, 42.0f) << c.name;
            EXPECT_EQ(out.firstAttribute, 7u) << c.name;
        }
        EXPECT_FALSE(PhysicsWorld_WideningSweep({0, 0, 0}, c.direction, 0.5f, c.filter, nullptr)) << c.name;
    }
}

TEST(PhysicsQueriesTest, NearerBodyRefusedByAcceptHitYieldsTheFarther) {
    WorldRig rig;
    TwoBoxes boxes(rig);
    for (float radius : {0.0f, 0.5f}) {
        RefuseHitsOf filter(boxes.nearBox);
        Contact hit{};
        ASSERT_TRUE(PhysicsWorld_Cast({0, 0, 0}, {0, 0, 20}, radius, &filter, &hit));
        EXPECT_EQ(hit.secondBody, boxes.farBox);
        // Shows that the near box was really offered and turned down. The far box must win because
        // of that refusal.
        EXPECT_NE(std::find(filter.asked.begin(), filter.asked.end(), boxes.nearBox), filter.asked.end());
    }
}

TEST(PhysicsQueriesTest, BodiesOutOfWorldOrPendingAreInvisible) {
    WorldRig rig;
    TwoBoxes boxes(rig);
    ContactFilterNotMe all(0xFFFFFFFFu, nullptr);
    // Removal is deferred: Bullet still holds the body, as the handle below shows, yet queries
    // must skip it from now on.
    PhysicsWorld_RemoveBody(boxes.nearBox);
    EXPECT_TRUE(boxes.nearBox->GetLibraryBody()->getBroadphaseHandle() != nullptr);
    EXPECT_FALSE(PhysicsWorld_IsBodyInWorld(boxes.nearBox));
    EXPECT_TRUE(PhysicsWorld_IsBodyInWorld(boxes.farBox));
    for (float radius : {0.0f, 0.5f}) {
        Contact hit{};
        ASSERT_TRUE(PhysicsWorld_Cast({0, 0, 0}, {0, 0, 20}, radius, &all, &hit));
        EXPECT_EQ(hit.secondBody, boxes.farBox);
    }
    // A frame carries out the pending removal; the far box has to stay findable afterwards.
    rig.Frame(1.0f);
    EXPECT_FALSE(PhysicsWorld_IsBodyInWorld(boxes.nearBox));
    Contact hit{};
    ASSERT_TRUE(PhysicsWorld_RayTest({0, 0, 0}, {0, 0, 20}, &all, &hit));
    EXPECT_EQ(hit.secondBody, boxes.farBox);
}

TEST(PhysicsQueriesTest, SweepsIgnoreSurfacesTheyLeaveOrThatOutrunThem) {
    WorldRig rig;
    // No frame is run in this test, so the runner stays at z = -5 and its velocity matters just as
    // input to the sweep.
    PhysicsWorld_SetGravityY(0.0f);
    RigidBody* wall = rig.Box(0.0f, 0.5f, {0, 0, 5}, kArticle, 0);
    RigidBody* runner = rig.Box(1.0f, 0.5f, {0, 0, -5}, kEnemy, 0);
    ContactFilterNotMe filter(kArticle | kEnemy, nullptr);
    Contact out = Untouched();
    // Starts touching the wall's near face and moves away from it.
    EXPECT_FALSE(PhysicsWorld_SphereSweep({0, 0, 4.0f}, {0, 0, -3}, 0.5f, &filter, &out));
    EXPECT_FLOAT_EQ(out.value, 42.0f);
    // Approaches the runner at 2 units per query while it moves away at 3 per 1/60 s.
    runner->GetLibraryBody()->setLinearVelocity(btVector3(0, 0, -180.0f));
    EXPECT_FALSE(PhysicsWorld_SphereSweep({0, 0, -2.0f}, {0, 0, -2.5f}, 0.5f, &filter, &out));
    // At 60 units per second the runner moves 1 unit in 1/60 s, less than the 2.5 of the sweep, so
    // the gap of 2 closes and the hit counts.
    runner->GetLibraryBody()->setLinearVelocity(btVector3(0, 0, -60.0f));
    ASSERT_TRUE(PhysicsWorld_SphereSweep({0, 0, -2.0f}, {0, 0, -2.5f}, 0.5f, &filter, &out));
    EXPECT_EQ(out.secondBody, runner);
    (void)wall;
}

TEST(PhysicsQueriesTest, WideningSweepReportsTheFirstBlockedSegment) {
    WorldRig rig;
    // A wide wall whose near face is at z = 15.3. Along 20 units of z, segment i sweeps from
    // z = i to i + 1 with radius i / 20 of the given one.
    BoxShape* shape = new BoxShape(10.0f, 10.0f, 0.5f);
    RigidBody* wall = rig.Keep(new RigidBody(0.0f, shape, testsupport::TranslationMatrix(0, 0, 15.8f)));
    shape->Release();
    wall->SetCollisionCategories(kArticle, 0);
    PhysicsWorld_AddBody(wall);
    struct Case {
        // The radius the sweep widens towards. With 4, segment 11 has radius 2.2 and its front
        // ends at 14.2, short of the wall, so segment 12 is the first to touch.
        float radius;
        float fraction;  // within the segment that hits
    } cases[] = {
        {0.0f, 0.3f},  // segment 15 reaches the face 0.3 along
        {4.0f, 0.9f},  // segment 12: radius 2.4, its front runs from 14.4 to 15.4
        {3.0f, 0.35f}, // segment 13: radius 1.95, front from 14.95 to 15.95
    };
    for (const Case& c : cases) {
        ContactFilterNotMe filter(kArticle, nullptr);
        Contact hit = Untouched();
        ASSERT_TRUE(PhysicsWorld_WideningSweep({0, 0, 0}, {0, 0, 20}, c.radius, &filter, &hit)) << c.radius;
        EXPECT_EQ(hit.secondBody, wall);
        // Relative to the segment: 0.9 in segment 12 would be (12 + 0.9) / 20 = 0.645 of the whole
        // path.
        EXPECT_NEAR(hit.value, c.fraction, 0.02f) << c.radius;
        EXPECT_NEAR(hit.point.z, 15.3f, 0.02f) << c.radius;
    }
}

TEST(PhysicsQueriesTest, ContactTestAndSingleBodyRay) {
    WorldRig rig;
    // The last argument keeps the probe out of the world. Both queries take the body directly, so
    // it need not be registered.
    RigidBody* probe = rig.Box(0.0f, 0.5f, {0, 0, 0}, kEnemy, 0, false);
    // The crate's near face is at x = 0.4 and the probe's far face at 0.5, an overlap of 0.1.
    RigidBody* crate = rig.Box(0.0f, 0.5f, {0.9f, 0, 0}, kArticle, 0);
    ContactFilterNotMe filter(kArticle, nullptr);
    Contact hit = Untouched();
    ASSERT_TRUE(PhysicsWorld_ContactTest(probe, &filter, &hit));
    EXPECT_EQ(hit.secondBody, crate);
    // Nothing travels in a contact test, so the value is 0.
    EXPECT_FLOAT_EQ(hit.value, 0.0f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);  // from the crate towards the probe
    EXPECT_NEAR(hit.point.x, 0.4f, 0.02f);    // on the crate's near face

    Contact ray = Untouched();
    ASSERT_TRUE(PhysicsWorld_RayTestBody({-5, 0, 0}, {10, 0, 0}, probe, kEnemy, &ray));
    EXPECT_EQ(ray.secondBody, probe);
    // The face at x = -0.5 lies 4.5 along a path of 10.
    EXPECT_NEAR(ray.value, 0.45f, 1e-3f);
    Contact missed = Untouched();
    // The mask is compared with the body's own category, which is kEnemy.
    EXPECT_FALSE(PhysicsWorld_RayTestBody({-5, 0, 0}, {10, 0, 0}, probe, kArticle, &missed));
    EXPECT_FLOAT_EQ(missed.value, 42.0f);
}

}  // namespace
