// The E01 and E03 soldier forms as the factory makes them: what they are made of, their bodies and
// tables, the transform operations, attacks and feign attacks, the draw hooks and the script
// controls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e01_body_parts.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_script.h"
#include "enemy/soldier/e03_form.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/physics_queries.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/factory_slots.h"
#include "support/enemy/soldier/soldier_scene.h"
#include "support/enemy/test_form.h"
#include "vfx/effect/plix_effect.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"

using namespace enemy;
using testsupport::SoldierMotionAt;
using testsupport::SoldierScene;

namespace {

constexpr int32_t kTypes[] = {ENEMY_FORM_TYPE_E01, ENEMY_FORM_TYPE_E03};

// Null comes back both for a null object and for a node of some other class, so callers check the
// result before reading the bone from it.
EntityNodeBinder* BinderOf(SceneObj* object) {
    return object != nullptr ? dynamic_cast<EntityNodeBinder*>(object->GetNode()) : nullptr;
}

// The part whose hit body a ray from `start` along `along` meets first; -1 for none.
int32_t PartHitBy(const D3DXVECTOR3& start, const D3DXVECTOR3& along) {
    ContactFilterNotMe filter(GetEnemyCollisionGroup(), nullptr);
    Contact hit{};
    if (!PhysicsWorld_RayTest(start, along, &filter, &hit)) return -1;
    auto* collision = dynamic_cast<EnemyCollision*>(GetGrabableOwner(hit.secondBody));
    return collision != nullptr ? collision->GetBodyPart() : -2;
}

TEST(E01Form, TheFactoryMakesBothSoldiersWithTheirFieldsGunAndMovingLoop) {
    for (int32_t type : kTypes) {
        SoldierScene s(type);
        ASSERT_NE(s.form, nullptr) << type;
        EnemyForm_E01* f = s.form;
        EXPECT_EQ(f->GetTypeId(), type);
        EXPECT_EQ(f->GetHurtType(), -1);
        EXPECT_FLOAT_EQ(f->GetHurtMotionCooldown(), 12.0f);
        EXPECT_FLOAT_EQ(f->GetRagdollMass(), 3.0f);
        EXPECT_FLOAT_EQ(f->GetDeathBreakingThreshold(), 400.0f);
        EXPECT_FLOAT_EQ(f->GetScriptBreakingThreshold(), 1000.0f);
        EXPECT_TRUE(f->IsFireEnabled());
        EXPECT_TRUE(f->IsExplodeSeByDistance());
        EXPECT_TRUE(s.enemy->IsKillable()) << "without it a soldier's HP stops at 1";
        // The scar ids run from 23 to 33 without a gap: 33 - 23 + 1 is 11, so the count and the
        // two ends settle the whole range.
        ASSERT_EQ(f->GetScars().size(), 11u);
        EXPECT_EQ(f->GetScars().begin()->first, 23);
        EXPECT_EQ(f->GetScars().rbegin()->first, 33);
        for (const auto& [scar, marked] : f->GetScars()) EXPECT_EQ(marked, 0) << scar;
        // A standing enemy is in pose 1: the stand loop.
        EXPECT_EQ(f->GetState(), EFS_MOVING);
        EXPECT_EQ(f->GetBaseSlot(0).motion, SoldierMotionAt(192));
        EXPECT_EQ(f->GetBaseSlot(0).loop, 1);
        EXPECT_EQ(f->GetChannel14Pass(), 1);
        // The gun on the -X forearm (part 16, bone 12) with the cool-down key.
        auto* gun = dynamic_cast<WeaponEnemyLightGunE01*>(f->GetWeapon());
        ASSERT_NE(gun, nullptr) << type;
        EXPECT_FLOAT_EQ(gun->m_BurstInterval, 45.0f);
        EntityNodeBinder* binder = BinderOf(gun);
        ASSERT_NE(binder, nullptr);
        EXPECT_EQ(binder->GetEntity(), f);
        EXPECT_EQ(binder->GetNodeIndex(), 12);
        s.enemy->SetHitPoints(1.0f);
        s.enemy->ApplyDamage(5.0f);
        EXPECT_LE(s.enemy->GetHitPoints(), 0.0f) << type << ": killable";
    }
}

TEST(E01Form, EyeEffectsAreMountedOnTheEyePointsAndUnmounted) {
    struct Case {
        int32_t type;
        std::vector<int32_t> eyes;
        std::vector<std::vector<float>> offsets;
    };
    const Case cases[] = {
        {ENEMY_FORM_TYPE_E01, {3, 4}, {{0.075f, 0.09f, 0.23f}, {-0.075f, 0.09f, 0.23f}}},
        {ENEMY_FORM_TYPE_E03,
         {3, 4, 27, 28},
         {{0.108f, 0.095f, 0.24f},
          {-0.108f, 0.095f, 0.24f},
          {0.115f, 0.156f, 0.217f},
          {-0.115f, 0.156f, 0.217f}}},
    };
    for (const Case& c : cases) {
        SoldierScene s(c.type);
        ASSERT_NE(s.form, nullptr);
        const int32_t count = static_cast<int32_t>(c.eyes.size());
        std::vector<PlixEffect*> eyes;
        // There are four eye mounts whatever the type. The E01 fills two, so mounts 2 and 3 must
        // hold -1, while the E03 fills all four.
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t mount = s.form->GetEyeMount(i);
            if (i >= count) {
                EXPECT_EQ(mount, -1) << c.type << " " << i;
                continue;
            }
            ASSERT_GE(mount, 0) << c.type << " " << i;
            auto* eye = dynamic_cast<PlixEffect*>(s.form->GetMountedObject(mount));
            ASSERT_NE(eye, nullptr);
            eyes.push_back(eye);
            EntityNodeBinder* binder = BinderOf(eye);
            ASSERT_NE(binder, nullptr);
            EXPECT_EQ(binder->GetNodeIndex(), 9) << "the head bone";
            const KaMatrix& local = binder->GetLocalMatrix();
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_NEAR(local.m[12 + k], c.offsets[i][k], 1e-6f) << c.type << " " << i;
        }
        s.form->UnmountEyeEffects();
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(s.form->GetEyeMount(i), -1);
        // Their nodes still hold them until the scene purges the dead nodes.
        for (PlixEffect* eye : eyes) EXPECT_TRUE(eye->GetNode()->IsDead()) << "taken out of the scene";
    }
}

TEST(E01Form, OnlyShapedPartsGetBodiesInIdOrderAndRaysFindThem) {
    const std::vector<int32_t> shaped = {0, 1, 2, 11, 12, 15, 16, 19, 20, 23, 24};
    for (int32_t type : kTypes) {
        SoldierScene s(type);
        ASSERT_NE(s.form, nullptr);
        std::vector<int32_t> parts;
        for (const auto& [part, body] : s.form->GetPartBodies()) {
            parts.push_back(part);
            EXPECT_NE(body, nullptr);
        }
        EXPECT_EQ(parts, shaped) << type;
        // A frame puts the hit bodies at their bones' places before any ray is cast.
        s.Frame();
        // Model node k stands at x = k: the -X shin (part 24, bone 20) reaches 1.6 up, the +X shin
        // (part 23, bone 16) 1.5 down; nothing reaches 3 up.
        EXPECT_EQ(PartHitBy(D3DXVECTOR3(20.0f, 1.6f, 5.0f), D3DXVECTOR3(0.0f, 0.0f, -10.0f)), 24) << type;
        EXPECT_EQ(PartHitBy(D3DXVECTOR3(16.0f, -1.5f, 5.0f), D3DXVECTOR3(0.0f, 0.0f, -10.0f)), 23) << type;
        // The rays start at z = 5 and run 10 units along -z, so they pass right through z = 0 and
        // end at -5. This one goes over the shin at 3 up, on the same x as the one that hit at
        // 1.6.
        EXPECT_EQ(PartHitBy(D3DXVECTOR3(20.0f, 3.0f, 5.0f), D3DXVECTOR3(0.0f, 0.0f, -10.0f)), -1) << type;
    }
}

TEST(E01Form, EachTypeHasOneTable) {
    // The addresses are compared, not the contents: the soldiers of a type share one table, so a
    // change to a record would reach each of them.
    EXPECT_EQ(&E01Traits().table(), &E01BodyPartTable::Get());
    EXPECT_EQ(&E03Traits().table(), &E03BodyPartTable::Get());
    EXPECT_NE(&E01BodyPartTable::Get(), &E03BodyPartTable::Get());
    EXPECT_EQ(E01BodyPartTable::Get().GetRecords().size(), 13u);
    EXPECT_EQ(E03BodyPartTable::Get().GetRecords().size(), 15u);
    const BodyPartRecord* head = E03BodyPartTable::Get().FindPart(2);
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->offset[1], 0.05f);
    EXPECT_EQ(E01BodyPartTable::Get().FindPart(27), nullptr) << "the upper eyes are the E03's";
}

TEST(E01Form, ScarsNameTheNodesOfTheirBodyParts) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    // A scar id is not a part id. Part 23 sits on bone 16, yet scar 23 gives node 20, so here the
    // ids 23 to 33 are read as scars. The other two are a plain part, 2 on the head bone, and
    // 0x10007, which gives 7, its low 16 bits.
    const std::vector<std::pair<int32_t, int32_t>> scarNodes = {
        {23, 20}, {24, 19}, {25, 16}, {26, 15}, {27, 1}, {28, 1},     {29, 5},
        {30, 6},  {31, 0},  {32, 11}, {33, 12}, {2, 9},  {0x10007, 7}};
    for (const auto& [scar, node] : scarNodes) EXPECT_EQ(s.form->GetAliasedBodyPartNode(scar), node) << scar;
    EXPECT_TRUE(s.form->MarkScar(25));
    EXPECT_FALSE(s.form->MarkScar(25)) << "a scar stays marked once";
    // Scar 22 lies just below the first valid id, so it is refused, and the count of 1 comes from
    // the first of the three calls.
    EXPECT_FALSE(s.form->MarkScar(22));
    EXPECT_EQ(s.form->GetScarCount(), 1);
}

TEST(E01Form, TheAttackMarkHangsAboveTheEyePoint) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    EntityObj* entity = nullptr;
    int32_t node = -1;
    KaMatrix m;
    s.form->GetAttackMarkAnchor(1, &entity, &node, &m);
    EXPECT_EQ(entity, s.form);
    EXPECT_EQ(node, 9);
    EXPECT_NEAR(m.m[12], 0.075f, 1e-6f);
    // The first eye point of the E01 is (0.075, 0.09, 0.23), so the mark is raised by 0.2 in y and
    // keeps the other two.
    EXPECT_NEAR(m.m[13], 0.29f, 1e-6f);
    EXPECT_NEAR(m.m[14], 0.23f, 1e-6f);
}

TEST(E01Form, TransformInWithoutTheDebutParameterPlaysTheDebutMotion) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    // The aiming and the link are switched on first, so the zeros read after the transform are its
    // own work and not the starting values.
    s.form->SetHeadLookAt(1, 1);
    s.form->SetShoulderAim(1, 1);
    s.form->SetHeadShoulderWaistLink(1, 0);
    s.Script("EX_PARAM_NUM = 1 EX_PARAM1 = false");
    s.form->TransformIn(-1);
    EXPECT_FALSE(s.form->IsDebutFromParent());
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, SoldierMotionAt(185));
    EXPECT_FLOAT_EQ(s.form->GetBaseSlot(0).speed, 1.0f);
    EXPECT_EQ(s.form->GetState(), EFS_TRANSFORM_IN);
    EXPECT_EQ(s.form->GetHeadLookAt(), 0);
    EXPECT_FLOAT_EQ(s.form->GetHeadLookAtWeight(), 0.0f);
    EXPECT_FLOAT_EQ(s.form->GetShoulderAimWeight(), 0.0f);
    EXPECT_EQ(s.form->GetHeadShoulderWaistLink(), 0);
}

// An angle unit is 1/65536 of a turn, so 0x4000 is a quarter. The path node is lifted by 0.5 in
// its own matrix, and the transform must move that lift into the placeholder's scene node and
// clear it from the path node, as a lift left in both places would count twice.
TEST(E01Form, TransformInWithTheDebutParameterTakesThePlacementAndTurnsToTheCamera) {
    // Standing at (3, 1, 0) turned a quarter about y.
    SoldierScene s(ENEMY_FORM_TYPE_E01, testsupport::DefaultSoldierMotions(),
                   KaVector{3.0f, 1.0f, 0.0f, 1.0f}, SceneNodeRotation{0, 0x4000, 0});
    ASSERT_NE(s.form, nullptr);
    EntityObj* placeholder = s.enemy->GetPlaceholder();
    const int32_t node = s.enemy->GetPathNodeIndex();
    KaMatrix lift;
    KaMatrixIdentity(&lift);
    const KaVector up{0.0f, 0.5f, 0.0f, 1.0f};
    KaMatrixSetTranslation(&lift, &up);
    placeholder->SetNodeMatrix(node, &lift, 0);
    placeholder->UpdateNodeMatrices();
    s.Frame();
    KaMatrix pose;
    placeholder->GetNodeMatrix(&pose, node, 1);
    ASSERT_NEAR(pose.m[13], 0.5f, 1e-5f) << "the override lifts the path node";

    s.Script("EX_PARAM_NUM = 1 EX_PARAM1 = true");
    s.form->TransformIn(-1);
    EXPECT_TRUE(s.form->IsDebutFromParent());
    const KaMatrix& local = placeholder->GetNode()->GetLocalMatrix();
    EXPECT_NEAR(local.m[12], 3.0f, 1e-5f);
    EXPECT_NEAR(local.m[13], 1.5f, 1e-5f) << "node pose times the node's world matrix";
    // The sign of this sine depends on the turning direction, so the size alone is compared; 1
    // means a full quarter.
    EXPECT_NEAR(std::fabs(local.m[2]), 1.0f, 1e-4f) << "and its quarter turn";
    EXPECT_NEAR(local.m[14], 0.0f, 1e-5f);
    KaMatrix override;
    placeholder->GetNodeMatrix(&override, node, 0);
    EXPECT_FLOAT_EQ(override.m[13], 0.0f) << "the override is cleared";
    EXPECT_EQ(placeholder->GetMotion(), nullptr);
    D3DXMATRIX fromRotation;
    EnemyForm_E01::GetBoneMatrixFromQuaternion(&fromRotation, s.form->GetDebutRotation());
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(fromRotation.m[r][c], local.m[r * 4 + c], 1e-4f) << "the placement's turn " << r << c;
    // Half of a quarter turn is 45 degrees, whose sine is 0.7071. A quaternion and its negative
    // give the same turn, so the sign is left out.
    EXPECT_NEAR(std::fabs(s.form->GetDebutRotation().y), 0.70710678f, 1e-4f) << "a quarter about y";
    // From (3, 1.5, 0) the camera at (0, 0, 10) lies along (-3, 10) on the ground.
    D3DXMATRIX turn;
    EnemyForm_E01::GetBoneMatrixFromQuaternion(&turn, s.form->GetDebutTurn());
    // The length is the root of 109, about 10.44, so the forward row is about (-0.287, 0, 0.958).
    // The soldier's height of 1.5 against the camera's 0 is left out, which keeps the turn about
    // the up axis.
    const float n = std::sqrt(9.0f + 100.0f);
    EXPECT_NEAR(turn._31, -3.0f / n, 1e-4f);
    EXPECT_NEAR(turn._32, 0.0f, 1e-4f);
    EXPECT_NEAR(turn._33, 10.0f / n, 1e-4f);
    EXPECT_NEAR(turn._22, 1.0f, 1e-4f) << "the up axis stays the placement's";
    EXPECT_EQ(s.form->GetState(), EFS_TRANSFORM_IN);
}

TEST(E01Form, TransformOutBlendsIntoTheTransformOutMotion) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    s.enemy->SetPose(2);
    s.form->SetShoulderAim(1, 1);
    s.form->TransformOut(-1);
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, SoldierMotionAt(184));
    EXPECT_FLOAT_EQ(s.form->GetCrossFadeLength(), 10.0f);
    EXPECT_EQ(s.form->GetState(), EFS_TRANSFORM_OUT);
    EXPECT_FLOAT_EQ(s.form->GetShoulderAimWeight(), 0.0f);
}

TEST(E01Form, BrokenIntoFragmentsStandsOnTheGroundPointOfTheHips) {
    for (bool gameSpeed : {true, false}) {
        SoldierScene s(ENEMY_FORM_TYPE_E01);
        ASSERT_NE(s.form, nullptr);
        GmMgr_SetSpeedAffectsHurtDeadMotion(gameSpeed);
        KaMatrix hips;
        KaMatrixIdentity(&hips);
        // The hips are turned by 0x2000, an eighth of a turn, and moved away from the origin and
        // the ground, so position and yaw have values of their own to be copied.
        KaMatrixRotateYAngSelf(&hips, 0x2000);
        const KaVector at{1.0f, 2.0f, 3.0f, 1.0f};
        KaMatrixSetTranslation(&hips, &at);
        s.form->SetNodeMatrix(14, &hips, 0);
        s.form->UpdateNodeMatrices();
        KaMatrix pose;
        // The pose is taken before the break, because the call moves the enemy itself.
        s.form->GetBodyPartWorldMatrix(kE01PartHips, &pose);
        // Were the hips at height 0, the ground check below would pass even if the height were
        // copied.
        ASSERT_GT(std::fabs(pose.m[13]), 0.5f) << "the hips stand above the ground";
        s.form->OnBrokenIntoFragments();
        KaVector position;
        s.enemy->GetPathPosition(&position);
        EXPECT_NEAR(position.x, pose.m[12], 1e-5f);
        EXPECT_NEAR(position.y, 0.0f, 1e-5f) << "on the ground";
        EXPECT_NEAR(position.z, pose.m[14], 1e-5f);
        SceneNodeRotation angles;
        s.enemy->GetPathAngles(&angles);
        // Going through a matrix and back costs some rounding, so 2 units are allowed, about 0.01
        // degrees.
        EXPECT_NEAR(angles.y, 0x2000, 2) << "the hips' yaw";
        EXPECT_EQ(s.form->GetBaseSlot(0).motion, SoldierMotionAt(182));
        // The flag picks the clock of the dead motion: with it on the slot runs on SpeederGS, with
        // it off on SpeederNOGS.
        EXPECT_EQ(s.form->GetBaseSlot(0).timeSource,
                  gameSpeed ? static_cast<Speeder*>(SpeederGS::Instance()) : SpeederNOGS::GetInstance());
        EXPECT_EQ(s.form->GetState(), EFS_TRANSFORM_DEAD);
        EXPECT_FLOAT_EQ(s.form->GetFadeOutTimer(), 0.0f);
        // The setting is global and would reach the tests that follow, so it is switched off
        // again.
        GmMgr_SetSpeedAffectsHurtDeadMotion(false);
    }
}

class SoldierWeaponTest : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        scene = std::make_unique<SoldierScene>(GetParam());
        ASSERT_NE(scene->form, nullptr);
        form = scene->form;
        form->SetWeapon(&weapon);
        // The script supplies its own EnemyIgnoreDamage, which stores the frames it is given.
        // IGNORED starts at -1, so that value still there later means the form never called it.
        scene->Script(
            "ENEMY_E01_PERFORM_HURT_IGNORE_AFTER_ATTACK = 30 ENEMY_E01_DAMAGE_IGNORE_AFTER_ATTACK = 25 "
            "SNIPE_IS_ENABLE = false IGNORED = -1 "
            "function EnemyIgnoreDamage(id, frames) IGNORED = frames end");
        AttackMarkInfo info;
        info.type = 1;
        info.hp = 10.0f;
        form->CreateAttackMark(2, info, 0.0f);
    }
    void TearDown() override {
        // The weapon is a member of the fixture, so the form lets go of it before the scene is
        // taken down. The check covers a setup that failed before the form was found.
        if (form != nullptr) form->SetWeapon(nullptr);
    }
    bool HeadCoverHidden() const {
        KaMatrix m;
        form->GetNodeMatrix(&m, 13, 0);
        // All three diagonal entries must be 0; that is how a node is scaled away to nothing while
        // it stays in the skeleton.
        return m.m[0] == 0.0f && m.m[5] == 0.0f && m.m[10] == 0.0f;
    }
    bool E03() const { return GetParam() == ENEMY_FORM_TYPE_E03; }

    testsupport::RecordingWeapon weapon;
    std::unique_ptr<SoldierScene> scene;
    EnemyForm_E01* form = nullptr;
};

TEST_P(SoldierWeaponTest, AttackFiresOnlyInTheAttackStates) {
    // The other states come first, while the counters are still untouched: a shot would leave the
    // mark's flag, the hurt block and the E03's hidden cover behind for the states after it.
    for (int32_t state = EFS_NONE; state <= EFS_IMPACT; ++state) {
        if (state >= EFS_ATTACK_IN && state <= EFS_ATTACK_OUT) continue;
        form->ForceState(state);
        form->Attack(3);
        EXPECT_EQ(weapon.attacks, 0) << state;
        EXPECT_EQ(form->GetAttackMark(2)->GetBorderTimeOverFlag(), 0) << state;
        EXPECT_TRUE(form->ShouldPlayHurt(1.0f)) << state << ": no hurt block outside attacks";
        EXPECT_FALSE(HeadCoverHidden()) << state;
        EXPECT_FLOAT_EQ(GetScriptGlobalNumber("IGNORED"), -1.0f) << state;
    }
    for (int32_t state : {EFS_ATTACK_IN, EFS_ATTACKING, EFS_ATTACK_OUT}) {
        const int32_t before = weapon.attacks;
        form->ForceState(state);
        form->Attack(3);
        EXPECT_EQ(weapon.attacks - before, 1) << state;
        EXPECT_EQ(weapon.lastKind, 0) << "the gun is fired with 0";
    }
    EXPECT_EQ(form->GetAttackMark(2)->GetBorderTimeOverFlag(), 1);
    EXPECT_FALSE(form->ShouldPlayHurt(1.0f)) << "hurts blocked after a shot";
    EXPECT_EQ(HeadCoverHidden(), E03());
    // The E03 asks the script to ignore damage for the 25 frames set above, while the E01 never
    // calls it and leaves -1.
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("IGNORED"), E03() ? 25.0f : -1.0f);
}

TEST_P(SoldierWeaponTest, ASniperKeepsItsHurtsAndTakesDamage) {
    scene->Script("SNIPE_IS_ENABLE = true");
    form->ForceState(EFS_ATTACKING);
    form->Attack(0);
    EXPECT_EQ(weapon.attacks, 1);
    EXPECT_TRUE(form->ShouldPlayHurt(1.0f));
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("IGNORED"), -1.0f);
}

// A start reaches the weapon at once and also leaves a request, while a stop in the moving state
// leaves a request and does not call the weapon. The stop also withdraws the start's request.
TEST_P(SoldierWeaponTest, FeignStartAndStopLeaveRequestsExceptAStopInStateZero) {
    form->StartFeignAttack();
    EXPECT_EQ(weapon.feignStarts, 1);
    EXPECT_TRUE(form->IsFeignStartRequested());
    EXPECT_FALSE(form->IsFeignStopRequested());
    EXPECT_TRUE(form->IsFeignAttackActive());
    EXPECT_EQ(HeadCoverHidden(), E03());

    form->StopFeignAttack();
    EXPECT_EQ(weapon.feignStops, 0) << "the behaviour ends it";
    EXPECT_FALSE(form->IsFeignStartRequested());
    EXPECT_TRUE(form->IsFeignStopRequested());
    EXPECT_FALSE(form->IsFeignAttackActive());

    // The feign attack is started again so that the stop in state 0 has something to end; the
    // weapon's count of stops was 0 until then.
    form->StartFeignAttack();
    form->ForceState(EFS_NONE);
    form->StopFeignAttack();
    EXPECT_EQ(weapon.feignStops, 1) << "at once in state 0";
    EXPECT_FALSE(form->IsFeignAttackActive());
}

INSTANTIATE_TEST_SUITE_P(Soldiers, SoldierWeaponTest, ::testing::ValuesIn(kTypes));

TEST(E01Form, DrawHooksSwapTheMaterialOfMarkedScarsOnly) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    s.form->MarkScar(30);
    // Three different materials keep the sources apart: 4 is the submesh's own, 6 the one in the
    // draw state and 7 the one before it.
    XwSubMesh sub{};
    sub.m_Material = 4;
    struct Case {
        int32_t mesh;
        uint32_t enable, options;
        int32_t material, second;
    };
    // A marked scar keeps option bit 0 and gains bit 9, which makes 0x001 into 0x201, and its
    // m_Unused becomes 1. The mesh 12 row shows a hook that changes none of the four, as 9, 0x001,
    // 6 and 7 are the values put in.
    const Case cases[] = {
        {30, 1u, 0x201u, 12, 7},  // marked: the scarred material
        {25, 0u, 0x001u, 4, -1},  // unmarked: its own material, applied anew
        {12, 9u, 0x001u, 6, 7},   // not a scar mesh: left alone
    };
    for (const Case& c : cases) {
        XwDrawState draw{};
        draw.m_SubMesh = c.mesh;
        draw.m_Material = 6;
        draw.m_PrevMaterial = 7;
        draw.m_DrawOptions = 0x1u;
        draw.m_Unused = 9u;
        EXPECT_EQ(EnemyForm_E01::ScarDrawHook(s.form, nullptr, &sub, &draw), 1);
        EXPECT_EQ(draw.m_Unused, c.enable) << c.mesh;
        EXPECT_EQ(draw.m_DrawOptions, c.options) << c.mesh;
        EXPECT_EQ(draw.m_Material, c.material) << c.mesh;
        EXPECT_EQ(draw.m_PrevMaterial, c.second) << c.mesh;
        EXPECT_EQ(EnemyForm_E01::ScarRestoreHook(s.form, nullptr, &sub, &draw), 1);
        EXPECT_EQ(draw.m_Unused, 0u);
        EXPECT_EQ(draw.m_DrawOptions, 0x1u);
        // The restore has cleared bit 9 again, and it sets the submesh's material 4, not the 6 the
        // draw state began with.
        EXPECT_EQ(draw.m_Material, 4);
    }
}

TEST(E01Form, ScriptControlsReachTheRealFormsAndNoLiveEnemyChangesNothing) {
    for (int32_t type : kTypes) {
        SoldierScene s(type);
        ASSERT_NE(s.form, nullptr);
        E01Form_SetThrowPivotPoint(1, 1.5f, -2.0f, 3.25f);
        EXPECT_FLOAT_EQ(s.form->GetThrowPivot()[0], 1.5f) << type;
        EXPECT_FLOAT_EQ(s.form->GetThrowPivot()[1], -2.0f);
        EXPECT_FLOAT_EQ(s.form->GetThrowPivot()[2], 3.25f);
        E01Form_EnableRagdoll(1, true, 7.5f, 250.0f);
        EXPECT_FLOAT_EQ(s.form->GetRagdollMass(), 7.5f);
        EXPECT_FLOAT_EQ(s.form->GetScriptBreakingThreshold(), 250.0f);
        E01Form_SetThrowPivotPoint(2, 9.0f, 9.0f, 9.0f);
        E01Form_EnableRagdoll(2, true, 1.0f, 1.0f);
        EXPECT_FLOAT_EQ(s.form->GetThrowPivot()[0], 1.5f) << "id 2 names no enemy";
        EXPECT_FLOAT_EQ(s.form->GetRagdollMass(), 7.5f);
    }
}

TEST(E01Form, PostMainCopiesTheLookOntoADetachedHead) {
    // A soldier whose detached head is the test's entity.
    class HeadedSoldier : public EnemyForm_E01 {
    public:
        HeadedSoldier(Enemy* enemy, EntityObj* head) : EnemyForm_E01(enemy) { m_RagdollHead = head; }
        // The head lives on the test's stack. This body runs before the base destructor, so the
        // base finds no head to let go of.
        ~HeadedSoldier() override { m_RagdollHead = nullptr; }
    };
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    // Declared before the soldier, so it outlives the soldier that points to it.
    EntityObj head(nullptr, 0, "");
    HeadedSoldier soldier(nullptr, &head);
    soldier.SetVisible(0);
    soldier.SetAlpha(0.25f);
    soldier.SetColor(0.5f, 0.25f, 0.125f);
    soldier.SetLayerOverride(1, 40);
    soldier.PostMain();
    EXPECT_EQ(head.IsVisible(), 0);
    EXPECT_FLOAT_EQ(head.GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(head.GetColor()[1], 0.25f);
    EXPECT_EQ(head.GetLayerOverride(), 1);
    EXPECT_EQ(head.GetLayerOverrideValue(), 40);
}

}  // namespace

namespace {

EnemyForm* MakeNothing(Enemy* /*owner*/) {
    return nullptr;
}

TEST(E01Form, TheFactoryKeepsBothSoldiersAndFixturesPutThemBack) {
    EnemyFormFactory* factory = EnemyFormFactory::GetInstance();
    EXPECT_EQ(factory->GetConstructor(ENEMY_FORM_TYPE_E01), &EnemyForm_E01_Create);
    EXPECT_EQ(factory->GetConstructor(ENEMY_FORM_TYPE_E03), &EnemyForm_E03_Create);
    // The second swap replaces MakeNothing with null, which leaves the type unregistered. The
    // restore must bring back the constructor saved by the first swap, not MakeNothing, which is
    // what the second swap found.
    testsupport::SwapFormConstructor(ENEMY_FORM_TYPE_E01, &MakeNothing);
    testsupport::SwapFormConstructor(ENEMY_FORM_TYPE_E01, nullptr);
    EXPECT_FALSE(factory->IsRegistered(ENEMY_FORM_TYPE_E01));
    testsupport::RestoreFormConstructor(ENEMY_FORM_TYPE_E01);
    EXPECT_EQ(factory->GetConstructor(ENEMY_FORM_TYPE_E01), &EnemyForm_E01_Create) << "the first one kept";
    // The E03 entry is emptied and both register functions are run: they must fill an empty entry
    // as well as one already filled, and they leave both entries as the test found them.
    factory->Register(ENEMY_FORM_TYPE_E03, nullptr);
    EnemyForm_E03_Register();
    EnemyForm_E01_Register();
    EXPECT_EQ(factory->GetConstructor(ENEMY_FORM_TYPE_E03), &EnemyForm_E03_Create);
    EXPECT_EQ(factory->GetConstructor(ENEMY_FORM_TYPE_E01), &EnemyForm_E01_Create);
}

}  // namespace
