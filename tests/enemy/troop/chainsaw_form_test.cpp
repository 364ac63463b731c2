// The chainsaw actors and the allied E08P: members, blade spin, spark-only shots, the
// Tempestcrasher member's mark and wave reactions; the E08P's volumes, gun and empty reactions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "datakit/bank_writer.h"
#include "datakit/cue_sheet_bank.h"
#include "datakit/cue_sheet_writer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_mgr.h"
#include "enemy/troop/chainsaw_form.h"
#include "enemy/troop/e08p_form.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "game/script_globals.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "script/constants/script_constant_data.h"
#include "script/constants/script_constants_install.h"
#include "support/enemy/flyer_bench.h"
#include "vfx/effect/plix_effect.h"

using testsupport::EffectsUnder;
using testsupport::FlyerBench;
using testsupport::FlyerBenchOptions;

namespace {

// Taken as a float so that the wrap at 2 * kSawPi in the spin test is computed in the same
// precision as the angles it is compared with.
constexpr float kSawPi = std::numbers::pi_v<float>;

// Restores the game speed a test changed.
struct GameSpeedScope {
    // The destructor puts back 1.0, not the speed found on entry, so a scope belongs around code
    // that otherwise runs at normal speed, and nested scopes would not return to the outer one's
    // value.
    explicit GameSpeedScope(float speed) { GameSpeed = speed; }
    ~GameSpeedScope() { GameSpeed = 1.0f; }
};

// Every live effect below a node, at any depth.
void CollectEffects(::SceneNode* node, std::vector<PlixEffect*>* out) {
    // The node itself is not looked at, only what hangs below it. A dead child is dropped together
    // with its whole subtree, and a parent's effect is listed before those of its children.
    node->ForEachLinkedChild([out](::SceneNode* child) {
        if (child->IsDead()) return;
        if (auto* effect = dynamic_cast<PlixEffect*>(child->GetObject())) out->push_back(effect);
        CollectEffects(child, out);
    });
}

// The test parameter is the enemy type id, which the bench uses to spawn the form, so each test
// here runs once for each id listed in the INSTANTIATE_TEST_SUITE_P below.
class ChainsawTest : public ::testing::TestWithParam<int32_t> {
protected:
    // Gives null when the bench's form is of another class. Only the first test asserts against
    // that; the others dereference the result directly.
    EnemyForm_ChainsawActor* Form() { return dynamic_cast<EnemyForm_ChainsawActor*>(bench.form); }
    // A shot delivered to the part's collision at a point `distance` in front of the camera.
    void Shoot(int32_t part, float distance) {
        // The shot takes the route body, owning CollisionObj, hit delegates, so the form's own hit
        // handler answers it. A part without a body makes at() throw, and a failed ASSERT in here
        // leaves only this helper, not the calling test.
        RigidBody* body = Form()->GetPartBodies().at(part);
        auto* collision = dynamic_cast<CollisionObj*>(GetGrabableOwner(body));
        ASSERT_NE(collision, nullptr);
        Contact contact{};
        contact.secondBody = body;
        // The bench camera stands at z = 10 and looks towards smaller z, so a distance of 30 puts
        // the hit at z = 10 - 30 = -20.
        contact.point = D3DXVECTOR3(0.0f, 0.0f, 10.0f - distance);
        contact.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        ShotRecord shot = testsupport::BenchShot(0, 80.0f);
        collision->CallHitDelegates(RAYCAST_TYPE_PLAYER, contact, &shot);
    }
    std::vector<PlixEffect*> AllEffects() {
        std::vector<PlixEffect*> found;
        CollectEffects(SceneMgr_GetRootNode(), &found);
        return found;
    }

    FlyerBench bench{FlyerBenchOptions{GetParam(), 500.0f, ""}};
};

TEST_P(ChainsawTest, MemberNotKillableWithItsTwoVolumes) {
    ASSERT_NE(Form(), nullptr);
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(GetParam()));
    EXPECT_EQ(Form()->GetTypeId(), GetParam());
    EXPECT_FALSE(bench.enemy->IsKillable());
    // This is where the members differ: the Tempestcrasher saw alone reports that energy waves can
    // damage it, although none of the three is killable.
    EXPECT_EQ(bench.enemy->IsEnergyWaveDamageable(), GetParam() == kTempestcrasherChainsawTypeId);
    const auto& bodies = Form()->GetPartBodies();
    ASSERT_EQ(bodies.size(), 2u);
    auto* root = dynamic_cast<CylinderShape*>(bodies.at(524)->GetShape());
    auto* centre = dynamic_cast<CylinderShape*>(bodies.at(526)->GetShape());
    ASSERT_NE(root, nullptr);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(Form()->GetBodyPartNode(524), 1);
    EXPECT_EQ(Form()->GetBodyPartNode(526), 2);
    EXPECT_FLOAT_EQ(root->GetRadius(), 0.38f);
    EXPECT_FLOAT_EQ(centre->GetRadius(), 1.4f);
    // A transform request must leave the state at EFS_NONE, and no action motion is handed out, so
    // callers have to cope with the null.
    Form()->TransformOut(0);
    EXPECT_EQ(Form()->GetState(), enemy::EFS_NONE);
    EXPECT_EQ(Form()->GetActionMotion(0, 1.0f, 0, 0), nullptr);
}

TEST_P(ChainsawTest, BladeSpinsWithTheGameSpeed) {
    const float start = Form()->GetBladeAngle();
    bench.Frame();
    // The blade turns 4.2236967 radians, about 242 degrees, in a full-speed frame, and the angle
    // is kept below one turn. From 0, a full frame gives 4.2237 and a half-speed frame adds
    // 2.1118; the sum 6.3355 wraps to 0.0524.
    const float full = std::fmod(start + 4.2236967f, 2.0f * kSawPi);
    EXPECT_NEAR(Form()->GetBladeAngle(), full, 1e-4f);
    {
        GameSpeedScope slow(0.5f);
        bench.Frame();
    }
    EXPECT_NEAR(Form()->GetBladeAngle(), std::fmod(full + 0.5f * 4.2236967f, 2.0f * kSawPi), 1e-4f)
        << "half the step at half speed";
    KaMatrix blade;
    Form()->GetNodeMatrix(&blade, 2, 0);
    // Elements 5 and 6 are the y and z entries of the matrix's second row, where a turn about the
    // x axis puts the cosine and the sine. This ties the stored angle to the matrix of node 2, the
    // one that carries part 526.
    EXPECT_NEAR(blade.m[5], std::cos(Form()->GetBladeAngle()), 1e-4f);
    EXPECT_NEAR(blade.m[6], std::sin(Form()->GetBladeAngle()), 1e-4f);
}

TEST_P(ChainsawTest, ShotsMakeRealTimeSparksOnlyWithoutDamageOrSound) {
    // Sounds from the set-up are dropped first, so that the empty list below speaks for the shot
    // alone.
    bench.sounds.plays.clear();
    const size_t before = AllEffects().size();
    Shoot(526, 30.0f);
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 500.0f);
    EXPECT_TRUE(bench.sounds.plays.empty()) << "no hit sound";
    const auto effects = AllEffects();
    ASSERT_EQ(effects.size(), before + 1);
    // back() is the last effect of the tree walk, so this relies on the spark coming after
    // whatever effects were there before the shot.
    PlixEffect* spark = effects.back();
    EXPECT_EQ(spark->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_EQ(spark->GetDrawLayer(), 11);
    // Two more frames give a queued hit sound the time to come out, which the check right after
    // the shot could not notice.
    bench.Frames(2);
    EXPECT_TRUE(bench.sounds.plays.empty()) << "no delayed sound either";
}

INSTANTIATE_TEST_SUITE_P(Members, ChainsawTest,
                         ::testing::Values(kVoidShriekChainsawTypeId, kAerolisChainsawTypeId,
                                           kTempestcrasherChainsawTypeId));

// Behind the bench's camera (at z = 10, looking at the origin) a saw is outside the view: only
// the Tempestcrasher member, which takes waves without a view check, is reached by a shock wave.
TEST_P(ChainsawTest, ShockWaveReachesOnlyTheTempestcrasherSawOutsideTheView) {
    constexpr int32_t kShockWave = 2, kMissileWave = 1;
    const bool tempestcrasher = GetParam() == kTempestcrasherChainsawTypeId;
    ASSERT_TRUE(bench.enemy->IsInCameraView()) << "at the origin the saw is in view";
    // z = 60 lies 50 behind the camera, which faces the origin from z = 10.
    bench.enemy->SetPosition(KaVector{0.0f, 0.0f, 60.0f, 1.0f});
    bench.Frame();
    ASSERT_FALSE(bench.enemy->IsInCameraView());
    EXPECT_EQ(EnemyMgr::WaveReaches(*bench.enemy, kShockWave), tempestcrasher);
    EXPECT_EQ(EnemyMgr::WaveReaches(*bench.enemy, kMissileWave), tempestcrasher);
    // Turning the view check on takes away the Tempestcrasher saw's exception, so the same wave at
    // the same place no longer reaches it. For the other two members the answer was false already.
    bench.enemy->SetViewCheck(1);
    EXPECT_FALSE(EnemyMgr::WaveReaches(*bench.enemy, kShockWave)) << "with the view check the view decides";
}

TEST(ChainsawSparkTest, SmallNearElseByTheRandomDraw) {
    struct Case {
        // The cases sit on both sides of each limit. Below 6.5 the draw is ignored and the effect
        // is 251; 6.5 itself already counts as far. From there a draw of 0 to 33 gives 244, 34 to
        // 66 gives 250 and 67 to 99 gives 252.
        float distance;
        int32_t r, effect;
    } cases[] = {{6.4f, 99, 251}, {6.5f, 0, 244}, {20.0f, 33, 244}, {20.0f, 34, 250},
                 {20.0f, 66, 250}, {20.0f, 67, 252}, {20.0f, 99, 252}};
    for (const Case& c : cases) EXPECT_EQ(ChainsawSparkEffect(c.distance, c.r), c.effect) << c.distance << " " << c.r;
}

class TempestcrasherChainsawTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use Form()
    // without checking it again.
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_TEMPESTCRASHER_CHAINSAW* Form() { return dynamic_cast<EnemyForm_TEMPESTCRASHER_CHAINSAW*>(bench.form); }
    // The caller passes a new wave id with each hit, so that no hit can be taken for a repeat of
    // an earlier one. The last argument arrives as a bool: any nonzero reaction means true.
    void Wave(int32_t waveId, int32_t reaction) {
        const float direction[3] = {0.0f, 0.0f, -1.0f};
        bench.enemy->HitByExplosionWave(0, direction, 2, 500.0f, 1.0f, waveId, reaction != 0);
    }
    // The mark is created through the form and then looked up by its part, so the pointer belongs
    // to the form's bookkeeping and may be null; the tests assert it before use.
    AttackMark* Mark(int32_t part, float hp) {
        AttackMarkInfo info;
        info.hp = hp;
        Form()->CreateAttackMark(part, info, 0.0f);
        return Form()->GetAttackMark(part);
    }

    FlyerBench bench{FlyerBenchOptions{kTempestcrasherChainsawTypeId, 500.0f,
                                       "SND_SE_BCEV_ZEZ2_ST3_CB_03_P3R_CHAINSAW = 17 "
                                       "SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_01_P1R_ATTACK_03 = 65600 "
                                       "ENEMY_TEMPESTCRASHER_CHAINSAW_HIT_BY_ENERGY_WAVE_PERCENT = 50"}};
};

TEST_F(TempestcrasherChainsawTest, DefeatedMarkPlaysTheTwoSoundsOnly) {
    // The script callback does nothing but set a global. If that global is still nil at the end,
    // the defeat never called it.
    bench.Script("function VoidShriek_OnAttackMarkDefeated(p) CHAINSAW_CALLED = 1 end");
    AttackMark* mark = Mark(526, 5.0f);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    // The count is taken after a frame with the mark in place, so effects that the mark itself
    // shows are part of the baseline and not mistaken for an explosion.
    const size_t effects = EffectsUnder(Form()->GetFormNode()).size();
    bench.sounds.plays.clear();
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    // 10 damage against the mark's 5 hit points defeats it with this one shot.
    shot.damage = 10.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_TRUE(mark->IsDefeated());
    ASSERT_EQ(bench.sounds.plays.size(), 2u);
    EXPECT_EQ(bench.sounds.plays[0].sound, 17);
    EXPECT_FLOAT_EQ(bench.sounds.plays[0].volume, 1.6f);
    EXPECT_EQ(bench.sounds.plays[1].sound, 65600);
    EXPECT_FLOAT_EQ(bench.sounds.plays[1].volume, 1.0f);
    EXPECT_EQ(EffectsUnder(Form()->GetFormNode()).size(), effects) << "no explosion";
    EXPECT_TRUE(IsScriptGlobalNil("CHAINSAW_CALLED")) << "no callback";
}

TEST_F(TempestcrasherChainsawTest, WavesWearMarksAndADefeatOpensTheShockWave) {
    bench.shockWave.Set(true);
    // With no mark to wear down, a wave only stores its reaction value and must not report a
    // broken mark.
    Wave(1, 0);
    EXPECT_EQ(Form()->GetWaveReaction(), 0) << "no marks: only the flag";
    EXPECT_EQ(bench.MarkBroken(), 0);
    AttackMark* mark = Mark(524, 100.0f);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    Wave(2, 1);
    EXPECT_EQ(Form()->GetWaveReaction(), 1);
    // The script sets 50 percent: the first wave takes 50 of 100, the next one the other 50. The
    // share is of the full hit points, since half of the remainder would leave 25 and the mark
    // would survive the second wave.
    EXPECT_NEAR(mark->GetHitPoints(), 50.0f, 1e-3f);
    EXPECT_EQ(bench.MarkBroken(), 0);
    Wave(3, 1);
    EXPECT_TRUE(mark->IsDefeated());
    EXPECT_EQ(bench.MarkBroken(), 1);
    // Both waves are spent on the mark; the enemy's own 500 hit points stay whole even when the
    // mark falls.
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 500.0f);
}

// A sound-effect bank whose sheet holds cues 0 to 2, cue 2 under the name `cue2`.
std::vector<uint8_t> ThreeCueBank(const char* cue2) {
    testsupport::CueSheetSpec sheet;
    for (uint32_t id = 0; id < 3; ++id) {
        // Each call builds a whole sheet, of which only the first cue is kept and then renamed.
        // With "X" as the argument the names are cue0, cue1 and X.
        sheet.cues.push_back(testsupport::ConstantCueSheet(id, 100, 8).cues[0]);
        sheet.cues.back().name = id == 2 ? cue2 : "cue" + std::to_string(id);
    }
    return testsupport::BankImage(
               testsupport::CueSheetBankLists(testsupport::BuildCueBlock(testsupport::BuildCueSheet(sheet))))
        .bytes();
}

// Reader callback for ScriptConstantLists_Build. For a bank other than these two it returns false
// and leaves the byte vector untouched; the context pointer is not used.
bool ReadChainsawSoundBank(const char* bank, std::vector<uint8_t>* bytes, void*) {
    // The sheets name the cues by the first characters their name field holds.
    if (std::string(bank) == "se_bcev") *bytes = ThreeCueBank("ZEZ2_ST3_CB_03_");
    else if (std::string(bank) == "se_bossattack") *bytes = ThreeCueBank("ZEZ2_ST4_BOS_01");
    else return false;
    return true;
}

// The two cues come from the sound-effect banks' sheets, as a stage script sees them.
TEST(TempestcrasherChainsawCues, ADefeatedMarkPlaysBothNamedCues) {
    FlyerBench bench{FlyerBenchOptions{kTempestcrasherChainsawTypeId, 500.0f, ""}};
    InstallScriptConstants(ScriptConstantLists_Build(&ReadChainsawSoundBank, nullptr));
    // Both names must exist as script globals before the mark falls; otherwise a wrong sound below
    // could not be told from a constant that was never installed.
    ASSERT_FALSE(IsScriptGlobalNil("SND_SE_BCEV_ZEZ2_ST3_CB_03_P3R_CHAINSAW"));
    ASSERT_FALSE(IsScriptGlobalNil("SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_01_P1R_ATTACK_03"));
    auto* form = dynamic_cast<EnemyForm_TEMPESTCRASHER_CHAINSAW*>(bench.form);
    ASSERT_NE(form, nullptr);
    AttackMarkInfo info;
    info.hp = 5.0f;
    form->CreateAttackMark(526, info, 0.0f);
    AttackMark* mark = form->GetAttackMark(526);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    bench.sounds.plays.clear();
    ShotHitInfo shot;
    shot.player = 0;
    shot.damage = 10.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, Contact{}, shot);
    ASSERT_TRUE(mark->IsDefeated());
    ASSERT_EQ(bench.sounds.plays.size(), 2u);
    // A sound number is the bank's index times 65536 plus the cue id, so cue 2 is 2 in the first
    // bank and 65538 in the second.
    EXPECT_EQ(bench.sounds.plays[0].sound, 0 * 65536 + 2) << "bcev, cue 2";
    EXPECT_FLOAT_EQ(bench.sounds.plays[0].volume, 1.6f);
    EXPECT_EQ(bench.sounds.plays[1].sound, 1 * 65536 + 2) << "bossattack, cue 2";
    EXPECT_FLOAT_EQ(bench.sounds.plays[1].volume, 1.0f);
}

class E08PTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_E08P* Form() { return dynamic_cast<EnemyForm_E08P*>(bench.form); }
    FlyerBench bench{FlyerBenchOptions{kE08PTypeId, 300.0f, ""}};
};

TEST_F(E08PTest, NineVolumesAsTranscribed) {
    const auto& bodies = Form()->GetPartBodies();
    ASSERT_EQ(bodies.size(), 9u);
    // Four of the nine parts stand for the rest, with both shapes among them. Node and shape are
    // read from the live form, while the offset is read from the static part table.
    struct Row {
        int32_t part, node;
        bool box;
        float offset[3];
    } rows[] = {{2, 1, true, {0, 1.5f, 1.7f}},
                {BODY_PART_AIRCRAFT_RIGHT_ENGINE, 6, false, {-1.35f, 0.45f, -0.3f}},
                {BODY_PART_AIRCRAFT_LEFT_CANNON, 3, false, {0, 0, 4.5f}},
                {BODY_PART_AIRCRAFT_RIGHT_SUB_CANNON, 9, true, {-1.15f, 0, 0.5f}}};
    const EnemyForm_Humanoid_BodyPart& table = EnemyForm_E08P_BodyPart::Get();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        ASSERT_EQ(bodies.count(row.part), 1u);
        EXPECT_EQ(Form()->GetBodyPartNode(row.part), row.node);
        CollisionShape* shape = bodies.at(row.part)->GetShape();
        EXPECT_EQ(dynamic_cast<BoxShape*>(shape) != nullptr, row.box);
        // Both casts are checked, so a shape that is neither a box nor a cylinder fails as well.
        EXPECT_EQ(dynamic_cast<CylinderShape*>(shape) != nullptr, !row.box);
        for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(table.FindPart(row.part)->offset[i], row.offset[i]);
    }
}

TEST_F(E08PTest, NotKillableWithTheFriendlyGunAndEmptyReactions) {
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kE08PTypeId));
    // The literal 36 pins the id itself; comparing with the constant would still pass if the
    // constant changed.
    EXPECT_EQ(Form()->GetTypeId(), 36);
    EXPECT_NE(dynamic_cast<WeaponFriendlyLightGunE08*>(Form()->GetWeapon()), nullptr);
    EXPECT_FALSE(bench.enemy->IsKillable());
    RigidBody* body = Form()->GetPartBodies().at(BODY_PART_AIRCRAFT_BODY);
    auto* collision = dynamic_cast<CollisionObj*>(GetGrabableOwner(body));
    ASSERT_NE(collision, nullptr);
    Contact contact{};
    contact.secondBody = body;
    contact.point = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
    ShotRecord shot = testsupport::BenchShot(0, 120.0f);
    collision->CallHitDelegates(RAYCAST_TYPE_PLAYER, contact, &shot);
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 300.0f) << "shots never kill it";
    // The state is compared with its own earlier value, so the check holds whatever state the form
    // starts in: neither transform may move it.
    const int32_t state = Form()->GetState();
    Form()->TransformIn(0);
    Form()->TransformOut(0);
    EXPECT_EQ(Form()->GetState(), state);
    EXPECT_FLOAT_EQ(Form()->GetAttackInMotionLength(), 0.0f);
    EXPECT_FLOAT_EQ(Form()->GetAttackOutMotionLength(), 0.0f);
    EXPECT_EQ(Form()->GetActionMotion(1, 1.0f, 0, 0), nullptr);
    const size_t effects = EffectsUnder(SceneMgr_GetRootNode()).size();
    bench.sounds.plays.clear();
    Form()->Explode(0);
    EXPECT_EQ(EffectsUnder(SceneMgr_GetRootNode()).size(), effects);
    EXPECT_TRUE(bench.sounds.plays.empty()) << "explode does nothing";
    // Nothing is asserted after these frames; they show that the form can still be updated once
    // Explode has been called.
    bench.Frames(3);
}

}  // namespace
