// What a person sees on the terminal of a plain run: the real program over the sample set, boot
// and one round of the attract loop (the logo movie, the title, the tutorial, the ranking), holds
// warning and error lines only; the progress lines of every start stay in game.log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_timer.h"
#include "cabinet/shell/shell_messages.h"
#include "entry/app_entry.h"
#include "program_run.h"
#include "support/cabinet/fake_shell.h"
#include "support/data_fs_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

// How the warnings and errors of the program start: the debug printer's prefixed and object
// lines, the error trap, the Direct3D stand-in's reports and script errors.
constexpr std::string_view kWarningOrErrorStarts[] = {"00000000/", "00000000(", "VoErrorTrap", "[d3d9] ",
                                                      "[ScriptMgr]Error"};

bool IsWarningOrError(std::string_view line) {
    for (std::string_view start : kWarningOrErrorStarts)
        if (line.substr(0, start.size()) == start) return true;
    return false;
}

TEST(TerminalOutput, APlainRunShowsOnlyWarningsAndErrorsAndTheLogKeepsTheRest) {
    SampleRunFolder run("terminal", testsupport::DataFsDir());
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    PlaceBuiltProgram("game", run.Program());

    testsupport::FakeShell shell;
    const fs::path output = run.Root() / "terminal.txt";
    const Child child = Spawn({(run.Program() / "game").string()},
                              {{kShellPortVariable, std::to_string(shell.Port())},
                               {kFixedStepVariable, "1"},
                               {"SDL_VIDEODRIVER", "offscreen"},
                               {"SDL_AUDIODRIVER", "dummy"}},
                              output);
    ASSERT_GT(child.pid, 0) << "the program did not start";
    bool connected = shell.Accept(60000);
    int32_t attractStarts = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (connected && attractStarts < 2 && IsRunning(child) && std::chrono::steady_clock::now() < end) {
        testsupport::ShellPacket packet;
        if (shell.Read(&packet, 1000) && packet.code == GAME_MSG_ATTRACT_START) ++attractStarts;
    }
    if (connected) shell.SendPacket(SHELL_MSG_EXIT);
    bool timedOut = false;
    const int status = WaitFor(child, std::chrono::seconds(120), &timedOut);
    const std::string terminal = ReadFile(output);
    const std::string log = ReadFile(run.Program() / "game.log");
    ASSERT_TRUE(connected) << terminal;
    EXPECT_EQ(attractStarts, 2) << "the attract loop did not come round\n" << terminal;
    EXPECT_TRUE(!timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                                            << terminal;

    for (const std::string& line : Lines(terminal))
        EXPECT_TRUE(line.empty() || IsWarningOrError(line)) << "neither a warning nor an error: " << line;
    // The start's progress lines were printed, to the log only.
    for (const char* progress :
         {"STDSHADER SIZE ", "SHADER_PATH shader+", "assigned: FSYS+ as ", "unassigned: FSYS+ as "}) {
        EXPECT_NE(log.find(progress), std::string::npos) << progress;
        EXPECT_EQ(terminal.find(progress), std::string::npos) << progress;
    }
}

}  // namespace
