// The vehicle family's banks, shared by its pieces: which banks it fills and their entries, and the
// paths its waves drive on.
#pragma once

#include <cstdint>

#include "datakit/bank_writer.h"

namespace sampledata {

// The bank of the family's paths: the Truck bank, which no form loads. Path i is entry i.
inline constexpr int32_t kVehiclePathBank = 9;

bool VehicleFillsBank(int32_t bank);
testsupport::BankLists VehicleBankLists(int32_t bank);

}  // namespace sampledata
