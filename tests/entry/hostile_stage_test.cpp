// The real program, headless on the recording device in the automated-test mode, with hostile
// scripts in place of the sample set's first stage script: each fails with its error line, reads
// and writes no file outside the program folder, and the game goes on through the stage result to
// the next chapter and its end; a script that returns at once leaves its stage running until the
// automated-test mode ends the run with its failure status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_exit.h"
#include "app/frame_timer.h"
#include "program_run.h"
#include "stage_run.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

// On the recording device a whole game takes a few seconds.
constexpr std::chrono::seconds kCaseLimit{300};

// The budget's stop with the script's line: on the work charged, or on a slow build the wall clock.
const char* const kStoppedLine = "fs/script/Stage1.lua:1: script stopped: more than ";

struct HostileStage {
    const char* name;
    std::string script;
    const char* line;  // part of the script manager's line
    int status;        // the program's exit status
};

int CountLines(const std::vector<std::string>& lines, const std::string& part) {
    int count = 0;
    for (const std::string& line : lines) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

TEST(HostileStage, EachScriptFailsWithItsLineAndTheGameGoesOnToItsEnd) {
    StageRunFolder run("hostile_stage");
    ASSERT_TRUE(run.Prepare());
    const fs::path stageScript = run.Program() / "fs/script/Stage1.lua";
    ASSERT_TRUE(fs::exists(stageScript));
    // Beside the program folder: one file to read, one name to write.
    std::ofstream(run.Root() / "secret.txt") << "secret\n";
    const std::string secret = "../secret.txt";
    const std::string written = "../written.txt";
    // The next chapter's stage puts up a crate, whose hit points the game reads from the
    // configuration scripts' table (10; 100 when the read fails) and the state digest shows.
    std::ofstream(run.Program() / "fs/script/Stage4.lua", std::ios::binary | std::ios::trunc)
        << "print('stage4: start')\nBreakableAddCrate(101, -2, 0, -8)\nfor i = 1, 120 do coroutine.yield() end\n"
           "BreakableRemove(101)\nprint('stage4: end')\nSendSignal(SIGNAL_SCENE_ENDED)\n";
    const std::vector<HostileStage> cases = {
        {"a table filling the memory", "local t = {} for i = 1, 1e9 do t[i] = {} end",
         "[ScriptMgr]Error(4):not enough memory", 0},
        {"the collector stopped, garbage every frame",
         "collectgarbage('stop') while true do local g = string.rep('x', 2^20) .. 'y' coroutine.yield() end",
         "[ScriptMgr]Error(4):not enough memory", 0},
        {"os.exit", "os.exit(7)", "attempt to call field 'exit' (a nil value)", 0},
        {"io.open of a file beside the program folder",
         "print(io.open('" + secret + "'):read('*a')) io.open('" + written + "', 'w'):write('x')",
         "attempt to index global 'io' (a nil value)", 0},
        {"package.loadlib", "package.loadlib('libc.so.6', 'system')('touch " + written + "')",
         "attempt to index global 'package' (a nil value)", 0},
        {"require of a C module", "require('socket.core')", "module 'socket.core' not found", 0},
        {"dofile of a path outside fs/", "dofile('" + secret + "')", "attempt to call global 'dofile' (a nil value)", 0},
        {"a budget-exhausting loop", "coroutine.yield() while true do end",
         "script stopped: more than 100000000 instructions in one run", 0},
        {"deep recursion", "local function f() return 1 + f() end f()", "stack overflow", 0},
        // Work the library did in C without a bound: three crashes, then seven hangs.
        {"a pattern of many optional items", "coroutine.yield() string.find(('a'):rep(300000), ('a?'):rep(300000))",
         "Stage1.lua:1: pattern too complex", 0},
        {"debug.getinfo of the stack top", "coroutine.yield() debug.getinfo(1, '>Sl')",
         "Stage1.lua:1: bad argument #2 to 'getinfo' (invalid option)", 0},
        {"unpack of the whole int range", "coroutine.yield() unpack({}, -2^31, 2^31-1)",
         "Stage1.lua:1: too many results to unpack", 0},
        {"catastrophic backtracking", "coroutine.yield() string.find(('a'):rep(60), ('a*'):rep(60) .. 'b')",
         kStoppedLine, 0},
        {"backtracking in an iterator", "coroutine.yield() for w in (('a'):rep(60)):gmatch(('a-'):rep(60) .. 'b') do end",
         kStoppedLine, 0},
        {"a 32 MiB plain search in a loop",
         "local s = ('x'):rep(2^25) coroutine.yield() while true do s:find('y', 1, true) end", kStoppedLine, 0},
        {"a 32 MiB pattern search in a loop",
         "local s = ('x'):rep(2^25) coroutine.yield() while true do s:find('y+') end", kStoppedLine, 0},
        {"a full collection of a large heap in a loop",
         "local t = {} for i = 1, 1.9e6 do t[i] = {i} end coroutine.yield() while true do collectgarbage() end",
         kStoppedLine, 0},
        {"sorting 2M numbers in a loop",
         "local t = {} for i = 1, 2e6 do t[i] = -i end coroutine.yield() while true do table.sort(t) end", kStoppedLine,
         0},
        {"an xpcall handler that loops", "coroutine.yield() xpcall(function() while true do end end, "
         "function() while true do end end)", kStoppedLine, 0},
        // Floods: a frame's cap is made, the rest refused with one line, and the stage goes on to its error.
        {"100,000 enemies in one frame",
         "for i = 1, 1e5 do EnemyCreate(i % 2048, 1) end coroutine.yield() error('flooded')",
         "EnemyCreate: refused, 64 enemies created this frame (the most a frame)", 0},
        {"100,000 effects in one frame",
         "for i = 1, 1e5 do SceneCreateTeleportEffect(0, 0, -5) end coroutine.yield() error('flooded')",
         "SceneCreateTeleportEffect: refused, 64 effects created this frame (the most a frame)", 0},
        {"error({})", "coroutine.yield() error({})", "(error object is a table value)", 0},
        {"a syntax error", "for = 1", "[ScriptMgr]Error(3):fs/script/Stage1.lua:1: '<name>' expected near '='", 0},
        {"a script that returns at once", "print('stage1: returns')",
         "[ScriptMgr]The stage script fs/script/Stage1.lua returned", kExitStatusStageStuck},
    };
    for (const HostileStage& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(stageScript, std::ios::binary | std::ios::trunc) << c.script << "\n";
        std::ofstream(run.Program() / "autoteststage.txt", std::ios::trunc) << "0\n";
        const StageRunResult result =
            RunStageOne(run, {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}}, kCaseLimit);
        ASSERT_FALSE(result.timedOut) << result.log.substr(result.log.size() > 4000 ? result.log.size() - 4000 : 0);
        ASSERT_TRUE(WIFEXITED(result.status)) << "ended by signal " << WTERMSIG(result.status) << "\n"
                                              << result.terminal;
        EXPECT_EQ(WEXITSTATUS(result.status), c.status) << result.terminal;
        const std::vector<std::string> lines = Lines(result.log);
        // The line once in the log; the terminal shows the errors.
        EXPECT_EQ(CountLines(lines, c.line), 1) << result.log;
        if (c.status == 0) {
            EXPECT_NE(result.terminal.find(c.line), std::string::npos) << result.terminal;
        }
        EXPECT_EQ(CountLines(lines, "[ScriptMgr]Error"), c.status == 0 ? 1 : 0) << result.log;
        EXPECT_FALSE(fs::exists(run.Root() / "written.txt"));
        EXPECT_EQ(result.log.find("secret"), std::string::npos);
        for (const char* fault : {"unprotected error", "AddressSanitizer", "runtime error:", "terminate called"})
            EXPECT_EQ(result.terminal.find(fault), std::string::npos) << fault;
        if (c.status == 0) {
            // Through the stage result to the next chapter's stage and the game's end.
            int64_t at = FindLine(lines, c.line, 0);
            for (const char* step : {"game: the script of Stage1 failed; the stage ends after its result",
                                     "game: Stage1 ends after its result", "stage4: start", "hp props 101:10.0",
                                     "stage4: end", "*** AGING INFO *** Quit Type : Clear"}) {
                const int64_t next = FindLine(lines, step, at + 1);
                EXPECT_GT(next, at) << step << " missing or out of order\n" << result.log;
                if (next > at) at = next;
            }
        } else {
            const char* stuck = "game: Stage1 still runs 600 frames after its script returned";
            EXPECT_GE(FindLine(lines, stuck, 0), 0) << result.log;
            EXPECT_NE(result.terminal.find(stuck), std::string::npos) << result.terminal;
        }
    }
}

}  // namespace
