// The stages' clear states in a run folder's configuration: the stage select (off) picks the
// first of stages 1-3 not marked cleared, then the next one, and the last stage after them.
#pragma once

#include <gtest/gtest.h>

#include <set>

#include "stage_run.h"

namespace entrytest {

// Sets STAGE1..3_CLEAR_STATE in the run's fs/script/config.lua: 1 for the stages in `cleared`,
// 0 for the others.
testing::AssertionResult SetStageClearStates(const StageRunFolder& run, const std::set<int>& cleared);

}  // namespace entrytest
