// The automated-test runs of stages 2 and 3: the configuration marks every other middle stage as
// cleared, so the stage select (off) picks the stage, and the last stage follows it. Each run plays
// its enemy families' waves in order and ends by itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <set>

#include "app/frame_timer.h"
#include "middle_stage_bosses_checks.h"
#include "middle_stage_named_checks.h"
#include "middle_stage_soldiers_checks.h"
#include "middle_stage_vehicles_checks.h"
#include "stage_clear_states.h"
#include "stage_run.h"

namespace {

using namespace entrytest;

// Upper limit for one whole run, which includes the last stage after the middle one.
constexpr std::chrono::seconds kMiddleStageRunLimit{1500};

// One parameter of the suite; the family names must match the log's wording, as they become the
// searched text.
struct MiddleStage {
    int number;                          // 2 or 3
    std::vector<const char*> families;   // in the order its flow brings them on
};

const MiddleStage kMiddleStages[] = {
    {2, {"soldiers", "vehicles", "named"}},
    {3, {"bosses"}},
};

// Has to stay in MiddleStage's namespace, where GoogleTest looks it up to print the parameter.
void PrintTo(const MiddleStage& stage, std::ostream* out) { *out << "stage " << stage.number; }

class MiddleStageRun : public testing::TestWithParam<MiddleStage> {};

TEST_P(MiddleStageRun, AutoPlayPlaysItsFamiliesThroughToTheGamesEnd) {
    const MiddleStage& stage = GetParam();
    const std::string name = "stage" + std::to_string(stage.number);
    StageRunFolder run("middle_" + name);
    ASSERT_TRUE(run.Prepare());
    // For stage 2 this leaves 1 and 3 marked as cleared, so 2 is the one left to pick.
    std::set<int> others = {1, 2, 3};
    others.erase(stage.number);
    ASSERT_TRUE(SetStageClearStates(run, others));
    const StageRunResult result =
        RunStageOne(run, {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}}, kMiddleStageRunLimit);
    const std::string& log = result.log;
    // Stops here, as a cut-off log would fail the later checks too; only its last 4000 characters
    // are printed.
    ASSERT_FALSE(result.timedOut) << "the program did not end by itself\n"
                                  << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << "status " << result.status << "\n"
                                                                             << result.terminal;
    const std::vector<std::string> lines = Lines(log);
    int64_t at = FindLine(lines, "modecontrol: start CGameMgr", 0);
    EXPECT_GE(at, 0) << "the game did not start";
    // For stage 2 the list reads stage2: start, soldiers, vehicles, named, end, then stage 4's
    // start and the quit line.
    std::vector<std::string> steps = {name + ": start"};
    for (const char* family : stage.families) steps.push_back(name + ": " + family);
    steps.push_back(name + ": end");
    steps.push_back("stage4: start");
    steps.push_back("*** AGING INFO *** Quit Type : Clear");
    for (const std::string& step : steps) {
        const int64_t next = FindLine(lines, step, at + 1);
        EXPECT_GT(next, at) << step << " missing or out of order";
        // Moves on only when the step was found, so a missing one is reported once and the later
        // ones are still searched from the last match.
        if (next > at) at = next;
    }
    // The detailed checks depend on which families the stage brings on.
    if (stage.number == 3) {
        EXPECT_TRUE(ShowsBossesThroughTheirPhases(lines));
    }
    if (stage.number == 2) {
        EXPECT_TRUE(ShowsSoldierFamilyPlayed(lines));
        EXPECT_TRUE(ShowsVehicleFamily(lines));
        EXPECT_TRUE(ShowsNamedFamilyPlayed(lines));
    }
    EXPECT_TRUE(ShowsNoCommonRunFault(log, result.terminal));
    EXPECT_TRUE(ShowsNoStageRunFault(log, result.terminal));
}

INSTANTIATE_TEST_SUITE_P(SampleStages, MiddleStageRun, testing::ValuesIn(kMiddleStages),
                         [](const testing::TestParamInfo<MiddleStage>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // PrintTo's text with its space would not do.
                             return "Stage" + std::to_string(info.param.number);
                         });

}  // namespace
