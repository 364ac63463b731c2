// The soldiers' ragdolls on real E01 and E03 forms: bodies and settings per builder, the shot
// impulse rules, the ten joints, the switches, BreakEnemy, the pose copy and its references, the
// head entity, the pinned pivot and the teardown.
#include <gtest/gtest.h>

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_script.h"
#include "enemy/soldier/e03_form.h"
#include "physics/physics_world.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/open_soldier.h"
#include "support/enemy/soldier/soldier_scene.h"
#include "support/framework/print_capture.h"

using namespace enemy;
using testsupport::BehaviourSoldierMotions;
using testsupport::SoldierScene;

namespace e01_ragdoll_test {

// Short names for the two form types, so that Rig's default argument and the case tables can
// choose a form by value.
constexpr int32_t kE01 = ENEMY_FORM_TYPE_E01;
constexpr int32_t kE03 = ENEMY_FORM_TYPE_E03;
// Degrees to radians. The tables below hold degrees while Bullet's frames and limits are in
// radians, so 45 becomes 45 * 0.017453292 = 0.7854.
constexpr float kDeg = 0.017453292f;

using testsupport::OpenSoldier;
using testsupport::OpenSoldiers;

// Each value is picked to be told apart in an expectation: friction 0.6 shows up on death bodies
// and 0.3 on impact bodies, the impulses 30 and 60 separate the two shooter kinds, and the factor
// 0.5 halves the joint limits it applies to. A test that needs another value scripts it again
// after building the Rig and before switching the ragdoll on.
constexpr const char* kRagdollKeys =
    "ENEMY_E01_RAGDOLL_FRICTION = 0.6 ENEMY_E01_RAGDOLL_FRICTION_IMPACT = 0.3 "
    "ENEMY_E01_RAGDOLL_ConstraintFactor = 0.5 NPC_BULLET_IMPULSE_TO_RAGDOLL_INIT = 30 "
    "PLAYER_BULLET_IMPULSE_TO_RAGDOLL_INIT = 60 SNIPE_IS_ENABLE = false";

// A soldier scene holding an open form, its keys set.
struct Rig {
    explicit Rig(int32_t type = kE01) : scene(std::make_unique<SoldierScene>(type, BehaviourSoldierMotions())) {
        // The cast gives null if the scene holds another kind of form, which is why the first test
        // asserts the pointer before using it.
        form = dynamic_cast<OpenSoldier*>(scene->form);
        scene->Script(kRagdollKeys);
    }
    // Members are built in this order and destroyed in reverse, so slots exists before the scene
    // creates its soldier and outlives the scene's teardown. Keep it above scene.
    OpenSoldiers slots;
    std::unique_ptr<SoldierScene> scene;
    OpenSoldier* form = nullptr;
};

// Switches the ragdoll of a kind on: death and impact by their switches, pinned by the script.
void SwitchOn(OpenSoldier& form, E01RagdollKind kind) {
    // The pinned case reaches the soldier through the script function and the number 1, not
    // through the form argument. Its mass 5 and threshold 700 come back as expected values in the
    // tests below, so change them together.
    switch (kind) {
        case E01RagdollKind::Death:
            form.SetRagdoll(true);
            break;
        case E01RagdollKind::Impact:
            form.SetImpactRagdoll(true);
            break;
        case E01RagdollKind::Pinned:
            E01Form_EnableRagdoll(1, true, 5.0f, 700.0f);
            break;
    }
}

// Bullet stores the inverse mass, and 0 there means a static body. That case returns 0 here
// instead of dividing by zero: an inverse of 0.2 gives 5, an inverse of 0 gives 0.
float MassOf(const RigidBody* body) {
    const float inverse = body->GetLibraryBody()->getInvMass();
    return inverse > 0.0f ? 1.0f / inverse : 0.0f;
}

TEST(E01Ragdoll, EachBuilderReplacesTheHitVolumesWithItsBodies) {
    struct Case {
        E01RagdollKind kind;
        uint32_t volumeMask;
        float mass, gravityScale, friction, linearDamping, angularDamping, ccd;
        bool motionsStopped;
    };
    // Friction 0.6 and 0.3 come from kRagdollKeys, and the pinned mass 5 from SwitchOn. The pinned
    // builder takes neither friction key and expects 1. Impact stands apart from the other two:
    // half gravity, no damping, no continuous collision and motions that keep running.
    const Case cases[] = {
        {E01RagdollKind::Death, 0x01000000u, 3.0f, 1.0f, 0.6f, 0.1f, 0.85f, 0.5f, true},
        {E01RagdollKind::Impact, 0u, 3.0f, 0.5f, 0.3f, 0.0f, 0.0f, 0.0f, false},
        {E01RagdollKind::Pinned, 0u, 5.0f, 1.0f, 1.0f, 0.1f, 0.85f, 0.5f, true},
    };
    for (int32_t type : {kE01, kE03}) {
        for (const Case& c : cases) {
            Rig rig(type);
            ASSERT_NE(rig.form, nullptr);
            OpenSoldier& f = *rig.form;
            std::map<int32_t, D3DXMATRIX> volumeAt;
            std::map<int32_t, int> stateAfter;  // 5 unless already 4 or 5 (kinematic volumes are 4)
            for (const auto& [part, volume] : f.GetPartBodies()) {
                // Poses and activation states have to be read before the switch, because the
                // builder changes the hit volumes and the new bodies are compared with where the
                // volumes stood.
                volumeAt[part] = volume->GetWorldMatrix();
                const int state = volume->GetLibraryBody()->getActivationState();
                // Bullet's setActivationState leaves a body alone once it is in state 4 or 5. An
                // awake volume (1) is therefore expected to end at 5, while a volume already at 4
                // stays at 4.
                stateAfter[part] = state == DISABLE_DEACTIVATION || state == DISABLE_SIMULATION ? state : DISABLE_SIMULATION;
            }
            SwitchOn(f, c.kind);
            ASSERT_TRUE(f.IsRagdollOn());
            // One body per hit volume, no more and no fewer. With the null check in the loop below
            // this shows that both maps cover the same parts.
            ASSERT_EQ(f.m_RagdollBodies.size(), f.GetPartBodies().size()) << type;
            for (const auto& [part, volume] : f.GetPartBodies()) {
                const btRigidBody* hit = volume->GetLibraryBody();
                EXPECT_EQ(volume->GetMask(), c.volumeMask);
                EXPECT_EQ(hit->getActivationState(), stateAfter[part]);
                // This flag only concerns Bullet's debug drawing: the replaced volumes are no
                // longer drawn there.
                EXPECT_NE(hit->getCollisionFlags() & btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT, 0);
                RigidBody* body = f.GetRagdollBody(part);
                ASSERT_NE(body, nullptr) << part;
                EXPECT_EQ(body->GetShape(), f.Traits().table().FindPart(part)->shape);
                // The translation sits in the fourth row of a D3DX matrix, so _41 and _42 are x
                // and y. Each body must start where its volume was.
                const D3DXMATRIX start = body->GetWorldMatrix();
                EXPECT_NEAR(start._42, volumeAt[part]._42, 1e-4f) << part;
                EXPECT_NEAR(start._41, volumeAt[part]._41, 1e-4f) << part;
                EXPECT_EQ(body->GetState(), RIGID_BODY_IN_WORLD);
                EXPECT_FLOAT_EQ(MassOf(body), c.mass);
                EXPECT_FLOAT_EQ(dynamic_cast<FragmentRigidBody*>(body)->GetGravityScale(), c.gravityScale);
                const btRigidBody* lib = body->GetLibraryBody();
                EXPECT_FLOAT_EQ(lib->getFriction(), c.friction);
                EXPECT_FLOAT_EQ(lib->getLinearDamping(), c.linearDamping);
                EXPECT_FLOAT_EQ(lib->getAngularDamping(), c.angularDamping);
                // The sleeping thresholds are the same for each kind and both differ from Bullet's
                // defaults, so they prove that the builder set them.
                EXPECT_FLOAT_EQ(lib->getLinearSleepingThreshold(), 1.6f);
                EXPECT_FLOAT_EQ(lib->getAngularSleepingThreshold(), 2.5f);
                // Bullet skips continuous collision for a body whose motion threshold is 0, so the
                // impact bodies run without it.
                EXPECT_FLOAT_EQ(lib->getCcdSweptSphereRadius(), c.ccd);
                EXPECT_FLOAT_EQ(lib->getCcdMotionThreshold(), c.ccd);
            }
            // A null motion in slot 0 means that the builder stopped the motions. For the impact
            // kind the expectation is the reverse: the soldier's motion must still be there.
            EXPECT_EQ(f.GetBaseSlot(0).motion == nullptr, c.motionsStopped) << static_cast<int>(c.kind);
            // A part number without a body gives null, not an entry made on lookup.
            EXPECT_EQ(f.GetRagdollBody(99), nullptr);
        }
    }
}

// The pinned bodies start at their node's velocity plus both falling velocities, turned by the
// enemy's world matrix (the soldier faces +x here).
TEST(E01Ragdoll, ThePinnedBodiesStartWithTheFallingVelocitiesTurnedByTheEnemy) {
    // The scene is built by hand here because Rig offers no start rotation. As in Rig, slots has
    // to be declared before the scene.
    OpenSoldiers slots;
    SoldierScene scene(kE01, BehaviourSoldierMotions(), KaVector{0, 0, 0, 1}, SceneNodeRotation{0, 0x4000, 0});
    auto* f = dynamic_cast<OpenSoldier*>(scene.form);
    ASSERT_NE(f, nullptr);
    // With no motion running the nodes add no velocity of their own, so the bodies' speed comes
    // from the two falling velocities alone.
    f->StopAllMotions();
    f->m_FallVelocity[0] = D3DXVECTOR3(0.0f, 0.0f, 4.0f);
    f->m_FallVelocity[1] = D3DXVECTOR3(0.0f, 6.0f, 0.0f);
    KaMatrix world;
    scene.enemy->GetWorldMatrix(&world);
    // The sum of the two falling velocities, (0, 0, 4) + (0, 6, 0), still in the enemy's own axes.
    const D3DXVECTOR3 local(0.0f, 6.0f, 4.0f);
    // Only the y and z rows of the world matrix are needed because local.x is 0. The translation
    // in m[12] to m[14] stays out, since a velocity is a direction and must not shift with the
    // enemy's place. With the soldier facing +x the result is about (4, 6, 0).
    const D3DXVECTOR3 expected(local.y * world.m[4] + local.z * world.m[8], local.y * world.m[5] + local.z * world.m[9],
                               local.y * world.m[6] + local.z * world.m[10]);
    // Without a real turn, local and world velocity would be equal and the test would pass even if
    // the builder forgot the matrix.
    ASSERT_GT(std::fabs(expected.x), 1.0f) << "the turn must move the velocity";
    E01Form_EnableRagdoll(1, true, 2.0f, 100.0f);
    for (const auto& [part, body] : f->m_RagdollBodies) {
        const btVector3 v = body->GetLibraryBody()->getLinearVelocity();
        EXPECT_NEAR(v.x(), expected.x, 1e-4f) << part;
        EXPECT_NEAR(v.y(), expected.y, 1e-4f) << part;
        EXPECT_NEAR(v.z(), expected.z, 1e-4f) << part;
    }
}

TEST(E01Ragdoll, TheShotImpulseGoesToTheLastHitPartBySnipingAndShooter) {
    struct Case {
        E01RagdollKind kind;
        bool snipe;
        int32_t shooter;
        float strength;  // 0: no push
    };
    // Shooter 0 takes the player's 60 and shooter 1 the NPC's 30. Sniping cancels the push for the
    // death kind but not for the pinned one, and the impact kind takes no push even without
    // sniping.
    const Case cases[] = {
        {E01RagdollKind::Death, false, 0, 60.0f}, {E01RagdollKind::Death, false, 1, 30.0f},
        {E01RagdollKind::Death, true, 0, 0.0f},   {E01RagdollKind::Impact, false, 0, 0.0f},
        {E01RagdollKind::Pinned, true, 1, 30.0f}, {E01RagdollKind::Pinned, false, 0, 60.0f},
    };
    for (const Case& c : cases) {
        Rig rig;
        OpenSoldier& f = *rig.form;
        // Stopped motions keep node velocities out of the start speeds, so that what is measured
        // below is the shot alone.
        f.StopAllMotions();
        rig.scene->Script(c.snipe ? "SNIPE_IS_ENABLE = true" : "SNIPE_IS_ENABLE = false");
        // The shot data must be in place before SwitchOn, because the push is given while the
        // ragdoll is built. The direction (0, 3, 4) has length 5 on purpose: only a normalised
        // direction gives the 0.6 and 0.8 expected below.
        f.m_LastHitPart = 19;
        f.m_LastShooterKind = c.shooter;
        f.m_LastShotDirection[0] = 0.0f;
        f.m_LastShotDirection[1] = 3.0f;
        f.m_LastShotDirection[2] = 4.0f;
        SwitchOn(f, c.kind);
        const float mass = MassOf(f.GetRagdollBody(19));
        for (const auto& [part, body] : f.m_RagdollBodies) {
            const btVector3 v = body->GetLibraryBody()->getLinearVelocity();
            // An impulse changes velocity by impulse / mass, and a part other than 19 must stay at
            // 0. Death shot by the player: 60 / 3 = 20, so z is 0.8 * 20 = 16 and y, cut to a
            // tenth, is 0.6 * 0.1 * 20 = 1.2. Pinned with the same shooter: 60 / 5 = 12, giving
            // 9.6 and 0.72.
            const float k = part == 19 ? c.strength / mass : 0.0f;
            EXPECT_NEAR(v.y(), 0.6f * 0.1f * k, 1e-4f) << part << " kind " << static_cast<int>(c.kind);
            EXPECT_NEAR(v.z(), 0.8f * k, 1e-4f) << part << " kind " << static_cast<int>(c.kind);
        }
    }
    // A last hit part without a hit volume pushes no body.
    Rig rig;
    // The direction is still set, so the missing volume of part 7 is the only reason for the
    // bodies to stay at rest.
    rig.form->m_LastHitPart = 7;
    rig.form->m_LastShotDirection[2] = 1.0f;
    rig.form->SetRagdoll(true);
    for (const auto& [part, body] : rig.form->m_RagdollBodies)
        EXPECT_FLOAT_EQ(body->GetLibraryBody()->getLinearVelocity().length(), 0.0f) << part;
}

// Takes degrees. setEulerZYX turns a vector about x first, then y, then z, so the three angles
// can't be swapped freely.
btMatrix3x3 Euler(float x, float y, float z) {
    btMatrix3x3 m;
    m.setEulerZYX(x * kDeg, y * kDeg, z * kDeg);
    return m;
}

// Compares the matrices and not the angles, since different angles can give one rotation: -225 and
// 135 degrees about z are equal here. The origin's z is not checked.
void ExpectFrame(const btTransform& frame, const btMatrix3x3& rotation, float ox, float oy, const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(frame.getBasis()[r][c], rotation[r][c], 1e-5f) << what;
    EXPECT_NEAR(frame.getOrigin().x(), ox, 1e-6f) << what;
    EXPECT_NEAR(frame.getOrigin().y(), oy, 1e-6f) << what;
}

// Limits per joint with the factor 0.5: death, impact, pinned (hinge low/high; cone S/T).
struct JointLimits {
    // The meaning of a pair depends on the joint's type. For a hinge it is the lower and upper
    // limit; for a cone twist the first number is the limit of both swing spans and the second is
    // the twist.
    float death[2], impact[2], pinned[2];
};
// Rows follow the index in m_Joints, in degrees. Impact and pinned agree in every row. Where death
// differs it has twice their value, because the factor 0.5 is not applied to it there: joint 3
// swings 45 for death and 45 * 0.5 = 22.5 for the others.
constexpr JointLimits kHalfFactorLimits[10] = {
    {{-22.5f, 45}, {-22.5f, 45}, {-22.5f, 45}},  {{22.5f, 45}, {22.5f, 45}, {22.5f, 45}},
    {{45, 0}, {22.5f, 0}, {22.5f, 0}},           {{-90, 0}, {-45, 0}, {-45, 0}},
    {{22.5f, 0}, {22.5f, 0}, {22.5f, 0}},        {{0, 90}, {0, 45}, {0, 45}},
    {{45, 0}, {45, 0}, {45, 0}},                 {{-90, 0}, {-45, 0}, {-45, 0}},
    {{90, 0}, {45, 0}, {45, 0}},                 {{0, 90}, {0, 45}, {0, 45}},
};
// Body A and body B of each joint by part number, in the same row order as the limits. The order
// inside a pair counts, as each joint frame belongs to one particular side.
constexpr int32_t kParts[10][2] = {{0, 1},   {1, 2},   {0, 19},  {19, 23}, {0, 20},
                                   {20, 24}, {1, 11},  {11, 15}, {1, 12},  {12, 16}};

TEST(E01Ragdoll, TheTenJointsTakeTheirLimitsThresholdsAndTheFactorOnTheMarkedEntries) {
    for (E01RagdollKind kind : {E01RagdollKind::Death, E01RagdollKind::Impact, E01RagdollKind::Pinned}) {
        Rig rig;
        OpenSoldier& f = *rig.form;
        // The dynamics world is shared, so joints are counted as a difference from the state just
        // before the switch.
        const int before = PhysicsWorld_GetDynamicsWorld()->getNumConstraints();
        SwitchOn(f, kind);
        const int k = static_cast<int>(kind);
        // Death has a breaking threshold of its own, while impact and pinned read the one the
        // script can set. Pinned sees the 700 passed by SwitchOn; impact sees 1000, as nothing was
        // scripted in this Rig.
        const float threshold =
            kind == E01RagdollKind::Death ? f.GetDeathBreakingThreshold() : f.GetScriptBreakingThreshold();
        EXPECT_FLOAT_EQ(threshold, kind == E01RagdollKind::Death ? 400.0f : (kind == E01RagdollKind::Pinned ? 700.0f : 1000.0f));
        // The eleventh constraint of the pinned kind is the pivot that holds the chest. It lives
        // in m_PivotJoint and not among the ten of m_Joints.
        EXPECT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints() - before,
                  kind == E01RagdollKind::Pinned ? 11 : 10);
        for (int j = 0; j < 10; ++j) {
            btTypedConstraint* joint = f.m_Joints[j];
            ASSERT_NE(joint, nullptr) << j;
            EXPECT_EQ(&joint->getRigidBodyA(), f.GetRagdollBody(kParts[j][0])->GetLibraryBody()) << j;
            EXPECT_EQ(&joint->getRigidBodyB(), f.GetRagdollBody(kParts[j][1])->GetLibraryBody()) << j;
            const JointLimits& l = kHalfFactorLimits[j];
            // Relies on the enum values: 0 is death, 1 is impact and any other is read as pinned.
            const float* want = k == 0 ? l.death : (k == 1 ? l.impact : l.pinned);
            // Indices count from 0 while the failure messages say j + 1, so the cone twists are
            // joints 2, 3, 5, 7 and 9 and the rest are hinges. BreakEnemy's test relies on the
            // same set.
            const bool cone = j == 1 || j == 2 || j == 4 || j == 6 || j == 8;
            if (cone) {
                auto* c = dynamic_cast<btConeTwistConstraint*>(joint);
                ASSERT_NE(c, nullptr) << j;
                EXPECT_NEAR(c->getSwingSpan1(), want[0] * kDeg, 1e-5f) << "joint " << j + 1 << " kind " << k;
                EXPECT_NEAR(c->getSwingSpan2(), want[0] * kDeg, 1e-5f) << j;
                EXPECT_NEAR(c->getTwistSpan(), want[1] * kDeg, 1e-5f) << j;
                EXPECT_FLOAT_EQ(c->getLimitSoftness(), 1.0f);
                EXPECT_FLOAT_EQ(c->getBiasFactor(), 0.3f);
                EXPECT_FLOAT_EQ(c->getRelaxationFactor(), 1.0f);
                // Cone twists can break in each kind, with the threshold chosen above.
                EXPECT_FLOAT_EQ(joint->getBreakingImpulseThreshold(), threshold) << j;
            } else {
                auto* h = dynamic_cast<btHingeConstraint*>(joint);
                ASSERT_NE(h, nullptr) << j;
                EXPECT_NEAR(h->getLowerLimit(), want[0] * kDeg, 1e-5f) << "joint " << j + 1 << " kind " << k;
                EXPECT_NEAR(h->getUpperLimit(), want[1] * kDeg, 1e-5f) << "joint " << j + 1 << " kind " << k;
                EXPECT_FLOAT_EQ(h->getLimitSoftness(), 0.9f);
                EXPECT_FLOAT_EQ(h->getLimitBiasFactor(), 0.3f);
                // Only the impact ragdoll gives its hinges a finite threshold. For death and
                // pinned they keep SIMD_INFINITY, a limit that no impulse reaches, so those hinges
                // hold.
                if (kind == E01RagdollKind::Impact)
                    EXPECT_FLOAT_EQ(joint->getBreakingImpulseThreshold(), threshold) << j;
                else
                    EXPECT_EQ(joint->getBreakingImpulseThreshold(), SIMD_INFINITY) << j;
            }
        }
    }
}

btTransform FrameA(btTypedConstraint* joint) {
    // The common base class has no frame getter, so the type has to be found first. The joint must
    // be a cone twist or a hinge; for another type the second cast would give null.
    if (auto* c = dynamic_cast<btConeTwistConstraint*>(joint)) return c->getAFrame();
    return dynamic_cast<btHingeConstraint*>(joint)->getAFrame();
}
btTransform FrameB(btTypedConstraint* joint) {
    if (auto* c = dynamic_cast<btConeTwistConstraint*>(joint)) return c->getBFrame();
    return dynamic_cast<btHingeConstraint*>(joint)->getBFrame();
}

TEST(E01Ragdoll, JointFramesWithTheShoulderFramesOfEachBuilder) {
    struct Case {
        E01RagdollKind kind;
        btMatrix3x3 joint7A, joint7B, joint9B;
        float joint9BOriginY;
    };
    // The rows differ only at the shoulders, joints 7 and 9. Impact leaves 7A unturned and has its
    // 9B origin at +0.35, where the other two have -0.35. Death alone uses the 90 and 45 degree
    // turn for 9B.
    const Case cases[] = {
        {E01RagdollKind::Death, Euler(0, 0, 180), Euler(0, 0, 90), Euler(0, 90, 45), -0.35f},
        {E01RagdollKind::Impact, Euler(0, 0, 0), Euler(0, 180, 90), Euler(0, 180, 90), 0.35f},
        {E01RagdollKind::Pinned, Euler(0, 0, 180), Euler(0, 0, 90), Euler(0, 180, 90), -0.35f},
    };
    for (const Case& c : cases) {
        Rig rig;
        OpenSoldier& f = *rig.form;
        SwitchOn(f, c.kind);
        ExpectFrame(FrameA(f.m_Joints[6]), c.joint7A, 0.95f, 0.3f, "7A");
        ExpectFrame(FrameB(f.m_Joints[6]), c.joint7B, 0.0f, 0.35f, "7B");
        ExpectFrame(FrameB(f.m_Joints[8]), c.joint9B, 0.0f, c.joint9BOriginY, "9B");
        // Rows every builder shares.
        ExpectFrame(FrameA(f.m_Joints[0]), Euler(0, 90, 0), 0.0f, 0.42f, "1A");
        ExpectFrame(FrameA(f.m_Joints[4]), Euler(0, 0, -225), -0.53f, -0.12f, "5A");
        ExpectFrame(FrameB(f.m_Joints[4]), Euler(180, 0, -135), 0.0f, -0.6f, "5B");
        ExpectFrame(FrameA(f.m_Joints[8]), Euler(0, 0, 0), -0.95f, 0.3f, "9A");
        ExpectFrame(FrameB(f.m_Joints[9]), Euler(0, 90, 0), 0.0f, -0.6f, "10B");
    }
}

// Factor 1: the death ragdoll's joints 3 and 9 swing as far as the impact ragdoll's.
TEST(E01Ragdoll, WithFactorOneDeathAndImpactSwingsAgree) {
    // Indices 2 and 8 are joints 3 and 9, the cone twists where death and impact differ at factor
    // 0.5 (45 against 22.5 and 90 against 45).
    for (int j : {2, 8}) {
        float swings[2];
        for (int i = 0; i < 2; ++i) {
            Rig rig;
            // Replaces the 0.5 set by Rig. It has to come before SwitchOn, since the limits are
            // fixed when the joints are built.
            rig.scene->Script("ENEMY_E01_RAGDOLL_ConstraintFactor = 1");
            SwitchOn(*rig.form, i == 0 ? E01RagdollKind::Death : E01RagdollKind::Impact);
            swings[i] = dynamic_cast<btConeTwistConstraint*>(rig.form->m_Joints[j])->getSwingSpan1();
        }
        EXPECT_FLOAT_EQ(swings[0], swings[1]) << j;
    }
}

TEST(E01Ragdoll, ASecondSwitchOnOfAnyKindChangesNothingButTheScriptStillStores) {
    Rig rig;
    OpenSoldier& f = *rig.form;
    f.SetRagdoll(true);
    // A copy of the map, holding the same body pointers. Comparing it later proves that the very
    // same bodies are still in use, not equal new ones.
    const auto bodies = f.m_RagdollBodies;
    btTypedConstraint* first = f.m_Joints[0];
    f.SetRagdoll(true);
    f.SetImpactRagdoll(true);
    E01Form_EnableRagdoll(1, true, 9.0f, 99.0f);
    EXPECT_EQ(f.m_RagdollBodies, bodies);
    EXPECT_EQ(f.m_Joints[0], first);
    // The pinned request on a ragdoll that is already on adds no pivot. Mass and threshold are
    // stored for a later build, but the living bodies keep the 3 they were built with.
    EXPECT_EQ(f.m_PivotJoint, nullptr);
    EXPECT_FLOAT_EQ(f.GetRagdollMass(), 9.0f);
    EXPECT_FLOAT_EQ(f.GetScriptBreakingThreshold(), 99.0f);
    EXPECT_FLOAT_EQ(MassOf(f.GetRagdollBody(1)), 3.0f);

    // Off: everything goes, the hit volumes stay off.
    const int constraints = PhysicsWorld_GetDynamicsWorld()->getNumConstraints();
    RigidBody* chest = f.GetRagdollBody(1);
    // The extra reference keeps the chest alive after the form lets go of it, so that its state
    // can still be read.
    chest->Grab();
    E01Form_EnableRagdoll(1, false, 9.0f, 99.0f);
    EXPECT_FALSE(f.IsRagdollOn());
    EXPECT_TRUE(f.m_RagdollBodies.empty());
    EXPECT_EQ(f.m_RagdollHead, nullptr);
    for (btTypedConstraint* joint : f.m_Joints) EXPECT_EQ(joint, nullptr);
    // Ten and not eleven, because this ragdoll was built as a death ragdoll and has no pivot.
    EXPECT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), constraints - 10);
    // The joints are gone at once, but the body is only marked for removal and leaves the world
    // later.
    EXPECT_EQ(chest->GetState(), RIGID_BODY_REMOVAL_PENDING);
    chest->Release();
    // The mask is still the one the death builder set. Switching the ragdoll off does not bring
    // the hit volumes back.
    for (const auto& [part, volume] : f.GetPartBodies()) EXPECT_EQ(volume->GetMask(), 0x01000000u) << part;
    // And on again: a new ragdoll.
    f.SetImpactRagdoll(true);
    EXPECT_EQ(f.m_RagdollBodies.size(), bodies.size());
}

TEST(E01Ragdoll, BreakEnemyPartsTheConeTwistsAtTheNextStep) {
    Rig rig;
    OpenSoldier& f = *rig.form;
    f.BreakEnemy();  // no ragdoll: nothing
    f.SetRagdoll(true);
    f.BreakEnemy();
    // Bullet disables a joint while solving a step, when the applied impulse reaches its
    // threshold. BreakEnemy alone therefore leaves the joints enabled until the world is stepped.
    for (int j : {1, 2, 4, 6, 8}) EXPECT_TRUE(f.m_Joints[j]->isEnabled()) << "not before the step";
    rig.scene->world.Frame(1.0f);
    for (int j = 0; j < 10; ++j) {
        // The hinges must hold, so the body comes apart at the cone twists into pieces still
        // joined by hinges. The broken joints stay in m_Joints, only disabled.
        const bool broken = j == 1 || j == 2 || j == 4 || j == 6 || j == 8;
        EXPECT_EQ(f.m_Joints[j]->isEnabled(), !broken) << "joint " << j + 1;
    }
}

KaMatrix NodeOverride(EntityObj& e, int32_t node) {
    KaMatrix m;
    e.GetNodeMatrix(&m, node, 0);
    return m;
}

// The pose copy against the reference matrix: E01 uses its node's world unless an explosion killed
// it, E03 the enemy's world always. The form node is moved off the enemy so that the two differ.
TEST(E01Ragdoll, PoseCopyFollowsTheBodiesInTheReferenceOfEachForm) {
    struct Case {
        int32_t type;
        int32_t explosionDeath;
        bool byNode;
    };
    for (const Case& c : {Case{kE01, 0, true}, Case{kE01, 1, false}, Case{kE03, 0, false}}) {
        Rig rig(c.type);
        OpenSoldier& f = *rig.form;
        f.m_ExplosionDeath = c.explosionDeath;
        SceneNode* node = f.GetNode();
        ASSERT_NE(node, nullptr);
        // Moves only the node, 3 along z, and updates its world matrix by hand, so that the pose
        // copy sees the new place before a frame has run.
        node->SetPosition(KaVector{0.0f, 0.0f, 3.0f, 1.0f});
        node->UpdateWorldMatrix();
        f.SetRagdoll(true);
        // The frames let the bodies move away from their start pose, so a copy that merely kept
        // the old pose would fail. The sync comes after the steps because it reads where the
        // bodies are now.
        for (int i = 0; i < 5; ++i) rig.scene->world.Frame(1.0f);
        f.SyncRagdollPose();
        KaMatrix enemyWorld;
        rig.scene->enemy->GetWorldMatrix(&enemyWorld);
        // Elements 13 and 14 of a KaMatrix are the y and z of its translation. Subtracting them is
        // enough to go into the reference's space as long as the reference is not rotated, which
        // holds for this soldier.
        const float refY = c.byNode ? node->GetWorldMatrix().m[13] : enemyWorld.m[13];
        const float refZ = c.byNode ? node->GetWorldMatrix().m[14] : enemyWorld.m[14];
        // If node and enemy stood in the same place, a copy using the wrong reference would pass
        // unnoticed.
        ASSERT_GT(std::fabs(node->GetWorldMatrix().m[14] - enemyWorld.m[14]), 1.0f);
        const D3DXMATRIX chest = f.GetRagdollBody(1)->GetWorldMatrix();
        const KaMatrix m = NodeOverride(f, f.GetBodyPartNode(1));
        // The chest node lies 0.84 below the body's centre along the body's own y axis (_21, _22,
        // _23), not along the world's. An upright chest at height 2 with the reference at 0 puts
        // the node at 2 - 0.84 = 1.16.
        EXPECT_NEAR(m.m[13], chest._42 - 0.84f * chest._22 - refY, 1e-3f) << c.type;
        EXPECT_NEAR(m.m[14], chest._43 - 0.84f * chest._23 - refZ, 1e-3f) << c.type << " " << c.explosionDeath;
        // The head goes to the head entity; the model's head is hidden.
        ASSERT_NE(f.m_RagdollHead, nullptr);
        const D3DXMATRIX head = f.GetRagdollBody(2)->GetWorldMatrix();
        const KaMatrix& local = f.m_RagdollHead->GetNode()->GetLocalMatrix();
        // No reference is subtracted here: the head entity's own node takes the body's world
        // place, less the part's table offset along the body's y axis.
        EXPECT_NEAR(local.m[13], head._42 - f.Traits().table().FindPart(2)->offset[1] * head._22, 1e-3f);
        const KaMatrix hidden = NodeOverride(f, f.GetBodyPartNode(2));
        // The zero in the first element shows that the model's head is scaled away, and it is also
        // set down at y = -0.2.
        EXPECT_FLOAT_EQ(hidden.m[0], 0.0f);
        EXPECT_FLOAT_EQ(hidden.m[13], -0.2f);
    }
}

TEST(E01Ragdoll, TheHeadEntityExceptWithAFlyingHeadOrForTheE01DeathInItsScene) {
    struct Case {
        int32_t type;
        E01RagdollKind kind;
        int32_t stage, scene;
        bool flyingHead;
        bool head;
    };
    // Stage 2, scene 5 denies the head entity only to the E01 death ragdoll; the same scene with
    // E03 or another kind, and scene 4 with the same kind, still get one. A flying head denies it
    // for both form types.
    const Case cases[] = {
        {kE01, E01RagdollKind::Death, 0, 0, false, true},  {kE01, E01RagdollKind::Death, 2, 5, false, false},
        {kE01, E01RagdollKind::Impact, 2, 5, false, true}, {kE01, E01RagdollKind::Pinned, 2, 5, false, true},
        {kE03, E01RagdollKind::Death, 2, 5, false, true},  {kE01, E01RagdollKind::Death, 2, 4, false, true},
        {kE01, E01RagdollKind::Death, 0, 0, true, false},  {kE03, E01RagdollKind::Impact, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        Rig rig(c.type);
        OpenSoldier& f = *rig.form;
        // Stage, scene and flying head must be settled before SwitchOn, as the builder decides
        // about the head entity while it runs.
        rig.scene->game.stage = c.stage;
        rig.scene->game.scene = c.scene;
        if (c.flyingHead) {
            rig.scene->Script("SNIPE_IS_ENABLE = true");
            f.m_LastShotDirection[2] = 1.0f;
            f.SpawnFlyingHead();
            ASSERT_NE(f.m_FlyingHead, nullptr);
        }
        SwitchOn(f, c.kind);
        EXPECT_EQ(f.m_RagdollHead != nullptr, c.head) << c.type << " " << c.stage << c.scene;
        if (f.m_RagdollHead != nullptr) {
            ASSERT_NE(f.m_RagdollHead->GetNode(), nullptr);
            EXPECT_NE(f.m_RagdollHead->GetObject3D(), nullptr);
        }
        // Without a head entity the model's head stays hidden all the same.
        f.SyncRagdollPose();
        EXPECT_FLOAT_EQ(NodeOverride(f, f.GetBodyPartNode(2)).m[0], 0.0f);
    }
}

TEST(E01Ragdoll, PostMainCopiesTheLookOntoTheHeadEntities) {
    Rig rig;
    OpenSoldier& f = *rig.form;
    f.SetRagdoll(true);
    ASSERT_NE(f.m_RagdollHead, nullptr);
    // The look is changed after the head entity was made, so the values can't come from its
    // creation. The three colour channels differ, so a mixed-up channel would show in the check of
    // index 2.
    f.SetAlpha(0.25f);
    f.SetColor(-0.5f, -1.0f, -1.5f);
    f.SetVisible(false);
    f.PostMain();
    EXPECT_FLOAT_EQ(f.m_RagdollHead->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(f.m_RagdollHead->GetColor()[2], -1.5f);
    EXPECT_FALSE(f.m_RagdollHead->IsVisible());
}

TEST(E01Ragdoll, ThePinnedChestHangsOnAPivotThatFollowsTheThrowPoint) {
    Rig rig;
    OpenSoldier& f = *rig.form;
    E01Form_EnableRagdoll(1, true, 2.0f, 500.0f);
    auto* pivot = dynamic_cast<btPoint2PointConstraint*>(f.m_PivotJoint);
    ASSERT_NE(pivot, nullptr);
    const btRigidBody* chest = f.GetRagdollBody(1)->GetLibraryBody();
    EXPECT_EQ(&pivot->getRigidBodyA(), chest);
    // A chest that fell asleep would no longer answer when the pivot moves, so it is kept from
    // being deactivated.
    EXPECT_EQ(chest->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_FLOAT_EQ(pivot->m_setting.m_tau, 1.0f);
    // A clamp above 0 bounds the impulse of the pivot in a step, so the chest is pulled to the
    // point over several frames instead of being snapped there.
    EXPECT_FLOAT_EQ(pivot->m_setting.m_impulseClamp, 30.0f);
    const KaMatrix& nodeWorld = f.GetNode()->GetWorldMatrix();
    // Turns the pivot from the chest's local space into the world. The body hangs by the place of
    // the form's node, not by the centre of the chest.
    const btVector3 anchor = chest->getWorldTransform() * pivot->getPivotInA();
    EXPECT_NEAR(anchor.y(), nodeWorld.m[13], 1e-4f);
    EXPECT_NEAR(anchor.x(), nodeWorld.m[12], 1e-4f);
    // No pivot point set: the origin.
    f.SyncRagdollPose();
    // The constraint has one body only, so its B side is Bullet's fixed body and the pivot in B is
    // a point in world space.
    EXPECT_FLOAT_EQ(pivot->getPivotInB().length(), 0.0f);
    // The script call only stores the point. SyncRagdollPose passes it to the constraint, hence
    // the check before and after the sync.
    E01Form_SetThrowPivotPoint(1, 4.0f, 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(pivot->getPivotInB().x(), 0.0f) << "from the next pose transfer";
    f.SyncRagdollPose();
    EXPECT_FLOAT_EQ(pivot->getPivotInB().x(), 4.0f);
    EXPECT_FLOAT_EQ(pivot->getPivotInB().y(), 3.0f);
    // The chest is drawn to the point.
    const auto gap = [&] { return (chest->getWorldTransform() * pivot->getPivotInA() - btVector3(4, 3, 0)).length(); };
    // The distance is measured afresh at each call of gap. Half of it is asked for and not zero,
    // because gravity and the clamped impulse work against an exact fit within 30 frames.
    const float before = gap();
    for (int i = 0; i < 30; ++i) rig.scene->world.Frame(1.0f);
    EXPECT_LT(gap(), before * 0.5f);
    // Off: the pivot goes with the rest.
    E01Form_EnableRagdoll(1, false, 2.0f, 500.0f);
    EXPECT_EQ(f.m_PivotJoint, nullptr);
}

// A script's NaN (or infinite, or absurd) throw point is refused with a line naming the function
// and the old point stays; the pinned ragdoll then hangs on it and stays finite for 30 frames.
TEST(E01Ragdoll, AHostileThrowPointIsRefusedAndThePinnedRagdollStaysFinite) {
    Rig rig;
    OpenSoldier& f = *rig.form;
    // A good point has to be stored first; otherwise nothing would tell a refused call from one
    // that resets the point.
    E01Form_SetThrowPivotPoint(1, 4.0f, 3.0f, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad value in each of the three components, then 1e30, which is finite: the size of a
    // value is checked too, not only whether it is a number.
    const float points[][3] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}, {1e30f, 0, 0}};
    for (const auto& p : points) {
        // A new capture for each point, so that the line printed for an earlier point can't
        // satisfy the check.
        testsupport::PrintCapture capture;
        E01Form_SetThrowPivotPoint(1, p[0], p[1], p[2]);
        EXPECT_NE(capture.Text().find("EnemyE01SetThrowPivotPoint "), std::string::npos) << capture.Text();
        EXPECT_NE(capture.Text().find("refused"), std::string::npos);
        EXPECT_FLOAT_EQ(f.GetThrowPivot()[0], 4.0f);
        EXPECT_FLOAT_EQ(f.GetThrowPivot()[1], 3.0f);
        EXPECT_FLOAT_EQ(f.GetThrowPivot()[2], 0.0f);
    }
    E01Form_EnableRagdoll(1, true, 2.0f, 500.0f);
    ASSERT_NE(f.m_PivotJoint, nullptr);
    for (int frame = 0; frame < 30; ++frame) {
        // Syncing before each step hands the stored point to the constraint again every frame,
        // which is the way a bad point would reach the solver.
        f.SyncRagdollPose();
        rig.scene->world.Frame(1.0f);
        int32_t bodies = 0;
        for (int32_t part = 0; part < 16; ++part) {
            const RigidBody* body = f.GetRagdollBody(part);
            if (body == nullptr) continue;
            ++bodies;
            const btTransform& t = body->GetLibraryBody()->getWorldTransform();
            // One NaN or infinite component makes the squared length non-finite, so one test
            // covers the whole origin and another the whole rotation.
            ASSERT_TRUE(std::isfinite(t.getOrigin().length2()) && std::isfinite(t.getRotation().length2()))
                << "part " << part << " at frame " << frame;
        }
        // Numbers without a body are skipped above, so this keeps the loop from passing with
        // nothing checked.
        ASSERT_GT(bodies, 1);
        const KaMatrix& world = f.GetNode()->GetWorldMatrix();
        for (float m : world.m) ASSERT_TRUE(std::isfinite(m)) << "frame " << frame;
    }
}

TEST(E01Ragdoll, TheFormsDestructionTearsTheRagdollDown) {
    Rig rig;
    OpenSoldier& f = *rig.form;
    // Counted before the ragdoll is built, so that the end of the test can ask for exactly this
    // number again, pivot included.
    const int constraints = PhysicsWorld_GetDynamicsWorld()->getNumConstraints();
    E01Form_EnableRagdoll(1, true, 2.0f, 500.0f);
    RigidBody* chest = f.GetRagdollBody(1);
    chest->Grab();
    // Leaving the scene and dropping the reference lets the enemy go, and its form with it, so f
    // must not be used from here on. The pointer is cleared so that the rig can't reach the
    // released enemy.
    rig.scene->enemy->RemoveFromScene();
    rig.scene->enemy->Grabable::Release();
    rig.scene->enemy = nullptr;
    // Bodies leave the world with a delay, so frames have to run before the chest can be out of
    // it. The reference taken by Grab keeps the chest readable until then.
    rig.scene->Frame();
    rig.scene->Frame();
    EXPECT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), constraints);
    EXPECT_EQ(chest->GetState(), RIGID_BODY_OUT_OF_WORLD);
    chest->Release();
}

}  // namespace e01_ragdoll_test

namespace e01_ragdoll_test {

// The behaviour switches the ragdolls on at its moments; the real builders run.
TEST(E01RagdollMoments, TheBehaviourBuildsTheRagdollsAtItsMoments) {
    // The places in the behaviour that start a ragdoll. The first four lead to the death builder
    // and only Impact to the impact builder.
    enum class Moment { FallingFrame, LaserSightFall, TransformDead, ExplosionWave, Impact };
    struct Case {
        Moment moment;
        E01RagdollKind kind;
    };
    const Case cases[] = {
        {Moment::FallingFrame, E01RagdollKind::Death},  {Moment::LaserSightFall, E01RagdollKind::Death},
        {Moment::TransformDead, E01RagdollKind::Death}, {Moment::ExplosionWave, E01RagdollKind::Death},
        {Moment::Impact, E01RagdollKind::Impact},
    };
    for (const Case& c : cases) {
        Rig rig;
        OpenSoldier& f = *rig.form;
        // With the laser sight frame at 0, that case needs no motion frame moved and a single
        // update is enough. The impact mass 4 differs from 1 so that the velocity check at the end
        // can tell a velocity from an impulse.
        rig.scene->Script("ENEMY_E01_FALLING_DOWN_MOTION_FRAME_BY_LASERSIGHT = 0 ENEMY_E01_RAGDOLL_MASS_IMPACT = 4");
        const int m = static_cast<int>(c.moment);
        switch (c.moment) {
            case Moment::FallingFrame:
                f.Explode(0);
                ASSERT_EQ(f.GetState(), EFS_FALLING_DOWN);
                ASSERT_FALSE(f.IsRagdollOn());
                // Explode only starts the fall. The base slot is put on its end frame so that the
                // next update finds the motion far enough along to switch over.
                f.SetSlotFrame(0, f.GetBaseSlot(0).EndFrame());
                f.UpdateBehaviour();
                break;
            case Moment::LaserSightFall:
                // Must be set before Explode, which then goes straight to EFS_FALLEN instead of
                // EFS_FALLING_DOWN. The ragdoll still waits for the update.
                f.m_LaserSightKill = 1;
                f.Explode(0);
                ASSERT_EQ(f.GetState(), EFS_FALLEN);
                ASSERT_FALSE(f.IsRagdollOn());
                f.UpdateBehaviour();
                break;
            case Moment::TransformDead:
                f.ForceState(EFS_TRANSFORM_DEAD);
                f.StopAllMotions();
                f.UpdateBehaviour();
                break;
            case Moment::ExplosionWave: {
                const float direction[3] = {1.0f, 0.0f, 0.0f};
                // The hit has to be registered before the wave state runs, since the push comes
                // from it. Its direction is +x, which the velocity check below looks for.
                ASSERT_TRUE(rig.scene->enemy->RegisterExplosionHit(direction, 0, 2.0f, 1));
                f.ForceState(EFS_EXPLOSION_WAVE);
                f.UpdateBehaviour();
                break;
            }
            case Moment::Impact:
                f.Impact(1.0f, 2.0f, 3.0f, 5.0f);
                f.UpdateBehaviour();
                break;
        }
        ASSERT_TRUE(f.IsRagdollOn()) << m;
        ASSERT_EQ(f.m_RagdollBodies.size(), f.GetPartBodies().size()) << m;
        // The last joint of the ten, so the builder got through to its end.
        EXPECT_NE(f.m_Joints[9], nullptr) << m;
        const float gravityScale = c.kind == E01RagdollKind::Impact ? 0.5f : 1.0f;
        EXPECT_FLOAT_EQ(dynamic_cast<FragmentRigidBody*>(f.GetRagdollBody(0))->GetGravityScale(), gravityScale) << m;
        if (c.moment == Moment::ExplosionWave) {
            const btRigidBody* chest = f.GetRagdollBody(1)->GetLibraryBody();
            // The explosion raises the linear damping from the death ragdoll's usual 0.1 to 0.9
            // and leaves the angular damping at 0.85.
            EXPECT_FLOAT_EQ(chest->getLinearDamping(), 0.9f);
            EXPECT_FLOAT_EQ(chest->getAngularDamping(), 0.85f);
            EXPECT_GT(chest->getLinearVelocity().x(), 0.0f) << "pushed by the explosion";
        }
        if (c.moment == Moment::Impact) {
            const btVector3 v = f.GetRagdollBody(1)->GetLibraryBody()->getLinearVelocity();
            // The first three arguments of Impact arrive as the velocity itself. Taken as an
            // impulse on a mass of 4 they would give 0.25, 0.5 and 0.75.
            EXPECT_NEAR(v.x(), 1.0f, 1e-4f);
            EXPECT_NEAR(v.y(), 2.0f, 1e-4f);
            EXPECT_NEAR(v.z(), 3.0f, 1e-4f);
        }
    }
}

}  // namespace e01_ragdoll_test

namespace e01_ragdoll_test {

// A script mass that is no number is refused: the bodies are built without mass (static) and the
// world stays sound.
TEST(E01RagdollMoments, ANonFiniteScriptMassBuildsMasslessBodies) {
    Rig rig;
    OpenSoldier& f = *rig.form;
    E01Form_EnableRagdoll(1, true, std::nanf(""), 100.0f);
    ASSERT_TRUE(f.IsRagdollOn());
    // An inverse mass of 0 is how Bullet marks a static body. A NaN let through would spread from
    // the inverse mass into velocities and positions.
    for (const auto& [part, body] : f.m_RagdollBodies) EXPECT_FLOAT_EQ(body->GetLibraryBody()->getInvMass(), 0.0f);
    // Steps the world with the joints and the pivot attached to massless bodies, since a bad value
    // could first show while the solver runs.
    for (int i = 0; i < 3; ++i) rig.scene->world.Frame(1.0f);
    EXPECT_TRUE(std::isfinite(f.GetRagdollBody(1)->GetPosition().y));
}

}  // namespace e01_ragdoll_test
