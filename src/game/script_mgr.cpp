#include "game/script_mgr.h"

#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "app/pause_mgr.h"
#include "framework/base/vo_debug.h"
#include "game/bank_names.h"
#include "script/api/script_api.h"

namespace {

ScriptMgr* g_ScriptMgr = nullptr;
K::UTILITY::Signal0 g_InitSignal;

struct NumberGlobal {
    const char* name;
    double value;
};

const NumberGlobal kSignalGlobals[] = {
    {"SIGNAL_NIL", 0},
    {"SIGNAL_ABSOLUTE_FRAME", 1},
    {"SIGNAL_ABSOLUTE_TIME", 2},
    {"SIGNAL_GAME_TIME_GS", 3},
    {"SIGNAL_GAME_TIME_NOGS", 4},
    {"SIGNAL_SCENE_STARTED", 5},
    {"SIGNAL_SCENE_ENDED", 6},
    {"SIGNAL_AUTO_TEST_ENDED", 7},
    {"SIGNAL_CAM_MOT_ENDED", 8},
    {"SIGNAL_CAM_MOT_FRAME", 9},
    {"SIGNAL_ENEMY_MOT_ENDED", 10},
    {"SIGNAL_ENEMY_MOT_FRAME", 11},
    {"NULL", 0},
    // The largest single-precision value, widened.
    {"INFINITY", static_cast<double>(std::numeric_limits<float>::max())},
    {"FALSE", 0},
    {"TRUE", 1},
};

void SetGlobalNumber(lua_State* state, const char* name, double value) {
    lua_pushstring(state, name);
    lua_pushnumber(state, value);
    lua_rawset(state, LUA_GLOBALSINDEX);
}

void SetGlobalString(lua_State* state, const char* name, const char* text) {
    lua_pushstring(state, name);
    lua_pushstring(state, text);
    lua_rawset(state, LUA_GLOBALSINDEX);
}

}  // namespace

ScriptMgr::ScriptMgr() {
    g_ScriptMgr = this;
    Init();
}

ScriptMgr::~ScriptMgr() {
    Close();
    if (g_ScriptMgr == this) g_ScriptMgr = nullptr;
}

void ScriptMgr::Init() {
    m_State = luaL_newstate();
    if (m_State == nullptr) {
        VoPrintf("[ScriptMgr]Error: cannot create a Lua state\n");
        return;
    }
    m_CoroutineBase = 0;
    luaL_openlibs(m_State);
    RegisterScriptApi(m_State);
    SetBankGlobals();
    g_InitSignal.Emit();
}

void ScriptMgr::Close() {
    if (m_State != nullptr) lua_close(m_State);
    m_State = nullptr;
}

void ScriptMgr::SetBankGlobals() {
    for (const NumberGlobal& global : kSignalGlobals) SetGlobalNumber(m_State, global.name, global.value);
    std::string bankGlobal;
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        const char* name = Bank_GetName(bank);
        bankGlobal = "BANK_";
        bankGlobal += name;
        SetGlobalNumber(m_State, bankGlobal.c_str(), bank);
        SetGlobalString(m_State, name, name);
    }
}

bool ScriptMgr::RunLoaded(int32_t status, int32_t top) {
    if (status == 0) status = Protected([](lua_State* l, int32_t) { return lua_pcall(l, 0, LUA_MULTRET, 0); }, 0);
    const bool ok = CheckError(status);
    // Results of the chunk are not used; dropping them keeps the stack from growing.
    lua_settop(m_State, top);
    return ok;
}

int32_t ScriptMgr::Protected(int32_t (*call)(lua_State*, int32_t), int32_t argument) {
    ++m_ProtectedDepth;
    const int32_t status = call(m_State, argument);
    --m_ProtectedDepth;
    return status;
}

bool ScriptMgr::DoFile(const char* path) {
    if (m_State == nullptr) return false;
    if (path == nullptr) {
        VoPrintf("[ScriptMgr]Error: no file name\n");
        return false;
    }
    const int32_t top = lua_gettop(m_State);
    return RunLoaded(luaL_loadfile(m_State, path), top);
}

bool ScriptMgr::DoString(const char* text) {
    if (m_State == nullptr) return false;
    if (text == nullptr) {
        VoPrintf("[ScriptMgr]Error: no statement\n");
        return false;
    }
    const int32_t top = lua_gettop(m_State);
    return RunLoaded(luaL_loadstring(m_State, text), top);
}

bool ScriptMgr::CheckError(int32_t status) {
    if (status == 0 || status == LUA_YIELD) return true;
    if (m_State == nullptr || lua_gettop(m_State) == 0) {
        VoPrintf("[ScriptMgr]Error(%d):(no message)\n", status);
        return false;
    }
    const char* message = lua_tostring(m_State, -1);
    if (message != nullptr) {
        VoPrintf("[ScriptMgr]Error(%d):%s\n", status, message);
    } else {
        VoPrintf("[ScriptMgr]Error(%d):(error object is a %s value)\n", status, luaL_typename(m_State, -1));
    }
    if (!m_InTraceback) {
        m_InTraceback = true;
        DoString("print(debug.traceback());");
        m_InTraceback = false;
    }
    lua_pop(m_State, 1);
    return false;
}

bool ScriptMgr::StartCoroutine(const char* path) {
    if (m_State == nullptr) return false;
    if (path == nullptr) {
        VoPrintf("[ScriptMgr]Error: no stage script name\n");
        return false;
    }
    // Resuming a suspended state would hand the new chunk to the old script's yield.
    if (lua_status(m_State) == LUA_YIELD) {
        VoPrintf("[ScriptMgr]Error: a stage script is still running; \"%s\" not started\n", path);
        return false;
    }
    const int32_t top = lua_gettop(m_State);
    int32_t status = luaL_loadfile(m_State, path);
    if (status == 0) {
        m_CoroutineBase = top;
        status = Protected(lua_resume, 0);
        if (status == 0) lua_settop(m_State, top);
    }
    return CheckError(status);
}

bool ScriptMgr::UpdateCoroutine() {
    if (m_State == nullptr) return false;
    if (!g_CPauseMgr.IsRunning(1)) return false;
    int32_t status = lua_status(m_State);
    const bool resumed = status == LUA_YIELD;
    if (resumed) {
        status = Protected(lua_resume, 0);
        if (status == 0) lua_settop(m_State, m_CoroutineBase);
    }
    DoString("TraversalCoroutine()");
    // A failed stage script was reported when it failed; its status stays and is not checked
    // again (there is no message left to pop).
    if (!resumed) return status == 0;
    return CheckError(status);
}

void ScriptMgr::SendSignal(int32_t signal) {
    for (const SignalListener& listener : m_SignalListeners) {
        if (!listener.IsEmpty()) listener(signal);
    }
}

K::UTILITY::Signal0& ScriptMgr_GetInitSignal() {
    return g_InitSignal;
}

bool ScriptMgr_Init() {
    if (g_ScriptMgr != nullptr) {
        VoPrintf("[ScriptMgr]Error: already initialized\n");
        return false;
    }
    new ScriptMgr();
    return true;
}

void ScriptMgr_Release() {
    delete g_ScriptMgr;
}

void ScriptMgr_Reset() {
    if (g_ScriptMgr == nullptr) return;
    g_ScriptMgr->Close();
    g_ScriptMgr->Init();
}

ScriptMgr* ScriptMgr_Get() {
    return g_ScriptMgr;
}

lua_State* ScriptMgr_GetLuaState() {
    return g_ScriptMgr != nullptr ? g_ScriptMgr->GetState() : nullptr;
}

bool ScriptMgr_IsInProtectedCall() {
    return g_ScriptMgr != nullptr && g_ScriptMgr->IsInProtectedCall();
}

bool RunScriptFile(const char* path) {
    return g_ScriptMgr != nullptr && g_ScriptMgr->DoFile(path);
}

bool RunScriptString(const char* text) {
    return g_ScriptMgr != nullptr && g_ScriptMgr->DoString(text);
}

bool RunScriptStdString(const std::string& text) {
    return RunScriptString(text.c_str());
}

bool ScriptMgr_StartStageScript(const char* path) {
    return g_ScriptMgr != nullptr && g_ScriptMgr->StartCoroutine(path);
}

bool ScriptMgr_Update() {
    return g_ScriptMgr != nullptr && g_ScriptMgr->UpdateCoroutine();
}

void ScriptMgr_SendSignal(int32_t signal) {
    if (g_ScriptMgr != nullptr) g_ScriptMgr->SendSignal(signal);
}

void ScriptMgr_AddSignalListener(const ScriptMgr::SignalListener& listener) {
    if (g_ScriptMgr != nullptr) g_ScriptMgr->AddSignalListener(listener);
}

void ScriptMgr_RemoveSignalListener(const ScriptMgr::SignalListener& listener) {
    if (g_ScriptMgr != nullptr) g_ScriptMgr->RemoveSignalListener(listener);
}
