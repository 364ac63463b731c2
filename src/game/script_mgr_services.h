// The script manager's entry points used by the start-up and the frame, with their answers while
// there is no script manager: nothing runs and every global reads as nil.
#pragma once

#include <cstdint>

#include "app/delegate.h"

// Emitted each time a Lua state has been set up.
K::UTILITY::Signal0& ScriptMgr_GetInitSignal();
bool ScriptMgr_Init();     // false: no script manager
void ScriptMgr_Release();  // nothing to release
bool ScriptMgr_Update();   // the frame's script phase; false, nothing ran
// Runs the configuration scripts; nothing without a Lua state.
void RunConfigScripts();
int32_t GetScriptGlobalInt(const char* name);  // 0 (nil)
bool GetScriptGlobalBool(const char* name);    // false (nil)
