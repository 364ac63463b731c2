// The vehicles, robot cars, the transporter, troop tanks and robots, and the flyers of the sample
// set's stage 2: their banks, tuning and waves.
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

std::string VehicleWavesLua() {
    return R"(
local function VehicleWaves()
end
)";
}

}  // namespace

EnemyFamily VehicleFamily() {
    return {"vehicles", 2, VehicleWavesLua, "VehicleWaves", NoFamilyLua, NoFamilyLua, NoFamilyLua, NoFamilyResidentBank, NoFamilyBankLists,
            NoFamilyFiles};
}

}  // namespace sampledata
