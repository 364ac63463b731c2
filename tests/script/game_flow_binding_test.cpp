// The game-flow functions as a stage script calls them in the script manager's state: the scene
// start line, the camera-space transforms through RETURN_VALUE1-3, the frame-rate control, the
// difficulty look-ups and the co-battle statistics.
#include <gtest/gtest.h>

#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

#include "app/frame_timer.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "game/script_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/framework/print_capture.h"
#include "support/framework/stepping_counter.h"
#include "support/game/bank_fixture.h"
#include "support/game/fake_managers.h"
#include "support/game/game_mgr_rig.h"
#include "support/script/script_test_state.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptTestState;

// The script manager's state, where the RETURN_VALUE globals arrive.
class GameFlowBindingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptMgr_Init());
        // Wraps the manager's own Lua state instead of opening a new one, because the transforms
        // write their RETURN_VALUE globals there.
        m_Lua = std::make_unique<ScriptTestState>(ScriptMgr_GetLuaState());
    }
    void TearDown() override {
        // The wrapper points into the manager's state, so it has to go before the manager is
        // released.
        m_Lua.reset();
        ScriptMgr_Release();
    }
    // Runs the code, which must not fail, and reads the global the code set.
    double Eval(const std::string& expression) {
        // The result leaves Lua through the global FLOW_RESULT, which only holds numbers here:
        // true becomes 1 and false 0. The text is placed after an equals sign, so it must be an
        // expression and not a statement.
        const ScriptRun run = m_Lua->Run("local v = " + expression +
                                         "\nif type(v) == 'boolean' then v = v and 1 or 0 end\nFLOW_RESULT = v");
        EXPECT_EQ(run.status, 0) << expression << ": " << run.message;
        return m_Lua->GlobalNumber("FLOW_RESULT");
    }
    // The values reach the globals with six decimals, so they are compared within 1e-5.
    void ExpectReturnValues(double x, double y, double z, const char* what) {
        EXPECT_NEAR(m_Lua->GlobalNumber("RETURN_VALUE1"), x, 1e-5) << what;
        EXPECT_NEAR(m_Lua->GlobalNumber("RETURN_VALUE2"), y, 1e-5) << what;
        EXPECT_NEAR(m_Lua->GlobalNumber("RETURN_VALUE3"), z, 1e-5) << what;
    }
    std::unique_ptr<ScriptTestState> m_Lua;
};

// The stage number is printed one higher than its index, so index 2 reads Stage3, while the scene
// number is printed as given. A scene below the start scene is marked SKIPPED.
TEST_F(GameFlowBindingTest, SceneStartLineNamesTheStageOrAQuestionMark) {
    testsupport::FakeGameMgr game;
    struct Case {
        int32_t stage;
        int32_t scene;
        const char* line;
    };
    const Case cases[] = {
        {2, 4, "Stage3 - Scene4 START\n"},
        {0, -1, "Stage1 - Scene-1 SKIPPED\n"},  // below the start scene 0
        {-1, 1, "Stage? - Scene1 START\n"},     // no current stage
        {7, 1, "Stage? - Scene1 START\n"},      // outside the four stage texts
    };
    for (const Case& c : cases) {
        game.stage = c.stage;
        // A new capture for each case keeps the text to that single call's line.
        testsupport::PrintCapture capture;
        EXPECT_EQ(m_Lua->Run("GameSceneInit(" + std::to_string(c.scene) + ")").status, 0);
        EXPECT_EQ(capture.Text(), c.line) << c.stage;
    }
}

// Uses the real game manager from the rig in place of the fake one, so the scene number that the
// call stores can be read back. A skipped scene is stored just like a started one.
TEST(GameFlowBindingWithGame, SceneInitSetsTheSceneStartedOrSkipped) {
    testsupport::GameMgrRig rig("STAGE1_CLEAR_STATE = 0\nSTAGE2_CLEAR_STATE = 0\nSTAGE3_CLEAR_STATE = 0\n");
    CGameMgr* game = rig.Start();
    ASSERT_NE(game, nullptr);
    game->Main();
    ScriptTestState lua(ScriptMgr_GetLuaState());
    // The start scene of 0 is what makes 3 a start and -2 a skip.
    ASSERT_EQ(GmMgr_GetStartSceneNo(), 0);
    for (int32_t scene : {3, -2}) {
        testsupport::PrintCapture capture;
        ASSERT_EQ(lua.Run("GameSceneInit(" + std::to_string(scene) + ")").status, 0);
        EXPECT_NE(capture.Text().find(scene < 0 ? " SKIPPED\n" : " START\n"), std::string::npos) << capture.Text();
        EXPECT_EQ(GmMgr_GetSceneNo(), scene) << "set either way";
    }
}

TEST_F(GameFlowBindingTest, CameraSpaceTransformsWithoutACameraAreTheIdentity) {
    ASSERT_EQ(m_Lua->Run("GameCameraSpaceToWorldSpace(1.5, -2, 3)").status, 0);
    ExpectReturnValues(1.5, -2, 3, "camera to world");
    ASSERT_EQ(m_Lua->Run("GameWorldSpaceToCameraSpace(4, 5, 6, 0)").status, 0);
    ExpectReturnValues(4, 5, 6, "world to camera");
    // 0.0000004 rounds to 0 at six decimals, so the exact comparison with 0 holds.
    ASSERT_EQ(m_Lua->Run("GameCameraSpaceToWorldSpace(0.0000004, 0, 0)").status, 0);
    EXPECT_EQ(m_Lua->GlobalNumber("RETURN_VALUE1"), 0.0) << "six decimals";
    // select('#') counts the values a call returns. Zero shows that a script has to read the
    // results from the globals.
    EXPECT_EQ(m_Lua->Run("local n = select('#', GameCameraSpaceToWorldSpace(1, 2, 3)); assert(n == 0)").status, 0)
        << "nothing returned to Lua";
}

// The camera stands at (10, 20, 30) and looks along world +z. View space looks along -z, so both x
// and z change sign between the two spaces while y keeps its own.
TEST_F(GameFlowBindingTest, CameraSpaceTransformsThroughTheGameCamera) {
    testsupport::BankFolder objects;  // the object manager the cameras live in
    CameraTable_Create();
    auto tasks = std::make_unique<MlTaskSystem>();
    CamCtrlMgr_Create(new MlTask(tasks.get()));
    // Camera 9 is the one the transforms use, as the results below follow the position and target
    // set on it.
    KaCamera* camera = CameraTable_GetCamera(9);
    ASSERT_NE(camera, nullptr);
    camera->SetPositionXYZ(10.0f, 20.0f, 30.0f);
    camera->SetTargetXYZ(10.0f, 20.0f, 40.0f);
    camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);

    ASSERT_EQ(m_Lua->Run("GameCameraSpaceToWorldSpace(0, 0, 0)").status, 0);
    ExpectReturnValues(10, 20, 30, "the camera's origin is its position (w defaults to 1)");
    ASSERT_EQ(m_Lua->Run("GameWorldSpaceToCameraSpace(10, 20, 30)").status, 0);
    ExpectReturnValues(0, 0, 0, "the position is the view's origin");
    // With w 0 only the rotation applies, so (10, 20, 30) becomes (-10, 20, -30). With the default
    // w of 1 the camera position is subtracted first, which gave zero above.
    ASSERT_EQ(m_Lua->Run("GameWorldSpaceToCameraSpace(10, 20, 30, 0)").status, 0);
    ExpectReturnValues(-10, 20, -30, "w 0: the direction turns, the translation is dropped");
    // The target is 10 units in front: (10, 20, 40) less the position is (0, 0, 10), and the turn
    // makes that -10.
    ASSERT_EQ(m_Lua->Run("GameWorldSpaceToCameraSpace(10, 20, 40)").status, 0);
    ExpectReturnValues(0, 0, -10, "the target lies ahead, along view -z");
    ASSERT_EQ(m_Lua->Run("GameWorldSpaceToCameraSpace(10, 25, 30)").status, 0);
    ExpectReturnValues(0, 5, 0, "up stays up");

    // The task system with the camera control goes first and the camera table after it, the
    // reverse of the order in which they were created.
    tasks.reset();
    CameraTable_Destroy();
}

// Runs the frame timer on a counter that the test moves by hand. The counter is a member, so it
// exists before SetUp starts the timer that reads it.
class FrameRateBindingTest : public GameFlowBindingTest {
protected:
    void SetUp() override {
        GameFlowBindingTest::SetUp();
        ASSERT_EQ(VoTimerInit(1), 1);
        GameSpeed = 1.0f;
        // The 5 and 20 in this set-up are the minimum and maximum pace that the reset test expects
        // to get back.
        FrameTimer_Init({0, 1, 5, 20, 5});
    }
    void TearDown() override {
        FrameTimer_Term();
        GameFlowBindingTest::TearDown();
    }
    void Frame() {
        // The counter moves before the tick, so that the tick finds time has passed.
        m_Counter.Advance(10000);
        FrameTimer_Tick();
    }
    testsupport::SteppingCounter m_Counter{1000};
};

// The frame delta is 60 divided by the rate: 15 gives 4 and 30 gives 2. The unsupported rates 25
// and -1 act like 60, and 30.9 is truncated to 30.
TEST_F(FrameRateBindingTest, InvariableRatesAndTheReset) {
    const std::pair<const char*, float> cases[] = {
        {"15", 4.0f}, {"30", 2.0f}, {"60", 1.0f}, {"25", 1.0f}, {"-1", 1.0f}, {"30.9", 2.0f},
    };
    for (const auto& [rate, delta] : cases) {
        ASSERT_EQ(m_Lua->Run(std::string("FrameRateSetInvariableRate(") + rate + ")").status, 0);
        EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), delta) << rate << " at once";
        // An unsupported rate also leaves a fixed rate in force; it doesn't switch back to the
        // variable pace.
        EXPECT_NE(FrameTimer_Get()->m_FixedRateUnits, 0u) << rate;
    }
    // The reset clears the fixed rate at once, but the configured limits are checked only after
    // ticks have run.
    ASSERT_EQ(m_Lua->Run("FrameRateSetInvariableRate(30)\nFrameRateReset()").status, 0);
    EXPECT_EQ(FrameTimer_Get()->m_FixedRateUnits, 0u) << "the fixed rate ends";
    Frame();
    Frame();
    EXPECT_EQ(FrameTimer_Get()->m_MinimumUnits, 5) << "the configured pace from the next tick";
    EXPECT_EQ(FrameTimer_Get()->m_MaximumUnits, 20);
    EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 5);
}

TEST_F(GameFlowBindingTest, AutoPlaySkipLoopIsFalseWithoutAutoPlay) {
    // The loop is wrapped in a function that is called on the spot, since Eval takes a single
    // expression. Six calls in a row must all answer false, which leaves the count at 0.
    EXPECT_EQ(Eval("(function() local n = 0; for i = 1, 6 do if GameCheckAutoPlaySkipLoop(7) then n = n + 1 end end; "
                   "return n end)()"),
              0);
}

TEST_F(GameFlowBindingTest, DifficultyLookUpsWithAndWithoutATable) {
    testsupport::FakeGameMgr game;  // stage index 0: the ENEMY_ST1_ tables
    // Stage index 0 and the number 7 form the table name ENEMY_ST1_SP07. All five levels hold the
    // same pair of equal values, so 12.5 comes back whichever level or entry is picked.
    ASSERT_EQ(m_Lua->Run("ENEMY_ST1_SP07 = { AtkTimingMin = {} }\n"
                         "for level = 1, 5 do ENEMY_ST1_SP07.AtkTimingMin[level] = { 12.5, 12.5 } end\n")
                  .status,
              0);
    struct Case {
        const char* call;
        double value;
    };
    // Number 8 has no table, so each parameter name falls back to its own default, 30 or 50. A
    // type id of -1 gives 0 even though the table for 7 exists.
    const Case cases[] = {
        {"DifficultyGetEnemyParam('AtkTimingMin', 7, 3)", 12.5},  // the table's entry
        {"DifficultyGetEnemyParam('AtkTimingMin', 8, 3)", 30},    // no table: the name's default
        {"DifficultyGetEnemyParam('AtkTimingMax', 8, 3)", 50},    // no table: the name's default
        {"DifficultyGetEnemyParam('AtkTimingMin', 7, -1)", 0},    // type id -1
        {"DifficultyGetLevel()", 3},                              // no difficulty manager
        {"DifficultyIsTwoPlayers()", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.value) << c.call;
}

// Indexes outside the stored range get a neutral answer: -1 for the final evaluation and 0 for the
// semi-rank, the same as with no statistics block at all.
TEST_F(GameFlowBindingTest, CoBattleGettersStayInsideTheStatistics) {
    EXPECT_EQ(Eval("GS_GetCBFinalEval(0)"), -1) << "no statistics block";
    EXPECT_EQ(Eval("GS_GetCBSemiRank(0, 0)"), 0) << "no statistics block";

    GameStatistics_Create();
    GameStatistics_SetCBFinalEval(3, 9);
    // Record takes the round before the player, while GS_GetCBSemiRank takes the player first, so
    // this value is read back as (1, 11).
    GameStatistics_Record(6, 11, 1, 4);  // semi-rank of round 11, player 1
    struct Case {
        const char* call;
        double value;
    };
    // The cases sit on the edges: evaluation 3 and round 11 are answered, while 4 and 12 are
    // already outside. The lowest 32-bit integer checks that a very large negative index is turned
    // away as well.
    const Case cases[] = {
        {"GS_GetCBFinalEval(3)", 9},      {"GS_GetCBFinalEval(4)", -1},      {"GS_GetCBFinalEval(-1)", -1},
        {"GS_GetCBFinalEval(-2147483648)", -1},
        {"GS_GetCBSemiRank(1, 11)", 4},   {"GS_GetCBSemiRank(1, 12)", 0},    {"GS_GetCBSemiRank(2, 11)", 0},
        {"GS_GetCBSemiRank(-1, 0)", 0},   {"GS_GetCBSemiRank(0, -1)", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.value) << c.call;

    ASSERT_EQ(m_Lua->Run("GameStatisticsSetCurrentCBRound(5)\nGameStatisticsSetCurrentQTERound(2)").status, 0);
    EXPECT_EQ(GameStatistics_GetCurrentCBRound(), 5);
    EXPECT_EQ(GameStatistics_GetCurrentQTERound(), 2);
    // The current round is stored without a range check, so -1 comes back as it was set.
    ASSERT_EQ(m_Lua->Run("GameStatisticsSetCurrentCBRound(-1)").status, 0);
    EXPECT_EQ(GameStatistics_GetCurrentCBRound(), -1);
    // The friendship record keeps no statistic: any time, also one beyond the int range, is safe.
    EXPECT_EQ(m_Lua->Run("GameStatisticsAddBossBattleFriendship(1, 30.5)\n"
                         "GameStatisticsAddBossBattleFriendship(2, 1e30, 7)\n"
                         "GameStatisticsAddBossBattleFriendship(2, 0/0)")
                  .status,
              0);
    // The statistics block is global, and this test itself expects to begin without one, so it
    // must not outlive the test.
    GameStatistics_Destroy();
}

// With no result screen or log task, the calls run without effect. The log accepts nil in place of
// a text but refuses a table with an argument error.
TEST_F(GameFlowBindingTest, StageResultAndLogWithoutTheirTasks) {
    EXPECT_EQ(Eval("StageResultIsUIEnd()"), 0);
    EXPECT_EQ(m_Lua->Run("StageResultStart()\nGameLogRecordScriptLog('boss down')\nGameLogRecordScriptLog(nil)").status,
              0);
    const ScriptRun wrong = m_Lua->Run("GameLogRecordScriptLog({})");
    EXPECT_NE(wrong.message.find("error in function 'GameLogRecordScriptLog'."), std::string::npos) << wrong.message;
}

}  // namespace
