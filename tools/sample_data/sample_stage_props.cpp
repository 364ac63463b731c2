// Stage 1's props: a crate and an oil drum placed at the opening and removed after the result;
// their difficulty tables.
#include "sample_data/sample_set.h"

namespace sampledata {

std::string StageOnePropWavesLua() {
    return R"(
local function PropsPlace()
  BreakableAddCrate(101, -2, 0, -8)
  BreakableAddOildrum(102, 2, 0, -8)
end

local function PropWaves()
end

local function PropsRemove()
  BreakableRemove(101)
  BreakableRemove(102)
end
)";
}

std::string PropTuningLua() {
    return R"(
-- Breakable props: hit points by player count and starting difficulty level, and the score.
BreakableCrate_Difficulty_Tbl = {
  Hp = { { [0] = 10, 10, 10, 10, 10, 10 }, { [0] = 10, 10, 10, 10, 10, 10 } },
  Score = 50,
}
BreakableOildrum_Difficulty_Tbl = {
  Hp = { { [0] = 30, 30, 30, 30, 30, 30 }, { [0] = 40, 40, 40, 40, 40, 40 } },
  Score = 80,
}
)";
}

}  // namespace sampledata
