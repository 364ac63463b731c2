// A frame of each enemy family on screen in its stage, compared with an expected image: the
// stage's run on GL requests each capture at a line of its log (VO_CAPTURE_ON_LOG) and stops once
// the last one is written. Release only: under the sanitizers the stage runs draw on the recording
// device, which draws no pixels.
#include <gtest/gtest.h>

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

constexpr std::chrono::seconds kFamilyFramesRunLimit{1500};

// A capture `delayFrames` after the first log line holding `line`.
struct FamilyCapture {
    const char* name;
    uint32_t delayFrames;
    const char* line;
};

// One run of a stage; its captures come in this order, and the last one stops the run.
struct FamilyFramesRun {
    int stage;
    std::vector<FamilyCapture> captures;
};

void PrintTo(const FamilyFramesRun& run, std::ostream* out) { *out << "stage " << run.stage; }

// Each family's frame shows one of its enemies big on screen: the flying robot in its stance, the
// vehicle ramming the players, the three partner-robot actors, and the vehicle boss raising its
// five tentacles.
const FamilyFramesRun kFamilyFramesRuns[] = {
    {2,
     {{"family_soldiers_e08", 10, "stage2: E08 takes its stance"},
      {"family_vehicles_c03", 0, "stage2: C03 rams the players"},
      {"family_named_actors", 5, "stage2: named actors fire and change their models"}}},
    {3, {{"family_bosses", 20, "stage3: echopulse phase tentacles"}}},
};

std::string TriggerList(const std::vector<FamilyCapture>& captures) {
    std::string list;
    for (const FamilyCapture& capture : captures)
        list += std::string(list.empty() ? "" : ";") + capture.name + ":" + std::to_string(capture.delayFrames) + ":" +
                capture.line;
    return list;
}

class FamilyFrames : public testing::TestWithParam<FamilyFramesRun> {};

TEST_P(FamilyFrames, EachFamilysCaptureMatchesItsExpectedImage) {
    const FamilyFramesRun& stage = GetParam();
    StageRunFolder run("family_frames_stage" + std::to_string(stage.stage));
    ASSERT_TRUE(run.Prepare());
    std::set<int> others = {1, 2, 3};
    others.erase(stage.stage);
    ASSERT_TRUE(SetStageClearStates(run, others));
    StageRunPlay play;
    play.stopAtCapture = stage.captures.back().name;
    const StageRunResult result = RunStageOne(run,
                                              {{kFrameCaptureVariable, run.Root().string()},
                                               {kFrameCaptureTriggersVariable, TriggerList(stage.captures)},
                                               {kFixedStepVariable, "1"}},
                                              kFamilyFramesRunLimit, play);
    std::printf("stage %d's family frames: %.1f s\n", stage.stage, result.seconds);
    ASSERT_FALSE(result.timedOut) << "the run did not reach its last capture\n" << result.terminal;
    for (const FamilyCapture& capture : stage.captures) {
        EXPECT_GE(FindLine(Lines(result.log), capture.line, 0), 0) << "no \"" << capture.line << "\" line";
        EXPECT_TRUE(MatchesExpectedFrame(run.Root(), VO_EXPECTED_FRAMES_DIR, capture.name));
    }
    EXPECT_TRUE(ShowsNoCommonRunFault(result.log, result.terminal));
    // The program is stopped by a signal: a slot its teardown creates finds its 2D set gone,
    // which is no fault of the stage.
    for (const char* fault :
         {"[ScriptMgr]Error", "not loaded", "refused", "makes no texture", "AddressSanitizer", "runtime error:"}) {
        EXPECT_EQ(result.log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(result.terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleStages, FamilyFrames, testing::ValuesIn(kFamilyFramesRuns),
                         [](const testing::TestParamInfo<FamilyFramesRun>& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });

#endif

}  // namespace
