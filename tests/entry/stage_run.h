// Runs of the real program over the sample set: a program folder whose settings turn the stage
// select off (the select then picks stage 1 by itself) and whose one-player ranking auto play's
// score enters, and one headless run under auto play in the automated-test mode, which plays the
// game through to its end, where the program ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "program_run.h"

namespace entrytest {

// The score of the one-player ranking's last place in the run's folder.
inline constexpr int32_t kLastRankScore = 100;

class StageRunFolder : public SampleRunFolder {
public:
    explicit StageRunFolder(const std::string& name = "stage");
    // The sample set, the settings, the ranking and the program.
    testing::AssertionResult Prepare();
};

struct StageRunResult {
    int status = -1;
    bool timedOut = false;
    double seconds = 0.0;
    std::string log;       // the program's game.log
    std::string terminal;  // its output and errors
};

// One run of the program in the folder with the extra environment entries (the headless drivers
// unless the entries name others); a fake shell takes the link and gives credits.
StageRunResult RunStageOne(const StageRunFolder& run, const std::map<std::string, std::string>& extra,
                           std::chrono::seconds limit);

// The log's "digest:" lines, from "digest:" on.
std::vector<std::string> DigestLines(const std::string& log);

}  // namespace entrytest
