// The resident banks the boot loads: the subtitle sets, the sound-effect banks and the banks
// stage 1 needs with their contents, every other one a valid, empty container.
#include "datakit/bank_writer.h"
#include "game/bank_names.h"
#include "sample_data/sample_enemy_family.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

testsupport::BankLists StageOneBankContents(int32_t bank) {
    if (IsSubtitleBank(bank)) return SubtitleBankLists(bank);
    if (IsSoundEffectBank(bank)) return SoundEffectBankLists(bank);
    if (IsStageResidentBank(bank)) return StageResidentBankLists(bank);
    if (IsSoldierBank(bank)) return SoldierBankLists(bank);
    if (IsPropBank(bank)) return PropBankLists(bank);
    if (IsWeaponBank(bank)) return WeaponBankLists(bank);
    // One list holding one empty entry: the smallest container the builder writes.
    return {{std::vector<uint8_t>{}}};
}

// An enemy family's entries go into the bank's empty places: a bank the players' weapons use
// (the partner robots' banks) keeps every entry stage 1 reads where it is.
void AddFamilyEntries(testsupport::BankLists* lists, const testsupport::BankLists& family) {
    if (lists->size() < family.size()) lists->resize(family.size());
    for (size_t list = 0; list < family.size(); ++list) {
        std::vector<std::vector<uint8_t>>& entries = (*lists)[list];
        if (entries.size() < family[list].size()) entries.resize(family[list].size());
        for (size_t entry = 0; entry < family[list].size(); ++entry)
            if (entries[entry].empty()) entries[entry] = family[list][entry];
    }
}

testsupport::BankLists BankContents(int32_t bank) {
    testsupport::BankLists lists = StageOneBankContents(bank);
    if (IsFamilyBank(bank)) AddFamilyEntries(&lists, FamilyBankLists(bank));
    return lists;
}

}  // namespace

void WriteResidentBanks(SampleWriter& out) {
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        if (Bank_GetResidency(bank) > BANK_RESIDENCY_MAX_RESIDENT) continue;
        const testsupport::BankImage image(BankContents(bank));
        out.Write(std::string("fs/bank/") + Bank_GetName(bank) + ".bnk", image.bytes());
    }
}

}  // namespace sampledata
