// The vehicle family's banks, shared by its pieces: which banks it fills and their entries, and the
// paths its waves drive on.
#pragma once

#include <cstdint>
#include <string>

#include "datakit/bank_writer.h"

namespace sampledata {

// The bank of the family's paths: the Truck bank, which no form loads. Path i is entry i.
inline constexpr int32_t kVehiclePathBank = 9;

bool VehicleFillsBank(int32_t bank);
testsupport::BankLists VehicleBankLists(int32_t bank);
// The troop machines' and flyers' part of them.
bool TroopFillsBank(int32_t bank);
testsupport::BankLists TroopBankLists(int32_t bank);
// The troops' and flyers' waves (Lua in the stage script's scope, after the cars' helpers:
// defines VehicleTroopWaves()) and their tuning.
std::string TroopWavesLua();
std::string TroopTuningLua();
std::string TroopDifficultyLua();

}  // namespace sampledata
