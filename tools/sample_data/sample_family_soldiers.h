// The soldiers' family of stage 2: its placeholder banks and its waves, split over files.
#pragma once

#include <cstdint>
#include <string>

#include "datakit/bank_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

// The resident banks the family's forms read (src/game/bank_names).
inline constexpr int32_t kSoldierFamilyE02Bank = 17;
inline constexpr int32_t kSoldierFamilyE06Bank = 20;
inline constexpr int32_t kSoldierFamilyE07Bank = 21;
inline constexpr int32_t kSoldierFamilyE08Bank = 22;  // E08P's model too
inline constexpr int32_t kSoldierFamilySoldierBank = 103;
// The flyers' stage banks, which hold the chainsaws' models.
inline constexpr int32_t kSoldierFamilyVoidShriekBank = 46;
inline constexpr int32_t kSoldierFamilyTempestcrasherBank = 48;
inline constexpr int32_t kSoldierFamilyAerolisBank = 51;

// The banks the family fills: its resident banks and its entries of the flyers' stage banks.
bool IsSoldierFamilyBank(int32_t bank);
testsupport::BankLists SoldierFamilyBankLists(int32_t bank);

// Lua defining SoldierWaves().
std::string SoldierFamilyWavesLua();
// The tuning globals the family's forms read.
std::string SoldierFamilyTuningLua();

}  // namespace sampledata
