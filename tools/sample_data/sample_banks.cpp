// The resident banks the boot loads: the subtitle sets, the sound-effect banks and the banks
// stage 1 needs with their contents, the common effect bank, every other one a valid, empty
// container.
#include "datakit/bank_writer.h"
#include "game/bank_names.h"
#include "sample_data/sample_enemy_family.h"
#include "sample_data/sample_set.h"
#include "vfx/effect/effect_unit_pool.h"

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

// The enemy families fill their entries beside those stage 1's pieces hold (a robot's bank holds
// a weapon of the players too).
testsupport::BankLists BankContents(int32_t bank) {
    testsupport::BankLists lists = StageOneBankContents(bank);
    if (IsFamilyBank(bank)) LayOverFamilyBanks(bank, lists);
    return lists;
}

}  // namespace

void WriteResidentBanks(SampleWriter& out) {
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        if (Bank_GetResidency(bank) > BANK_RESIDENCY_MAX_RESIDENT || IsStageOneWrittenBank(Bank_GetName(bank))) continue;
        const std::string path = std::string("fs/bank/") + Bank_GetName(bank) + ".bnk";
        if (bank == kCommonEffectBank) {
            out.Write(path, CommonEffectBankBytes());
            continue;
        }
        const testsupport::BankImage image(BankContents(bank));
        // The sound manager reads a sound-effect bank whole, in one request of its file size.
        if (IsSoundEffectBank(bank)) {
            const std::vector<uint8_t>& bytes = image.bytes();
            out.WriteWholeSectors(path, std::string(bytes.begin(), bytes.end()), '\0');
        } else {
            out.Write(path, image.bytes());
        }
    }
}

}  // namespace sampledata
