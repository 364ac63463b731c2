// The E08's break-up: bodies by the kind of the last hit, their start velocity and the stage-4
// camera space, the six joints, the pose copy, the final blast and the teardown.
#include <gtest/gtest.h>

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e08_form.h"
#include "physics/contact.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/model/ka_object3d.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e08_scene.h"

using namespace enemy;
using testsupport::E08Scene;
using testsupport::E08SceneOptions;

namespace e08_ragdoll_test {

// Blasts stand on nodes of their own under the scene root.
size_t Blasts() {
    // Counts every effect found under the root, not just blasts, so the tests compare it with a
    // count taken earlier instead of a fixed number.
    return testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
}

// Kills the E08 with a hit of `kind` on its body; the shot comes along `direction`.
void Kill(E08Scene& s, int32_t kind, const D3DXVECTOR3& direction) {
    // Reading with at() throws if the body part has no hit volume, so a broken setup ends the test
    // here and does not go on with a null body.
    RigidBody* body = s.form->GetPartBodies().at(kE08PartBody);
    Contact contact{};
    contact.point = body->GetPosition();
    contact.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    contact.secondBody = body;
    ShotRecord shot;
    shot.player = 0;
    // Far more than the E08's hit points, so one shot is enough and its kind is the kind of the
    // last hit.
    shot.damage = 500.0f;
    shot.direction[0] = direction.x;
    shot.direction[1] = direction.y;
    shot.direction[2] = direction.z;
    s.form->OnShot(kind, contact, &shot);
}

// The E08 moving 0.5 along x a frame (30 per 60 frames) when it is killed.
void MoveAlongX(E08Scene& s) {
    // Two frames at each place let the form record the step between its last two body positions.
    // Kill has to follow directly, while that step is still the latest one.
    s.enemy->SetPosition(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    s.Frames(2);
    s.enemy->SetPosition(KaVector{0.5f, 0.0f, 0.0f, 1.0f});
    s.Frames(2);
}

// Collects the part numbers as a set, so a comparison covers missing and surplus parts at once and
// a failure prints the whole list.
std::set<int32_t> Parts(const EnemyForm_E08& f) {
    std::set<int32_t> parts;
    for (const auto& [part, body] : f.GetRagdollBodies()) parts.insert(part);
    return parts;
}

TEST(E08Ragdoll, BodiesByTheKindOfTheLastHit) {
    struct Case {
        int32_t kind;
        std::set<int32_t> parts;
        float gravity;
    };
    // After another source's hit the E08 breaks into seven bodies that fall at half gravity. After
    // a player's shot parts 1 and 2 get bodies as well, nine in all, under full gravity.
    const Case cases[] = {{1, {289, 290, 291, 292, 293, 294, 295}, 0.5f},
                          {0, {1, 2, 289, 290, 291, 292, 293, 294, 295}, 1.0f}};
    for (const Case& c : cases) {
        E08Scene s;
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        MoveAlongX(s);
        Kill(s, c.kind, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
        ASSERT_TRUE(s.form->IsRagdollOn());
        EXPECT_EQ(Parts(*s.form), c.parts);
        for (const auto& [part, body] : s.form->GetRagdollBodies()) {
            auto* fragment = dynamic_cast<FragmentRigidBody*>(body);
            ASSERT_NE(fragment, nullptr) << part;
            EXPECT_FLOAT_EQ(fragment->GetGravityScale(), c.gravity) << part;
            btRigidBody* library = body->GetLibraryBody();
            // Bullet keeps the inverse of the mass, so a mass of 50 reads as 0.02.
            EXPECT_NEAR(library->getInvMass(), 1.0f / 50.0f, 1e-6f) << part;
            EXPECT_FLOAT_EQ(library->getFriction(), 0.7f) << part;
            EXPECT_FLOAT_EQ(library->getRestitution(), 0.7f) << part;
            // The push of a shot along -z leaves x alone: the body starts with the E08's velocity.
            EXPECT_NEAR(library->getLinearVelocity().x(), 30.0f, 0.05f) << part;
        }
        for (const auto& [part, volume] : s.form->GetPartBodies()) {
            btRigidBody* library = volume->GetLibraryBody();
            // A hit volume counts as switched off only with both marks: the simulation disabled
            // and the flag bit set.
            const bool switchedOff = library->getActivationState() == DISABLE_SIMULATION &&
                                     (library->getCollisionFlags() & 0x20) != 0;
            // After a player's shot a volume goes off exactly when a ragdoll body takes its place.
            // After another source's hit all of them go off, parts 1 and 2 included, although
            // those get no body of their own.
            EXPECT_EQ(switchedOff, c.parts.count(part) == 1 || c.kind == 1) << "hit volume " << part;
        }
    }
}

TEST(E08Ragdoll, AnOtherSourceHitPushesTheBodyPartAlongTheShotButNotWithoutADirection) {
    for (const bool aimed : {true, false}) {
        E08Scene s;
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(aimed ? "with a direction" : "without");
        // The E08 stands still here, so any velocity found afterwards comes from the push alone.
        // The zero direction must give no push, and no division by its length.
        Kill(s, 1, aimed ? D3DXVECTOR3(0.6f, 0.0f, -0.8f) : D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        const btVector3 v = s.form->GetRagdollBodies().at(kE08PartBody)->GetLibraryBody()->getLinearVelocity();
        EXPECT_NEAR(v.x(), aimed ? 12.0f : 0.0f, 1e-3f) << "1000 x 0.6 over the mass of 50";
        EXPECT_NEAR(v.z(), aimed ? -16.0f : 0.0f, 1e-3f);
        // A neighbouring part stands for the rest: its joint has had no physics step yet to pass
        // the push on.
        const btVector3 other =
            s.form->GetRagdollBodies().at(kE08PartLeftEngine)->GetLibraryBody()->getLinearVelocity();
        EXPECT_NEAR(other.length(), 0.0f, 1e-5f) << "only the body is pushed";
    }
}

TEST(E08Ragdoll, AShotDirectionThatIsNoNumberPushesNothingAstray) {
    for (const int32_t kind : {0, 1}) {
        E08Scene s;
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // A NaN would spread from the direction into the velocity and from there into the position
        // of every body it touches.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        Kill(s, kind, D3DXVECTOR3(nan, 0.0f, nan));
        ASSERT_TRUE(s.form->IsRagdollOn());
        // The bad direction must be stored as zero. A NaN would fail this check too, since it
        // equals nothing, not even itself.
        EXPECT_EQ(s.form->GetLastShotDirection(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        // A few physics steps give a bad velocity time to reach the positions that are checked
        // next.
        s.Frames(3);
        for (const auto& [part, body] : s.form->GetRagdollBodies()) {
            const D3DXVECTOR3 at = body->GetPosition();
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << part;
        }
    }
}

TEST(E08Ragdoll, SixJointsInTheirSlotsWithTheirThreshold) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    Kill(s, 0, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
    struct Expect {
        int32_t slot;
        bool hinge;
        int32_t a, b;
    };
    // Part 289 is the hub with four joints, and 294 and 295 hang on 292 and 293. The six joints
    // thus hold seven bodies together, while parts 1 and 2 fly free.
    const Expect joints[] = {{2, true, 289, 290},  {3, true, 289, 291},  {4, false, 289, 292},
                             {5, true, 292, 294}, {6, false, 289, 293}, {8, true, 293, 295}};
    std::set<int32_t> used;
    const auto libraryOf = [&](int32_t part) { return s.form->GetRagdollBodies().at(part)->GetLibraryBody(); };
    for (const Expect& e : joints) {
        btTypedConstraint* joint = s.form->GetRagdollJoint(e.slot);
        ASSERT_NE(joint, nullptr) << e.slot;
        used.insert(e.slot);
        if (e.hinge)
            EXPECT_NE(dynamic_cast<btHingeConstraint*>(joint), nullptr) << e.slot;
        else
            EXPECT_NE(dynamic_cast<btConeTwistConstraint*>(joint), nullptr) << e.slot;
        // Which body is A and which is B matters, since a joint's frames are given relative to
        // each of them.
        EXPECT_EQ(&joint->getRigidBodyA(), libraryOf(e.a)) << e.slot;
        EXPECT_EQ(&joint->getRigidBodyB(), libraryOf(e.b)) << e.slot;
        EXPECT_FLOAT_EQ(joint->getBreakingImpulseThreshold(), 5000.0f) << e.slot;
    }
    // The slots outside the table must stay null, so code that walks over all slots has to expect
    // gaps.
    for (int32_t slot = 0; slot < kE08JointSlots; ++slot)
        if (used.count(slot) == 0) {
            EXPECT_EQ(s.form->GetRagdollJoint(slot), nullptr) << slot;
        }
    // Counting in the world as well catches a joint that was added there but never stored in a
    // slot.
    EXPECT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), 6);
}

TEST(E08Ragdoll, TheNodesFollowTheirBodies) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    KaMatrix pose;
    // The pose is read before the kill, because afterwards the bodies drive the node.
    s.form->GetNodeMatrix(&pose, 5, 1);
    Kill(s, 0, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
    s.Frame();
    // Outside stage 4 the override is the body's place without the part's offset, in the space
    // of the form's node: at first the engine node where the pose had it.
    KaMatrix over;
    s.form->GetNodeMatrix(&over, 5, 0);
    EXPECT_EQ(s.form->GetNodeOverrides()[5].type, 1) << "replacing the pose";
    // The wide tolerance leaves room for the little the body may move right after the break-up.
    for (int32_t i = 12; i < 15; ++i) EXPECT_NEAR(over.m[i], pose.m[i], 0.3f) << i;
    s.Frames(19);
    // The frame copies the bodies as they stand before its physics step.
    const D3DXVECTOR3 engine = s.form->GetRagdollBodies().at(kE08PartLeftEngine)->GetPosition();
    s.Frame();
    s.form->GetNodeMatrix(&over, 5, 0);
    const KaMatrix& formWorld = s.form->GetNode()->GetWorldMatrix();
    // Unturned form node: node + offset is the body's place.
    EXPECT_LT(over.m[13] + formWorld.m[13], pose.m[13] + formWorld.m[13]) << "the part fell";
    // Works back from the node to the body: the part's offset (1.35, -0.45, 0.3) is turned by the
    // override, and m[1], m[5] and m[9] give its y share. Added to the node's height, this must
    // meet the body's height above the form's node.
    EXPECT_NEAR(engine.y - formWorld.m[13], over.m[13] + 1.35f * over.m[1] - 0.45f * over.m[5] + 0.3f * over.m[9], 0.05f);
}

TEST(E08Ragdoll, InStageFourTheBodiesStartAtRestInCameraSpaceWithTheFrozenReference) {
    struct Case {
        int32_t id;
        bool frozen;
    };
    // The two ids take different ways: id 1 measures its nodes against a matrix stored at the
    // break-up, id 304 against the form node's current one.
    for (const Case c : {Case{1, true}, Case{304, false}}) {
        E08SceneOptions options;
        options.stage = 3;
        options.scene = 1;
        options.enemyId = c.id;
        E08Scene s(options);
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        // The E08 is moving when it is killed, so the zero velocities below show that stage four
        // drops the motion. The shot has no direction, so no push can blur this.
        MoveAlongX(s);
        Kill(s, 1, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(s.form->IsRagdollOn());
        EXPECT_EQ(s.enemy->GetPlaceholder()->GetNode()->GetParent()->GetParent(), SceneMgr_GetCameraNode());
        for (const auto& [part, body] : s.form->GetRagdollBodies()) {
            EXPECT_NEAR(body->GetLibraryBody()->getLinearVelocity().length(), 0.0f, 1e-5f) << part;
            EXPECT_EQ(body->GetGroup(), 0x4000000u) << part;
        }
        for (const auto& [part, volume] : s.form->GetPartBodies()) EXPECT_EQ(volume->GetGroup(), 0x4000000u) << part;
        // Taken before the frame, because the frame copies the bodies to the nodes before its
        // physics step moves them on.
        const D3DXVECTOR3 engine = s.form->GetRagdollBodies().at(kE08PartLeftEngine)->GetPosition();
        s.Frame();
        KaMatrix over;
        s.form->GetNodeMatrix(&over, 5, 0);
        const KaMatrix& ref = c.frozen ? s.form->GetRagdollReferenceMatrix() : s.form->GetNode()->GetWorldMatrix();
        // Frozen: the body's own place (offset included) against the reference; live: without it.
        const float offsetX = c.frozen ? 0.0f : 1.35f;
        EXPECT_NEAR(over.m[12] + offsetX, engine.x - ref.m[12], 0.05f);
    }
}

TEST(E08Ragdoll, TheFinalBlastComesOnceAsTheFadeOutBegins) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    Kill(s, 0, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
    s.Frame();
    ASSERT_EQ(f->GetState(), EFS_FALLEN);
    const size_t blasts = Blasts();
    // The countdown stood at 150 after the first frame, so 61 are left now, one more than the
    // blast waits for.
    s.Frames(89);
    EXPECT_TRUE(f->IsBlastPending());
    EXPECT_EQ(Blasts(), blasts);
    EXPECT_FLOAT_EQ(f->GetRagdollJoint(2)->getBreakingImpulseThreshold(), 5000.0f);
    // The blast frame without its physics step: the velocity changes are the blast's pushes.
    std::map<int32_t, btVector3> before;
    for (const auto& [part, body] : f->GetRagdollBodies()) before[part] = body->GetLibraryBody()->getLinearVelocity();
    // The blast sits half a unit below the body part, so that part is pushed upwards as well.
    const D3DXVECTOR3 centre = f->GetRagdollBodies().at(kE08PartBody)->GetPosition() - D3DXVECTOR3(0.0f, 0.5f, 0.0f);
    // Only the game's half of the frame runs here; the physics step is made up for below, once the
    // velocities have been compared.
    s.rig.Frame();
    EXPECT_FALSE(f->IsBlastPending()) << "at 60 left, 90 frames into the fallen state";
    for (const auto& [part, body] : f->GetRagdollBodies()) {
        const btVector3 dv = body->GetLibraryBody()->getLinearVelocity() - before[part];
        const D3DXVECTOR3 d = body->GetPosition() - centre;
        const float l = D3DXVec3Length(&d);
        // The push falls off with the distance up to 20, and beyond that a factor of 1 remains. A
        // part 2 away gains 200 x 18 / 50 = 72. The body part, 0.5 away, takes a tenth: 200 x 19.5
        // x 0.1 / 50 = 7.8.
        const float push = 200.0f * (l < 20.0f ? 20.0f - l : 1.0f) * (part == kE08PartBody ? 0.1f : 1.0f) / 50.0f;
        EXPECT_NEAR(dv.length(), push, 1e-2f * push + 1e-3f) << part;
        // At the centre itself there is no direction to compare with.
        if (l > 1e-3f) {
            EXPECT_GT(dv.dot(btVector3(d.x, d.y, d.z)), 0.0f) << part << " is pushed away";
        }
    }
    s.world.Frame(1.0f);
    EXPECT_EQ(Blasts(), blasts + 1) << "with the explosion effect";
    // A joint may be gone by now, so empty slots are passed over. Those that remain must break far
    // more easily than before, at 10 instead of 5000.
    for (int32_t slot : {2, 3, 4, 5, 6, 8})
        if (btTypedConstraint* joint = f->GetRagdollJoint(slot)) {
            EXPECT_FLOAT_EQ(joint->getBreakingImpulseThreshold(), 10.0f) << slot;
        }
    // Halfway through the fade-out the wreck still exists, so a blast repeated in each frame would
    // show up here.
    s.Frames(30);
    EXPECT_EQ(Blasts(), blasts + 1) << "once";
}

TEST(E08Ragdoll, NoBlastWithTheStageFourPhases) {
    E08SceneOptions options;
    options.stage = 3;
    options.scene = 1;
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    Kill(s, 0, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
    // The first frame only enters the fallen state with 60 on the countdown, so after 59 frames 2
    // are left. The fade-out of 40 is nearly over, and still the blast has not come.
    s.Frames(59);
    EXPECT_TRUE(s.form->IsBlastPending());
    EXPECT_FALSE(s.enemy->IsFinished());
    const size_t blasts = Blasts();
    // These two frames use up the rest: 61 in all, the entering frame and the 60 of the phases.
    s.Frames(2);
    EXPECT_TRUE(s.enemy->IsFinished()) << "15 + 5 + 40 frames";
    EXPECT_EQ(Blasts(), blasts) << "and no blast before";
}

TEST(E08Ragdoll, TeardownRemovesTheJointsAndBodies) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    Kill(s, 0, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
    s.Frame();
    ASSERT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), 6);
    // This counts all bodies in the world, the hit volumes as well as the ragdoll, so below only
    // the difference means something.
    const size_t bodies = PhysicsWorld_Get()->GetBodies().size();
    s.enemy->RemoveFromScene();
    // The enemy is taken out of the scene before the test gives up its reference. After this the
    // pointers may dangle, so both are cleared and neither may be used again.
    s.enemy->Grabable::Release();
    s.enemy = nullptr;
    s.form = nullptr;
    // Two frames pass before the counts are read, so a removal that waits for the next frame is
    // done as well.
    s.Frames(2);
    EXPECT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), 0);
    // Written as a sum because the sizes are unsigned: bodies - 9 would wrap round if there were
    // fewer than nine. It is at most and not equal, since the hit volumes may leave along with the
    // ragdoll.
    EXPECT_LE(PhysicsWorld_Get()->GetBodies().size() + 9, bodies) << "the nine ragdoll bodies left the world";
}

}  // namespace e08_ragdoll_test
