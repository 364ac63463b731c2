// The real program plays stage 1 of the sample set headless: auto play under the automated-test
// mode picks the stage, plays its waves and the result screen, and the stage script ends the
// program, which leaves its state digests and the stage's own lines in the log.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_capture.h"
#include "app/frame_timer.h"
#include "program_run.h"
#include "stage_run.h"

namespace {

using namespace entrytest;

// The whole run: boot, stage select, the stage's waves and the result screen.
constexpr std::chrono::seconds kRunLimit{1500};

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

// With the fixed step the game runs about 930 frames (the stage select and loading 270, the stage
// 300, the result screen 360); on the software renderer a stage frame takes a few hundred
// milliseconds, so the run lasts minutes.
TEST(SampleStage, AutoPlayPlaysStageOneToItsResultAndTheScriptEndsTheProgram) {
    StageRunFolder run;
    ASSERT_TRUE(run.Prepare());
    const StageRunResult result =
        RunStageOne(run, {{kFrameCaptureVariable, run.Root().string()}, {kFixedStepVariable, "1"}}, kRunLimit);
    const std::string& terminal = result.terminal;
    const std::string& log = result.log;
    ASSERT_FALSE(result.timedOut) << "the program did not end by itself\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << "status " << result.status << "\n" << terminal;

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
    // Frames at the stage's opening, in the camera's move and on the result screen match the
    // expected images.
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
