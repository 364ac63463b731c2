// Stages 2 and 3 of the sample set bring on every enemy family over placeholder banks. Each family
// is a piece in its own file: its banks, its tuning, its rows of the stage's bank list, and the Lua
// of its waves, a function the stage's flow calls in the script's own scope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datakit/bank_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

struct EnemyFamily {
    const char* name;  // in log lines and test names: "soldiers"
    int32_t stage;     // the stage (2 or 3) whose flow calls its waves
    // Lua defining `<wavesFunction>()`, which brings the family on and returns once it is gone.
    std::string (*wavesLua)();
    const char* wavesFunction;
    std::string (*tuningLua)();      // appended to common.lua
    std::string (*difficultyLua)();  // appended to difficulty.lua
    std::string (*bankRowsLua)();    // rows of BankList_Stage<stage>, in its row format
    // Resident banks the family fills (the boot loads them); every other resident bank stays empty.
    bool (*isResidentBank)(int32_t bank);
    testsupport::BankLists (*residentBankLists)(int32_t bank);
    // Its non-resident banks and other files below the program folder.
    void (*writeFiles)(SampleWriter& out);
};

// For a family without that kind of content.
std::string NoFamilyLua();
bool NoFamilyResidentBank(int32_t bank);
testsupport::BankLists NoFamilyBankLists(int32_t bank);
void NoFamilyFiles(SampleWriter& out);

// The families in the order their stages' flows call them.
EnemyFamily SoldierFamily();  // the foot soldiers, the troops that fight on foot, the chainsaws
EnemyFamily VehicleFamily();  // the vehicles, robot cars, the transporter, troop tanks and robots, flyers
EnemyFamily NamedFamily();    // the named robots, props and actors
EnemyFamily BossFamily();     // the bosses and mid-bosses (stage 3)
const std::vector<EnemyFamily>& EnemyFamilies();

// The families' Lua for one configuration script (tuning, difficulty) or one stage's bank rows.
std::string FamiliesTuningLua();
std::string FamiliesDifficultyLua();
std::string FamiliesBankRowsLua(int32_t stage);
// A resident bank one of the families fills; the families that share one each fill its places
// the earlier ones left empty.
bool IsFamilyBank(int32_t bank);
testsupport::BankLists FamilyBankLists(int32_t bank);
// Puts `more`'s entries into the empty (or missing) places of `lists`; a place already filled keeps
// its entry.
void AddBankEntries(testsupport::BankLists* lists, const testsupport::BankLists& more);

}  // namespace sampledata
