// The script error of a failed argument test, as a stage coroutine raises it and the script
// manager reports it, and the overload chains that fall back to their base variant.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <string>
#include <vector>

#include "game/script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"
#include "support/script/script_test_entries.h"
#include "support/script/script_test_state.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptTestCalls;
using testsupport::ScriptTestState;

TEST(ScriptBindingError, TheMessageCarriesTheChunkLineAndTheDetailLine) {
    ScriptTestState lua;
    // The "@" marks the chunk name as a file name and is not shown. The bad call stands on the
    // second line of the text, hence ":2:" in the message.
    const ScriptRun run = lua.Run("local speed = 1\nTestInt('fast', speed)\n", "@stage1_town.lua");
    EXPECT_EQ(run.status, LUA_ERRRUN);
    EXPECT_EQ(run.message,
              "stage1_town.lua:2: error in function 'TestInt'.\n"
              "     argument #1 is 'string'; 'number' expected.\n");
    EXPECT_TRUE(ScriptTestCalls().empty());
}

TEST(ScriptBindingError, TheScriptManagerReportsItWithStatusTwo) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("stage.lua", "local ready = 1\nTestInt()\nTestNothing()\n");
    ASSERT_TRUE(ScriptMgr_Init());
    // The test functions are opened in the script manager's own state, where the stage file will
    // run, so this has to follow ScriptMgr_Init and precede the start.
    tolua_script_test_open(ScriptMgr_GetLuaState());
    ScriptTestCalls().clear();
    bool started = true;
    std::string text;
    {
        // The inner block ends the capture before the checks report anything; the text is copied
        // out because it is needed after that.
        testsupport::PrintCapture capture;
        started = ScriptMgr_StartStageScript(path.c_str());
        text = capture.Text();
    }
    // Released before the checks, since a fatal assertion returns from the test at once and would
    // skip it.
    ScriptMgr_Release();
    EXPECT_FALSE(started);
    // 2 is the value of LUA_ERRRUN, Lua's status for a runtime error.
    const std::string report = "[ScriptMgr]Error(2):";
    // One line, the detail folded onto it, so the terminal (which shows the error lines) shows it.
    const std::string detail =
        ":2: error in function 'TestInt'. argument #1 is '[no object]'; 'number' expected.\n";
    const size_t reportAt = text.find(report);
    ASSERT_NE(reportAt, std::string::npos) << text;
    // The search starts at the report and leaves out the script path before ":2:", which depends
    // on the temporary folder.
    EXPECT_NE(text.find(detail, reportAt), std::string::npos) << text;
    // The error ended the script: the call after it never ran.
    EXPECT_TRUE(ScriptTestCalls().empty());
}

// In the numbers, a final -1 stands for an optional last argument that the call left out.
struct OverloadCase {
    const char* call;
    const char* entry;  // null: the call fails
    std::vector<double> numbers;
    const char* detail;  // for a failure
};

// TestPair goes to PairShort with two or three arguments and to PairBase with four or five.
// TestTriple has variants for 4, 9 and 11. When none fits, the error is the base variant's: ten
// arguments to TestTriple are reported at position 5, the first one beyond the base's four.
const OverloadCase kBindingOverloadCases[] = {
    {"TestPair(1, 2)", "PairShort", {1, 2, -1}, nullptr},
    {"TestPair(1, 2, 3)", "PairShort", {1, 2, 3}, nullptr},
    {"TestPair(1, 2, 3, 4)", "PairBase", {1, 2, 3, 4, -1}, nullptr},
    {"TestPair(1, 2, 3, 4, 5)", "PairBase", {1, 2, 3, 4, 5}, nullptr},
    {"TestPair(1, 2, 3, 4, 5, 6)", nullptr, {}, "argument #6 is 'number'; '[no object]' expected."},
    {"TestPair(1)", nullptr, {}, "argument #2 is '[no object]'; 'number' expected."},
    {"TestPair()", nullptr, {}, "argument #1 is '[no object]'; 'number' expected."},
    {"TestPair(1, 'x', 3, 4)", nullptr, {}, "argument #2 is 'string'; 'number' expected."},
    {"TestTriple(1, 2, 3, 4)", "TripleBase", {1, 2, 3, 4}, nullptr},
    {"TestTriple(1, 2, 3, 4, 5, 6, 7, 8, 9)", "TripleMiddle", {1, 2, 3, 4, 5, 6, 7, 8, 9}, nullptr},
    {"TestTriple(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)", "TripleLong", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, nullptr},
    {"TestTriple(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", nullptr, {}, "argument #5 is 'number'; '[no object]' expected."},
    {"TestTriple(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)", nullptr, {},
     "argument #5 is 'number'; '[no object]' expected."},
    {"TestTriple(1, 2, 3)", nullptr, {}, "argument #4 is '[no object]'; 'number' expected."},
};

TEST(ScriptBindingError, OverloadsSelectByArgumentCountAndFailAsTheBase) {
    ScriptTestState lua;
    for (const OverloadCase& c : kBindingOverloadCases) {
        SCOPED_TRACE(c.call);
        ScriptTestCalls().clear();
        const ScriptRun run = lua.Run(c.call, "=stage");
        if (c.entry != nullptr) {
            ASSERT_EQ(run.status, 0) << run.message;
            ASSERT_EQ(ScriptTestCalls().size(), 1u);
            EXPECT_EQ(ScriptTestCalls()[0].entry, c.entry);
            // Comparing whole vectors also checks how many arguments the entry received.
            EXPECT_EQ(ScriptTestCalls()[0].numbers, c.numbers);
        } else {
            const std::string function = std::string(c.call).substr(0, std::string(c.call).find('('));
            EXPECT_EQ(run.status, LUA_ERRRUN);
            EXPECT_EQ(run.message, "stage:1: error in function '" + function + "'.\n     " + c.detail + "\n");
            EXPECT_TRUE(ScriptTestCalls().empty());
        }
    }
}

}  // namespace
