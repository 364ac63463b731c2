// Stage 3's bosses as its run's log shows them: each boss created, taken through its phases in
// order and defeated.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entrytest {

// Success when the log's lines show every boss's milestones in order; the failure names the first
// one missing and lists the stage's own lines.
testing::AssertionResult ShowsBossesThroughTheirPhases(const std::vector<std::string>& lines);

}  // namespace entrytest
