// The impactor checker: its box follows the robot's body part, strikes type-1 enemies along its
// direction of travel with a hit effect, rests 20 frames, ignores everything else and goes in the
// frame its robot is beaten.
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_rigid_body.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/physics_queries.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/test_form.h"
#include "support/render/world_hit_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/objects/cobot_collision_checker.h"

namespace {

using testsupport::RegisterTestForm;
using testsupport::TestForm;
using testsupport::UnregisterTestForm;
using testsupport::WorldHitRig;

// Sets a robot and some enemies into a scene with a physics world, hangs the impactor checker on
// the robot and looks at what a contact does. Most tests build the contact by hand and pass it to
// OnContact, with the real bodies far apart; one lets the physics world find it. A strike shows in
// the enemy's form as an impact vector and time, and under the root as a hit effect. The robot's
// movement over the last frame decides the direction, so robots are placed and frames run before
// the contact is delivered.
constexpr int32_t kRobotType = 5;
constexpr int32_t kSoldierType = 1;
constexpr int32_t kOtherType = 2;

// The fixture holds one reference to the checker and one to each spawned enemy. TearDown gives
// them back before the rig goes, and unregisters the forms last, when no enemy needs them. The
// expected impacts rest on the globals set here: power 3, time 12 and an upward share of 0.5.
class CobotCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<WorldHitRig>(std::vector<int32_t>{kCobotHitEffect});
        for (int32_t type : {kRobotType, kSoldierType, kOtherType}) RegisterTestForm(type);
        SetScriptGlobalNumber("COBOT_IMPACT_Y_OFFSET", 0.5);
        SetScriptGlobalNumber("COBOT_IMPACT_POWER", 3.0);
        SetScriptGlobalNumber("COBOT_IMPACT_TIME", 12.0);
        robot = Spawn(kRobotType, {0, 0, 0, 1}, false);
        checker = CobotCollisionChecker_Create(robot, D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0.5f, 0));
        ASSERT_NE(checker, nullptr);
        checker->Grab();
    }
    void TearDown() override {
        checker->Release();
        for (Enemy* enemy : enemies) enemy->Grabable::Release();
        rig.reset();
        for (int32_t type : {kRobotType, kSoldierType, kOtherType}) UnregisterTestForm(type);
    }

    // An enemy of the type at the position with 10 hit points; with a body, a box of half size
    // 0.5 on its body part 0.
    Enemy* Spawn(int32_t type, const KaVector& at, bool body) {
        Enemy* enemy = Enemy::Create(static_cast<int32_t>(enemies.size()) + 1, type, SceneMgr_GetRootNode(), at,
                                     SceneNodeRotation{}, -1);
        EXPECT_NE(enemy, nullptr);
        enemy->SetHitPoints(10.0f);
        enemies.push_back(enemy);
        if (body) {
            auto* box = new EnemyRigidBody(new BoxShape(0.5f, 0.5f, 0.5f), D3DXVECTOR3(at.x, at.y, at.z),
                                           D3DXVECTOR3(0, 0, 0));
            // The body keeps the shape and, once attached, the enemy keeps the body, so the local
            // references are dropped. The pointer in bodyOf owns nothing and is good only as long
            // as the enemy's attachment.
            box->GetShape()->Release();
            const float offset[4] = {0, 0, 0, 1};
            AttachBodyPartCollision(enemy, 0, box, offset, SceneNodeRotation{});
            bodyOf.push_back(box);
            box->Release();
        } else {
            // An empty slot keeps bodyOf in step with enemies. The robot takes index 0, so the
            // first soldier's body is bodyOf[1].
            bodyOf.push_back(nullptr);
        }
        return enemy;
    }
    // A contact as the box's body reports it: the box first, the touched body second.
    Contact Touch(RigidBody* touched, const D3DXVECTOR3& point) const {
        Contact contact{};
        contact.point = point;
        contact.firstBody = checker->GetBody();
        contact.secondBody = touched;
        return contact;
    }
    static const float* ImpactOf(Enemy* enemy) { return enemy->GetForm()->GetImpactVector(); }
    static float ImpactTimeOf(Enemy* enemy) { return enemy->GetForm()->GetImpactParameter(); }
    static std::vector<PlixEffect*> HitEffects() { return WorldHitRig::RootEffects(); }

    std::unique_ptr<WorldHitRig> rig;
    Enemy* robot = nullptr;
    CobotCollisionChecker* checker = nullptr;
    std::vector<Enemy*> enemies;
    std::vector<RigidBody*> bodyOf;
};

TEST_F(CobotCheckerTest, TheBoxFollowsTheRobotAndCarriesTheFilterWords) {
    EXPECT_EQ(checker->IsVisible(), 0);
    RigidBody* box = checker->GetBody();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetGroup(), 0x10000000u);
    EXPECT_EQ(box->GetMask(), 0x01000000u);
    EXPECT_EQ(box->GetOwner(), checker);
    // Bullet does not push a kinematic body; it goes where the program puts it, here to the
    // robot's position plus the offset.
    EXPECT_TRUE(box->GetLibraryBody()->isKinematicObject());
    EXPECT_TRUE(box->HasContactCallback());
    robot->SetPosition({4, 0, 2, 1});
    rig->Frames(2);
    EXPECT_NEAR(checker->GetCurrentPosition().x, 4.0f, 1e-4f);
    EXPECT_NEAR(checker->GetCurrentPosition().y, 0.5f, 1e-4f) << "the offset";
    EXPECT_NEAR(checker->GetCurrentPosition().z, 2.0f, 1e-4f);
    EXPECT_NEAR(box->GetPosition().x, 4.0f, 1e-4f);
    EXPECT_NEAR(box->GetPosition().y, 0.5f, 1e-4f);
}

// Without travel the direction is just the upward share: (0, 0.5, 0) normalized is (0, 1, 0), and
// x 3 gives 3 straight up. The effect is not moved ahead and stays at the contact point.
TEST_F(CobotCheckerTest, AStandingRobotPushesUpAndShowsTheEffectAtTheContact) {
    Enemy* soldier = Spawn(kSoldierType, {30, 0, 0, 1}, true);
    rig->Frames(2);
    const Contact contact = Touch(bodyOf.back(), D3DXVECTOR3(1, 2, 3));
    checker->OnContact(&contact);
    EXPECT_NEAR(ImpactOf(soldier)[0], 0.0f, 1e-6f);
    EXPECT_NEAR(ImpactOf(soldier)[1], 3.0f, 1e-6f);
    EXPECT_NEAR(ImpactOf(soldier)[2], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ImpactTimeOf(soldier), 12.0f);
    EXPECT_FALSE(checker->IsArmed());
    const auto effects = HitEffects();
    ASSERT_EQ(effects.size(), 1u);
    const KaVector& at = effects[0]->GetNode()->GetPosition();
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, 3.0f, 1e-5f);
    EXPECT_EQ(effects[0]->m_AutoRemove, 1);
}

// The step from z 0 to z 2 is first normalized to (0, 0, 1), so the robot's speed does not change
// the push. Adding 0.5 in y gives length 1.118, and the impact is about (0, 1.34, 2.68). The
// effect uses the travel without the upward share: 0 + 5 x 1 = 5 in z.
TEST_F(CobotCheckerTest, AMovingRobotPushesAlongItsTravelAndPlacesTheEffectAhead) {
    Enemy* soldier = Spawn(kSoldierType, {30, 0, 0, 1}, true);
    robot->SetPosition({0, 0, 0, 1});
    rig->Frames(1);
    robot->SetPosition({0, 0, 2, 1});
    rig->Frames(1);
    const Contact contact = Touch(bodyOf.back(), D3DXVECTOR3(0, 0, 0));
    checker->OnContact(&contact);
    // normalize(0, 0 + 0.5, 1) x 3
    const float n = 3.0f / std::sqrt(1.25f);
    EXPECT_NEAR(ImpactOf(soldier)[0], 0.0f, 1e-5f);
    EXPECT_NEAR(ImpactOf(soldier)[1], 0.5f * n, 1e-5f);
    EXPECT_NEAR(ImpactOf(soldier)[2], n, 1e-5f);
    const auto effects = HitEffects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_NEAR(effects[0]->GetNode()->GetPosition().z, 5.0f, 1e-5f) << "5 along the travel";
}

// A strike disarms the checker at once, so a second contact before the next frame is already
// ignored. The rest must exceed 20: after 20 frames it stands at 20 and still blocks, and frame 21
// arms the checker and sets the time back to 0.
TEST_F(CobotCheckerTest, OnlyTheFirstOfTwoSoldiersIsStruckUntilTheRestIsOver) {
    Enemy* first = Spawn(kSoldierType, {30, 0, 0, 1}, true);
    Enemy* second = Spawn(kSoldierType, {-30, 0, 0, 1}, true);
    rig->Frames(1);
    const Contact a = Touch(bodyOf[1], D3DXVECTOR3(0, 0, 0));
    const Contact b = Touch(bodyOf[2], D3DXVECTOR3(0, 0, 0));
    checker->OnContact(&a);
    checker->OnContact(&b);
    EXPECT_FLOAT_EQ(ImpactTimeOf(first), 12.0f);
    EXPECT_FLOAT_EQ(ImpactTimeOf(second), 0.0f);
    rig->Frames(20);
    EXPECT_FALSE(checker->IsArmed()) << "20 frames are not more than 20";
    EXPECT_FLOAT_EQ(checker->GetRestTime(), 20.0f);
    checker->OnContact(&b);
    EXPECT_FLOAT_EQ(ImpactTimeOf(second), 0.0f);
    rig->Frames(1);
    EXPECT_TRUE(checker->IsArmed());
    EXPECT_FLOAT_EQ(checker->GetRestTime(), 0.0f);
    checker->OnContact(&b);
    EXPECT_FLOAT_EQ(ImpactTimeOf(second), 12.0f);
    EXPECT_EQ(HitEffects().size(), 2u);
}

// Covers an enemy of another type, a body whose owner is not an enemy's collision object, a
// missing body, the checker's own box and a null contact. None may disarm the checker, or the next
// real hit would be lost.
TEST_F(CobotCheckerTest, ContactsWithAnythingButATypeOneEnemyAreIgnored) {
    Enemy* other = Spawn(kOtherType, {30, 0, 0, 1}, true);
    rig->Frames(1);
    auto* shape = new BoxShape(1, 1, 1);
    auto* loose = new RigidBody(0.0f, shape, D3DXVECTOR3(50, 0, 0), D3DXVECTOR3(0, 0, 0));
    shape->Release();
    loose->SetOwner(checker);  // an owner that is no enemy collision object
    const Contact contacts[] = {Touch(bodyOf.back(), {0, 0, 0}), Touch(loose, {0, 0, 0}), Touch(nullptr, {0, 0, 0}),
                                Touch(checker->GetBody(), {0, 0, 0})};
    for (const Contact& contact : contacts) checker->OnContact(&contact);
    checker->OnContact(nullptr);
    EXPECT_TRUE(checker->IsArmed());
    EXPECT_FLOAT_EQ(ImpactTimeOf(other), 0.0f);
    EXPECT_TRUE(HitEffects().empty());
    loose->SetOwner(nullptr);
    loose->Release();
}

// No contact is made by hand, so this needs the box's callback and filter words to work. The
// soldier's box spans z 0.3 to 1.3 at the checker's height and reaches into the checker's box
// around z 0.
TEST_F(CobotCheckerTest, ASoldierDrivenIntoTheBoxIsStruckThroughThePhysicsWorld) {
    Enemy* soldier = Spawn(kSoldierType, {0, 0.5f, 0.8f, 1}, true);
    rig->Frames(3);
    EXPECT_FLOAT_EQ(ImpactTimeOf(soldier), 12.0f);
    EXPECT_FALSE(checker->IsArmed());
}

// The first pass leaves the robot at 0 hit points and its checker gone, so the second restores the
// points and makes a new checker. Node and box are grabbed because both are examined after the
// checker has left the scene. The box is looked up in the physics world one frame later than the
// node.
TEST_F(CobotCheckerTest, TheCheckerGoesInTheFrameItsRobotIsBeatenOrFinished) {
    for (int32_t way = 0; way < 2; ++way) {
        robot->SetHitPoints(10.0f);
        CobotCollisionChecker* watched =
            way == 0 ? checker : CobotCollisionChecker_Create(robot, D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0));
        ASSERT_NE(watched, nullptr);
        SceneNode* node = watched->GetNode();
        node->Grab();
        RigidBody* box = watched->GetBody();
        box->Grab();
        rig->Frames(1);
        EXPECT_FALSE(node->IsDead());
        if (way == 0) {
            robot->SetHitPoints(0.0f);
        } else {
            robot->SetFinished();
        }
        rig->Frames(1);
        EXPECT_TRUE(node->IsDead()) << way;
        bool linked = false;
        SceneMgr_GetRootNode()->ForEachLinkedChild([&](SceneNode* child) { linked = linked || child == node; });
        EXPECT_FALSE(linked) << "unlinked by the root in the same frame";
        rig->Frames(1);
        EXPECT_FALSE(PhysicsWorld_IsBodyInWorld(box)) << way;
        box->Release();
        node->Release();
    }
}

TEST_F(CobotCheckerTest, ARobotRecordDestroyedFirstLeavesNoDanglingPointer) {
    // The test gives up the robot's reference itself; emptying the list keeps TearDown from
    // releasing it a second time.
    enemies.clear();
    SceneNode* node = robot->GetNode();
    node->SetDead();
    robot->Grabable::Release();
    rig->Frames(1);  // the robot's node goes, and with it the record
    EXPECT_EQ(checker->GetEnemy(), nullptr);
    // With its enemy pointer cleared, the checker leaves the scene in the next frame. The object
    // can still be asked for its node because SetUp took a reference.
    rig->Frames(1);
    EXPECT_EQ(checker->GetNode(), nullptr);
}

}  // namespace
