/*
 * Reads a stage's bank list from a Lua global, turns the rows that fit the scene into load
 * requests, and keeps the stage index of automated-test runs in a text file. The whole list is
 * copied out under a protected call before the first row is filtered, so no list read is in
 * progress while jobs are queued. The stage file is read, advanced and rewritten before the exit
 * request, which leaves the next index on disk for a later run.
 */
#include "game/game_mgr_banks.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lua.h>
}

#include "app/app_exit.h"
#include "framework/base/vo_debug.h"
#include "game/bank_names.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/job_mgr.h"
#include "game/script_mgr.h"
#include "platform/win32/host_path.h"

namespace {

// Field `index` of the table at the top of the stack, left on the stack.
void GameBanksPushField(lua_State* state, int32_t index) {
    // Index -1 means the row only while the row is on top, so each field must be popped before the
    // next is pushed.
    lua_rawgeti(state, -1, index);
}

// A missing or non-numeric field reads as 0, which is not the -1 of an open end.
int32_t GameBanksPopInt(lua_State* state) {
    const int32_t value = static_cast<int32_t>(lua_tointeger(state, -1));
    lua_pop(state, 1);
    return value;
}

// Evaluates field 1 of the row at the top through the scripts' eval; false on a Lua error or
// without eval.
bool GameBanksEvalBank(lua_State* state, int32_t* bank) {
    lua_getglobal(state, "eval");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        VoPrintf("BankList: no eval function\n");
        return false;
    }
    // With eval now on top, the row has moved to -2. The call replaces eval and its argument with
    // one result or one error message, so popping that value leaves the row on top again.
    lua_rawgeti(state, -2, 1);
    if (ScriptMgr_ProtectedCall(state, 1, 1, 0) != 0) {
        VoPrintf("BankList: %s\n", ScriptMgr_ErrorText(state, -1).c_str());
        lua_pop(state, 1);
        return false;
    }
    *bank = GameBanksPopInt(state);
    return true;
}

}  // namespace

namespace {

// The rows belong to the caller, outside the protected call, so those read before a Lua error are
// still returned.
struct BankRowsRead {
    int32_t stage;
    std::vector<GameBankRow>* rows;
};

void ReadStageBankRows(lua_State* state, int32_t stage, std::vector<GameBankRow>& rows) {
    const int32_t top = lua_gettop(state);
    char name[32];
    std::snprintf(name, sizeof(name), "BankList_Stage%s", GetStageNumberString(stage));
    lua_getglobal(state, name);
    if (!lua_istable(state, -1)) {
        lua_settop(state, top);
        return;
    }
    const int32_t count = static_cast<int32_t>(lua_objlen(state, -1));
    for (int32_t r = 1; r <= count; ++r) {
        lua_rawgeti(state, -1, r);
        if (lua_istable(state, -1)) {
            GameBankRow row{};
            if (GameBanksEvalBank(state, &row.bank)) {
                GameBanksPushField(state, 2);
                // Lua counts the number 0 as true; only nil and false leave a row without a range.
                row.hasRange = lua_toboolean(state, -1) != 0;
                lua_pop(state, 1);
                GameBanksPushField(state, 3);
                row.firstScene = GameBanksPopInt(state);
                GameBanksPushField(state, 4);
                row.lastScene = GameBanksPopInt(state);
                rows.push_back(row);
            }
        } else {
            VoPrintf("%s[%d] is not a table\n", name, r);
        }
        // Removes the row itself, also after a failed eval, so that -1 is the list again for the
        // next read.
        lua_pop(state, 1);
    }
    lua_settop(state, top);
}

int ReadStageBankRowsProtected(lua_State* state) {
    BankRowsRead* read = static_cast<BankRowsRead*>(lua_touserdata(state, 1));
    ReadStageBankRows(state, read->stage, *read->rows);
    return 0;
}

}  // namespace

std::vector<GameBankRow> GmMgr_ReadStageBankRows(lua_State* state, int32_t stage) {
    std::vector<GameBankRow> rows;
    if (state == nullptr || stage < 0 || stage > 3) return rows;
    // The list is a global a script may have given a metatable; its reads run protected.
    BankRowsRead read{stage, &rows};
    if (lua_cpcall(state, ReadStageBankRowsProtected, &read) != 0) {
        VoPrintf("BankList: %s\n", ScriptMgr_ErrorText(state, -1).c_str());
        lua_pop(state, 1);
    }
    return rows;
}

bool GmMgr_BankRowApplies(const GameBankRow& row, int32_t scene) {
    // Without a range only a first scene below 1 passes, whatever the current scene. With one,
    // both ends are inclusive: 2 to 4 takes scenes 2, 3 and 4, and -1 to 3 takes every scene up to
    // 3.
    if (!row.hasRange) return row.firstScene < 1;
    const bool before = row.firstScene >= 0 && scene < row.firstScene;
    const bool after = row.lastScene >= 0 && row.lastScene < scene;
    return !before && !after;
}

void GmMgr_RequestStageBanks(int32_t stage, int32_t scene) {
    for (const GameBankRow& row : GmMgr_ReadStageBankRows(ScriptMgr_GetLuaState(), stage)) {
        if (!GmMgr_BankRowApplies(row, scene)) continue;
        if (Bank_GetResidency(row.bank) == 4 || DataMgr_IsBankLoaded(row.bank)) continue;
        JobMgr_RequestLoadBank(row.bank, 0, Bank_GetLoadFlag(row.bank));
    }
}

std::string GmMgr_AutoTestStagePath() {
    return win32::ResolveHostPath("autoteststage.txt");
}

int32_t GmMgr_ReadAutoTestStage(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    // Read as text and converted with a range check: fscanf's "%d" has no defined result for a
    // number out of range.
    char text[64] = {};
    const bool read = std::fscanf(file, "%63s", text) == 1;
    std::fclose(file);
    char* end = nullptr;
    const long long value = read ? std::strtoll(text, &end, 10) : 0;
    if (!read || end == text) {
        VoPrintf("%s holds no stage number\n", path.c_str());
        return -1;
    }
    // Clamped while still a long long, so a huge number cannot wrap in the cast: 7 gives 3 and -2
    // gives 0.
    return value < 0 ? 0 : value > 3 ? 3 : static_cast<int32_t>(value);
}

void GmMgr_AdvanceAutoTestStage(int32_t current) {
    const std::string path = GmMgr_AutoTestStagePath();
    int32_t stage = GmMgr_ReadAutoTestStage(path);
    // The file takes precedence over the running stage. A stored 3 wraps to 0; without a usable
    // file, current 1 writes 2 and a negative current writes 1.
    if (stage < 0) stage = current < 0 ? 0 : current;
    const int32_t next = (stage + 1) % 4;
    if (std::FILE* file = std::fopen(path.c_str(), "w")) {
        std::fprintf(file, "%d\n", next);
        std::fclose(file);
    } else {
        VoPrintf("cannot write %s\n", path.c_str());
    }
    App_RequestExit();
}
