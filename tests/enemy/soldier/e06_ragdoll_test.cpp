// The E06's ragdoll: the four loose pieces after a hit from another source, the jointed body after
// a player's shot, the pushes by special and last hit part, the separate head and the teardown.
#include <gtest/gtest.h>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e06_form.h"
#include "physics/contact.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e06_scene.h"

using namespace enemy;
using testsupport::E06MotionAt;
using testsupport::E06Motions;
using testsupport::E06Scene;

namespace e06_ragdoll_test {

// A half turn about Y. A form turned like this goes into its ragdoll within OnDefeated, while one
// that faces forward needs frames first; the defeat tests below rely on that.
const SceneNodeRotation kBackTurned{0, 0x8000, 0};

// Builds the contact that a hit on `part` would report, with the volume as second body and its own
// position as the point. For a part without a volume it stays empty, with no second body.
Contact ContactOn(const E06Scene& s, int32_t part) {
    Contact contact{};
    const auto found = s.form->GetPartBodies().find(part);
    if (found == s.form->GetPartBodies().end()) return contact;
    contact.secondBody = found->second;
    contact.point = found->second->GetPosition();
    return contact;
}

// A harmless shot of `kind` on the part, from `direction` (none: no shot record).
void Hit(E06Scene& s, int32_t kind, int32_t part, const float* direction) {
    ShotRecord shot;
    shot.player = 0;
    // No damage, so that the hit sets the last kind, part and direction without taking hit points.
    // The tests bring on the defeat or the ragdoll themselves.
    shot.damage = 0.0f;
    if (direction != nullptr)
        for (int32_t i = 0; i < 3; ++i) shot.direction[i] = direction[i];
    s.form->OnShot(kind, ContactOn(s, part), direction != nullptr ? &shot : nullptr);
}

// Asks the Bullet body directly, so an impulse shows as velocity at once, without a physics step.
D3DXVECTOR3 Velocity(RigidBody* body) {
    const btVector3 v = body->GetLibraryBody()->getLinearVelocity();
    return D3DXVECTOR3(v.x(), v.y(), v.z());
}

// Lists the parts in the order the map yields them. The lists it is compared with are ascending,
// so the comparison covers the order as well as the parts.
std::vector<int32_t> PartsOf(const EnemyForm_Humanoid::PartBodyMap& bodies) {
    std::vector<int32_t> parts;
    for (const auto& [part, body] : bodies) parts.push_back(part);
    return parts;
}

// Counts the constraints of the whole physics world, not of one form. Without a world it gives -1,
// which can match neither the 0 nor the 9 that the tests expect.
int32_t WorldJoints() {
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    return world != nullptr ? world->getNumConstraints() : -1;
}

TEST(E06Ragdoll, AnotherSourcesHitBreaksItIntoFourLoosePieces) {
    const float along[3] = {0.0f, 0.0f, -1.0f};
    // The spine is the one piece whose push depends on the shot: 1000 x -1 / 50 = -20 along z. The
    // upward 2 is there with and without a shot record.
    struct Case {
        const float* direction;
        D3DXVECTOR3 spine;
    };
    // The spine's push: 1000 along the shot with its y x 0.1, on a body of 50.
    const Case cases[] = {{along, {0.0f, 2.0f, -20.0f}}, {nullptr, {0.0f, 2.0f, 0.0f}}};
    for (const Case& c : cases) {
        E06Scene s;
        ASSERT_NE(s.form, nullptr);
        // Kind 1 is what makes SetRagdoll choose the loose pieces, so the hit has to come before
        // it.
        Hit(s, 1, 19, c.direction);
        ASSERT_EQ(s.form->GetLastHitKind(), 1);
        // The mount id is fetched and the eye checked before the ragdoll starts, so that the null
        // found afterwards means it was removed and not that it was never there.
        const int32_t eye = s.form->GetEyeMountId();
        ASSERT_NE(s.form->GetMountedObject(eye), nullptr);
        s.form->SetRagdoll(true);
        // Part 1 is the spine, 2 the head, 23 and 24 the shins. Loose pieces have no joints, so
        // the slots of the form and the physics world must both be empty.
        EXPECT_EQ(PartsOf(s.form->GetRagdollBodies()), (std::vector<int32_t>{1, 2, 23, 24}));
        for (int32_t slot = 0; slot < kE06JointSlots; ++slot) EXPECT_EQ(s.form->GetRagdollJoint(slot), nullptr);
        EXPECT_EQ(WorldJoints(), 0);
        // 10 x (part - root + (0, 0.2, 0)) in model space: the head (node 12) and the shins (24, 31)
        // stand 10, 22 and 29 beyond the root (node 1 at x = 2).
        const std::vector<std::pair<int32_t, D3DXVECTOR3>> expected = {
            {2, {100.0f, 2.0f, 0.0f}}, {23, {220.0f, 2.0f, 0.0f}}, {24, {290.0f, 2.0f, 0.0f}}, {1, c.spine}};
        for (const auto& [part, v] : expected) {
            RigidBody* body = s.form->GetRagdollBody(part);
            ASSERT_NE(body, nullptr) << part;
            // The velocities must be read before a frame runs, as gravity and damping would change
            // them. For the head this gives 10 x 10 = 100 along x and 10 x 0.2 = 2 upwards.
            const D3DXVECTOR3 got = Velocity(body);
            EXPECT_NEAR(got.x, v.x, 1e-3f) << part;
            EXPECT_NEAR(got.y, v.y, 1e-3f) << part;
            EXPECT_NEAR(got.z, v.z, 1e-3f) << part;
            auto* fragment = dynamic_cast<FragmentRigidBody*>(body);
            ASSERT_NE(fragment, nullptr);
            EXPECT_FLOAT_EQ(fragment->GetGravityScale(), 0.5f);
            EXPECT_FLOAT_EQ(body->GetLibraryBody()->getAngularDamping(), 0.5f);
            EXPECT_FLOAT_EQ(body->GetLibraryBody()->getLinearDamping(), 0.1f);
            // Bullet keeps the inverse of the mass, so the check turns it back: 1 / 0.02 = 50.
            EXPECT_FLOAT_EQ(1.0f / body->GetLibraryBody()->getInvMass(), 50.0f);
        }
        // Every hit volume is switched off; the arms and thighs keep the frozen slot's pose.
        for (const auto& [part, body] : s.form->GetPartBodies()) EXPECT_EQ(body->GetMask(), 0u) << part;
        EXPECT_EQ(s.form->GetBaseSlot(0).allChannelsFilter, E06RootFilter());
        EXPECT_NE(s.form->GetHeadEntity(), nullptr);
        EXPECT_EQ(s.form->GetMountedObject(eye), nullptr) << "the eye goes";
        s.Frames(3);
        for (const auto& [part, body] : s.form->GetRagdollBodies()) {
            const D3DXVECTOR3 p = body->GetPosition();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << part;
        }
    }
}

TEST(E06Ragdoll, APlayersShotLeavesAJointedBodyWithNineJoints) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.form->SetMotionLoop(E06MotionAt(43), 0);
    // No shot is made in this test: a form without a hit on record takes the jointed path.
    s.form->SetRagdoll(true);
    EXPECT_EQ(PartsOf(s.form->GetRagdollBodies()), (std::vector<int32_t>{1, 2, 11, 12, 15, 16, 19, 20, 23, 24}));
    for (const auto& [part, body] : s.form->GetRagdollBodies()) {
        auto* fragment = dynamic_cast<FragmentRigidBody*>(body);
        ASSERT_NE(fragment, nullptr) << part;
        EXPECT_FLOAT_EQ(fragment->GetGravityScale(), 1.0f);
        EXPECT_FLOAT_EQ(body->GetLibraryBody()->getAngularDamping(), 0.85f);
        EXPECT_FLOAT_EQ(body->GetLibraryBody()->getFriction(), 1.0f);
        EXPECT_FLOAT_EQ(body->GetLibraryBody()->getRestitution(), 0.0f);
    }
    // Slot 0 stays empty and the nine joints fill slots 1 to 9, so loops over the joints of a
    // jointed body start at 1.
    EXPECT_EQ(s.form->GetRagdollJoint(0), nullptr);
    // Body A is the outer part where a cone twist holds it to the spine, and the upper part where
    // a hinge leads to the lower one. The order matters, because the frames of a Bullet constraint
    // belong to A and B separately.
    struct Joint {
        int32_t slot;
        int32_t a, b;  // parts
        int type;
        bool breaks;
    };
    const Joint joints[] = {{1, 2, 1, CONETWIST_CONSTRAINT_TYPE, true},  {2, 19, 1, CONETWIST_CONSTRAINT_TYPE, false},
                            {3, 19, 23, HINGE_CONSTRAINT_TYPE, true},    {4, 20, 1, CONETWIST_CONSTRAINT_TYPE, false},
                            {5, 20, 24, HINGE_CONSTRAINT_TYPE, true},    {6, 11, 1, CONETWIST_CONSTRAINT_TYPE, false},
                            {7, 11, 15, HINGE_CONSTRAINT_TYPE, false},   {8, 12, 1, CONETWIST_CONSTRAINT_TYPE, false},
                            {9, 12, 16, HINGE_CONSTRAINT_TYPE, false}};
    for (const Joint& j : joints) {
        btTypedConstraint* joint = s.form->GetRagdollJoint(j.slot);
        ASSERT_NE(joint, nullptr) << j.slot;
        EXPECT_EQ(joint->getConstraintType(), j.type) << j.slot;
        EXPECT_EQ(&joint->getRigidBodyA(), s.form->GetRagdollBody(j.a)->GetLibraryBody()) << j.slot;
        EXPECT_EQ(&joint->getRigidBodyB(), s.form->GetRagdollBody(j.b)->GetLibraryBody()) << j.slot;
        const float threshold = joint->getBreakingImpulseThreshold();
        // The joints of the head and the shins, slots 1, 3 and 5, give way at an impulse of 3000.
        // The others keep a threshold too large to reach, which is how Bullet marks a joint that
        // does not break.
        EXPECT_TRUE(j.breaks ? threshold == 3000.0f : threshold > 1e30f) << j.slot << " " << threshold;
    }
    EXPECT_EQ(WorldJoints(), 9);
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, nullptr) << "the motions stop";
    EXPECT_NE(s.form->GetHeadEntity(), nullptr);
    EXPECT_EQ(s.form->GetMountedObject(s.form->GetEyeMountId()), nullptr);
    // On twice builds once.
    const RigidBody* spine = s.form->GetRagdollBody(1);
    s.form->SetRagdoll(true);
    // The same spine pointer shows that the bodies were not rebuilt, and the unchanged count that
    // no second set of joints was added.
    EXPECT_EQ(s.form->GetRagdollBody(1), spine);
    EXPECT_EQ(WorldJoints(), 9);
}

TEST(E06Ragdoll, ASpecialEnemyFreezesItsAnimationKeepsItsHeadAndHasNoBreakingJoints) {
    // The last argument is the special id; 3 makes this enemy special.
    E06Scene s(E06Motions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{}, 3);
    ASSERT_NE(s.form, nullptr);
    s.form->SetMotionLoop(E06MotionAt(42), 0);
    // The run plays for two frames first, so there is a movement that the bodies could take over.
    // The check for zero velocity below would otherwise say little.
    s.Frames(2);
    s.form->SetRagdoll(true);
    EXPECT_EQ(s.form->GetHeadEntity(), nullptr);
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, E06MotionAt(42));
    // The motion stays in its slot, but each slot is stopped by a speed of 0. An ordinary enemy
    // loses the motion altogether, as the test above shows.
    for (int32_t slot = 0; slot < EntityObj::kSlotCount; ++slot) EXPECT_FLOAT_EQ(s.form->GetBaseSlot(slot).speed, 0.0f);
    for (int32_t slot = 1; slot < kE06JointSlots; ++slot) {
        btTypedConstraint* joint = s.form->GetRagdollJoint(slot);
        ASSERT_NE(joint, nullptr);
        EXPECT_GT(joint->getBreakingImpulseThreshold(), 1e30f) << slot;
    }
    for (const auto& [part, body] : s.form->GetRagdollBodies()) {
        const D3DXVECTOR3 v = Velocity(body);
        EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 0.0f) << "no motion velocity when special: " << part;
    }
    // The head stays on the model: no hidden head node.
    s.Frame();
    KaMatrix head;
    s.form->GetNodeMatrix(&head, 12, 0);
    // A hidden head has a scale of 0 in its matrix, so a first element clearly away from 0 means
    // that the head is still drawn with the model.
    EXPECT_GT(std::fabs(head.m[0]), 1e-3f);
}

TEST(E06Ragdoll, TheDefeatPushGoesToTheLastHitPartOrTheSpineWhenSpecial) {
    const float fromLeft[3] = {1.0f, 0.0f, 0.0f};
    struct Case {
        int32_t specialId;
        bool backTurned;  // the back-turned defeat pushes; the facing one does not
        int32_t pushed;   // -1: none
    };
    // Part 16 is the one hit in each case. The ordinary enemy is pushed there, the special one at
    // the spine, part 1, in spite of the hit.
    const Case cases[] = {{-1, true, 16}, {3, true, 1}, {-1, false, -1}};
    for (const Case& c : cases) {
        E06Scene s(E06Motions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f}, c.backTurned ? kBackTurned : SceneNodeRotation{},
                   c.specialId);
        ASSERT_NE(s.form, nullptr);
        Hit(s, 0, 16, fromLeft);
        s.enemy->SetHitPoints(0.0f);
        s.form->OnDefeated();
        // The facing enemy is not a ragdoll right after the defeat; it becomes one within the next
        // 21 frames, and without the defeat impulse.
        if (!c.backTurned) {
            EXPECT_FALSE(s.form->IsRagdollOn());
            s.Frames(21);
        }
        ASSERT_TRUE(s.form->IsRagdollOn());
        EXPECT_EQ(s.form->IsDefeatImpulse(), c.backTurned);
        for (const auto& [part, body] : s.form->GetRagdollBodies()) {
            const D3DXVECTOR3 v = Velocity(body);
            // With `pushed` at -1 each part ends in this branch, so the facing case checks no
            // velocities: its bodies come out of running frames and may already move.
            if (part != c.pushed) {
                if (c.backTurned) {
                    EXPECT_LT(D3DXVec3Length(&v), 1.0f) << c.specialId << " part " << part;
                }
                continue;
            }
            if (c.specialId == -1) {
                // 5000 x normalise(1, 0.75, 0) on 50.
                EXPECT_NEAR(v.x, 80.0f, 0.5f);
                EXPECT_NEAR(v.y, 60.0f, 0.5f);
                EXPECT_NEAR(v.z, 0.0f, 0.5f);
            } else {
                // 7000 x normalise(1.5 + 0.5 r1, 0.5, 0.5 r2) on 50, r below 0.3.
                EXPECT_NEAR(D3DXVec3Length(&v), 140.0f, 0.5f);
                EXPECT_GT(v.x, 120.0f);
                EXPECT_GT(v.y, 30.0f);
                EXPECT_GE(v.z, -0.5f);
            }
        }
    }
}

TEST(E06Ragdoll, TheHeadEntityFollowsItsBodyWhileTheModelsHeadIsHidden) {
    E06Scene s(E06Motions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f}, kBackTurned);
    ASSERT_NE(s.form, nullptr);
    s.enemy->SetHitPoints(0.0f);
    s.form->OnDefeated();
    ASSERT_TRUE(s.form->IsRagdollOn());
    EntityObj* head = s.form->GetHeadEntity();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->GetNode(), nullptr);
    s.Frames(5);
    RigidBody* body = s.form->GetRagdollBody(2);
    ASSERT_NE(body, nullptr);
    // Main places the head by the pose the body has now. The body's matrix is read right after it
    // with no physics step between, otherwise the two would differ by one step.
    s.form->Main();
    const D3DXMATRIX w = body->GetWorldMatrix();
    // Back from the body by the head part's offset (0, 0, 0.12) along the body's own Z.
    const KaMatrix& local = head->GetNode()->GetLocalMatrix();
    // The third row of the matrix is the body's Z axis and the fourth its position. An unturned
    // body at (0, 1, 0) puts the head at (0, 1, -0.12).
    EXPECT_NEAR(local.m[12], w._41 - 0.12f * w._31, 1e-4f);
    EXPECT_NEAR(local.m[13], w._42 - 0.12f * w._32, 1e-4f);
    EXPECT_NEAR(local.m[14], w._43 - 0.12f * w._33, 1e-4f);
    KaMatrix hidden;
    s.form->GetNodeMatrix(&hidden, 12, 0);
    // Scales of 0 in x and y collapse the model's own head, so that it does not show beside the
    // separate one.
    EXPECT_FLOAT_EQ(hidden.m[0], 0.0f);
    EXPECT_FLOAT_EQ(hidden.m[5], 0.0f);
    EXPECT_FLOAT_EQ(hidden.m[13], -0.2f);
}

TEST(E06Ragdoll, SwitchingItOffTearsDownJointsBodiesAndTheHead) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.form->SetRagdoll(true);
    ASSERT_EQ(WorldJoints(), 9);
    RigidBody* spine = s.form->GetRagdollBody(1);
    ASSERT_NE(spine, nullptr);
    // An extra reference keeps the spine alive after the form lets go of it, so its state can
    // still be read. The Release at the end of the test gives it back.
    spine->Grab();
    s.form->SetRagdoll(false);
    EXPECT_FALSE(s.form->IsRagdollOn());
    EXPECT_TRUE(s.form->GetRagdollBodies().empty());
    for (int32_t slot = 0; slot < kE06JointSlots; ++slot) EXPECT_EQ(s.form->GetRagdollJoint(slot), nullptr);
    EXPECT_EQ(WorldJoints(), 0);
    EXPECT_EQ(s.form->GetHeadEntity(), nullptr);
    // Removal takes two steps: switching off only marks the body, and the next frame takes it out
    // of the world. Code that holds such a body has to expect the pending state in between.
    EXPECT_EQ(spine->GetState(), RIGID_BODY_REMOVAL_PENDING);
    // The hit volumes stay switched off.
    for (const auto& [part, body] : s.form->GetPartBodies()) EXPECT_EQ(body->GetMask(), 0u) << part;
    s.Frame();
    EXPECT_EQ(spine->GetState(), RIGID_BODY_OUT_OF_WORLD);
    spine->Release();
}

}  // namespace e06_ragdoll_test
