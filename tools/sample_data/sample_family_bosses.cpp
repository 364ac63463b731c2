// The bosses and mid-bosses of the sample set's stage 3: their banks, tuning and waves.
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

std::string BossWavesLua() {
    return R"(
local function BossWaves()
end
)";
}

}  // namespace

EnemyFamily BossFamily() {
    return {"bosses", 3, BossWavesLua, "BossWaves", NoFamilyLua, NoFamilyLua, NoFamilyLua, NoFamilyResidentBank, NoFamilyBankLists,
            NoFamilyFiles};
}

}  // namespace sampledata
