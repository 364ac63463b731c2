// The named robots, props and actors of the sample set's stage 2: their banks, tuning and waves.
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

std::string NamedWavesLua() {
    return R"(
local function NamedWaves()
end
)";
}

}  // namespace

EnemyFamily NamedFamily() {
    return {"named", 2, NamedWavesLua, "NamedWaves", NoFamilyLua, NoFamilyLua, NoFamilyLua, NoFamilyResidentBank, NoFamilyBankLists,
            NoFamilyFiles};
}

}  // namespace sampledata
