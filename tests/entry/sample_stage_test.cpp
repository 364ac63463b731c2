// The real program plays stage 1 of the sample set headless: auto play under the automated-test
// mode picks the stage, plays its waves and the result screen, and the stage script ends the
// program, which leaves its state digests and the stage's own lines in the log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/frame_capture.h"
#include "app/frame_timer.h"
#include "cabinet/shell/shell_messages.h"
#include "entry/app_entry.h"
#include "support/cabinet/fake_shell.h"
#include "program_run.h"
#include "support/data_fs_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

// The whole run: boot, stage select, the stage's waves and the result screen.
constexpr std::chrono::seconds kRunLimit{900};

// A program folder with the sample set below the build folder, removed at the end. Its settings
// turn the stage select off, so that the select picks stage 1 by itself.
class StageRunFolder : public SampleRunFolder {
public:
    StageRunFolder() : SampleRunFolder("stage", testsupport::DataFsDir()) {}

    testing::AssertionResult Prepare() {
        if (testing::AssertionResult written = WriteSampleSet(Program()); !written) return written;
        const fs::path settings = Root() / "ShellData/GameSettings.ini";
        std::string text = ReadFile(settings);
        const size_t at = text.find("SELECT STAGE=ON");
        if (at == std::string::npos) return testing::AssertionFailure() << "no stage select setting in " << text;
        text.replace(at, std::string("SELECT STAGE=ON").size(), "SELECT STAGE=OFF");
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
        std::ofstream(Program() / "autoteststage.txt") << "0\n";
        PlaceBuiltProgram("game", Program());
        return testing::AssertionSuccess();
    }
};

struct DigestScore {
    int64_t frame = -1;
    int64_t score = -1;
    int64_t mostLife = -1;  // player 1's highest life over all digests
};

// The last digest line's frame and player 1 score, and player 1's highest life.
DigestScore LastDigest(const std::vector<std::string>& lines) {
    static const std::regex kDigest(R"(digest: frame (\d+) mode -?\d+ state \d+ p1 (-?\d+)/(-?\d+)/-?\d+ p2 )");
    DigestScore last;
    for (const std::string& line : lines) {
        std::smatch match;
        if (!std::regex_search(line, match, kDigest)) continue;
        last.frame = std::stoll(match[1]);
        last.score = std::stoll(match[2]);
        last.mostLife = std::max(last.mostLife, static_cast<int64_t>(std::stoll(match[3])));
    }
    return last;
}

// How far each wave's first path enemy went between the wave's first frame and its end, by wave
// number, from the stage script's "stage1: wave N enemy ID from X Y Z to X Y Z" lines.
std::vector<std::pair<int, double>> PathDistances(const std::vector<std::string>& lines) {
    static const std::regex kPath(
        R"(stage1: wave (\d+) enemy \d+ from (\S+) (\S+) (\S+) to (\S+) (\S+) (\S+))");
    std::vector<std::pair<int, double>> distances;
    for (const std::string& line : lines) {
        std::smatch match;
        if (!std::regex_search(line, match, kPath)) continue;
        double squared = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double d = std::stod(match[5 + axis]) - std::stod(match[2 + axis]);
            squared += d * d;
        }
        distances.emplace_back(std::stoi(match[1]), std::sqrt(squared));
    }
    return distances;
}

// With the fixed step the run is about 1200 frames (the stage select 240, the stage 300, the result
// screen 640); on the software renderer a stage frame takes a few hundred milliseconds, so the run
// lasts minutes.
TEST(SampleStage, AutoPlayPlaysStageOneToItsResultAndTheScriptEndsTheProgram) {
    StageRunFolder run;
    ASSERT_TRUE(run.Prepare());
    testsupport::FakeShell shell;
    const fs::path output = run.Root() / "game_output.txt";
    const Child child = Spawn({(run.Program() / "game").string(), "-JENKINS_TEST_MODE", "-AUTOPLAY_AI_1P_NORMAL",
                               "-RESOLUTION_XGA"},
                              {{kShellPortVariable, std::to_string(shell.Port())},
                               {kFrameCaptureVariable, run.Root().string()},
                               {kFixedStepVariable, "1"},
                               {"SDL_VIDEODRIVER", "offscreen"},
                               {"SDL_AUDIODRIVER", "dummy"}},
                              output);
    ASSERT_GT(child.pid, 0) << "the program did not start";
    // The shell's side is drained while the program runs; the program ends by itself.
    const auto end = std::chrono::steady_clock::now() + kRunLimit;
    bool connected = shell.Accept(60000);
    // Credits for the auto-play gunner to start with.
    if (connected) shell.SendPacket(SHELL_MSG_SETCREDIT, {9});
    while (connected && waitpid(child.pid, nullptr, WNOHANG | WNOWAIT) == 0 && std::chrono::steady_clock::now() < end) {
        testsupport::ShellPacket packet;
        shell.Read(&packet, 500);
    }
    bool timedOut = false;
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now());
    const int status = WaitFor(child, std::max(left, std::chrono::seconds(1)), &timedOut);
    const std::string terminal = ReadFile(output);
    const std::string log = ReadFile(run.Program() / "game.log");
    ASSERT_FALSE(timedOut) << "the program did not end by itself\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << terminal;

    const std::vector<std::string> lines = Lines(log);
    int64_t at = FindLine(lines, "modecontrol: start CGameMgr", 0);
    EXPECT_GE(at, 0) << "the game did not start";
    for (const char* step : {"stage1: start", "stage1: wave 1", "stage1: wave 2", "stage1: wave 3", "stage1: result",
                             "stage1: result over"}) {
        const int64_t next = FindLine(lines, step, at + 1);
        EXPECT_GT(next, at) << step << " missing or out of order";
        if (next > at) at = next;
    }
    // The common-form enemies follow their paths: each wave's first one moved on.
    const std::vector<std::pair<int, double>> paths = PathDistances(lines);
    EXPECT_EQ(paths.size(), 3u) << "one path line a wave";
    for (const auto& [wave, distance] : paths) EXPECT_GT(distance, 1.0) << "wave " << wave << "'s enemy stood still";
    // The stage drew its ground, boxes, sky and props, the camera's move and the result screen.
    EXPECT_GE(FindLine(lines, "frame timer: a fixed step", 0), 0) << "the run did not take the fixed step";
    for (const char* name : {"stage_start", "stage_camera", "stage_result"}) {
        EXPECT_TRUE(MatchesExpectedFrame(run.Root(), VO_EXPECTED_FRAMES_DIR, name));
    }
    const DigestScore last = LastDigest(lines);
    EXPECT_GT(last.frame, 0) << "no state digest in the log";
    EXPECT_GT(last.mostLife, 0) << "player 1 never joined";
    // Only hits score: soldiers shot down, attack marks and props broken.
    EXPECT_GT(last.score, 0) << "auto play scored nothing";
    for (const char* fault : {"[ScriptMgr]Error", "does not compile", "can't open", "cannot open fs/script",
                              "could not be", "cannot read", "refused", "AddressSanitizer", "LeakSanitizer",
                              "runtime error:"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

}  // namespace
