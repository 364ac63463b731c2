// The foot soldiers, the troops that fight on foot and the chainsaws of the sample set's stage 2:
// their banks, tuning and waves.
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

std::string SoldierWavesLua() {
    return R"(
local function SoldierWaves()
end
)";
}

}  // namespace

EnemyFamily SoldierFamily() {
    return {"soldiers", 2, SoldierWavesLua, "SoldierWaves", NoFamilyLua, NoFamilyLua, NoFamilyLua, NoFamilyResidentBank, NoFamilyBankLists,
            NoFamilyFiles};
}

}  // namespace sampledata
