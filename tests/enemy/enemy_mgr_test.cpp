// The enemy manager over real enemies (test forms on the cube model) in a scene manager's tree.
#include "enemy/enemy_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "app/exec_options.h"
#include "app/pause_mgr.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_mgr_services.h"
#include "enemy/enemy_type.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/diff_mgr.h"
#include "game/game_state_numbers.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "support/enemy/factory_slots.h"
#include "support/vfx/shock_wave_switch.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/enemy/test_form.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/scene/entity_fixture.h"

using testsupport::RegisterTestForm;
using testsupport::TestForm;
using testsupport::UnregisterTestForm;

namespace {

// SetUp puts a test form behind these types and TearDown takes it away again. Spawn reaches its
// enemy through the last test form built, so a test that spawns a further type has to list it here
// first.
constexpr int32_t kTypes[] = {1, 2, 11, 23, 24, 26, 33};

// Builds a fresh scene manager for each test, and with it the enemy manager in g_EnemyMgr. Enemies
// made through Spawn stay readable after the manager or the scene has let them go, because the
// fixture holds a reference until TearDown.
class EnemyMgrTest : public testsupport::EntityTest {
protected:
    // The script manager comes first because both globals are stored through it, and the globals
    // come before SceneMgr_Create, since the enemy manager exists as soon as that call returns.
    // ManagerReadsItsScriptGlobalsAndNamesTypes relies on exactly these two values, 1 and 4.
    void SetUp() override {
        EntityTest::SetUp();
        g_CPauseMgr.Init();
        ASSERT_TRUE(ScriptMgr_Init());
        SetScriptGlobalInt("ENEMY_FOCUS_FALL", 1);
        SetScriptGlobalInt("SHOCK_WAVE_MARK_DELAY", 4);
        m_Tasks = std::make_unique<MlTaskSystem>();
        ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
        ASSERT_NE(g_EnemyMgr, nullptr);
        for (int32_t type : kTypes) RegisterTestForm(type);
    }
    // Gives back the kept references while the scene still exists, then destroys the task system,
    // and only then shuts down the script manager. The suite without a fixture further down
    // asserts that g_EnemyMgr is null, so nothing of the manager may outlive this.
    void TearDown() override {
        for (int32_t type : kTypes) UnregisterTestForm(type);
        // The qualified call picks the reference-count Release of Grabable, whatever Enemy itself
        // declares under that name.
        for (Enemy* enemy : m_Kept) enemy->Grabable::Release();
        m_Tasks.reset();
        ScriptMgr_Release();
        EntityTest::TearDown();
    }
    // Spawned through the manager; the test keeps one reference of its own.
    Enemy* Spawn(int32_t id, int32_t type, float x = 0, float y = 0, float z = 0) {
        // Taken before the spawn so that the check below can show that the manager's collection
        // grew by exactly one.
        const size_t before = g_EnemyMgr->CollectEnemies().size();
        EnemyMgr_SpawnEnemy(id, type, nullptr, 0, 0, 0, 1, x, y, z, 1, -1);
        // The spawn call hands nothing back here, so the new enemy is found through the form that
        // was built for it.
        TestForm* form = testsupport::LastTestForm();
        Enemy* enemy = form != nullptr ? form->GetEnemy() : nullptr;
        EXPECT_NE(enemy, nullptr);
        if (enemy == nullptr) return nullptr;
        // The manager holds ids 0 to 2047. An enemy outside that range is still created, but the
        // collection does not grow, so the size check is left out for it.
        if (id >= 0 && id < 2048) {
            EXPECT_EQ(g_EnemyMgr->CollectEnemies().size(), before + 1);
        }
        // This extra reference is part of each GetRefCount the tests read, and TearDown pays it
        // back through m_Kept.
        enemy->Grab();
        m_Kept.push_back(enemy);
        return enemy;
    }
    // A spawned enemy whose form draws the cube model, its waves recorded.
    Enemy* SpawnModel(int32_t id, int32_t type, float x, float y, float z) {
        Enemy* enemy = Spawn(id, type, x, y, z);
        TestForm* form = Form(enemy);
        form->SetModel(new KaObject3D(m_Model), 1);
        form->recordWaves = true;
        // Opens the enemy to waves: wave damage on and the camera-view condition off, as there is
        // no camera here. Tests of either rule switch the one setting back.
        enemy->SetEnergyWaveDamage(1);
        enemy->SetViewCheck(0);
        // One frame brings the new node's world matrix up to date before NodePositions or a wave
        // measures distances from it.
        Frame();
        return enemy;
    }
    static TestForm* Form(Enemy* enemy) { return static_cast<TestForm*>(enemy->GetForm()); }
    // Steps the scene tree, first Main over the whole of it and then LateMain. Tests that need the
    // manager's own step call g_EnemyMgr->Main() themselves.
    void Frame() {
        SceneNode* root = SceneMgr_GetRootNode();
        root->Main();
        root->LateMain();
    }
    // World positions of the enemy's model nodes.
    static std::vector<KaVector> NodePositions(Enemy* enemy) {
        std::vector<KaVector> out;
        EntityObj* main = enemy->GetForm()->GetEntity(-1);
        KaMatrix world;
        enemy->GetWorldMatrix(&world);
        for (int32_t i = 0; i < main->GetNodeCount(); ++i) {
            KaMatrix pose, at;
            main->GetNodeMatrix(&pose, i, 1);
            KaMatrixMultiplyAffine(&at, &pose, &world);
            out.push_back(KaVector{at.m[12], at.m[13], at.m[14], 1});
        }
        return out;
    }
    // Distance from the centre to the closest model node. With horizontal set the height
    // difference is dropped: a node at (3, 4, 0) is 5 from the origin in three dimensions but 3
    // horizontally. A model without nodes would give the start value 1e30.
    static float NearestNode(Enemy* enemy, const KaVector& centre, bool horizontal) {
        float best = 1e30f;
        for (const KaVector& p : NodePositions(enemy)) {
            const float dy = horizontal ? 0.0f : p.y - centre.y;
            best = std::fmin(best, std::sqrt((p.x - centre.x) * (p.x - centre.x) + dy * dy +
                                             (p.z - centre.z) * (p.z - centre.z)));
        }
        return best;
    }
    // An enemy has left the scene either when it has no node or when its node is marked dead and
    // awaits removal, so both have to be ruled out.
    static bool InScene(Enemy* enemy) { return enemy->GetNode() != nullptr && !enemy->GetNode()->IsDead(); }

    std::unique_ptr<MlTaskSystem> m_Tasks;
    std::vector<Enemy*> m_Kept;
};

TEST_F(EnemyMgrTest, IdsOutsideTheRangeLiveInTheSceneButTheManagerNeverSeesThem) {
    // The two ids that lie just outside 0 to 2047, one on each side.
    for (int32_t id : {-1, 2048}) {
        Enemy* enemy = Spawn(id, 2);
        // Read after the spawn and compared at the end: an equal count after two kinds of removal
        // and a Main shows that none of them touched the enemy's references.
        const int32_t refs = enemy->GetRefCount();
        EXPECT_TRUE(InScene(enemy)) << id;
        EXPECT_EQ(EnemyMgr_FindEnemy(id), nullptr) << id;
        g_EnemyMgr->RemoveById(id);
        EnemyMgr_RemoveAllEnemies();
        g_EnemyMgr->Main();
        EXPECT_TRUE(InScene(enemy)) << id << ": no removal reaches it";
        EXPECT_FALSE(enemy->IsFinished()) << id;
        EXPECT_EQ(enemy->GetRefCount(), refs) << id << ": never grabbed or released by the manager";
    }
    EXPECT_TRUE(EnemyMgr_CollectEnemies().empty());
}

// One id may hold several enemies, kept in spawn order. Find answers with the first of them, while
// RemoveById takes the whole list.
TEST_F(EnemyMgrTest, TwoEnemiesUnderOneIdTheOlderIsFoundAndBothAreRemoved) {
    Enemy* older = Spawn(5, 2);
    Enemy* newer = Spawn(5, 11);
    EXPECT_EQ(EnemyMgr_FindEnemy(5), older);
    EXPECT_EQ(g_EnemyMgr->FindAllLive(5), (std::vector<Enemy*>{older, newer}));
    g_EnemyMgr->RemoveById(5);
    for (Enemy* enemy : {older, newer}) {
        EXPECT_TRUE(enemy->IsFinished());
        EXPECT_TRUE(enemy->GetNode()->IsDead());
        // The fixture's own reference is one of the two left. RemoveById drops the manager's
        // reference inside the call, whereas an enemy that finishes by itself keeps it until the
        // next Main, as the next test shows.
        EXPECT_EQ(enemy->GetRefCount(), 2) << "the manager's reference went at once";
    }
    EXPECT_EQ(EnemyMgr_FindEnemy(5), nullptr);
}

TEST_F(EnemyMgrTest, AFinishedEnemyIsSkippedAtOnceAndDroppedAtTheNextMain) {
    Enemy* first = Spawn(9, 2);
    Enemy* second = Spawn(9, 2);
    const int32_t refs = first->GetRefCount();
    // Finishing only marks the enemy. Searches by id pass over it from now on, but it stays in the
    // manager's list, with its reference, until Main sweeps the list.
    first->SetFinished();
    EXPECT_EQ(EnemyMgr_FindEnemy(9), second);
    EXPECT_EQ(EnemyMgr_CollectEnemies().size(), 2u) << "collections still hold it";
    EXPECT_EQ(first->GetRefCount(), refs);
    g_EnemyMgr->Main();
    EXPECT_EQ(first->GetRefCount(), refs - 1);
    EXPECT_EQ(EnemyMgr_CollectEnemies(), (std::vector<Enemy*>{second}));
}

// Four enemies share id 3 so that each search has to choose among them. Live means not finished,
// and a fallen enemy still counts; active means live and not in a dead state. Find and FindAllLive
// use the first rule, FindFirstActive and FindAllActive the second.
TEST_F(EnemyMgrTest, TheFourTargetRules) {
    Enemy* fallen = Spawn(3, 2);
    Enemy* finished = Spawn(3, 2);
    Enemy* live = Spawn(3, 2);
    Enemy* out = Spawn(3, 2);
    fallen->GetForm()->ForceState(enemy::EFS_FALLEN);
    out->GetForm()->ForceState(8);  // transform out: not a dead state
    finished->SetFinished();
    EXPECT_EQ(g_EnemyMgr->Find(3), fallen) << "first live";
    EXPECT_EQ(g_EnemyMgr->FindAllLive(3), (std::vector<Enemy*>{fallen, live, out}));
    EXPECT_EQ(g_EnemyMgr->FindAllActive(3), (std::vector<Enemy*>{live, out}));
    EXPECT_EQ(g_EnemyMgr->FindFirstActive(3), live);
    // The dead states are not one block of numbers: 8 and 9 lie between dead states and 12 and 13
    // do too, so a range check could not replace this list.
    for (int32_t state : {6, 7, 10, 11, 14}) EXPECT_TRUE(EnemyMgr::IsDeadState(state)) << state;
    for (int32_t state : {0, 3, 8, 9, 12, 13}) EXPECT_FALSE(EnemyMgr::IsDeadState(state)) << state;
}

TEST_F(EnemyMgrTest, ARefusedTypeLeavesNothingBehind) {
    // Empties the form slot of type 40 for the length of this test, so that the spawn below finds
    // no form to build.
    const testsupport::EmptiedFormSlot formless(40);
    // The node count before the refused spawn. An equal count afterwards shows that no half-built
    // enemy stayed in the scene tree.
    const int32_t rootChildren = SceneMgr_GetRootNode()->CountSubtree();
    EnemyMgr_SpawnEnemy(4, 40, nullptr, 0, 0, 0, 1, 0, 0, 0, 1, -1);
    EXPECT_EQ(EnemyMgr_FindEnemy(4), nullptr);
    EXPECT_TRUE(EnemyMgr_CollectEnemies().empty());
    EXPECT_EQ(SceneMgr_GetRootNode()->CountSubtree(), rootChildren);
}

TEST_F(EnemyMgrTest, APlayerCountChangeRescalesHitPointsOnceKeepingTheRatio) {
    testsupport::FakeGameMgr game;  // stage index 0: the "ST1" tables
    testsupport::FakePlayerMgr players;
    // Side 0 counts as one player and side 2, set further down, as two. It is set before the
    // spawns so that the first Main sees no change.
    players.side = 0;
    // Level 3 (no difficulty manager): 100 for one player, 160 for two.
    ASSERT_TRUE(RunScriptString("ENEMY_ST1_E02 = { Hp = { [3] = { 100, 160 } } }"));
    Enemy* half = Spawn(1, 2);
    Enemy* beaten = Spawn(2, 2);
    half->SetMaxHitPoints(100.0f);
    half->SetHitPoints(50.0f);
    beaten->SetMaxHitPoints(100.0f);
    beaten->SetHitPoints(0.0f);
    g_EnemyMgr->Main();
    EXPECT_FLOAT_EQ(half->GetHitPoints(), 50.0f) << "one player, as after construction";
    // The next Main notices the new player count, reads the two-player maximum of 160 and keeps
    // the ratio: 50 of 100 becomes 80 of 160. The enemy at 0 is passed over, its maximum included.
    players.side = 2;
    const float newMax = 160.0f;
    g_EnemyMgr->Main();
    EXPECT_FLOAT_EQ(half->GetMaxHitPoints(), newMax);
    EXPECT_FLOAT_EQ(half->GetHitPoints(), 80.0f);
    EXPECT_FLOAT_EQ(beaten->GetHitPoints(), 0.0f);
    EXPECT_FLOAT_EQ(beaten->GetMaxHitPoints(), 100.0f) << "enemies at 0 keep their values";
    EXPECT_TRUE(g_EnemyMgr->IsTwoPlayer());
    // Puts a different maximum in by hand. The following Main leaves it alone because the player
    // count is the same as last time, so the rescale follows the change and not the current count.
    half->SetMaxHitPoints(100.0f);
    g_EnemyMgr->Main();
    EXPECT_FLOAT_EQ(half->GetMaxHitPoints(), 100.0f) << "once per change";
}

// Signal 6 is the scene's end and empties the manager at both a low and a high id. Link marks
// outlast it; it takes the stage reset, tested further down, to remove those.
TEST_F(EnemyMgrTest, SceneEndedSignalRemovesEveryEnemyAndKeepsLinkMarks) {
    Enemy* a = Spawn(1, 2);
    Enemy* b = Spawn(700, 11);
    AttackMarkInfo info{};
    info.hp = 10;
    g_EnemyMgr->CreateLinkMark(3, 1, info, 0.0f);
    ScriptMgr_SendSignal(5);
    EXPECT_EQ(EnemyMgr_FindEnemy(1), a) << "other signals are ignored";
    ScriptMgr_SendSignal(6);
    EXPECT_TRUE(a->IsFinished());
    EXPECT_TRUE(b->IsFinished());
    EXPECT_TRUE(EnemyMgr_CollectEnemies().empty());
    EXPECT_TRUE(g_EnemyMgr->IsLinkMarkExist(3));
    // Spawning again after the signal shows that the manager still takes enemies, and the free
    // function then empties it once more.
    Spawn(4, 2);
    EnemyMgr_RemoveAllEnemies();
    EXPECT_TRUE(EnemyMgr_CollectEnemies().empty());
}

// The automated-test mode logs each enemy's creation, then exactly one end: its defeat, or its
// removal (by the script, the scene's end or its own form) when it was not defeated first.
TEST_F(EnemyMgrTest, TheTestModeLogsEachEnemysCreationAndOneEnd) {
    // The same events run twice, with and without the option, and the second run must log nothing.
    // The option is parsed before the spawns because creation is logged as well.
    for (const bool testMode : {true, false}) {
        SCOPED_TRACE(testMode ? "in the test mode" : "in play");
        const char* const argv[] = {"game", "-JENKINS_TEST_MODE"};
        ParseExecOptions(testMode ? 2 : 0, testMode ? argv : nullptr);
        testsupport::PrintCapture print;
        Enemy* beaten = Spawn(1, 2);
        Enemy* scripted = Spawn(2, 11);
        Enemy* walkedOff = Spawn(3, 23);
        Enemy* unkillable = Spawn(4, 2);
        Spawn(5, 24);
        unkillable->SetKillable(0);
        // Damage far beyond its hit points does not defeat an enemy that cannot be killed, so its
        // one end line is a removal, written when the scene ends.
        unkillable->ApplyDamage(1.0e6f);
        beaten->ApplyDamage(1.0e6f);
        // The second blow lands on an enemy already defeated and must not write a second defeat
        // line.
        beaten->ApplyDamage(1.0e6f);
        g_EnemyMgr->RemoveById(1);  // already defeated: no removal line
        g_EnemyMgr->RemoveById(2);
        g_EnemyMgr->RemoveById(2);
        // The removal line is written by SetFinished itself and not by a later Main, which is why
        // id 3 comes before ids 4 and 5 in the expected text. The repeated call adds nothing.
        walkedOff->SetFinished();  // as a form does once its enemy has left the view
        walkedOff->SetFinished();
        ScriptMgr_SendSignal(6);  // the scene's end takes the rest
        EXPECT_TRUE(scripted->IsFinished() && unkillable->IsFinished());
        std::string logged;
        // Keeps only the pieces that begin with "enemy ", so that other output printed during the
        // run does not disturb the comparison.
        for (const std::string& piece : print.Pieces())
            if (piece.rfind("enemy ", 0) == 0) logged += piece;
        const char* expected =
            "enemy created: id 1 type 2 testsupport::TestForm\n"
            "enemy created: id 2 type 11 testsupport::TestForm\n"
            "enemy created: id 3 type 23 testsupport::TestForm\n"
            "enemy created: id 4 type 2 testsupport::TestForm\n"
            "enemy created: id 5 type 24 testsupport::TestForm\n"
            "enemy defeated: id 1 type 2\n"
            "enemy removed: id 2 type 11\n"
            "enemy removed: id 3 type 23\n"
            "enemy removed: id 4 type 2\n"
            "enemy removed: id 5 type 24\n";
        EXPECT_EQ(logged, testMode ? expected : "");
        // Clears the option again, as the parsed options outlive this loop and would reach the
        // next test.
        ParseExecOptions(0, nullptr);
    }
}

TEST_F(EnemyMgrTest, TheStageResetRemovesEnemiesAndLinkMarksAndRestoresFocusFall) {
    // The starting value is read rather than assumed, and the opposite is set below, so the last
    // check fails if the reset leaves the setting alone.
    const bool initial = g_EnemyMgr->IsFocusFall();
    Enemy* a = Spawn(1, 2);
    AttackMarkInfo info{};
    info.hp = 10;
    // Two marks, so that a reset that stops after the first is noticed. Both must go here, unlike
    // at the scene's end.
    g_EnemyMgr->CreateLinkMark(3, 1, info, 0.0f);
    g_EnemyMgr->CreateLinkMark(9, 1, info, 0.0f);
    g_EnemyMgr->SetFocusFall(!initial);
    EnemyMgr_ResetStage();
    EXPECT_TRUE(a->IsFinished());
    EXPECT_TRUE(EnemyMgr_CollectEnemies().empty());
    EXPECT_FALSE(g_EnemyMgr->IsLinkMarkExist(3));
    EXPECT_FALSE(g_EnemyMgr->IsLinkMarkExist(9));
    EXPECT_EQ(g_EnemyMgr->IsFocusFall(), initial);
}

// Two enemies stand at the same place and differ only in their wave-damage flag, so a missing hit
// on the second can only come from that flag.
TEST_F(EnemyMgrTest, ExplosionWaveHitsDamageableEnemiesOnceWithinAStrictRadius) {
    Enemy* near = SpawnModel(1, 2, 3, 0, 4);
    Enemy* off = SpawnModel(2, 2, 3, 0, 4);
    off->SetEnergyWaveDamage(0);
    const KaVector centre{0, 0, 0, 1};
    // The distance to the nearest model node, used as the radius below. A node has to be nearer
    // than the radius to be hit, so a wave of exactly this size finds none.
    const float d = NearestNode(near, centre, false);
    int32_t budget = -1;
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, d, 1, 5, 1, 7, &budget);
    EXPECT_TRUE(Form(near)->waves.empty()) << "radius equal to the distance misses";
    EnemyMgr_ExplosionWaveHit(1, 0, 0, 0, 1000.0f, 1, 5, 1, 7, &budget);
    ASSERT_EQ(Form(near)->waves.size(), 1u) << "every node inside, one hit";
    EXPECT_TRUE(Form(off)->waves.empty()) << "the energy-wave flag is off";
    const auto& hit = Form(near)->waves[0];
    EXPECT_EQ(hit.player, 1);
    EXPECT_EQ(hit.kind, 1);
    EXPECT_EQ(hit.waveId, 7);
    EXPECT_EQ(hit.reaction, 0) << "budget -1 flags none";
    // The expected direction is the unit vector from the wave's centre to the enemy's first node.
    // The centre is the origin, so the node's position needs no subtraction, only division by its
    // length.
    const KaVector first = NodePositions(near)[0];
    const float len = std::sqrt(first.x * first.x + first.y * first.y + first.z * first.z);
    EXPECT_NEAR(hit.direction[0], first.x / len, 1e-5f);
    EXPECT_NEAR(hit.direction[1], first.y / len, 1e-5f);
    EXPECT_NEAR(hit.direction[2], first.z / len, 1e-5f);
    EXPECT_NEAR(std::sqrt(hit.direction[0] * hit.direction[0] + hit.direction[1] * hit.direction[1] +
                          hit.direction[2] * hit.direction[2]),
                1.0f, 1e-5f);
}

// The enemy is 50 up and 3 away. A radius half a unit above the horizontal distance reaches it
// only when height is ignored, which is the case for kind 2 and not for kind 1.
TEST_F(EnemyMgrTest, ShockWavesMeasureHorizontallyAndCheckTheView) {
    Enemy* above = SpawnModel(1, 2, 0, 50, 3);
    const float horizontal = NearestNode(above, KaVector{0, 0, 0, 1}, true);
    int32_t budget = -1;
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, horizontal + 0.5f, 1, 5, 1, 1, &budget);
    EXPECT_TRUE(Form(above)->waves.empty()) << "a missile measures in three dimensions";
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, horizontal + 0.5f, 2, 5, 1, 2, &budget);
    EXPECT_EQ(Form(above)->waves.size(), 1u) << "a shock wave ignores height";
    // With the view check on, a shock wave also needs the enemy to be in a camera's view, and no
    // camera exists here, so the count stays at 1.
    above->SetViewCheck(1);
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, horizontal + 0.5f, 2, 5, 1, 3, &budget);
    EXPECT_EQ(Form(above)->waves.size(), 1u) << "not in a camera view (no camera)";
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, horizontal + 0.5f, 1, 5, 1, 4, &budget);
    EXPECT_EQ(Form(above)->waves.size(), 1u) << "the view check is for shock waves only, and height counts";
}

// A hit is flagged while the budget is 0 or more, and the budget then drops by one. Starting at 1
// it goes to 0 and to -1, which gives two flagged hits out of three. Starting at 5 the enemies run
// out first: three flagged, 2 left.
TEST_F(EnemyMgrTest, TheHitBudgetFlagsItsCountPlusOneHits) {
    struct Case {
        int32_t budget;
        int32_t flagged;
        int32_t left;
    };
    for (const Case& c : {Case{-1, 0, -1}, Case{0, 1, -1}, Case{1, 2, -1}, Case{5, 3, 2}}) {
        std::vector<Enemy*> enemies;
        for (int32_t id = 0; id < 3; ++id) enemies.push_back(SpawnModel(id, 2, float(id), 0, 2));
        int32_t budget = c.budget;
        EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, 100.0f, 0, 1, 1, 9, &budget);
        int32_t flagged = 0;
        for (Enemy* enemy : enemies) {
            ASSERT_EQ(Form(enemy)->waves.size(), 1u);
            flagged += Form(enemy)->waves[0].reaction;
        }
        EXPECT_EQ(flagged, c.flagged) << c.budget;
        EXPECT_EQ(budget, c.left) << c.budget;
        EXPECT_EQ(Form(enemies[0])->waves[0].reaction, c.budget >= 0 ? 1 : 0) << "the first in id order first";
        // The next case spawns ids 0 to 2 again, and leftovers would take hits and use up its
        // budget.
        EnemyMgr_RemoveAllEnemies();
    }
}

// A mark loses a percentage of its full 50 points per wave, chosen by its owner's type. Type 23
// has 10 %, so two waves leave 40; type 33 has 40 %, so two leave 10. Types 1 and 2 lose nothing.
TEST_F(EnemyMgrTest, LinkMarksTakeTheOwnersPercentFromAnyWaveKindInThreeDimensions) {
    testsupport::ShockWaveSwitch shock;
    shock.Set(true);
    SetScriptGlobalNumber("ENEMY_TUSKFANG_HIT_BY_ENERGY_WAVE_PERCENT", 10);
    SetScriptGlobalNumber("ENEMY_EVILZEPHYRKIN_HIT_BY_ENERGY_WAVE_PERCENT", 20);
    SetScriptGlobalNumber("ENEMY_EVILCRAGWHEEL_HIT_BY_ENERGY_WAVE_PERCENT", 30);
    SetScriptGlobalNumber("ENEMY_TRANSPORTER_HIT_BY_ENERGY_WAVE_PERCENT", 40);
    struct Case {
        int32_t type;
        float left;
    };
    const Case cases[] = {{23, 90}, {24, 80}, {26, 70}, {33, 60}, {1, 100}, {2, 100}};
    AttackMarkInfo info{};
    info.hp = 50;
    for (uint32_t i = 0; i < 6; ++i) {
        Enemy* owner = Spawn(int32_t(i), cases[i].type, 0, 0, 0);
        owner->SetEnergyWaveDamage(0);  // not consulted for marks
        Form(owner)->anchorOffset[1] = 10.0f;  // the mark 10 above the centre
        g_EnemyMgr->CreateLinkMark(i, int32_t(i), info, 0.0f);
    }
    Frame();
    int32_t budget = -1;
    // Half a unit short of the marks' height of 10. Kind 2 ignores height for enemies, so
    // unchanged hit points show that marks are measured in three dimensions even then.
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, 9.5f, 2, 1, 1, 1, &budget);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(g_EnemyMgr->GetLinkMark(i)->GetHitPoints(), 50.0f);
    for (int32_t kind : {0, 2}) {
        // A radius equal to the distance counts as a hit on a mark, unlike on an enemy's nodes,
        // where it misses.
        EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, 10.0f, kind, 1, 1, 1, &budget);  // radius >= distance
    }
    for (uint32_t i = 0; i < 6; ++i) {
        // Both waves take their share of the full value and not of what remains. For type 26 that
        // is 50 * (100 - 2 * 30) / 100 = 20, where compounding would give 24.5.
        EXPECT_FLOAT_EQ(g_EnemyMgr->GetLinkMark(i)->GetHitPoints(), 50.0f * (100.0f - 2 * (100.0f - cases[i].left)) / 100.0f)
            << cases[i].type;
    }
    EXPECT_EQ(shock.Wave()->GetMarkBroken(), 0) << "nothing defeated yet";
    // The third wave takes 20 from mark 3, which had 10 left, and 15 from mark 2, which had 20.
    // Mark 2 stands at 5 and falls to the fourth wave.
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, 10.0f, 1, 1, 1, 1, &budget);
    EXPECT_TRUE(g_EnemyMgr->IsLinkMarkDefeated(3)) << "the transporter's 40 % a third time";
    EXPECT_FALSE(g_EnemyMgr->IsLinkMarkDefeated(2));
    EXPECT_EQ(shock.Wave()->GetMarkBroken(), 1);
    ShockWave_SetAvailable(0);
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, 10.0f, 1, 1, 1, 1, &budget);
    EXPECT_TRUE(g_EnemyMgr->IsLinkMarkDefeated(2));
    EXPECT_EQ(shock.Wave()->GetMarkBroken(), 1) << "reported again in the step of the next defeated mark";
}

// Auto play shoots every live enemy: the attacking soldiers come first (and again in id order
// with all the others); an enemy of another type in an attacking state is not put first.
TEST_F(EnemyMgrTest, AutoAimPointsComeFromEveryKillableLiveEnemyInRangeAttackingSoldiersFirst) {
    // Enemies at x 60 and z 70 lie beyond this range. The others each have their own x, which is
    // how the result is read back to them.
    SetScriptGlobalNumber("PLAYER_RANGE_OF_FIRE", 50);
    Enemy* idle = Spawn(1, 2, 1, 0, 0);
    Enemy* attacking = Spawn(2, 2, 2, 0, 0);
    Enemy* e01 = Spawn(3, 1, 3, 0, 0);
    Enemy* far = Spawn(4, 2, 60, 0, 0);
    Enemy* unkillable = Spawn(5, 2, 5, 0, 0);
    Enemy* beaten = Spawn(6, 2, 6, 0, 0);
    Enemy* flyer = Spawn(7, 11, 7, 0, 0);
    Enemy* finished = Spawn(8, 2, 8, 0, 0);
    Enemy* carrier = Spawn(9, 33, 9, 0, 0);
    Enemy* attackingFlyer = Spawn(10, 11, 10, 0, 0);
    Enemy* farFlyer = Spawn(11, 11, 0, 0, 70);
    Enemy* beatenFlyer = Spawn(12, 11, 12, 0, 0);
    Enemy* unkillableCarrier = Spawn(13, 33, 13, 0, 0);
    // State 4 is an attacking state for the type-2 soldier and state 3 for the type-1 soldier
    // below. The type-11 flyer gets state 4 too, but its type keeps it out of the first pass.
    attacking->GetForm()->ForceState(4);
    e01->GetForm()->ForceState(3);
    attackingFlyer->GetForm()->ForceState(4);
    unkillable->SetKillable(0);
    unkillableCarrier->SetKillable(0);
    beaten->SetHitPoints(0);
    beatenFlyer->SetHitPoints(0);
    finished->SetFinished();
    (void)idle, (void)far, (void)flyer, (void)carrier, (void)farFlyer;
    Frame();
    // The other collectors' targets come before and stay.
    std::vector<D3DXVECTOR4> points{D3DXVECTOR4(-1.0f, 0.0f, 0.0f, 1.0f)};
    EnemyMgr_CollectAutoAimPoints(&points);
    std::vector<float> xs;
    for (const D3DXVECTOR4& p : points) xs.push_back(p.x);
    // The point already in the list stays first, then come the attacking soldiers 2 and 3, then
    // the accepted enemies by id. Missing are the far ones, the unkillable ones, those at 0 hit
    // points and the finished one.
    EXPECT_EQ(xs, (std::vector<float>{-1, 2, 3, 1, 2, 3, 7, 9, 10}));
}

// A wave larger than the groups the aim points are taken in (the last group short): the same
// order as for a few enemies, with attacking soldiers on both sides of the group edges, a type-1
// soldier aimed at its body part, and enemies each pass leaves out.
TEST_F(EnemyMgrTest, AutoAimPointsKeepTheirOrderAcrossTheGroupsOfALargeWave) {
    // Larger than the greatest x of 74, so distance leaves nobody out.
    SetScriptGlobalNumber("PLAYER_RANGE_OF_FIRE", 1000);
    struct Row {
        int32_t id;
        int32_t type;
        int32_t state;  // 4 and 3: attacking
        bool finished;
        bool killable;
    };
    std::vector<Row> rows;
    // Ids 8, 17, 26 and so on get type 11, which spreads enemies that belong to the second pass
    // alone through the whole wave.
    for (int32_t id = 0; id < 75; ++id) rows.push_back({id, id % 9 == 8 ? 11 : 2, 0, false, true});
    // Attackers sit at both ends and on either side of 31/32 and 63/64, where an error at a group
    // edge would drop, repeat or reorder them.
    for (int32_t id : {0, 31, 32, 63, 64, 74}) rows[id].state = 4;
    rows[33] = {33, 1, 3, false, true};
    rows[40].finished = true;
    // Attacking but not killable, right after an edge: it must be missing from both passes.
    rows[65] = {65, 2, 4, false, false};
    rows[44].state = 4;  // not a soldier's type: second pass only
    rows[44].type = 11;
    for (const Row& row : rows) {
        Enemy* enemy = Spawn(row.id, row.type, static_cast<float>(row.id), 0, 0);
        ASSERT_NE(enemy, nullptr);
        if (row.state != 0) enemy->GetForm()->ForceState(row.state);
        if (row.finished) enemy->SetFinished();
        if (!row.killable) enemy->SetKillable(0);
    }
    Frame();
    std::vector<float> expected;
    // Rebuilds the rule in its simplest form, one full pass for attacking soldiers and a second
    // for everyone eligible. The first gives 0, 31, 32, 33, 63, 64 and 74, and the second 73 more,
    // 75 without ids 40 and 65.
    for (const Row& row : rows) {
        if (row.type != 11 && row.state != 0 && !row.finished && row.killable) expected.push_back(float(row.id));
    }
    for (const Row& row : rows) {
        if (!row.finished && row.killable) expected.push_back(float(row.id));
    }
    std::vector<D3DXVECTOR4> points;
    EnemyMgr_CollectAutoAimPoints(&points);
    std::vector<float> xs;
    for (const D3DXVECTOR4& p : points) xs.push_back(p.x);
    EXPECT_EQ(xs, expected);
}

// Spawned as 8, 2, 8 and collected as 2, 8, 8: ids ascend, and spawn order decides within one id.
// The finished enemy is still collected, since no Main has run.
TEST_F(EnemyMgrTest, CollectionsRunInIdThenListOrder) {
    Enemy* b = Spawn(8, 2);
    Enemy* a = Spawn(2, 11);
    Enemy* c = Spawn(8, 11);
    c->SetFinished();
    EXPECT_EQ(EnemyMgr_CollectEnemies(), (std::vector<Enemy*>{a, b, c}));
    EXPECT_EQ(EnemyMgr_CollectEnemiesOfType(11), (std::vector<Enemy*>{a, c}));
}

// Ids at the edges of the manager's groups of 64, made out of order; each way a list loses its
// entries (a Main dropping finished ones, a removal by id, the removal of all), then the list
// filled again.
TEST_F(EnemyMgrTest, EveryIdIsWalkedInOrderAfterItsListIsEmptiedAndFilledAgain) {
    // The expected content of the manager. A map walks its keys in ascending order, so the list
    // built from it is in id order however the enemies were spawned.
    std::map<int32_t, Enemy*> live;
    const auto collected = [&live] {
        std::vector<Enemy*> inOrder;
        for (const auto& entry : live) inOrder.push_back(entry.second);
        return inOrder;
    };
    // 63 and 64, and 127 and 128, are neighbours across a group edge, and 0 and 2047 are the two
    // ends of the range.
    for (int32_t id : {2047, 64, 0, 63, 1000, 127, 128}) live[id] = Spawn(id, 2);
    EXPECT_EQ(EnemyMgr_CollectEnemies(), collected());
    for (int32_t id : {63, 2047}) {
        live[id]->SetFinished();
        live.erase(id);
    }
    // Sweeps out the finished 63 and 2047, the first way a list is emptied; the removal of 64
    // below is the second.
    g_EnemyMgr->Main();
    g_EnemyMgr->RemoveById(64);
    live.erase(64);
    EXPECT_EQ(EnemyMgr_CollectEnemies(), collected());
    // The refills get another type than the survivors, so the query by type below returns
    // precisely the three lists that had been emptied.
    for (int32_t id : {64, 2047, 63}) live[id] = Spawn(id, 11);
    EXPECT_EQ(EnemyMgr_CollectEnemies(), collected());
    EXPECT_EQ(EnemyMgr_CollectEnemiesOfType(11), (std::vector<Enemy*>{live[63], live[64], live[2047]}));
    EnemyMgr_RemoveAllEnemies();
    EXPECT_TRUE(EnemyMgr_CollectEnemies().empty());
    live.clear();
    // After the third way, the removal of all, only two far-apart ids are filled. Anything else
    // collected would be a leftover of the earlier rounds.
    for (int32_t id : {2047, 1}) live[id] = Spawn(id, 2);
    g_EnemyMgr->Main();
    EXPECT_EQ(EnemyMgr_CollectEnemies(), collected());
}

// The enemy and its mark lie well within the radius of 100, and type 33 is one whose marks lose
// points to a real wave, so unchanged values come from the call itself and not from a miss.
TEST_F(EnemyMgrTest, WaveTargetMarkingChangesNoState) {
    Enemy* enemy = SpawnModel(1, 33, 0, 0, 1);
    AttackMarkInfo info{};
    info.hp = 20;
    info.ownCollision = 1;
    g_EnemyMgr->CreateLinkMark(1, 1, info, 0.0f);
    const float hp = enemy->GetHitPoints();
    EnemyMgr_MarkWaveTargets(0, 0, 0, 100, 3);
    EXPECT_FLOAT_EQ(enemy->GetHitPoints(), hp);
    EXPECT_TRUE(Form(enemy)->waves.empty());
    EXPECT_FLOAT_EQ(g_EnemyMgr->GetLinkMark(1)->GetHitPoints(), 20.0f);
    EXPECT_FALSE(g_EnemyMgr->IsLinkMarkDefeated(1));
}

TEST_F(EnemyMgrTest, LinkMarksAreCreatedReplacedQueriedAndRemoved) {
    Enemy* owner = Spawn(4, 2, 1, 2, 3);
    Form(owner)->anchorOffset[0] = 0.5f;
    Frame();
    struct Case {
        int32_t type;
        bool controllable;
    };
    // 12 and 17 lie just outside the controllable types and 13 and 16 are the outermost ones
    // tested. Each round creates mark 77 anew over the one before.
    for (const Case& c : {Case{0, false}, Case{12, false}, Case{13, true}, Case{16, true}, Case{17, false}}) {
        AttackMarkInfo info{};
        info.type = c.type;
        info.hp = 5;
        g_EnemyMgr->CreateLinkMark(77, 4, info, 2.0f);
        AttackMark* mark = g_EnemyMgr->GetLinkMark(77);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->IsControllable(), c.controllable) << c.type;
        EXPECT_EQ(mark->m_OwnerEnemyId, 4);
        EXPECT_EQ(mark->GetAnchorEntity(), Form(owner));
        EXPECT_EQ(mark->GetAnchorNode(), -1);
        EXPECT_EQ(Form(owner)->connected.back(), mark);
        if (!c.controllable) {
            EXPECT_TRUE(mark->GetFlag()) << "flag = extra != 0";
        }
    }
    AttackMark* old = g_EnemyMgr->GetLinkMark(77);
    // Keeps the old mark alive past its replacement, so that its node can still be examined.
    old->Grab();
    AttackMarkInfo info{};
    g_EnemyMgr->CreateLinkMark(77, 4, info, 0.0f);
    EXPECT_NE(g_EnemyMgr->GetLinkMark(77), old) << "replaced under the same id";
    EXPECT_TRUE(old->GetNode() == nullptr || old->GetNode()->IsDead()) << "the old mark left the scene";
    old->Grabable::Release();

    KaVector at;
    // The owner stands at (1, 2, 3) and its form's anchor is 0.5 along x, hence 1.5 and 2.
    g_EnemyMgr->GetLinkMark(77)->GetWorldPosition(&at);
    EXPECT_FLOAT_EQ(at.x, 1.5f) << "the anchor's offset on the form's entity";
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    Form(owner)->anchorNode = 2;
    // Adds a point for body part 3 and stores the anchor node that the owner's form reports for
    // it, here 2. The two calls below name a missing mark and a missing enemy and must add
    // nothing, which leaves one point.
    g_EnemyMgr->AddLinkMarkPoint(77, 4, 3, 1, 2, 3, 1);
    g_EnemyMgr->AddLinkMarkPoint(78, 4, 3, 1, 2, 3, 1);  // no such mark
    g_EnemyMgr->AddLinkMarkPoint(77, 9, 3, 1, 2, 3, 1);  // no such enemy
    const auto& points = g_EnemyMgr->GetLinkMark(77)->GetLinkPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].bodyPart, 3);
    EXPECT_EQ(points[0].anchorNode, 2);
    EXPECT_EQ(Form(owner)->anchorParts.back(), 3);

    g_EnemyMgr->SetLinkMarkLast(77, true);
    EXPECT_TRUE(g_EnemyMgr->GetLinkMark(77)->m_LastMark);
    g_EnemyMgr->GetLinkMark(77)->TimeUp();
    EXPECT_TRUE(g_EnemyMgr->IsLinkMarkTimeUp(77));
    g_EnemyMgr->GetLinkMark(77)->SetDefeated();
    EXPECT_TRUE(g_EnemyMgr->IsLinkMarkDefeated(77));
    // The mark was both timed up and defeated. Once it is gone, both questions answer false
    // instead of remembering the last state.
    g_EnemyMgr->RemoveLinkMark(77);
    EXPECT_FALSE(g_EnemyMgr->IsLinkMarkExist(77));
    EXPECT_FALSE(g_EnemyMgr->IsLinkMarkDefeated(77));
    EXPECT_FALSE(g_EnemyMgr->IsLinkMarkTimeUp(77));
    g_EnemyMgr->SetLinkMarkLast(77, true);  // absent: nothing
    EXPECT_FALSE(g_EnemyMgr->IsLinkMarkExist(77));
}

// A fallen enemy is live but not active, so for anchoring it counts as little as id 1000, where
// there is no enemy at all. The marks are created regardless, just without an anchor.
TEST_F(EnemyMgrTest, ALinkMarkForAnIdWithoutAnActiveEnemyHasNoAnchor) {
    Enemy* fallen = Spawn(4, 2);
    fallen->GetForm()->ForceState(enemy::EFS_FALLEN);
    AttackMarkInfo info{};
    g_EnemyMgr->CreateLinkMark(1, 4, info, 0.0f);
    g_EnemyMgr->CreateLinkMark(2, 1000, info, 0.0f);
    for (uint32_t id : {1u, 2u}) {
        ASSERT_TRUE(g_EnemyMgr->IsLinkMarkExist(id));
        EXPECT_EQ(g_EnemyMgr->GetLinkMark(id)->GetAnchorEntity(), nullptr);
    }
    EXPECT_TRUE(Form(fallen)->connected.empty()) << "no connection without an active enemy";
}

TEST_F(EnemyMgrTest, ManagerReadsItsScriptGlobalsAndNamesTypes) {
    EXPECT_TRUE(EnemyMgr_IsFocusFall());
    EXPECT_FLOAT_EQ(g_EnemyMgr->GetShockWaveMarkDelay(), 4.0f);
    g_EnemyMgr->SetFocusFall(false);
    EXPECT_FALSE(EnemyMgr_IsFocusFall());
    // The manager's name for a type must match the enemy's own name table over the whole span from
    // 0 to 56.
    for (int32_t type = 0; type <= 56; ++type) EXPECT_STREQ(EnemyMgr_GetTypeName(type), EnemyTypeName(type));
    EXPECT_STREQ(EnemyMgr_GetTypeName(56), "B2C");
}

// Uses no fixture, so no scene manager has created an enemy manager. The free functions must then
// do nothing or return an empty answer, and leave the caller's values alone, such as the budget of
// 3.
TEST(EnemyMgrWithoutManager, EveryFreeFunctionAnswersItsDefault) {
    ASSERT_EQ(g_EnemyMgr, nullptr);
    EnemyMgr_SpawnEnemy(1, 2, nullptr, 0, 0, 0, 1, 0, 0, 0, 1, -1);
    EXPECT_EQ(EnemyMgr_FindEnemy(1), nullptr);
    EXPECT_TRUE(EnemyMgr_CollectEnemies().empty());
    EXPECT_TRUE(EnemyMgr_CollectEnemiesOfType(2).empty());
    std::vector<D3DXVECTOR4> points;
    EnemyMgr_CollectAutoAimPoints(&points);
    EXPECT_TRUE(points.empty());
    EXPECT_FALSE(EnemyMgr_IsFocusFall());
    int32_t budget = 3;
    EnemyMgr_ExplosionWaveHit(0, 0, 0, 0, 10, 0, 1, 1, 1, &budget);
    EXPECT_EQ(budget, 3);
    // These last two calls return nothing to compare; getting past them without a manager is the
    // check.
    EnemyMgr_MarkWaveTargets(0, 0, 0, 10, 1);
    EnemyMgr_RemoveAllEnemies();
}

// The state check reads every enemy of a wave larger than the groups it fetches them in, the last
// short group too, and names the first number that is not finite in the manager's order.
TEST_F(EnemyMgrTest, TheStateCheckFindsANumberThatIsNotFiniteOnAnyEnemyOfALargeWave) {
    // More than 64, so the last group fetched is a short one.
    constexpr int32_t kCount = 70;
    std::vector<Enemy*> enemies;
    for (int32_t id = 0; id < kCount; ++id) enemies.push_back(Spawn(id, 2, static_cast<float>(id), 0, 0));
    Frame();
    // The untouched wave must count 0, or the counts below would say nothing about the values set
    // here.
    ASSERT_EQ(GameStateNumbers_FindNotFinite().count, 0);
    const float nan = std::nanf("");

    // Starts at the last enemy and works towards lower ids. Each new bad number lies earlier in
    // the manager's order, so the reported name has to change while the count keeps the older
    // ones.
    enemies[kCount - 1]->SetMaxHitPoints(-INFINITY);
    GameNumberNotFinite found = GameStateNumbers_FindNotFinite();
    EXPECT_EQ(found.name, "enemy 69 max hp");
    EXPECT_EQ(found.count, 1);

    enemies[45]->SetHitPoints(nan);
    found = GameStateNumbers_FindNotFinite();
    EXPECT_EQ(found.name, "enemy 45 hp");
    EXPECT_EQ(found.count, 2);

    // The bad position reaches the world matrix in the next frame. From there several matrix
    // values are not finite, so the count is tested with a lower bound and the name by its
    // beginning.
    enemies[33]->GetPlaceholder()->GetNode()->SetPosition(KaVector{nan, 0, 0, 1});
    Frame();
    found = GameStateNumbers_FindNotFinite();
    EXPECT_EQ(found.name.rfind("enemy 33 world matrix [", 0), 0u) << found.name;
    EXPECT_GT(found.count, 2) << "the matrix's values beside the two hit points";

    // Once finite values are back and a frame has rebuilt the matrix, the count returns to 0: the
    // check reads the current state and remembers nothing.
    enemies[33]->GetPlaceholder()->GetNode()->SetPosition(KaVector{33, 0, 0, 1});
    enemies[45]->SetHitPoints(1);
    enemies[kCount - 1]->SetMaxHitPoints(1);
    Frame();
    EXPECT_EQ(GameStateNumbers_FindNotFinite().count, 0);
    EnemyMgr_RemoveAllEnemies();
}

}  // namespace
