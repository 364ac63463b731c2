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
    // The banks the family fills: resident ones (the boot loads them; every other resident bank
    // stays empty) and stage ones (written to fs/bank/ for its stage's bank list). Families whose
    // forms share a bank each fill the entries they read and leave the others empty.
    bool (*fillsBank)(int32_t bank);
    testsupport::BankLists (*bankLists)(int32_t bank);
    // Its other files below the program folder.
    void (*writeFiles)(SampleWriter& out);
};

// A bank numbers its models in the order of their entries (model k is the k-th model entry), so
// a family that fills model k leaves model slots on the earlier entries it does not fill: the
// common placeholder (drawn in no pass), which another family's model takes the place of.
std::vector<uint8_t> FamilyModelSlot();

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
// A bank one of the families fills, with the entries of every family that fills it; two
// families filling the same entry is a fault of the generator (it throws).
bool IsFamilyBank(int32_t bank);
testsupport::BankLists FamilyBankLists(int32_t bank);
// The families' entries of a bank laid into `lists`, which may hold entries of its own.
void LayOverFamilyBanks(int32_t bank, testsupport::BankLists& lists);
// The stage (non-resident) banks the families fill.
void WriteFamilyStageBanks(SampleWriter& out);

}  // namespace sampledata
