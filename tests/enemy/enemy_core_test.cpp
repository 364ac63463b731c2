/*
 * Drives enemies through damage, explosion waves, state changes, weapons, carried items and bad
 * tuning data, using test forms that count the callbacks they receive. The fixture creates the
 * task system and scene and registers the test forms, which has to happen before an enemy can be
 * made. Damage runs from the enemy to its form's hooks, to its signals and on to global services
 * for players, items and achievements, where small recorders stand in and keep what they are told.
 * Most of those services are global pointers or counters, so the tests install them at the start
 * and clear them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_type.h"
#include "enemy/special_weapon_module.h"
#include "enemy/weapon/weapon_compound.h"
#include "enemy/weapon/weapon_none_object.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/achievement/achievement_system.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "game/script_mgr.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/factory_slots.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/enemy/test_form.h"
#include "support/vfx/shock_wave_switch.h"
#include "vfx/special_item_spawn.h"

using namespace enemy;
using testsupport::LastTestForm;
using testsupport::RecordingWeapon;
using testsupport::RegisterTestForm;
using testsupport::TestForm;
using testsupport::UnregisterTestForm;

namespace {

// Holds what an enemy needs to exist: pause manager, task system, scene root and registered forms.
// Enemies built through Make are collected and released in TearDown, so a test must not release
// them itself.
class EnemyCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_CPauseMgr.Init();
        m_Tasks = std::make_unique<MlTaskSystem>();
        ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
        m_Root = SceneMgr_GetRootNode();
        // TearDown repeats this list, so a type added here must be added there too, or its test
        // form stays registered for later tests.
        for (int32_t type : {0, 1, 2, 3, 5, 7, 56}) RegisterTestForm(type);
    }
    void TearDown() override {
        for (int32_t type : {0, 1, 2, 3, 5, 7, 56}) UnregisterTestForm(type);
        // The enemies are released while the task system that carries the scene still exists, and
        // the task system goes last.
        for (Enemy* enemy : m_Enemies) enemy->Grabable::Release();
        m_Tasks.reset();
        // The count of transformed E01 is static and survives the enemies, so it is put back to
        // zero for the next test.
        Enemy::SetTransformedE01Count(0);
    }
    // Creates an enemy at the origin under the scene root and remembers it for TearDown. A failed
    // creation is reported but does not stop the test, so the caller can receive null.
    Enemy* Make(int32_t type) {
        Enemy* enemy = Enemy::Create(1, type, m_Root, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
        EXPECT_NE(enemy, nullptr);
        if (enemy != nullptr) m_Enemies.push_back(enemy);
        return enemy;
    }
    // The cast is not checked at run time. It holds because the fixture's enemies are made for
    // types whose registered form is TestForm.
    static TestForm* FormOf(Enemy* enemy) { return static_cast<TestForm*>(enemy->GetForm()); }

    std::unique_ptr<MlTaskSystem> m_Tasks;
    SceneNode* m_Root = nullptr;
    std::vector<Enemy*> m_Enemies;
};

TEST(EnemyTypeTable, AllNamesAndNoneOutside) {
    // The position in the array is the type id, so a name inserted in the middle would shift all
    // later ids. The ids -1 and 57, just outside the table on both sides, answer NONE.
    const char* expected[57] = {"COMMON",
                                "E01",
                                "E02",
                                "E03",
                                "E05",
                                "E06",
                                "E07",
                                "E08",
                                "E09",
                                "E09_SPECIAL",
                                "VOIDSHRIEK",
                                "VOIDSHRIEK_CHAINSAW",
                                "THUDD",
                                "THUDD_TANK",
                                "SANDTYRANNUS",
                                "MOTHERSHIP",
                                "TYRANTOR",
                                "TYRANTOR_ROBOT",
                                "TOWER",
                                "ECHOPULSE",
                                "JOLTCREST",
                                "AEROLIS",
                                "AEROLIS_CHAINSAW",
                                "TUSKFANG",
                                "EVILZEPHYRKIN",
                                "EVILZEPHYRKIN_DECOY",
                                "EVILCRAGWHEEL",
                                "EVILCRAGWHEEL_CHAIN",
                                "EVILVALORIN",
                                "B2R",
                                "ELEVATORDOOR",
                                "OFFICEDOOR",
                                "CONTAINER",
                                "TRANSPORTER",
                                "TEMPESTCRASHER",
                                "TEMPESTCRASHER_CHAINSAW",
                                "E08P",
                                "PTERANODON",
                                "SOLDIER",
                                "ZEPHYRKIN",
                                "CRAGWHEEL",
                                "VALORIN",
                                "MARK",
                                "C01",
                                "C02",
                                "C03",
                                "C04",
                                "F04",
                                "C11",
                                "CAR_ECHOPULSE",
                                "CAR_VASK",
                                "CAR_ZEPHYRKIN",
                                "CAR_VALORIN",
                                "CAR_CRAGWHEEL",
                                "CAR_EVILZEPHYRKIN",
                                "CAR_EVILCRAGWHEEL",
                                "B2C"};
    for (int32_t id = 0; id < 57; ++id) EXPECT_STREQ(EnemyTypeName(id), expected[id]) << id;
    EXPECT_STREQ(EnemyTypeName(-1), "NONE");
    EXPECT_STREQ(EnemyTypeName(57), "NONE");
}

TEST(EnemyTypeTable, TransformSounds) {
    // A sound id has 11 in its upper 16 bits and the cue number in the lower ones: 11 * 65536 + 3
    // is 720899. A type without such a sound, here 7, gives -1.
    EXPECT_EQ(GetTransformSoundId(1), 11 * 65536 + 3);
    EXPECT_EQ(GetTransformSoundId(3), 11 * 65536 + 3);
    EXPECT_EQ(GetTransformSoundId(2), 11 * 65536 + 6);
    EXPECT_EQ(GetTransformSoundId(7), -1);
    bool seen[3] = {};
    // Types 43 and 44 choose among several cues at random, so the call is repeated. With an even
    // draw among three cues, the chance that 64 draws miss one of them is far below one in a
    // billion.
    for (int i = 0; i < 64; ++i) {
        const int32_t cue = GetTransformSoundId(43) - 11 * 65536;
        ASSERT_TRUE(cue >= 0 && cue <= 2) << cue;
        seen[cue] = true;
        const int32_t c02 = GetTransformSoundId(44) - 11 * 65536;
        EXPECT_TRUE(c02 == 4 || c02 == 5) << c02;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(EnemyCoreTest, FactoryAnswersNullForUnknownAndUnregisteredIds) {
    EnemyFormFactory* factory = EnemyFormFactory::GetInstance();
    // Type 4 stands for an id in range without a form, whatever the factory registers for it.
    const testsupport::EmptiedFormSlot unregistered(4);
    // The count is taken before the refused calls, so a node created and then left behind on a
    // failure path would show up as an extra child.
    const int32_t children = m_Root->GetChildCount();
    // The ids cover below the range, the first one past the table, far outside, and inside the
    // range with an emptied slot.
    for (int32_t type : {-1, 57, 1000, 4}) {
        EXPECT_EQ(factory->Create(type, nullptr), nullptr) << type;
        EXPECT_EQ(Enemy::Create(3, type, m_Root, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1), nullptr)
            << type;
    }
    EXPECT_EQ(m_Root->GetChildCount(), children) << "a refused creation makes no node";
    // The counterpart with a registered type: the form is initialised exactly once, the life is
    // the default 100, and the enemy's node hangs directly under the given parent with its
    // placeholder hidden.
    Enemy* enemy = Make(2);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->GetForm()->GetTypeId(), 2);
    EXPECT_EQ(FormOf(enemy)->initialized, 1);
    EXPECT_FLOAT_EQ(enemy->GetHitPoints(), 100.0f);
    EXPECT_EQ(enemy->GetNode()->GetParent(), m_Root);
    EXPECT_EQ(enemy->GetPlaceholder()->IsVisible(), 0);
}

TEST_F(EnemyCoreTest, ThrownStatesAcceptOnlyLandingAndRepeatsCallNoListener) {
    Enemy* enemy = Make(2);
    EnemyForm* form = enemy->GetForm();
    std::vector<int32_t> calls;
    struct Recorder {
        std::vector<int32_t>* calls;
        void On(int32_t state) { calls->push_back(state); }
    } recorder{&calls};
    form->AddStateListener(EnemyForm::StateListener(&recorder, &Recorder::On));
    // MOVING is reported once and its repeat is silent. From EXPLOSION_WAVE the return to MOVING
    // is refused, but FALLEN is accepted. ForceState sets IMPACT without telling the listener, and
    // ATTACK_IN is then refused, so three calls remain and the state ends as IMPACT.
    form->SetState(EFS_MOVING);
    form->SetState(EFS_MOVING);
    form->SetState(EFS_EXPLOSION_WAVE);
    form->SetState(EFS_MOVING);
    form->SetState(EFS_FALLEN);
    form->ForceState(EFS_IMPACT);
    form->SetState(EFS_ATTACK_IN);
    EXPECT_EQ(calls, (std::vector<int32_t>{EFS_MOVING, EFS_EXPLOSION_WAVE, EFS_FALLEN}));
    EXPECT_EQ(form->GetState(), EFS_IMPACT);
}

TEST_F(EnemyCoreTest, DamageRuleTable) {
    struct Case {
        int32_t type;
        int32_t killable;
        float hp;
        float damage;
        float hpAfter;
        int32_t hooks;
        int32_t deaths;
    };
    // While not killable, type 1 still loses life but stops at 1, so 10 - 50 gives 1 and 10 - 5
    // gives 5, both without hooks, and type 2 ignores the damage and keeps its 10. Killable
    // enemies go below zero, 5 - 10 = -5, with one hook and one death. A life that is already 0 or
    // -1 is left alone.
    const Case cases[] = {
        {1, 0, 10, 50, 1, 0, 0},  {1, 0, 10, 5, 5, 0, 0},   {1, 1, 10, 50, -40, 1, 1},
        {1, 1, 0, 5, 0, 0, 0},    {2, 0, 10, 50, 10, 0, 0}, {2, 1, 5, 10, -5, 1, 1},
        {2, 1, 20, 10, 10, 1, 0}, {2, 1, -1, 10, -1, 0, 0},
    };
    for (const Case& c : cases) {
        Enemy* enemy = Make(c.type);
        TestForm* form = FormOf(enemy);
        enemy->SetKillable(c.killable);
        enemy->SetHitPoints(c.hp);
        int32_t signals = 0, defeats = 0;
        struct Counter {
            int32_t* n;
            void On(float) { ++*n; }
            void Defeat() { ++*n; }
        } damaged{&signals}, defeated{&defeats};
        // The listener count is compared with the form's hook count, so signal and hook have to
        // fire together, and the defeated signal likewise has to match the form's death count.
        enemy->AddDamagedListener(Enemy::DamageListener(&damaged, &Counter::On));
        enemy->GetDefeatedSignal().Connect(K::UTILITY::Delegate0<void>(&defeated, &Counter::Defeat));
        enemy->ApplyDamage(c.damage);
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), c.hpAfter) << c.type << " " << c.hp;
        EXPECT_EQ(form->damagedCalls, c.hooks) << c.type << " " << c.hp;
        EXPECT_EQ(signals, c.hooks);
        EXPECT_EQ(form->defeated, c.deaths);
        EXPECT_EQ(defeats, c.deaths);
        // Applies to enemies killed just now as well as to those that started at 0 or below. A
        // second hit must change neither the life nor the number of deaths.
        if (c.hpAfter <= 0.0f) {
            enemy->ApplyDamage(c.damage);
            EXPECT_FLOAT_EQ(enemy->GetHitPoints(), c.hpAfter) << "a beaten enemy takes nothing more";
            EXPECT_EQ(form->defeated, c.deaths);
        }
    }
}

TEST_F(EnemyCoreTest, ExplosionDamageClampsUnlessEnergyWaveDamageable) {
    struct Case {
        int32_t type;
        int32_t killable;
        int32_t wave;
        float hpAfter;
        int32_t deaths;
    };
    // Each enemy starts with 10 and takes 50. Unkillable types 1, 3 and 5 stop at 1, but the
    // energy wave switch lets types 3 and 5 drop to -40 and die. For an unkillable type 2 the
    // switch changes nothing and the life stays 10, while killable enemies die without it.
    const Case cases[] = {{1, 0, 0, 1, 0},   {3, 0, 0, 1, 0},  {5, 0, 0, 1, 0},   {3, 0, 1, -40, 1},
                          {5, 0, 1, -40, 1}, {2, 0, 1, 10, 0}, {2, 1, 0, -40, 1}, {3, 1, 0, -40, 1}};
    for (const Case& c : cases) {
        Enemy* enemy = Make(c.type);
        enemy->SetKillable(c.killable);
        enemy->SetEnergyWaveDamage(c.wave);
        enemy->SetHitPoints(10);
        enemy->ApplyExplosionDamage(50);
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), c.hpAfter) << c.type << " k" << c.killable << " w" << c.wave;
        EXPECT_EQ(FormOf(enemy)->defeated, c.deaths) << c.type;
    }
}

TEST_F(EnemyCoreTest, ReentrantDamageDiesOnceAfterTheOuterCall) {
    Enemy* enemy = Make(2);
    TestForm* form = FormOf(enemy);
    enemy->SetHitPoints(30);
    // The start value of -1 can't come from the counter, so a 0 afterwards proves that the inner
    // part of the callback has run.
    int32_t defeatsSeenInside = -1;
    form->onDamaged = [&](float) {
        // The counter is already 1 when the callback runs for the first hit. The condition lets
        // that hit alone strike again, otherwise the damage would recurse without end.
        if (form->damagedCalls == 1) {
            enemy->ApplyDamage(25);
            defeatsSeenInside = form->defeated;
        }
    };
    // The outer hit takes 30 to 20 and the nested one takes 20 to -5. The death waits until the
    // outer call finishes, so the callback still sees no defeat, and it is then announced once and
    // not twice.
    enemy->ApplyDamage(10);
    EXPECT_EQ(defeatsSeenInside, 0);
    EXPECT_EQ(form->damagedCalls, 2);
    EXPECT_EQ(form->defeated, 1);
    EXPECT_FLOAT_EQ(enemy->GetHitPoints(), -5);
}

TEST_F(EnemyCoreTest, PercentDamageStopsAtTheFloorAndForcedPercentRestoresTheSwitch) {
    Enemy* enemy = Make(2);
    // The percentage refers to the maximum of 100 and the second argument is a floor. The first
    // step takes 100 to 50, the second would reach 0 but stops at 30, and the third leaves it at
    // 30.
    const float steps[] = {50, 30, 30};
    for (float hp : steps) {
        enemy->ApplyDamagePercent(50, 30);
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), hp);
    }
    enemy->SetMaxHitPoints(0);
    enemy->ApplyDamagePercent(50, 0);
    EXPECT_FLOAT_EQ(enemy->GetHitPoints(), 30) << "no maximum: nothing";

    Enemy* other = Make(2);
    // An unkillable type 2 normally ignores damage, yet the forced reduction must get through. It
    // reaches 25, and the killable switch has to read off again afterwards.
    other->SetKillable(0);
    other->ForceReduceHpToPercent(25);
    EXPECT_FLOAT_EQ(other->GetHitPoints(), 25);
    EXPECT_FALSE(other->IsKillable());
    // A target above the present life changes nothing: the forced percentage lowers life and does
    // not heal.
    other->ForceReduceHpToPercent(120);
    EXPECT_FLOAT_EQ(other->GetHitPoints(), 25);
}

TEST_F(EnemyCoreTest, HostileDamageNumbersNeitherStallNorOverflowTheLife) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(Enemy&)> apply;
        float hpAfter;
    };
    // Numbers that are not finite are ignored completely, so even infinite damage does not kill.
    // Healing is negative damage and is capped at the maximum: -1e9 leaves 100, while 100 - 30 +
    // 10 gives 80.
    const Case cases[] = {
        {"NaN damage", [=](Enemy& e) { e.ApplyDamage(nan); }, 100},
        {"+inf damage", [=](Enemy& e) { e.ApplyDamage(inf); }, 100},
        {"-inf damage", [=](Enemy& e) { e.ApplyDamage(-inf); }, 100},
        {"NaN explosion", [=](Enemy& e) { e.ApplyExplosionDamage(nan); }, 100},
        {"NaN percent", [=](Enemy& e) { e.ApplyDamagePercent(nan, 0); }, 100},
        {"NaN floor", [=](Enemy& e) { e.ApplyDamagePercent(50, nan); }, 100},
        {"NaN forced percent", [=](Enemy& e) { e.ForceReduceHpToPercent(nan); }, 100},
        {"healing past the maximum", [](Enemy& e) { e.ApplyDamage(-1e9f); }, 100},
        {"healing up to it", [](Enemy& e) {
             e.ApplyDamage(30);
             e.ApplyDamage(-10);
         }, 80},
        {"huge forced percent", [](Enemy& e) { e.ForceReduceHpToPercent(1e30f); }, 100},
    };
    for (const Case& c : cases) {
        Enemy* enemy = Make(2);
        ASSERT_FLOAT_EQ(enemy->GetMaxHitPoints(), 100);
        c.apply(*enemy);
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), c.hpAfter) << c.what;
        EXPECT_EQ(FormOf(enemy)->defeated, 0) << c.what;
    }

    // After all of them a killing shot still lands: one death, one defeated signal.
    Enemy* enemy = Make(2);
    int32_t defeats = 0;
    struct Counter {
        int32_t* n;
        void Defeat() { ++*n; }
    } defeated{&defeats};
    enemy->GetDefeatedSignal().Connect(K::UTILITY::Delegate0<void>(&defeated, &Counter::Defeat));
    // The same enemy goes through all cases in turn, so damage that slipped into its state would
    // carry over to the next. It arrives here with 80 and must still be mortal.
    for (const Case& c : cases) c.apply(*enemy);
    // The value is close to the largest float, about 3.4e38, so a single subtraction stays finite.
    // The second shot hits a beaten enemy and must not count as another death.
    enemy->ApplyDamage(3e38f);
    EXPECT_TRUE(std::isfinite(enemy->GetHitPoints()));
    EXPECT_LE(enemy->GetHitPoints(), 0.0f);
    enemy->ApplyDamage(3e38f);
    EXPECT_EQ(FormOf(enemy)->defeated, 1);
    EXPECT_EQ(defeats, 1);

    // A percent far below zero forces the whole life away without an out-of-range conversion.
    Enemy* forced = Make(2);
    // The life ends at exactly 0 and not below, and 0 already counts as a death.
    forced->ForceReduceHpToPercent(-1e30f);
    EXPECT_FLOAT_EQ(forced->GetHitPoints(), 0);
    EXPECT_EQ(FormOf(forced)->defeated, 1);
}

// Takes the place of the player services for as long as the object lives, by installing itself in
// the constructor and clearing both pointers in the destructor. Create it before the hits that
// should be recorded.
class RecordingHits : public EnemyHitHandler, public PlayerMgrQueries {
public:
    RecordingHits() {
        PlayerMgr_SetEnemyHitHandler(this);
        PlayerMgr_SetQueries(this);
    }
    ~RecordingHits() override {
        PlayerMgr_SetEnemyHitHandler(nullptr);
        PlayerMgr_SetQueries(nullptr);
    }
    void AddComboHit(int32_t player) override { combos.push_back(player); }
    // Answering 1 for any player makes each attacker count as taking part, so that credit for a
    // kill is not withheld.
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return 0; }
    void Command(int32_t player, int32_t command, int32_t value, int32_t, int32_t type) override {
        // Packs three arguments into one number that a test can compare at once: player 1, command
        // 0 and type 2 give 1002. The value goes to a second list at the same index.
        commands.push_back(player * 1000 + command * 100 + type);
        values.push_back(value);
    }
    std::vector<int32_t> combos;
    std::vector<int32_t> commands;
    std::vector<int32_t> values;
};

TEST_F(EnemyCoreTest, WaveHitDamagesOncePerWaveAndCreditsTheKill) {
    RecordingHits hits;
    ASSERT_TRUE(ScriptMgr_Init());
    // The score is read from the script, so the key must be in place before a kill. The 250 comes
    // back as the value of the recorded command.
    ASSERT_TRUE(RunScriptString("ENEMY_E02_SCORE = 250"));
    GameStatistics_Create();
    int32_t kills = 0;
    const float dir[3] = {1, 0, 0};
    struct Case {
        int32_t kind;
        int32_t combos;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
        // Each kind gets a new enemy, while the statistics live on through the loop, which is why
        // the expected kill count keeps growing from case to case.
        Enemy* enemy = Make(2);
        hits.combos.clear();
        hits.commands.clear();
        hits.values.clear();
        testsupport::ShockWaveSwitch shockWave;
        shockWave.Set(true);
        enemy->SetHitPoints(100);
        enemy->HitByExplosionWave(1, dir, c.kind, 60, 8, 7, true);
        // The repeated wave id 7 is ignored, so the life is 100 - 60 = 40 and nobody is credited
        // yet. The wave with id 8 is a new one and takes 40 to -20.
        enemy->HitByExplosionWave(1, dir, c.kind, 60, 8, 7, true);
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), 40) << "the same wave hurts once";
        EXPECT_TRUE(hits.commands.empty());
        enemy->HitByExplosionWave(1, dir, c.kind, 60, 8, 8, false);
        EXPECT_EQ(FormOf(enemy)->GetWaveReaction(), 0);
        EXPECT_EQ(hits.commands, (std::vector<int32_t>{1002})) << c.kind;
        EXPECT_EQ(hits.values, (std::vector<int32_t>{250}));
        EXPECT_EQ(GameStatistics_GetBlock()->player[1][2], ++kills) << "defeat statistic of the player";
        // A wave kill adds a combo hit for kind 1 and none for kinds 0 and 2.
        EXPECT_EQ(static_cast<int32_t>(hits.combos.size()), c.combos);
        EXPECT_EQ(shockWave.Wave()->GetHitCount(), 1);
        EXPECT_EQ(FormOf(enemy)->defeatedByWave, 1) << "death during a push takes the wave path";
        EXPECT_EQ(enemy->GetForm()->GetState(), EFS_EXPLOSION_WAVE);
    }
    Enemy* guarded = Make(2);
    guarded->SetKillable(0);
    // Without the energy wave switch the hit is dropped before it is registered, so not even an
    // entry in the hit list remains.
    guarded->HitByExplosionWave(0, dir, 1, 500, 8, 9, true);
    EXPECT_FALSE(guarded->HasExplosionHits()) << "not killable nor wave-damageable: skipped";
    GameStatistics_Destroy();
    ScriptMgr_Release();
}

namespace {

// The observer is a plain function without a context pointer, so it has to write to a global list.
// Clear the list before each measurement.
std::vector<int32_t> g_RaisedEvents;

void RecordEvent(int32_t msg, int32_t /*arg*/) { g_RaisedEvents.push_back(msg); }

// Answers the game manager's queries with a stage the test can change at any time. The pointer is
// not cleared by the destructor, so a test that installs it must set the queries back to null
// itself.
class StageQueries : public GmMgrQueries {
public:
    int32_t GetChapterNo() override { return 0; }
    int32_t GetSceneNo() override { return 0; }
    int32_t GetStageNo() override { return stage; }
    int32_t stage = 0;
};

}  // namespace

TEST_F(EnemyCoreTest, AWaveKillRaisesTheAchievementEventOfItsKind) {
    RecordingHits hits;
    StageQueries stage;
    GmMgr_SetQueries(&stage);
    SetAchievementEventObserver(&RecordEvent);
    const float dir[3] = {1, 0, 0};
    struct Case {
        int32_t type, kind, stage;
        std::vector<int32_t> events;
    };
    // Kinds 0, 1 and 2 raise 44, 38 and 39, and kind 3 raises nothing. Stage 3 suppresses 38
    // alone. Type 5 appends 26 after the kind's event, so with kind 1 in stage 3 just 26 is left.
    const Case cases[] = {
        {2, 0, 1, {44}},      {2, 1, 1, {38}}, {2, 2, 1, {39}}, {2, 3, 1, {}},
        {2, 1, 3, {}},        // the kind-1 event is not counted in stage index 3
        {2, 2, 3, {39}},      {5, 0, 1, {44, 26}},  // E06 adds its own event
        {5, 1, 3, {26}},
    };
    // The id increases with each hit across all cases, since a repeated id would count as the same
    // wave and do no damage.
    int32_t wave = 100;
    for (const Case& c : cases) {
        stage.stage = c.stage;
        Enemy* enemy = Make(c.type);
        enemy->SetHitPoints(50);
        g_RaisedEvents.clear();
        enemy->HitByExplosionWave(0, dir, c.kind, 20, 8, ++wave, true);
        EXPECT_TRUE(g_RaisedEvents.empty()) << "no event before the kill";
        // The first hit leaves 50 - 20 = 30 and must stay silent. This one gives 30 - 60 = -30,
        // and the events belong to this kill.
        enemy->HitByExplosionWave(0, dir, c.kind, 60, 8, ++wave, true);
        EXPECT_EQ(g_RaisedEvents, c.events) << "type " << c.type << " kind " << c.kind << " stage " << c.stage;
    }
    SetAchievementEventObserver(nullptr);
    GmMgr_SetQueries(nullptr);
}

TEST_F(EnemyCoreTest, ExplodeAfterAWaveChainsAHarmlessWave) {
    Enemy* enemy = Make(2);
    const float dir[3] = {0, 0, 1};
    enemy->HitByExplosionWave(0, dir, 0, 10, 8, 3, true);
    ASSERT_TRUE(enemy->HasExplosionHits());
    EXPECT_FLOAT_EQ(enemy->GetExplosionHits()[0].energyLoss, 5.0f);
    const int32_t before = m_Root->GetChildCount();
    enemy->Explode(4);
    EXPECT_EQ(FormOf(enemy)->explodedKind, 4);
    ExplosionWave* chained = nullptr;
    // The new wave is not returned by Explode, so it is searched for among the root's children by
    // its dynamic type. The child count makes sure that just one node was added.
    m_Root->ForEachLinkedChild([&](SceneNode* child) {
        if (auto* wave = dynamic_cast<ExplosionWave*>(child->GetObject())) chained = wave;
    });
    EXPECT_EQ(m_Root->GetChildCount(), before + 1);
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(chained->GetSource(), 2);
    EXPECT_EQ(chained->GetKind(), 1);
    // A damage of 0 with a radius of 3 makes this wave harmless, unlike the one that hit the
    // enemy.
    EXPECT_FLOAT_EQ(chained->GetDamage(), 0.0f);
    EXPECT_FLOAT_EQ(chained->GetMaxRadius(), 3.0f);
    EXPECT_FLOAT_EQ(chained->GetGrowth(), 0.5f);
    EXPECT_EQ(chained->GetHitBudget(), -1);
    // An energy below zero marks a hit as spent. It is set by hand so that a single Pre is enough
    // to remove it.
    enemy->GetExplosionHits()[0].energy = -0.5f;
    enemy->Pre();
    EXPECT_FALSE(enemy->HasExplosionHits());
}

// The scene's Pre walk purges spent hits: an enemy that held none is passed by, and a hit
// registered later brings the purge back for as long as hits are held.
TEST_F(EnemyCoreTest, TheScenePreWalkPurgesHitsRegisteredAfterItPassedTheEnemyBy) {
    Enemy* enemy = Make(2);
    const float dir[3] = {0, 0, 1};
    // Two walks without any hits give the scene the opportunity to stop visiting this enemy before
    // the first one is registered.
    for (int frame = 0; frame < 2; ++frame) m_Root->Pre();
    int32_t wave = 20;
    // The second round repeats the sequence after the list has run empty, because the purge has to
    // wake up again and not just once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(enemy->RegisterExplosionHit(dir, 0, 8.0f, ++wave));
        // Two hits with different wave ids are held, so that after the first is spent one remains.
        // The purge must then go on for that one although it has just done some work.
        ASSERT_TRUE(enemy->RegisterExplosionHit(dir, 0, 8.0f, ++wave));
        m_Root->Pre();
        EXPECT_EQ(enemy->GetExplosionHits().size(), 2u) << "live hits stay";
        enemy->GetExplosionHits()[0].energy = -1.0f;
        m_Root->Pre();
        ASSERT_EQ(enemy->GetExplosionHits().size(), 1u);
        enemy->GetExplosionHits()[0].energy = -1.0f;
        m_Root->Pre();
        EXPECT_FALSE(enemy->HasExplosionHits());
        // One more walk with an empty list puts the enemy back in the idle state from which the
        // next round begins.
        m_Root->Pre();
    }
}

TEST_F(EnemyCoreTest, UpdateReleasesAFinishedPreviousFormAndEndsAtTheDeadEnd) {
    Enemy* enemy = Make(2);
    auto* previous = new TestForm(enemy, 2);
    enemy->SetPreviousForm(previous);
    // A form that is still transforming out stays attached through Update. It is released when it
    // reaches the END state, and the current form then has its collision on.
    previous->ForceState(EFS_TRANSFORM_OUT);
    enemy->Update();
    EXPECT_EQ(enemy->GetPreviousForm(), previous);
    previous->ForceState(EFS_TRANSFORM_OUT_END);
    enemy->Update();
    EXPECT_EQ(enemy->GetPreviousForm(), nullptr);
    EXPECT_EQ(previous->released, 1);
    EXPECT_EQ(FormOf(enemy)->collision, 1);
    EXPECT_FALSE(enemy->IsFinished());
    // When the current form reaches this state, Update finishes the whole enemy and marks its node
    // dead, whereas the end of the previous form did not.
    enemy->GetForm()->ForceState(EFS_TRANSFORM_DEAD_END);
    enemy->Update();
    EXPECT_TRUE(enemy->IsFinished());
    EXPECT_TRUE(enemy->GetNode()->IsDead());
}

TEST_F(EnemyCoreTest, MountIdsCountUpAndUnmountRemoves) {
    Enemy* enemy = Make(2);
    EnemyForm* form = enemy->GetForm();
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* a = new SceneObj("a");
    auto* b = new SceneObj("b");
    EXPECT_EQ(form->Mount(a, 0, identity), 0);
    EXPECT_EQ(form->Mount(b, 0, identity), 1);
    EXPECT_EQ(form->GetMountedObject(0), a);
    form->Unmount(0);
    EXPECT_EQ(form->GetMountedObject(0), nullptr);
    // Unmounting an id that is already free does nothing. The freed id is not given out again
    // either: the next mount gets 2 and not 0, so an old id can't suddenly mean another object.
    form->Unmount(0);
    auto* c = new SceneObj("c");
    EXPECT_EQ(form->Mount(c, 0, identity), 2);
    // The test created the three objects and still holds its own references, so it gives them
    // back, including the one that was unmounted.
    for (SceneObj* o : {a, b, c}) o->Release();
}

TEST_F(EnemyCoreTest, WeaponForwardingAndReplacement) {
    Enemy* enemy = Make(2);
    EnemyForm* form = enemy->GetForm();
    enemy->StartFeignAttack();
    enemy->Attack(3);  // no weapon: nothing
    // These weapons live on the stack and merely count their releases, so the test can read them
    // after the form has let go of them.
    RecordingWeapon first, second;
    form->SetWeapon(&first);
    enemy->StartFeignAttack();
    enemy->Attack(23);
    enemy->StopFeignAttack();
    EXPECT_EQ(first.feignStarts, 1);
    EXPECT_EQ(first.attacks, 1);
    EXPECT_EQ(first.lastKind, 23);
    EXPECT_EQ(first.feignStops, 1);
    // Setting the weapon that is already held must not release it, since the form would then go on
    // using a released weapon. A different weapon releases the old one exactly once.
    form->SetWeapon(&first);
    EXPECT_EQ(first.releases, 0) << "the held weapon given again is kept";
    form->SetWeapon(&second);
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(form->GetWeapon(), &second);
    WeaponNoneObject* none = WeaponNoneObject::GetInstance();
    form->SetWeapon(none);
    // The empty weapon is one shared instance. Taking it away from a form must not destroy it, so
    // the same pointer is expected afterwards and is still called.
    form->SetWeapon(nullptr);
    EXPECT_EQ(WeaponNoneObject::GetInstance(), none);
    none->Attack(0);
}

TEST_F(EnemyCoreTest, CompoundPassAllVersusPickOne) {
    // The flag selects the mode: with false an attack goes to all members, with true it goes to
    // one member picked anew for each attack.
    auto* all = new WeaponCompound(m_Root, false);
    auto* one = new WeaponCompound(m_Root, true);
    RecordingWeapon a, b, c, d;
    all->AddWeapon(&a);
    all->AddWeapon(&b);
    one->AddWeapon(&c);
    one->AddWeapon(&d);
    all->SetAttackPower(7);
    all->Attack(1);
    EXPECT_EQ(a.attacks + b.attacks, 2);
    EXPECT_FLOAT_EQ(b.power, 7);
    // The fixed seed makes the 40 picks the same in each run, so the check that both members get a
    // turn can't fail by chance.
    KaMathSetIntSeed(1, 2);
    for (int i = 0; i < 40; ++i) one->Attack(0);
    EXPECT_EQ(c.attacks + d.attacks, 40);
    EXPECT_GT(c.attacks, 0);
    EXPECT_GT(d.attacks, 0);
    // Picking applies to attacks. A feigned attack reaches both members even in the pick-one mode.
    one->StartFeignAttack();
    EXPECT_EQ(c.feignStarts + d.feignStarts, 2);
    // Releasing the compound releases each member once, empties its list and marks its node dead.
    one->Release();
    EXPECT_EQ(c.releases + d.releases, 2);
    EXPECT_TRUE(one->GetMembers().empty());
    EXPECT_TRUE(one->GetNode()->IsDead());
    all->Release();
}

// Installs itself as the global item spawner for its lifetime and records drops in place of
// creating items. Just one can be active at a time, since the last one constructed replaces the
// pointer.
class RecordingSpawner : public SpecialItemSpawner {
public:
    RecordingSpawner() { SpecialItem_SetSpawner(this); }
    ~RecordingSpawner() override { SpecialItem_SetSpawner(nullptr); }
    void Spawn(int32_t kind, const KaVector& position, float, float extra) override {
        // Packs a drop into one number: kind 2, extra 3 and x 4 give 234. The fractions are cut
        // off, so use small whole numbers in a test.
        spawned.push_back(kind * 100 + static_cast<int32_t>(extra) * 10 + static_cast<int32_t>(position.x));
    }
    void GiveDirect(int32_t player, const KaVector&, int32_t kind) override {
        given.push_back(player * 10 + kind);
    }
    std::vector<int32_t> spawned, given;
};

// Supplies a running frame timer at a fixed 60 and an entity to carry the highlight. The pause
// manager is reset in TearDown because a test here raises its level, which would freeze the
// modules of later tests.
class SpecialWeaponModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
        FrameTimer_SetInvariableRate(60);
    }
    void TearDown() override {
        g_CPauseMgr.Init();
        FrameTimer_Term();
        m_Entity->Release();
    }
    EntityObj* m_Entity = new EntityObj(nullptr, 0, "carrier");
};

TEST_F(SpecialWeaponModuleTest, ArmRunOutAndDropTwice) {
    RecordingSpawner spawner;
    SpecialWeaponModule module(m_Entity);
    // With a carry time of 0 the item is present until the next update, which removes both the
    // item and the highlight. A drop after that produces nothing.
    module.SetItem(1, 2, 0.0f, 3.0f);
    EXPECT_TRUE(module.IsCarrying());
    EXPECT_TRUE(module.IsHighlighted());
    module.Update();
    EXPECT_FALSE(module.IsCarrying()) << "a carry time of 0 is lost on the next update";
    EXPECT_FALSE(module.IsHighlighted());
    module.DropItem(0, KaVector{4, 0, 0, 1});
    EXPECT_TRUE(spawner.spawned.empty());

    module.SetItem(1, 2, 100.0f, 3.0f);
    // Arming twice adds a second highlight and does not replace the first.
    module.SetItem(1, 2, 100.0f, 3.0f);
    EXPECT_EQ(m_Entity->GetHighlightCount(), 2);
    // A drop does not use up the item, so two drops give two entries, 234 and 235, which differ in
    // the x of their positions.
    module.DropItem(0, KaVector{4, 0, 0, 1});
    module.DropItem(1, KaVector{5, 0, 0, 1});
    EXPECT_EQ(spawner.spawned, (std::vector<int32_t>{234, 235}));
    module.SetDirectGive(1);
    // In the direct mode the item goes straight to the player: player 1 and kind 2 are recorded as
    // 12, and the spawner gets no third drop.
    module.DropItem(1, KaVector{5, 0, 0, 1});
    EXPECT_EQ(spawner.given, (std::vector<int32_t>{12}));
}

TEST_F(SpecialWeaponModuleTest, PulseOverFramesAndPauseStopsIt) {
    SpecialWeaponModule module(m_Entity);
    module.SetItem(1, 0, 10.0f, 0.0f);
    // One update advances the phase from 16384 by 4096 to 20480 and lowers the carry time from 10
    // to 9.
    module.Update();
    EXPECT_FLOAT_EQ(module.GetGlow(), 0.5f);
    EXPECT_EQ(module.GetPhase(), 0x4000 + 4096);
    EXPECT_FLOAT_EQ(module.GetCarryTime(), 9.0f);
    // Four more updates move the phase on by another 16384, and the glow sinks from 0.5 to 0.3.
    // The third component of the highlight colour follows the glow.
    for (int i = 0; i < 4; ++i) module.Update();
    EXPECT_NEAR(module.GetGlow(), 0.3f, 1e-5f) << "half a turn after the peak";
    EXPECT_NEAR(m_Entity->GetHighlightColor()[2], module.GetGlow(), 1e-6f);
    // At this pause level an update changes nothing: the phase stays, and the carry time remains
    // at 5 after the five updates that counted.
    g_CPauseMgr.SetLevel(3);
    const int32_t phase = module.GetPhase();
    module.Update();
    EXPECT_EQ(module.GetPhase(), phase);
    EXPECT_FLOAT_EQ(module.GetCarryTime(), 5.0f);
}

}  // namespace

namespace {

TEST_F(EnemyCoreTest, OneConstructorServesThreeTypes) {
    // These ids are not in the fixture's list, so the test registers them and has to unregister
    // them itself at the end.
    for (int32_t type : {10, 21, 34}) RegisterTestForm(type);
    std::vector<EnemyForm*> forms;
    for (int32_t type : {10, 21, 34}) forms.push_back(Make(type)->GetForm());
    const int32_t types[] = {10, 21, 34};
    for (size_t i = 0; i < forms.size(); ++i) {
        const auto& form = *forms[i];
        // On a reference, typeid yields the dynamic type, which shows that all three forms are the
        // same class and differ by the type id they were given.
        EXPECT_EQ(typeid(form), typeid(TestForm));
        EXPECT_EQ(forms[i]->GetTypeId(), types[i]);
    }
    for (int32_t type : {10, 21, 34}) UnregisterTestForm(type);
}

TEST_F(EnemyCoreTest, WaveDeathDropsTheCarriedItemForPlayerZero) {
    RecordingSpawner spawner;
    RecordingWeapon weapon;
    Enemy* enemy = Make(2);
    enemy->SetPosition(KaVector{6, 0, 0, 1});
    // The drop uses the world position, so the matrix must be refreshed after the move, or the
    // item would appear at the old place.
    enemy->GetPlaceholder()->GetNode()->UpdateWorldMatrix();
    TestForm* form = FormOf(enemy);
    form->SetWeapon(&weapon);
    enemy->SetSpecialWeaponTag(3, 100.0f, 1.0f);
    enemy->SetFixSpeed(1, KaVector{1, 2, 3, 1});
    const float dir[3] = {1, 0, 0};
    // The damage of 500 exceeds the full life, so one hit kills. The recorded 316 stands for kind
    // 3, extra 1 and x 6, the place set above.
    enemy->HitByExplosionWave(1, dir, 2, 500, 8, 1, true);
    EXPECT_EQ(form->defeated, 1) << "the wave death runs the form's own OnDefeated first";
    EXPECT_EQ(form->defeatedByWave, 1);
    EXPECT_EQ(weapon.feignStops, 1);
    EXPECT_EQ(spawner.spawned, (std::vector<int32_t>{316}));
    KaVector v;
    enemy->GetMoveVelocity(&v);
    EXPECT_FLOAT_EQ(v.x, 0.0f) << "the fixed speed is switched off";
}

TEST_F(EnemyCoreTest, PlaceWithoutAPathMotion) {
    Enemy* enemy = Make(2);
    enemy->SetPosition(KaVector{1, 2, 3, 1});
    enemy->SetRotation(SceneNodeRotation{0, 0x4000, 0});
    KaVector p;
    // Without a path motion the path getters fall back to the enemy's own position and rotation.
    enemy->GetPathPosition(&p);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    SceneNodeRotation r;
    enemy->GetPathAngles(&r);
    EXPECT_EQ(r.y, 0x4000);
    // The world position is read from the node's matrix, which does not follow SetPosition until
    // it is updated.
    enemy->GetPlaceholder()->GetNode()->UpdateWorldMatrix();
    KaVector world;
    enemy->GetWorldPosition(&world);
    EXPECT_FLOAT_EQ(world.x, 1.0f);
    EXPECT_FLOAT_EQ(world.z, 3.0f);
}

TEST_F(EnemyCoreTest, MoveVelocityAndPose) {
    Enemy* enemy = Make(2);
    EXPECT_EQ(enemy->GetPose(), ENEMY_POSE_SLANT_STAND) << "standing still";
    enemy->SetNewStandPose(1);
    EXPECT_EQ(enemy->GetPose(), ENEMY_POSE_NEW_SLANT_STAND);
    // The pose is derived from the movement as long as none is set: standing gives a stand pose,
    // and a velocity gives UNKNOWN. A pose set explicitly wins even while the fixed speed is still
    // on.
    enemy->SetFixSpeed(1, KaVector{0, 0, 2, 1});
    KaVector v;
    enemy->GetMoveVelocity(&v);
    EXPECT_FLOAT_EQ(v.z, 2.0f) << "the fixed speed wins over the path";
    EXPECT_EQ(enemy->GetPose(), ENEMY_POSE_UNKNOWN) << "moving";
    enemy->SetPose(ENEMY_POSE_CROUCH);
    EXPECT_EQ(enemy->GetPose(), ENEMY_POSE_CROUCH);
}

TEST_F(EnemyCoreTest, TransformedE01CounterNeverGoesNegative) {
    Enemy::SetTransformedE01Count(3);
    // These enemies have no parent and bypass Make, so nothing else cleans them up and the test
    // releases both the enemy and its node.
    Enemy* first = Enemy::Create(1, 1, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    Enemy* second = Enemy::Create(2, 1, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    {
        // The node is fetched first, since the enemy must not be used after its release.
        SceneNode* node = first->GetNode();
        first->Grabable::Release();
        node->Release();
    }
    EXPECT_EQ(Enemy::GetTransformedE01Count(), 2);
    // The counter is set to 0 while two enemies that lower it are still to be released. Plain
    // counting would end at -2, so the result of 0 shows the lower bound.
    Enemy::SetTransformedE01Count(0);
    first = Enemy::Create(1, 1, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    for (Enemy* enemy : {first, second}) {
        SceneNode* node = enemy->GetNode();
        enemy->Grabable::Release();
        node->Release();
    }
    EXPECT_EQ(Enemy::GetTransformedE01Count(), 0);
}

}  // namespace

// Hit points from data that are NaN or infinite (1e39 is one as a single) give the stated default
// of 100, with a warning naming the key or table, and a shot of the full life kills: the per-type
// key, the stage difficulty table (whose own default then applies) and a two-player factor whose
// product leaves the range.
TEST_F(EnemyCoreTest, HostileHitPointsFromDataGiveTheDefaultAndAKillingShotDefeats) {
    testsupport::FakePlayerMgr sides;
    StageQueries stage;
    GmMgr_SetQueries(&stage);
    ASSERT_TRUE(ScriptMgr_Init());
    struct Case {
        const char* what;
        const char* tuning;
        int32_t side;
        float hp;
        const char* named;
    };
    // A bad key gives 100. A bad table falls back to the key, 40 in the first table case, and to
    // 100 where no key is set. The factor case computes 200 * 1e30 = 2e32, refuses it and keeps
    // the unscaled 200, while 250 * 2 = 500 is accepted without a warning. All table rows are
    // equal, so it doesn't matter which one is read.
    const Case cases[] = {
        {"key NaN", "ENEMY_E02_HP = 0/0", 0, 100, "ENEMY_E02_HP: nan refused"},
        {"key 1e39", "ENEMY_E02_HP = 1e39", 0, 100, "ENEMY_E02_HP: 1e+39 refused"},
        {"key -inf", "ENEMY_E02_HP = -1/0", 0, 100, "ENEMY_E02_HP: -inf refused"},
        {"key negative", "ENEMY_E02_HP = -5", 0, 100, "ENEMY_E02_HP: -5 refused (out of range)"},
        {"table NaN", "ENEMY_E02_HP = 40 ENEMY_ST1_E02 = {Hp = {{0/0}, {0/0}, {0/0}, {0/0}, {0/0}}}", 0, 40,
         "ENEMY_ST1_E02 Hp: nan refused"},
        {"table 1e39", "ENEMY_ST1_E02 = {Hp = {{1e39}, {1e39}, {1e39}, {1e39}, {1e39}}}", 0, 100,
         "ENEMY_ST1_E02 Hp: 1e+39 refused"},
        {"huge two-player factor", "ENEMY_E02_HP = 200 ENEMY_HP_FACTOR_TWO_PLAYER = 1e30", 2, 200,
         "ENEMY_E02_HP times ENEMY_HP_FACTOR_TWO_PLAYER: 2e+32 refused"},
        {"sane data stays", "ENEMY_E02_HP = 250 ENEMY_HP_FACTOR_TWO_PLAYER = 2", 2, 500, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the keys of the previous case. Otherwise a value such as the 40 would still be
        // there and change the default of the next one.
        ScriptMgr_Reset();
        ASSERT_TRUE(RunScriptString(c.tuning));
        sides.side = c.side;
        // The capture has to start before the enemy is made, because the warnings are printed
        // during creation.
        testsupport::PrintCapture capture;
        Enemy* enemy = Make(2);
        const std::string text = capture.Text();
        EXPECT_EQ(enemy->GetHitPoints(), c.hp);
        EXPECT_EQ(enemy->GetMaxHitPoints(), c.hp);
        if (c.named != nullptr) {
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("refused"), std::string::npos) << text;
        }
        // Leaves exactly 1 point, which must not count as a death. The last point then brings the
        // life to 0 and does.
        enemy->ApplyDamage(c.hp - 1.0f);
        EXPECT_EQ(FormOf(enemy)->defeated, 0);
        enemy->ApplyDamage(1.0f);
        EXPECT_EQ(FormOf(enemy)->defeated, 1) << "a shot of the whole life kills";
    }
    ScriptMgr_Release();
    GmMgr_SetQueries(nullptr);
}
