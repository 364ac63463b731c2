// The B2R troop robot: its death (blown-away motion, ragdoll, darken and fade), the ragdoll's bodies
// and joints and the bones that follow them, the break-out path of the B2C wreck, and the joint
// helper on another form's table.
#include <gtest/gtest.h>

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/troop/b2r_form.h"
#include "enemy/troop/ragdoll_joints.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/enemy/troop/troop_bench.h"
#include "support/physics/world_rig.h"

using namespace enemy;
using testsupport::FormBench;
using testsupport::TroopBenchOptions;

namespace {

constexpr float kB2RTestPi = 3.14159265f;

// Null when the bench holds another form, so a test asserts it first.
EnemyForm_B2R* B2ROf(FormBench& bench) {
    return dynamic_cast<EnemyForm_B2R*>(bench.form);
}

// Returns a string by value, so the caller keeps it in a named variable for as long as the bench
// may read its c_str().
std::string B2RFallKey(float frames) {
    return "ENEMY_B2R_FALLING_DOWN_FRAME = " + std::to_string(frames);
}

// Frames until the ragdoll is on, at most `limit`.
int32_t B2RFramesToRagdoll(FormBench& bench, EnemyForm_B2R* form, int32_t limit) {
    // Checked after each frame and counted from 1, so 1 means limp on the first frame. The -1 for
    // never cannot pass as a wanted count of 1, even with a tolerance of 1.
    for (int32_t i = 1; i <= limit; ++i) {
        bench.Frame();
        if (form->IsRagdollOn()) return i;
    }
    return -1;
}

TEST(B2RForm, BlownAwayMotionThenRagdollAtStartFramePlusKeyOrAtTheEnd) {
    struct Case {
        float key;
        int32_t wantFrames;
    };
    // Motion of 20 frames; key 0 goes limp on the first frame, a key beyond the end at the end.
    const Case cases[] = {{0.0f, 1}, {6.0f, 6}, {100.0f, 20}};
    for (const Case& c : cases) {
        const std::string script = B2RFallKey(c.key);
        FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2R, script.c_str()));
        EnemyForm_B2R* form = B2ROf(bench);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetTypeId(), 29);
        // Explode only starts the motion: the state is falling down and the ragdoll is still off
        // until the frames below reach the key.
        form->Explode(0);
        EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
        EXPECT_EQ(form->GetMotion(), DataMgr_GetNodeMotion(kB2RModelBank, kB2RBlownAwayMotion));
        EXPECT_FALSE(form->IsRagdollOn());
        const int32_t frames = B2RFramesToRagdoll(bench, form, 40);
        EXPECT_NEAR(frames, c.wantFrames, 1) << "key " << c.key;
        EXPECT_EQ(form->GetState(), EFS_FALLEN);
        // The death timer is read on the very frame the ragdoll came on, so it still holds its
        // full 60.
        EXPECT_EQ(form->GetDeathTimer(), 60.0f);
    }
}

TEST(B2RForm, ExplodeLaunchesStraightAheadInTheEnemyFrame) {
    // A path facing +x (a quarter turn about y) that runs along +x at one unit a frame.
    testsupport::FormBenchOptions options = TroopBenchOptions(ENEMY_FORM_TYPE_B2R);
    // 0x4000 is a quarter of a 16-bit turn. Heading and world z differ here, so a launch left in
    // the wrong frame would show up.
    options.path = {testsupport::PathKey{0, {0.0f, 0.0f, 0.0f}, {0, 0x4000, 0}},
                    testsupport::PathKey{100, {100.0f, 0.0f, 0.0f}, {0, 0x4000, 0}}};
    FormBench bench(options);
    EnemyForm_B2R* form = B2ROf(bench);
    ASSERT_NE(form, nullptr);
    bench.StartPath();
    // The enemy has to be moving before it explodes, as the launch speed is taken from its move
    // velocity.
    bench.Frames(3);
    KaVector v;
    bench.enemy->GetMoveVelocity(&v);
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The tolerances below are a tenth of the speed, so a standing enemy would leave them empty.
    ASSERT_GT(speed, 1.0f);
    form->Explode(0);
    // The whole speed lies on z although the enemy travels along world x, which shows that the
    // stored launch velocity is in the enemy's own frame.
    EXPECT_FLOAT_EQ(form->GetLaunchVelocityA()[2], speed);
    EXPECT_EQ(form->GetLaunchVelocityA()[0], 0.0f);
    EXPECT_EQ(form->GetLaunchVelocityB()[1], 0.5f);
    // Switching the ragdoll on by hand skips the rest of the motion, and the new bodies take the
    // launch velocity right away.
    form->SetRagdoll(1);
    // (0, 0.5, speed) in the enemy's frame is (speed, 0.5, 0) in the world, plus the bones' own
    // small motion velocities.
    for (const auto& [part, body] : form->GetRagdollBodies()) {
        const btVector3 w = body->GetLibraryBody()->getLinearVelocity();
        EXPECT_NEAR(w.x(), speed, 0.1f * speed) << part;
        EXPECT_NEAR(w.z(), 0.0f, 0.1f * speed) << part;
    }
}

TEST(B2RForm, RagdollHasElevenBodiesAndTheTablesTenJointsAndIsBuiltOnce) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2R));
    EnemyForm_B2R* form = B2ROf(bench);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetPartBodies().size(), 11u);
    // The part bodies' masks must not contain these bits while the robot is still whole.
    for (const auto& [part, body] : form->GetPartBodies()) EXPECT_EQ(body->GetMask() & 0x808000u, 0u) << part;
    form->SetRagdoll(1);
    ASSERT_EQ(form->GetRagdollBodies().size(), 11u);
    // A copy and not a reference, so the comparison after the second SetRagdoll can notice bodies
    // that were built anew.
    const RagdollBodyMap first = form->GetRagdollBodies();
    btTypedConstraint* firstJoint = form->GetJoint(0);
    // Asking for the ragdoll again must change nothing: the same bodies and the same first joint
    // remain.
    form->SetRagdoll(1);
    EXPECT_EQ(form->GetRagdollBodies(), first);
    EXPECT_EQ(form->GetJoint(0), firstJoint);

    for (const auto& [part, hit] : form->GetPartBodies()) {
        // Once the ragdoll takes over, the old part bodies neither collide nor simulate, so they
        // cannot push against the new ones.
        EXPECT_EQ(hit->GetMask(), 0u);
        EXPECT_EQ(hit->GetLibraryBody()->getActivationState(), DISABLE_SIMULATION);
        // Looking up by the part body's key also proves that the ragdoll has a body for that same
        // part, since at() throws on a missing key.
        auto* body = dynamic_cast<FragmentRigidBody*>(first.at(part));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetGravityScale(), 1.0f);
        btRigidBody* library = body->GetLibraryBody();
        EXPECT_FLOAT_EQ(library->getFriction(), 1.0f);
        EXPECT_FLOAT_EQ(library->getAngularDamping(), 0.85f);
        EXPECT_FLOAT_EQ(library->getCcdSweptSphereRadius(), 0.5f);
        // Bullet stores the inverse mass, so the mass of 50 is read back as its reciprocal.
        EXPECT_FLOAT_EQ(1.0f / library->getInvMass(), 50.0f);
    }

    const RagdollJointRow* rows = B2RJointRows();
    int32_t hinges = 0;
    // Row i of the table is expected in joint slot i. GetJoint counts from 0, while the joint
    // numbers in the comments below count from 1.
    for (int32_t i = 0; i < kB2RJointCount; ++i) {
        btTypedConstraint* joint = form->GetJoint(i);
        ASSERT_NE(joint, nullptr) << i;
        btRigidBody* a = first.at(rows[i].partA)->GetLibraryBody();
        btRigidBody* b = first.at(rows[i].partB)->GetLibraryBody();
        EXPECT_EQ(&joint->getRigidBodyA(), a) << i;
        EXPECT_EQ(&joint->getRigidBodyB(), b) << i;
        // Bullet reports no collision between two bodies whose constraint was added with
        // collisions between linked bodies disabled. Without that, neighbouring parts that overlap
        // at a joint would push each other apart.
        EXPECT_FALSE(a->checkCollideWith(b)) << i;
        if (auto* hinge = dynamic_cast<btHingeConstraint*>(joint)) {
            ++hinges;
            EXPECT_EQ(rows[i].kind, RagdollJointKind::Hinge);
            EXPECT_FLOAT_EQ(hinge->getLowerLimit(), rows[i].limits[0]) << i;
            EXPECT_FLOAT_EQ(hinge->getUpperLimit(), rows[i].limits[1]) << i;
        } else {
            ASSERT_NE(dynamic_cast<btConeTwistConstraint*>(joint), nullptr) << i;
        }
    }
    // Five hinges out of ten joints, and the cast above makes the other five cone-twists.
    EXPECT_EQ(hinges, 5);
    // Joint 1: pelvis to spine, E1 at (0, 0.8, 0) and (0, -0.8, 0), -pi/4 to pi/2.
    auto* hinge = dynamic_cast<btHingeConstraint*>(form->GetJoint(0));
    ASSERT_NE(hinge, nullptr);
    EXPECT_FLOAT_EQ(hinge->getAFrame().getOrigin().y(), 0.8f);
    EXPECT_FLOAT_EQ(hinge->getBFrame().getOrigin().y(), -0.8f);
    // The basis is read by rows: 1 in row 0, column z and -1 in row 2, column x is a quarter turn
    // about y.
    EXPECT_FLOAT_EQ(hinge->getAFrame().getBasis()[0].z(), 1.0f);
    EXPECT_FLOAT_EQ(hinge->getAFrame().getBasis()[2].x(), -1.0f);
    EXPECT_FLOAT_EQ(hinge->getLowerLimit(), -kB2RTestPi / 4);
    // Joint 2: spine to head, swing pi/4 twice, twist pi/2.
    auto* cone = dynamic_cast<btConeTwistConstraint*>(form->GetJoint(1));
    ASSERT_NE(cone, nullptr);
    EXPECT_FLOAT_EQ(cone->getSwingSpan1(), kB2RTestPi / 4);
    EXPECT_FLOAT_EQ(cone->getTwistSpan(), kB2RTestPi / 2);
    EXPECT_FLOAT_EQ(cone->getAFrame().getOrigin().y(), 0.57f);
    // A -1 in row 0, column y belongs to a quarter turn about z, so the two frames of this joint
    // are turned about different axes.
    EXPECT_FLOAT_EQ(cone->getBFrame().getBasis()[0].y(), -1.0f);
    // Joint 5's frames differ: its frame in B ends in (0, 0, -1).
    auto* right = dynamic_cast<btConeTwistConstraint*>(form->GetJoint(4));
    ASSERT_NE(right, nullptr);
    EXPECT_FLOAT_EQ(right->getBFrame().getBasis()[2].z(), -1.0f);
    EXPECT_FLOAT_EQ(right->getSwingSpan2(), kB2RTestPi / 8);
}

TEST(B2RForm, BonesFollowTheRagdollBodiesInModeOne) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2R));
    EnemyForm_B2R* form = B2ROf(bench);
    ASSERT_NE(form, nullptr);
    form->SetRagdoll(1);
    // Lets the bodies fall away from the pose they were built in, so a bone left at that pose
    // would not match.
    bench.Frames(10);
    // A scene frame without a physics step: the bones take the bodies as they now stand.
    bench.rig.Frame();
    const int32_t node = form->GetBodyPartNode(1);
    ASSERT_NE(form->GetNodeOverrides(), nullptr);
    // Type 1 is the override mode the ragdoll writes, so the node no longer takes its pose from
    // the motion.
    EXPECT_EQ(form->GetNodeOverrides()[node].type, 1);
    // The override carries the spine body back by its offset (0, 1, 0) into the form node's frame.
    const D3DXMATRIX body = form->GetRagdollBodies().at(1)->GetWorldMatrix();
    const KaMatrix& formWorld = form->GetNode()->GetWorldMatrix();
    KaMatrix override;
    form->GetNodeMatrix(&override, node, 0);
    // The override is relative to the form node, and adding the translations is enough as long as
    // that node is not turned.
    const float ox = override.m[12] + formWorld.m[12], oy = override.m[13] + formWorld.m[13];
    // Row 2 of the body matrix is its y axis, and taking it off once undoes the offset (0, 1, 0).
    // An upright body at height 3 puts the bone at 2.
    EXPECT_NEAR(ox, body._41 - body._21, 1e-3f);
    EXPECT_NEAR(oy, body._42 - body._22, 1e-3f);
}

TEST(B2RForm, DarkensThenFadesWithTheMasksSwitchedOnce) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2R, "ENEMY_B2R_FALLING_DOWN_FRAME = 0"));
    EnemyForm_B2R* form = B2ROf(bench);
    ASSERT_NE(form, nullptr);
    form->Explode(0);
    bench.Frame();
    ASSERT_EQ(form->GetState(), EFS_FALLEN);
    int32_t switches = 0;
    uint32_t lastMask = form->GetRagdollBodies().begin()->second->GetMask();
    // The starting values differ from the expected ones, so a timer that never passes exactly 45
    // or 20 fails the checks after the loop.
    float colourAt45 = 1.0f, alphaAt20 = -1.0f;
    // Seventy frames cover the timer's run from 60 down to 0 with some to spare.
    for (int32_t i = 0; i < 70; ++i) {
        bench.Frame();
        // A finished enemy has released its form.
        if (bench.enemy->IsFinished()) break;
        const float t = form->GetDeathTimer();
        if (t == 45.0f) colourAt45 = form->GetColor()[0];
        if (t == 20.0f) alphaAt20 = form->GetAlpha();
        const uint32_t mask = form->GetRagdollBodies().begin()->second->GetMask();
        if (mask != lastMask) {
            ++switches;
            EXPECT_EQ(mask, kB2RFadedMask);
            EXPECT_EQ(t, 14.0f);
            // A mask put back afterwards is left alone.
            form->SetRagdollCollisionMask(0x1234u);
            lastMask = 0x1234u;
        }
    }
    // At 45 the colour is half of -4, that is -2. Alpha follows the timer over 30, so at 20 it is
    // two thirds.
    EXPECT_FLOAT_EQ(colourAt45, -4.0f * 0.5f);
    EXPECT_FLOAT_EQ(alphaAt20, 20.0f / 30.0f);
    EXPECT_EQ(switches, 1);
    EXPECT_TRUE(bench.enemy->IsFinished());
}

TEST(B2RForm, BrokenOutOfTheTankItIsHiddenThenBlackAndLimpAndEndsItsState) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2R));
    EnemyForm_B2R* form = B2ROf(bench);
    ASSERT_NE(form, nullptr);
    // This path does not go through Explode: the form is hidden at once, takes a dead state of its
    // own and raises its place on the path to 0.6.
    form->OnBrokenIntoFragments();
    EXPECT_EQ(form->IsVisible(), 0);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_DEAD);
    KaVector at;
    bench.enemy->GetPathPosition(&at);
    EXPECT_FLOAT_EQ(at.y, 0.6f);
    bench.Frame();
    EXPECT_EQ(form->IsVisible(), 1);
    // The form is fully black on the first visible frame, without the gradual darkening of the
    // ordinary death.
    EXPECT_EQ(form->GetColor()[0], -4.0f);
    int32_t frames = 1;
    // The limit makes a ragdoll that never comes on fail the assertion below instead of hanging
    // the test.
    while (!form->IsRagdollOn() && frames < 30) {
        bench.Frame();
        ++frames;
    }
    ASSERT_TRUE(form->IsRagdollOn());
    // The robot goes limp early in its motion, past frame 3 and by frame 5 at the latest.
    EXPECT_GT(form->GetMotionFrame(), 3.0f);
    EXPECT_LE(form->GetMotionFrame(), 5.0f);
    int32_t rest = 0;
    while (form->GetState() == EFS_TRANSFORM_DEAD && rest < 100) {
        bench.Frame();
        ++rest;
    }
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_DEAD_END);
    // The limp robot rests about 60 frames, and the cap of 100 in the loop keeps a stuck state
    // from running on.
    EXPECT_NEAR(rest, 60, 1);
    // Here only the form's state ends. The enemy itself is not finished, unlike after the fade of
    // the ordinary death.
    EXPECT_FALSE(bench.enemy->IsFinished());
}

// Two boxes of another form with a table in degrees and an unused slot.
TEST(RagdollJoints, AnotherFormsRowsWithEulerDegreesAnEmptySlotAndAMissingBody) {
    testsupport::WorldRig world;
    RagdollBodyMap bodies;
    // The keys 5 and 7 are part numbers and not positions, so the helper has to look bodies up by
    // key.
    bodies[5] = world.Box(10.0f, 0.5f, D3DXVECTOR3(0, 0, 0), 1, 1);
    bodies[7] = world.Box(10.0f, 0.5f, D3DXVECTOR3(0, 2, 0), 1, 1);
    RagdollJointRow rows[3];
    // Row 0 names slot 2, which shows that a joint is stored by its slot field and not by its row
    // index.
    rows[0].slot = 2;
    rows[0].kind = RagdollJointKind::ConeTwist;
    rows[0].partA = 5;
    rows[0].partB = 7;
    rows[0].frameA.form = RagdollFrameForm::EulerDegrees;
    rows[0].frameA.rotation[0] = 0.0f;
    rows[0].frameA.rotation[1] = 90.0f;
    rows[0].frameA.rotation[2] = 0.0f;
    rows[0].frameA.origin[1] = 1.0f;
    rows[0].frameB.form = RagdollFrameForm::EulerRadians;
    rows[0].frameB.rotation[0] = 0.0f;
    rows[0].frameB.rotation[1] = 0.0f;
    // The same quarter turn is written in radians here and in degrees for frame A, so both Euler
    // forms are tested in one joint.
    rows[0].frameB.rotation[2] = kB2RTestPi / 2;
    rows[0].limits[0] = 0.5f;
    rows[0].limits[1] = 0.25f;
    rows[0].limits[2] = 0.1f;
    rows[0].breakingThreshold = 40.0f;
    // Both further rows start as copies of a working one, so the fields changed afterwards are the
    // sole reason for skipping them.
    rows[1] = rows[0];
    rows[1].slot = 0;
    rows[1].kind = RagdollJointKind::Hinge;
    rows[1].partB = 99;  // no body: skipped
    rows[2] = rows[0];
    rows[2].slot = 3;  // outside the slots: skipped
    btTypedConstraint* slots[3] = {};
    // The return value counts the joints really built: one of three rows. Slot 0 stays null as its
    // row has no body for part 99, and slot 1 because no row names it.
    EXPECT_EQ(BuildRagdollJoints(rows, 3, bodies, slots, 3), 1);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[1], nullptr);
    auto* cone = dynamic_cast<btConeTwistConstraint*>(slots[2]);
    ASSERT_NE(cone, nullptr);
    // 90 degrees about Y through the Euler-ZYX setter: E1's rows.
    EXPECT_NEAR(cone->getAFrame().getBasis()[0].z(), 1.0f, 1e-6f);
    EXPECT_NEAR(cone->getAFrame().getBasis()[2].x(), -1.0f, 1e-6f);
    EXPECT_NEAR(cone->getBFrame().getBasis()[0].y(), -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(cone->getBreakingImpulseThreshold(), 40.0f);
    EXPECT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), 1);
    EXPECT_FALSE(bodies[5]->GetLibraryBody()->checkCollideWith(bodies[7]->GetLibraryBody()));
    // Teardown empties the slot, takes the constraint out of the world and lets the two bodies
    // collide with each other again.
    TearDownRagdollJoints(slots, 3, bodies);
    EXPECT_EQ(slots[2], nullptr);
    EXPECT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), 0);
    EXPECT_TRUE(bodies[5]->GetLibraryBody()->checkCollideWith(bodies[7]->GetLibraryBody()));
}

TEST(RagdollJoints, TeardownWithoutAWorldUnlinksTheBodiesByHand) {
    // The whole test depends on there being no physics world, so this is asserted before anything
    // is built.
    ASSERT_EQ(PhysicsWorld_GetDynamicsWorld(), nullptr);
    auto* shape = new BoxShape(0.5f, 0.5f, 0.5f);
    D3DXMATRIX at;
    D3DXMatrixIdentity(&at);
    RagdollBodyMap bodies;
    bodies[0] = new RigidBody(5.0f, shape, at);
    at._42 = 2.0f;
    bodies[1] = new RigidBody(5.0f, shape, at);
    // Gives up the creator's reference; from here on the two bodies keep the shape alive.
    shape->Release();
    // The slot is left at its default, which must be 0 for the joint to land in the single slot
    // passed below.
    RagdollJointRow row;
    row.partA = 0;
    row.partB = 1;
    row.limits[0] = -1.0f;
    row.limits[1] = 1.0f;
    btTypedConstraint* slot = nullptr;
    ASSERT_EQ(BuildRagdollJoints(&row, 1, bodies, &slot, 1), 1);
    // As a world that has since gone would have left them.
    bodies[0]->GetLibraryBody()->addConstraintRef(slot);
    bodies[1]->GetLibraryBody()->addConstraintRef(slot);
    // No world can remove the references now, so the teardown has to do it. Otherwise each body
    // would keep a pointer to a joint that is gone.
    TearDownRagdollJoints(&slot, 1, bodies);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(bodies[0]->GetLibraryBody()->getNumConstraintRefs(), 0);
    EXPECT_EQ(bodies[1]->GetLibraryBody()->getNumConstraintRefs(), 0);
    // The test created these bodies itself, so it gives them back here, after the joint between
    // them has been taken down.
    for (auto& [part, body] : bodies) body->Release();
}

}  // namespace
