// The troops, flyers and chainsaws of the sample set's stage 2: their banks, tuning and waves.
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

std::string TroopWavesLua() {
    return R"(
local function TroopWaves()
end
)";
}

}  // namespace

EnemyFamily TroopFamily() {
    return {"troops", 2, TroopWavesLua, "TroopWaves", NoFamilyLua, NoFamilyLua, NoFamilyLua, NoFamilyResidentBank, NoFamilyBankLists,
            NoFamilyFiles};
}

}  // namespace sampledata
