// What stage 2's log must show of the named robots, props and actors.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entrytest {

// Success when the stage's log (its lines) shows every named type created, each one auto play can
// shoot down defeated and each other one removed by the script, and the family's milestones, all
// between the family's start and the stage's end; the failure names what is missing and quotes
// the family's lines.
testing::AssertionResult ShowsNamedFamilyPlayed(const std::vector<std::string>& lines);

}  // namespace entrytest
