// The whole automated run over the sample stages: with no stage marked cleared the stage select
// (off) picks stage 1, then 2, then 3, then the last stage, and the game ends there. Two runs at
// once on the recording device: the second's digests repeat the first's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <future>

#include "app/frame_timer.h"
#include "middle_stage_bosses_checks.h"
#include "middle_stage_named_checks.h"
#include "middle_stage_soldiers_checks.h"
#include "middle_stage_vehicles_checks.h"
#include "stage_run.h"
#include "whole_run_checks.h"

namespace {

using namespace entrytest;

constexpr std::chrono::seconds kWholeRunLimit{2400};

// The stages' flow lines in the order the run reaches them.
const char* const kWholeRunSteps[] = {
    "stage1: start",  "stage1: result over", "stage2: start", "stage2: soldiers",
    "stage2: vehicles", "stage2: named",     "stage2: end",   "stage3: start",
    "stage3: bosses", "stage3: end",         "stage4: start", "*** AGING INFO *** Quit Type : Clear",
};

std::string LogTail(const std::string& log) { return log.substr(log.size() > 4000 ? log.size() - 4000 : 0); }

// The first place two digest series part, or success when they are the same.
testing::AssertionResult SameDigests(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    if (first.empty()) return testing::AssertionFailure() << "no digest lines";
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        const std::string a = i < first.size() ? first[i] : "(none)";
        const std::string b = i < second.size() ? second[i] : "(none)";
        if (a != b)
            return testing::AssertionFailure() << "digest " << i << " of " << first.size() << " and " << second.size()
                                               << " differs:\n  " << a << "\n  " << b;
    }
    return testing::AssertionSuccess();
}

TEST(SampleStages, AutoPlayPlaysStagesOneToFourInOneRunWhoseDigestsRepeat) {
    StageRunFolder first("whole_run_first"), second("whole_run_second");
    for (StageRunFolder* run : {&first, &second}) {
        // The configuration as shipped: the default automated run plays every stage.
        ASSERT_TRUE(run->Prepare(true));
    }
    const std::map<std::string, std::string> environment = {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}};
    std::future<StageRunResult> repeat =
        std::async(std::launch::async, [&] { return RunStageOne(second, environment, kWholeRunLimit); });
    const StageRunResult result = RunStageOne(first, environment, kWholeRunLimit);
    const StageRunResult again = repeat.get();
    std::printf("whole run: %.1f s and %.1f s (the two at once)\n", result.seconds, again.seconds);
    RecordProperty("first_run_seconds", std::to_string(result.seconds));
    RecordProperty("second_run_seconds", std::to_string(again.seconds));

    for (const StageRunResult* run : {&result, &again}) {
        ASSERT_FALSE(run->timedOut) << "the program did not end by itself\n" << LogTail(run->log);
        EXPECT_TRUE(WIFEXITED(run->status) && WEXITSTATUS(run->status) == 0) << "status " << run->status << "\n"
                                                                           << run->terminal;
        EXPECT_TRUE(ShowsNoCommonRunFault(run->log, run->terminal));
        EXPECT_TRUE(ShowsNoStageRunFault(run->log, run->terminal));
    }
    const std::vector<std::string> lines = Lines(result.log);
    int64_t at = FindLine(lines, "modecontrol: start CGameMgr", 0);
    EXPECT_GE(at, 0) << "the game did not start";
    for (const char* step : kWholeRunSteps) {
        const int64_t next = FindLine(lines, step, at + 1);
        EXPECT_GT(next, at) << step << " missing or out of order";
        if (next > at) at = next;
    }
    EXPECT_TRUE(ShowsEveryEnemyTypeCreated(lines));
    const std::string defeated = DefeatedTypesReport(DefeatedEnemyTypes(lines));
    std::printf("defeated types: %s\n", defeated.c_str());
    RecordProperty("defeated_types", defeated);
    EXPECT_TRUE(ShowsEveryKillableTypeDefeated(lines));
    EXPECT_TRUE(ShowsSoldierFamilyPlayed(lines));
    EXPECT_TRUE(ShowsVehicleFamily(lines));
    EXPECT_TRUE(ShowsNamedFamilyPlayed(lines));
    EXPECT_TRUE(ShowsBossesThroughTheirPhases(lines));
    EXPECT_TRUE(SameDigests(DigestLines(result.log), DigestLines(again.log)));
}

}  // namespace
