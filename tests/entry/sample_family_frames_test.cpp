// A frame of each enemy family on screen in its stage, compared with an expected image: each
// family's run on GL starts its stage at the family's waves (at one of them for the long families),
// requests the capture at a line of its log (VO_CAPTURE_ON_LOG) and stops once it is written.
// Release only: under the sanitizers the stage runs draw on the recording device, which draws no
// pixels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <set>
#include <string>
#include <vector>

#include "app/frame_capture.h"
#include "app/frame_capture_triggers.h"
#include "app/frame_timer.h"
#include "program_run.h"
#include "stage_clear_states.h"
#include "stage_run.h"
#include "util/memory/address_sanitizer.h"

namespace {

using namespace entrytest;

#if !defined(VO_ASAN)

constexpr std::chrono::seconds kFamilyFramesRunLimit{900};

// One family's capture, `delayFrames` after the first log line holding `line`, in a run of its
// stage that starts at the family's waves and, when `wave` is given, at that one of them (the
// soldiers' wave by its enemy's name, a boss by its waves function), whose lines begin with
// `firstLine`.
struct FamilyCapture {
    const char* name;
    int stage;
    const char* family;
    const char* wave;
    const char* firstLine;
    uint32_t delayFrames;
    const char* line;
};

void PrintTo(const FamilyCapture& capture, std::ostream* out) { *out << capture.name; }

// Each family's frame shows one of its enemies big on screen: the flying robot in its stance, the
// vehicle ramming the players, the three partner-robot actors, and the vehicle boss raising its
// five tentacles.
const FamilyCapture kFamilyCaptures[] = {
    {"family_soldiers_e08", 2, "soldiers", "E08", "stage2: E08 ", 10, "stage2: E08 takes its stance"},
    {"family_vehicles_c03", 2, "vehicles", "", "stage2: vehicle 401 ", 0, "stage2: C03 rams the players"},
    {"family_named_actors", 2, "named", "", "stage2: named ", 5, "stage2: named actors fire and change their models"},
    {"family_bosses", 3, "bosses", "EchoPulseWaves", "stage3: echopulse ", 20, "stage3: echopulse phase tentacles"},
};

// The lines of the stage's own flow and waves ("stage2: ...") from its start on.
std::vector<std::string> StageLines(const std::string& log, int stage) {
    const std::string prefix = "stage" + std::to_string(stage) + ": ";
    std::vector<std::string> lines;
    for (const std::string& line : Lines(log)) {
        const size_t at = line.find(prefix);
        if (at != std::string::npos) lines.push_back(line.substr(at));
    }
    return lines;
}

class FamilyFrames : public testing::TestWithParam<FamilyCapture> {};

TEST_P(FamilyFrames, TheFamilysCaptureMatchesItsExpectedImage) {
    const FamilyCapture& capture = GetParam();
    StageRunFolder run(capture.name);
    ASSERT_TRUE(run.Prepare());
    std::set<int> others = {1, 2, 3};
    others.erase(capture.stage);
    ASSERT_TRUE(SetStageClearStates(run, others));
    ASSERT_TRUE(SetStageFirstWave(run, capture.family, capture.wave));
    StageRunPlay play;
    play.stopAtCapture = capture.name;
    const std::string trigger = std::string(capture.name) + ":" + std::to_string(capture.delayFrames) + ":" + capture.line;
    const StageRunResult result = RunStageOne(run,
                                              {{kFrameCaptureVariable, run.Root().string()},
                                               {kFrameCaptureTriggersVariable, trigger},
                                               {kFixedStepVariable, "1"}},
                                              kFamilyFramesRunLimit, play);
    std::printf("%s: %.1f s\n", capture.name, result.seconds);
    ASSERT_FALSE(result.timedOut) << "the run did not reach its capture\n" << result.terminal;

    // The stage went from its start straight to the family (and to its first wave): no earlier
    // family's waves were sat through.
    const std::string stage = "stage" + std::to_string(capture.stage) + ": ";
    const std::vector<std::string> lines = StageLines(result.log, capture.stage);
    ASSERT_GE(lines.size(), 3u) << result.log;
    EXPECT_EQ(lines[0], stage + "start");
    EXPECT_EQ(lines[1], stage + capture.family);
    EXPECT_EQ(lines[2].rfind(capture.firstLine, 0), 0u) << lines[2];
    EXPECT_GE(FindLine(lines, capture.line, 0), 2) << "no \"" << capture.line << "\" line";
    EXPECT_TRUE(MatchesExpectedFrame(run.Root(), VO_EXPECTED_FRAMES_DIR, capture.name));
    EXPECT_TRUE(ShowsNoCommonRunFault(result.log, result.terminal));
    // The program is stopped by a signal: a slot its teardown creates finds its 2D set gone,
    // which is no fault of the stage.
    for (const char* fault :
         {"[ScriptMgr]Error", "not loaded", "refused", "makes no texture", "AddressSanitizer", "runtime error:"}) {
        EXPECT_EQ(result.log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(result.terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleStages, FamilyFrames, testing::ValuesIn(kFamilyCaptures),
                         [](const testing::TestParamInfo<FamilyCapture>& info) { return std::string(info.param.name); });

#endif

// A first family or wave the stage does not have is said; the stage then runs on to its end (the
// families from that one on being skipped) and the game to its own.
TEST(SampleStages, AFirstFamilyOrWaveTheStageLacksIsSaidAndTheStageEnds) {
    struct Case {
        int stage;
        const char* family;
        const char* wave;
        const char* said;
        const char* skipped;  // a line of the skipped waves
    };
    const Case cases[] = {
        {2, "nobody", "", "stage2: no family nobody to start at", "stage2: soldiers"},
        {3, "bosses", "NoSuchWaves", "stage3: no wave NoSuchWaves to start at", "stage3: mothership"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        StageRunFolder run("first_wave_lacking_stage" + std::to_string(c.stage));
        ASSERT_TRUE(run.Prepare());
        std::set<int> others = {1, 2, 3};
        others.erase(c.stage);
        ASSERT_TRUE(SetStageClearStates(run, others));
        ASSERT_TRUE(SetStageFirstWave(run, c.family, c.wave));
        const StageRunResult result = RunStageOne(run, {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}},
                                                  std::chrono::seconds(600));
        ASSERT_FALSE(result.timedOut) << "the program did not end by itself";
        EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << result.terminal;
        const std::vector<std::string> lines = Lines(result.log);
        const std::string stage = "stage" + std::to_string(c.stage) + ": ";
        int64_t at = FindLine(lines, stage + "start", 0);
        EXPECT_GE(at, 0) << "the stage did not start";
        for (const std::string& step : {std::string(c.said), stage + "end", std::string("stage4: start")}) {
            const int64_t next = FindLine(lines, step, at + 1);
            EXPECT_GT(next, at) << step << " missing or out of order";
            if (next > at) at = next;
        }
        EXPECT_LT(FindLine(lines, c.skipped, 0), 0) << "\"" << c.skipped << "\" ran";
        EXPECT_TRUE(ShowsNoCommonRunFault(result.log, result.terminal));
    }
}

}  // namespace
