// The stage-3 boss check over a recorded run of the bosses' waves (its stage lines and state
// digests, expected_digests/stage3_bosses.txt): the run passes, and the same run with one fault
// put in fails, naming it: a boss whose life never falls (as with its hit volumes gone), a phase
// that comes before the shots have brought the boss's life down to it, a boss not defeated.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "middle_stage_bosses_checks.h"
#include "program_run.h"

namespace {

using namespace entrytest;

const std::filesystem::path kRecordedRun = std::filesystem::path(VO_EXPECTED_DIGESTS_DIR) / "stage3_bosses.txt";

std::vector<std::string> RecordedRun() { return Lines(ReadFile(kRecordedRun)); }

// Every line through `change`.
std::vector<std::string> Changed(std::vector<std::string> lines, const std::function<void(std::string&)>& change) {
    for (std::string& line : lines) change(line);
    return lines;
}

TEST(StageThreeBossCheck, TheRecordedRunPassesAndEachFaultPutInFails) {
    const std::vector<std::string> recorded = RecordedRun();
    ASSERT_GT(recorded.size(), 100u) << kRecordedRun;
    EXPECT_TRUE(ShowsBossesThroughTheirPhases(recorded));

    struct Fault {
        const char* name;
        std::function<void(std::string&)> change;
        const char* named;  // in the failure's message
    };
    const Fault faults[] = {
        // The desert boss's life held at its first digest's value, as when no shot reaches it.
        {"a boss's life never falls",
         [](std::string& line) {
             if (line.rfind("digest: ", 0) == 0) line = std::regex_replace(line, std::regex(" 307:[-0-9.]+"), " 307:480.0");
         },
         "sandtyrannus (enemy 307)"},
        {"a phase before its threshold",
         [](std::string& line) {
             if (line == "stage3: sandtyrannus part 215 broken, life 60%") line = "stage3: sandtyrannus part 215 broken, life 75%";
         },
         "not at 60% or below"},
        {"a boss not defeated",
         [](std::string& line) {
             if (line == "stage3: thudd defeated") line = "stage3: thudd not defeated, life 20";
         },
         "\"stage3: thudd defeated\" missing"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const testing::AssertionResult result = ShowsBossesThroughTheirPhases(Changed(recorded, fault.change));
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(fault.named), std::string::npos) << result.message();
    }
}

}  // namespace
