// The real stage-script checker program runs stage 1 of the sample set headless: a recorded gun
// input shoots the menu's first cell of stage 1 and the checker analyses the stage script to its
// end, where its menu is back; the run then ends the program with the shell's exit command. A copy
// of the script with a deliberate fault is reported at the fault's line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cabinet/shell/shell_messages.h"
#include "entry/app_entry.h"
#include "program_run.h"
#include "support/cabinet/fake_shell.h"
#include "support/data_fs_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

constexpr std::chrono::seconds kCheckerRunLimit{300};
// The checker's line at the end of the stage's scene, after which it shows its menu again.
constexpr const char* kFinishLine = "========== Finish Analyzing Stage1.lua";

// The menu is laid out at 1280 x 720 in three stage columns; stage 1 has seven rows. The aim
// bytes of the middle of its first cell ("1-0") on the default 16:9 display.
constexpr int kMenuWidth = 1280;
constexpr int kMenuHeight = 720;
constexpr uint8_t kAimX = static_cast<uint8_t>((kMenuWidth / 3 / 2) * 255 / kMenuWidth);
constexpr uint8_t kAimY = static_cast<uint8_t>((kMenuHeight / 7 / 2) * 255 / kMenuHeight);

// A demo-input recording in the recorder's file order: the aim on the cell in all four frames,
// the trigger off in the first and on from the second (one press, then held).
std::vector<uint8_t> MenuShotRecording() {
    std::vector<uint8_t> file(164, 0);
    for (int frame = 0; frame < 4; ++frame) {
        file[static_cast<size_t>(frame * 2)] = kAimX;
        file[static_cast<size_t>(frame * 2 + 1)] = kAimY;
        file[static_cast<size_t>(8 + frame)] = frame == 0 ? 0x0 : 0x1;
    }
    return file;
}

// A program folder with the sample set and the checker below the build folder, removed at the
// end.
class CheckerRunFolder : public SampleRunFolder {
public:
    explicit CheckerRunFolder(const std::string& name)
        : SampleRunFolder("checker_" + name, testsupport::DataFsDir()) {}

    fs::path StageScript() const { return Program() / "fs/script/Stage1.lua"; }
    fs::path Recording() const { return Root() / "demodat00.bin"; }

    testing::AssertionResult Prepare() {
        if (testing::AssertionResult written = WriteSampleSet(Program()); !written) return written;
        if (!fs::exists(StageScript())) return testing::AssertionFailure() << "the set has no Stage1.lua";
        const std::vector<uint8_t> recording = MenuShotRecording();
        std::ofstream(Recording(), std::ios::binary)
            .write(reinterpret_cast<const char*>(recording.data()), static_cast<std::streamsize>(recording.size()));
        PlaceBuiltProgram("stage_script_checker", Program());
        return testing::AssertionSuccess();
    }

    // Inserts a line after the first line of the stage script that starts with `after` (after its
    // indentation); the inserted line's number, 0 when no line starts so.
    int64_t InsertAfter(const std::string& after, const std::string& line) {
        std::vector<std::string> lines = Lines(ReadFile(StageScript()));
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t text = lines[i].find_first_not_of(" \t");
            if (text == std::string::npos || lines[i].compare(text, after.size(), after) != 0) continue;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, line);
            std::ofstream out(StageScript(), std::ios::binary | std::ios::trunc);
            for (const std::string& text : lines) out << text << "\n";
            return static_cast<int64_t>(i) + 2;
        }
        return 0;
    }

    struct Run {
        bool timedOut = false;
        int status = -1;
        std::string terminal;
        std::string log;
    };

    // The checker, headless at the fixed step, in the automated-test mode, with the recording;
    // once the log shows the stage's end the shell tells the program to exit.
    Run Check() {
        testsupport::FakeShell shell;
        const fs::path output = Root() / "checker_output.txt";
        const Child child = Spawn({(Program() / "stage_script_checker").string(), "-JENKINS_TEST_MODE"},
                                  {{kShellPortVariable, std::to_string(shell.Port())},
                                   {"SDL_VIDEODRIVER", "offscreen"},
                                   {"SDL_AUDIODRIVER", "dummy"},
                                   {"VO_FIXED_STEP", "1"},
                                   {"VO_CHECKER_GUN_INPUT", Recording().string()}},
                                  output);
        Run run;
        if (child.pid <= 0) return run;
        const auto end = std::chrono::steady_clock::now() + kCheckerRunLimit;
        bool connected = false;
        bool exitSent = false;
        auto nextLook = std::chrono::steady_clock::now();
        while (IsRunning(child) && std::chrono::steady_clock::now() < end) {
            testsupport::ShellPacket packet;
            if (connected)
                shell.Read(&packet, 500);
            else
                connected = shell.Accept(500);
            if (!connected || exitSent || std::chrono::steady_clock::now() < nextLook) continue;
            nextLook = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            if (ReadFile(Program() / "game.log").find(kFinishLine) == std::string::npos) continue;
            shell.SendPacket(SHELL_MSG_EXIT);
            exitSent = true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now());
        run.status = WaitFor(child, std::max(left, std::chrono::seconds(1)), &run.timedOut);
        run.terminal = ReadFile(output);
        run.log = ReadFile(Program() / "game.log");
        return run;
    }
};

std::string CheckerLogTail(const std::string& text) {
    return text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(text)) {
        if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
}

void ExpectNoFaults(const CheckerRunFolder::Run& run) {
    EXPECT_TRUE(ShowsNoCommonRunFault(run.log, run.terminal));
    for (const char* fault : {"[ScriptMgr]Error", "cannot open fs/script", "AddressSanitizer", "LeakSanitizer",
                              "runtime error:"}) {
        EXPECT_EQ(run.log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(run.terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

// The analysis from the start line through the stage's waves to the finish line, in order.
void ExpectStageAnalysed(const std::string& log) {
    const std::vector<std::string> lines = Lines(log);
    int64_t at = FindLine(lines, "modecontrol: start", 0);
    for (const char* step : {"========== Start Analyzing Stage1.lua ==========", "stage1: wave 1", "stage1: wave 2",
                             "stage1: wave 3", "stage1: result over", kFinishLine}) {
        const int64_t next = FindLine(lines, step, at + 1);
        EXPECT_GT(next, at) << step << " missing or out of order";
        if (next > at) at = next;
    }
}

TEST(StageCheckerRun, TheSampleStageIsAnalysedToItsEndWithoutAReport) {
    CheckerRunFolder folder("clean");
    ASSERT_TRUE(folder.Prepare());
    const CheckerRunFolder::Run run = folder.Check();
    ASSERT_FALSE(run.timedOut) << "the checker did not reach the stage's end or did not exit\n"
                               << CheckerLogTail(run.log);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n"
                                                                        << CheckerLogTail(run.terminal);
    ExpectStageAnalysed(run.log);
    EXPECT_EQ(LinesWith(run.log, "Script ERROR").size(), 0u) << CheckerLogTail(run.log);
    EXPECT_EQ(LinesWith(run.log, "Script WARNING").size(), 0u) << CheckerLogTail(run.log);
    // Closed at its menu, not while it was running a part.
    EXPECT_EQ(run.log.find("Cancel Analyzing"), std::string::npos);
    ExpectNoFaults(run);
}

// Each fault is one line put into a copy of the stage script. The checker reports each once, at
// its line, and the analysis goes on to the stage's end. One run holds them all: a run boots the
// whole program.
TEST(StageCheckerRun, FaultsInACopyOfTheStageScriptAreReportedAtTheirLines) {
    struct Fault {
        const char* after;  // the line the fault follows
        const char* line;
        const char* message;
    };
    const Fault faults[] = {
        // An enemy id the script never created.
        {"SendSignal(SIGNAL_SCENE_STARTED)", "EnemySetMotion(999, BANK_Stage1, 1)",
         "Access inexistent 'Entity(ID:999)'."},
        // The crate's id, which the checker holds for the stage's own crate.
        {"BreakableAddOildrum(", "EnemyCreate(101, 0, BANK_Stage1, 2)", "'Entity(ID:101)' is already exist."},
        // A bank of another stage's boss, which the sample set does not hold.
        {"CameraSetMotion(BANK_Stage1, 5)", "CameraSetMotion(BANK_Stage2_Boss, 0)",
         "Access unloaded 'Bank(No:Stage2_Boss)'."},
    };
    CheckerRunFolder folder("faults");
    ASSERT_TRUE(folder.Prepare());
    for (const Fault& fault : faults)
        ASSERT_GT(folder.InsertAfter(fault.after, fault.line), 0) << "no line starts with " << fault.after;
    const std::vector<std::string> script = Lines(ReadFile(folder.StageScript()));
    const CheckerRunFolder::Run run = folder.Check();
    ASSERT_FALSE(run.timedOut) << "the checker did not reach the stage's end or did not exit\n"
                               << CheckerLogTail(run.log);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
    const std::vector<std::string> reports = LinesWith(run.log, "Script ERROR");
    EXPECT_EQ(reports.size(), std::size(faults)) << CheckerLogTail(run.log);
    for (const Fault& fault : faults) {
        const int64_t line = FindLine(script, fault.line, 0) + 1;
        const std::string expected = "Script ERROR in 'Stage1.lua (Line:" + std::to_string(line) +
                                     " SceneNo:0)': " + fault.message + " (MAY BE...)";
        EXPECT_EQ(LinesWith(run.log, expected).size(), 1u) << "expected once: " << expected;
        // The traceback printed before the report names the line too.
        EXPECT_NE(run.log.find("Stage1.lua:" + std::to_string(line) + ":"), std::string::npos) << fault.line;
    }
    EXPECT_EQ(LinesWith(run.log, "Script WARNING").size(), 0u);
    ExpectStageAnalysed(run.log);
    ExpectNoFaults(run);
}

TEST(StageCheckerRun, ARecordingThatIsNoGunInputIsRefusedBeforeStart) {
    CheckerRunFolder folder("bad_input");
    fs::create_directories(folder.Root());
    std::ofstream(folder.Recording(), std::ios::binary) << "not a recording";
    const fs::path output = folder.Root() / "output.txt";
    const Child child = Spawn({(BuildFolder() / "stage_script_checker").string()},
                              {{"SDL_VIDEODRIVER", "offscreen"},
                               {"SDL_AUDIODRIVER", "dummy"},
                               {"VO_CHECKER_GUN_INPUT", folder.Recording().string()}},
                              output);
    ASSERT_GT(child.pid, 0);
    bool timedOut = false;
    const int status = WaitFor(child, std::chrono::seconds(60), &timedOut);
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "status " << status;
    const std::string terminal = ReadFile(output);
    EXPECT_NE(terminal.find("VO_CHECKER_GUN_INPUT"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("164 bytes, this one 15"), std::string::npos) << terminal;
}

}  // namespace
