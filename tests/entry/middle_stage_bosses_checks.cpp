#include "middle_stage_bosses_checks.h"

#include "program_run.h"

namespace entrytest {

namespace {

struct BossMilestones {
    const char* boss;
    std::vector<const char*> phases;  // after "created", before "defeated"
};

const BossMilestones kBosses[] = {
    {"mothership", {"shows itself", "core 1 broken", "core 2 broken"}},
    {"tower",
     {"phase 1", "mark 419 down", "mark 422 down", "phase 2", "mark 423 down", "mark 426 down", "phase 3",
      "mark 427 down", "mark 428 down"}},
    {"joltcrest",
     {"phase 1", "mark 269 down", "phase 2", "mark 270 down", "mark 272 down", "phase 3", "mark 2 down"}},
    {"echopulse",
     {"phase pulse", "mark 257 down", "mark 258 down", "phase vehicle CAR_ECHOPULSE", "phase tentacles",
      "mark 374 down", "mark 375 down", "mark 376 down", "mark 377 down", "mark 378 down", "phase wounded",
      "mark 1 down"}},
    {"thudd",
     {"phase tank", "tank calls back for mark 205", "tank mark 205 down", "tank calls back for mark 206",
      "tank mark 206 down", "robot created", "phase robot", "robot calls back for mark 153",
      "launcher 153 down", "robot calls back for mark 159", "launcher 159 down", "phase arm",
      "robot calls back for mark 15", "arm down", "phase fall, ended true", "phase camera, ended true",
      "robot calls back for mark 2", "head down"}},
    {"sandtyrannus",
     {"phase 2", "phase 12", "part 209 broken", "phase 14", "part 215 broken", "phase 8", "part 247 broken",
      "part 2 broken"}},
    {"tyrantor",
     {"tank phase 2", "tank phase 3", "tank mark 325 down", "tank phase 4",
      "stone dropped, object broken false", "tank mark 326 down", "tank mark 327 down", "tank phase 6",
      "tank mark 317 down"}},
    {"tyrantor robot",
     {"calls back for mark 2", "mark 2 down", "calls back for mark 11", "mark 11 down",
      "calls back for mark 12", "mark 12 down"}},
    {"tyrantor broken robot", {"calls back for mark 2", "mark 2 down"}},
};

std::string StageLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        if (line.find("stage3: ") != std::string::npos || line.find("Error") != std::string::npos)
            text += line + "\n";
    return text;
}

}  // namespace

testing::AssertionResult ShowsBossesThroughTheirPhases(const std::vector<std::string>& lines) {
    int64_t at = FindLine(lines, "stage3: bosses", 0);
    if (at < 0) return testing::AssertionFailure() << "no \"stage3: bosses\" line\n" << StageLines(lines);
    for (const BossMilestones& boss : kBosses) {
        std::vector<std::string> steps = {"created"};
        steps.insert(steps.end(), boss.phases.begin(), boss.phases.end());
        steps.push_back("defeated");
        for (const std::string& step : steps) {
            const std::string line = std::string("stage3: ") + boss.boss + " " + step;
            const int64_t next = FindLine(lines, line, at + 1);
            if (next < 0)
                return testing::AssertionFailure()
                       << "\"" << line << "\" missing or out of order; stage 3 shows:\n"
                       << StageLines(lines);
            at = next;
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace entrytest
