// The script manager's state for the script targets, as the game makes it: a fuzzed script can
// run no command, end no fuzzer, touch no file and load no native module there.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/pause_mgr.h"
#include "fuzz_target.h"
#include "game/script_budget.h"
#include "game/script_mgr.h"

namespace fuzz_script_host {

// The manager started once per fuzzer as the game starts it, on a fiftieth of the game's
// instruction budget: an endless script costs a few milliseconds, not a second.
inline bool StartManager() {
    FuzzQuietEngineOutput();
    g_CPauseMgr.Init();
    ScriptBudget_SetRunLimit(kScriptRunBudget / 50);
    return ScriptMgr_Init();
}

// A fresh state of the manager, as ScriptMgr_Reset makes it: the state itself opens no library
// that reaches the host.
inline bool FreshState() {
    ScriptMgr_Reset();
    return ScriptMgr_GetLuaState() != nullptr;
}

}  // namespace fuzz_script_host
