// The flying head of a sniped soldier: its body and settings, the upward push, the spin, the
// hidden model head, the ragdoll without a head of its own and the head outliving the soldier.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "physics/rigid_body.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/soldier/open_soldier.h"
#include "support/enemy/soldier/soldier_scene.h"

using testsupport::BehaviourSoldierMotions;
using testsupport::OpenSoldier;
using testsupport::OpenSoldiers;
using testsupport::SoldierScene;

namespace e01_flying_head_test {

// The expected numbers below rest on these keys: gravity 12 is read back as -12 along y, and the
// impulse of 10 is the length given to the shot's unit direction before it becomes a velocity. A
// head whose shot has no direction still leaves upward at the 4 of the y axis key.
constexpr const char* kHeadKeys =
    "ENEMY_E01_SINGLE_FLYING_HEAD_GRAVITY = 12 ENEMY_E01_SINGLE_FLYING_HEAD_IMPULSE = 10 "
    "ENEMY_E01_SINGLE_FLYING_HEAD_IMPULSE_Y_AXIS = 4 SNIPE_IS_ENABLE = true";

struct HeadRig {
    explicit HeadRig(int32_t type = ENEMY_FORM_TYPE_E01) : scene(type, BehaviourSoldierMotions()) {
        form = dynamic_cast<OpenSoldier*>(scene.form);
        scene.Script(kHeadKeys);
    }
    // The direction need not have unit length, since the push normalises it, but it must be set
    // before the head is spawned.
    void Shoot(float x, float y, float z) {
        form->m_LastShotDirection[0] = x;
        form->m_LastShotDirection[1] = y;
        form->m_LastShotDirection[2] = z;
    }
    // Declared before the scene, so it is constructed before the scene makes its soldier and
    // destroyed after the scene is gone.
    OpenSoldiers slots;
    SoldierScene scene;
    OpenSoldier* form = nullptr;
};

TEST(E01FlyingHead, ItsBodyStartsAtTheHeadWithItsSettingsAndGravity) {
    for (int32_t type : {ENEMY_FORM_TYPE_E01, ENEMY_FORM_TYPE_E03}) {
        HeadRig rig(type);
        OpenSoldier& f = *rig.form;
        rig.Shoot(1.0f, 0.0f, 0.0f);
        const D3DXMATRIX volume = f.GetPartBodies().at(2)->GetWorldMatrix();
        f.SpawnFlyingHead();
        RigidBody* body = f.m_FlyingHeadBody;
        ASSERT_NE(body, nullptr);
        ASSERT_NE(f.m_FlyingHead, nullptr);
        const btRigidBody* lib = body->GetLibraryBody();
        EXPECT_EQ(body->GetShape(), f.Traits().table().FindPart(2)->shape);
        EXPECT_EQ(body->GetGroup(), 1u << 28);
        EXPECT_EQ(body->GetMask(), (1u << 15) | (1u << 23));
        EXPECT_FLOAT_EQ(lib->getInvMass(), 1.0f);
        const float drop = f.Traits().table().FindPart(2)->offset[1];
        // The hit shape sits offset[1] up the bone's own y axis, so that much, scaled by the y
        // part of the volume's up axis, is taken off again. An upright E03 head, with its offset
        // of 0.05, gives a body 0.05 below the volume.
        EXPECT_NEAR(body->GetWorldMatrix()._42, volume._42 - drop * volume._22, 1e-4f) << type;
        EXPECT_FLOAT_EQ(lib->getFriction(), 1.0f);
        EXPECT_FLOAT_EQ(lib->getRestitution(), 0.0f);
        EXPECT_FLOAT_EQ(lib->getLinearDamping(), 0.1f);
        EXPECT_FLOAT_EQ(lib->getAngularDamping(), 0.8f);
        EXPECT_FLOAT_EQ(lib->getLinearSleepingThreshold(), 1.6f);
        EXPECT_FLOAT_EQ(lib->getAngularSleepingThreshold(), 2.5f);
        EXPECT_FLOAT_EQ(lib->getCcdSweptSphereRadius(), 0.5f);
        EXPECT_FLOAT_EQ(lib->getCcdMotionThreshold(), 0.5f);
        EXPECT_FLOAT_EQ(lib->getGravity().y(), -12.0f);
        EXPECT_EQ(body->GetState(), RIGID_BODY_IN_WORLD);
        // The head model hangs under a child of the body's node; the model's own head node 8 is
        // scaled to nothing.
        SceneNode* model = f.m_FlyingHead->GetNode();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->GetParent(), nullptr);
        EXPECT_EQ(model->GetParent()->GetObject(), body->GetOwner());
        EXPECT_EQ(model->GetParent()->GetParent(), SceneMgr_GetRootNode());
        EXPECT_NE(f.m_FlyingHead->GetObject3D(), nullptr);
        KaMatrix hidden;
        f.GetNodeMatrix(&hidden, 8, 0);
        EXPECT_FLOAT_EQ(hidden.m[0], 0.0f);
        EXPECT_FLOAT_EQ(hidden.m[13], -0.2f);
    }
}

TEST(E01FlyingHead, AlwaysPushedUpwardAndAwayFromTheShot) {
    struct Case {
        float direction[3];
        float velocity[3];
    };
    // I = unit(direction) x 10, its y made non-negative; v = (I.x / 2, 4 + 0.6 I.y, I.z / 2).
    const Case cases[] = {
        {{0.0f, -2.0f, 0.0f}, {0.0f, 10.0f, 0.0f}},
        {{0.0f, 2.0f, 0.0f}, {0.0f, 10.0f, 0.0f}},
        {{3.0f, -4.0f, 0.0f}, {3.0f, 8.8f, 0.0f}},
        {{0.0f, 0.0f, -5.0f}, {0.0f, 4.0f, -5.0f}},
        // No direction: only the vertical push.
        {{0.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Each case needs a new soldier, because a second spawn on the same one makes no head.
        HeadRig rig;
        rig.Shoot(c.direction[0], c.direction[1], c.direction[2]);
        rig.form->SpawnFlyingHead();
        ASSERT_NE(rig.form->m_FlyingHeadBody, nullptr);
        // The velocity is read before any frame runs, so gravity and damping have not changed it
        // yet.
        const btVector3 v = rig.form->m_FlyingHeadBody->GetLibraryBody()->getLinearVelocity();
        EXPECT_NEAR(v.x(), c.velocity[0], 1e-4f) << c.direction[0] << " " << c.direction[1];
        EXPECT_NEAR(v.y(), c.velocity[1], 1e-4f) << c.direction[0] << " " << c.direction[1];
        EXPECT_NEAR(v.z(), c.velocity[2], 1e-4f) << c.direction[0] << " " << c.direction[1];
    }
}

TEST(E01FlyingHead, TheSpinTakesItsThreeDrawsInReverseAxisOrder) {
    HeadRig rig;
    rig.Shoot(0.0f, 0.0f, 1.0f);
    rig.scene.rig.Seed(5);
    KaMathSetFloatSeed(5, 0);
    // The declarators are initialised from left to right, so r1 is the first draw and r3 the last.
    const float r1 = KaMathRandFloat(1.0f), r2 = KaMathRandFloat(1.0f), r3 = KaMathRandFloat(1.0f);
    // Seeding again rewinds the sequence, so the spawn gets the same three numbers.
    rig.scene.rig.Seed(5);
    rig.form->SpawnFlyingHead();
    const btRigidBody* lib = rig.form->m_FlyingHeadBody->GetLibraryBody();
    // The first draw goes to z and the last to x. The vector times 10 acts as an angular impulse,
    // which the inverse inertia tensor turns into the angular velocity.
    const btVector3 expected = lib->getInvInertiaTensorWorld() * (btVector3(r3, r2, r1) * 10.0f);
    const btVector3 w = lib->getAngularVelocity();
    EXPECT_NEAR(w.x(), expected.x(), 1e-4f);
    EXPECT_NEAR(w.y(), expected.y(), 1e-4f);
    EXPECT_NEAR(w.z(), expected.z(), 1e-4f);
    EXPECT_GT(std::fabs(r1 - r3), 1e-3f) << "a seed whose draws tell the axes apart";
}

// Explode with sniping on and a head hit makes the head; with sniping off it does not.
TEST(E01FlyingHead, ExplodeMakesItOnlyForAHeadShotWithSniping) {
    struct Case {
        bool snipe;
        int32_t part;
        bool head;
    };
    // The second case takes away the sniping and the third the head part, so each condition is
    // seen to block the head by itself.
    for (const Case& c : {Case{true, 2, true}, Case{false, 2, false}, Case{true, 1, false}}) {
        HeadRig rig;
        rig.scene.Script(c.snipe ? "SNIPE_IS_ENABLE = true" : "SNIPE_IS_ENABLE = false");
        rig.form->m_LastHitPart = c.part;
        rig.Shoot(0.0f, 0.0f, -1.0f);
        rig.form->Explode(0);
        EXPECT_EQ(rig.form->m_FlyingHead != nullptr, c.head) << c.snipe << " " << c.part;
    }
}

TEST(E01FlyingHead, NoRagdollHeadAfterItAndItOutlivesTheSoldier) {
    HeadRig rig;
    OpenSoldier& f = *rig.form;
    rig.Shoot(0.0f, -1.0f, 0.0f);
    f.SpawnFlyingHead();
    RigidBody* body = f.m_FlyingHeadBody;
    // The test takes its own references to the body and later to the holder node, so both can
    // still be read after the soldier is released.
    body->Grab();
    f.SetRagdoll(true);
    EXPECT_EQ(f.m_RagdollHead, nullptr);
    SceneNode* holder = f.m_FlyingHead->GetNode()->GetParent();
    holder->Grab();
    // A second head is never made.
    f.SpawnFlyingHead();
    EXPECT_EQ(f.m_FlyingHeadBody, body);

    rig.scene.enemy->RemoveFromScene();
    rig.scene.enemy->Grabable::Release();
    // From here f and the rig's form must not be used, as they belong to the released enemy. The
    // cleared pointer marks the enemy as already given up.
    rig.scene.enemy = nullptr;
    for (int i = 0; i < 3; ++i) rig.scene.Frame();
    EXPECT_EQ(body->GetState(), RIGID_BODY_IN_WORLD);
    EXPECT_FALSE(holder->IsDead());
    EXPECT_EQ(holder->GetParent(), SceneMgr_GetRootNode());
    // The body drives its node: it falls.
    const float y = holder->GetWorldMatrix().m[13];
    for (int i = 0; i < 10; ++i) rig.scene.Frame();
    EXPECT_NE(holder->GetWorldMatrix().m[13], y);
    holder->Release();
    body->Release();
}

}  // namespace e01_flying_head_test
