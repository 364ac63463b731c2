// The enemy families' registry: what the configuration scripts, the resident banks and the stage
// scripts take from each piece.
#include <stdexcept>

#include "datakit/xw_container_writer.h"
#include "game/bank_names.h"
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

// Built once and handed out as a copy. IsFamilyModelSlot recognises a placeholder by comparing
// bytes with this one, so a family must use this function's result as it is for another family's
// model to be able to replace it.
std::vector<uint8_t> FamilyModelSlot() {
    static const std::vector<uint8_t> slot = testsupport::MakeChunk("KMDL", testsupport::MakeCubeModel(0), 16);
    return slot;
}

std::string NoFamilyLua() { return {}; }
bool NoFamilyResidentBank(int32_t) { return false; }
testsupport::BankLists NoFamilyBankLists(int32_t) { return {}; }
void NoFamilyFiles(SampleWriter&) {}

// Built on the first call and kept. The order here is the order in which the Lua texts are joined
// and the banks laid over.
const std::vector<EnemyFamily>& EnemyFamilies() {
    static const std::vector<EnemyFamily> families = {SoldierFamily(), VehicleFamily(), NamedFamily(), BossFamily()};
    return families;
}

std::string FamiliesTuningLua() {
    std::string lua;
    for (const EnemyFamily& family : EnemyFamilies()) lua += family.tuningLua();
    return lua;
}

std::string FamiliesDifficultyLua() {
    std::string lua;
    for (const EnemyFamily& family : EnemyFamilies()) lua += family.difficultyLua();
    return lua;
}

// A stage that no family names gives an empty string.
std::string FamiliesBankRowsLua(int32_t stage) {
    std::string lua;
    for (const EnemyFamily& family : EnemyFamilies())
        if (family.stage == stage) lua += family.bankRowsLua();
    return lua;
}

bool IsFamilyBank(int32_t bank) {
    for (const EnemyFamily& family : EnemyFamilies())
        if (family.fillsBank(bank)) return true;
    return false;
}

namespace {

// Compares the whole entry, not its tag, so a real KMDL model is not taken for the placeholder.
bool IsFamilyModelSlot(const std::vector<uint8_t>& entry) { return entry == FamilyModelSlot(); }

// Lays one family's entries over the bank's so far: an empty entry or a model slot takes the
// other's.
void FamilyLayOver(testsupport::BankLists& bank, const testsupport::BankLists& entries, int32_t number, const char* family) {
    // Lists and entries only grow here. Added ones start empty, which the loop below treats as
    // free, and what the bank holds beyond the family's own lists stays untouched.
    if (bank.size() < entries.size()) bank.resize(entries.size());
    for (size_t list = 0; list < entries.size(); ++list) {
        if (bank[list].size() < entries[list].size()) bank[list].resize(entries[list].size());
        for (size_t entry = 0; entry < entries[list].size(); ++entry) {
            const std::vector<uint8_t>& incoming = entries[list][entry];
            std::vector<uint8_t>& held = bank[list][entry];
            // A placeholder lands only where nothing is held, so it cannot push out a model. Say
            // entry 2 holds a model: an incoming placeholder is skipped, but a second model goes
            // on to the throw.
            if (incoming.empty() || (IsFamilyModelSlot(incoming) && !held.empty())) continue;
            // What is held here may be replaced only if it is the placeholder; other content means
            // two sources claim one entry, and the error names the bank, list and entry.
            if (!held.empty() && !IsFamilyModelSlot(held))
                throw std::logic_error(std::string("bank ") + Bank_GetName(number) + ": entry " + std::to_string(entry) +
                                       " of list " + std::to_string(list) + " filled twice (the " + family +
                                       " fill one that is taken)");
            held = incoming;
        }
    }
}

}  // namespace

// Changes `lists` in place. Entries the caller put there count as taken, so a family that fills
// one of them throws just as two families would.
void LayOverFamilyBanks(int32_t bank, testsupport::BankLists& lists) {
    for (const EnemyFamily& family : EnemyFamilies())
        if (family.fillsBank(bank)) FamilyLayOver(lists, family.bankLists(bank), bank, family.name);
}

testsupport::BankLists FamilyBankLists(int32_t bank) {
    testsupport::BankLists merged;
    LayOverFamilyBanks(bank, merged);
    return merged;
}

void WriteFamilyStageBanks(SampleWriter& out) {
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        // Resident banks are skipped because WriteResidentBanks writes those, with the families'
        // entries laid over its own contents.
        if (Bank_GetResidency(bank) <= BANK_RESIDENCY_MAX_RESIDENT || !IsFamilyBank(bank)) continue;
        const testsupport::BankImage image(FamilyBankLists(bank));
        out.Write(std::string("fs/bank/") + Bank_GetName(bank) + ".bnk", image.bytes());
    }
}

}  // namespace sampledata
