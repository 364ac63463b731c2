/*
 * Drives the game's difficulty points through the free DiffMgr functions: events passed to
 * DiffMgr_Update move the points and a timer, the points choose a level, and the level chooses
 * enemy parameters from script tables or defaults. The fixture loads the config scripts before it
 * creates the manager. Cases inside one test share that manager, so they either begin with event
 * 0, which restores the starting points and the timer, or set the points themselves. The last two
 * tests use no fixture, to cover an absent manager and its removal.
 */
#include "game/diff_mgr.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "app/frame_timer.h"
#include "framework/task/ml_task_system.h"
#include "framework/timer/vo_timer.h"
#include "game/config_scripts.h"
#include "game/game_setting.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/game/config_scripts_fixture.h"
#include "support/game/fake_managers.h"

namespace {

using testsupport::kDifficultyColumns;
using testsupport::kDifficultyLower;
using testsupport::kDifficultyStart;
using testsupport::kDifficultyUpper;

// Column n of the fixture's SYSTEM_DIFFICULTY_PARAM, for n >= 4.
float Column(int n) {
    // Column(4) is element 0 and Column(13) is element 9; an n below 4 would index before the
    // array.
    return kDifficultyColumns[n - 4];
}

// Gives each test its own script state, task system and manager, with the frame timer and game
// speed set so that one update counts as one frame.
class DiffMgrTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptMgr_Init());
        RunConfigScripts();
        m_Root = new MlTask(&m_Tasks);
        m_Mgr = DiffMgr_Create(m_Root);
        ASSERT_EQ(DiffMgr_Get(), m_Mgr);
        ASSERT_EQ(VoTimerInit(1), 1);
        FrameTimer_Init({0, 1, 5, 20, 5});
        // With a delta of 1, one event 1 takes exactly 1 off the timer, which is where the 599 in
        // StartGame comes from.
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        GameSpeed = 1.0f;
    }
    // Game speed, settings and scripts are global state that tests change, so they are put back
    // here. The manager is still alive at this point, because m_Tasks is destroyed only after
    // TearDown.
    void TearDown() override {
        FrameTimer_Term();
        GameSpeed = 1.0f;
        GameSetting_Unload();
        ScriptMgr_Release();
    }
    // Points after event 0 and one event 1 that does not fire: the timer stands at 599.
    void StartGame() {
        // A failed ASSERT in this helper returns from the helper only; the calling test carries
        // on.
        DiffMgr_Update(0);
        DiffMgr_Update(1);
        ASSERT_FLOAT_EQ(m_Mgr->GetTimer(), 599.0f);
    }

    // Members are destroyed in reverse order, so the task system goes first, while the fake
    // players and the folder still exist.
    testsupport::ConfigScriptsFixture m_Folder;
    testsupport::FakePlayerMgr m_Players;
    MlTaskSystem m_Tasks;  // deletes the root and the manager last
    MlTask* m_Root = nullptr;
    CDiffMgr* m_Mgr = nullptr;
};

// Both ways of changing the points, a direct set and an event, must stop at the bounds of the
// operator's row.
TEST_F(DiffMgrTest, PointsAreClampedToTheOperatorRowsBounds) {
    struct Case {
        float set;
        float stored;
    };
    const Case cases[] = {
        {5.0f, kDifficultyLower}, {kDifficultyLower, kDifficultyLower}, {55.5f, 55.5f},
        {kDifficultyUpper, kDifficultyUpper}, {150.0f, kDifficultyUpper}, {-1e30f, kDifficultyLower},
    };
    for (const Case& c : cases) {
        DiffMgr_SetPoints(c.set);
        EXPECT_FLOAT_EQ(DiffMgr_GetPoints(), c.stored) << c.set;
    }
    // One point below the upper bound, the step of event 2 would overshoot, so the result has to
    // be cut to the bound. This needs a step of at least 1, as does event 3 below.
    DiffMgr_SetPoints(kDifficultyUpper - 1.0f);
    DiffMgr_Update(2);
    EXPECT_FLOAT_EQ(DiffMgr_GetPoints(), kDifficultyUpper);
    DiffMgr_SetPoints(kDifficultyLower + 1.0f);
    DiffMgr_Update(3);
    EXPECT_FLOAT_EQ(DiffMgr_GetPoints(), kDifficultyLower);
}

// Side 0 takes the even column of a pair and side 2 the odd one: event 2 adds column 6 for side 0
// and column 7 for side 2. Events 8 and 9 move the points by a fixed 1, and 10 and -1 change
// nothing. The sums are exact only while the starting points lie far enough inside the bounds not
// to be clamped.
TEST_F(DiffMgrTest, EventsMoveThePointsByTheirColumns) {
    const float start = kDifficultyStart[2];  // NORMAL without a settings file
    struct Case {
        int32_t event;
        int32_t side;
        float points;
        // True where the event puts the timer back to 600; otherwise it keeps the 599 that
        // StartGame left.
        bool timerReset;
    };
    const Case cases[] = {
        {0, 0, start, true},
        {2, 0, start + Column(6), false},
        {2, 2, start + Column(7), false},
        {3, 0, start - Column(8), true},
        {3, 2, start - Column(9), true},
        {4, 0, start - Column(10), true},
        {5, 2, start - Column(11), true},
        {6, 0, start + Column(12), false},
        {7, 2, start + Column(13), false},
        {8, 0, start + 1.0f, false},
        {9, 2, start - 1.0f, false},
        {10, 0, start, false},
        {-1, 0, start, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        m_Players.side = c.side;
        // Restarting for each case keeps the points of one event from adding to the next.
        StartGame();
        DiffMgr_Update(c.event);
        EXPECT_FLOAT_EQ(DiffMgr_GetPoints(), c.points);
        EXPECT_FLOAT_EQ(m_Mgr->GetTimer(), c.timerReset ? 600.0f : 599.0f);
    }
}

// The timer falls by the frame delta alone. At delta 1 it takes 600 updates whether the game speed
// is 0.25 or 4, and at delta 1.5 it takes 600 / 1.5 = 400.
TEST_F(DiffMgrTest, TimeStepCountsRealFramesWhateverTheGameSpeed) {
    struct Case {
        int32_t side;
        float delta;
        float gameSpeed;
        int framesToStep;
        float step;
    };
    const Case cases[] = {
        {0, 1.0f, 0.25f, 600, Column(4)},
        {2, 1.0f, 4.0f, 600, Column(5)},
        {0, 1.5f, 1.0f, 400, Column(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesToStep);
        m_Players.side = c.side;
        FrameTimer_Get()->m_DeltaFrames = c.delta;
        GameSpeed = c.gameSpeed;
        DiffMgr_Update(0);
        const float start = DiffMgr_GetPoints();
        // Stops one update short: at delta 1.5, 399 updates use up 598.5 and leave 1.5, so the
        // points must not have moved yet. The next update empties the timer, adds the step and
        // starts again from 600.
        for (int frame = 1; frame < c.framesToStep; ++frame) DiffMgr_Update(1);
        EXPECT_FLOAT_EQ(DiffMgr_GetPoints(), start);
        DiffMgr_Update(1);
        EXPECT_FLOAT_EQ(DiffMgr_GetPoints(), start + c.step);
        EXPECT_FLOAT_EQ(m_Mgr->GetTimer(), 600.0f);
    }
}

TEST_F(DiffMgrTest, OperatorSettingChoosesTheRow) {
    struct Case {
        const char* setting;
        float start;
    };
    const Case cases[] = {{"VERY EASY", kDifficultyStart[0]}, {"HARD", kDifficultyStart[3]}, {"VERY HARD", kDifficultyStart[4]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The manager already exists when the setting changes, so event 0 has to look up the
        // operator's row again instead of keeping the one from creation.
        const std::string ini = m_Folder.Write("GameSettings.ini", std::string("[GameSettings]\nGAME DIFFICULTY=") + c.setting + "\n");
        GameSetting_LoadFrom(ini.c_str());
        DiffMgr_Update(0);
        EXPECT_FLOAT_EQ(DiffMgr_GetPoints(), c.start);
    }
}

// Each entry is an inclusive lower limit: 34.9 gives level 1 and 35.0 gives level 2. Points under
// the first entry fall back to 3, so the level does not simply rise with the points: the lower
// bound gives 3 while 20 gives 1.
TEST_F(DiffMgrTest, LevelIsTheHighestEntryReached) {
    struct Case {
        float points;
        int32_t level;
    };
    const Case cases[] = {
        {kDifficultyLower, 3},  // every entry above the points: 3, not 1
        {20.0f, 1}, {34.9f, 1}, {35.0f, 2}, {45.0f, 3}, {59.0f, 3}, {60.0f, 4},
        {80.0f, 5},  // exactly entry 5
        {kDifficultyUpper, 5},
    };
    for (const Case& c : cases) {
        DiffMgr_SetPoints(c.points);
        EXPECT_EQ(DiffMgr_GetStartLevel(), c.level) << c.points;
    }
}

TEST_F(DiffMgrTest, AFailedParameterReadGivesZeroNotThePreviousValue) {
    // This first read leaves a known nonzero result behind, which the failing read below must not
    // return.
    ASSERT_FLOAT_EQ(DiffMgr_GetSystemParam(2), kDifficultyUpper);
    ASSERT_TRUE(RunScriptString("SYSTEM_DIFFICULTY_PARAM = nil"));
    testsupport::PrintCapture capture;
    // Whatever the failing call writes to stdout is caught and dropped; the check uses the text in
    // PrintCapture.
    testing::internal::CaptureStdout();
    EXPECT_FLOAT_EQ(DiffMgr_GetSystemParam(3), 0.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(capture.Text().find("[ScriptMgr]Error(2):"), std::string::npos) << capture.Text();
}

// A table entry that is no finite number reads 0 with a line naming it, so the points stay finite.
TEST_F(DiffMgrTest, ANonFiniteTableEntryReadsZeroAndThePointsStayFinite) {
    // Changes column 1 and column 6 in every row, so the result does not depend on the operator
    // setting. Event 0 then reads the nan as starting points and event 2 reads the inf as its
    // step.
    ASSERT_TRUE(RunScriptString("for row = 1, #SYSTEM_DIFFICULTY_PARAM do SYSTEM_DIFFICULTY_PARAM[row][1] = 0/0 "
                                "SYSTEM_DIFFICULTY_PARAM[row][6] = 1/0 end"));
    testsupport::PrintCapture capture;
    DiffMgr_Update(0);
    DiffMgr_Update(2);
    EXPECT_TRUE(std::isfinite(DiffMgr_GetPoints())) << DiffMgr_GetPoints();
    EXPECT_NE(capture.Text().find("SYSTEM_DIFFICULTY_PARAM_RETURN_VALUE: nan refused"), std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("SYSTEM_DIFFICULTY_PARAM_RETURN_VALUE: inf refused"), std::string::npos);
}

// A stage table is tried first, indexed by level and then by one or two players; a missing table
// or field falls back to a default. With 45 points the level is 3, so Hp of type 1 on stage 0
// reads Hp[3][1] = 301. On stage 1 there is no table, so it gives 250, or 250 * 1.5 = 375 for two
// players.
TEST_F(DiffMgrTest, EnemyParametersComeFromTheStageTablesOrTheDefaults) {
    // While this object lives there is a current stage; WithoutAGameTheTablesAreNotRead makes
    // similar calls without it.
    testsupport::FakeGameMgr game;
    DiffMgr_SetPoints(45.0f);  // level 3
    struct Case {
        const char* name;
        // With -1 the table is named after the type. Otherwise it is named after this number,
        // though the default still follows the type.
        int32_t sp;
        int32_t type;
        // Counted from 0, while the table names count from 1: stage 0 reads ENEMY_ST1 tables.
        int32_t stage;
        int32_t side;
        float value;
    };
    const Case cases[] = {
        {"Hp", -1, 1, 0, 0, 301.0f},         // ENEMY_ST1_E01.Hp[3][1]
        {"Hp", -1, 1, 0, 2, 302.0f},         // two players
        {"AtkTiming", -1, 1, 0, 2, 3.5f},
        {"AtkInterval", -1, 1, 0, 0, 130.0f},  // the table lacks the field
        {"Hp", -1, 2, 0, 0, 100.0f},         // no table; no ENEMY_E02_HP
        {"Hp", -1, 1, 1, 0, 250.0f},         // no table on stage 2: ENEMY_E01_HP
        {"Hp", -1, 1, 1, 2, 375.0f},         // times ENEMY_HP_FACTOR_TWO_PLAYER
        {"Pow", 3, 1, 1, 0, 5.0f},           // ENEMY_ST2_SP03.Pow[3][1]
        {"Pow", 3, 1, 0, 0, 11.0f},          // no ENEMY_ST1_SP03: ENEMY_E01_DAMAGE
        {"Pow", -1, 45, 0, 0, 13.0f},        // ENEMY_C03_DAMAGE
        {"Pow", -1, 0, 0, 0, 7.0f},          // ENEMY_DAMAGE_DEFAULT
        {"Pow", -1, 25, 0, 0, 0.0f},         // own key, unset
        {"Pow", -1, 10, 0, 0, 7.0f},
        {"AtkTimingMin", -1, 3, 0, 0, 30.0f},
        {"AtkTimingMax", -1, 3, 0, 0, 50.0f},
        {"AtkClawTiming", -1, 3, 0, 0, 45.0f},
        {"AtkNibTiming", -1, 3, 0, 0, 60.0f},
        {"hp", -1, 3, 0, 0, 60.0f},          // names match with case
        {"Hp", -1, -1, 0, 0, 0.0f},
        {"Hp", -1, 1, 4, 0, 250.0f},         // stage index out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " sp " << c.sp << " type " << c.type << " stage " << c.stage
                                        << " side " << c.side);
        game.stage = c.stage;
        m_Players.side = c.side;
        EXPECT_FLOAT_EQ(DiffMgr_GetEnemyParam(c.name, c.sp, c.type), c.value);
    }
}

// The name becomes part of a script statement, so text that is not a plain name is reported and
// answered with 60, the same default an unknown name gets. A type outside the range is reported
// and gives 0.
TEST_F(DiffMgrTest, EnemyParameterNamesFromScriptsAreCheckedFirst) {
    testsupport::FakeGameMgr game;
    struct Case {
        const char* name;
        int32_t type;
        float value;
        const char* message;
    };
    // The name alone is under 127 bytes; the statement built around it is what passes the limit.
    // The string must outlive the cases, which hold only its pointer.
    const std::string longName(100, 'H');
    const Case cases[] = {
        {"Hp[1][1] or os", 1, 60.0f, "is not a name"},
        {"Hp.x", 1, 60.0f, "is not a name"},
        {"", 1, 60.0f, "is not a name"},
        {nullptr, 1, 60.0f, "is not a name"},
        {longName.c_str(), 1, 60.0f, "Statement longer than 127 bytes refused"},
        {"Hp", 57, 0.0f, "Enemy type 57 out of range"},
        {"Hp", -2, 0.0f, "Enemy type -2 out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new capture per case keeps an earlier message from satisfying a later check.
        testsupport::PrintCapture capture;
        EXPECT_FLOAT_EQ(DiffMgr_GetEnemyParam(c.name, -1, c.type), c.value);
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    }
    // A table that is not a table: the failed field check is reported and the default used.
    game.stage = 2;
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_FLOAT_EQ(DiffMgr_GetEnemyParam("Hp", -1, 2), 100.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(capture.Text().find("[ScriptMgr]Error(2):"), std::string::npos) << capture.Text();
}

// With a game on stage 0, Hp would come from the stage table as 301; without one the script
// default of 250 answers, although the table is loaded.
TEST_F(DiffMgrTest, WithoutAGameTheTablesAreNotRead) {
    EXPECT_FLOAT_EQ(DiffMgr_GetEnemyParam("Hp", -1, 1), 250.0f);
    EXPECT_FLOAT_EQ(DiffMgr_GetEnemyParam("AtkTiming", -1, 1), 130.0f);
}

// Setting 50 points has no effect without a manager, so the points read 0 and the level is the
// fallback 3. Hp gives the built-in 100 here, not the 250 that the config scripts define.
TEST(DiffMgrAbsent, AnswersWithoutAManager) {
    ASSERT_EQ(DiffMgr_Get(), nullptr);
    DiffMgr_Update(0);
    DiffMgr_SetPoints(50.0f);
    EXPECT_FLOAT_EQ(DiffMgr_GetPoints(), 0.0f);
    EXPECT_EQ(DiffMgr_GetStartLevel(), 3);
    EXPECT_FALSE(DiffMgr_IsTwoPlayers());
    // Without a script manager either, the built-in defaults still answer.
    EXPECT_FLOAT_EQ(DiffMgr_GetEnemyParam("AtkTimingMax", -1, 1), 50.0f);
    EXPECT_FLOAT_EQ(DiffMgr_GetEnemyParam("Hp", -1, 1), 100.0f);
}

TEST(DiffMgrTask, DestructionClearsTheInstance) {
    MlTaskSystem tasks;
    MlTask* root = new MlTask(&tasks);
    CDiffMgr* mgr = DiffMgr_Create(root);
    EXPECT_EQ(DiffMgr_Get(), mgr);
    EXPECT_EQ(mgr->GetParent(), root);
    // The instance is checked only after RunCleanUp, the step that follows Kill in removing a
    // task.
    mgr->Kill();
    tasks.RunCleanUp();
    EXPECT_EQ(DiffMgr_Get(), nullptr);
}

}  // namespace
