// The per-stage bank lists of the configuration scripts and the automated-test stage file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

// One row of "BankList_Stage<n>": the bank (field 1 evaluated by the scripts' eval), whether the
// row has a scene range (field 2) and the range (fields 3 and 4, -1 for an open end).
struct GameBankRow {
    int32_t bank;
    bool hasRange;
    int32_t firstScene;
    int32_t lastScene;
};

// The rows of the stage's list (stage index 0-3); a missing table, a row that is not a table or
// whose bank cannot be evaluated gives no row.
std::vector<GameBankRow> GmMgr_ReadStageBankRows(lua_State* state, int32_t stage);
bool GmMgr_BankRowApplies(const GameBankRow& row, int32_t scene);
// Queues every applying bank of the stage that is neither resident (class 4) nor loaded.
void GmMgr_RequestStageBanks(int32_t stage, int32_t scene);
inline void RequestStageBanks(int32_t stage, int32_t scene) { GmMgr_RequestStageBanks(stage, scene); }

// The stage index 0-3 stored in the file; -1 when it is missing or holds no number.
int32_t GmMgr_ReadAutoTestStage(const std::string& path);
// Writes the next stage index (from the file, else from `current`) modulo 4 and asks the
// program to exit.
void GmMgr_AdvanceAutoTestStage(int32_t current);
// "autoteststage.txt" in the program folder.
std::string GmMgr_AutoTestStagePath();
