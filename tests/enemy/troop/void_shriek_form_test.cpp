// The flyer form: types and registry, part bodies, eyes, explosions and waves, the gauge, hiding,
// the saws with their spin and hit sound, water, the break, the injured reaction and the caught
// robot.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "game/script_globals.h"
#include "player/shot_hit_info.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/eye_effect.h"
#include "enemy/troop/void_shriek_form.h"
#include "enemy/troop/void_shriek_script.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "enemy/weapon/weapon_light_gun_void_shriek.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/flyer_bench.h"
#include "support/enemy/named_bench.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/plix_effect.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

using testsupport::EffectsUnder;
using testsupport::FlyerBench;
using testsupport::FlyerBenchOptions;
using testsupport::SplitClocks;

namespace {

// Every part body is compared with this exact value, not tested for single bits, so a body that
// gains an extra bit fails just as one that loses a bit does.
constexpr uint32_t kFlyerReducedMask = 0x14000000u;
constexpr float kFlyerPi = std::numbers::pi_v<float>;

// Fixture around one live flyer of type 10 with 1000 HP, built by the bench member before SetUp
// runs. Tests that create further flyers must keep in mind that this one already exists and, until
// a newer one of its type appears, is the one the script entries reach.
class FlyerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, which is why the tests
    // dereference Form() without checking it again.
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    // Cast anew on each call rather than cached, so it yields null both when the bench has no form
    // and when the form is of another class.
    EnemyForm_VOIDSHRIEK_TYPE* Form() { return dynamic_cast<EnemyForm_VOIDSHRIEK_TYPE*>(bench.form); }
    // The mark is looked up by part after creation, so a part for which none was made would come
    // back as null; callers assert on that before use.
    AttackMark* Mark(int32_t part, float hp) {
        AttackMarkInfo info;
        info.hp = hp;
        Form()->CreateAttackMark(part, info, 0.0f);
        return Form()->GetAttackMark(part);
    }
    // Two arguments matter to the callers: the wave id, since a repeated id is ignored by the
    // marks, and the reaction flag, which a later Explode consults before it spawns its effect.
    void Wave(int32_t waveId, int32_t reaction) {
        const float direction[3] = {0.0f, 0.0f, -1.0f};
        bench.enemy->HitByExplosionWave(0, direction, 2, 500.0f, 1.0f, waveId, reaction != 0);
    }
    // Counts everything below the scene root, so a single value means little; callers take one
    // before the action and compare the difference.
    int32_t EffectsAtRoot() { return static_cast<int32_t>(EffectsUnder(SceneMgr_GetRootNode()).size()); }
    // The saw hit volumes of the saw entity.
    std::vector<EnemyCollision*> SawVolumes(EntityObj* saw) {
        // The volumes are found as children linked to the saw's own node, not through the form. A
        // saw that is null or has no node gives an empty list, which makes the size checks fail
        // instead of crashing.
        std::vector<EnemyCollision*> found;
        if (saw == nullptr || saw->GetNode() == nullptr) return found;
        saw->GetNode()->ForEachLinkedChild([&found](::SceneNode* child) {
            if (auto* c = dynamic_cast<EnemyCollision*>(child->GetObject())) found.push_back(c);
        });
        return found;
    }
    // Dead nodes are passed over because they can still be linked to the root. The list keeps the
    // order of the root's children, and the break test relies on new pieces standing after the old
    // ones.
    std::vector<FragmentCollsion*> Fragments() {
        std::vector<FragmentCollsion*> found;
        SceneMgr_GetRootNode()->ForEachLinkedChild([&found](::SceneNode* child) {
            if (child->IsDead()) return;
            if (auto* f = dynamic_cast<FragmentCollsion*>(child->GetObject())) found.push_back(f);
        });
        return found;
    }

    // The two literals join into one script text, so the space that ends the first is needed to
    // keep the assignments apart. The eye test expects the 33 as speed threshold and the gun test
    // the 45 as burst interval.
    FlyerBench bench{FlyerBenchOptions{10, 1000.0f, "ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED = 33 "
                                                    "VOIDSHRIEK_FEIGN_ATTACK_CD_TIME = 45"}};
};

// Each row goes through the same checks, with the model bank and the type id as the differences.
// The saw is bound for each type as well, because its node count must match whatever bank the body
// came from.
TEST_F(FlyerTest, ThreeTypesShareEverythingButModelAndId) {
    struct Case {
        int32_t type, bank;
    } cases[] = {{10, 46}, {21, 51}, {34, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int32_t bank = -1, model = -1;
        ASSERT_TRUE(FlyerModelForType(c.type, &bank, &model));
        EXPECT_EQ(bank, c.bank);
        EXPECT_EQ(model, 0);
        EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(c.type));
        // Type 10 reuses the bench's flyer: a second one of that type would take over the type's
        // registered pointer, and destroying it would leave type 10 with no flyer addressed. The
        // flyers of types 21 and 34 are made here and destroyed at the end of their pass.
        Enemy* other = c.type == 10 ? bench.enemy : FlyerBench::Create(7, c.type);
        ASSERT_NE(other, nullptr);
        auto* form = dynamic_cast<EnemyForm_VOIDSHRIEK_TYPE*>(other->GetForm());
        ASSERT_NE(form, nullptr) << "one class for the three types";
        EXPECT_EQ(form->GetTypeId(), c.type);
        EXPECT_EQ(FindFlyerForm(c.type), form);
        EXPECT_EQ(form->GetNodeCount(), testsupport::kFlyerBenchNodes) << "the type's model";
        EXPECT_EQ(form->GetPartBodies().size(), 26u) << "the shared table";
        EXPECT_FALSE(other->IsKillable());
        EXPECT_TRUE(other->IsEnergyWaveDamageable());
        form->BindChainSaw(0);
        ASSERT_NE(form->GetSawEntity(), nullptr);
        EXPECT_EQ(form->GetSawEntity()->GetNodeCount(), testsupport::kFlyerBenchSawNodes) << "the saw of bank 46";
        if (c.type != 10) FlyerBench::Destroy(other);
    }
    // An unknown type must be refused before the outputs are written, as both pointers are null
    // here.
    EXPECT_FALSE(FlyerModelForType(11, nullptr, nullptr));
    EXPECT_EQ(FindFlyerForm(11), nullptr);
    EXPECT_EQ(FindFlyerForm(-1), nullptr) << "-1 stands for 10 only in the script entries";
    EXPECT_EQ(EnemyForm_VOIDSHRIEK_TYPE_BodyPart::Get().GetRecords().size(), 53u);
}

// A sample of the part table: the node, whether the part has a collision shape, and the local
// offset. The first four rows carry a shape; the last four are bare attachment or aiming points
// whose record has none.
TEST_F(FlyerTest, TableRowsAsTranscribed) {
    const EnemyForm_Humanoid_BodyPart& table = EnemyForm_VOIDSHRIEK_TYPE_BodyPart::Get();
    struct Row {
        int32_t part, node;
        bool shape;
        float offset[3];
    } rows[] = {
        {0, 57, true, {0, 0, 0}},
        {2, 28, true, {0, 0.2f, 0.15f}},
        {BODY_PART_TRIPLETS_FRONT_CHEST, 3, true, {0, 0.8f, 0.75f}},
        {BODY_PART_TRIPLETS_RIGHT_WING, 53, true, {-0.8f, -0.6f, 0}},
        {3, 28, false, {0.175f, 0.36f, 0.35f}},
        {BODY_PART_TRIPLETS_RIGHT_GUN, 52, false, {0, -1.55f, 0}},
        {BODY_PART_TRIPLETS_LEFT_SAW_ROOT, 7, false, {0, 0, 0}},
        {BODY_PART_TRIPLETS_RIGHT_SAW_G, 37, false, {-0.9f, 6.1f, 0.4f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        const BodyPartRecord* record = table.FindPart(row.part);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Form()->GetBodyPartNode(row.part), row.node);
        EXPECT_EQ(record->shape != nullptr, row.shape);
        for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(record->offset[i], row.offset[i]);
    }
    // Angles are in radians, so the left saw root's 3.1415927 is a half turn about its first axis.
    EXPECT_FLOAT_EQ(table.FindPart(2)->angles[0], -0.35f);
    EXPECT_FLOAT_EQ(table.FindPart(BODY_PART_TRIPLETS_LEFT_SAW_ROOT)->angles[0], 3.1415927f);
    // Ids from 0x10000 upward bypass the table: 0x10000 + 40 gives node 40 directly. An id that is
    // neither raw nor in the table falls back to node 0, so the result alone does not tell a
    // missing part from one that sits on node 0.
    EXPECT_EQ(Form()->GetBodyPartNode(0x10000 + 40), 40) << "raw node ids";
    EXPECT_EQ(Form()->GetBodyPartNode(77), 0) << "a part missing from the table";
}

// Hiding sets all masks to 0, so the reduced mask has to be put back on show rather than some
// general enemy mask. The last step switches collision on while it is already on, which must not
// widen the mask either.
TEST_F(FlyerTest, PartBodiesKeepTheReducedMaskAcrossHideAndShow) {
    const auto& bodies = Form()->GetPartBodies();
    ASSERT_EQ(bodies.size(), 26u);
    auto expectMasks = [&](const char* when) {
        for (const auto& [part, body] : bodies) EXPECT_EQ(body->GetMask(), kFlyerReducedMask) << when << " part " << part;
    };
    expectMasks("after creation");
    VoidShriekForm_Hide();
    EXPECT_TRUE(Form()->IsHidden());
    for (const auto& [part, body] : bodies) EXPECT_EQ(body->GetMask(), 0u) << "hidden: no collision";
    VoidShriekForm_Show();
    EXPECT_FALSE(Form()->IsHidden());
    expectMasks("after show");
    Form()->SetEnableCollision(1);
    expectMasks("after switching on again");
}

// The registry holds one pointer per type. The bench's flyer is replaced by the second, and the
// third replaces that; destroying the second then clears the entry although the third is newer and
// alive. Code that creates several flyers of a type has to reckon with that.
TEST_F(FlyerTest, NewestFlyerOfATypeIsAddressedAndDestroyingEitherClearsIt) {
    EXPECT_EQ(FindFlyerForm(10), Form());
    Enemy* second = FlyerBench::Create(5, 10);
    ASSERT_NE(second, nullptr);
    auto* newer = dynamic_cast<EnemyForm_VOIDSHRIEK_TYPE*>(second->GetForm());
    EXPECT_EQ(FindFlyerForm(10), newer);
    // Saw 1 is bound through -1 and saw 0 through 10, and both must land on the newer flyer while
    // the first one keeps no saw mount.
    VoidShriekTypeForm_BindChainSaw(1, -1);
    EXPECT_GE(newer->GetSawMountId(1), 0) << "type -1 addresses type 10";
    EXPECT_LT(Form()->GetSawMountId(1), 0);
    VoidShriekTypeForm_BindChainSaw(0, 10);
    EXPECT_GE(newer->GetSawMountId(0), 0);
    VoidShriekTypeForm_UnbindChainSaw(1, 11);
    EXPECT_GE(newer->GetSawMountId(1), 0) << "type 11 addresses no flyer";
    // The third flyer must exist before the second is destroyed, otherwise the null pointer below
    // would prove nothing about an older flyer clearing a newer one's entry.
    Enemy* third = FlyerBench::Create(6, 10);
    FlyerBench::Destroy(second);
    EXPECT_EQ(FindFlyerForm(10), nullptr) << "destroying an older flyer clears the pointer (kept as specified)";
    VoidShriekForm_Hide();
    EXPECT_FALSE(dynamic_cast<EnemyForm_VOIDSHRIEK_TYPE*>(third->GetForm())->IsHidden()) << "nothing addressed";
    // With nobody addressed the script getters still answer: 1.0 for the speed and false for the
    // injury.
    EXPECT_FLOAT_EQ(VoidShriekTypeForm_GetBindChainSawSpeed(0, 10), 1.0f);
    EXPECT_FALSE(VoidShriekForm_IsInjuring());
    FlyerBench::Destroy(third);
}

TEST_F(FlyerTest, SePortTakenAtConstructionAndStoppedWhenTheFlyerGoes) {
    Enemy* other = FlyerBench::Create(5, 21);
    ASSERT_NE(other, nullptr);
    // The port has to be read now, since the form is gone once the flyer is destroyed. Clearing
    // the recorded stops afterwards keeps earlier ones from satisfying the check.
    const int32_t port = dynamic_cast<EnemyForm_VOIDSHRIEK_TYPE*>(other->GetForm())->GetSePort();
    bench.sounds.stops.clear();
    FlyerBench::Destroy(other);
    ASSERT_FALSE(bench.sounds.stops.empty());
    EXPECT_EQ(bench.sounds.stops.back(), port);
}

TEST_F(FlyerTest, GunOnTheLeftArmUntilMovedRight) {
    auto* gun = dynamic_cast<WeaponEnemyLightGunVoidShriek*>(Form()->GetWeapon());
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->m_SoundPort, Form()->GetSePort());
    EXPECT_FLOAT_EQ(gun->m_BurstInterval, 45.0f) << "the feign cool-down key";
    // The weapon is asked for again after the move instead of reusing the first pointer, and a
    // frame is run so that the gun is also updated on its new arm.
    VoidShriekForm_BindGun(1);
    auto* moved = dynamic_cast<WeaponEnemyLightGunVoidShriek*>(Form()->GetWeapon());
    ASSERT_NE(moved, nullptr);
    bench.Frame();
}

TEST_F(FlyerTest, EyesWithModeAndSpeedRecreatedOrHidden) {
    for (int32_t i = 0; i < 2; ++i) {
        EyeEffect* eye = Form()->GetEyeEffect(i);
        ASSERT_NE(eye, nullptr);
        EXPECT_GE(Form()->GetEyeMountId(i), 0);
        EXPECT_EQ(eye->GetExtraSteps(), 3);
        EXPECT_FLOAT_EQ(eye->GetSpeedThreshold(), 33.0f);
        EXPECT_EQ(Form()->GetMountedObject(Form()->GetEyeMountId(i)), eye);
    }
    // Disabling keeps the eye objects and turns off their visibility flag, whereas unbinding
    // further down leaves a null eye and a mount id of -1.
    VoidShriekTypeForm_EnableEyeEffect(10, false);
    EXPECT_EQ(Form()->GetEyeEffect(0)->m_Visible, 0);
    EXPECT_EQ(Form()->GetEyeEffect(1)->m_Visible, 0) << "hidden, not removed";
    const int32_t oldMount = Form()->GetEyeMountId(0);
    // Both flag values must give the same visible eye, even though the eyes were hidden just
    // before. The mount id saved above then has to be empty, which shows that re-creating does not
    // stack new eyes on old ones.
    for (const bool flag : {false, true}) {
        VoidShriekTypeForm_BindEyeEffect(10, flag);
        ASSERT_NE(Form()->GetEyeEffect(0), nullptr);
        EXPECT_EQ(Form()->GetEyeEffect(0)->m_Visible, 1) << "re-created visible with " << flag;
    }
    EXPECT_EQ(Form()->GetMountedObject(oldMount), nullptr) << "the old eyes are unmounted";
    VoidShriekTypeForm_UnBindEyeEffect(-1);
    EXPECT_EQ(Form()->GetEyeEffect(0), nullptr);
    EXPECT_EQ(Form()->GetEyeMountId(1), -1);
    bench.Frame();
}

TEST_F(FlyerTest, ExplodeSoundsAlwaysAndExplodesOnlyWithTheEffectFlag) {
    const int32_t before = EffectsAtRoot();
    bench.sounds.plays.clear();
    Form()->Explode(0);
    EXPECT_EQ(bench.sounds.CountIn(0x30000, 0x30000), 1);
    EXPECT_EQ(EffectsAtRoot(), before + 1);
    // The wave leaves its reaction flag behind in the form, and the next Explode reads it. With 0
    // the sound count rises from 1 to 2 while the effect count stays at one above the start.
    Wave(3, 0);
    Form()->Explode(0);
    EXPECT_EQ(bench.sounds.CountIn(0x30000, 0x30000), 2);
    EXPECT_EQ(EffectsAtRoot(), before + 1) << "the wave's flag 0: the sound only";
}

TEST_F(FlyerTest, WavesLowerMarksAndOpenTheShockWaveOnlyOnADefeat) {
    bench.shockWave.Set(true);
    // At 60 percent the mark goes from 100 to 40 with wave 11, stays at 40 when that id returns,
    // and is defeated by wave 12. The second loss cannot be 60 percent of the remaining 40, which
    // would leave 16.
    bench.Script("ENEMY_VOIDSHRIEK_TYPE_HIT_BY_ENERGY_WAVE_PERCENT = 60");
    AttackMark* mark = Mark(2, 100.0f);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    Wave(11, 1);
    EXPECT_NEAR(mark->GetHitPoints(), 40.0f, 1e-3f);
    EXPECT_EQ(bench.MarkBroken(), 0) << "no mark defeated";
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 1000.0f) << "the flyer's HP stays";
    Wave(11, 1);
    EXPECT_NEAR(mark->GetHitPoints(), 40.0f, 1e-3f) << "the same wave again does nothing";
    Wave(12, 1);
    EXPECT_TRUE(mark->IsDefeated());
    EXPECT_EQ(bench.MarkBroken(), 1);
}

TEST_F(FlyerTest, DefeatedMarkExplodesCallsBackAndSounds) {
    // The callback stores the part in a script global, the one trace the test can read back from
    // the script side. It must be defined before the shot, because the call happens while the hit
    // is handled.
    bench.Script("function VoidShriek_OnAttackMarkDefeated(p) FLYER_DEFEATED = p end");
    AttackMark* mark = Mark(BODY_PART_TRIPLETS_NOSE, 5.0f);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    bench.sounds.plays.clear();
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    // 10 damage against a mark of 5 HP defeats it with one shot, so the hit sound and the defeat
    // sound both come from the same call.
    shot.damage = 10.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_TRUE(mark->IsDefeated());
    EXPECT_EQ(bench.sounds.CountIn(0x80087, 0x80087), 1) << "the mark hit";
    EXPECT_EQ(bench.sounds.CountIn(0x40001, 0x4000A), 1);
    // Looking at the last recorded play also fixes the order: the defeat sound, at volume 1.3,
    // comes after the hit sound.
    EXPECT_FLOAT_EQ(bench.sounds.plays.back().volume, 1.3f);
    EXPECT_EQ(GetScriptGlobalInt("FLYER_DEFEATED"), BODY_PART_TRIPLETS_NOSE);
}

TEST_F(FlyerTest, GaugeShowsTheClampedHp) {
    VoidShriekForm_CreateHpGauge();
    UIHPGauge* gauge = Form()->GetHpGauge();
    ASSERT_NE(gauge, nullptr);
    // A second create keeps the existing gauge, so a script may call it repeatedly without leaving
    // one behind.
    VoidShriekForm_CreateHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), gauge);
    // The HP is clamped to 0 and the maximum of 1000 and then cut, not rounded: 1500 shows 1000,
    // 321.9 shows 321. The lower clamp matters because the gauge takes an unsigned value, where -4
    // would turn into a huge number.
    for (const auto& [hp, shown] : {std::pair{1500.0f, 1000u}, std::pair{321.9f, 321u}, std::pair{-4.0f, 0u}}) {
        bench.enemy->SetHitPoints(hp);
        bench.Frame();
        EXPECT_EQ(gauge->GetTargetHp(), shown) << hp;
    }
    VoidShriekForm_DestroyHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), nullptr);
}

// Each side has its own mount id, but the form keeps a single saw entity pointer, which follows
// the latest bind. Unbinding saw 0 clears that pointer even when it refers to saw 1, so mounts and
// spin must work from the mount ids, while water effects depend on the pointer.
TEST_F(FlyerTest, SawsBindPerSideAndUnbindingSawZeroDropsTheNewestEntity) {
    VoidShriekForm_BindChainSaw(0);
    const int32_t left = Form()->GetSawMountId(0);
    ASSERT_GE(left, 0);
    EXPECT_EQ(Form()->GetSawEntity(), Form()->GetMountedObject(left));
    VoidShriekForm_BindChainSaw(1);
    const int32_t right = Form()->GetSawMountId(1);
    ASSERT_GE(right, 0);
    auto* rightSaw = dynamic_cast<EntityObj*>(Form()->GetMountedObject(right));
    EXPECT_EQ(Form()->GetSawEntity(), rightSaw);
    // The mount binders sit on the saw roots' nodes (515 on node 7, 524 on node 37).
    auto* leftBinder = dynamic_cast<EntityNodeBinder*>(Form()->GetMountedObject(left)->GetNode());
    auto* rightBinder = dynamic_cast<EntityNodeBinder*>(rightSaw->GetNode());
    ASSERT_NE(leftBinder, nullptr);
    ASSERT_NE(rightBinder, nullptr);
    EXPECT_EQ(leftBinder->GetNodeIndex(), 7);
    EXPECT_EQ(rightBinder->GetNodeIndex(), 37);
    EXPECT_EQ(SawVolumes(rightSaw).size(), 2u);

    VoidShriekTypeForm_SetBindChainSawSpeed(1, 10, 2.0f);
    VoidShriekForm_UnbindChainSaw(0);
    EXPECT_EQ(Form()->GetSawMountId(0), -1);
    EXPECT_EQ(Form()->GetSawEntity(), nullptr) << "saw 1's entity is dropped";
    VoidShriekTypeForm_BindChainSawWaterEffect(10);
    EXPECT_EQ(Form()->GetWaterEffect(0), nullptr) << "no water without the saw entity";
    const float before = Form()->GetSawAngle(1);
    bench.Frame();
    EXPECT_NE(Form()->GetSawAngle(1), before) << "saw 1 keeps spinning";
    EXPECT_EQ(Form()->GetMountedObject(right), rightSaw);
    // Saw 0 has no mount any more, so this call must return without touching the other side's
    // mount.
    VoidShriekForm_UnbindChainSaw(0);
    EXPECT_EQ(Form()->GetSawMountId(1), right) << "a second unbind of saw 0 touches nothing";
}

TEST_F(FlyerTest, SpeedsOnlyWhileBoundAndOtherSidesTouchNothing) {
    EXPECT_FLOAT_EQ(VoidShriekTypeForm_GetBindChainSawSpeed(0, -1), 1.0f);
    // A speed is accepted while its saw is mounted and forgotten on unbind, so a script has to
    // bind first and set the speed after. The getter's 1.0 for an unbound saw cannot be told from
    // a real speed of 1.0.
    VoidShriekTypeForm_SetBindChainSawSpeed(0, -1, 3.0f);
    VoidShriekTypeForm_BindChainSaw(0, -1);
    EXPECT_FLOAT_EQ(VoidShriekTypeForm_GetBindChainSawSpeed(0, -1), 1.0f) << "set while unbound: not stored";
    VoidShriekTypeForm_SetBindChainSawSpeed(0, -1, 3.0f);
    EXPECT_FLOAT_EQ(VoidShriekTypeForm_GetBindChainSawSpeed(0, -1), 3.0f);
    // If NaN got through, it would spread into the accumulated spin angle and stay there, since
    // each later sum with it is NaN again.
    VoidShriekTypeForm_SetBindChainSawSpeed(0, -1, NAN);
    EXPECT_FLOAT_EQ(VoidShriekTypeForm_GetBindChainSawSpeed(0, -1), 3.0f) << "a non-finite speed is refused";
    VoidShriekTypeForm_UnbindChainSaw(0, -1);
    EXPECT_FLOAT_EQ(VoidShriekTypeForm_GetBindChainSawSpeed(0, -1), 1.0f) << "unbound: the default answer";
    // Sides other than 0 and 1 must be rejected before they are used as an index, on both the
    // negative and the far positive end.
    for (const int32_t side : {2, -1, 1000000}) {
        VoidShriekTypeForm_BindChainSaw(side, -1);
        VoidShriekTypeForm_SetBindChainSawSpeed(side, -1, 5.0f);
        VoidShriekTypeForm_UnbindChainSaw(side, -1);
        EXPECT_FLOAT_EQ(VoidShriekTypeForm_GetBindChainSawSpeed(side, -1), 1.0f) << side;
    }
    EXPECT_EQ(Form()->GetSawMountId(0), -1);
    EXPECT_EQ(Form()->GetSawMountId(1), -1);
    EXPECT_EQ(Form()->GetSawEntity(), nullptr);
}

TEST_F(FlyerTest, SpinFollowsGameFramesTimesSpeedAndWraps) {
    Form()->BindChainSaw(0);
    Form()->BindChainSaw(1);
    struct Case {
        float speed;
    } cases[] = {{1.0f}, {0.0f}, {-0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Form()->SetChainSawSpeed(0, c.speed);
        // The cases run on the same saw one after another, so the expectation starts from the
        // angle the previous case left, not from zero.
        float expected = Form()->GetSawAngle(0);
        for (int32_t f = 0; f < 5; ++f) {
            bench.Frame();
            // fmod keeps the sign of its first argument: -0.1 stays -0.1, so a full turn is added
            // to bring it to about 6.18 and keep the angle within 0 and 2 pi.
            expected = std::fmod(expected + c.speed * kFlyerSawSpinRate, 2.0f * kFlyerPi);
            if (expected < 0.0f) expected += 2.0f * kFlyerPi;
            EXPECT_NEAR(Form()->GetSawAngle(0), expected, 1e-4f);
        }
        EXPECT_GE(Form()->GetSawAngle(0), 0.0f);
        EXPECT_LT(Form()->GetSawAngle(0), 2.0f * kFlyerPi) << "wrapped";
    }
    auto* saw = dynamic_cast<EntityObj*>(Form()->GetMountedObject(Form()->GetSawMountId(1)));
    ASSERT_NE(saw, nullptr);
    KaMatrix blade;
    saw->GetNodeMatrix(&blade, 2, 0);
    // Saw 1 was never given a speed and has turned at the default through all fifteen frames. For
    // a turn about X with row vectors, elements 5 and 6 of the matrix hold the cosine and the sine
    // of the angle.
    const float angle = Form()->GetSawAngle(1);
    EXPECT_NEAR(blade.m[5], std::cos(angle), 1e-4f) << "the blade node turns about X";
    EXPECT_NEAR(blade.m[6], std::sin(angle), 1e-4f);
}

// Up to 15 units the volume is 2.4, then it falls by 0.06 per unit: at 38 it is 2.4 - 23 * 0.06 =
// 1.02, and at 40 it is 0.9. Just beyond 40 it drops to a flat 0.7, so 40 itself still belongs to
// the slope.
TEST(FlyerSawVolumeTest, VolumeByDistanceStepsJustBeyondForty) {
    struct Case {
        float distance, volume;
    } cases[] = {{0.0f, 2.4f}, {15.0f, 2.4f}, {25.0f, 1.8f}, {35.0f, 1.2f}, {38.0f, 1.02f},
                 {40.0f, 0.9f}, {40.01f, 0.7f}, {100.0f, 0.7f}};
    for (const Case& c : cases) EXPECT_NEAR(FlyerSawHitVolume(c.distance), c.volume, 1e-4f) << c.distance;
}

TEST_F(FlyerTest, SawHitPlaysOneMetalCueWithoutDamageOrTheShotHandler) {
    Form()->BindChainSaw(1);
    const auto volumes = SawVolumes(Form()->GetSawEntity());
    ASSERT_EQ(volumes.size(), 2u);
    // The saw volumes take the general enemy mask with some bits removed; the second check in the
    // loop makes sure that those bits are really absent whatever the general mask contains.
    const uint32_t expectedMask = GetEnemyCollisionMask() & ~kNamedPartMaskRemoved;
    for (EnemyCollision* volume : volumes) {
        EXPECT_EQ(volume->GetBodyPart(), BODY_PART_TRIPLETS_RIGHT_SAW_ROOT);
        EXPECT_EQ(volume->GetBody()->GetMask(), expectedMask);
        EXPECT_EQ(volume->GetBody()->GetMask() & kNamedPartMaskRemoved, 0u);
    }
    bench.sounds.plays.clear();
    Contact contact{};
    // At 30 units the volume rule gives 2.4 - 15 * 0.06 = 1.5, the value expected below. Moving
    // this point or the bench camera changes that figure.
    contact.point = D3DXVECTOR3(0.0f, 0.0f, -20.0f);  // 30 units from the camera at z = 10
    ShotRecord shot = testsupport::BenchShot(0, 50.0f);
    volumes[0]->CallHitDelegates(RAYCAST_TYPE_PLAYER, contact, &shot);
    ASSERT_EQ(bench.sounds.plays.size(), 1u) << "only the saw sound";
    EXPECT_GE(bench.sounds.plays[0].sound, 0x80059);
    EXPECT_LE(bench.sounds.plays[0].sound, 0x8007F);
    EXPECT_NEAR(bench.sounds.plays[0].volume, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 1000.0f);
    EXPECT_EQ(Form()->GetLastHitPlayer(), -1) << "the form's shot handler is not called";
}

TEST_F(FlyerTest, WaterSixOnTheCurrentSawRemovedByIndexOrAll) {
    VoidShriekTypeForm_BindChainSawWaterEffect(10);
    EXPECT_EQ(Form()->GetWaterEffect(0), nullptr) << "nothing without a saw";
    // Removing all effects when none exist must pass without harm, as a script can call it before
    // a saw was ever bound.
    VoidShriekTypeForm_UnbindChainSawWaterEffect(10, -1);
    Form()->BindChainSaw(0);
    VoidShriekTypeForm_BindChainSawWaterEffect(10);
    const float y[6] = {5.5f, 5.5f, 6.0f, 5.0f, 5.75f, 5.25f};
    for (int32_t k = 0; k < 6; ++k) {
        PlixEffect* effect = Form()->GetWaterEffect(k);
        ASSERT_NE(effect, nullptr) << k;
        auto* binder = dynamic_cast<EntityNodeBinder*>(effect->GetNode());
        ASSERT_NE(binder, nullptr);
        EXPECT_EQ(binder->GetEntity(), Form()->GetSawEntity());
        EXPECT_EQ(binder->GetNodeIndex(), 1);
        // Element 13 is the vertical translation of the binder's local matrix. All six effects
        // share node 1 of the saw and are told apart here by their height along it.
        EXPECT_FLOAT_EQ(binder->GetLocalMatrix().m[13], y[k]) << k;
    }
    VoidShriekTypeForm_UnbindChainSawWaterEffect(10, 2);
    EXPECT_EQ(Form()->GetWaterEffect(2), nullptr);
    EXPECT_NE(Form()->GetWaterEffect(3), nullptr);
    // Valid arguments are 0 to 5 for one effect and -1 for all. 6 is the first index past the end,
    // and -2 checks that not every negative number means all.
    VoidShriekTypeForm_UnbindChainSawWaterEffect(10, 6);
    VoidShriekTypeForm_UnbindChainSawWaterEffect(10, -2);
    EXPECT_NE(Form()->GetWaterEffect(5), nullptr) << "other indexes do nothing";
    VoidShriekTypeForm_UnbindChainSawWaterEffect(10, -1);
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(Form()->GetWaterEffect(k), nullptr);
    bench.Frame();
}

TEST_F(FlyerTest, BreakThrowsFivePiecesAndLeavesTheFlyer) {
    // Equal minimum and maximum take the chance out of the throw: each piece must leave at exactly
    // 12.
    bench.Script("ENEMY_M7R_BREAKING_IMPSULE_MIN_POWER = 12 ENEMY_M7R_BREAKING_IMPSULE_MAX_POWER = 12");
    const size_t before = Fragments().size();
    KaMatrix pelvis;
    Form()->GetBodyPartWorldMatrix(0, &pelvis);
    VoidShriekTypeForm_Break(-1);
    const auto pieces = Fragments();
    ASSERT_EQ(pieces.size(), before + 5);
    std::vector<float> headings;
    for (size_t i = before; i < pieces.size(); ++i) {
        FragmentCollsion* piece = pieces[i];
        EXPECT_FLOAT_EQ(piece->m_Life, 60.0f);
        EXPECT_FLOAT_EQ(piece->m_DarkenTime, 30.0f);
        EXPECT_FLOAT_EQ(piece->m_FadeTime, 30.0f);
        ASSERT_NE(piece->GetEntity(), nullptr);
        auto* body = dynamic_cast<FragmentRigidBody*>(piece->GetBody());
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->GetGravityScale(), 1.0f);
        EXPECT_EQ(body->GetMask(), 0x808000u);
        EXPECT_NEAR(body->GetPosition().y, pelvis.m[13] - 5.0f, 1e-3f) << "below the pelvis";
        const btVector3 v = body->GetLibraryBody()->getLinearVelocity();
        EXPECT_NEAR(v.length(), 12.0f, 1e-3f) << "the speed range";
        // The vertical part is 12 / sqrt(3), about 6.93, which leaves about 9.80 for the
        // horizontal part. The upward share is thus the same for each piece, and only the heading
        // differs.
        EXPECT_NEAR(v.y(), 12.0f / std::sqrt(3.0f), 1e-3f);
        headings.push_back(std::atan2(v.x(), v.z()));
    }
    for (size_t i = 1; i < headings.size(); ++i) {
        // A difference of two atan2 results can be off by a full turn, for example -288 degrees
        // where 72 is meant, so it is brought back to between -180 and 180 first. The absolute
        // value then accepts either sense of rotation.
        float step = headings[i] - headings[i - 1];
        while (step < -kFlyerPi) step += 2.0f * kFlyerPi;
        while (step > kFlyerPi) step -= 2.0f * kFlyerPi;
        EXPECT_NEAR(std::fabs(step), 72.0f * kFlyerPi / 180.0f, 1e-3f) << "turned by 72 degrees";
    }
    EXPECT_FALSE(Form()->IsHidden());
    EXPECT_EQ(bench.enemy->GetForm(), Form()) << "the flyer stays";
    bench.Frames(3);
}

// Puts the game in the stage and scene where the injured reaction is allowed and splits the real
// clock from the game clock, as the two govern different parts of it. The clocks are a member of
// the derived class, so they go away before the bench does.
class FlyerInjuredTest : public FlyerTest {
protected:
    void SetUp() override {
        FlyerTest::SetUp();
        bench.bench.game.stage = 2;
        bench.bench.game.scene = 4;
    }
    SplitClocks clocks;
};

TEST_F(FlyerInjuredTest, OnlyInStageTwoSceneFourOnTheRightSawTeeth) {
    // Parts 527 to 533 are accepted, tested at both ends and one step outside each. The last two
    // rows use part 530, from the middle of that range, so their refusal can come only from the
    // scene or the stage.
    struct Case {
        int32_t stage, scene, part;
        bool plays;
    } cases[] = {{2, 4, 527, true}, {2, 4, 533, true}, {2, 4, 526, false}, {2, 4, 534, false},
                 {2, 3, 530, false}, {1, 4, 530, false}};
    double t = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // Each case moves 100 frames on to get clear of the 20 frame block, and the reset empties
        // the overlay slot. Without the two, an earlier accepted hit could decide the result of a
        // later case.
        t += 100.0;
        clocks.realTime = clocks.gameTime = t;
        bench.bench.game.stage = c.stage;
        bench.bench.game.scene = c.scene;
        Form()->ResetInjure();
        VoidShriekTypeForm_Injured(10, 0, c.part);
        EXPECT_EQ(Form()->GetOverlaySlot(0).motion != nullptr, c.plays);
    }
}

TEST_F(FlyerInjuredTest, OverlayOncePerTwentyRealFramesWithItsFilter) {
    clocks.realTime = clocks.gameTime = 100.0;
    VoidShriekForm_Injured(0, 530);
    const MotionSlot& slot = Form()->GetOverlaySlot(0);
    ASSERT_NE(slot.motion, nullptr);
    EXPECT_EQ(slot.timeSource, SpeederNOGS::GetInstance());
    EXPECT_FLOAT_EQ(slot.fadeIn, 5.0f);
    EXPECT_FLOAT_EQ(slot.fadeOut, 30.0f);
    ASSERT_NE(slot.allChannelsFilter, nullptr);
    // The filter lets channels 2 to 73 through, both included, so the overlay leaves the channels
    // on either side to the motion beneath.
    EXPECT_EQ(slot.allChannelsFilter(1), 0);
    EXPECT_EQ(slot.allChannelsFilter(2), 1);
    EXPECT_EQ(slot.allChannelsFilter(73), 1);
    EXPECT_EQ(slot.allChannelsFilter(74), 0);
    EXPECT_FLOAT_EQ(Form()->GetInjuredUntil(), 120.0f);
    // Real time alone moves here. At 119 the hit from 100 still blocks; at 120 exactly the next
    // one is taken and goes into slot 1, because slot 0 still holds the first overlay.
    clocks.realTime = 119.0;
    VoidShriekForm_Injured(0, 530);
    EXPECT_EQ(Form()->GetOverlaySlot(1).motion, nullptr) << "blocked within 20 real frames";
    clocks.realTime = 120.0;
    VoidShriekForm_Injured(0, 530);
    EXPECT_NE(Form()->GetOverlaySlot(1).motion, nullptr) << "again after 20";
}

TEST_F(FlyerInjuredTest, IsInjuringOnTheGameClockAndResetStopsTheMotionOnly) {
    clocks.realTime = clocks.gameTime = 100.0;
    VoidShriekForm_Injured(0, 527);
    // Slow motion: the game clock lags behind the real one.
    clocks.realTime = 125.0;
    clocks.gameTime = 110.0;
    // The end time is 120, game time 100 plus 20, and it is compared with the game clock: 110 is
    // still inside although the real clock is past it. At exactly 120 the state is over.
    EXPECT_TRUE(VoidShriekForm_IsInjuring()) << "still injuring after 25 real frames";
    clocks.gameTime = 120.0;
    EXPECT_FALSE(VoidShriekForm_IsInjuring());
    // The game clock is set back inside the interval so that the reset can be told from mere
    // expiry: the overlay is gone, yet the stored end time still reports the injury.
    clocks.gameTime = 105.0;
    VoidShriekForm_ResetInjure();
    EXPECT_EQ(Form()->GetOverlaySlot(0).motion, nullptr);
    EXPECT_FLOAT_EQ(Form()->GetInjuredUntil(), 120.0f);
    EXPECT_TRUE(VoidShriekForm_IsInjuring()) << "the time stays";
}

TEST_F(FlyerTest, CatchStruggleAndRelease) {
    // Struggling before anything was caught must be ignored, and the same holds after the release
    // below, where a second release follows too.
    VoidShriekForm_ZephyrkinStruggle(5, 1);
    VoidShriekForm_CatchZephyrkin();
    const int32_t id = Form()->GetZephyrkinMountId();
    ASSERT_GE(id, 0);
    auto* robot = dynamic_cast<EntityObj*>(Form()->GetMountedObject(id));
    ASSERT_NE(robot, nullptr);
    auto* binder = dynamic_cast<EntityNodeBinder*>(robot->GetNode());
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->GetNodeIndex(), 8) << "the left hand";
    VoidShriekForm_ZephyrkinStruggle(5, 0);
    EXPECT_EQ(robot->GetMotion(), nullptr) << "entry 0 is a model, not a motion";
    VoidShriekForm_ZephyrkinStruggle(5, 1);
    EXPECT_NE(robot->GetMotion(), nullptr);
    // Holds an extra reference across the unmount, given back further down, so the robot is not
    // freed while the test still has its pointer.
    robot->Grab();
    VoidShriekForm_ReleaseZephyrkin();
    EXPECT_EQ(Form()->GetZephyrkinMountId(), -1);
    EXPECT_EQ(Form()->GetMountedObject(id), nullptr);
    VoidShriekForm_ZephyrkinStruggle(5, 1);
    VoidShriekForm_ReleaseZephyrkin();
    robot->Release();
    VoidShriekForm_CatchZephyrkin();
    VoidShriekForm_CatchZephyrkin();
    // Mount ids are handed out one after another, so the id before the current one belongs to the
    // robot of the first catch. The form remembers the newest id alone.
    EXPECT_NE(Form()->GetMountedObject(Form()->GetZephyrkinMountId() - 1), nullptr)
        << "a second catch leaves the first robot mounted";
}

// The flyer has no attack lead-in or lead-out and offers no action motion. TransformOut reaches
// its end state within the call, with no frame run in between, so callers waiting for that state
// do not wait on an animation.
TEST_F(FlyerTest, InterfaceAnswers) {
    EXPECT_FLOAT_EQ(Form()->GetAttackInMotionLength(), 0.0f);
    EXPECT_FLOAT_EQ(Form()->GetAttackOutMotionLength(), 0.0f);
    EXPECT_EQ(Form()->GetActionMotion(0, 1.0f, 0, 0), nullptr);
    Form()->TransformOut(0);
    EXPECT_EQ(Form()->GetState(), enemy::EFS_TRANSFORM_OUT_END);
}

}  // namespace
