// Scripts that try to hang or crash the game: each is stopped or refused with a reported error,
// and the frame's script phase goes on.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "app/pause_mgr.h"
#include "game/script_budget.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/game/config_scripts_fixture.h"
#include "support/platform/win32/temp_dir.h"

namespace {

// Ends the test program when a case outlives a generous bound, so a hang fails the run instead of
// stalling it. The instruction budget is what ends the scripts; this only guards the test.
class HangGuard {
public:
    // The watching thread starts in the initializer list. `what` is captured by value, because the
    // string made from a literal for this call is gone before the thread could print it.
    explicit HangGuard(const std::string& what)
        : m_Thread([this, what] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              // The predicate is tested before the first wait and after each wake-up, so a
              // spurious wake-up changes nothing and a finish set before this thread got going is
              // still seen. wait_for returns the predicate's last value: false means the time is
              // up and the case still runs.
              if (!m_Wake.wait_for(lock, std::chrono::minutes(3), [this] { return m_Finished; })) {
                  std::fprintf(stderr, "HangGuard: \"%s\" did not end\n", what.c_str());
                  // A script stuck inside a call cannot be broken off from this thread, so the
                  // whole test program ends here and the cases after it do not run.
                  std::abort();
              }
          }) {}
    // Also runs when a fatal assertion returns early from the test. Locals declared after the
    // guard are destroyed while it still watches; the fixture's TearDown comes later and is not
    // covered.
    ~HangGuard() {
        {
            // Without the lock the write could fall between the thread's test of the flag and its
            // sleep. The notification would then be lost, and the join below would wait until the
            // thread aborts the program.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished = true;
        }
        m_Wake.notify_one();
        // A std::thread destroyed while joinable ends the program, and the thread uses the mutex
        // and the flag, which must outlive it.
        m_Thread.join();
    }
    // The running thread works on this object's address, so the guard can be neither copied nor,
    // with the copy operations declared, moved.
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Finished = false;
    // Declared last: members are built in declaration order, and the thread uses the three above
    // as soon as it starts.
    std::thread m_Thread;
};

const char* const kStagePrologue =
    "STEPS = 0\nTRAVERSALS = 0\nfunction TraversalCoroutine() TRAVERSALS = TRAVERSALS + 1 end\n";
// The limit stands in the message in digits, so this text has to follow a change of the default
// run limit.
const char* const kBudgetError = "script stopped: more than 100000000 instructions in one run";
// Work in C stops on its charge or, on a slow build, on the wall-clock bound: either message.
const char* const kStopped = "script stopped: more than ";

// Each test gets a freshly started script manager and a temporary folder for its script files.
// Scripts leave their progress in the globals STEPS and TRAVERSALS, and the helpers read it back
// on the C++ side.
class ScriptMgrHostileTest : public testing::Test {
protected:
    void SetUp() override {
        g_CPauseMgr.Init();
        // A fatal failure here makes googletest skip the test body but still call TearDown, so
        // ScriptMgr_Release also runs after a failed start.
        ASSERT_TRUE(ScriptMgr_Init());
    }
    void TearDown() override {
        ScriptMgr_Release();
        g_CPauseMgr.Init();
    }
    static int32_t StackTop() { return lua_gettop(ScriptMgr_GetLuaState()); }
    static int32_t Steps() { return GetScriptGlobalInt("STEPS"); }
    static int32_t Traversals() { return GetScriptGlobalInt("TRAVERSALS"); }
    // lua_status gives LUA_YIELD for a suspended thread, and 0 or an error code otherwise. -1 is
    // none of these, so a manager without a stage thread compares unequal to LUA_YIELD as well.
    static int StageStatus() {
        lua_State* thread = ScriptMgr_Get()->GetStageThread();
        return thread != nullptr ? lua_status(thread) : -1;
    }
    // A chunk compiled by the state itself, as a precompiled script file would hold it.
    static std::string PrecompiledChunk() {
        // The dumped function sets PRECOMPILED_RAN if it is ever run, which is how the tests
        // notice a chunk that got past the refusal.
        EXPECT_TRUE(RunScriptString("PRECOMPILED = string.dump(function() PRECOMPILED_RAN = true end)"));
        std::string chunk;
        EXPECT_TRUE(GetScriptGlobalString("PRECOMPILED", &chunk));
        SetScriptGlobalNil("PRECOMPILED");
        // A backward search from position 0 can match only at the start, which makes this a prefix
        // test. Without the signature in front, the refusals expected later would prove nothing.
        EXPECT_EQ(chunk.rfind(LUA_SIGNATURE, 0), 0u);
        return chunk;
    }
    // Counts the captured pieces that contain the text, not the matches: a piece with the text
    // twice counts once, and a text split over two pieces is not found.
    static int Occurrences(const testsupport::PrintCapture& capture, const std::string& text) {
        int count = 0;
        for (const std::string& piece : capture.Pieces())
            count += piece.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    testsupport::TempDir m_Folder;
};

// The way by which a case's text gets into the state. For the last three the stage script has
// already run to its first yield, so those cases also show that it can still be resumed
// afterwards.
enum class Entry {
    StageScript,  // the stage script itself (prologue + script)
    ConfigFile,   // a file run while a well-behaved stage script is suspended
    Statement,    // a string run the same way
    Evaluation,   // EvalScriptReturnValue of the expression, the same way
};

// One row of the table below. The fields are filled by position and the last two have defaults, so
// most rows leave them out; a row that sets entryFails has to give precompiled as well.
struct HostileCase {
    const char* name;
    Entry entry;
    std::string script;  // empty with `precompiled`: a compiled chunk instead
    const char* error;   // part of the reported error line
    bool stageStops;     // the stage script is not resumed after the error
    bool precompiled = false;
    bool entryFails = true;  // the entry reports the failure (TraversalCoroutine's does not)
};

// Each case starts the stage script and runs the hostile text, updates twice to bring up an error
// behind the first yield, then updates three more times and compares the counters. The first part
// decides whether the entry failed, the last whether the frame goes on.
TEST_F(ScriptMgrHostileTest, HostileScriptsAreStoppedOrRefusedAndTheFrameGoesOn) {
    // Many rows spend their time in C: one find call is a handful of instructions, yet 60 items of
    // 'a*' before a missing 'b' can split 60 characters in more ways than could be tried. Looping
    // rows with a big string or table build it before the yield, so building and looping are
    // separate runs with a budget each. The last row gives just the signature and one byte, since
    // a statement is passed as a C string and a whole dump would end at its first zero byte.
    const HostileCase cases[] = {
        {"endless loop before the first yield", Entry::StageScript, "while true do end\n", kBudgetError,
         true},
        {"endless loop inside a frame", Entry::StageScript, "coroutine.yield()\nwhile true do end\n",
         kBudgetError, true},
        {"endless loop that swallows its errors", Entry::StageScript,
         "coroutine.yield()\nwhile true do pcall(function() while true do end end) end\n", kBudgetError,
         true},
        {"endless loop in a coroutine of its own", Entry::StageScript,
         "coroutine.yield()\ncoroutine.wrap(function() while true do end end)()\n", kBudgetError, true},
        {"endless loop after switching the hook off", Entry::StageScript,
         "debug.sethook()\nwhile true do end\n", "attempt to call field 'sethook' (a nil value)", true},
        {"endless loop in a configuration script", Entry::ConfigFile,
         "CONFIG_STARTED = 1\nwhile true do end\n", kBudgetError, false},
        {"endless loop in a statement", Entry::Statement, "while true do end", kBudgetError, false},
        {"yield in TraversalCoroutine", Entry::StageScript,
         "function TraversalCoroutine() TRAVERSALS = TRAVERSALS + 1 coroutine.yield() end\n"
         "while true do STEPS = STEPS + 1 coroutine.yield() end\n",
         "attempt to yield across metamethod/C-call boundary", false, false, false},
        {"yield in an evaluated expression", Entry::Evaluation, "coroutine.yield()",
         "attempt to yield across metamethod/C-call boundary", false},
        {"yield in a configuration script", Entry::ConfigFile, "coroutine.yield()\n",
         "attempt to yield across metamethod/C-call boundary", false},
        {"error object that is a table", Entry::StageScript, "coroutine.yield()\nerror({})\n",
         "(error object is a table value)", true},
        {"deep recursion", Entry::StageScript,
         "local function f() return 1 + f() end\ncoroutine.yield()\nf()\n", "stack overflow", true},
        {"deep recursion through C calls", Entry::StageScript,
         "local function f() return string.gsub('x', 'x', f) end\nf()\n", "C stack overflow", true},
        // What the library did in C without a bound: crashes first, then hangs.
        {"a pattern of many optional items", Entry::StageScript,
         "coroutine.yield()\nstring.find(('a'):rep(300000), ('a?'):rep(300000))\n", "stage.lua:5: pattern too complex",
         true},
        {"debug.getinfo reading the stack top as a function", Entry::StageScript,
         "coroutine.yield()\ndebug.getinfo(1, '>Sl')\n", "bad argument #2 to 'getinfo' (invalid option)", true},
        {"unpack of the whole int range", Entry::StageScript, "coroutine.yield()\nunpack({}, -2^31, 2^31-1)\n",
         "stage.lua:5: too many results to unpack", true},
        {"catastrophic backtracking", Entry::StageScript,
         "coroutine.yield()\nstring.find(('a'):rep(60), ('a*'):rep(60) .. 'b')\n", kStopped, true},
        {"backtracking in an iterator", Entry::StageScript,
         "coroutine.yield()\nfor w in string.gmatch(('a'):rep(60), ('a-'):rep(60) .. 'b') do end\n", kStopped,
         true},
        {"a 32 MiB plain search in a loop", Entry::StageScript,
         "local s = ('x'):rep(2^25)\ncoroutine.yield()\nwhile true do s:find('y', 1, true) end\n", kStopped,
         true},
        {"a 32 MiB pattern search in a loop", Entry::StageScript,
         "local s = ('x'):rep(2^25)\ncoroutine.yield()\nwhile true do s:match('y+') s:gsub('y', '') end\n",
         kStopped, true},
        {"a full collection of a large heap in a loop", Entry::StageScript,
         "local t = {} for i = 1, 1.5e6 do t[i] = {i} end\ncoroutine.yield()\nwhile true do collectgarbage() end\n",
         kStopped, true},
        {"sorting 2M numbers in a loop", Entry::StageScript,
         "local t = {} for i = 1, 2e6 do t[i] = -i end\ncoroutine.yield()\nwhile true do table.sort(t) end\n",
         kStopped, true},
        {"an xpcall handler that loops after the stop", Entry::StageScript,
         "coroutine.yield()\nxpcall(function() while true do end end, function() while true do end end)\n",
         kStopped, true},
        {"an xpcall handler that loops", Entry::StageScript,
         "coroutine.yield()\nxpcall(error, function() while true do end end)\n", kStopped, true},
        {"a long copy in a loop", Entry::StageScript,
         "local s = ('x'):rep(2^24)\ncoroutine.yield()\nwhile true do local u = s:upper() .. s:sub(2) end\n",
         kStopped, true},
        {"a move of the whole int range", Entry::StageScript,
         "coroutine.yield()\ntable.insert({}, -2^31, 1)\n", kStopped, true},
        {"precompiled stage script", Entry::StageScript, "", "precompiled chunk refused", true, true},
        {"precompiled configuration script", Entry::ConfigFile, "", "precompiled chunk refused", false, true},
        {"statement with the precompiled signature", Entry::Statement, "\033Lua\x51",
         "precompiled chunk refused", false},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the three minutes count per case and the message names the
        // one that hung.
        HangGuard guard(c.name);
        // All cases share one fixture, so the manager is reset between them. This comes before
        // PrecompiledChunk, which runs a script in the state, and before the stack top is noted.
        ScriptMgr_Reset();
        const std::string hostile = c.precompiled ? PrecompiledChunk() : c.script;
        const std::string wellBehaved =
            std::string(kStagePrologue) + "while true do STEPS = STEPS + 1 coroutine.yield() end\n";
        const bool hostileStage = c.entry == Entry::StageScript;
        // A dump is known by its first bytes, so it is written without the prologue; with the
        // prologue ahead, the file would begin as text. For the other entries the file holds the
        // counting script, and the hostile text is run separately.
        const std::string stage = m_Folder.Write(
            "stage.lua", hostileStage ? (c.precompiled ? hostile : kStagePrologue + hostile) : wellBehaved);

        // Noted before the start, so the comparison at the end covers the start, the entry and all
        // five updates.
        const int32_t top = StackTop();
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        // False already when the error comes before the first yield; a script that yields first
        // starts well and fails in an update.
        bool ok = ScriptMgr_StartStageScript(stage.c_str());
        if (!hostileStage) {
            ASSERT_TRUE(ok);
            // The default handed to EvalScriptReturnValue. It comes back when the expression
            // fails, so a result of 7 is read as a failure.
            const int32_t seven = 7;
            switch (c.entry) {
                case Entry::ConfigFile:
                    ok = RunScriptFile(m_Folder.Write("config.lua", hostile).c_str());
                    break;
                case Entry::Statement:
                    ok = RunScriptString(hostile.c_str());
                    break;
                default:
                    ok = EvalScriptReturnValue(hostile.c_str(), &seven) != seven;
                    break;
            }
        }
        // Two frames reach any error placed after the first yield.
        for (int frame = 0; frame < 2; ++frame) ok = ScriptMgr_Update() && ok;
        // Taken after the two updates, so the checks below compare differences and do not depend
        // on how far a case got before its error.
        const int32_t traversalsBefore = Traversals();
        const int32_t stepsBefore = Steps();
        for (int frame = 0; frame < 3; ++frame) ScriptMgr_Update();
        const std::string traceback = testing::internal::GetCapturedStdout();

        // ok has gathered the start, the entry and the first two updates, and one failure is
        // enough to turn it false. The check asks for exactly one of the two values to be true. In
        // the TraversalCoroutine case the updates still return true, although the error is
        // printed.
        EXPECT_NE(ok, c.entryFails);
        EXPECT_GE(Occurrences(capture, "[ScriptMgr]Error("), 1) << capture.Text();
        EXPECT_GE(Occurrences(capture, c.error), 1) << capture.Text();
        // Tracebacks go to the debug printer with the error lines, not to stdout.
        EXPECT_NE(capture.Text().find("stack traceback:"), std::string::npos) << capture.Text();
        EXPECT_EQ(traceback, "");
        // Neither a failed nor a successful path may leave a value on the main state's stack; over
        // many frames such leftovers would pile up.
        EXPECT_EQ(StackTop(), top);
        // The frame goes on: TraversalCoroutine runs every frame (the precompiled stage script
        // never defined it).
        if (!(c.precompiled && hostileStage)) {
            // This holds for the yielding TraversalCoroutine too, since it counts before it yields
            // and is called afresh in the next frame.
            EXPECT_EQ(Traversals(), traversalsBefore + 3);
        }
        if (c.stageStops) {
            // Whether the thread has failed, finished or gone, it is not waiting to be resumed. A
            // single report over five updates confirms that it was not tried again.
            EXPECT_NE(StageStatus(), LUA_YIELD);
            EXPECT_EQ(Occurrences(capture, c.error), 1) << "reported once: " << capture.Text();
        } else {
            // One pass of the script's loop, and so one step, for each update.
            EXPECT_EQ(Steps(), stepsBefore + 3) << "the stage script goes on";
        }
        EXPECT_FALSE(GetScriptGlobalBool("PRECOMPILED_RAN"));
        EXPECT_TRUE(RunScriptString("AFTER = 1"));
    }
}

// An empty for loop costs one instruction a pass, so a frame takes about 120000 and 1000 frames
// about 120 million, past the 100 million of one run. With one budget shared by all resumes the
// script would be stopped near frame 833.
TEST_F(ScriptMgrHostileTest, ALongStageScriptRunsUnchangedUnderTheBudget) {
    HangGuard guard("1000 frames");
    // Each frame does real work; all frames together are well past one run's budget, which
    // every resume gets afresh.
    const std::string path = m_Folder.Write("stage.lua", std::string(kStagePrologue) +
                                                             "for frame = 1, 1000 do\n"
                                                             "  for i = 1, 120000 do end\n"
                                                             "  STEPS = STEPS + 1\n"
                                                             "  coroutine.yield()\n"
                                                             "end\n"
                                                             "FINISHED = true\n");
    testsupport::PrintCapture capture;
    ASSERT_TRUE(ScriptMgr_StartStageScript(path.c_str()));
    int frames = 0;
    // The cap ends the loop for a script that does not finish, and the frame count below then
    // fails the test without waiting for the guard.
    while (!GetScriptGlobalBool("FINISHED") && frames < 1100) {
        ASSERT_TRUE(ScriptMgr_Update()) << "frame " << frames << ": " << capture.Text();
        ++frames;
    }
    // The start runs frame 1 of the script up to its yield, and update k carries it into frame k +
    // 1. The 1000th update leaves the loop and sets FINISHED, so there are as many updates as
    // steps, and TraversalCoroutine has run in the last one too.
    EXPECT_EQ(frames, 1000);
    EXPECT_EQ(Steps(), 1000);
    EXPECT_EQ(Traversals(), 1000);
    // Compared whole, so an extra line, be it an error or a second notice, fails the test.
    EXPECT_EQ(capture.Text(), "[ScriptMgr]The stage script " + path + " returned\n");
}

// Runs each statement by itself and checks its result or its error, then that the memory comes
// back. Ordinary calls stand beside those past a bound, to show that the bounds leave them alone.
TEST_F(ScriptMgrHostileTest, WorkDoneInsideTheLibraryIsBoundedToo) {
    HangGuard guard("library bounds");
    // Each row sets either result or error, and a null result is what tells the loop to expect a
    // failure.
    struct Case {
        const char* name;
        const char* statement;
        const char* result;  // RESULT afterwards, or null when the statement fails
        const char* error;   // part of the reported error when it fails
    };
    // The 67108864 bytes allowed are 64 * 2^20, so 65 repeats of 2^20 bytes are the first count
    // past them. A position of 2^32 + 1 would become 1 if cut to 32 bits, hence the range errors.
    // In the table functions row {3, 1, 2} sorts to 1, 2, 3, gains 0 in front and 9 behind, and
    // loses position 2, which leaves 0, 2, 3, 9. The last row holds eight strings of 32 MiB, each
    // allowed by itself, 256 MiB together.
    const Case cases[] = {
        {"repeats", "RESULT = string.rep('ab', 3) .. ('-'):rep(2)", "ababab--", nullptr},
        {"no repeats", "RESULT = string.rep('ab', 0) .. string.rep('ab', -4) .. 'end'", "end", nullptr},
        {"an empty string repeated the most times", "RESULT = string.rep('', 2147483647) .. 'end'", "end", nullptr},
        {"a result past the limit", "RESULT = string.rep('x', 2147483647)", nullptr, "string.rep: a result of"},
        {"a long text repeated past the limit", "RESULT = string.rep(string.rep('y', 2^20), 65)", nullptr,
         "longer than the 67108864 allowed"},
        {"unpack of a slice", "RESULT = table.concat({unpack({'a', 'b', 'c'}, 2)})", "bc", nullptr},
        {"unpack of keys past the int range", "RESULT = unpack({[2^40] = 'far'}, 2^40, 2^40)", "far", nullptr},
        {"unpack of more than the stack takes", "RESULT = select('#', unpack({}, 1, 1e6))", nullptr,
         "too many results to unpack"},
        {"unpack of a NaN position", "RESULT = unpack({}, 0/0)", nullptr, "number has no integer representation"},
        {"debug.getinfo of a level", "RESULT = tostring(debug.getinfo(1, 'Sl').currentline)", "1", nullptr},
        {"debug.getinfo of a function", "RESULT = debug.getinfo(print, 'S').what", "C", nullptr},
        {"debug.getinfo with '>'", "RESULT = debug.getinfo(print, '>S')", nullptr, "invalid option"},
        {"an xpcall handler", "local ok, m = xpcall(function() error('boom', 0) end, function(m) return 'got ' .. m end)"
         " RESULT = tostring(ok) .. ' ' .. m", "false got boom", nullptr},
        {"the table functions", "local t = {3, 1, 2} table.sort(t) table.insert(t, 1, 0) table.insert(t, 9)"
         " table.remove(t, 2) RESULT = table.concat(t, ',') .. ' ' .. table.maxn({1, [10] = 3, x = 4, [2.5] = 1})",
         "0,2,3,9 10", nullptr},
        {"a table position past the int range", "table.insert({}, 2^32 + 1, 'x')", nullptr, "position out of range"},
        {"a removal past the int range", "table.remove({1, 2}, 2^32 + 1)", nullptr, "position out of range"},
        {"a concatenation past the int range", "table.concat({}, '', 1, 2^32)", nullptr, "position out of range"},
        {"a step multiplier of none", "collectgarbage('setstepmul', 0)", nullptr, "a step multiplier of 0 refused"},
        {"a step multiplier past the bound", "collectgarbage('setstepmul', 1e9)", nullptr, "refused (1..1000)"},
        {"strings held past the memory limit",
         "local held = {} for i = 1, 8 do held[i] = string.rep('z', 2^25) .. i end RESULT = 'held'", nullptr,
         "not enough memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        // Cleared so that a value left by the case before cannot pass for this one's result.
        SetScriptGlobalNil("RESULT");
        const bool ok = RunScriptString(c.statement);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.result != nullptr) << capture.Text();
        if (c.result != nullptr) {
            std::string result;
            EXPECT_TRUE(GetScriptGlobalString("RESULT", &result));
            EXPECT_EQ(result, c.result);
        } else {
            // Where a failing row assigns RESULT, the failing call comes before the assignment; a
            // value here would mean that the call returned.
            EXPECT_TRUE(IsScriptGlobalNil("RESULT"));
            EXPECT_GE(Occurrences(capture, c.error), 1) << capture.Text();
        }
        // The state goes on, its memory back once the failed run's values are collected.
        EXPECT_TRUE(RunScriptString("collectgarbage() AFTER = collectgarbage('count')"));
        // collectgarbage('count') answers in KiB, so the bound is 16 MiB, far under the 256 MiB
        // the last case tries to hold.
        EXPECT_LT(GetScriptGlobalNumber("AFTER"), 16.0f * 1024.0f);
    }
}

// Lua frees a thread once nothing reachable refers to it, while the manager goes on resuming this
// one from C++. Could the script remove the manager's reference, the collection in
// TraversalCoroutine would free the thread and the next update would resume freed memory.
TEST_F(ScriptMgrHostileTest, AStageScriptCannotDropTheAnchorOfItsOwnThread) {
    HangGuard guard("registry");
    // The script removes every thread it finds in the registry, and the frame's traversal collects
    // garbage: the manager's anchor must keep the suspended stage thread alive all the same.
    const std::string stage = m_Folder.Write(
        "stage.lua", std::string(kStagePrologue) +
                         "local registry = debug.getregistry()\n"
                         "local threads = 0\n"
                         "for key, value in pairs(registry) do\n"
                         "  if type(value) == 'thread' then threads = threads + 1 registry[key] = nil end\n"
                         "end\n"
                         "THREADS_SEEN = threads\n"
                         "registry.SCRIPT_MARK = true\n"
                         "function TraversalCoroutine() TRAVERSALS = TRAVERSALS + 1 collectgarbage() end\n"
                         "while true do STEPS = STEPS + 1 coroutine.yield() end\n");
    testsupport::PrintCapture capture;
    ASSERT_TRUE(ScriptMgr_StartStageScript(stage.c_str()));
    for (int frame = 0; frame < 4; ++frame) EXPECT_TRUE(ScriptMgr_Update()) << capture.Text();
    // The table debug.getregistry gives the script holds one thread for it to find and remove.
    // SCRIPT_MARK, looked up below in the real registry, shows that the table is not the registry
    // itself.
    EXPECT_EQ(GetScriptGlobalInt("THREADS_SEEN"), 1);
    // Five steps from four updates, because the start already runs the script to its first yield;
    // TraversalCoroutine is run by the updates alone.
    EXPECT_EQ(Steps(), 5);
    EXPECT_EQ(Traversals(), 4);
    EXPECT_EQ(StageStatus(), LUA_YIELD);
    lua_State* state = ScriptMgr_GetLuaState();
    // lua_getfield pushes one value even for a missing key, so the pop below is needed to keep the
    // main stack level.
    lua_getfield(state, LUA_REGISTRYINDEX, "SCRIPT_MARK");
    EXPECT_TRUE(lua_isnil(state, -1)) << "the script wrote to the registry itself";
    lua_pop(state, 1);
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(ScriptMgrHostileTest, ALoweredRunLimitBoundsEveryLaterRun) {
    HangGuard guard("lowered limit");
    // Puts the default limit back on every way out of the test, a fatal assertion included;
    // otherwise later tests would run under the lowered one.
    struct RestoreLimit {
        ~RestoreLimit() { ScriptBudget_SetRunLimit(kScriptRunBudget); }
    } restore;
    ScriptBudget_SetRunLimit(1000000);
    const std::string stage = m_Folder.Write("stage.lua", "coroutine.yield()\nwhile true do end\n");
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    // Two instructions an iteration: 100000 iterations fit in the limit, a million do not.
    EXPECT_TRUE(RunScriptString("local n = 0 for i = 1, 100000 do n = n + 1 end SHORT = n"));
    // The loop before costs about 200000 of the million and finishes. This one would need two
    // million, so it is stopped about halfway and does not get to assign LONG.
    EXPECT_FALSE(RunScriptString("local n = 0 for i = 1, 1000000 do n = n + 1 end LONG = n"));
    // The first resume ends at the yield, well within the limit, so the start succeeds. The loop
    // is met in the update, whose run is bound by the same lowered limit.
    EXPECT_TRUE(ScriptMgr_StartStageScript(stage.c_str()));
    EXPECT_FALSE(ScriptMgr_Update());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetScriptGlobalInt("SHORT"), 100000);
    EXPECT_TRUE(IsScriptGlobalNil("LONG"));
    // One report comes from the LONG statement and one from the stage script; the short statement
    // and the start add none.
    EXPECT_EQ(Occurrences(capture, "script stopped: more than 1000000 instructions in one run"), 2)
        << capture.Text();
    // A limit of 0 is not kept as given: 1 is read back.
    ScriptBudget_SetRunLimit(0);
    EXPECT_EQ(ScriptBudget_GetRunLimit(), 1);
}

// Work done in C counts in the same units as instructions: a few instructions that make the
// library scan or sort a lot spend the run as a long loop would.
TEST_F(ScriptMgrHostileTest, WorkInTheLibraryCountsAgainstTheRunLimit) {
    HangGuard guard("C work");
    struct RestoreLimit {
        ~RestoreLimit() { ScriptBudget_SetRunLimit(kScriptRunBudget); }
    } restore;
    // A hundredth of the default, so small amounts of work already lie on both sides of it.
    ScriptBudget_SetRunLimit(1000000);
    // Searching 2^18 characters at two steps each costs about 520000 and fits; 2^21 characters
    // cost over four million. A string of 2^22 bytes takes 262144 units for each copy or
    // allocation, about 786000 for three of them, while 2^25 bytes take two million for the first
    // alone. Joining a 64 KiB string costs about 4096 units, so 64 rounds stay near 262000 and
    // 4096 rounds would need almost 17 million.
    const struct {
        const char* statement;
        bool fits;
    } cases[] = {
        // About two pattern steps a character.
        {"local s = ('x'):rep(2^18) RESULT = tostring(s:find('y+'))", true},
        {"local s = ('x'):rep(2^21) RESULT = tostring(s:find('y+'))", false},
        {"local s = ('x'):rep(2^21) RESULT = tostring(s:gsub('x', 'x'):len())", false},
        // An element and its share of the levels.
        {"local t = {} for i = 1, 2^14 do t[i] = -i end table.sort(t) RESULT = tostring(t[1])", true},
        {"local t = {} for i = 1, 2^17 do t[i] = -i end table.sort(t) RESULT = tostring(t[1])", false},
        // 16 bytes copied a unit, and 16 the allocator hands out: a result of 4 MiB is copied
        // once and allocated twice (the block it is built in, the string).
        {"RESULT = tostring(#string.rep('z', 2^22))", true},
        {"RESULT = tostring(#string.rep('z', 2^25))", false},
        // What `..` and table growth copy is charged by the allocator, not by any instruction:
        // 64 KiB strings made by a few instructions each, or a table of 2^18 new tables.
        {"local s = ('x'):rep(2^16) for i = 1, 64 do local u = s .. i end RESULT = 'made'", true},
        {"local s = ('x'):rep(2^16) for i = 1, 4096 do local u = s .. i end RESULT = 'made'", false},
        {"local t = {} for i = 1, 2^16 do t[i] = true end RESULT = tostring(#t)", true},
        {"local t = {} for i = 1, 2^18 do t[i] = {} end RESULT = tostring(#t)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        SetScriptGlobalNil("RESULT");
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunScriptString(c.statement), c.fits) << capture.Text();
        testing::internal::GetCapturedStdout();
        // RESULT is assigned by the last step of each statement, so nil means that the run was
        // stopped before its end.
        EXPECT_EQ(IsScriptGlobalNil("RESULT"), !c.fits);
        // The exact count also rules out a failure for another reason, such as the memory limit.
        EXPECT_EQ(Occurrences(capture, "script stopped: more than 1000000 instructions in one run"), c.fits ? 0 : 1)
            << capture.Text();
    }
}

// A global, because the poll is a plain function without arguments and has no object to count in.
int g_Polls = 0;

void CountPoll() {
    ++g_Polls;
}

// A run that takes long calls the program's poll from its hook (the program takes in its window
// events there, so that a close is heard during the run); short runs do not.
TEST_F(ScriptMgrHostileTest, ALongRunCallsTheLongRunPollAndShortRunsDoNot) {
    HangGuard guard("poll");
    // Takes CountPoll out again on every way out of the test, so runs in later tests do not call
    // it.
    struct RestorePoll {
        ~RestorePoll() { ScriptBudget_SetLongRunPoll(nullptr); }
    } restore;
    ScriptBudget_SetLongRunPoll(CountPoll);
    g_Polls = 0;
    // The hundred runs are separate. Together they make 100000 passes, but each run is measured by
    // itself and is over long before a poll is due.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(RunScriptString("local n = 0 for i = 1, 1000 do n = n + i end"));
    EXPECT_EQ(g_Polls, 0);
    // Half a second of processor time, which a run's wall-clock time is never shorter than.
    ASSERT_TRUE(RunScriptString("local t = os.clock() while os.clock() - t < 0.5 do end"));
    // How often the poll comes in half a second depends on the machine, so one call is enough.
    EXPECT_GE(g_Polls, 1);
}

// Four starts fail in different ways: a syntax error, a loop stopped by the budget, a refused dump
// and a missing file. Each must leave the stack top alone, and after them a good script must still
// start.
TEST_F(ScriptMgrHostileTest, RefusedStartsLeaveTheStackAsTheyFoundIt) {
    HangGuard guard("refused starts");
    const std::string running = m_Folder.Write("running.lua", "while true do coroutine.yield() end\n");
    const std::string broken = m_Folder.Write("broken.lua", "for = 1\n");
    const std::string endless = m_Folder.Write("endless.lua", "while true do end\n");
    const std::string precompiled = m_Folder.Write("precompiled.lua", PrecompiledChunk());
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    const int32_t top = StackTop();
    for (const std::string& path : {broken, endless, precompiled, std::string("no/such/stage.lua")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ScriptMgr_StartStageScript(path.c_str()));
        EXPECT_EQ(StackTop(), top);
    }
    ASSERT_TRUE(ScriptMgr_StartStageScript(running.c_str()));
    // running.lua is suspended at its yield here, so the start is refused because of it and not
    // for the syntax error in broken.lua.
    EXPECT_FALSE(ScriptMgr_StartStageScript(broken.c_str()));
    EXPECT_NE(capture.Text().find("still running"), std::string::npos) << capture.Text();
    EXPECT_EQ(StackTop(), top);
    // The refused start has not taken the running script's place: it is resumed and yields again.
    EXPECT_TRUE(ScriptMgr_Update());
    EXPECT_EQ(StageStatus(), LUA_YIELD);
    testing::internal::GetCapturedStdout();
}

TEST_F(ScriptMgrHostileTest, ALeadingHashLineIsSkippedAndLineNumbersKept) {
    const std::string path =
        m_Folder.Write("hashed.lua", "#!/usr/bin/lua\nLOADED = 1\nerror('on line three')\n");
    testsupport::PrintCapture capture;
    testing::internal::CaptureStdout();
    // False because of the script's own error; LOADED shows that the line before it ran.
    EXPECT_FALSE(RunScriptFile(path.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetScriptGlobalInt("LOADED"), 1);
    EXPECT_NE(capture.Text().find("hashed.lua:3: on line three"), std::string::npos) << capture.Text();
    // A precompiled chunk behind such a line is refused as well.
    const std::string hidden = m_Folder.Write("hidden.lua", "#!/usr/bin/lua\n" + PrecompiledChunk());
    // Emptied so that the search below cannot match output of the first file.
    capture.Clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunScriptFile(hidden.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(capture.Text().find("precompiled chunk refused"), std::string::npos) << capture.Text();
    EXPECT_FALSE(GetScriptGlobalBool("PRECOMPILED_RAN"));
}

TEST_F(ScriptMgrHostileTest, TheLoadersScriptsCallAreTextOnly) {
    // The dump stays in a global here, because the scripts themselves hand it to the loaders.
    ASSERT_TRUE(RunScriptString("DUMPED = string.dump(function() PRECOMPILED_RAN = true end)"));
    // Pieces for load(): the chunk in one piece after an empty one.
    const std::string pieces =
        "local parts = { '', DUMPED } local i = 0\n"
        "local function next_part() i = i + 1 return parts[i] end\n";
    // loadstring and load answer a failure with nil and a message, and assert turns that into the
    // error the test looks for. In the last statement the first piece is empty, so a look at that
    // piece alone would not find the signature.
    const std::string refused[] = {
        "assert(loadstring(DUMPED))()",       "assert(loadstring(DUMPED, 'named'))()",
        pieces + "assert(load(next_part))()",
    };
    for (const std::string& statement : refused) {
        SCOPED_TRACE(statement);
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RunScriptStdString(statement));
        testing::internal::GetCapturedStdout();
        EXPECT_NE(capture.Text().find("precompiled chunk refused"), std::string::npos) << capture.Text();
        EXPECT_FALSE(GetScriptGlobalBool("PRECOMPILED_RAN"));
    }
    // Source text loads as before.
    EXPECT_TRUE(RunScriptString("assert(loadstring('LOADED_STRING = 1'))()"));
    // The name LOADED_PIECES is cut between the two pieces, so it comes out right only if the
    // loader joins them without a gap.
    EXPECT_TRUE(
        RunScriptString("local parts = { 'LOADED_', 'PIECES = 2' } local i = 0\n"
                        "assert(load(function() i = i + 1 return parts[i] end))()"));
    // Without assert the failed load raises nothing: the run succeeds and leaves nil and the
    // message in the two globals.
    EXPECT_TRUE(RunScriptString("LOADSTRING_NIL, LOADSTRING_MESSAGE = loadstring('x = = 1')"));
    EXPECT_EQ(GetScriptGlobalInt("LOADED_STRING"), 1);
    EXPECT_EQ(GetScriptGlobalInt("LOADED_PIECES"), 2);
    EXPECT_TRUE(IsScriptGlobalNil("LOADSTRING_NIL"));
    std::string message;
    EXPECT_TRUE(GetScriptGlobalString("LOADSTRING_MESSAGE", &message));
    // With no chunk name given, loadstring names the chunk by its source text; the 1 is the line
    // within it.
    EXPECT_NE(message.find("[string \"x = = 1\"]:1:"), std::string::npos) << message;
}

// require loads the modules of the script folder as text only.
TEST_F(ScriptMgrHostileTest, RequireLoadsModulesAsTextOnly) {
    const std::string precompiled = PrecompiledChunk();
    testsupport::ConfigScriptsFixture folder;
    // Dots in a module name become folders under fs/script, so this is the file that
    // require('mods.precompiled') looks for.
    folder.Write("fs/script/mods/precompiled.lua", precompiled);
    {
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RunScriptString("require('mods.precompiled')"));
        testing::internal::GetCapturedStdout();
        EXPECT_NE(capture.Text().find("precompiled chunk refused"), std::string::npos) << capture.Text();
        EXPECT_FALSE(GetScriptGlobalBool("PRECOMPILED_RAN"));
    }
    {
        // The file tried is named when there is none.
        testsupport::PrintCapture capture;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RunScriptString("require('mods.missing')"));
        testing::internal::GetCapturedStdout();
        EXPECT_NE(capture.Text().find("no file 'fs/script/mods/missing.lua'"), std::string::npos) << capture.Text();
    }
}

}  // namespace
