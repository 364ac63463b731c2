// The shared soldier physics steps: hit volumes switched off, body settings and pushes, the pose
// copy onto a real soldier's model, joint thresholds and the teardown with and without a world.
#include <gtest/gtest.h>

#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <limits>

#include "enemy/soldier/e01_body_parts.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/soldier_physics.h"
#include "physics/collision_shape.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/soldier_scene.h"
#include "support/physics/world_rig.h"

namespace {

using testsupport::SoldierScene;
using testsupport::TranslationMatrix;
using testsupport::WorldRig;

// Runs the shared soldier physics steps on real Bullet bodies and reads the outcome back from the
// library body, so the wrapper and the library state are checked together. The cases with a
// WorldRig make boxes or spheres in it, call a step and compare; frames run where motion or a
// deferred removal is the result. The pose copy works on a whole soldier scene instead, with
// bodies placed by matrix and no frame stepped. The joint and teardown cases share the two-body
// helpers further down, and the last teardown needs that no physics world exists, so it builds its
// bodies directly.
constexpr uint32_t kVolumeGroup = 0x01000000u;
constexpr uint32_t kBallGroup = 0x00008000u;

// Each row starts a fresh volume in one activation state. Bullet's plain state setter refuses to
// leave DISABLE_DEACTIVATION or DISABLE_SIMULATION, which is what KeepPinned expects: a volume
// pinned awake stays so, while an active or sleeping one goes to DISABLE_SIMULATION. Force
// overrides the pin as well.
TEST(SoldierHitVolume, SwitchOffSetsMaskActivationAndTheNoDrawFlag) {
    const struct {
        int initial;
        HitVolumeActivation activation;
        int expected;
    } cases[] = {
        {ACTIVE_TAG, HitVolumeActivation::KeepPinned, DISABLE_SIMULATION},
        {ISLAND_SLEEPING, HitVolumeActivation::KeepPinned, DISABLE_SIMULATION},
        {DISABLE_DEACTIVATION, HitVolumeActivation::KeepPinned, DISABLE_DEACTIVATION},
        {DISABLE_SIMULATION, HitVolumeActivation::KeepPinned, DISABLE_SIMULATION},
        {DISABLE_DEACTIVATION, HitVolumeActivation::Force, DISABLE_SIMULATION},
    };
    WorldRig rig;
    for (const auto& c : cases) {
        RigidBody* volume = rig.Box(0.0f, 0.5f, D3DXVECTOR3(0, 0, 0), kVolumeGroup, 0xFFFFFFFFu);
        btRigidBody* library = volume->GetLibraryBody();
        // The forcing setter is needed here too, so that the starting state is exactly the row's,
        // whatever state the rig left the body in.
        library->forceActivationState(c.initial);
        // Set beforehand to prove that the switch-off adds its flag to those already there;
        // assigning the flags outright would lose this one.
        library->setCollisionFlags(library->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        SoldierSwitchOffHitVolume(volume, 0x1234u, c.activation);
        EXPECT_EQ(library->getActivationState(), c.expected) << c.initial;
        EXPECT_EQ(volume->GetMask(), 0x1234u);
        EXPECT_EQ(volume->GetGroup(), kVolumeGroup);
        EXPECT_NE(library->getCollisionFlags() & btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT, 0);
        EXPECT_NE(library->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE, 0);
    }
    // A null volume must be accepted and ignored, so callers may pass a part that has no body.
    SoldierSwitchOffHitVolume(nullptr, 0);
}

// A ball dropped on a hit volume rests on it until the volume is switched off with mask 0.
TEST(SoldierHitVolume, ASwitchedOffVolumeNoLongerStopsABody) {
    // Bullet pairs two bodies when each one's group is in the other's mask. Both sides name each
    // other here, so clearing the volume's mask alone is enough to end the contact; the ball's own
    // mask is never touched.
    for (bool switchOff : {false, true}) {
        WorldRig rig;
        RigidBody* volume = rig.Box(0.0f, 1.0f, D3DXVECTOR3(0, 0, 0), kVolumeGroup, kBallGroup);
        RigidBody* ball = rig.Sphere(1.0f, 0.5f, D3DXVECTOR3(0, 2, 0), kBallGroup, kVolumeGroup);
        if (switchOff) SoldierSwitchOffHitVolumes(SoldierBodyMap{{1, volume}}, 0);
        for (int i = 0; i < 90; ++i) rig.Frame(1.0f);
        if (switchOff)
            EXPECT_LT(ball->GetPosition().y, -2.0f);
        else
            EXPECT_GT(ball->GetPosition().y, 1.3f);
    }
}

// One body goes through three rounds in order, and the last relies on the values left by the
// second: empty settings change nothing, the full ragdoll set is applied, then a single entry is
// changed.
TEST(SoldierBodySettings, AppliesEverySetEntryAndKeepsTheRest) {
    WorldRig rig;
    RigidBody* body = rig.Sphere(2.0f, 0.5f, D3DXVECTOR3(0, 5, 0), kBallGroup, 0);
    btRigidBody* library = body->GetLibraryBody();
    const float friction = library->getFriction();
    const float sleeping = library->getLinearSleepingThreshold();
    SoldierApplyBodySettings(body, SoldierBodySettings{});
    EXPECT_FLOAT_EQ(library->getFriction(), friction);
    EXPECT_FLOAT_EQ(library->getLinearSleepingThreshold(), sleeping);
    EXPECT_FLOAT_EQ(library->getCcdSweptSphereRadius(), 0.0f);

    SoldierBodySettings settings = WithSoldierContinuousCollision(SoldierRagdollBodySettings());
    settings.linearVelocity = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    SoldierApplyBodySettings(body, settings);
    // No frame may run before these reads. The deactivation time is a running counter in Bullet
    // that goes back to 0 when a body moves faster than its sleeping thresholds, as this one does,
    // and gravity and damping would alter the velocity.
    EXPECT_FLOAT_EQ(library->getFriction(), 1.0f);
    EXPECT_FLOAT_EQ(library->getRestitution(), 0.0f);
    EXPECT_FLOAT_EQ(library->getLinearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(library->getAngularDamping(), 0.85f);
    EXPECT_FLOAT_EQ(library->getDeactivationTime(), 0.8f);
    EXPECT_FLOAT_EQ(library->getLinearSleepingThreshold(), 1.6f);
    EXPECT_FLOAT_EQ(library->getAngularSleepingThreshold(), 2.5f);
    EXPECT_FLOAT_EQ(library->getCcdSweptSphereRadius(), 0.5f);
    EXPECT_FLOAT_EQ(library->getCcdMotionThreshold(), 0.5f);
    EXPECT_FLOAT_EQ(library->getLinearVelocity().z(), 3.0f);

    // Only the angular damping named: the linear one stays.
    SoldierBodySettings angular;
    // Bullet sets both dampings in one call, so applying one of them has to hand back the body's
    // current value for the other: linear stays 0.1 while angular goes from 0.85 to 0.5.
    angular.angularDamping = 0.5f;
    SoldierApplyBodySettings(body, angular);
    EXPECT_FLOAT_EQ(library->getLinearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(library->getAngularDamping(), 0.5f);
}

TEST(SoldierBodySettings, OwnGravityDrivesTheBodyInTheWorld) {
    WorldRig rig;
    RigidBody* body = rig.Sphere(1.0f, 0.5f, D3DXVECTOR3(0, 50, 0), kBallGroup, 0);
    SoldierBodySettings settings;
    settings.gravity = D3DXVECTOR3(0.0f, -5.0f, 0.0f);
    SoldierApplyBodySettings(body, settings);
    // Sixty frames make one second, so a gravity of 5 gives a speed of about 5 downwards. The mask
    // of 0 and the start at height 50 keep anything from stopping the fall.
    for (int i = 0; i < 60; ++i) rig.Frame(1.0f);
    EXPECT_NEAR(body->GetLibraryBody()->getLinearVelocity().y(), -5.0f, 0.05f);
}

// First row: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0), times strength 10 is (6, 8, 0), y
// scaled by 0.1 gives (6, 0.8, 0), and mass 2 leaves a velocity of (3, 0.4, 0). The y scale must
// come after normalising; scaling first would stretch x to nearly 5. A zero or NaN direction is
// refused, returning false with the body still at rest.
TEST(SoldierImpulses, ShotImpulseNormalisesScalesYAndRefusesNoDirection) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float direction[3];
        float strength, yScale;
        bool applied;
        float velocity[3];  // mass 2
    } cases[] = {
        {{3, 4, 0}, 10, 0.1f, true, {3.0f, 0.4f, 0.0f}},
        {{0, -2, 0}, 4, 0.5f, true, {0.0f, -1.0f, 0.0f}},
        {{0, 0, 0}, 10, 0.1f, false, {0, 0, 0}},
        {{nan, 1, 0}, 10, 0.1f, false, {0, 0, 0}},
    };
    WorldRig rig;
    for (const auto& c : cases) {
        RigidBody* body = rig.Sphere(2.0f, 0.5f, D3DXVECTOR3(0, 0, 0), kBallGroup, 0, false);
        EXPECT_EQ(SoldierApplyShotImpulse(body, c.direction, c.strength, c.yScale), c.applied);
        const btVector3 v = body->GetLibraryBody()->getLinearVelocity();
        EXPECT_NEAR(v.x(), c.velocity[0], 1e-5f);
        EXPECT_NEAR(v.y(), c.velocity[1], 1e-5f);
        EXPECT_NEAR(v.z(), c.velocity[2], 1e-5f);
    }
}

TEST(SoldierImpulses, TorqueImpulseTurnsByTheInverseInertia) {
    WorldRig rig;
    RigidBody* body = rig.Sphere(2.0f, 0.5f, D3DXVECTOR3(0, 0, 0), kBallGroup, 0, false);
    SoldierApplyTorqueImpulse(body, D3DXVECTOR3(0.2f, 0.0f, 0.4f));
    // The inertia is 2/5 of mass times radius squared, 0.4 x 2 x 0.25 = 0.2, so the impulse (0.2,
    // 0, 0.4) gives a spin of 1 about x and 2 about z.
    const float inertia = 0.4f * 2.0f * 0.25f;  // solid sphere
    const btVector3 w = body->GetLibraryBody()->getAngularVelocity();
    EXPECT_NEAR(w.x(), 0.2f / inertia, 1e-4f);
    EXPECT_NEAR(w.z(), 0.4f / inertia, 1e-4f);
}

TEST(SoldierPoseMath, TurnDirectionDropsTheTranslation) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, 1.5707964f);
    // With this translation applied, x would come out as 11 instead of 1. The quarter turn about y
    // itself takes +z to +x.
    m._41 = 10.0f;
    const D3DXVECTOR3 out = SoldierTurnDirection(m, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
}

KaMatrix Translation(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    // The matrix is a flat array of four rows for row vectors, so the translation sits in elements
    // 12 to 14.
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// The pose copy on a real E01: the chest (offset (0, 0.84, 0)) and a thigh follow their bodies
// in the reference's space; the head goes to the head node and hides the model's head.
TEST(SoldierPoseCopy, DrivesTheModelNodesFromTheBodies) {
    // No frame is stepped between placing the bodies and copying, so the expected node positions
    // follow from the matrices alone: the body's place with the part's offset and the reference
    // taken out. For the chest that is y 2 - 0.84 = 1.16 and z 3 - 5 = -2.
    SoldierScene scene;
    ASSERT_NE(scene.form, nullptr);
    EnemyForm_E01& form = *scene.form;
    CollisionShape* shape = new SphereShape(0.3f);
    RigidBody* chest = scene.world.Keep(new RigidBody(1.0f, shape, TranslationMatrix(1.0f, 2.0f, 3.0f)));
    RigidBody* thigh = scene.world.Keep(new RigidBody(1.0f, shape, TranslationMatrix(-1.0f, 1.0f, 0.0f)));
    RigidBody* head = scene.world.Keep(new RigidBody(1.0f, shape, TranslationMatrix(0.0f, 4.0f, 0.0f)));
    shape->Release();
    const SoldierBodyMap bodies{{1, chest}, {19, thigh}, {2, head}};

    SoldierPoseCopy copy;
    copy.table = &E01BodyPartTable::Get();
    copy.reference = Translation(0.0f, 0.0f, 5.0f);
    // Hung under the root, so that its local matrix can be compared directly with the head body's
    // world matrix. The reference's 5 along z is not taken out for this node.
    auto* headNode = new SceneNode(SceneMgr_GetRootNode(), Translation(0, 0, 0));
    copy.headNode = headNode;
    SoldierCopyRagdollPose(form, bodies, copy);

    const KaNodeOverride* overrides = form.GetNodeOverrides();
    ASSERT_NE(overrides, nullptr);
    KaMatrix m;
    form.GetNodeMatrix(&m, form.GetBodyPartNode(1), 0);
    EXPECT_NEAR(m.m[12], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[13], 2.0f - 0.84f, 1e-5f);
    EXPECT_NEAR(m.m[14], 3.0f - 5.0f, 1e-5f);
    form.GetNodeMatrix(&m, form.GetBodyPartNode(19), 0);
    // The thigh's offset points downwards, so taking it out raises the node from 1 to 1.6.
    EXPECT_NEAR(m.m[13], 1.0f + 0.6f, 1e-5f);
    EXPECT_NEAR(m.m[14], -5.0f, 1e-5f);
    // Head: the node takes the world matrix, the model head is scaled to nothing.
    const KaMatrix& local = headNode->GetLocalMatrix();
    EXPECT_NEAR(local.m[13], 4.0f, 1e-5f);
    form.GetNodeMatrix(&m, form.GetBodyPartNode(2), 0);
    EXPECT_FLOAT_EQ(m.m[0], 0.0f);
    EXPECT_FLOAT_EQ(m.m[5], 0.0f);
    EXPECT_FLOAT_EQ(m.m[13], -0.2f);

    // Without a head node the head is copied like any other part.
    copy.headNode = nullptr;
    // The second copy runs on the same form, so it also proves that the zero scale put on the
    // model's head by the first one is overwritten and does not stick.
    SoldierCopyRagdollPose(form, bodies, copy);
    form.GetNodeMatrix(&m, form.GetBodyPartNode(2), 0);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    EXPECT_NEAR(m.m[13], 4.0f, 1e-5f);
    EXPECT_NEAR(m.m[14], -5.0f, 1e-5f);
    headNode->Release();
}

// Borrowed pointers: the pair does not own its bodies, which must outlive any joint built from it.
struct JointPair {
    RigidBody* a;
    RigidBody* b;
};

// The constructor just stores references to the two bodies. It enters the joint neither in a world
// nor in the bodies' constraint lists, so each test does the linking it needs, and the caller owns
// the result.
btTypedConstraint* NewJoint(const JointPair& pair) {
    return new btPoint2PointConstraint(*pair.a->GetLibraryBody(), *pair.b->GetLibraryBody(), btVector3(0, 0, 0),
                                       btVector3(0, 1, 0));
}

TEST(SoldierJoints, ThresholdsReachOnlyListedFilledSlots) {
    WorldRig rig;
    const JointPair pair{rig.Sphere(1, 0.5f, D3DXVECTOR3(0, 0, 0), 0, 0), rig.Sphere(1, 0.5f, D3DXVECTOR3(0, 1, 0), 0, 0)};
    btTypedConstraint* slots[4] = {NewJoint(pair), nullptr, NewJoint(pair), NewJoint(pair)};
    const float before = slots[3]->getBreakingImpulseThreshold();
    const int32_t list[] = {0, 1, 2, -1, 9};
    // Of the five entries, slots 0 and 2 hold joints and are counted. Slot 1 is empty, and -1 and
    // 9 lie outside the four slots, so they are skipped without a read. Slot 3 is filled but not
    // listed and keeps its old threshold.
    EXPECT_EQ(SoldierSetJointThresholds(slots, 4, list, 5, 10.0f), 2);
    EXPECT_FLOAT_EQ(slots[0]->getBreakingImpulseThreshold(), 10.0f);
    EXPECT_FLOAT_EQ(slots[2]->getBreakingImpulseThreshold(), 10.0f);
    EXPECT_FLOAT_EQ(slots[3]->getBreakingImpulseThreshold(), before);
    // These joints never entered a world, so the test deletes them itself, while the rig's bodies
    // still exist; deleting the null slot does nothing.
    for (btTypedConstraint* joint : slots) delete joint;
}

// Teardown in a world: joints leave it, bodies are marked for removal and released.
TEST(SoldierTeardown, InAWorldRemovesJointsAndBodies) {
    WorldRig rig;
    RigidBody* a = rig.Sphere(1, 0.5f, D3DXVECTOR3(0, 0, 0), 0, 0);
    RigidBody* b = rig.Sphere(1, 0.5f, D3DXVECTOR3(0, 1, 0), 0, 0);
    // The extra references keep both bodies readable after the teardown has released the ones held
    // through the map.
    a->Grab();
    b->Grab();
    SoldierBodyMap bodies{{0, a}, {1, b}};
    btTypedConstraint* slots[3] = {nullptr, NewJoint({a, b}), nullptr};
    // Passing true makes Bullet also record the joint in both bodies' constraint lists, which is
    // what the reference count of 0 after the teardown checks.
    PhysicsWorld_GetDynamicsWorld()->addConstraint(slots[1], true);
    ASSERT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), 1);

    SoldierDestroyRagdoll(slots, 3, bodies);
    EXPECT_EQ(PhysicsWorld_GetDynamicsWorld()->getNumConstraints(), 0);
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(a->GetState(), RIGID_BODY_REMOVAL_PENDING);
    EXPECT_EQ(a->GetLibraryBody()->getNumConstraintRefs(), 0);
    // Removal takes two steps: the teardown only marks a body as pending, and the next frame takes
    // it out of the world.
    rig.Frame(1.0f);
    EXPECT_EQ(b->GetState(), RIGID_BODY_OUT_OF_WORLD);
}

// Without a world the joints are unlinked from the bodies by hand before they go.
TEST(SoldierTeardown, WithoutAWorldUnlinksJointsFromTheBodies) {
    // Guards the premise of the case: a world still alive from another test would send the
    // teardown down the other path.
    ASSERT_EQ(PhysicsWorld_GetDynamicsWorld(), nullptr);
    CollisionShape* shape = new SphereShape(0.5f);
    auto* a = new RigidBody(1.0f, shape, TranslationMatrix(0, 0, 0));
    auto* b = new RigidBody(1.0f, shape, TranslationMatrix(0, 1, 0));
    shape->Release();
    a->Grab();
    b->Grab();
    SoldierBodyMap bodies{{0, a}, {1, b}};
    btTypedConstraint* slots[2] = {NewJoint({a, b}), nullptr};
    // Does by hand the linking that addConstraint would do in a world, so there is something for
    // the teardown to undo. A link left behind would point at a deleted joint.
    a->GetLibraryBody()->addConstraintRef(slots[0]);
    b->GetLibraryBody()->addConstraintRef(slots[0]);

    SoldierDestroyRagdoll(slots, 2, bodies);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(a->GetLibraryBody()->getNumConstraintRefs(), 0);
    EXPECT_EQ(b->GetLibraryBody()->getNumConstraintRefs(), 0);
    a->Release();
    b->Release();
}

}  // namespace
