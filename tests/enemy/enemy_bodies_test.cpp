// Enemy collision objects, enemy rigid bodies and the dust callback in a real physics world.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_rigid_body.h"
#include "physics/collision_shape.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/test_form.h"
#include "support/game/fake_managers.h"
#include "support/physics/world_rig.h"
#include "support/scenegfx/layer_fixture.h"

using testsupport::RegisterTestForm;
using testsupport::TestForm;
using testsupport::TranslationMatrix;
using testsupport::UnregisterTestForm;
using testsupport::WorldRig;

namespace {

// Puts one enemy of the test form type under a root node of its own, next to a physics world. The
// world rig is a member, so it is destroyed after TearDown has released the enemy, and bodies
// still held by the enemy do not outlive their world.
class EnemyCollisionTest : public testsupport::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_Root = new SceneNode(nullptr, identity);
        RegisterTestForm(2);
        m_Enemy = Enemy::Create(4, 2, m_Root, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
        ASSERT_NE(m_Enemy, nullptr);
        // The cast holds because type 2 was registered as a test form above; it gives the tests
        // access to the shots the form has recorded.
        m_Form = static_cast<TestForm*>(m_Enemy->GetForm());
    }
    void TearDown() override {
        m_Enemy->Grabable::Release();
        m_Root->Release();
        // The form type is unregistered only once the enemy that uses it has been released.
        UnregisterTestForm(2);
        CameraTable_Destroy();
        LayerTest::TearDown();
    }
    // The scene runs before the physics step, so a node moved by a test has carried its kinematic
    // body along by the time the next ray is cast.
    void Frame() {
        m_Root->Main();
        m_Root->LateMain();
        m_Rig.Frame(1.0f);
    }
    // The first body a ray along +z through (x, y) meets, with the hit.
    static RigidBody* RayAt(float x, float y, Contact* hit) {
        ContactFilterNotMe filter(0xFFFFFFFFu, nullptr);
        // The second vector is the length and direction of the ray, not its end point: it runs
        // from z = -10 to z = 10. A miss returns null, and the caller should then not read the
        // hit.
        if (!PhysicsWorld_RayTest(D3DXVECTOR3(x, y, -10), D3DXVECTOR3(0, 0, 20), &filter, hit)) return nullptr;
        return hit->secondBody;
    }

    WorldRig m_Rig;
    SceneNode* m_Root = nullptr;
    Enemy* m_Enemy = nullptr;
    TestForm* m_Form = nullptr;
};

TEST_F(EnemyCollisionTest, ARayOnABodyPartReachesTheFormsOnShotUnchanged) {
    m_Form->bodyPartNode = 0;
    auto* body = new EnemyRigidBody(new BoxShape(0.5f, 0.5f, 0.5f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    // The body holds its own reference to the shape, so the one from new is dropped here and the
    // shape lives as long as the body needs it.
    body->GetShape()->Release();
    const float offset[4] = {0, 0, 0, 1};
    AttachBodyPartCollision(m_Enemy, 3, body, offset, SceneNodeRotation{});
    body->Release();  // the collision object keeps it
    EXPECT_FLOAT_EQ(body->GetLibraryBody()->getRestitution(), 0.7f);
    EXPECT_TRUE(body->GetLibraryBody()->isKinematicObject());
    Frame();
    EXPECT_TRUE(PhysicsWorld_IsBodyInWorld(body));
    EXPECT_NEAR(body->GetPosition().z, 0.0f, 1e-4f);
    EXPECT_NEAR(body->GetPosition().x, 0.0f, 1e-4f);
    Contact hit{};
    ASSERT_EQ(RayAt(0, 0, &hit), body);
    // This is the way back from a ray hit to the enemy: the body's owner is the collision object,
    // which knows the enemy, the body part number and the form.
    auto* collision = dynamic_cast<EnemyCollision*>(GetGrabableOwner(hit.secondBody));
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->GetEnemy(), m_Enemy);
    EXPECT_EQ(collision->GetBodyPart(), 3);
    EXPECT_EQ(collision->GetEntity(), m_Form);
    // Only the address counts: the form must receive this very pointer, along with the ray type
    // and the contact.
    int shotData = 0;
    collision->CallHitDelegates(RAYCAST_TYPE_ALLY_CANNON, hit, &shotData);
    ASSERT_EQ(m_Form->shots.size(), 1u);
    EXPECT_EQ(m_Form->shots[0].rayType, RAYCAST_TYPE_ALLY_CANNON);
    EXPECT_EQ(m_Form->shots[0].data, &shotData);
    EXPECT_FLOAT_EQ(m_Form->shots[0].contact.point.z, hit.point.z);
    EXPECT_FLOAT_EQ(m_Form->shots[0].contact.value, hit.value);
    EXPECT_EQ(m_Form->shots[0].contact.secondBody, body);

    // The kinematic body follows the body part's node.
    m_Enemy->SetPosition(KaVector{5, 0, 0, 1});
    Frame();
    EXPECT_NEAR(body->GetPosition().x, 5.0f, 1e-4f);
    // The old place must be empty as well, which shows that the body was moved and that the ray
    // test sees it at its new position.
    EXPECT_EQ(RayAt(0, 0, &hit), nullptr);
    EXPECT_EQ(RayAt(5, 0, &hit), body);
}

TEST_F(EnemyCollisionTest, TheVisibilityRayFindsTheEnemysOwnCollision) {
    auto* body = new EnemyRigidBody(new BoxShape(0.5f, 0.5f, 0.5f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    body->GetShape()->Release();
    const float offset[4] = {0, 0, 0, 1};
    AttachBodyPartCollision(m_Enemy, 2, body, offset, SceneNodeRotation{});
    body->Release();
    Frame();
    EXPECT_FALSE(m_Enemy->IsVisibleFromCamera()) << "no camera table";
    CameraTable_Create();
    ASSERT_NE(CameraTable_GetCamera(9), nullptr);
    CameraTable_GetCamera(9)->SetPositionXYZ(0, 0, -10);
    EXPECT_TRUE(m_Enemy->IsVisibleFromCamera());
    // The wall has mass 0, so it stays at z = -5, halfway between the camera at -10 and the enemy
    // at 0. Its group is the one listed as stage in the group test below.
    RigidBody* wall = m_Rig.Box(0, 1, D3DXVECTOR3(0, 0, -5), 0x00008000u, 0xFFFFFFFFu);
    m_Rig.Frame(1.0f);
    EXPECT_FALSE(m_Enemy->IsVisibleFromCamera()) << "the stage is in the way";
    PhysicsWorld_RemoveBody(wall);
    // Taking the wall away brings visibility back, so the answer is worked out afresh and a
    // blocked ray leaves no lasting mark.
    m_Rig.Frame(1.0f);
    EXPECT_TRUE(m_Enemy->IsVisibleFromCamera());
}

// Needs only a physics world, with no enemy or scene, because these tests look at the bodies
// themselves.
class EnemyBodyTest : public ::testing::Test {
protected:
    // Prepares a new body and puts it into the world with a vertical start speed. It returns the
    // body's own type, so callers can reach members such as SetForce. The rig keeps the body, and
    // callers do not release it.
    template <typename Body>
    Body* Add(Body* body, float vy) {
        body->GetShape()->Release();
        body->GetLibraryBody()->setLinearVelocity(btVector3(0, vy, 0));
        // Bullet puts slow bodies to sleep and then stops changing their velocity, which would
        // spoil the comparisons between bodies.
        body->GetLibraryBody()->setActivationState(DISABLE_DEACTIVATION);
        PhysicsWorld_AddBody(body);
        m_Rig.Keep(body);
        return body;
    }
    static float Vy(const RigidBody* body) { return body->GetLibraryBody()->getLinearVelocity().y(); }

    WorldRig m_Rig;
};

// Each case drops a plain body and a special one from the same height with the same speed, 100
// units apart so that they cannot touch. Gravity is common to both, so a difference in velocity
// change comes from the special body's own push.
TEST_F(EnemyBodyTest, FragmentsFallFasterOnlyWhileFallingWithAPositiveScaleTheE09VariantAlways) {
    struct Case {
        const char* name;
        int kind;  // 0 plain, 1 fragment, 2 E09 fragment
        float scale;
        float vy;
        bool faster;
    };
    const Case cases[] = {{"falling, 0.5", 1, 0.5f, -1, true},  {"rising, 0.5", 1, 0.5f, 100, false},
                          {"falling, 0", 1, 0.0f, -1, false},   {"falling, -1", 1, -1.0f, -1, false},
                          {"E09 rising", 2, 0.5f, 100, true},   {"E09 falling", 2, 0.5f, -1, true}};
    for (const Case& c : cases) {
        RigidBody* plain = Add(new RigidBody(1, new SphereShape(0.5f), TranslationMatrix(-50, 500, 0)), c.vy);
        // The cast gives both branches of the conditional expression the common type RigidBody*.
        RigidBody* piece =
            c.kind == 1 ? static_cast<RigidBody*>(Add(
                              new FragmentRigidBody(1, new SphereShape(0.5f), TranslationMatrix(50, 500, 0), c.scale), c.vy))
                        : Add(new FragmentRigidBodyForE09Spe(1, new SphereShape(0.5f), TranslationMatrix(50, 500, 0),
                                                             c.scale),
                              c.vy);
        // Several internal steps in one frame: the push of a step acts on the next.
        m_Rig.Frame(4.0f);
        // The change is compared, not the speed itself, because the cases start at different
        // speeds: a body rising at 100 is still rising after the frame, only more slowly.
        const float plainChange = Vy(plain) - c.vy;
        const float pieceChange = Vy(piece) - c.vy;
        EXPECT_LT(plainChange, 0.0f) << c.name;
        if (c.faster) {
            EXPECT_LT(pieceChange, plainChange - 0.1f) << c.name;
        } else {
            EXPECT_FLOAT_EQ(pieceChange, plainChange) << c.name;
        }
        // The next case uses the same two positions, so the old pair has to leave the world first.
        PhysicsWorld_RemoveBody(plain);
        PhysicsWorld_RemoveBody(piece);
        m_Rig.Frame(1.0f);
    }
}

TEST_F(EnemyBodyTest, DebrisForceIsAnAcceleration) {
    // Both get the same value of 30. Taken as a force it would accelerate mass 1 by 30 but mass 4
    // by only 7.5; equal velocities show that the mass is cancelled out.
    auto* light = Add(new DebrisRigidBody(1, new SphereShape(0.5f), TranslationMatrix(-50, 500, 0), 0.5f), 0);
    auto* heavy = Add(new DebrisRigidBody(4, new SphereShape(0.5f), TranslationMatrix(50, 500, 0), 0.5f), 0);
    RigidBody* plain = Add(new RigidBody(1, new SphereShape(0.5f), TranslationMatrix(0, 500, 50)), 0);
    EXPECT_FLOAT_EQ(light->GetParameter(), 0.5f);
    light->SetForce(0, 30, 0);
    heavy->SetForce(0, 30, 0);
    m_Rig.Frame(4.0f);
    EXPECT_NEAR(Vy(light), Vy(heavy), 1e-4f) << "the same change whatever the mass";
    // Equal velocities alone would also result if SetForce did nothing, so the push is checked
    // against a body without one.
    EXPECT_GT(Vy(light), Vy(plain) + 0.1f);
}

TEST_F(EnemyBodyTest, GroupsAndMasksLetAPartBodyIgnoreOtherEnemiesAndArticles) {
    EXPECT_EQ(GetEnemyCollisionGroup(), 0x01000000u);
    // The mask is the sum of the four groups marked as landing below: 0x10000000 + 0x04000000 +
    // 0x00800000 + 0x00008000.
    EXPECT_EQ(GetEnemyCollisionMask(), 0x14808000u);
    struct Case {
        const char* name;
        uint32_t group;
        bool lands;
    };
    const Case cases[] = {{"stage", 0x00008000u, true},  {"ground", 0x00800000u, true},
                          {"fragment", 0x04000000u, true}, {"debris", 0x10000000u, true},
                          {"enemy", 0x01000000u, false},  {"article", 0x02000000u, false}};
    float x = 0;
    for (const Case& c : cases) {
        auto* part = new EnemyRigidBody(new BoxShape(1, 1, 1), D3DXVECTOR3(x, 0, 0), D3DXVECTOR3(0, 0, 0));
        part->GetShape()->Release();
        PhysicsWorld_AddBody(part);
        m_Rig.Keep(part);
        // The falling sphere accepts every group, so the part's mask alone decides whether the two
        // collide.
        RigidBody* faller = m_Rig.Sphere(1, 0.5f, D3DXVECTOR3(x, 3, 0), c.group, 0xFFFFFFFFu);
        for (int i = 0; i < 90; ++i) m_Rig.Frame(1.0f);
        // A sphere that lands rests on the box with its centre above 1; one that is let through
        // has dropped past it by now.
        EXPECT_EQ(faller->GetPosition().y > 1.0f, c.lands) << c.name;
        // Earlier parts and spheres stay in the world, so each case gets a column of its own.
        x += 10;
    }
    auto* fragment = new FragmentRigidBody(1, new SphereShape(1), TranslationMatrix(0, 0, 0), 0.5f);
    fragment->GetShape()->Release();
    EXPECT_EQ(fragment->GetGroup(), 0x04000000u);
    // This is the mask of a part body plus 0x01000000, the enemy group, so loose pieces do collide
    // with enemies while enemies ignore each other.
    EXPECT_EQ(fragment->GetMask(), 0x15808000u);
    auto* debris = new DebrisRigidBody(1, new SphereShape(1), TranslationMatrix(0, 0, 0), 0.5f);
    debris->GetShape()->Release();
    EXPECT_EQ(debris->GetGroup(), 0x10000000u);
    EXPECT_EQ(debris->GetMask(), 0x15808000u);
    // These two never entered the world or the rig, so the test releases them itself.
    fragment->Release();
    debris->Release();
}

// Gives the body an owner that is attached to a node. Dust appears as children of that node, which
// is how the test counts it.
class DustOwner : public SceneObj {
public:
    DustOwner() : SceneObj("DustOwner") {}
};

TEST_F(EnemyBodyTest, DustAtMostOncePerTenFramesAndOnlyAfterAMoveOfMoreThanOneUnit) {
    // Supplies the frame count that the callback uses to space out the dust; the loop sets it
    // before each contact.
    testsupport::FakeGameMgr game;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(nullptr, identity);
    auto* owner = new DustOwner();
    node->Attach(owner);
    auto* body = new FragmentRigidBody(1, new SphereShape(1), TranslationMatrix(10, 0, 0), 0.5f);
    body->GetShape()->Release();
    body->SetOwner(owner);
    struct Step {
        uint64_t frame;
        float x;  // world contact x; the body sits at x = 10
        int32_t dusts;
    };
    const Step steps[] = {{10, 12.0f, 1},   // first contact, 2 units from the body's origin
                          {15, 20.0f, 1},   // 5 frames later: ignored
                          {20, 12.5f, 1},   // 10 frames on, but only 0.5 from the last spot
                          {30, 14.0f, 2},   // 1.5 from the last spot
                          {40, 15.0f, 2},   // exactly 1 unit: not more than one
                          {50, 12.0f, 3}};
    for (const Step& s : steps) {
        game.frames = s.frame;
        Contact contact{};
        contact.point = D3DXVECTOR3(s.x, 0, 0);
        contact.normal = D3DXVECTOR3(1, 0, 0);
        contact.firstBody = body;
        // The callback is called directly with a contact made by hand, so the body needs no world
        // and the contact has no second body.
        FragmentDustCallback(&contact);
        EXPECT_EQ(node->GetChildCount(), s.dusts) << s.frame;
    }
    // The last contact was at world x = 12 on a body at x = 10, hence 12 - 10 = 2.
    EXPECT_FLOAT_EQ(body->m_LastDustPosition.x, 2.0f) << "kept in the body's own frame";
    body->SetOwner(nullptr);
    body->Release();
    owner->Release();
    node->Release();
}

}  // namespace
