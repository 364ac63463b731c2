// The breakable manager: lists by id, the script operations, the scene-ended signal, the
// checking mode, the difficulty tables and the explosion-wave pass.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "enemy/special_weapon_module.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/diff_mgr.h"
#include "game/script_mgr.h"
#include "objects/breakables/breakable_obj.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "objects/breakables/breakable_props.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/objects/breakable_rig.h"
#include "support/script/recording_checker.h"

namespace {

using testsupport::BreakableRig;

// Cones side by side at x = 3 i (i the order of adding).
std::vector<BreakableObj*> AddCones(int32_t id, int32_t count, int32_t firstSlot = 0) {
    // Relies on the manager appending new props at the end of their id's list, which is how back()
    // finds the cone just added. firstSlot keeps groups apart: AddCones(6, 1, 3) puts its cone at
    // x = 9, past three cones in slots 0 to 2. A manager must exist.
    std::vector<BreakableObj*> added;
    for (int32_t i = 0; i < count; ++i) {
        BreakableObjMgr_AddCone(id, 3.0f * static_cast<float>(firstSlot + i), 0.0f, 0.0f);
        added.push_back(g_BreakableObjMgr->ListOf(id).back());
    }
    return added;
}

// Counts how many times the player was paid, not the points.
int32_t ScoreCommands(const BreakableRig& rig, int32_t player) {
    return rig.CountCommand(player, breakables::kCmdAddScore);
}

TEST(BreakableMgr, PropsOfOneIdAreBrokenRemovedAndTaggedTogetherInOrder) {
    BreakableRig rig;
    const std::vector<BreakableObj*> cones = AddCones(5, 3);
    // A control group under another id. Each operation on id 5 is followed by a check that this
    // cone did not change.
    const std::vector<BreakableObj*> other = AddCones(6, 1, 3);
    EXPECT_EQ(rig.List(5), cones);

    BreakableObjMgr_SetSpecialWeaponTag(5, 4, 300.0f);
    for (BreakableObj* cone : cones) EXPECT_TRUE(cone->GetSpecialWeaponModule()->IsCarrying());
    EXPECT_FALSE(other[0]->GetSpecialWeaponModule()->IsCarrying());

    BreakableObjMgr_SetEnableDamageByEnergyWave(5, false);
    for (BreakableObj* cone : cones) EXPECT_FALSE(cone->IsWaveDamageEnabled());
    EXPECT_TRUE(other[0]->IsWaveDamageEnabled());

    BreakableObjMgr_Break(5, 2);
    // The cast is unchecked and holds because the list was filled with cones alone.
    for (BreakableObj* cone : cones) EXPECT_EQ(static_cast<BreakableObjSimpleBase*>(cone)->GetStage(), 2);
    EXPECT_EQ(static_cast<BreakableObjSimpleBase*>(other[0])->GetStage(), 0);

    // Remove drops the manager's references, so these keep the cones readable for the IsDead
    // check. Each is released in the loop below.
    for (BreakableObj* cone : cones) cone->Grab();
    BreakableObjMgr_Remove(5);
    EXPECT_TRUE(rig.List(5).empty());
    // Removing the props empties the list but keeps its id in the map. The scene-ended signal, by
    // contrast, clears the map itself.
    EXPECT_EQ(g_BreakableObjMgr->GetLists().count(5), 1u);
    for (BreakableObj* cone : cones) {
        EXPECT_TRUE(cone->IsDead());
        cone->Release();
    }
    EXPECT_EQ(rig.List(6), other);
}

TEST(BreakableMgr, UnknownIdsFindEmptyListsAndChangeNothing) {
    BreakableRig rig;
    // One real cone under id 1 shows that operations on unknown ids do not spill over to other
    // props.
    AddCones(1, 1);
    BreakableObjMgr_Break(90, 2);
    BreakableObjMgr_Remove(91);
    BreakableObjMgr_SetEnableDamageByEnergyWave(92, false);
    BreakableObjMgr_SetSpecialWeaponTag(93, 1, 10.0f, 2.0f);
    // Each operation was given an id of its own, so every one of them is shown to create an empty
    // list for an id it does not find.
    for (const int32_t id : {90, 91, 92, 93}) {
        ASSERT_EQ(g_BreakableObjMgr->GetLists().count(id), 1u) << id;
        EXPECT_TRUE(rig.List(id).empty()) << id;
    }
    ASSERT_NE(rig.Only(1), nullptr);
    EXPECT_FALSE(rig.Only(1)->IsDead());
    EXPECT_TRUE(rig.Only(1)->IsWaveDamageEnabled());
}

TEST(BreakableMgr, SceneEndedSignalRemovesEveryPropAndOtherSignalsNone) {
    BreakableRig rig;
    std::vector<BreakableObj*> all = AddCones(1, 2);
    for (BreakableObj* prop : AddCones(2, 1, 2)) all.push_back(prop);
    // 5 and 7 are the neighbours of the signal that clears the scene, and 0 is the lowest value
    // tried.
    for (const int32_t signal : {0, 5, 7}) {
        ScriptMgr_SendSignal(signal);
        EXPECT_EQ(rig.List(1).size(), 2u) << signal;
    }
    // References are needed because the signal makes the manager let go of all the props.
    for (BreakableObj* prop : all) prop->Grab();
    ScriptMgr_SendSignal(6);
    // The map itself is empty, so no id is left behind with an empty list.
    EXPECT_TRUE(g_BreakableObjMgr->GetLists().empty());
    for (BreakableObj* prop : all) {
        EXPECT_TRUE(prop->IsDead());
        prop->Release();
    }
}

TEST(BreakableMgr, DeadPropsAreReleasedInTheNextMain) {
    BreakableRig rig;
    const std::vector<BreakableObj*> cones = AddCones(3, 2);
    // SetDead only marks the prop. It stays listed until the manager's next pass, so code that
    // walks a list must expect dead props in it.
    cones[0]->SetDead();
    EXPECT_EQ(rig.List(3).size(), 2u);
    rig.Frame();
    // The first cone is no longer touched here, as the frame may have freed it. The survivor moves
    // up to the front.
    EXPECT_EQ(rig.List(3), std::vector<BreakableObj*>{cones[1]});
}

TEST(BreakableMgr, WithoutAManagerEveryOperationDoesNothing) {
    // No rig is made in this test, so there is no manager. The assertion stops the test at once if
    // an earlier one left its manager behind.
    ASSERT_EQ(g_BreakableObjMgr, nullptr);
    int32_t budget = 3;
    BreakableObjMgr_AddBarricade(1, 0, 0, 0);
    BreakableObjMgr_AddChainPiece(1, 0, 0, 0, 0, 0, 0, 1, 2, 3, true);
    BreakableObjMgr_Break(1, 2);
    BreakableObjMgr_Remove(1);
    BreakableObjMgr_SetEnableDamageByEnergyWave(1, true);
    BreakableObjMgr_SetSpecialWeaponTag(1, 1, 1.0f);
    BreakableObjMgr_ApplyExplosionWave(0, 0, 0, 0, 100.0f, 0, 10.0f, 1.0f, 0.0f, &budget);
    // The budget belongs to the caller and must come back untouched when there is no manager to
    // spend it.
    EXPECT_EQ(budget, 3);
    // The adders do not create a manager on demand.
    EXPECT_EQ(g_BreakableObjMgr, nullptr);
}

TEST(BreakableMgr, CheckingModeOnlyReportsTheId) {
    BreakableRig rig;
    testsupport::RecordingChecker checker;
    // The switch is global, so it has to be turned off again before the results are read and the
    // next test begins.
    CheckStageScriptMgr_SetEnabled(true);
    BreakableObjMgr_AddCrate(11, 0, 0, 0);
    BreakableObjMgr_AddWood(12, 0, 0, 0);
    BreakableObjMgr_Break(13, 2);
    BreakableObjMgr_Remove(14);
    BreakableObjMgr_AddDoor(15);
    CheckStageScriptMgr_SetEnabled(false);
    std::vector<std::string> hooks;
    std::vector<double> ids;
    for (const auto& call : checker.Calls()) {
        hooks.push_back(call.hook);
        // A call without arguments is recorded as -1, which keeps the ids in step with the hooks
        // and makes the comparison fail visibly.
        ids.push_back(call.arguments.empty() ? -1.0 : call.arguments[0]);
    }
    // Break reports through the AddEntity hook just as the adders do, and Remove alone uses
    // RemoveEntity. That is why the third entry, for id 13, is another AddEntity.
    EXPECT_EQ(hooks, (std::vector<std::string>{"AddEntity", "AddEntity", "AddEntity", "RemoveEntity", "AddEntity"}));
    EXPECT_EQ(ids, (std::vector<double>{11, 12, 13, 14, 15}));
    EXPECT_TRUE(g_BreakableObjMgr->GetLists().empty());
}

// The boulders', the glass's and the wood's adders, called with their defaults, only report to
// the checker while it runs, and add their props once it has stopped.
TEST(BreakableMgr, NewPropAddersReportOnlyToTheRunningChecker) {
    BreakableRig rig;
    // Uses eight consecutive ids from first on, one for each adder, so a missing or misplaced
    // report shows up as a gap in the sequence.
    const auto addAll = [](int32_t first) {
        BreakableObjMgr_AddBigIceStone(first, 0, 0, 0);
        BreakableObjMgr_AddNormalIceStone(first + 1, 0, 0, 0);
        BreakableObjMgr_AddSmallIceStone(first + 2, 0, 0, 0);
        BreakableObjMgr_AddBigSoilStone(first + 3, 0, 0, 0);
        BreakableObjMgr_AddNormalSoilStone(first + 4, 0, 0, 0);
        BreakableObjMgr_AddSmallSoilStone(first + 5, 0, 0, 0);
        BreakableObjMgr_AddGlass(first + 6, 0, 0, 0);
        BreakableObjMgr_AddWood(first + 7, 0, 0, 0);
    };
    {
        // The inner block ends the checker's life before the second round, in which the same calls
        // must add real props.
        testsupport::RecordingChecker checker;
        CheckStageScriptMgr_SetEnabled(true);
        addAll(21);
        CheckStageScriptMgr_SetEnabled(false);
        std::vector<double> ids;
        for (const auto& call : checker.Calls()) {
            EXPECT_EQ(call.hook, "AddEntity");
            ids.push_back(call.arguments.empty() ? -1.0 : call.arguments[0]);
        }
        EXPECT_EQ(ids, (std::vector<double>{21, 22, 23, 24, 25, 26, 27, 28}));
        EXPECT_TRUE(g_BreakableObjMgr->GetLists().empty());
    }
    // The second round uses other ids, 31 to 38, so nothing from the checked round can be mistaken
    // for its props.
    addAll(31);
    for (int32_t id = 31; id <= 38; ++id) EXPECT_NE(rig.Only(id), nullptr) << id;
}

// --- difficulty tables ---

TEST(BreakableTables, HpByPlayerCountAndLevelScoreAndDefaults) {
    BreakableRig rig;
    // The first number is the HP base for one player and the second for two.
    rig.DifficultyTable("BreakableCone", 10.0f, 20.0f, 70);
    // Without the difficulty manager the start level is 3.
    struct Case {
        int32_t side;
        float hp;
    };
    // Sides 0 and 1 both read the one-player row, 10 + 3 = 13, and side 2 reads the two-player
    // row, 20 + 3 = 23.
    for (const Case c : {Case{0, 13.0f}, Case{1, 13.0f}, Case{2, 23.0f}}) {
        rig.players.side = c.side;
        EXPECT_FLOAT_EQ(GetBreakableHp("BreakableCone"), c.hp) << c.side;
    }
    EXPECT_EQ(GetBreakableScore("BreakableCone"), 70);
    // No table was set for the crate, so its HP falls back to 100 and its score to 0.
    EXPECT_FLOAT_EQ(GetBreakableHp("BreakableCrate"), 100.0f);
    EXPECT_EQ(GetBreakableScore("BreakableCrate"), 0);

    // The loop above leaves the side at 2, so the cone is made with the two-player HP of 23. The
    // prop takes its HP, maximum and score when it is added.
    BreakableObjMgr_AddCone(1, 0, 0, 0);
    ASSERT_NE(rig.Only(1), nullptr);
    EXPECT_FLOAT_EQ(rig.Only(1)->GetHp(), 23.0f);
    EXPECT_FLOAT_EQ(rig.Only(1)->GetMaxHp(), 23.0f);
    EXPECT_EQ(rig.Only(1)->GetScore(), 70);
}

TEST(BreakableTables, LevelSelectsTheColumn) {
    BreakableRig rig;
    // With a one-player base of 0 the HP equals the level, so the expected values can be read off
    // directly.
    rig.DifficultyTable("BreakableCrate", 0.0f, 100.0f, 1);
    // The points at which levels 1 to 5 begin.
    rig.Script("DIFFICULTY_LEVEL_START_DP_TABLE = {0, 10, 20, 30, 40}");
    // Every operator row lets the points range over 0 to 100.
    rig.Script("SYSTEM_DIFFICULTY_PARAM = {} for i = 1, 8 do SYSTEM_DIFFICULTY_PARAM[i] = {0, 100, 0} end");
    MlTaskSystem tasks;
    MlTask* root = new MlTask(&tasks);
    DiffMgr_Create(root);
    for (const int32_t level : {1, 2, 3, 4, 5}) {
        // Sets the points exactly on each threshold, which must already count as the new level: 20
        // points give level 3 and so 3 HP.
        DiffMgr_SetPoints(10.0f * static_cast<float>(level - 1));
        EXPECT_FLOAT_EQ(GetBreakableHp("BreakableCrate"), static_cast<float>(level)) << level;
    }
    // The difficulty manager hangs under this task. Killing the root and running the clean-up ends
    // it within this test, so that later ones find the start level of 3 again.
    root->Kill();
    tasks.RunCleanUp();
}

// Damaged tables and names never crash and fall back to the defaults, the rest reading what is
// there.
TEST(BreakableTables, DamagedTablesFallBackToTheDefaults) {
    BreakableRig rig;
    struct Case {
        const char* script;
        float hp;
        int32_t score;
    };
    // Level 3 reads the third number of the row, so a row with one entry gives the default of 100.
    // Strings that hold a number are converted, '7' to 7 HP and '12' to a score of 12, while 'x'
    // gives the default score. A score of 2.9 is cut to 2, but HP keeps its fraction.
    const Case cases[] = {
        {"BreakableCone_Difficulty_Tbl = nil", 100.0f, 0},
        {"BreakableCone_Difficulty_Tbl = 5", 100.0f, 0},
        {"BreakableCone_Difficulty_Tbl = { Hp = 3, Score = 'x' }", 100.0f, 0},
        {"BreakableCone_Difficulty_Tbl = { Hp = { {1} } }", 100.0f, 0},
        {"BreakableCone_Difficulty_Tbl = { Hp = { {1,2,'7'} }, Score = '12' }", 7.0f, 12},
        {"BreakableCone_Difficulty_Tbl = { Hp = { {1,2,3.5} }, Score = 2.9 }", 3.5f, 2},
    };
    // Each script replaces the whole global table, so no case inherits fields from the one before.
    for (const Case& c : cases) {
        rig.Script(c.script);
        EXPECT_FLOAT_EQ(GetBreakableHp("BreakableCone"), c.hp) << c.script;
        EXPECT_EQ(GetBreakableScore("BreakableCone"), c.score) << c.script;
    }
    // A name too long for the statement, or none at all, reads nothing.
    const std::string longName(200, 'A');
    EXPECT_FLOAT_EQ(GetBreakableHp(longName.c_str()), 100.0f);
    EXPECT_EQ(GetBreakableScore(longName.c_str()), 0);
    EXPECT_FLOAT_EQ(GetBreakableHp(nullptr), 100.0f);
}

// --- placement ---

TEST(BreakablePlacement, RollThenPitchThenYawThenTheTranslation) {
    D3DXMATRIX m;
    // The angles are in degrees, and the roll about z comes last in the argument list although it
    // is applied first.
    MatrixFromPlacement(&m, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 90.0f);
    D3DXVECTOR3 x(1, 0, 0), out;
    // Transforms x as a direction, so the translation of 1, 2, 3 does not enter the result.
    D3DXVec3TransformNormal(&out, &x, &m);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);  // roll turns x onto y
    // Vectors are rows here, so the translation stands in the fourth row of the matrix.
    EXPECT_FLOAT_EQ(m.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], 3.0f);

    // Roll 90 then yaw 90: x goes to y (roll), and y stays under the yaw about y.
    MatrixFromPlacement(&m, 0, 0, 0, 0.0f, 90.0f, 90.0f);
    // This tells the order apart. With the yaw applied first, x would turn onto -z, the roll would
    // leave it there, and y would come out as 0 instead of 1.
    D3DXVec3TransformNormal(&out, &x, &m);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
    // Pitch 90 then yaw 90 on z: pitch takes z to -y, and the yaw leaves it.
    D3DXVECTOR3 z(0, 0, 1);
    MatrixFromPlacement(&m, 0, 0, 0, 90.0f, 90.0f, 0.0f);
    D3DXVec3TransformNormal(&out, &z, &m);
    // With the yaw applied first, z would turn onto x, the pitch would not move it, and y would be
    // 0.
    EXPECT_NEAR(out.y, -1.0f, 1e-5f);
}

// --- explosion waves ---

class BreakableWave : public testing::Test {
protected:
    // The difficulty table has to be set before the cones are added, because a prop reads its HP
    // at that moment. A later change would leave them at the default.
    void SetUp() override {
        m_Rig = std::make_unique<BreakableRig>();
        m_Rig->DifficultyTable("BreakableCone", 10.0f, 10.0f, 40);  // HP 13
        // Cones at x = 0, 3, 6 under id 1, x = 9 under id 2.
        m_Near = AddCones(1, 3);
        m_Far = AddCones(2, 1, 3);
        m_Rig->Frame();
    }
    // A wave of kind 1 centred at the first cone, so the radius alone decides how far along the
    // row of cones it reaches. One call stands for one frame of the wave.
    void Wave(float radius, float damage, int32_t* budget, int32_t player = 0) {
        BreakableObjMgr_ApplyExplosionWave(player, 0.0f, 0.55f, 0.0f, radius, 1, damage, 5.0f, 0.0f, budget);
    }
    std::unique_ptr<BreakableRig> m_Rig;
    // Borrowed pointers without a reference of their own, valid while the rig's manager still
    // holds the cones.
    std::vector<BreakableObj*> m_Near;
    std::vector<BreakableObj*> m_Far;
};

TEST_F(BreakableWave, RadiusAndBudgetAndDamagePastTheBudget) {
    // Room for one hit although two cones are in reach. The first spends it. The second is still
    // damaged, but is marked as having been hit past the budget, and the count stops at 0.
    int32_t budget = 1;
    Wave(4.0f, 5.0f, &budget);  // reaches x = 0 and x = 3
    EXPECT_EQ(budget, 0);
    EXPECT_FLOAT_EQ(m_Near[0]->GetHp(), 8.0f);
    EXPECT_FLOAT_EQ(m_Near[1]->GetHp(), 8.0f);
    EXPECT_FLOAT_EQ(m_Near[2]->GetHp(), 13.0f);
    EXPECT_FALSE(m_Near[0]->IsWaveBudgetExhausted());
    EXPECT_TRUE(m_Near[1]->IsWaveBudgetExhausted());
    EXPECT_FALSE(m_Near[2]->IsWaveBudgetExhausted());
    EXPECT_EQ(m_Near[0]->GetLastWaveKind(), 1);
    EXPECT_TRUE(m_Near[0]->IsHitByWave());
    EXPECT_FALSE(m_Near[2]->IsHitByWave());
    // Every frame of the wave hits again.
    Wave(4.0f, 5.0f, &budget);
    // 8 - 5 = 3: the damage is applied in full even though this wave starts with no budget left.
    EXPECT_FLOAT_EQ(m_Near[0]->GetHp(), 3.0f);
    EXPECT_EQ(budget, 0);
}

TEST_F(BreakableWave, ScorePassPaysEveryPropWithoutHpOnce) {
    int32_t budget = 10;
    // 20 damage takes all four cones from 13 HP to below zero, and they are paid for within the
    // same call.
    Wave(100.0f, 20.0f, &budget, 1);
    EXPECT_EQ(ScoreCommands(*m_Rig, 1), 4);
    EXPECT_EQ(m_Rig->CountCommand(1, breakables::kCmdCountKill), 4);
    for (const auto& c : m_Rig->players.commands) {
        if (c.command == breakables::kCmdAddScore) {
            EXPECT_EQ(c.type, breakables::kScoreCategory);
        }
        // Score and kill commands alike carry the table's score of 40, so the value is checked
        // outside the condition.
        EXPECT_EQ(c.value, 40);
    }
    // The cones are still listed and still without HP, but each has been paid for and the count
    // stays at 4.
    Wave(100.0f, 20.0f, &budget, 1);
    EXPECT_EQ(ScoreCommands(*m_Rig, 1), 4);
}

TEST_F(BreakableWave, WaveDamageOffIsIgnoredButStillScored) {
    BreakableObjMgr_SetEnableDamageByEnergyWave(2, false);
    // Emptied by plain damage, which pays nobody by itself. The payment is left to the next wave.
    m_Far[0]->ApplyDamage(50.0f);  // broken some other way
    int32_t budget = 10;
    Wave(100.0f, 1.0f, &budget);
    EXPECT_FALSE(m_Far[0]->IsHitByWave());
    // The three near cones use one unit each, 10 - 3 = 7, and the one that ignores waves uses
    // none.
    EXPECT_EQ(budget, 7);
    // The near cones still have 12 HP, so the single payment can only be for the far one.
    EXPECT_EQ(ScoreCommands(*m_Rig, 0), 1);
    BreakableObjMgr_SetEnableDamageByEnergyWave(2, true);
    EXPECT_FALSE(m_Far[0]->IsDead());  // the cone stays until its timer
}

TEST_F(BreakableWave, ItemDropsOnlyBelowZeroToThePlayerOfTheDraw) {
    // Tags the three near cones with item 2. The waves below have a radius of 1 and the cones
    // stand 3 apart, so each wave strikes a single cone.
    BreakableObjMgr_SetSpecialWeaponTag(1, 2, 1000.0f);
    int32_t budget = 10;
    // Exactly 0 HP destroys without a drop.
    BreakableObjMgr_ApplyExplosionWave(0, 0.0f, 0.55f, 0.0f, 1.0f, 0, 13.0f, 1.0f, 0.0f, &budget);
    // 13 - 13 leaves exactly 0, enough to destroy the cone (stage 2) but not to drop its item.
    EXPECT_LE(m_Near[0]->GetHp(), 0.0f);
    EXPECT_EQ(static_cast<BreakableObjSimpleBase*>(m_Near[0])->GetStage(), 2);
    EXPECT_TRUE(m_Rig->items.spawns.empty());
    // Below 0 drops at the prop's body.
    BreakableObjMgr_ApplyExplosionWave(0, 3.0f, 0.55f, 0.0f, 1.0f, 0, 14.0f, 1.0f, 0.0f, &budget);
    // 13 - 14 = -1, which is below zero, so the item appears where the cone stands.
    ASSERT_EQ(m_Rig->items.spawns.size(), 1u);
    EXPECT_EQ(m_Rig->items.spawns[0].first, 2);
    EXPECT_NEAR(m_Rig->items.spawns[0].second.x, 3.0f, 0.01f);
    // Handed over directly, the item goes to player 1 unless the draw in [0, 2) is exactly 0,
    // whatever player set off the wave.
    m_Near[2]->GetSpecialWeaponModule()->SetDirectGive(1);
    BreakableObjMgr_ApplyExplosionWave(0, 6.0f, 0.55f, 0.0f, 1.0f, 0, 14.0f, 1.0f, 0.0f, &budget);
    EXPECT_EQ(m_Rig->items.given, std::vector<int32_t>{1});
}

TEST_F(BreakableWave, DeadPropsAreNotReachedButTheirKindIsKept) {
    // No frame runs after this, so the dead cone is still in the list when the wave walks it.
    m_Near[0]->SetDead();
    int32_t budget = 10;
    Wave(1.0f, 5.0f, &budget);
    // A prop that is skipped does not use up budget.
    EXPECT_EQ(budget, 10);
    EXPECT_FLOAT_EQ(m_Near[0]->GetHp(), 13.0f);
    // OnWaveHit itself stores the kind even for a dead prop.
    m_Near[0]->OnWaveHit(D3DXVECTOR3(0, 0, 0), 2, 5.0f, 0.0f, 0.0f);
    // The wave kind is stored before the dead check ends the call, and the HP stays at 13.
    EXPECT_EQ(m_Near[0]->GetLastWaveKind(), 2);
    EXPECT_FLOAT_EQ(m_Near[0]->GetHp(), 13.0f);
}

// A script id no int32 holds, or a placement or impulse that is not finite, adds nothing (no
// prop under INT32_MIN, no NaN in the physics world) and says which function and parameter.
TEST(BreakableMgr, AnIdOrPlacementThatIsNoUsableNumberAddsNothingAndSaysSo) {
    const double nan = std::nan("");
    const float inf = INFINITY;
    struct Case {
        const char* expected;
        // A plain function pointer is enough because the lambdas below capture nothing. They share
        // one signature, so each case can name its adder.
        void (*add)(double, float, float);
        double id;
        // What these two mean depends on the adder: x and ry for the crate, x and vx for the chain
        // piece, while the door ignores both.
        float first, second;
    };
    const auto crate = [](double id, float x, float ry) { BreakableObjMgr_AddCrate(id, x, 0, -8, 0, ry); };
    const auto chain = [](double id, float x, float vx) {
        BreakableObjMgr_AddChainPiece(id, x, 0, -8, 0, 0, 0, vx, 0, 0, false);
    };
    const auto door = [](double id, float, float) { BreakableObjMgr_AddDoor(id); };
    // The two large ids lie one step outside the int32 range on either side. 1e30 is a finite
    // float and is refused all the same, so a placement is also held to a limit on its size.
    const Case cases[] = {
        {"BreakableAddCrate id: nan refused", crate, nan, 0, 0},
        {"BreakableAddCrate id: 2.14748e+09 refused", crate, 2147483648.0, 0, 0},
        {"BreakableAddCrate id: -2.14748e+09 refused", crate, -2147483649.0, 0, 0},
        {"BreakableAddCrate id: inf refused", crate, INFINITY, 0, 0},
        {"BreakableAddCrate x: nan refused", crate, 101, static_cast<float>(nan), 0},
        {"BreakableAddCrate ry: inf refused", crate, 101, 0, inf},
        {"BreakableAddCrate x: 1e+30 refused", crate, 101, 1e30f, 0},
        {"BreakableAddChainPiece vx: -inf refused", chain, 101, 0, -inf},
        {"BreakableAddChainPiece id: nan refused", chain, nan, 0, 0},
        {"BreakableAddDoor id: nan refused", door, nan, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so a prop added by mistake cannot hide among those of an
        // earlier case.
        BreakableRig rig;
        testsupport::PrintCapture capture;
        c.add(c.id, c.first, c.second);
        EXPECT_TRUE(g_BreakableObjMgr->GetLists().empty()) << c.expected;
        EXPECT_NE(capture.Text().find(c.expected), std::string::npos) << capture.Text();
    }
    // The same calls with usable numbers add (a fraction of an id is cut toward zero).
    BreakableRig rig;
    // 101.7 ends up under id 101.
    crate(101.7, 1.0f, 90.0f);
    // The lowest int32 is itself a valid id; only values beyond it are refused.
    chain(-2147483648.0, 0.0f, 1.0f);
    EXPECT_EQ(rig.List(101).size(), 1u);
    EXPECT_EQ(rig.List(INT32_MIN).size(), 1u);
}

}  // namespace
