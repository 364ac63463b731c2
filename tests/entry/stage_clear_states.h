// The stages' clear states and the sample stages' first wave in a run folder's configuration: the
// stage select (off) picks the first of stages 1-3 not marked cleared, then the next one, and the
// last stage after them.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "stage_run.h"

namespace entrytest {

// Sets STAGE1..3_CLEAR_STATE in the run's fs/script/config.lua: 1 for the stages in `cleared`,
// 0 for the others.
testing::AssertionResult SetStageClearStates(const StageRunFolder& run, const std::set<int>& cleared);

// Starts sample stages 2 and 3 at one enemy family's waves and, when `wave` is not empty, at that
// wave of the family (SAMPLE_STAGE_FIRST_FAMILY, SAMPLE_STAGE_FIRST_WAVE in config.lua).
testing::AssertionResult SetStageFirstWave(const StageRunFolder& run, const std::string& family,
                                           const std::string& wave);

}  // namespace entrytest
