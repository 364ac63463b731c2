// Stage 3's bosses as its run's log shows them: each boss created, taken through its phases in
// order (those its shots bring on at or below their life thresholds) and defeated, and its life
// falling in the state digests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entrytest {

// Success when the log's lines show every boss's milestones in order, each phase that a share of
// its life brings on at or below that share, and every boss's life falling in the digests; the
// failure names the first one missing and lists the stage's own lines.
testing::AssertionResult ShowsBossesThroughTheirPhases(const std::vector<std::string>& lines);

}  // namespace entrytest
