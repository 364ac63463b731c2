// What a person sees on the terminal of plain runs of the real program over the sample set: boot
// and a round of the attract loop, then one automated game (auto play through the stage select,
// the stages and the results to the program's end). The terminal shows what was printed at warning
// or error level; of that only a few notes about the machine may appear (no GL device, no lamp
// port, no gun joystick, no sound device) besides the echo of the exec options: anything else is a
// fault of the program or of its own data. The start's progress lines stay in game.log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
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

// The notes a machine without a cabinet's devices gives, whatever their printer; each is a whole
// line.
struct MachineNote {
    const char* what;
    const char* pattern;
};
constexpr MachineNote kMachineNotes[] = {
    {"the exec options' echo", R"(ExecOpt:[A-Z0-9_]+)"},
    {"no GL device", R"(\[d3d9\] no GL device: .*)"},
    {"no GL device (the recording device)", R"(\[d3d9\] drawing is off: the device records calls only)"},
    {"no lamp port", R"((00000000/)?LED board: cannot open \S+; the lamps stay dark)"},
    {"no gun joystick", R"((00000000/)?GunJoystick: (DirectInput8Create failed|no gun joystick, the mouse stands in))"},
    {"no sound device", R"(\[xaudio2\] no sound device \(.*\): the game plays without sound)"},
};

// Lines of the log that say a run went wrong whatever the terminal shows.
constexpr const char* kLogFaults[] = {"[ScriptMgr]Error", "outside the draw queue", "not loaded",
                                      "AddressSanitizer", "runtime error:"};

// The terminal's lines that are no machine note (a repeat count is no part of the line).
std::vector<std::string> TerminalFaults(const std::string& terminal) {
    static const std::regex kSeen(R"( \[seen \d+ times\]$)");
    std::vector<std::regex> notes;
    for (const MachineNote& note : kMachineNotes) notes.emplace_back(note.pattern);
    std::vector<std::string> faults;
    for (const std::string& raw : Lines(terminal)) {
        const std::string line = std::regex_replace(raw, kSeen, "");
        if (line.empty()) continue;
        bool note = false;
        for (const std::regex& pattern : notes) note = note || std::regex_match(line, pattern);
        if (!note) faults.push_back(line);
    }
    return faults;
}

std::vector<std::string> LogFaults(const std::string& log) {
    std::vector<std::string> faults;
    for (const std::string& line : Lines(log))
        for (const char* fault : kLogFaults)
            if (line.find(fault) != std::string::npos) faults.push_back(line);
    return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct ProgramRun {
    bool connected = false;
    bool timedOut = false;
    int status = -1;
    int attractStarts = 0;
    std::string terminal;
    std::string log;
};

// Runs the program of `folder` with the arguments and environment, draining the fake shell's side;
// ends it through the shell when the attract loop has started `attractRounds` times (0: the program
// ends by itself).
ProgramRun RunProgram(const SampleRunFolder& folder, const std::vector<std::string>& arguments,
               std::map<std::string, std::string> environment, int attractRounds, std::chrono::seconds limit) {
    testsupport::FakeShell shell;
    environment[kShellPortVariable] = std::to_string(shell.Port());
    environment.emplace(kFixedStepVariable, "1");
    environment.emplace("SDL_AUDIODRIVER", "dummy");
    std::vector<std::string> command = {(folder.Program() / "game").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const fs::path output = folder.Root() / "terminal.txt";
    const Child child = Spawn(command, environment, output);
    ProgramRun run;
    if (child.pid <= 0) {
        run.terminal = "the program did not start";
        return run;
    }
    run.connected = shell.Accept(60000);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (run.connected && IsRunning(child) && std::chrono::steady_clock::now() < end &&
           (attractRounds == 0 || run.attractStarts < attractRounds)) {
        testsupport::ShellPacket packet;
        if (shell.Read(&packet, 1000) && packet.code == GAME_MSG_ATTRACT_START) ++run.attractStarts;
    }
    if (run.connected && attractRounds > 0) shell.SendPacket(SHELL_MSG_EXIT);
    run.status = WaitFor(child, std::chrono::seconds(120), &run.timedOut);
    run.terminal = ReadFile(output);
    run.log = ReadFile(folder.Program() / "game.log");
    return run;
}

bool EndedWell(const ProgramRun& run) {
    return !run.timedOut && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

// The classification itself: what the notes let through and what they do not.
TEST(TerminalOutput, OnlyTheMachineNotesPass) {
    const std::string notes =
        "ExecOpt:JENKINS_TEST_MODE\n"
        "[d3d9] no GL device: SDL window: no OpenGL in the dummy driver\n"
        "[d3d9] drawing is off: the device records calls only\n"
        "00000000/LED board: cannot open COM1; the lamps stay dark\n"
        "00000000/LED board: cannot open COM1; the lamps stay dark [seen 2 times]\n"
        "[xaudio2] no sound device (ALSA: Couldn't open audio device): the game plays without sound\n"
        "\n";
    EXPECT_EQ(Joined(TerminalFaults(notes)), "");
    const std::vector<std::string> faults = {
        "00000000/VoAdxFile warning: request read size is not sector aligned (47103 bytes of ./fs/bank/se_hit.bnk).",
        "00000000/SelectEntity: model 11 of bank 7 cannot be made; the part is left off",
        "[d3d9] D3DX texture load: DDS header malformed (./fs/texture/wave0.dds)",
        "[ScriptMgr]Error(2):attempt to call a nil value",
        "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'",
        "ExecOpt:JENKINS_TEST_MODE and more",
        "00000000/LED board: cannot open COM1; the lamps stay dark and the rest is broken",
    };
    EXPECT_EQ(TerminalFaults(Joined(faults)), faults);
}

TEST(TerminalOutput, APlainRunAndAnAutomatedGameShowOnlyNotesAboutTheMachine) {
    SampleRunFolder folder("terminal", testsupport::DataFsDir());
    ASSERT_TRUE(WriteSampleSet(folder.Program()));
    PlaceBuiltProgram("game", folder.Program());

    // As `scripts/run.sh` starts it: its own screen size, a round of the attract loop.
    const ProgramRun attract = RunProgram(folder, {}, {{"SDL_VIDEODRIVER", "offscreen"}}, 2, std::chrono::seconds(400));
    ASSERT_TRUE(attract.connected) << attract.terminal;
    EXPECT_EQ(attract.attractStarts, 2) << "the attract loop did not come round\n" << attract.terminal;
    EXPECT_TRUE(EndedWell(attract)) << "status " << attract.status << "\n" << attract.terminal;
    EXPECT_EQ(Joined(TerminalFaults(attract.terminal)), "") << "the attract run";
    EXPECT_EQ(Joined(LogFaults(attract.log)), "") << "the attract run";
    // The start's progress lines were printed, to the log only.
    for (const char* progress :
         {"STDSHADER SIZE ", "SHADER_PATH shader+", "assigned: FSYS+ as ", "unassigned: FSYS+ as "}) {
        EXPECT_NE(attract.log.find(progress), std::string::npos) << progress;
        EXPECT_EQ(attract.terminal.find(progress), std::string::npos) << progress;
    }
    // Paths in the host's form.
    EXPECT_EQ(attract.log.find('\\'), std::string::npos) << "a path with backslashes in game.log";

    // One automated game with the sample settings (stage select on), on the device that records
    // calls only: thousands of frames a second, the game's own code and data all the same.
    const ProgramRun game = RunProgram(folder, {"-JENKINS_TEST_MODE", "-AUTOPLAY_AI_1P_NORMAL"},
                                {{"SDL_VIDEODRIVER", "dummy"}}, 0, std::chrono::seconds(600));
    ASSERT_TRUE(game.connected) << game.terminal;
    EXPECT_TRUE(EndedWell(game)) << "the automated game did not end by itself: status " << game.status << "\n"
                                 << game.terminal;
    const std::vector<std::string> lines = Lines(game.log);
    const int64_t select = FindLine(lines, "modecontrol: start CGameMgr", 0);
    EXPECT_GE(select, 0) << "no game started";
    EXPECT_GE(FindLine(lines, "stage1: result over", select), 0) << "the game did not play through stage 1";
    EXPECT_EQ(Joined(TerminalFaults(game.terminal)), "") << "the automated game";
    EXPECT_EQ(Joined(LogFaults(game.log)), "") << "the automated game";
    EXPECT_EQ(game.log.find('\\'), std::string::npos) << "a path with backslashes in game.log";
}

// A sound bank one byte short of its sectors is read with the misaligned request the file layer
// warns about: that warning is a fault on the terminal.
TEST(TerminalOutput, ABankCutByOneByteIsAFault) {
    SampleRunFolder folder("terminal_cut", testsupport::DataFsDir());
    ASSERT_TRUE(WriteSampleSet(folder.Program()));
    PlaceBuiltProgram("game", folder.Program());
    const fs::path bank = folder.Program() / "fs/bank/se_hit.bnk";
    const uintmax_t size = fs::file_size(bank);
    ASSERT_GT(size, 1u);
    fs::resize_file(bank, size - 1);

    const ProgramRun run = RunProgram(folder, {}, {{"SDL_VIDEODRIVER", "dummy"}}, 1, std::chrono::seconds(300));
    ASSERT_TRUE(run.connected) << run.terminal;
    const std::vector<std::string> faults = TerminalFaults(run.terminal);
    ASSERT_EQ(faults.size(), 1u) << Joined(faults);
    EXPECT_NE(faults[0].find("request read size is not sector aligned (" + std::to_string(size - 1) +
                             " bytes of ./fs/bank/se_hit.bnk)"),
              std::string::npos)
        << faults[0];
}

}  // namespace
