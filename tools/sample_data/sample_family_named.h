// The named robots', props' and actors' pieces of stage 2: their banks (shared by the family's
// files; the waves and tuning are in sample_family_named.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "datakit/bank_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

// The props' banks, whose numbers their forms keep to themselves: the container's boss-area bank
// and the doors' breakable-object bank.
inline constexpr int32_t kNamedContainerBank = 77;
inline constexpr int32_t kNamedContainerModel = 19;
inline constexpr int32_t kNamedBreakObjBank = 69;
inline constexpr int32_t kNamedElevatorDoorModel = 2;
inline constexpr int32_t kNamedOfficeDoorModel = 9;
// Entries the code names only as numbers: the chain's model and one of its links (a piece of a
// broken chain), the Pteranodon's two motions (the waves play them).
inline constexpr int32_t kEvilCragwheelChainModel = 1;
inline constexpr int32_t kEvilCragwheelLinkModel = 2;
inline constexpr int32_t kPteranodonEscapeMotion = 1;
inline constexpr int32_t kPteranodonFlounderMotion = 2;

// The family's resident banks (the actors' and the doors'); the others are stage banks, listed in
// stage 2's bank rows and written as files.
bool IsNamedResidentBank(int32_t bank);
testsupport::BankLists NamedResidentBankLists(int32_t bank);
std::string NamedBankRowsLua();
void WriteNamedBanks(SampleWriter& out);

}  // namespace sampledata
