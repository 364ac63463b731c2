// The named robot bosses on foot: their tables, the transform step, the direct attack, the
// EchoPulse pulse with its refraction switch, and JoltCrest's waves on its marks and its harmless
// bullet.
#include <gtest/gtest.h>

#include <cmath>

#include "boss_bench.h"
#include "enemy/boss/echopulse_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/special_weapon_module.h"
#include "enemy/weapon/bullet.h"
#include "game/data_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "player/shot_hit_info.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/enemy/weapon_rig.h"
#include "support/framework/print_capture.h"
#include "support/vfx/shock_wave_switch.h"

using testsupport::CreateEnemy;
using testsupport::DestroyEnemy;
using testsupport::EchoPulseBank;
using testsupport::EffectsUnder;
using testsupport::FormBench;
using testsupport::FormBenchOptions;
using testsupport::JoltCrestBank;
using testsupport::PrintCapture;
using testsupport::RecordingDamage;
using testsupport::ShockWaveSwitch;

namespace echopulse_form_test {

using namespace enemy;

// Loads the banks of both robots although the bench itself creates just EchoPulse; JoltCrest is
// added by the fixture as a second enemy and needs bank 49.
FormBenchOptions NamedOptions(std::vector<int32_t> skipMotions = {}) {
    FormBenchOptions options;
    options.type = kEchoPulseTypeId;
    options.hitPoints = 700.0f;
    options.extraEffects = {312, 406};
    options.banks = {EchoPulseBank(skipMotions), JoltCrestBank()};
    options.script = "ENEMY_JOLTCREST_HIT_BY_ENERGY_WAVE_PERCENT = 30 ENEMY_HP_FACTOR_TWO_PLAYER = 1";
    return options;
}

// Holds both robots in one scene: EchoPulse is the bench's own enemy, JoltCrest a further one that
// the fixture must release itself.
class NamedBossTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Echo(), nullptr);
        joltEnemy = CreateEnemy(5, kJoltCrestTypeId, 900.0f);
        ASSERT_NE(Jolt(), nullptr);
        bench.Frame();
    }
    // This runs even when SetUp failed, which is why the null that DestroyEnemy accepts matters.
    // The frame afterwards lets the scene drop the enemy while the bench still exists.
    void TearDown() override {
        DestroyEnemy(joltEnemy);
        bench.Frame();
    }
    EnemyForm_ECHOPULSE* Echo() { return dynamic_cast<EnemyForm_ECHOPULSE*>(bench.form); }
    // Checks the enemy before asking for its form, so the assertion in SetUp reports a failed
    // creation instead of crashing on it.
    EnemyForm_JOLTCREST* Jolt() {
        return joltEnemy != nullptr ? dynamic_cast<EnemyForm_JOLTCREST*>(joltEnemy->GetForm()) : nullptr;
    }
    static AttackMark* Mark(EnemyForm_Humanoid* form, int32_t part, float hp) {
        AttackMarkInfo info;
        info.hp = hp;
        form->CreateAttackMark(part, info, 0.0f);
        return form->GetAttackMark(part);
    }
    static void Shoot(AttackMark* mark, float damage) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = 0;
        shot.damage = damage;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    }
    // Sends JoltCrest the same wave each time, with a new id as the one difference between calls.
    void Wave(int32_t waveId) {
        const float direction[3] = {0.0f, 0.0f, -1.0f};
        joltEnemy->HitByExplosionWave(0, direction, 2, 50.0f, 1.0f, waveId, true);
    }

    FormBench bench{NamedOptions()};
    Enemy* joltEnemy = nullptr;
};

// Not every record of a part table has a body: EchoPulse has 23 records and 13 bodies, JoltCrest
// 31 and 12. The rows take parts of both kinds, and also a direct node number (0x10000 + 7) and an
// unknown part, 400, which gives node 0, no body and no offset.
TEST_F(NamedBossTest, TablesAndBodies) {
    EXPECT_EQ(EnemyForm_ECHOPULSE_BodyPart::Get().GetRecords().size(), 23u);
    EXPECT_EQ(EnemyForm_JOLTCREST_BodyPart::Get().GetRecords().size(), 31u);
    struct Row {
        EnemyForm_NamedBoss* form;
        int32_t part, node;
        bool shaped;
        float offsetY;
    } rows[] = {
        {Echo(), 1, 3, true, 0.28f},        {Echo(), 258, 20, true, -0.6f},   {Echo(), 261, 22, false, 0.787f},
        {Echo(), 268, 3, false, 0.169f},    {Jolt(), 269, 39, true, 2.0f},    {Jolt(), 275, 8, false, 0.0f},
        {Jolt(), 286, 19, false, 0.0f},     {Jolt(), 273, 20, false, -2.8f},  {Jolt(), 0x10000 + 7, 7, false, 0.0f},
        {Jolt(), 400, 0, false, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        EXPECT_EQ(row.form->GetBodyPartNode(row.part), row.node);
        EXPECT_EQ(row.form->GetPartBodies().count(row.part), row.shaped ? 1u : 0u);
        KaMatrix offset;
        row.form->GetBodyPartOffsetMatrix(&offset, row.part);
        // Element 13 is the vertical part of the matrix's translation.
        EXPECT_FLOAT_EQ(offset.m[13], row.offsetY);
    }
    EXPECT_EQ(Echo()->GetPartBodies().size(), 13u);
    EXPECT_EQ(Jolt()->GetPartBodies().size(), 12u);
    EXPECT_TRUE(bench.enemy->IsKillable());
    EXPECT_FALSE(joltEnemy->IsKillable());
    EXPECT_TRUE(joltEnemy->IsEnergyWaveDamageable());
}

// Going in becomes moving at the next update, while going out waits for the current motion to end.
// Visibility changes at once in both directions, before any frame runs.
TEST_F(NamedBossTest, TransformInMovesNextUpdateAndOutEndsWithTheMotion) {
    // The casts give both pointers one type, which the braced list needs before the loop can
    // deduce its element type.
    for (EnemyForm_NamedBoss* form : {static_cast<EnemyForm_NamedBoss*>(Echo()), static_cast<EnemyForm_NamedBoss*>(Jolt())}) {
        SCOPED_TRACE(form->GetTypeId());
        EXPECT_EQ(form->GetState(), EFS_NONE);
        form->TransformOut(0);
        EXPECT_EQ(form->IsVisible(), 0);
        EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT);
        form->TransformIn(0);
        EXPECT_EQ(form->IsVisible(), 1);
        EXPECT_EQ(form->GetState(), EFS_TRANSFORM_IN);
        bench.Frame();
        EXPECT_EQ(form->GetState(), EFS_MOVING);
        // Motion 6 lasts 16 frames.
        form->SetMotion(DataMgr_GetNodeMotion(97, 6), 0);
        form->TransformOut(0);
        // 5 frames are inside the 16-frame motion, and 5 + 20 = 25 are past its end.
        bench.Frames(5);
        EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT) << "the motion still plays";
        bench.Frames(20);
        EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT_END);
        // The ended motion is left in place, so the second way out finds nothing to wait for and
        // finishes in one frame.
        form->SetState(EFS_MOVING);
        form->TransformOut(0);
        EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT);
        bench.Frame();
        EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT_END) << "an ended motion ends the transform at once";
    }
}

// The damage is the first script parameter with its fraction cut off: 42.9 gives 42 and 30.5 gives
// 30. The count decides whether it is read, so EX_PARAM_NUM = 0 gives 0 despite the 55. Only the
// cannon attack changes the damage source to 1 and plays the cannon sound.
TEST_F(NamedBossTest, AttackDamagesBothPlayersWithTheFirstParameter) {
    RecordingDamage damage;
    struct Case {
        bool jolt;
        int32_t attack;
        const char* script;
        int32_t expected, kind;
        bool cannonSound;
    } cases[] = {
        {false, 0, "EX_PARAM_NUM = 0 EX_PARAM1 = 55", 0, 5, false},
        {false, 3, "EX_PARAM_NUM = 1 EX_PARAM1 = 42.9", 42, 5, false},
        {true, 7, "EX_PARAM_NUM = 2 EX_PARAM1 = 12", 12, 5, false},
        {true, kJoltCrestCannonAttack, "EX_PARAM_NUM = 1 EX_PARAM1 = 30.5", 30, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Every script sets the count as well as the value, so no case depends on what the one
        // before it left behind.
        bench.rig.Script(c.script);
        damage.calls.clear();
        const int32_t soundsBefore = bench.rig.sounds.Count(kJoltCrestCannonSound);
        EnemyForm_NamedBoss* form = c.jolt ? static_cast<EnemyForm_NamedBoss*>(Jolt()) : Echo();
        form->Attack(c.attack);
        ASSERT_EQ(damage.calls.size(), 1u);
        EXPECT_EQ(damage.calls[0].player, 2);
        EXPECT_EQ(damage.calls[0].attacker, form->GetTypeId());
        EXPECT_EQ(damage.calls[0].source, c.kind);
        EXPECT_EQ(damage.calls[0].damage, c.expected);
        EXPECT_FLOAT_EQ(damage.calls[0].position[0], 640.0f);
        EXPECT_FLOAT_EQ(damage.calls[0].position[1], 300.0f);
        EXPECT_EQ(bench.rig.sounds.Count(kJoltCrestCannonSound) - soundsBefore, c.cannonSound ? 1 : 0);
    }
    // 1e30 is far beyond the range of an integer, and C++ does not define that conversion, so the
    // attack has to be refused before it, with a message and no damage call.
    bench.rig.Script("EX_PARAM_NUM = 1 EX_PARAM1 = 1e30");
    damage.calls.clear();
    PrintCapture capture;
    Echo()->Attack(0);
    EXPECT_TRUE(damage.calls.empty()) << "a damage no integer holds is refused";
    EXPECT_NE(capture.Text().find("not a usable damage"), std::string::npos);
}

TEST_F(NamedBossTest, MarkSoundsAtEachFormsVolume) {
    for (EnemyForm_NamedBoss* form : {static_cast<EnemyForm_NamedBoss*>(Echo()), static_cast<EnemyForm_NamedBoss*>(Jolt())}) {
        SCOPED_TRACE(form->GetTypeId());
        AttackMark* mark = Mark(form, 2, 10.0f);
        ASSERT_NE(mark, nullptr);
        bench.rig.sounds.plays.clear();
        Shoot(mark, 3.0f);
        EXPECT_EQ(bench.rig.sounds.Count(0x80087), 1);
        // Emptied again so that the loop below sees just the sounds of the defeating shot; 20 is
        // more than the 7 hit points left.
        bench.rig.sounds.plays.clear();
        Shoot(mark, 20.0f);
        ASSERT_TRUE(mark->IsDefeated());
        int32_t voices = 0;
        for (const auto& [sound, volume] : bench.rig.sounds.plays) {
            // Any of the ten sounds in this range may be the voice, so the test counts them and
            // does not name one.
            if (sound < 0x40001 || sound > 0x4000A) continue;
            ++voices;
            EXPECT_FLOAT_EQ(volume, form == Jolt() ? 1.3f : 1.0f);
        }
        EXPECT_EQ(voices, 1);
    }
}

// The first request runs without a compositor and must still play. The compositor is created
// afterwards, and the later requests show the refraction switched on during the pulse and off at
// its end.
TEST_F(NamedBossTest, PulseRestartsWithANewObjectAndRefractionFollowsTheLastOne) {
    Echo()->CallProc(enemy::ENEMY_PROC_PLAY_ECHO_PULSE_EFFECT);
    bench.Frame();
    EXPECT_TRUE(Echo()->IsPulseActive()) << "no compositor: the pulse plays without the switch";

    CompositorManager* compositor = CompositorMgr_Create(bench.rig.Effects().Root());
    ASSERT_NE(compositor, nullptr);
    CompositionTechnique* refraction = compositor->AddTechnique(kRefractionTechnique, -1);
    ASSERT_NE(refraction, nullptr);
    // Starts switched off, so finding it on later proves that the pulse did it.
    refraction->SetEnabled(0);
    Echo()->CallProc(enemy::ENEMY_PROC_PLAY_ECHO_PULSE_EFFECT);
    const KaObject3D* first = Echo()->GetPulseObject();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(Echo()->GetPulseFrame(), 0.0f);
    bench.Frames(4);
    EXPECT_EQ(refraction->IsEnabled(), 1);
    EXPECT_FLOAT_EQ(Echo()->GetPulseFrame(), 4.0f);
    // Requested in the middle of a pulse, at frame 4: the count returns to 0 and the full length
    // runs again from here.
    Echo()->CallProc(enemy::ENEMY_PROC_PLAY_ECHO_PULSE_EFFECT);
    EXPECT_NE(Echo()->GetPulseObject(), nullptr);
    EXPECT_FLOAT_EQ(Echo()->GetPulseFrame(), 0.0f) << "the second request starts over";
    // Motion 0 lasts 10 frames.
    bench.Frames(9);
    EXPECT_TRUE(Echo()->IsPulseActive());
    EXPECT_EQ(refraction->IsEnabled(), 1);
    // The tenth frame since the restart reaches the motion's end, which clears the pulse, switches
    // the refraction off and sets the frame back to 0.
    bench.Frame();
    EXPECT_FALSE(Echo()->IsPulseActive());
    EXPECT_EQ(refraction->IsEnabled(), 0);
    EXPECT_FLOAT_EQ(Echo()->GetPulseFrame(), 0.0f);
    Echo()->CallProc(enemy::ENEMY_PROC_BIG_WOUNDED);
    EXPECT_FALSE(Echo()->IsPulseActive()) << "other procedures are ignored";
}

// Entry 0 is the pulse's motion. With a model in its place the request must leave no trace: no
// active pulse, no model and the refraction still off, since a switch turned on here would have no
// ending pulse to turn it off.
TEST(NamedBossPulse, MissingMotionStartsNothing) {
    FormBench bench{NamedOptions({0})};
    auto* echo = dynamic_cast<EnemyForm_ECHOPULSE*>(bench.form);
    ASSERT_NE(echo, nullptr);
    CompositorManager* compositor = CompositorMgr_Create(bench.rig.Effects().Root());
    CompositionTechnique* refraction = compositor->AddTechnique(kRefractionTechnique, -1);
    ASSERT_NE(refraction, nullptr);
    refraction->SetEnabled(0);
    echo->CallProc(enemy::ENEMY_PROC_PLAY_ECHO_PULSE_EFFECT);
    bench.Frames(3);
    EXPECT_FALSE(echo->IsPulseActive());
    EXPECT_EQ(echo->GetPulseModel(), nullptr);
    EXPECT_EQ(refraction->IsEnabled(), 0);
}

// A wave takes 30 percent, the script's value, from each mark: 100 becomes 70 on both. The shock
// wave's broken flag is set when JoltCrest holds a defeated mark, even one defeated by an earlier
// shot.
TEST_F(NamedBossTest, JoltCrestWavesWearAllMarksAndOpenTheShockWave) {
    ShockWaveSwitch shockWave;
    shockWave.Set(true);
    // With no marks there is nothing to break, so the flag stays 0.
    Wave(1);
    EXPECT_EQ(shockWave.Wave()->GetMarkBroken(), 0) << "no marks";
    AttackMark* earlier = Mark(Jolt(), 269, 5.0f);
    ASSERT_NE(earlier, nullptr);
    Shoot(earlier, 10.0f);
    ASSERT_TRUE(earlier->IsDefeated());
    // Switching off and on again gives a wave whose flag is 0, so the flag seen after the next
    // wave was set by that wave.
    shockWave.Set(false);
    shockWave.Set(true);
    ASSERT_EQ(shockWave.Wave()->GetMarkBroken(), 0);
    AttackMark* a = Mark(Jolt(), 1, 100.0f);
    AttackMark* b = Mark(Jolt(), 2, 100.0f);
    Wave(2);
    EXPECT_FLOAT_EQ(a->GetHitPoints(), 70.0f);
    EXPECT_FLOAT_EQ(b->GetHitPoints(), 70.0f);
    EXPECT_NE(shockWave.Wave()->GetMarkBroken(), 0) << "the earlier defeated mark still counts";
    // The wave wears the marks alone and leaves the enemy's own life at its starting 900.
    EXPECT_FLOAT_EQ(joltEnemy->GetHitPoints(), 900.0f);
}

// The fourth parameter is the speed per frame and the fifth the node the bullet leaves from: here
// the velocity has length 2 whatever its direction, and the node is 39.
TEST_F(NamedBossTest, JoltCrestFeignBulletFliesFromTheNodeAndHurtsNobody) {
    RecordingDamage damage;
    bench.rig.Script("EX_PARAM_NUM = 5 EX_PARAM1 = 0 EX_PARAM2 = 1 EX_PARAM3 = -30 EX_PARAM4 = 2 EX_PARAM5 = 39");
    const size_t before = EffectsUnder(SceneMgr_GetRootNode()).size();
    Jolt()->CallProc(enemy::ENEMY_PROC_FEIGN_ATTACK_TO_COBOT);
    const std::vector<PlixEffect*> effects = EffectsUnder(SceneMgr_GetRootNode());
    // Exactly one effect more than before, and the new one is expected at the end of the list.
    ASSERT_EQ(effects.size(), before + 1);
    auto* bullet = dynamic_cast<Bullet*>(effects.back());
    ASSERT_NE(bullet, nullptr);
    const KaVector& v = bullet->GetVelocityPerFrame();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f, 1e-4f);
    // Gives the bullet 30 frames of flight in which a harmful one could have reported damage.
    bench.Frames(30);
    EXPECT_TRUE(damage.calls.empty());
    // The model has 59 nodes, numbered 0 to 58, so 59 is one past the end and -1 is before the
    // start. 0/0 is not a number in Lua and fails every range comparison, so the check must turn
    // it away too.
    for (const char* node : {"EX_PARAM5 = 59", "EX_PARAM5 = -1", "EX_PARAM5 = 0/0"}) {
        SCOPED_TRACE(node);
        bench.rig.Script(node);
        PrintCapture capture;
        EXPECT_FALSE(Jolt()->FireFeignBullet());
        EXPECT_NE(capture.Text().find("feign bullet refused"), std::string::npos);
    }
}

// Sets up a module that would change if it were updated, then runs 5 frames and expects its time
// and phase to be exactly the same for both robots.
TEST_F(NamedBossTest, UpdateLeavesTheSpecialWeaponModuleAlone) {
    for (Enemy* enemy : {bench.enemy, joltEnemy}) {
        SCOPED_TRACE(enemy->GetTypeId());
        enemy->SetSpecialWeaponTag(1, 50.0f, 0.0f);
        SpecialWeaponModule* module = enemy->GetForm()->GetSpecialWeaponModule();
        ASSERT_NE(module, nullptr);
        // Without this guard an idle module would also stay unchanged and the test would pass
        // without proving anything.
        ASSERT_NE(module->GetState(), 0) << "a carrying module changes on every update it gets";
        const float carry = module->GetCarryTime();
        const int32_t phase = module->GetPhase();
        bench.Frames(5);
        EXPECT_EQ(module->GetCarryTime(), carry);
        EXPECT_EQ(module->GetPhase(), phase);
    }
}

// Creates each type by number and checks that the form reports the same type. The bench loads just
// banks 97 and 49, so types 12 and 13 are built here without banks 41 and 42.
TEST(BossFormFactory, BuildsEachBossFormOfItsType) {
    FormBench bench{NamedOptions()};
    struct Case {
        int32_t type;
    } cases[] = {{12}, {13}, {19}, {20}, {49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Adding the type to 30 gives every enemy its own id, from 42 for type 12 to 79 for type
        // 49.
        Enemy* enemy = CreateEnemy(30 + c.type, c.type, 100.0f);
        ASSERT_NE(enemy, nullptr);
        ASSERT_NE(enemy->GetForm(), nullptr);
        EXPECT_EQ(enemy->GetForm()->GetTypeId(), c.type);
        DestroyEnemy(enemy);
        // The frame lets the scene drop this enemy before the next one is created.
        bench.Frame();
    }
}

}  // namespace echopulse_form_test
