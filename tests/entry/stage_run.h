// Runs of the real program over stage 1 of the sample set: a program folder whose settings turn
// the stage select off (the select then picks stage 1 by itself), and one headless run under
// auto play in the automated-test mode, which the stage script ends at the stage's end.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "program_run.h"

namespace entrytest {

class StageRunFolder : public SampleRunFolder {
public:
    explicit StageRunFolder(const std::string& name = "stage");
    // The sample set, the settings and the program.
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
// are always set); a fake shell takes the link and gives credits.
StageRunResult RunStageOne(const StageRunFolder& run, const std::map<std::string, std::string>& extra,
                           std::chrono::seconds limit);

// The log's "digest:" lines, from "digest:" on.
std::vector<std::string> DigestLines(const std::string& log);

}  // namespace entrytest
