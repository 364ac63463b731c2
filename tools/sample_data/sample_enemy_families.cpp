// The enemy families' registry: what the configuration scripts, the resident banks and the stage
// scripts take from each piece.
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

std::string NoFamilyLua() { return {}; }
bool NoFamilyResidentBank(int32_t) { return false; }
testsupport::BankLists NoFamilyBankLists(int32_t) { return {}; }
void NoFamilyFiles(SampleWriter&) {}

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

std::string FamiliesBankRowsLua(int32_t stage) {
    std::string lua;
    for (const EnemyFamily& family : EnemyFamilies())
        if (family.stage == stage) lua += family.bankRowsLua();
    return lua;
}

bool IsFamilyBank(int32_t bank) {
    for (const EnemyFamily& family : EnemyFamilies())
        if (family.isResidentBank(bank)) return true;
    return false;
}

void AddBankEntries(testsupport::BankLists* lists, const testsupport::BankLists& more) {
    if (lists->size() < more.size()) lists->resize(more.size());
    for (size_t list = 0; list < more.size(); ++list) {
        std::vector<std::vector<uint8_t>>& entries = (*lists)[list];
        if (entries.size() < more[list].size()) entries.resize(more[list].size());
        for (size_t entry = 0; entry < more[list].size(); ++entry)
            if (entries[entry].empty()) entries[entry] = more[list][entry];
    }
}

testsupport::BankLists FamilyBankLists(int32_t bank) {
    testsupport::BankLists lists;
    for (const EnemyFamily& family : EnemyFamilies())
        if (family.isResidentBank(bank)) AddBankEntries(&lists, family.residentBankLists(bank));
    return lists;
}

}  // namespace sampledata
