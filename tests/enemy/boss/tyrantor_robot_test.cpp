// The final boss robot: model and variant by the creation parameters, the decoy's flash and loom,
// the hurt table with its node filters, voices and clocks, the script's hurt parameters, the
// controllable marks, the small-effect flag, waves on the marks, the light-gun procedures and
// the gauges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "enemy/boss/tyrantor_boss_gauge.h"
#include "enemy/boss/tyrantor_bullet_light_gun.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_robot_form.h"
#include "enemy/boss/tyrantor_robot_script.h"
#include "enemy/boss/tyrantor_script.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_proc.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "player/shot_hit_info.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/named_bench.h"
#include "support/enemy/tyrantor_bench.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/plix_effect.h"

using testsupport::ObjectsBelow;
using testsupport::SplitClocks;
using testsupport::TyrantorBench;
using testsupport::TyrantorBenchOptions;

namespace {

// Type 17 creates the robot. The default script, one parameter of 0, gives the intact one; other
// scripts choose another variant.
TyrantorBenchOptions RobotOptions(const char* script = "EX_PARAM_NUM = 1 EX_PARAM1 = 0") {
    TyrantorBenchOptions options;
    options.type = 17;
    options.script = script;
    return options;
}

KaMotion* RobotMotion(int32_t index) {
    return DataMgr_GetNodeMotion(kTyrantorBank, index);
}

class TyrantorRobotTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Robot(), nullptr); }
    EnemyForm_TYRANTOR_ROBOT* Robot() { return bench.Robot(); }
    int32_t Sounds(int32_t id) { return bench.bench.rig.sounds.Count(id); }
    // Creates a mark of the given kind on a part and reads it back by that part. The hit points
    // are the requested value; tests that need the real ones ask the mark.
    AttackMark* Mark(int32_t part, int32_t kind, float hp) {
        AttackMarkInfo info;
        info.type = kind;
        info.hp = hp;
        Robot()->CreateAttackMark(part, info, 0.0f);
        return Robot()->GetAttackMark(part);
    }
    // Hits the mark directly, without a ray cast. The default point at z = -100 is 110 away from
    // the camera at z = 10, far outside the distance of 4 in which the break explosion is left
    // out.
    static void Shoot(AttackMark* mark, float damage, const D3DXVECTOR3& point = D3DXVECTOR3(0.0f, 0.0f, -100.0f)) {
        Contact contact{};
        contact.point = point;
        ShotHitInfo shot;
        shot.player = 0;
        shot.damage = damage;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    }
    // Searches the scene anew on each call, so bullets fired or removed in between are taken into
    // account.
    std::vector<BulletLightGun*> Bullets() {
        std::vector<BulletLightGun*> found;
        for (SceneObj* o : ObjectsBelow(SceneMgr_GetRootNode(),
                                        [](SceneObj* s) { return dynamic_cast<BulletLightGun*>(s) != nullptr; }))
            found.push_back(static_cast<BulletLightGun*>(o));
        return found;
    }
    TyrantorBench bench{RobotOptions()};
};

// The parameter counts only when EX_PARAM_NUM is 1: with 2 or 0 the variant is 0 and the model has
// 3 nodes. Variant 2 is the broken robot. The values 1e30 and 0/0 fit no int32_t and give variant
// -1 with the intact model.
TEST(TyrantorRobotCreation, ModelVariantAndPointerByTheCreationParameters) {
    struct Case {
        const char* script;
        int32_t variant;
        int32_t nodes;
        bool broken;
    } cases[] = {{"EX_PARAM_NUM = 1 EX_PARAM1 = 2", 2, 57, true},
                 {"EX_PARAM_NUM = 1 EX_PARAM1 = 0", 0, 51, false},
                 {"EX_PARAM_NUM = 1 EX_PARAM1 = 5", 5, 51, false},
                 {"EX_PARAM_NUM = 1 EX_PARAM1 = 1e30", -1, 51, false},
                 {"EX_PARAM_NUM = 1 EX_PARAM1 = 0/0", -1, 51, false},
                 {"EX_PARAM_NUM = 2 EX_PARAM1 = 2", 0, 3, false},
                 {"EX_PARAM_NUM = 0", 0, 3, false}};
    for (const Case& c : cases) {
        {
            // The bench lives only in this inner block, so that the checks after it see the
            // globals once the robot is destroyed.
            TyrantorBench bench(RobotOptions(c.script));
            EnemyForm_TYRANTOR_ROBOT* robot = bench.Robot();
            ASSERT_NE(robot, nullptr) << c.script;
            EXPECT_EQ(robot->GetTypeId(), 17);
            EXPECT_EQ(robot->GetVariant(), c.variant) << c.script;
            EXPECT_EQ(robot->GetNodeCount(), c.nodes) << c.script;
            // Exactly one of the two pointers is set. This is how the script functions for the
            // intact and the broken robot tell them apart.
            EXPECT_EQ(g_TyrantorRobotBrokenForm, c.broken ? robot : nullptr) << c.script;
            EXPECT_EQ(g_TyrantorRobotForm, c.broken ? nullptr : robot) << c.script;
            ASSERT_NE(robot->GetDecoy(), nullptr);
            EXPECT_EQ(robot->GetDecoy()->GetNodeCount(), 50);
            // The decoy exists from the start but is fully transparent, and the loom timer at -100
            // stands for a loom that is not running.
            EXPECT_FLOAT_EQ(robot->GetDecoy()->GetAlpha(), 0.0f);
            EXPECT_FLOAT_EQ(robot->GetAlpha(), 1.0f);
            EXPECT_FLOAT_EQ(robot->GetLoomTimer(), -100.0f);
        }
        EXPECT_EQ(g_TyrantorRobotForm, nullptr);
        EXPECT_EQ(g_TyrantorRobotBrokenForm, nullptr);
    }
}

TEST_F(TyrantorRobotTest, TheFlashAlternatesEveryFiveFramesAndEndsOnTheRobot) {
    TyrantorRobotForm_SetDecoyFlash();
    for (int32_t frame = 1; frame <= 32; ++frame) {
        bench.Frame();
        // Integer division splits the 30 frames into six spans of five. Frames 1 to 5, 11 to 15
        // and 21 to 25 show the decoy; the spans between, and the frames after 30, show the robot.
        const bool decoy = frame <= 30 && ((frame - 1) / 5) % 2 == 0;
        EXPECT_FLOAT_EQ(Robot()->GetAlpha(), decoy ? 0.0f : 1.0f) << frame;
        EXPECT_FLOAT_EQ(Robot()->GetDecoy()->GetAlpha(), decoy ? 0.9f : 0.0f) << frame;
    }
}

TEST_F(TyrantorRobotTest, TheLoomShowsTheDecoyInFlickersLateInEachCycle) {
    TyrantorRobotForm_SetDecoyLoom();
    for (int32_t frame = 1; frame <= 400; ++frame) {
        bench.Frame();
        // Only the last 15 frames of each 180 flicker, three out of every five. In the first cycle
        // these are 167 to 169, 172 to 174 and 177 to 179; at 180 the cycle starts over with the
        // robot visible.
        const bool decoy = frame % 180 >= 165 && frame % 5 >= 2;
        // The two alphas are exchanged together, so the robot and its decoy are never shown at
        // once.
        ASSERT_FLOAT_EQ(Robot()->GetDecoy()->GetAlpha(), decoy ? 0.9f : 0.0f) << frame;
        ASSERT_FLOAT_EQ(Robot()->GetAlpha(), decoy ? 0.0f : 1.0f) << frame;
    }
    // A flash takes over while it runs.
    TyrantorRobotForm_SetDecoyFlash();
    bench.Frame();
    // The timer still reads the 400 frames of the loop: the loom stands still while the flash
    // runs.
    EXPECT_FLOAT_EQ(Robot()->GetLoomTimer(), 400.0f);
}

// All rows run on one robot. Hits on the head step a counter that helps to choose the motion, so
// the order of the rows matters and a new row can change what a later one expects.
TEST_F(TyrantorRobotTest, HurtMotionsByPartAndCodeWithTheirNodeFilters) {
    SplitClocks clocks;
    struct Case {
        int32_t code;
        int32_t part;
        int32_t motion;  // -1: none
        int32_t inside;
        int32_t outside;
    } cases[] = {{10, 2, 13, 19, 30},   {20, 347, 12, 29, 18}, {40, 3, 12, 20, 3},   {80, 4, 13, 25, 31},
                 {10, 11, 8, 4, 18},    {70, 365, 9, 17, 3},   {60, 9, 8, 10, 19},   {80, 12, 10, 31, 37},
                 {60, 343, 11, 36, 30}, {70, 16, 10, 33, 4},   {30, 2, -1, 0, 0},    {10, 0, -1, 0, 0},
                 {50, 11, -1, 0, 0}};
    for (const Case& c : cases) {
        // Clears the motion of the row before. The jump of 1000 on the real clock then carries the
        // robot past its hurt window, in which a new hit would start nothing.
        Robot()->ResetInjure();
        clocks.realTime += 1000.0;
        TyrantorRobotForm_Injured(c.code, c.part);
        const MotionSlot& slot = Robot()->GetOverlaySlot(0);
        // The slot was emptied by ResetInjure(), so it is still null if the code and part have no
        // motion.
        if (c.motion < 0) {
            EXPECT_EQ(slot.motion, nullptr) << c.code << " " << c.part;
            continue;
        }
        ASSERT_EQ(slot.motion, RobotMotion(c.motion)) << c.code << " " << c.part;
        EXPECT_FLOAT_EQ(slot.speed, 0.7f);
        // The filter decides by node which ones the hurt motion moves: one node that must take
        // part and one that must not are asked.
        ASSERT_NE(slot.allChannelsFilter, nullptr);
        EXPECT_NE(slot.allChannelsFilter(c.inside), 0) << c.code << " " << c.part;
        EXPECT_EQ(slot.allChannelsFilter(c.outside), 0) << c.code << " " << c.part;
    }
}

TEST_F(TyrantorRobotTest, TheHurtWindowRunsOnTheRealClockAndIsAskedOnTheGameClock) {
    SplitClocks clocks;
    clocks.realTime = 100.0;
    clocks.gameTime = 0.0;
    TyrantorRobotForm_Injured(10, 2);
    // The hit at real time 100 sets the end to 153. The game clock stands at 0, and the two differ
    // on purpose to show which one each function reads.
    EXPECT_FLOAT_EQ(Robot()->GetHurtEndTime(), 100.0f + 53.0f);
    EXPECT_EQ(Robot()->GetOverlaySlot(0).motion, RobotMotion(13));
    EXPECT_TRUE(TyrantorRobotForm_IsInjuring());
    // At exactly 153 the window is already over, so the end does not belong to it.
    clocks.gameTime = 153.0;
    EXPECT_FALSE(TyrantorRobotForm_IsInjuring());
    // Still inside the window on the real clock: no new motion, the head counter stays.
    Robot()->ResetInjure();
    clocks.realTime = 150.0;
    // At real time 150 the window is still open. The refused hit must not step the counter either,
    // or the next accepted one would pick a different motion.
    TyrantorRobotForm_Injured(10, 2);
    EXPECT_EQ(Robot()->GetOverlaySlot(0).motion, nullptr);
    EXPECT_EQ(Robot()->GetHeadMotionCounter(), 1);
    clocks.realTime = 153.0;
    // From 153 on a hit counts again. The same code and part that gave motion 13 now give 12,
    // because the counter has moved on.
    TyrantorRobotForm_Injured(10, 2);
    EXPECT_EQ(Robot()->GetOverlaySlot(0).motion, RobotMotion(12)) << "the second head hit";
    EXPECT_FALSE(TyrantorRobotBrokenForm_IsInjuring()) << "no broken robot";
}

// Part 0 has no hurt motion, yet the voices play, so they depend only on the code and the game
// clock.
TEST_F(TyrantorRobotTest, VoicesStepTheCounterFirstAndKeepTheirGap) {
    SplitClocks clocks;
    struct Step {
        // After a voice the next needs a gap of 90: at 89 nothing plays, at 90 it does. Codes 30
        // and 50 have no voice at all, since at 400 and 600 the gap is long over and they still
        // stay silent.
        int32_t code;
        double gameTime;
        int32_t voice;  // 0: none
    } steps[] = {{10, 0.0, 0xF0078},  {20, 89.0, 0},       {40, 90.0, 0xF0079}, {60, 180.0, 0xF0083},
                 {70, 270.0, 0xF0094}, {30, 400.0, 0},       {80, 400.0, 0xF0095}, {50, 600.0, 0}};
    for (const Step& s : steps) {
        clocks.gameTime = s.gameTime;
        const size_t before = bench.bench.rig.sounds.plays.size();
        TyrantorRobotForm_Injured(s.code, 0);
        const auto& plays = bench.bench.rig.sounds.plays;
        if (s.voice == 0) {
            EXPECT_EQ(plays.size(), before) << s.code << " at " << s.gameTime;
            continue;
        }
        ASSERT_EQ(plays.size(), before + 1) << s.code << " at " << s.gameTime;
        EXPECT_EQ(plays.back().first, s.voice) << s.code;
        EXPECT_FLOAT_EQ(plays.back().second, 1.3f);
        // Only a voice that plays moves the end time. The refused hit at 89 leaves it at 90, and
        // so the one at 90 is heard.
        EXPECT_FLOAT_EQ(Robot()->GetVoiceEndTime(), static_cast<float>(s.gameTime + 90.0));
    }
}

// The table is indexed by act, then by round, and the entry holds fade-in, fade-out and hold. A
// missing act, round or single value counts as 0, and the motion still starts.
TEST(TyrantorRobotHurtTable, TheScriptTableTimesTheMotionAndAMissingActOrRoundGivesZero) {
    struct Case {
        const char* table;
        float fadeIn, fadeOut, hold;
    } cases[] = {{"TYRANTOR_ROBOT_HURT_MOTION_PARAM = { [1] = { [1] = {2, 3, 7} } }", 2.0f, 3.0f, 7.0f},
                 {"TYRANTOR_ROBOT_HURT_MOTION_PARAM = { [2] = { [1] = {2, 3, 7} } }", 0.0f, 0.0f, 0.0f},
                 {"TYRANTOR_ROBOT_HURT_MOTION_PARAM = { [1] = { [2] = {2, 3, 7} } }", 0.0f, 0.0f, 0.0f},
                 {"TYRANTOR_ROBOT_HURT_MOTION_PARAM = { [1] = { [1] = {2} } }", 2.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        // A new bench for each row, so that the hurt window of the row before does not refuse the
        // hit.
        TyrantorBench bench(RobotOptions());
        ASSERT_NE(bench.Robot(), nullptr);
        SplitClocks clocks;
        bench.Script(c.table);
        TyrantorRobotForm_Injured(10, 11);
        const MotionSlot& slot = bench.Robot()->GetOverlaySlot(0);
        ASSERT_EQ(slot.motion, RobotMotion(8)) << c.table;
        EXPECT_FLOAT_EQ(slot.fadeIn, c.fadeIn) << c.table;
        EXPECT_FLOAT_EQ(slot.fadeOut, c.fadeOut) << c.table;
        // The window is the 48 frames of motion 8 plus the hold time: 48 + 7 = 55 for the first
        // row, 48 for the others. The motion speed of 0.7 does not lengthen it.
        EXPECT_FLOAT_EQ(bench.Robot()->GetHurtEndTime(), 48.0f + c.hold) << c.table;
    }
}

TEST_F(TyrantorRobotTest, ControllableMarksAndTheLastOneLosesItsPermission) {
    AttackMark* controllable = Mark(2, 14, 50.0f);
    AttackMark* plain = Mark(6, 3, 50.0f);
    ASSERT_NE(controllable, nullptr);
    ASSERT_TRUE(controllable->IsControllable());
    EXPECT_FALSE(plain->IsControllable());
    // The cast relies on the assertion before it, since only a controllable mark has the
    // permission field.
    auto* gate = static_cast<AttackMarkControllable*>(controllable);
    const int32_t hits = Sounds(0x80087);
    Shoot(controllable, 1.0f);
    EXPECT_EQ(Sounds(0x80087), hits + 1);
    EXPECT_EQ(gate->m_Enabled, 1) << "two marks stand";
    // One point more than the mark has left, so a single shot defeats it whatever hit points it
    // was given on creation.
    Shoot(plain, plain->GetHitPoints() + 1.0f);
    ASSERT_TRUE(plain->IsDefeated());
    // The permission is taken away on a hit, so the mark that now stands alone has to be shot once
    // more before the change shows.
    Shoot(controllable, 1.0f);
    EXPECT_EQ(gate->m_Enabled, 0) << "the last standing mark";
    // A plain last mark has no permission to lose.
    AttackMark* last = Mark(7, 3, 50.0f);
    // Leaves part 7 as the only mark. The pointers to the removed one are not used after this.
    Robot()->RemoveAttackMark(2);
    Shoot(last, 1.0f);
    EXPECT_FALSE(last->IsControllable());
}

TEST_F(TyrantorRobotTest, DefeatedMarksShakeExplodeCallTheScriptAndTheSmallEffectFlagQuietsThem) {
    // Both callbacks are defined and write to different globals, so BROKEN_PART staying nil shows
    // that the intact robot calls only its own.
    bench.Script("function TyrantorRobot_OnAttackMarkDefeated(part) LAST_PART = part end "
                 "function TyrantorRobotBroken_OnAttackMarkDefeated(part) BROKEN_PART = part end");
    // Counts the effects below the form node at the moment of the call. Each shot is therefore
    // compared with a count taken just before it.
    const auto effectsBelowForm = [&] {
        return ObjectsBelow(Robot()->GetFormNode(), [](SceneObj* s) { return dynamic_cast<PlixEffect*>(s) != nullptr; })
            .size();
    };
    AttackMark* far = Mark(1, 3, 10.0f);
    EXPECT_EQ(far->m_NoHitEffect, 0);
    size_t effects = effectsBelowForm();
    Shoot(far, 20.0f);
    EXPECT_GT(effectsBelowForm(), effects) << "a break explosion at the part";
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("LAST_PART"), 1.0f);
    EXPECT_TRUE(IsScriptGlobalNil("BROKEN_PART"));
    // A hit within 4 of the camera (at (0, 0, 10)) explodes nothing.
    AttackMark* near = Mark(2, 3, 10.0f);
    effects = effectsBelowForm();
    // The point at z = 8 is 2 from the camera, inside the limit of 4. Only the explosion is left
    // out; the script still hears of the defeat.
    Shoot(near, 20.0f, D3DXVECTOR3(0.0f, 0.0f, 8.0f));
    EXPECT_EQ(effectsBelowForm(), effects);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("LAST_PART"), 2.0f);
    Robot()->CallProc(enemy::ENEMY_PROC_TYRANTOR_USE_SMALL_EFFECT);
    EXPECT_TRUE(Robot()->UsesSmallEffect());
    AttackMark* small = Mark(6, 3, 10.0f);
    // The flag reaches a mark when it is created: this one carries m_NoHitEffect, while the first,
    // made before the procedure call, had 0.
    EXPECT_EQ(small->m_NoHitEffect, 1);
    effects = effectsBelowForm();
    Shoot(small, 20.0f);
    EXPECT_EQ(effectsBelowForm(), effects);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("LAST_PART"), 6.0f);
}

TEST_F(TyrantorRobotTest, AnExplosionWaveWearsDownEveryMark) {
    AttackMark* a = Mark(1, 3, 100.0f);
    AttackMark* b = Mark(2, 3, 100.0f);
    const float full = a->GetMaxHitPoints();
    const float direction[3] = {0.0f, 0.0f, -1.0f};
    bench.bench.enemy->HitByExplosionWave(0, direction, 2, 500.0f, 1.0f, 7, true);
    // The wave takes a quarter of each mark's full hit points, so the expected value is built from
    // the maximum and not from the 100 asked for.
    EXPECT_NEAR(a->GetHitPoints(), full * 0.75f, 1e-3f);
    EXPECT_NEAR(b->GetHitPoints(), b->GetMaxHitPoints() * 0.75f, 1e-3f);
    EXPECT_FLOAT_EQ(bench.bench.enemy->GetHitPoints(), 1000.0f) << "the enemy's HP is left alone";
    // The same call again must change nothing; without that rule, a wave that reaches the robot
    // over several frames would wear the marks down each time.
    bench.bench.enemy->HitByExplosionWave(0, direction, 2, 500.0f, 1.0f, 7, true);
    EXPECT_NEAR(a->GetHitPoints(), full * 0.75f, 1e-3f) << "the same wave counts once";
}

TEST_F(TyrantorRobotTest, LightGunProceduresAimByTheParameterCount) {
    // Start: node 33 (at x = 33) raised by 2.6 along its own Y axis.
    const KaVector start{33.0f, 2.6f, 0.0f, 1.0f};
    // With three parameters the first two name an enemy and a part; 77 names none, and the bullet
    // goes straight up. With four, the first three are the target point. The plain procedure takes
    // no target and also fires upwards.
    struct Case {
        const char* script;
        int32_t proc;
        KaVector target;
        KaVector direction;
    } cases[] = {
        {"EX_PARAM_NUM = 3 EX_PARAM1 = 77 EX_PARAM2 = 2 EX_PARAM4 = 30", enemy::ENEMY_PROC_EMIT_BULLET_WITH_TARGET,
         {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {"EX_PARAM_NUM = 4 EX_PARAM1 = 33 EX_PARAM2 = 2.6 EX_PARAM3 = 30 EX_PARAM4 = 30",
         enemy::ENEMY_PROC_EMIT_BULLET_WITH_TARGET, {33.0f, 2.6f, 30.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}},
        {"EX_PARAM_NUM = 0 EX_PARAM4 = 30", enemy::ENEMY_PROC_EMIT_BULLET, {0.0f, 0.0f, 0.0f, 1.0f},
         {0.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Clears the bullets of the row before, so the count of 1 and front() refer to the one
        // just fired. The EX_PARAM globals are not cleared, so a row sets each value it relies on.
        for (BulletLightGun* old : Bullets()) old->RemoveFromScene();
        bench.Script(c.script);
        Robot()->CallProc(c.proc);
        const std::vector<BulletLightGun*> bullets = Bullets();
        ASSERT_EQ(bullets.size(), 1u) << c.script;
        const BulletLightGun* bullet = bullets.front();
        EXPECT_NEAR(bullet->GetPosition().x, start.x, 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().y, start.y, 1e-3f);
        EXPECT_NEAR(bullet->GetTarget().x, c.target.x, 1e-3f) << c.script;
        EXPECT_NEAR(bullet->GetTarget().y, c.target.y, 1e-3f) << c.script;
        EXPECT_NEAR(bullet->GetTarget().z, c.target.z, 1e-3f) << c.script;
        const KaVector expected = c.direction;
        EXPECT_NEAR(bullet->GetDirection().x, expected.x, 1e-3f) << c.script;
        EXPECT_NEAR(bullet->GetDirection().y, expected.y, 1e-3f) << c.script;
        EXPECT_NEAR(bullet->GetDirection().z, expected.z, 1e-3f) << c.script;
        EXPECT_NEAR(bullet->GetVelocity().x, expected.x * 30.0f, 1e-2f) << "speed EX_PARAM4";
    }
}

// Registers the robot's own enemy with a manager, so that enemy 1 can be found and the bullet aims
// at part 2 of the robot that fires it.
TEST_F(TyrantorRobotTest, ThreeParametersAimAtAPartOfALiveEnemy) {
    auto* enemies = new EnemyMgr(nullptr);
    enemies->Register(bench.bench.enemy);
    KaMatrix offset, node, inModel, enemyWorld, world;
    Robot()->GetBodyPartOffsetMatrix(&offset, 2);
    Robot()->GetBodyPartWorldMatrix(2, &node);
    bench.bench.enemy->GetWorldMatrix(&enemyWorld);
    // The order matters: first the part's offset, then its node in the model, then the enemy in
    // the world. The translation in m[12] to m[14] of the product is the expected target.
    KaMatrixMultiplyAffine(&inModel, &offset, &node);
    KaMatrixMultiplyAffine(&world, &inModel, &enemyWorld);
    bench.Script("EX_PARAM_NUM = 3 EX_PARAM1 = 1 EX_PARAM2 = 2 EX_PARAM4 = 30");
    Robot()->CallProc(enemy::ENEMY_PROC_EMIT_BULLET_WITH_TARGET);
    const std::vector<BulletLightGun*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 1u);
    const BulletLightGun* bullet = bullets.front();
    EXPECT_NEAR(bullet->GetTarget().x, world.m[12], 1e-3f);
    EXPECT_NEAR(bullet->GetTarget().y, world.m[13], 1e-3f);
    EXPECT_NEAR(bullet->GetTarget().z, world.m[14], 1e-3f);
    // The difference from the start at (33, 2.6, 0); its z is 0, so nothing is subtracted there.
    const float dx = world.m[12] - 33.0f, dy = world.m[13] - 2.6f, dz = world.m[14];
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(bullet->GetDirection().x, dx / length, 1e-3f);
    EXPECT_NEAR(bullet->GetDirection().y, dy / length, 1e-3f);
    // The life is counted in frames, 60 to the second, and ends when the target is reached: 60
    // units at speed 30 take 2 seconds, or 120 frames.
    EXPECT_NEAR(bullet->GetLife(), length / 30.0f * 60.0f, 1e-2f);
    delete enemies;
}

TEST_F(TyrantorRobotTest, TheOwnGaugeFollowsTheRobotsHp) {
    TyrantorRobotForm_CreateHpGauge();
    UIHPGauge* gauge = Robot()->GetHpGauge();
    ASSERT_NE(gauge, nullptr);
    // A second call must keep the gauge that is there and not make another.
    TyrantorRobotForm_CreateHpGauge();
    EXPECT_EQ(Robot()->GetHpGauge(), gauge);
    bench.bench.enemy->SetHitPoints(420.0f);
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 420u);
    // The gauge value is unsigned, so negative hit points have to be held at 0 before they are
    // handed over.
    bench.bench.enemy->SetHitPoints(-5.0f);
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 0u);
    TyrantorRobotForm_DestroyHpGauge();
    EXPECT_EQ(Robot()->GetHpGauge(), nullptr);
}

TEST(TyrantorRobotGauge, TheSharedGaugeKeepsTheRobotsValuesAndForgetsAGoneRobot) {
    TyrantorBench bench;
    ASSERT_NE(bench.Tank(), nullptr);
    // The parameters must be set before the creation, because the robot picks its model from them
    // when it is made.
    bench.Script("EX_PARAM_NUM = 1 EX_PARAM1 = 0");
    Enemy* robotEnemy = bench.Create(2, 17);
    ASSERT_NE(robotEnemy, nullptr);
    auto* robot = dynamic_cast<EnemyForm_TYRANTOR_ROBOT*>(robotEnemy->GetForm());
    ASSERT_NE(robot, nullptr);
    robotEnemy->SetMaxHitPoints(800.0f);
    robotEnemy->SetHitPoints(800.0f);
    // The shared gauge takes its scale from the robot's 800 hit points at this moment and keeps it
    // when the updater changes later.
    TyrantorForm_CreateHpGauge(17);
    ASSERT_NE(g_TyrantorBossGauge, nullptr);
    EXPECT_EQ(g_TyrantorBossGaugeOwner, robot);
    EXPECT_FLOAT_EQ(TyrantorForm_GetHp(17), 800.0f);
    TyrantorForm_SetHp(17, 300.0f);
    EXPECT_FLOAT_EQ(robotEnemy->GetHitPoints(), 300.0f);
    robot->CreateHpGauge();
    bench.Frames(2);
    // Runs the robot's update by hand. It feeds the robot's own gauge with 300, while the shared
    // one still shows 800.
    robot->Main();
    EXPECT_EQ(g_TyrantorBossGauge->GetTargetHp(), 800u) << "only the tank's update feeds the shared gauge";
    EXPECT_EQ(robot->GetHpGauge()->GetTargetHp(), 300u);
    // From here the shared gauge follows the tank, but still on the robot's scale: 500 is shown as
    // it is, and 1000 is cut to 800.
    TyrantorForm_SetHpUpdater(16);
    TyrantorForm_SetHp(16, 500.0f);
    bench.Frame();
    EXPECT_EQ(g_TyrantorBossGauge->GetTargetHp(), 500u) << "now the tank's HP";
    TyrantorForm_SetHp(16, 1000.0f);
    bench.Frame();
    EXPECT_EQ(g_TyrantorBossGauge->GetTargetHp(), 800u) << "within the scale the gauge was made with";
    // The gauge follows the robot again when the robot is destroyed. The owner pointer must then
    // be cleared, or the next update would read a form that is gone.
    TyrantorForm_SetHpUpdater(17);
    bench.Destroy(robotEnemy);
    EXPECT_EQ(g_TyrantorRobotForm, nullptr);
    EXPECT_EQ(g_TyrantorBossGaugeOwner, nullptr) << "the gauge forgets the robot";
    TyrantorForm_DestroyHpGauge();
}

TEST_F(TyrantorRobotTest, OperationsOfTheRobot) {
    Robot()->TransformOut(0);
    EXPECT_EQ(Robot()->IsVisible(), 0);
    EXPECT_EQ(Robot()->GetState(), enemy::EFS_TRANSFORM_OUT);
    Robot()->TransformIn(0);
    EXPECT_EQ(Robot()->IsVisible(), 1);
    EXPECT_EQ(Robot()->GetState(), enemy::EFS_TRANSFORM_IN);
    Robot()->OnBrokenIntoFragments();
    EXPECT_EQ(Robot()->GetState(), enemy::EFS_TRANSFORM_DEAD_END);
    // Motion, speed and frame go on to the decoy, so that it stands in the same pose when the
    // flash or the loom swaps the two.
    Robot()->SetMotion(RobotMotion(20), 0);
    EXPECT_EQ(Robot()->GetDecoy()->GetMotion(), RobotMotion(20));
    Robot()->SetMotionSpeed(0.25f);
    EXPECT_FLOAT_EQ(Robot()->GetDecoy()->GetMotionSpeed(), 0.25f);
    Robot()->SetMotionFrame(7.0f);
    EXPECT_FLOAT_EQ(Robot()->GetDecoy()->GetMotionFrame(), 7.0f);
    // Motion 21 is set as a loop on the robot only, so the decoy keeps motion 20 from the earlier
    // call until ResetMotion() clears it as well.
    Robot()->SetMotionLoop(RobotMotion(21), 0);
    EXPECT_EQ(Robot()->GetDecoy()->GetMotion(), RobotMotion(20)) << "the loop does not reach the decoy";
    Robot()->ResetMotion();
    EXPECT_EQ(Robot()->GetDecoy()->GetMotion(), nullptr);
    EXPECT_NE(Robot()->GetWeapon(), nullptr);
    EXPECT_EQ(Robot()->GetPartBodies().size(), 13u);
    EXPECT_EQ(Robot()->GetBodyPartNode(BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD4), 35);
    EXPECT_EQ(EnemyForm_TYRANTOR_ROBOT_BodyPart::Get().GetRecords().size(), 50u);
}

}  // namespace
