// The real program, headless in the automated-test mode, with a first stage script whose frame is
// stuck in work no budget unit sees (a `..` whose result exists already copies and compares 32 MiB
// each time): the stage script's resume and the traversal it redefined each run until the 5-s
// wall-clock bound, so the frame takes about 10 s. SIGTERM while it is stuck ends the program with
// status 0 through the quit watchdog, whose line names the script line that was running.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/frame_timer.h"
#include "program_run.h"
#include "stage_run.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

TEST(StuckStageQuit, SigtermWhileAFrameIsStuckInAScriptEndsTheProgramNamingTheLine) {
    StageRunFolder run("stuck_stage_quit");
    ASSERT_TRUE(run.Prepare());
    std::ofstream(run.Program() / "fs/script/Stage1.lua", std::ios::binary | std::ios::trunc)
        << "coroutine.yield()\n"
           "S = ('x'):rep(2^24)\n"
           "function TraversalCoroutine() while true do local u = S .. S end end\n"
           "print('stuck: the frame starts')\n"
           "while true do local u = S .. S end\n";
    StageRunPlay play;
    play.stopAtLog = "stuck: the frame starts";
    // The signal comes a fraction of a second into the frame: the watchdog ends the program 3 s
    // later, seconds before the frame would end. The bound only keeps a broken run from stalling
    // the test (RunStageOne gives a stopped program 20 s).
    const StageRunResult result =
        RunStageOne(run, {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}}, std::chrono::seconds(300), play);
    ASSERT_FALSE(result.timedOut) << result.terminal;
    ASSERT_TRUE(WIFEXITED(result.status)) << "ended by signal " << WTERMSIG(result.status) << "\n" << result.terminal;
    EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.terminal;
    EXPECT_NE(result.log.find("stuck: the frame starts"), std::string::npos) << result.log;
    EXPECT_NE(result.terminal.find("quit: SIGTERM and the frame did not end within 3.0 s; the program ends (running: "
                                   "script at fs/script/Stage1.lua:5)\n"),
              std::string::npos)
        << result.terminal;
    // Ended inside the frame: no stop of the run, no script error, no fault.
    EXPECT_TRUE(ShowsNoStageRunFault(result.log, result.terminal));
    EXPECT_TRUE(ShowsNoCommonRunFault(result.log, result.terminal));
}

}  // namespace
