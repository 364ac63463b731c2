// Stage scripts that reach for the host or exhaust the state: each fails with its error line (or
// is refused), reaches no file outside the program folder, ends as a failed stage script, and
// leaves the game's own reads of its globals answering.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <filesystem>
#include <fstream>
#include <string>

#include "app/pause_mgr.h"
#include "game/game_mgr_banks.h"
#include "game/game_mgr_camera.h"
#include "game/script_globals.h"
#include "game/script_libraries.h"
#include "game/script_memory.h"
#include "game/script_mgr.h"
#include "script/check/check_stage_script_report.h"
#include "support/framework/print_capture.h"
#include "support/game/config_scripts_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test has its own script manager, a program folder for stage files and modules, and a folder
// beside it that scripts try to reach.
class ScriptMgrSandboxTest : public testing::Test {
protected:
    void SetUp() override {
        g_CPauseMgr.Init();
        ASSERT_TRUE(ScriptMgr_Init());
        // A file beside the program folder that no script may read, and one it may not write.
        m_Outside = fs::path(m_Folder.Path()).parent_path() / ("outside_" + std::to_string(getpid()));
        // The process id in the folder's name keeps test programs that run side by side apart.
        fs::create_directories(m_Outside);
        // The temporary stream is closed at the end of the statement, so the text is written out
        // before a script runs.
        std::ofstream(m_Outside / "secret.txt") << "secret\n";
    }
    void TearDown() override {
        ScriptMgr_Release();
        g_CPauseMgr.Init();
        // Given an error code, remove_all reports a file system error there instead of throwing,
        // and a folder left behind does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_Outside, ignored);
    }
    // Counts matches, so two in one line count as two. The search goes on one character after each
    // match, which lets overlapping ones count as well: "aa" is found twice in "aaa".
    static int Count(const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }
    // The relative path from the program folder to a file of the outside folder.
    std::string Outside(const char* name) const { return "../" + m_Outside.filename().string() + "/" + name; }

    testsupport::ConfigScriptsFixture m_Folder;
    fs::path m_Outside;
};

// One stage script and how it has to end. A status other than 0 asks for exactly one error line
// with that number, 0 for no error line at all.
struct SandboxCase {
    const char* name;
    std::string script;
    const char* line;  // part of the one error (or notice) line
    StageScriptState state;
    int32_t status = 0;  // the reported status, 0 for a notice
};

// Each script runs as a stage file until it leaves the running state. Then its state and printed
// line, the files outside, the game's globals and the memory are checked, and three further
// updates show that it stays ended.
TEST_F(ScriptMgrSandboxTest, HostileStageScriptsFailWithTheirLineAndEndAsFailedStages) {
    // A script that could read this file would leave its text in LEAK, and one that could write
    // the other would create it; both are looked for after each case.
    const std::string secret = Outside("secret.txt");
    const std::string written = Outside("written.txt");
    const SandboxCase cases[] = {
        {"a table filling the memory", "local t = {} for i = 1, 1e9 do t[i] = {} end", "not enough memory",
         StageScriptState::kFailed, LUA_ERRMEM},
        {"the collector stopped, garbage every frame",
         "collectgarbage('stop') while true do local g = string.rep('x', 2^20) .. 'y' coroutine.yield() end",
         "not enough memory", StageScriptState::kFailed, LUA_ERRMEM},
        {"os.exit", "os.exit(7)", "attempt to call field 'exit' (a nil value)", StageScriptState::kFailed, LUA_ERRRUN},
        {"io.open of a file beside the program folder",
         "LEAK = io.open('" + secret + "'):read('*a') io.open('" + written + "', 'w'):write('x')",
         "attempt to index global 'io' (a nil value)", StageScriptState::kFailed, LUA_ERRRUN},
        {"package.loadlib", "package.loadlib('libc.so.6', 'system')", "attempt to index global 'package' (a nil value)",
         StageScriptState::kFailed, LUA_ERRRUN},
        {"require of a C module", "require('socket.core')",
         "module 'socket.core' not found: no file 'fs/script/socket/core.lua'", StageScriptState::kFailed, LUA_ERRRUN},
        {"require of a path outside", "require('../" + m_Outside.filename().string() + "/secret')",
         "require: module name '../", StageScriptState::kFailed, LUA_ERRRUN},
        {"dofile of a path outside fs/", "LEAK = dofile('" + secret + "')", "attempt to call global 'dofile' (a nil value)",
         StageScriptState::kFailed, LUA_ERRRUN},
        {"loadfile of a path outside fs/", "LEAK = loadfile('" + secret + "')",
         "attempt to call global 'loadfile' (a nil value)", StageScriptState::kFailed, LUA_ERRRUN},
        {"a finalizer out of the budget's reach", "getmetatable(newproxy(true)).__gc = function() while true do end end",
         "attempt to call global 'newproxy' (a nil value)", StageScriptState::kFailed, LUA_ERRRUN},
        {"the hook switched off", "debug.sethook()", "attempt to call field 'sethook' (a nil value)",
         StageScriptState::kFailed, LUA_ERRRUN},
        {"a budget-exhausting loop", "coroutine.yield() while true do end",
         "script stopped: more than 100000000 instructions in one run", StageScriptState::kFailed, LUA_ERRRUN},
        {"deep recursion", "local function f() return 1 + f() end f()", "stack overflow", StageScriptState::kFailed,
         LUA_ERRRUN},
        {"error({})", "coroutine.yield() error({})", "(error object is a table value)", StageScriptState::kFailed,
         LUA_ERRRUN},
        {"a syntax error", "for = 1", "fs/script/Stage9.lua:1: '<name>' expected near '='", StageScriptState::kFailed,
         LUA_ERRSYNTAX},
        {"a script that returns at once", "SendSignal(SIGNAL_NIL)",
         "[ScriptMgr]The stage script fs/script/Stage9.lua returned",
         StageScriptState::kReturned},
    };
    for (const SandboxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptMgr_Reset();
        // These stage files do not define TraversalCoroutine, which the updates run every frame.
        // An empty one keeps its absence out of the output counted below.
        ASSERT_TRUE(RunScriptString("function TraversalCoroutine() end"));
        // Set before the script runs and read back after it has ended, as the game reads its own
        // globals.
        SetScriptGlobalInt("TUNING_VALUE", 42);
        m_Folder.Write("fs/script/Stage9.lua", c.script + "\n");
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        // The result is not looked at, because some scripts fail in the start and others in a
        // later frame; the state and the output tell both.
        ScriptMgr_StartStageScript("fs/script/Stage9.lua");
        // Enough frames for the collector-stopped case to fill the memory.
        for (int frame = 0; frame < 400 && ScriptMgr_GetStageScriptState() == StageScriptState::kRunning; ++frame)
            ScriptMgr_Update();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const std::string text = capture.Text();
        EXPECT_EQ(ScriptMgr_GetStageScriptState(), c.state) << text;
        if (c.status != 0) {
            EXPECT_EQ(Count(text, "[ScriptMgr]Error("), 1) << text;
            // The number in brackets is the Lua status, such as 4 for LUA_ERRMEM, so a script that
            // fails with a different status does not pass.
            EXPECT_NE(text.find("[ScriptMgr]Error(" + std::to_string(c.status) + "):"), std::string::npos) << text;
        } else {
            EXPECT_EQ(Count(text, "[ScriptMgr]Error"), 0) << text;
        }
        EXPECT_EQ(Count(text, c.line), 1) << text;
        // Nothing outside was read or written; the game's reads answer, the memory is back.
        EXPECT_TRUE(IsScriptGlobalNil("LEAK"));
        EXPECT_FALSE(fs::exists(m_Outside / "written.txt"));
        EXPECT_EQ(GetScriptGlobalInt("TUNING_VALUE"), 42);
        // The collector runs again (before the full collection below, which would restart it):
        // garbage far beyond the state's memory is collected on the way.
        if (c.status == LUA_ERRMEM) {
            // Each pass drops two strings of about 1 MiB, some 400 MiB in 200 passes. With the
            // collector still stopped by the script, the statement would run out of memory.
            EXPECT_TRUE(RunScriptString("for i = 1, 200 do local g = string.rep('x', 2^20) .. i end")) << text;
        }
        // The bound is 16 MiB in bytes, counted after a full collection, so what the ended stage
        // script held must be gone.
        EXPECT_LT(ScriptMgr_CollectAndCountMemory(), uint64_t{16} << 20);
        // A failed stage script is not resumed again.
        capture.Clear();
        // The capture was emptied just before, so another line from the manager would mean that
        // the ended script was resumed or reported again.
        for (int frame = 0; frame < 3; ++frame) ScriptMgr_Update();
        EXPECT_EQ(Count(capture.Text(), "[ScriptMgr]"), 0) << capture.Text();
    }
}

// The state keeps what the game's and the sample set's scripts call, and nothing that reaches
// the host.
TEST_F(ScriptMgrSandboxTest, TheStateOpensTheLibrariesScriptsNeedAndNoMore) {
    // Each name is pasted into a Lua statement, so dotted names are looked up as a script would
    // write them.
    const char* const kept[] = {
        "print", "type", "tostring", "tonumber", "pairs", "ipairs", "next", "select", "unpack", "pcall",
        "xpcall", "error", "assert", "setmetatable", "getmetatable", "rawget", "rawset", "rawequal",
        "collectgarbage", "load", "loadstring", "require", "string.format", "string.find", "string.rep",
        "string.dump", "table.insert", "table.remove", "table.getn", "table.concat", "table.sort", "math.floor",
        "math.random", "coroutine.create", "coroutine.resume", "coroutine.status", "coroutine.yield",
        "coroutine.wrap", "coroutine.running", "os.time", "os.clock", "os.date", "os.difftime",
        "debug.traceback", "debug.getinfo", "debug.getregistry",
    };
    for (const char* name : kept) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(RunScriptStdString(std::string("KEPT = type(") + name + ") == 'function'"));
        EXPECT_TRUE(GetScriptGlobalBool("KEPT"));
    }
    // A dotted name needs its table: if os or debug were missing altogether, indexing it would
    // fail the statement. These rows therefore also show that both tables stay, without the listed
    // functions.
    const char* const closed[] = {
        "io", "package", "module", "dofile", "loadfile", "newproxy", "os.exit", "os.execute", "os.getenv",
        "os.remove", "os.rename", "os.tmpname", "os.setlocale", "debug.sethook", "debug.gethook", "debug.getlocal",
        "debug.setlocal", "debug.getupvalue", "debug.setupvalue", "debug.setmetatable", "debug.getmetatable",
        "debug.setfenv", "debug.getfenv", "debug.debug", "tolua",
    };
    for (const char* name : closed) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(RunScriptStdString(std::string("CLOSED = ") + name + " == nil"));
        EXPECT_TRUE(GetScriptGlobalBool("CLOSED"));
    }
    // Nor through the loaded-module table require answers from.
    EXPECT_TRUE(RunScriptString("LOADED_OS_EXIT = require('os').exit LOADED_IO = require('string') ~= string"));
    // require('os') answers from the table of loaded modules, which must hold the trimmed library
    // and not a full one left behind.
    EXPECT_TRUE(IsScriptGlobalNil("LOADED_OS_EXIT"));
    // True would mean that require gives another string table than the global one.
    EXPECT_FALSE(GetScriptGlobalBool("LOADED_IO"));
}

TEST_F(ScriptMgrSandboxTest, RequireLoadsTextModulesOfTheScriptFolderOnce) {
    // The module counts its own runs and hands back the first argument require calls it with,
    // which is the module name.
    m_Folder.Write("fs/script/mods/text.lua", "MODULE_RUNS = (MODULE_RUNS or 0) + 1\nreturn { answer = ... }\n");
    // The module requires itself while it is still being loaded.
    m_Folder.Write("fs/script/mods/loop.lua", "require('mods.loop')\n");
    // The second require is answered without running the file; another run would raise MODULE_RUNS
    // to 2.
    EXPECT_TRUE(RunScriptString("ANSWER = require('mods.text').answer AGAIN = require('mods.text').answer"));
    std::string answer;
    EXPECT_TRUE(GetScriptGlobalString("ANSWER", &answer));
    EXPECT_EQ(answer, "mods.text") << "the module gets its name";
    EXPECT_EQ(GetScriptGlobalInt("MODULE_RUNS"), 1) << "a module loads once";
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunScriptString("require('mods.loop')"));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(capture.Text().find("loop or previous error loading module 'mods.loop'"), std::string::npos)
        << capture.Text();

    struct NameCase {
        const char* name;
        bool accepted;
    };
    // Accepted are letters, digits and underscores in parts joined by single dots; slashes,
    // spaces, hyphens and bytes beyond ASCII are refused. The last two rows mark the longest name:
    // six times ten letters and four more make 64, and 65 are too many.
    const NameCase names[] = {
        {"mods.text", true},  {"Stage_1", true}, {"a.b.c9", true},  {"", false},      {"../x", false},
        {"a..b", false},      {".a", false},     {"a.", false},     {"a/b", false},   {"a\\b", false},
        {"/etc/x", false},    {"a b", false},    {"a-b", false},    {"\xe3\x81\x82", false},
        {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd", true},
        {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcde", false},
    };
    for (const NameCase& c : names) {
        // The length is passed beside the pointer, so a zero byte counts as a character and does
        // not end the name. The check after the loop needs this: its name is nine characters long
        // with the zero byte as the fifth.
        EXPECT_EQ(ScriptLibraries_IsModuleName(c.name, std::char_traits<char>::length(c.name)), c.accepted) << c.name;
    }
    // A name with a zero byte inside is refused whole.
    EXPECT_FALSE(ScriptLibraries_IsModuleName("mods\0../x", 9));
}

// The game's reads and writes of globals while the state's memory is full: each answers its
// default, with the manager's error line once per name; none ends the program.
TEST_F(ScriptMgrSandboxTest, GlobalAccessWithTheMemoryFullAnswersTheDefaultsOnce) {
    // Set while there is still memory, so the first read below asks for a global that does exist.
    SetScriptGlobalInt("TUNING_VALUE", 42);
    // Lifts the limit again even if the test ends early, and before TearDown releases the manager.
    struct RestoreLimit {
        ~RestoreLimit() { ScriptMemory_SetLimit(kScriptMemoryLimit); }
    } restore;
    // Full to the byte: every allocation of the state fails from here on.
    ScriptMemory_SetLimit(static_cast<size_t>(ScriptMgr_CollectAndCountMemory()));
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    const int32_t seven = 7;
    // The second round repeats every call with the same names, which must not print their error
    // lines again.
    for (int round = 0; round < 2; ++round) {
        // The value 42 is there, but with the memory full the read fails and answers 0.
        EXPECT_EQ(GetScriptGlobalInt("TUNING_VALUE"), 0);
        EXPECT_FLOAT_EQ(GetScriptGlobalNumber("NEVER_SET_B"), 0.0f);
        EXPECT_FALSE(GetScriptGlobalBool("NEVER_SET_C"));
        EXPECT_TRUE(IsScriptGlobalNil("NEVER_SET_D"));
        SetScriptGlobalInt("NEVER_SET_E", 5);
        std::string text = "kept";
        EXPECT_FALSE(GetScriptGlobalString("NEVER_SET_F", &text));
        EXPECT_EQ(EvalScriptReturnValue("NEVER_SET_G[3]", &seven), 7);
        EXPECT_FALSE(RunScriptString("NEVER_SET_H = 1"));
    }
    testing::internal::GetCapturedStdout();
    const std::string text = capture.Text();
    for (const char* name : {"TUNING_VALUE", "NEVER_SET_B", "NEVER_SET_C", "NEVER_SET_D", "NEVER_SET_E", "NEVER_SET_F"}) {
        EXPECT_EQ(Count(text, std::string("[ScriptMgr]Error(4):not enough memory (global ") + name + ";"), 1)
            << name << "\n"
            << text;
    }
    // With memory again, everything answers.
    ScriptMemory_SetLimit(kScriptMemoryLimit);
    // The same name could not be written above, so an earlier failure does not shut a name out.
    SetScriptGlobalInt("NEVER_SET_E", 5);
    EXPECT_EQ(GetScriptGlobalInt("NEVER_SET_E"), 5);
    EXPECT_EQ(GetScriptGlobalInt("TUNING_VALUE"), 42);
    EXPECT_EQ(EvalScriptReturnValue("TUNING_VALUE", &seven), 42);
}

// A script's metatable on the globals table runs no code under the game's own reads and writes,
// and where a read goes through it (a list the game walks, a function it calls), its error is
// caught and reported.
TEST_F(ScriptMgrSandboxTest, AMetatableOnTheGlobalsCannotRaiseOutsideAProtectedCall) {
    // TUNING_VALUE is assigned before the metatable is set, so it is a real entry of the globals
    // table. From then on an ordinary read or write of a missing global raises an error.
    ASSERT_TRUE(RunScriptString(
        "TUNING_VALUE = 42 setmetatable(_G, { __index = function(_, k) error('read ' .. k) end,"
        " __newindex = function(_, k) error('write ' .. k) end })"));
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetScriptGlobalInt("TUNING_VALUE"), 42);
    // An ordinary read would call __index and raise; the 0 shows that this one looks at the table
    // itself.
    EXPECT_EQ(GetScriptGlobalInt("MISSING_VALUE"), 0);
    EXPECT_TRUE(IsScriptGlobalNil("MISSING_VALUE"));
    const float values[3] = {1.0f, 2.0f, 3.0f};
    // Writes a global that does not exist yet, which is when __newindex would be called.
    // RETURN_VALUE3 is read back to show that the write went through.
    GmMgr_SetReturnValues(ScriptMgr_GetLuaState(), values);
    EXPECT_EQ(GetScriptGlobalInt("RETURN_VALUE3"), 3);
    // Index 0 leads to the list BankList_Stage1, as the error text below shows. The read goes
    // through __index, and the caught error leaves an empty result.
    EXPECT_TRUE(GmMgr_ReadStageBankRows(ScriptMgr_GetLuaState(), 0).empty());
    // The function is not defined, so the lookup calls __index; the error is caught and the answer
    // is 0.
    EXPECT_EQ(CallScriptFunctionInt("GetStageScriptCurrentLine"), 0);
    testing::internal::GetCapturedStdout();
    const std::string text = capture.Text();
    // Lua names a chunk run from a string by the beginning of its source, so this prefix shows
    // that the handler set above raised the error.
    EXPECT_NE(text.find("BankList: [string \"TUNING_VALUE = 42"), std::string::npos) << text;
    EXPECT_NE(text.find("read BankList_Stage1"), std::string::npos) << text;
    EXPECT_NE(text.find("[ScriptMgr]Error:[string \"TUNING_VALUE = 42"), std::string::npos) << text;
    EXPECT_NE(text.find("read GetStageScriptCurrentLine"), std::string::npos) << text;
}

TEST_F(ScriptMgrSandboxTest, SizeChecksPrintTheCountAsGiven) {
    struct Case {
        const char* statement;
        const char* error;
    };
    // The counts lie past the range of a 32-bit int, so the message has to be made from the number
    // as the script gave it. 'xy' repeated 2^40 times is 2 * 2^40 = 2199023255552 bytes, and 1/0
    // is infinity, printed as inf.
    const Case cases[] = {
        {"string.rep('x', 1e10)", "string.rep: a result of 10000000000 bytes is longer than the 67108864 allowed"},
        {"string.rep('xy', 2^40)", "a result of 2199023255552 bytes"},
        {"string.rep('x', 1/0)", "a result of inf bytes"},
    };
    for (const Case& c : cases) {
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RunScriptString(c.statement));
        testing::internal::GetCapturedStdout();
        EXPECT_NE(capture.Text().find(c.error), std::string::npos) << c.statement << "\n" << capture.Text();
    }
    // A fraction is cut off, so 2.9 gives two repeats; NaN and a negative count give the empty
    // string. Together that is "abab".
    EXPECT_TRUE(RunScriptString("REP = string.rep('ab', 2.9) .. string.rep('x', 0/0) .. string.rep('x', -1e10)"));
    std::string rep;
    EXPECT_TRUE(GetScriptGlobalString("REP", &rep));
    EXPECT_EQ(rep, "abab");
}

}  // namespace
