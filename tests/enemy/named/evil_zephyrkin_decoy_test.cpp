// The evil Zephyrkin decoy and its ragdoll: construction, the two end procedures and the fade on
// the game clock, the ragdoll's bodies, settings and joints, a physics step breaking the cone
// twists, the pose sync and the teardown.
#include <gtest/gtest.h>

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/evil_zephyrkin_decoy_form.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/weapon/weapon_light_gun_evil_zephyrkin.h"
#include "physics/rigid_body.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/evil_twin_bench.h"

using namespace enemy;
using testsupport::EvilTwinBench;
using testsupport::EvilTwinBenchOptions;

namespace evil_zephyrkin_decoy_test {

// Drives one decoy form through an EvilTwinBench and reads the results back from the form, the
// event bench and the Bullet bodies. Each test builds its own bench, casts the bench's form to the
// decoy type and asserts on that cast before using it. The joint table test needs no bench: it
// fills a caller-owned array and checks it slot by slot. The last test is one long sequence in
// which each stage starts from the state left by the one before, so its steps cannot be reordered.
// GameSpeed is global, and the fade test puts it back after each case.
constexpr float kPi = 3.14159265f;

EvilTwinBenchOptions Options(const char* script = "") {
    EvilTwinBenchOptions options;
    options.type = kEvilZephyrkinDecoyFormType;
    options.script = script;
    return options;
}

// Yields null when the bench built another form type, which is why callers ASSERT on the result
// before they dereference it.
EnemyForm_EVILZEPHYRKIN_DECOY* FormOf(const EvilTwinBench& bench) {
    return dynamic_cast<EnemyForm_EVILZEPHYRKIN_DECOY*>(bench.form);
}

// The friction is read back from the library bodies as 0.7. A factor of 1 leaves the joint limits
// unscaled, so the trunk hinge can be compared with plain -pi/4 and pi/2.
const char* kRagdollKeys = "ENEMY_E01_RAGDOLL_ConstraintFactor = 1 ENEMY_E01_RAGDOLL_FRICTION = 0.7";

TEST(EvilZephyrkinDecoyTest, BuildsTheDecoyLookWithItsGunAndSharedTable) {
    EvilTwinBench bench(Options());
    EnemyForm_EVILZEPHYRKIN_DECOY* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTypeId(), 25);
    EXPECT_EQ(g_EvilZephyrkinForm, nullptr) << "no process-wide pointer refers to a decoy";
    EXPECT_TRUE(bench.enemy->IsKillable());
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    EXPECT_FLOAT_EQ(form->GetAlpha(), 1.0f);
    auto* gun = dynamic_cast<WeaponEnemyLightGunEvilZephyrkinDecoy*>(form->GetWeapon());
    ASSERT_NE(gun, nullptr);
    // This assertion guards the dereference of the same cast on the next line.
    ASSERT_NE(dynamic_cast<EntityNodeBinder*>(gun->GetNode()), nullptr);
    EXPECT_EQ(dynamic_cast<EntityNodeBinder*>(gun->GetNode())->GetNodeIndex(), 35);
    EXPECT_EQ(form->GetPartBodies().size(), 19u);
    for (const auto& [part, body] : form->GetPartBodies()) EXPECT_EQ(body->GetMask(), kNamedPartMask) << part;
    EXPECT_EQ(form->GetBodyPartNode(BODY_PART_EVILZEPHYRKIN_MARK_LEFT_UPPER_ARM_2), 5);
    EXPECT_FALSE(form->IsRagdollOn());
    form->TransformOut(0);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT_END) << "at once";
}

// Both end procedures reach state 14 through the enemy, and the decoy fades over 30 frames of
// game time; only 82 raises the achievement event.
TEST(EvilZephyrkinDecoyTest, EndProceduresStateEventAndFadeOnTheGameClock) {
    // The frame count is the 30 fade frames divided by the speed, rounded up: 30 / 0.5 = 60, and
    // 30 / 0.7 = 42.9, so 43.
    struct Case {
        int32_t proc;
        float speed;
        int32_t frames;
        int32_t events;
        bool ragdoll;
    } cases[] = {
        {ENEMY_PROC_EVILZEPHYRKIN_DECOY_DISAPPEAR, 1.0f, 30, 1, false},
        {ENEMY_PROC_EVILZEPHYRKIN_DECOY_DISAPPEAR, 0.5f, 60, 1, false},
        {ENEMY_PROC_EVILZEPHYRKIN_DECOY_SHOOTBREAK, 1.0f, 30, 0, true},
        {ENEMY_PROC_EVILZEPHYRKIN_DECOY_DISAPPEAR, 0.7f, 43, 1, false},  // overshoots below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.proc << " at speed " << c.speed);
        EvilTwinBench bench(Options(kRagdollKeys));
        EnemyForm_EVILZEPHYRKIN_DECOY* form = FormOf(bench);
        ASSERT_NE(form, nullptr);
        std::vector<int32_t> seen;
        // Holds a pointer to the vector, so states seen through the delegate land in the local
        // list that is compared below.
        struct Listener {
            std::vector<int32_t>* seen;
            void OnState(int32_t state) { seen->push_back(state); }
        } listener{&seen};
        const EnemyForm::StateListener delegate(&listener, &Listener::OnState);
        // Registered before the ignored code 77, so a state change caused by that code would also
        // show up in the list and break the one-element comparison.
        form->AddStateListener(delegate);
        form->CallProc(77);
        EXPECT_FALSE(form->IsEnding()) << "other codes are ignored";
        form->CallProc(c.proc);
        // Removed before the frames run, so the list holds just what the two CallProc calls
        // raised.
        form->RemoveStateListener(delegate);
        EXPECT_EQ(seen, (std::vector<int32_t>{EFS_EVILZEPHYRKIN_DECOY_END}));
        EXPECT_EQ(bench.bench.events.Count(kEvilZephyrkinDecoyDisappearEvent), c.events);
        EXPECT_EQ(form->IsRagdollOn(), c.ragdoll);
        EXPECT_TRUE(form->IsEnding());
        EXPECT_FLOAT_EQ(form->GetFadeOutFrames(), 30.0f);
        // GameSpeed outlives the bench. Only EXPECT checks stand between here and the restore, so
        // a failed check cannot leave the function with the changed speed.
        const float saved = GameSpeed;
        GameSpeed = c.speed;
        // One frame short of the end the decoy must still be faintly visible: at speed 0.7, 42
        // frames use up 29.4 of the 30.
        bench.Frames(c.frames - 1);
        EXPECT_GT(form->GetAlpha(), 0.0f);
        // The last frame at speed 0.7 brings the total to 30.1, past the end, so the alpha has to
        // be held at 0 instead of turning negative.
        bench.Frame();
        EXPECT_NEAR(form->GetAlpha(), 0.0f, 1e-5f) << "transparent after " << c.frames << " frames";
        EXPECT_GE(form->GetAlpha(), 0.0f);
        // Further frames after the end must leave the alpha at exactly 0.
        bench.Frames(2);
        EXPECT_FLOAT_EQ(form->GetAlpha(), 0.0f);
        GameSpeed = saved;
    }
}

TEST(EvilZephyrkinDecoyTest, JointTableInOrderWithTheFactor) {
    RagdollJointRow rows[kEvilZephyrkinDecoyJointCount];
    EvilZephyrkinDecoyJointRows(0.5f, rows);
    // Part pairs in slot order, first body then second. The ragdoll test below repeats this table
    // against the built constraints, so a change of order has to be made in both.
    const int32_t parts[kEvilZephyrkinDecoyJointCount][2] = {{0, 1},  {1, 2},   {0, 19},  {19, 23}, {0, 20},
                                                             {20, 24}, {1, 11}, {11, 15}, {1, 12},  {12, 16}};
    for (int32_t i = 0; i < kEvilZephyrkinDecoyJointCount; ++i) {
        EXPECT_EQ(rows[i].slot, i);
        EXPECT_EQ(rows[i].partA, parts[i][0]) << i;
        EXPECT_EQ(rows[i].partB, parts[i][1]) << i;
        // Five slots are cone twists, and the other five (0, 3, 5, 7 and 9) are hinges.
        const bool cone = i == 1 || i == 2 || i == 4 || i == 6 || i == 8;
        EXPECT_EQ(rows[i].kind, cone ? RagdollJointKind::ConeTwist : RagdollJointKind::Hinge) << i;
    }
    // With a factor of 0.5 the trunk's range shrinks from -45..90 degrees to -22.5..45.
    EXPECT_FLOAT_EQ(rows[0].limits[0], -0.5f * kPi / 4);
    EXPECT_FLOAT_EQ(rows[0].limits[1], 0.5f * kPi / 2);
    // A factor other than 1 is needed to tell the two sides apart: at 0.5 the left hip keeps pi/4
    // while the right one drops to pi/8, but at 1 both would read pi/4.
    EXPECT_FLOAT_EQ(rows[2].limits[0], kPi / 4) << "the left hip's swings are fixed";
    EXPECT_FLOAT_EQ(rows[4].limits[0], 0.5f * kPi / 4) << "the right hip's follow f";
    EXPECT_FLOAT_EQ(rows[6].limits[0], 0.5f * kPi / 2) << "the left shoulder's follow f";
    EXPECT_FLOAT_EQ(rows[8].limits[0], kPi / 2) << "the right shoulder's are fixed";
    EXPECT_FLOAT_EQ(rows[0].softness, 0.9f);
    EXPECT_FLOAT_EQ(rows[1].softness, 1.0f);

    // At f = 1 the Euler frame of the right shoulder has the table's rows.
    EvilZephyrkinDecoyJointRows(1.0f, rows);
    // The three rotation numbers can be fed to setEulerZYX as angles only if the row says they are
    // Euler radians, so the form is asserted first.
    ASSERT_EQ(rows[8].frameB.form, RagdollFrameForm::EulerRadians);
    btMatrix3x3 m9;
    m9.setEulerZYX(rows[8].frameB.rotation[0], rows[8].frameB.rotation[1], rows[8].frameB.rotation[2]);
    // Stored row by row and read as r * 3 + col, so entry 3 is row 1, column 0. The tolerance is
    // needed because sines and cosines of float multiples of pi/2 do not come out as exact zeros.
    const float expected[9] = {0, -1, 0, -1, 0, 0, 0, 0, -1};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t col = 0; col < 3; ++col) EXPECT_NEAR(m9[r][col], expected[r * 3 + col], 1e-5f) << r << col;
}

TEST(EvilZephyrkinDecoyTest, RagdollBodiesSettingsJointsStepSyncAndTeardown) {
    EvilTwinBench bench(Options(kRagdollKeys));
    EnemyForm_EVILZEPHYRKIN_DECOY* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    bench.Frame();
    // Copies the hit bodies' poses before the ragdoll exists, as the expected starting places of
    // its bodies.
    std::map<int32_t, D3DXMATRIX> hitWorld;
    for (const auto& [part, body] : form->GetPartBodies()) hitWorld[part] = body->GetWorldMatrix();

    form->SetRagdoll(1);
    ASSERT_TRUE(form->IsRagdollOn());
    const RagdollBodyMap& bodies = form->GetRagdollBodies();
    ASSERT_EQ(bodies.size(), 19u);
    for (const auto& [part, hit] : form->GetPartBodies()) {
        SCOPED_TRACE(part);
        // Once the ragdoll is on, the hit bodies must be out of the way: no collision mask and no
        // simulation, although they still exist.
        EXPECT_EQ(hit->GetMask(), 0u);
        ASSERT_NE(hit->GetLibraryBody(), nullptr);
        EXPECT_EQ(hit->GetLibraryBody()->getActivationState(), DISABLE_SIMULATION);
        EXPECT_NE(hit->GetLibraryBody()->getCollisionFlags() & 0x20, 0);
        RigidBody* body = bodies.at(part);
        const D3DXMATRIX start = body->GetWorldMatrix();
        // Elements 12 to 14 of a D3DXMATRIX are its translation row, so this compares positions
        // and leaves rotation unchecked.
        for (int32_t k = 12; k < 15; ++k)
            EXPECT_NEAR(reinterpret_cast<const float*>(&start)[k], reinterpret_cast<const float*>(&hitWorld[part])[k],
                        1e-4f)
                << "from the hit body's pose";
        btRigidBody* library = body->GetLibraryBody();
        ASSERT_NE(library, nullptr);
        EXPECT_FLOAT_EQ(library->getFriction(), 0.7f);
        EXPECT_FLOAT_EQ(library->getRestitution(), 0.0f);
        EXPECT_FLOAT_EQ(library->getLinearDamping(), 0.1f);
        EXPECT_FLOAT_EQ(library->getAngularDamping(), 0.85f);
        EXPECT_FLOAT_EQ(library->getDeactivationTime(), 0.8f);
        EXPECT_FLOAT_EQ(library->getLinearSleepingThreshold(), 1.6f);
        EXPECT_FLOAT_EQ(library->getAngularSleepingThreshold(), 2.5f);
        EXPECT_FLOAT_EQ(library->getCcdSweptSphereRadius(), 0.5f);
        EXPECT_FLOAT_EQ(library->getCcdMotionThreshold(), 0.5f);
        // Bullet keeps the inverse mass, so a mass of 50 reads back as 0.02.
        EXPECT_NEAR(library->getInvMass(), 1.0f / 50.0f, 1e-6f);
    }
    const int32_t parts[kEvilZephyrkinDecoyJointCount][2] = {{0, 1},  {1, 2},   {0, 19},  {19, 23}, {0, 20},
                                                             {20, 24}, {1, 11}, {11, 15}, {1, 12},  {12, 16}};
    // Filled from the built constraints in the loop and used again after the physics step to tell
    // which joints should have broken.
    std::vector<bool> cone(kEvilZephyrkinDecoyJointCount);
    for (int32_t i = 0; i < kEvilZephyrkinDecoyJointCount; ++i) {
        SCOPED_TRACE(i);
        btTypedConstraint* joint = form->GetJoint(i);
        ASSERT_NE(joint, nullptr);
        btRigidBody* a = bodies.at(parts[i][0])->GetLibraryBody();
        btRigidBody* b = bodies.at(parts[i][1])->GetLibraryBody();
        EXPECT_EQ(&joint->getRigidBodyA(), a);
        EXPECT_EQ(&joint->getRigidBodyB(), b);
        EXPECT_FALSE(a->checkCollideWithOverride(b)) << "linked collisions disabled";
        cone[i] = joint->getConstraintType() == CONETWIST_CONSTRAINT_TYPE;
        if (cone[i]) {
            // Bullet disables a constraint once its applied impulse reaches this threshold, so
            // with zero the joint cannot outlast a solved step.
            EXPECT_FLOAT_EQ(joint->getBreakingImpulseThreshold(), 0.0f);
        } else {
            EXPECT_EQ(joint->getConstraintType(), HINGE_CONSTRAINT_TYPE);
        }
    }
    // The static_cast relies on the type checks in the loop above: slot 0 is a hinge and slot 1 a
    // cone twist.
    auto* trunk = static_cast<btHingeConstraint*>(form->GetJoint(0));
    EXPECT_NEAR(trunk->getLowerLimit(), -kPi / 4, 1e-5f);
    EXPECT_NEAR(trunk->getUpperLimit(), kPi / 2, 1e-5f);
    auto* neck = static_cast<btConeTwistConstraint*>(form->GetJoint(1));
    EXPECT_NEAR(neck->getSwingSpan1(), kPi / 4, 1e-5f);
    // These eight parts appear in no row of the pair table. Together with the eleven jointed parts
    // they make up the 19 bodies.
    for (const int32_t loose : {3, 4, 9, 10, 17, 18, 69, 70})
        EXPECT_EQ(bodies.at(loose)->GetLibraryBody()->getNumConstraintRefs(), 0) << loose << " falls free";

    // The pose sync: node = translation(-offset) x body world x inverse(form world).
    form->Main();
    for (const int32_t part : {0, 1, 12}) {
        SCOPED_TRACE(part);
        const D3DXMATRIX world = bodies.at(part)->GetWorldMatrix();
        float offset[4] = {0, 0, 0, 1};
        EnemyForm_EVILZEPHYRKIN_BodyPart::Get().GetPartOffset(part, offset);
        D3DXMATRIX back, expected, inverse;
        // D3DX matrices apply from left to right, so the part offset is taken off in the body's
        // own space before the body's world matrix is applied.
        D3DXMatrixTranslation(&back, -offset[0], -offset[1], -offset[2]);
        D3DXMatrixMultiply(&expected, &back, &world);
        D3DXMatrixInverse(&inverse, nullptr, reinterpret_cast<const D3DXMATRIX*>(&form->GetFormNode()->GetWorldMatrix()));
        D3DXMATRIX placed;
        D3DXMatrixMultiply(&placed, &expected, &inverse);
        KaMatrix node;
        form->GetNodeMatrix(&node, form->GetBodyPartNode(part), 0);
        for (int32_t k = 12; k < 15; ++k)
            EXPECT_NEAR(node.m[k], reinterpret_cast<const float*>(&placed)[k], 1e-3f) << k;
    }

    // One physics step: the cone twists let go at their first impulse, the hinges hold.
    const float eyeY = bodies.at(3)->GetWorldMatrix()._42;
    bench.Frame();
    for (int32_t i = 0; i < kEvilZephyrkinDecoyJointCount; ++i)
        EXPECT_EQ(form->GetJoint(i)->isEnabled(), !cone[i]) << i;
    bench.Frames(10);
    EXPECT_LT(bodies.at(3)->GetWorldMatrix()._42, eyeY) << "a loose eye falls";

    // A second break bursts again but builds nothing new.
    btTypedConstraint* first = form->GetJoint(0);
    RigidBody* pelvis = bodies.at(0);
    // A copy, because the call below changes the live velocity.
    const btVector3 before = pelvis->GetLibraryBody()->getLinearVelocity();
    form->CallProc(ENEMY_PROC_EVILZEPHYRKIN_DECOY_SHOOTBREAK);
    EXPECT_EQ(form->GetRagdollBodies().size(), 19u);
    EXPECT_EQ(form->GetRagdollBodies().at(0), pelvis);
    EXPECT_EQ(form->GetJoint(0), first);
    // Measures the length of the change, so the burst may push in any direction.
    EXPECT_GT((pelvis->GetLibraryBody()->getLinearVelocity() - before).length(), 0.0f) << "a new burst";

    // Switching off empties the body map and the joint slots, so the pelvis and joint pointers
    // saved above must not be used from here on.
    form->SetRagdoll(0);
    EXPECT_FALSE(form->IsRagdollOn());
    EXPECT_TRUE(form->GetRagdollBodies().empty());
    for (int32_t i = 0; i < kEvilZephyrkinDecoyJointCount; ++i) EXPECT_EQ(form->GetJoint(i), nullptr);
    for (const auto& [part, hit] : form->GetPartBodies()) EXPECT_EQ(hit->GetMask(), 0u) << "the hit bodies stay off";
    form->BurstRagdoll();  // nothing while off
    // A frame must also run with the ragdoll gone and the hit bodies still masked off.
    bench.Frame();
}

}  // namespace evil_zephyrkin_decoy_test
