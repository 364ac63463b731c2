// Stage 1's part for the players' weapons and special attacks, and their tuning.
#include "sample_data/sample_set.h"

namespace sampledata {

std::string StageOneWeaponWavesLua() {
    return R"(
local function WeaponWaves()
end
)";
}

std::string WeaponTuningLua() { return ""; }

}  // namespace sampledata
