// The script manager's state for the script targets, without the standard library's reach into
// the host: a fuzzed script must not run commands, end the fuzzer, touch files, read the
// fuzzer's standard input or load native modules. Everything else of the state stays as the
// game makes it.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <initializer_list>

#include "app/pause_mgr.h"
#include "fuzz_target.h"
#include "game/script_budget.h"
#include "game/script_mgr.h"

namespace fuzz_script_host {

inline void ClearFields(lua_State* state, const char* table, std::initializer_list<const char*> fields) {
    lua_getglobal(state, table);
    if (lua_istable(state, -1)) {
        for (const char* field : fields) {
            lua_pushnil(state);
            lua_setfield(state, -2, field);
        }
    }
    lua_pop(state, 1);
}

inline void SetStringField(lua_State* state, const char* table, const char* field, const char* value) {
    lua_getglobal(state, table);
    if (lua_istable(state, -1)) {
        lua_pushstring(state, value);
        lua_setfield(state, -2, field);
    }
    lua_pop(state, 1);
}

// The manager started once per fuzzer as the game starts it, on a fiftieth of the game's
// instruction budget: an endless script costs a few milliseconds, not a second.
inline bool StartManager() {
    FuzzQuietEngineOutput();
    g_CPauseMgr.Init();
    ScriptBudget_SetRunLimit(kScriptRunBudget / 50);
    return ScriptMgr_Init();
}

// A fresh state of the manager (as ScriptMgr_Reset makes it), then the host functions removed.
inline bool FreshState() {
    ScriptMgr_Reset();
    lua_State* state = ScriptMgr_GetLuaState();
    if (state == nullptr) return false;
    ClearFields(state, "os", {"execute", "exit", "remove", "rename", "tmpname", "getenv"});
    ClearFields(state, "io", {"open", "popen", "lines", "input", "output", "read", "write", "close", "tmpfile",
                              "stdin", "stdout", "stderr"});
    ClearFields(state, "package", {"loadlib"});
    // require finds only what is already loaded.
    SetStringField(state, "package", "path", "");
    SetStringField(state, "package", "cpath", "");
    return true;
}

}  // namespace fuzz_script_host
