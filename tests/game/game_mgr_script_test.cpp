// The game manager's script functions as the stage scripts call them: registered names, answers
// without and with a game manager, and the vector query's angles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "game/game_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/game/game_mgr_rig.h"

namespace {

// Must differ from every value the tests expect, or a failed call would pass as an answer.
constexpr double kGameScriptNoValue = -12345.0;

// Runs "GAME_SCRIPT_RESULT = <expression>" (booleans as 1 or 0); the no-value mark on an error.
double GameScriptEval(const std::string& expression) {
    // Works on the script manager's own state, so it sees the functions and globals the scripts
    // see. That state must exist before the call.
    lua_State* state = ScriptMgr_GetLuaState();
    // The local keeps only the first result of a call, and nil if there is none. Booleans are
    // turned into numbers because lua_isnumber refuses them.
    const std::string chunk = "local v = " + expression +
                              "\nif type(v) == 'boolean' then v = v and 1 or 0 end\nGAME_SCRIPT_RESULT = v";
    // A failed chunk leaves its message on the stack; popping it keeps the stack level. Returning
    // here also avoids reading the global, which may still hold the result of an earlier call.
    if (luaL_dostring(state, chunk.c_str()) != 0) {
        lua_pop(state, 1);
        return kGameScriptNoValue;
    }
    lua_getglobal(state, "GAME_SCRIPT_RESULT");
    // A nil result ends here as the no-value mark, so a function that returns nothing cannot be
    // mistaken for one that returns 0.
    const double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : kGameScriptNoValue;
    lua_pop(state, 1);
    return value;
}

// The error text of a chunk, "" when it ran.
std::string GameScriptError(const char* chunk) {
    lua_State* state = ScriptMgr_GetLuaState();
    // The chunks passed in are plain call statements without a return, so a successful run leaves
    // nothing on the stack to pop.
    if (luaL_dostring(state, chunk) == 0) return "";
    // Copied before the pop, since Lua guarantees the pointer only while the string is on the
    // stack.
    std::string text = lua_tostring(state, -1);
    lua_pop(state, 1);
    return text;
}

struct GameScriptCase {
    const char* expression;
    double value;
};

// Each test gets a newly initialised script manager and no game manager, so the functions have to
// answer from their fallbacks. A failed start in SetUp skips the test body.
class GameMgrScriptNoManager : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ScriptMgr_Init()); }
    void TearDown() override { ScriptMgr_Release(); }
};

TEST_F(GameMgrScriptNoManager, EveryGameFunctionIsRegistered) {
    const char* const names[] = {
        "GameBossDefeatedBonus", "GameCameraSpaceToWorldSpace", "GameCheckAutoPlaySkipLoop",
        "GameGetCurrentCameraGlobalIndex", "GameGetFrameCnt", "GameGetRotBy2Vector", "GameGetSceneNo",
        "GameGetSpeed", "GameGetStageNo", "GameGetStartSceneNo", "GameGetTime", "GameGetTimeNOGS",
        "GameIsDebugMode", "GameIsEnableSelectStage", "GameIsJenkinsTest", "GameIsRecordAdvMovie",
        "GameIsRecordDemo", "GameIsRecordMovie", "GameIsSequenceTillJumpSea", "GameIsSetupDefaultPickedItem",
        "GameNotifyBossDefeated", "GameSceneInit", "GameSetCanKillFlag", "GameSetGIShadowColor",
        "GameSetPlayerDelayEnterFlag", "GameSetSpeed", "GameSetupDefaultPickedItem",
        "GameSpeedAffectHurtDeadMotion", "GameStartCameraTeleportCheck", "GameStartDebugTimer",
        "GameStopCameraTeleportCheck", "GameStopDebugTimer", "GameWorldSpaceToCameraSpace",
    };
    lua_State* state = ScriptMgr_GetLuaState();
    for (const char* name : names) {
        // An unknown global reads as nil, which is no C function, so a missing registration fails
        // under its name.
        lua_getglobal(state, name);
        EXPECT_TRUE(lua_iscfunction(state, -1)) << name;
        lua_pop(state, 1);
    }
}

TEST_F(GameMgrScriptNoManager, NeutralAnswers) {
    // The wrapper turns false into 0, while a call that fails gives the no-value mark; a 0 here
    // therefore means the function really answered. select('#', ...) counts results, which tells
    // no result apart from a returned nil.
    const GameScriptCase cases[] = {
        {"GameGetStageNo()", 0},  // the -1 of no stage is limited to 0
        {"GameGetSceneNo()", 0},
        {"GameGetStartSceneNo()", 0},
        {"GameGetCurrentCameraGlobalIndex()", -1},
        {"GameGetSpeed()", 1},
        {"GameIsDebugMode()", 0},
        {"GameIsRecordAdvMovie()", 0},
        {"GameIsRecordDemo()", 0},
        {"GameIsRecordMovie()", 0},
        {"GameIsSequenceTillJumpSea()", 0},
        {"GameIsSetupDefaultPickedItem()", 0},
        {"GameIsJenkinsTest()", 0},
        {"GameCheckAutoPlaySkipLoop(1)", 0},
        {"select('#', GameStartDebugTimer())", 0},  // no result at all
        {"select('#', GameSetGIShadowColor(1, 1, 1, 0, 0, 0))", 0},
    };
    for (const GameScriptCase& c : cases) EXPECT_EQ(GameScriptEval(c.expression), c.value) << c.expression;
}

TEST_F(GameMgrScriptNoManager, ArgumentErrorsNameTheFunction) {
    EXPECT_NE(GameScriptError("GameSetSpeed()").find("error in function 'GameSetSpeed'."), std::string::npos);
    // Three numbers fill only the first vector, so the first missing argument is the fourth.
    EXPECT_NE(GameScriptError("GameGetRotBy2Vector(1, 2, 3)").find("argument #4 is '[no object]'"),
              std::string::npos);
    // A number is not taken as a boolean, although Lua itself counts 1 as true.
    EXPECT_NE(GameScriptError("GameSetCanKillFlag(1)").find("'boolean' expected"), std::string::npos);
    EXPECT_EQ(GameScriptError("GameCameraSpaceToWorldSpace(1, 2, 3)"), "");  // w is optional
}

TEST_F(GameMgrScriptNoManager, RotationBetweenTwoVectorsInDegrees) {
    struct Case {
        const char* call;
        double x, y, z;
    };
    // The angles are those of the turn from the first vector to the second: x axis to y axis is
    // +90 about z. Lengths do not count.
    const Case cases[] = {
        {"GameGetRotBy2Vector(1, 2, 3, 1, 2, 3)", 0, 0, 0},    // equal vectors: no turn
        {"GameGetRotBy2Vector(2, 4, 6, 1, 2, 3)", 0, 0, 0},    // same direction, other length
        {"GameGetRotBy2Vector(0, 0, 0, 1, 0, 0)", 0, 0, 0},    // a zero vector: identity
        {"GameGetRotBy2Vector(1, 0, 0, 0, 1, 0)", 0, 0, 90},   // a quarter turn about z
        {"GameGetRotBy2Vector(0, 1, 0, 0, 0, 1)", 90, 0, 0},  // m21 at -1: x at 90, y folded into z
    };
    for (const Case& c : cases) {
        // The call leaves its angles in the globals RETURN_VALUE1 to RETURN_VALUE3, so they are
        // read before the next case overwrites them.
        ASSERT_EQ(GameScriptError(c.call), "") << c.call;
        EXPECT_NEAR(GameScriptEval("RETURN_VALUE1"), c.x, 1e-4) << c.call;
        EXPECT_NEAR(GameScriptEval("RETURN_VALUE2"), c.y, 1e-4) << c.call;
        EXPECT_NEAR(GameScriptEval("RETURN_VALUE3"), c.z, 1e-4) << c.call;
    }
    // Opposite vectors turn half way about an axis perpendicular to them.
    ASSERT_EQ(GameScriptError("GameGetRotBy2Vector(1, 0, 0, -1, 0, 0)"), "");
    // Only the size is checked, because +180 and -180 about y are the same rotation.
    EXPECT_NEAR(std::fabs(GameScriptEval("RETURN_VALUE2")), 180.0, 1e-3);
}

// A speed that is no factor from 0 to 100 is refused with a line naming it; the speed stays.
TEST_F(GameMgrScriptNoManager, GameSetSpeedKeepsTheSpeedOverNumbersThatAreNoFactor) {
    // Starts from a speed other than the normal 1, so a refusal that reset the speed would show up
    // as well as one that stored the bad number.
    ASSERT_EQ(GameScriptError("GameSetSpeed(0.5)"), "");
    // 0/0 is NaN, which fails every ordered comparison, so a test for "below 0 or above 100" alone
    // would let it through. The next two are the infinities, and 100.5 lies just above the upper
    // limit.
    for (const char* speed : {"0/0", "1/0", "-1/0", "1e30", "2^31", "-1", "100.5"}) {
        SCOPED_TRACE(speed);
        testsupport::PrintCapture capture;
        // A refused speed is not a script error: the chunk runs to its end and only the printed
        // line tells of it.
        ASSERT_EQ(GameScriptError((std::string("GameSetSpeed(") + speed + ")").c_str()), "");
        EXPECT_EQ(GmMgr_GetBaseGameSpeed(), 0.5f);
        EXPECT_NE(capture.Text().find("GameSetSpeed speed:"), std::string::npos) << capture.Text();
    }
    // 0 is the lower limit and still allowed.
    ASSERT_EQ(GameScriptError("GameSetSpeed(0)"), "");
    EXPECT_EQ(GmMgr_GetBaseGameSpeed(), 0.0f);
    // The speed is kept even without a game manager, so it is put back to 1 for the tests that
    // follow.
    ASSERT_EQ(GameScriptError("GameSetSpeed(1)"), "");
}

TEST(GameMgrScript, TheScriptsReachTheGameManager) {
    testsupport::GameMgrRig rig("STAGE1_CLEAR_STATE = 0\nSTAGE2_CLEAR_STATE = 0\nSTAGE3_CLEAR_STATE = 0\n");
    CGameMgr* game = rig.Start();
    ASSERT_NE(game, nullptr);
    game->Main();
    rig.Frames(3);
    // No frame runs between the script's answer and the direct one, so the counts and times must
    // agree exactly.
    EXPECT_EQ(GameScriptEval("GameGetStageNo()"), GmMgr_GetStageNo());
    EXPECT_EQ(GameScriptEval("GameGetFrameCnt()"), static_cast<double>(GmMgr_GetFrameCount()));
    EXPECT_EQ(GameScriptEval("GameGetTimeNOGS()"), GmMgr_GetGameTimeNOGS());

    // The setters return nothing, which "or" treats as false, so the getter after it supplies the
    // value in the same expression.
    const GameScriptCase cases[] = {
        {"GameSetupDefaultPickedItem(true) or GameIsSetupDefaultPickedItem()", 1},
        {"GameSetupDefaultPickedItem(nil) or GameIsSetupDefaultPickedItem()", 0},  // nil reads as false
        {"GameSceneInit(2) or GameGetSceneNo()", 2},
        {"GameSetPlayerDelayEnterFlag(true) or 0", 0},
    };
    for (const GameScriptCase& c : cases) EXPECT_EQ(GameScriptEval(c.expression), c.value) << c.expression;
    // The flag was set by the last row above, whose 0 shows only that the call ran; the effect is
    // read back here from the C++ side.
    EXPECT_EQ(GmMgr_GetPlayerDelayEnter(), 1);
    EXPECT_EQ(GameScriptError("GameSetCanKillFlag(false)"), "");
    EXPECT_EQ(GmMgr_GetCanKill(), 0);
    EXPECT_EQ(GameScriptError("GameNotifyBossDefeated()"), "");
    // The notification gives the script no answer, so its arrival is looked up in the rig's call
    // log.
    EXPECT_TRUE(rig.Contains("OnBossDefeated 2"));
}

}  // namespace
