/*
 * Tests the Lua script manager through its public functions, against a real Lua state. A fixture
 * creates a fresh manager before each test and releases it afterwards, and most checks either read
 * a script global through a getter or have Lua evaluate a condition. Error text is caught from the
 * debug printer, while a separate stdout capture shows that nothing leaks there. Stage-script
 * tests add a temporary folder and drive a coroutine frame by frame with ScriptMgr_Update. One
 * test runs outside the fixture because it needs the manager to be absent.
 */
#include "game/script_mgr.h"

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "app/pause_mgr.h"
#include "game/bank_names.h"
#include "game/config_scripts.h"
#include "game/script_globals.h"
#include "support/framework/print_capture.h"
#include "support/game/config_scripts_fixture.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using K::UTILITY::Delegate0;

// Owns the manager for one test. The pause manager is global and some tests raise its level, so it
// is initialised on both sides of a test. ScriptMgr_Init returns false while a manager exists, so
// each test depends on the one before having released its own.
class ScriptMgrTest : public testing::Test {
protected:
    void SetUp() override {
        g_CPauseMgr.Init();
        ASSERT_TRUE(ScriptMgr_Init());
    }
    void TearDown() override {
        // Done after every test, though only the config script test connects this listener, so
        // that the connection is not left behind. The tests that never connected it go through the
        // same call.
        ScriptMgr_GetInitSignal().Disconnect(Delegate0<void>(&RunConfigScripts));
        ScriptMgr_Release();
        g_CPauseMgr.Init();
    }
    // Needs a live manager: without one ScriptMgr_GetLuaState returns null, which lua_gettop does
    // not accept.
    static int32_t StackTop() { return lua_gettop(ScriptMgr_GetLuaState()); }
    // True when the Lua condition holds in the current state.
    static bool Holds(const std::string& condition) {
        // Cleared first so that a condition which fails to compile or run cannot leave the true of
        // an earlier call behind. The global then stays nil and reads as false.
        SetScriptGlobalNil("CONDITION_HOLDS");
        EXPECT_TRUE(RunScriptStdString("CONDITION_HOLDS = (" + condition + ")")) << condition;
        return GetScriptGlobalBool("CONDITION_HOLDS");
    }
};

// The soak report's Lua figure is the live memory: garbage does not count, a held table does.
TEST_F(ScriptMgrTest, CountsTheLiveMemoryOfTheLuaState) {
    // The baseline is taken after a full collection, so the later differences come from the tables
    // made here and not from garbage left by the state's creation.
    const uint64_t before = ScriptMgr_CollectAndCountMemory();
    EXPECT_GT(before, 0u);
    ASSERT_TRUE(RunScriptStdString("SOAK_HELD = {} for i = 1, 100000 do SOAK_HELD[i] = i end"));
    const uint64_t held = ScriptMgr_CollectAndCountMemory();
    // The bound is deliberately low: 100,000 elements at 8 bytes, the size of a double alone, make
    // 800,000 bytes on top of the baseline.
    EXPECT_GT(held, before + 100000 * 8) << "a table of 100,000 numbers";
    // Drops the held table and builds an equally large one in a local, which is unreachable once
    // the chunk ends. Both must be gone from the next count, with 4096 bytes of slack for what the
    // state itself may have grown by.
    ASSERT_TRUE(RunScriptStdString("SOAK_HELD = nil local garbage = {} for i = 1, 100000 do garbage[i] = i end"));
    EXPECT_LT(ScriptMgr_CollectAndCountMemory(), before + 4096) << "collected in full before it is counted";
    ScriptMgr_Release();
    EXPECT_EQ(ScriptMgr_CollectAndCountMemory(), 0u) << "no manager";
    // Puts a manager back, since TearDown expects to disconnect from and release a live one.
    ASSERT_TRUE(ScriptMgr_Init());
}

TEST_F(ScriptMgrTest, EveryNewStateHoldsTheBankAndSignalGlobals) {
    struct Constant {
        const char* name;
        double value;
    };
    const Constant constants[] = {
        {"SIGNAL_NIL", 0},          {"SIGNAL_ABSOLUTE_FRAME", 1}, {"SIGNAL_ABSOLUTE_TIME", 2},
        {"SIGNAL_GAME_TIME_GS", 3}, {"SIGNAL_GAME_TIME_NOGS", 4}, {"SIGNAL_SCENE_STARTED", 5},
        {"SIGNAL_SCENE_ENDED", 6},  {"SIGNAL_AUTO_TEST_ENDED", 7}, {"SIGNAL_CAM_MOT_ENDED", 8},
        {"SIGNAL_CAM_MOT_FRAME", 9}, {"SIGNAL_ENEMY_MOT_ENDED", 10}, {"SIGNAL_ENEMY_MOT_FRAME", 11},
        {"NULL", 0},                {"FALSE", 0},                 {"TRUE", 1},
    };
    // The same checks run on the state made by SetUp and on the one made by ScriptMgr_Reset at the
    // end of the first pass, so globals registered only at first start would fail the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first state" : "after reset");
        for (const Constant& constant : constants) {
            // The type check comes first because the names could also hold booleans or nil.
            // std::to_string writes six decimals, so SIGNAL_GAME_TIME_GS is tested as "==
            // 3.000000", which Lua compares as the number 3.
            EXPECT_TRUE(Holds(std::string("type(") + constant.name + ") == 'number' and " + constant.name +
                              " == " + std::to_string(constant.value)))
                << constant.name;
        }
        // INFINITY is the largest finite float, not a true infinity. The literal is FLT_MAX
        // written out as a double, so equality is exact both in Lua and after the getter narrows
        // it to float.
        EXPECT_TRUE(Holds("INFINITY == 3.4028234663852886e+38"));
        EXPECT_EQ(GetScriptGlobalNumber("INFINITY"), FLT_MAX);
        for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
            const std::string name = Bank_GetName(bank);
            // Each bank has two globals: a number under the prefixed name and a string under the
            // bare name that holds the name itself. For bank 149 these are BANK_Parachute == 149
            // and Parachute == 'Parachute'. The assertions stop at the first bad bank instead of
            // reporting every one after it.
            ASSERT_EQ(GetScriptGlobalInt(("BANK_" + name).c_str()), bank) << name;
            ASSERT_TRUE(Holds("_G['" + name + "'] == '" + name + "'")) << name;
        }
        // Spoils one constant before the reset. The second pass expects the real bank number
        // again, which only a rebuilt set of globals can give.
        SetScriptGlobalInt("BANK_common", 99);
        ScriptMgr_Reset();
    }
}

TEST_F(ScriptMgrTest, PrintWritesToTheDebugPrinterNotToStdout) {
    testsupport::PrintCapture capture;
    // Stdout is captured beside the debug printer because Lua's stock print writes to stdout. An
    // empty capture shows that the replacement is the one being called.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(RunScriptString("print('one', 2, nil, true) print(debug.traceback('where'))"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string text = capture.Text();
    EXPECT_NE(text.find("one\t2\tnil\ttrue\n"), std::string::npos) << text;
    EXPECT_NE(text.find("where\nstack traceback:"), std::string::npos) << text;
    EXPECT_EQ(StackTop(), 0);
    // A tostring that returns no string is an error of the script, not of the printer.
    EXPECT_FALSE(RunScriptString("tostring = function() return nil end print(1)"));
}

TEST_F(ScriptMgrTest, InitSignalComesAfterTheGlobals) {
    // Statics because the delegate calls a plain static function, which has no object to store
    // results in. The start values, -1 and 0, differ from the expected ones, so a signal that
    // never fires fails the test.
    static int32_t seenBank = -1;
    static float seenInfinity = 0.0f;
    struct Probe {
        static void Run() {
            seenBank = GetScriptGlobalInt("BANK_Parachute");
            seenInfinity = GetScriptGlobalNumber("INFINITY");
        }
    };
    ScriptMgr_GetInitSignal().Connect(Delegate0<void>(&Probe::Run));
    // SetUp has already created the first state, before the probe was connected, so a reset is
    // needed to raise the signal with the probe listening.
    ScriptMgr_Reset();
    ScriptMgr_GetInitSignal().Disconnect(Delegate0<void>(&Probe::Run));
    EXPECT_EQ(seenBank, 149);
    EXPECT_EQ(seenInfinity, FLT_MAX);
}

TEST_F(ScriptMgrTest, ConfigScriptsRunInOrderOnceAtStartAndAgainOnReset) {
    testsupport::ConfigScriptsFixture folder;
    // The start-up: the manager, one run, then the connection for every later state.
    ScriptMgr_Release();
    ASSERT_TRUE(ScriptMgr_Init());
    // Nothing is connected to the init signal yet, so a new manager must not have run the config
    // scripts by itself.
    EXPECT_TRUE(IsScriptGlobalNil("CONFIG_ORDER"));
    RunConfigScripts();
    // Connected after the explicit run on purpose: the signal for this state has already passed,
    // so the scripts run once here and then once for each state made by a reset.
    ScriptMgr_GetInitSignal().Connect(Delegate0<void>(&RunConfigScripts));
    // Each script appends its digit, as in CONFIG_ORDER * 10 + 3 for the third, so 123456 proves
    // both that all six ran and in which order.
    EXPECT_EQ(GetScriptGlobalInt("CONFIG_ORDER"), 123456);
    EXPECT_EQ(GetScriptGlobalInt("CONFIG_RUNS"), 1);
    EXPECT_TRUE(Holds("STAGE1_BANKS[1] == 54 and STAGE1_BANKS[2] == 56 and STAGE1_BANKS[3] == 149"));
    EXPECT_TRUE(Holds("BANK_NAME_OF_LAST == 'Parachute'"));

    // Two marks on the old state: an extra global that must vanish, and an overwritten constant
    // that must return to 0. Together they show that the reset replaces the state rather than
    // running the scripts again over the old one.
    SetScriptGlobalInt("LEFT_FROM_THE_LAST_STATE", 1);
    SetScriptGlobalInt("BANK_common", 42);
    ScriptMgr_Reset();
    EXPECT_EQ(GetScriptGlobalInt("CONFIG_ORDER"), 123456);
    // Still 1 and not 2: the counter starts afresh with the new state, and the connected listener
    // ran the scripts just once on it.
    EXPECT_EQ(GetScriptGlobalInt("CONFIG_RUNS"), 1);
    EXPECT_TRUE(IsScriptGlobalNil("LEFT_FROM_THE_LAST_STATE"));
    EXPECT_EQ(GetScriptGlobalInt("BANK_common"), 0);
}

// Breaks one script in each of three ways and checks that the rest still run. The number in the
// error line is the Lua status: 6 for a file that cannot be opened, 3 for a syntax error and 2 for
// a runtime error.
TEST_F(ScriptMgrTest, AFailingConfigScriptIsReportedAndTheOthersStillRun) {
    struct Case {
        const char* file;
        const char* content;  // null: the file is missing
        int32_t order;
        const char* error;
    };
    const Case cases[] = {
        {"fs/script/score.lua", nullptr, 12346, "[ScriptMgr]Error(6):cannot open fs/script/score.lua"},
        {"fs/script/common.lua", "ENEMY_DAMAGE_DEFAULT = = 7", 13456, "[ScriptMgr]Error(3):"},
        {"fs/script/bank.lua", "CONFIG_ORDER = CONFIG_ORDER * 10 + 3\nerror('bank table broken')", 123456,
         "[ScriptMgr]Error(2):fs/script/bank.lua:2: bank table broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Made anew for each case, so the file removed or overwritten by one case is not still
        // broken in the next.
        testsupport::ConfigScriptsFixture folder;
        if (c.content == nullptr) {
            std::remove(c.file);
        } else {
            folder.Write(c.file, c.content);
        }
        // RunConfigScripts is not connected to the init signal in this test, so the reset leaves a
        // state without config globals and the explicit call below is the only run.
        ScriptMgr_Reset();
        testsupport::PrintCapture capture;
        const int32_t top = StackTop();
        testing::internal::CaptureStdout();
        RunConfigScripts();
        const std::string traceback = testing::internal::GetCapturedStdout();
        EXPECT_EQ(GetScriptGlobalInt("CONFIG_ORDER"), c.order);
        EXPECT_NE(capture.Text().find(c.error), std::string::npos) << capture.Text();
        // Tracebacks go to the debug printer with the error lines, not to stdout.
        EXPECT_NE(capture.Text().find("stack traceback:"), std::string::npos) << capture.Text();
        EXPECT_EQ(traceback, "");
        EXPECT_EQ(StackTop(), top);
    }
}

TEST_F(ScriptMgrTest, GettersConvertAsTheLuaLibraryDoes) {
    ASSERT_TRUE(RunScriptString(
        "V_INT = 42 V_STR = '12' V_FRAC = 2.5 V_NEG = -2.7 V_TENTH = 0.1 V_TABLE = {} "
        "V_FUNC = function() end V_WORD = 'abc' V_FALSE = false V_TRUE = true V_ZERO = 0"));
    struct Case {
        const char* name;
        int32_t asInt;
        float asNumber;
        bool asBool;
        bool isNil;
    };
    // The bool column follows Lua truth: only nil and false are false, so 0, 'abc' and an empty
    // table read true. The number columns convert numeric strings but not booleans, so V_TRUE
    // reads 0 as a number.
    const Case cases[] = {
        {"V_INT", 42, 42.0f, true, false},
        {"V_STR", 12, 12.0f, true, false},
        // lua_tointeger cuts a fraction toward zero.
        {"V_FRAC", 2, 2.5f, true, false},
        {"V_NEG", -2, -2.7f, true, false},
        {"V_TENTH", 0, 0.1f, true, false},
        {"V_TABLE", 0, 0.0f, true, false},
        {"V_FUNC", 0, 0.0f, true, false},
        {"V_WORD", 0, 0.0f, true, false},
        {"V_FALSE", 0, 0.0f, false, false},
        {"V_TRUE", 0, 0.0f, true, false},
        {"V_ZERO", 0, 0.0f, true, false},
        {"V_MISSING", 0, 0.0f, false, true},
    };
    const int32_t top = StackTop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetScriptGlobalInt(c.name), c.asInt);
        // Exact comparison works because the getter narrows Lua's double to the same float as the
        // literal: 0.1 becomes 0.1f.
        EXPECT_EQ(GetScriptGlobalNumber(c.name), c.asNumber);
        EXPECT_EQ(GetScriptGlobalBool(c.name), c.asBool);
        EXPECT_EQ(IsScriptGlobalNil(c.name), c.isNil);
    }
    EXPECT_EQ(StackTop(), top);

    EXPECT_EQ(GetScriptExParamNum(), 0);
    ASSERT_TRUE(RunScriptString("EX_PARAM_NUM = 3"));
    EXPECT_EQ(GetScriptExParamNum(), 3);
}

// Tuning reads that store a number: nil and non-numbers read the default silently, a hostile
// number reads it after one line naming the key, a good one (a numeric string too) is taken.
TEST_F(ScriptMgrTest, CheckedGettersKeepTheDefaultForHostileTuningNumbers) {
    ASSERT_TRUE(RunScriptString("T_NAN = 0/0 T_INF = 1/0 T_HUGE = 1e39 T_GOOD = 250.5 T_STR = '12' T_TABLE = {}"));
    struct Case {
        const char* name;
        float asNumber;
        int32_t asInt;
        bool reported;
    };
    // The reads below accept 0 to 1e6 with default 100 as a number, and 0 to 1000 with default 7
    // as an integer. 1e39 is finite as a Lua double but lies above the range and above FLT_MAX, so
    // it is reported; 250.5 is accepted by both and cut to 250.
    const Case cases[] = {
        {"T_NAN", 100.0f, 7, true},     {"T_INF", 100.0f, 7, true},    {"T_HUGE", 100.0f, 7, true},
        {"T_GOOD", 250.5f, 250, false}, {"T_STR", 12.0f, 12, false},   {"T_TABLE", 100.0f, 7, false},
        {"T_MISSING", 100.0f, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PrintCapture capture;
        EXPECT_EQ(GetScriptGlobalNumberChecked(c.name, 0.0f, 1e6f, 100.0f), c.asNumber);
        EXPECT_EQ(GetScriptGlobalIntChecked(c.name, 0, 1000, 7), c.asInt);
        const std::string text = capture.Text();
        // One capture covers both reads, so this tells whether the key was named by either of
        // them, not how often.
        EXPECT_EQ(text.find(std::string(c.name) + ": ") != std::string::npos, c.reported) << text;
    }
    // The tuning getters: the raw ones' results, except 0 after a line for what no single or
    // int32 holds.
    ASSERT_TRUE(RunScriptString("T_WORD = 4294967295 T_NEG = -2.7"));
    // T_WORD separates the two getters: 4294967295 fits a float, after rounding, but exceeds the
    // int32 maximum of 2147483647, so only the integer read falls to 0. T_NEG shows that negative
    // values pass and are cut toward zero, to -2.
    const struct {
        const char* name;
        float asNumber;
        int32_t asInt;
    } tuning[] = {{"T_NAN", 0.0f, 0}, {"T_INF", 0.0f, 0},   {"T_HUGE", 0.0f, 0},         {"T_GOOD", 250.5f, 250},
                  {"T_STR", 12.0f, 12}, {"T_NEG", -2.7f, -2}, {"T_WORD", 4294967295.0f, 0}, {"T_MISSING", 0.0f, 0}};
    for (const auto& c : tuning) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetTuningNumber(c.name), c.asNumber);
        EXPECT_EQ(GetTuningInt(c.name), c.asInt);
    }
    testsupport::PrintCapture capture;
    EXPECT_EQ(GetTuningNumber("T_NAN"), 0.0f);
    EXPECT_NE(capture.Text().find("T_NAN: nan refused (not a finite number); 0 kept"), std::string::npos) << capture.Text();
    capture.Clear();
    // The value accepted above is refused here because the upper limit is now 100. The message
    // quotes the script's own 250.5, not the integer cut from it.
    EXPECT_EQ(GetScriptGlobalIntChecked("T_GOOD", 0, 100, 7), 7);
    EXPECT_NE(capture.Text().find("T_GOOD: 250.5 refused (out of range); 7 kept"), std::string::npos) << capture.Text();
}

TEST_F(ScriptMgrTest, SettersStoreNumbersAndStrings) {
    enum class Colour { Red = 0, Blue = 3 };
    SetScriptGlobalInt("S_INT", -5);
    // The setter has to keep double precision: 0.1 passed through a float would no longer equal
    // Lua's 0.1 in the check below.
    SetScriptGlobalNumber("S_NUM", 0.1);
    SetScriptGlobalString("S_STR", "text");
    SetScriptGlobalEnum("S_ENUM", Colour::Blue);
    EXPECT_TRUE(Holds("S_INT == -5 and S_NUM == 0.1 and S_STR == 'text' and S_ENUM == 3"));
    EXPECT_TRUE(Holds("type(S_INT) == 'number' and type(S_ENUM) == 'number' and type(S_STR) == 'string'"));
    // A null string stores nil, which removes the global instead of leaving the old text.
    SetScriptGlobalString("S_STR", nullptr);
    EXPECT_TRUE(IsScriptGlobalNil("S_STR"));
}

TEST_F(ScriptMgrTest, TheBoolSetterStoresLuaBooleans) {
    SetScriptGlobalBool("S_YES", true);
    SetScriptGlobalBool("S_NO", false);
    // Comparing with true and false, and asking for the type, matters because a flag stored as 0
    // would count as true in a Lua condition. A stored false must also stay distinct from a
    // missing global.
    EXPECT_TRUE(Holds("S_YES == true and S_NO == false and type(S_NO) == 'boolean'"));
    EXPECT_TRUE(GetScriptGlobalBool("S_YES"));
    EXPECT_FALSE(GetScriptGlobalBool("S_NO"));
    EXPECT_FALSE(IsScriptGlobalNil("S_NO"));
}

TEST_F(ScriptMgrTest, EvalReturnValueReadsTheExpressionOrTheDefault) {
    ASSERT_TRUE(RunScriptString("T = { 10, 2.7, 'x' }"));
    const int32_t seven = 7;
    struct Case {
        std::string expression;
        int32_t expected;
    };
    // The default 7 replaces nil only. T[4] is past the end and reads 7, while the string in T[3]
    // reads 0. The sum 10 + 2.7 is 12.7 and is cut to 12.
    const Case cases[] = {
        {"T[1]", 10},
        {"T[2]", 2},
        {"T[3]", 0},  // a non-number reads 0, it is not nil
        {"T[4]", 7},
        {"T[1] + T[2]", 12},
        {"T[1]" + std::string(108, ' '), 10},  // 112 characters: the longest that fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(EvalScriptReturnValue(c.expression.c_str(), &seven), c.expected);
    }
    // With no default given, a nil result reads 0.
    EXPECT_EQ(EvalScriptReturnValue("T[4]", nullptr), 0);
}

TEST_F(ScriptMgrTest, EvalReturnValueNeverReturnsAStaleOrCutValue) {
    ASSERT_TRUE(RunScriptString("T = { 10 }"));
    const int32_t seven = 7;
    // Leaves a valid 10 behind, so that a failed evaluation which returned the previous result
    // would show up as 10 instead of the default 7.
    ASSERT_EQ(EvalScriptReturnValue("T[1]", &seven), 10);
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_EQ(EvalScriptReturnValue("NO_SUCH_TABLE[1]", &seven), 7);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(capture.Text().find("[ScriptMgr]Error(2):"), std::string::npos) << capture.Text();

    ASSERT_EQ(EvalScriptReturnValue("T[1]", &seven), 10);
    capture.Clear();
    // One character more than fits: refused before it runs, so not cut into a valid statement.
    const std::string tooLong = "T[1]" + std::string(109, ' ');
    EXPECT_EQ(EvalScriptReturnValue(tooLong.c_str(), &seven), 7);
    EXPECT_NE(capture.Text().find("[ScriptMgr]Statement longer than 127 bytes refused"), std::string::npos)
        << capture.Text();
    EXPECT_EQ(EvalScriptReturnValue(nullptr, &seven), 7);
}

TEST_F(ScriptMgrTest, RunFailuresReportTheStatusAndLeaveTheStackAsItWas) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Covers a syntax error, a raised string, a fault inside Lua, an error object that is not a
    // string, and a success. The last returns three values, which must not stay on the stack
    // either.
    const Case cases[] = {
        {"x = = 1", "[ScriptMgr]Error(3):[string \"x = = 1\"]:1:"},
        {"error('boom')", "[ScriptMgr]Error(2):[string \"error('boom')\"]:1: boom"},
        {"local t = nil; t.x = 1", "[ScriptMgr]Error(2):"},
        {"error({})", "[ScriptMgr]Error(2):(error object is a table value)"},
        {"return 1, 2, 3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t top = StackTop();
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        const bool ok = RunScriptString(c.text);
        const std::string traceback = testing::internal::GetCapturedStdout();
        EXPECT_EQ(StackTop(), top);
        if (c.error == nullptr) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(capture.Text(), "");
            continue;
        }
        EXPECT_FALSE(ok);
        // rfind with position 0 matches only at the start, so this is a prefix test: the error
        // line must come before anything else, the traceback included.
        EXPECT_EQ(capture.Text().rfind(c.error, 0), 0u) << capture.Text();
        // Tracebacks go to the debug printer with the error lines, not to stdout.
        EXPECT_NE(capture.Text().find("stack traceback:"), std::string::npos) << capture.Text();
        EXPECT_EQ(traceback, "");
        // An ordinary script must still run in the same state after each failure.
        EXPECT_TRUE(RunScriptString("AFTER_THE_ERROR = 1"));
    }
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunScriptFile("no/such/file.lua"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(capture.Text().rfind("[ScriptMgr]Error(6):cannot open no/such/file.lua", 0), 0u) << capture.Text();
}

TEST_F(ScriptMgrTest, AFailingTracebackIsReportedOnce) {
    // Without the debug table no traceback can be produced, so the error report itself fails while
    // handling the script's error.
    ASSERT_TRUE(RunScriptString("debug = nil"));
    const int32_t top = StackTop();
    testsupport::PrintCapture capture;
    EXPECT_FALSE(RunScriptString("error('first')"));
    std::vector<std::string> errors;
    for (const std::string& piece : capture.Pieces()) {
        if (piece.rfind("[ScriptMgr]Error(", 0) == 0) errors.push_back(piece);
    }
    // Exactly two reports: the script's own error first, then the failure to make its traceback. A
    // third would mean that the failure was being reported in turn.
    ASSERT_EQ(errors.size(), 2u) << capture.Text();
    EXPECT_NE(errors[0].find("first"), std::string::npos);
    EXPECT_NE(errors[1].find("debug"), std::string::npos);
    EXPECT_EQ(StackTop(), top);
}

// Supplies stage scripts on disk. Every script gets the same prelude, which zeroes two counters
// and defines a TraversalCoroutine that counts its calls, so a test can tell resumed steps from
// traversal calls.
class StageScriptTest : public ScriptMgrTest {
protected:
    std::string Start(const std::string& body) {
        const std::string path = m_Folder.Write("stage.lua",
                                                "STEPS = 0\nTRAVERSALS = 0\n"
                                                "function TraversalCoroutine() TRAVERSALS = TRAVERSALS + 1 end\n" +
                                                    body);
        return path;
    }
    static int32_t Steps() { return GetScriptGlobalInt("STEPS"); }
    static int32_t Traversals() { return GetScriptGlobalInt("TRAVERSALS"); }
    testsupport::TempDir m_Folder;
};

TEST_F(StageScriptTest, AdvancesOncePerUnpausedFrame) {
    const std::string path = Start("while true do STEPS = STEPS + 1 coroutine.yield() end\n");
    ASSERT_TRUE(ScriptMgr_StartStageScript(path.c_str()));
    // Starting runs the script up to its first yield, hence one step already, but the traversal
    // function is called only from updates. After three updates the counts are therefore 4 and 3.
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Traversals(), 0);
    for (int frame = 1; frame <= 3; ++frame) EXPECT_TRUE(ScriptMgr_Update());
    EXPECT_EQ(Steps(), 4);
    EXPECT_EQ(Traversals(), 3);

    // Any pause level tried here above 0 stops both the stage script and the traversal, and the
    // update returns false. Nothing is made up afterwards: the first frame after the pause adds
    // one to each count.
    g_CPauseMgr.SetLevel(1);
    EXPECT_FALSE(ScriptMgr_Update());
    EXPECT_FALSE(ScriptMgr_Update());
    EXPECT_EQ(Steps(), 4);
    EXPECT_EQ(Traversals(), 3);

    g_CPauseMgr.SetLevel(0);
    const int32_t top = StackTop();
    EXPECT_TRUE(ScriptMgr_Update());
    EXPECT_EQ(Steps(), 5);
    EXPECT_EQ(Traversals(), 4);
    EXPECT_EQ(StackTop(), top);
}

TEST_F(StageScriptTest, AFinishedScriptIsNotResumedButTraversalGoesOn) {
    // The start gives step 1, the first update step 2, and the second update leaves the loop and
    // sets FINISHED. The yielded values are there to show that they do not pile up on the stack.
    const std::string path = Start("for i = 1, 2 do STEPS = STEPS + 1 coroutine.yield(i, 'x') end\nFINISHED = true\n");
    ASSERT_TRUE(ScriptMgr_StartStageScript(path.c_str()));
    EXPECT_TRUE(ScriptMgr_Update());
    EXPECT_FALSE(GetScriptGlobalBool("FINISHED"));
    EXPECT_TRUE(ScriptMgr_Update());
    EXPECT_TRUE(GetScriptGlobalBool("FINISHED"));
    const int32_t top = StackTop();
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(ScriptMgr_Update());
    EXPECT_EQ(Steps(), 2);
    // Two updates up to the end of the script plus three after it: finishing ends the resumes, not
    // the traversal calls, and the update still returns true.
    EXPECT_EQ(Traversals(), 5);
    EXPECT_EQ(StackTop(), top);
    // The state is free again: a new stage script starts.
    ASSERT_TRUE(ScriptMgr_StartStageScript(Start("coroutine.yield()\n").c_str()));
}

TEST_F(StageScriptTest, AFailedScriptIsReportedOnceAndNotResumed) {
    const std::string path = Start("STEPS = 1\ncoroutine.yield()\nerror('stage broke')\nSTEPS = 99\n");
    ASSERT_TRUE(ScriptMgr_StartStageScript(path.c_str()));
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ScriptMgr_Update());
    const std::string traceback = testing::internal::GetCapturedStdout();
    EXPECT_EQ(capture.Text().rfind("[ScriptMgr]Error(2):", 0), 0u) << capture.Text();
    EXPECT_NE(capture.Text().find("stage.lua:6: stage broke"), std::string::npos)
        << capture.Text();
    // The coroutine's frames are kept, so the traceback (on the debug printer, not stdout) shows
    // where it failed.
    const size_t frames = capture.Text().find("stack traceback:");
    ASSERT_NE(frames, std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("stage.lua:6:", frames), std::string::npos) << capture.Text();
    EXPECT_EQ(traceback, "");

    capture.Clear();
    const int32_t top = StackTop();
    // A failed script makes every later update return false, unlike a finished one, but without
    // printing again. The traversal count of 4 is the failing frame plus these three.
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(ScriptMgr_Update());
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Traversals(), 4);
    EXPECT_EQ(StackTop(), top);
}

TEST_F(StageScriptTest, TraversalErrorsAreReportedEveryFrameAndTheScriptGoesOn) {
    const std::string path =
        Start("function TraversalCoroutine() error('traversal broke') end\n"
              "while true do STEPS = STEPS + 1 coroutine.yield() end\n");
    ASSERT_TRUE(ScriptMgr_StartStageScript(path.c_str()));
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ScriptMgr_Update());
    EXPECT_TRUE(ScriptMgr_Update());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Steps(), 3);
    size_t reports = 0;
    // Adds 1 for each printed piece that contains the message, which gives one report for each of
    // the two updates.
    for (const std::string& piece : capture.Pieces()) reports += piece.find("traversal broke") != std::string::npos;
    EXPECT_EQ(reports, 2u);
}

// Each frame's call finds TraversalCoroutine by name in the globals of that moment, on every state.
TEST_F(StageScriptTest, TraversalCallsTheCurrentDefinitionInTheCurrentGlobals) {
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first state" : "after reset");
        const std::string path = Start("while true do coroutine.yield() end\n");
        ASSERT_TRUE(ScriptMgr_StartStageScript(path.c_str()));
        EXPECT_TRUE(ScriptMgr_Update());
        EXPECT_EQ(Traversals(), 1);
        // The new version adds 10 instead of 1, so the count goes from 1 to 11 only if the update
        // picks up the redefinition.
        ASSERT_TRUE(RunScriptString("function TraversalCoroutine() TRAVERSALS = TRAVERSALS + 10 end"));
        EXPECT_TRUE(ScriptMgr_Update());
        EXPECT_EQ(Traversals(), 11) << "redefined between frames";

        // A thread whose globals were replaced runs the replacement's definition.
        ASSERT_TRUE(RunScriptString("local g = {}\n"
                                    "for k, v in pairs(_G) do g[k] = v end\n"
                                    "g.TraversalCoroutine = setfenv(function() OTHER_GLOBALS = true end, g)\n"
                                    "setfenv(0, g)"));
        EXPECT_TRUE(ScriptMgr_Update());
        EXPECT_TRUE(GetScriptGlobalBool("OTHER_GLOBALS"));
        EXPECT_EQ(Traversals(), 11);

        // Clears the name in the replacement globals only. The old table still holds a working
        // definition, so the expected error also proves that the lookup does not go back to it.
        ASSERT_TRUE(RunScriptString("TraversalCoroutine = nil"));
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        const int32_t top = StackTop();
        EXPECT_TRUE(ScriptMgr_Update()) << "the stage script itself is fine";
        testing::internal::GetCapturedStdout();
        EXPECT_NE(capture.Text().find("[string \"TraversalCoroutine()\"]:1: attempt to call global "
                                      "'TraversalCoroutine'"),
                  std::string::npos)
            << capture.Text();
        EXPECT_EQ(StackTop(), top);
        // Drops the stage script, which never finishes, and the replaced globals; without this the
        // start in the second pass would be refused.
        ScriptMgr_Reset();
    }
}

TEST_F(StageScriptTest, ASecondStartNeedsAReset) {
    const std::string first = Start("while true do STEPS = STEPS + 1 coroutine.yield() end\n");
    ASSERT_TRUE(ScriptMgr_StartStageScript(first.c_str()));
    const std::string second = m_Folder.Write("second.lua", "SECOND = true\ncoroutine.yield()\n");
    testsupport::PrintCapture capture;
    // The first script is suspended at a yield and still holds the slot, so the second is refused
    // before any of it runs. The first must carry on undisturbed: one step from its start and one
    // from the update below.
    EXPECT_FALSE(ScriptMgr_StartStageScript(second.c_str()));
    EXPECT_NE(capture.Text().find("still running"), std::string::npos) << capture.Text();
    EXPECT_TRUE(ScriptMgr_Update());
    EXPECT_EQ(Steps(), 2);
    EXPECT_FALSE(GetScriptGlobalBool("SECOND"));

    ScriptMgr_Reset();
    EXPECT_TRUE(ScriptMgr_StartStageScript(second.c_str()));
    EXPECT_TRUE(GetScriptGlobalBool("SECOND"));

    testing::internal::CaptureStdout();
    const std::string broken = m_Folder.Write("broken.lua", "for = 1\n");
    // second.lua is still suspended at its yield. Without the reset the broken file would be
    // refused for that reason and its syntax error never reached.
    ScriptMgr_Reset();
    capture.Clear();
    EXPECT_FALSE(ScriptMgr_StartStageScript(broken.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(capture.Text().rfind("[ScriptMgr]Error(3):", 0), 0u) << capture.Text();
}

TEST_F(ScriptMgrTest, SignalsReachEveryListenerInKeyOrder) {
    struct Listener {
        std::vector<std::pair<int, int32_t>>* calls;
        int id;
        void OnSignal(int32_t signal) { calls->emplace_back(id, signal); }
    };
    std::vector<std::pair<int, int32_t>> calls;
    Listener listeners[2] = {{&calls, 0}, {&calls, 1}};
    using Delegate = ScriptMgr::SignalListener;
    ScriptMgr_SendSignal(5);  // no listeners: nothing
    // Added in reverse and with a duplicate. Both entries call the same method, so the key order
    // comes down to the objects, and the array puts listeners[0] first. The duplicate must not
    // cause a second call.
    ScriptMgr_AddSignalListener(Delegate(&listeners[1], &Listener::OnSignal));
    ScriptMgr_AddSignalListener(Delegate(&listeners[0], &Listener::OnSignal));
    ScriptMgr_AddSignalListener(Delegate(&listeners[0], &Listener::OnSignal));
    ScriptMgr_SendSignal(6);
    const std::vector<std::pair<int, int32_t>> expected = {{0, 6}, {1, 6}};
    EXPECT_EQ(calls, expected);

    calls.clear();
    ScriptMgr_RemoveSignalListener(Delegate(&listeners[0], &Listener::OnSignal));
    ScriptMgr_SendSignal(7);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int32_t>>{{1, 7}}));

    calls.clear();
    // Releasing drops the remaining listener, and adding one without a manager has no effect, so
    // the new manager created below sends signal 9 to nobody.
    ScriptMgr_Release();
    ScriptMgr_SendSignal(8);
    ScriptMgr_AddSignalListener(Delegate(&listeners[0], &Listener::OnSignal));
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(ScriptMgr_Init());
    ScriptMgr_SendSignal(9);
    EXPECT_TRUE(calls.empty());
}

// Uses TEST and not the fixture, whose SetUp would create a manager. The getters must give their
// empty answers even for names that every live state defines, such as TRUE and INFINITY.
TEST(ScriptMgrAbsent, EveryEntryPointAnswersWithoutAManager) {
    ASSERT_EQ(ScriptMgr_Get(), nullptr);
    const int32_t seven = 7;
    EXPECT_EQ(GetScriptGlobalInt("BANK_common"), 0);
    EXPECT_EQ(GetScriptGlobalNumber("INFINITY"), 0.0f);
    EXPECT_FALSE(GetScriptGlobalBool("TRUE"));
    EXPECT_TRUE(IsScriptGlobalNil("TRUE"));
    EXPECT_EQ(GetScriptExParamNum(), 0);
    // The expression would give 1 in a live state, so 7 shows that the default was returned.
    EXPECT_EQ(EvalScriptReturnValue("1", &seven), 7);
    EXPECT_FALSE(RunScriptFile("fs/script/config.lua"));
    EXPECT_FALSE(RunScriptString("X = 1"));
    EXPECT_FALSE(ScriptMgr_StartStageScript("stage.lua"));
    EXPECT_FALSE(ScriptMgr_Update());
    SetScriptGlobalInt("X", 1);
    SetScriptGlobalString("X", "x");
    ScriptMgr_SendSignal(1);
    ScriptMgr_Reset();
    EXPECT_EQ(ScriptMgr_GetLuaState(), nullptr);
    EXPECT_TRUE(ScriptMgr_Init());
    // A second Init is refused while a manager exists. The release after it leaves none behind, as
    // the fixture tests need.
    EXPECT_FALSE(ScriptMgr_Init());
    ScriptMgr_Release();
    EXPECT_EQ(ScriptMgr_Get(), nullptr);
}

TEST_F(ScriptMgrTest, DamagedScriptsAreRefusedWithAMessageAndTheStateGoesOn) {
    testsupport::TempDir folder;
    const std::string config = testsupport::ConfigScriptsFixture::Script("common.lua") +
                               testsupport::ConfigScriptsFixture::Script("score.lua") +
                               testsupport::ConfigScriptsFixture::Script("event.lua");
    const std::string stage =
        "STEPS = 0\nfunction TraversalCoroutine() TRAVERSALS = (TRAVERSALS or 0) + 1 end\n"
        "for i = 1, 3 do STEPS = STEPS + 1 coroutine.yield(i) end\n";
    // The fixed seed makes the damage repeatable, so a failing copy comes back on the next run.
    // The trace below prints the damaged text itself.
    testsupport::SeededMutator mutator(0x5c41u);
    int refused = 0;
    for (int copy = 0; copy < 300; ++copy) {
        // Odd copies are run as stage scripts and even ones as plain files, 150 of each.
        const bool isStage = copy % 2 == 1;
        const std::string damaged = mutator.Damage(isStage ? stage : config, 3, 0, copy % 3 == 0);
        const std::string path = folder.Write("damaged.lua", damaged);
        SCOPED_TRACE(damaged);
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        const int32_t top = StackTop();
        bool ok;
        if (isStage) {
            ok = ScriptMgr_StartStageScript(path.c_str());
            // The update stands on the left of && so that it runs in every frame; the other way
            // round, the first failure would skip the rest. Five frames outlast the undamaged
            // script, which ends on its third update.
            for (int frame = 0; frame < 5; ++frame) ok = ScriptMgr_Update() && ok;
        } else {
            ok = RunScriptFile(path.c_str());
            EXPECT_EQ(StackTop(), top);
        }
        testing::internal::GetCapturedStdout();
        // Damage can leave a script that still runs, so success is allowed. Only a refusal must
        // come with an error line, and the final check asks for at least one refusal in the whole
        // run.
        if (!ok) {
            ++refused;
            EXPECT_NE(capture.Text().find("[ScriptMgr]Error("), std::string::npos) << capture.Text();
        }
        EXPECT_TRUE(RunScriptString("PROBE = 1"));
        // A damaged stage script may still be suspended after five frames, and it would block the
        // next start.
        if (isStage) ScriptMgr_Reset();
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
