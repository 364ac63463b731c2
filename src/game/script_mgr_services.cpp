/*
 * Keeps one init signal that callers can connect to but nothing here emits; the other calls run no
 * script and return false, zero or nothing.
 */
#include "game/script_mgr_services.h"

#include "framework/base/vo_debug.h"

K::UTILITY::Signal0& ScriptMgr_GetInitSignal() {
    static K::UTILITY::Signal0 signal;
    return signal;
}

bool ScriptMgr_Init() {
    VoPrintWarning("[ScriptMgr] no script manager");
    return false;
}

void ScriptMgr_Release() {}

bool ScriptMgr_Update() {
    return false;
}

void RunConfigScripts() {}

int32_t GetScriptGlobalInt(const char*) {
    return 0;
}

bool GetScriptGlobalBool(const char*) {
    return false;
}
