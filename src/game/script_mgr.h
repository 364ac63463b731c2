// The script manager: the game's single Lua 5.1 state. It defines the bank and signal globals on
// every new state, runs files and strings, runs the stage script as the state's own coroutine
// (resumed once per unpaused frame) and hands script signals to the managers' listeners.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/delegate.h"

struct lua_State;

class ScriptMgr {
public:
    using SignalListener = K::UTILITY::Delegate1<int32_t>;

    // Stores itself as the global instance, then sets up a state (Init).
    ScriptMgr();
    ~ScriptMgr();
    ScriptMgr(const ScriptMgr&) = delete;
    ScriptMgr& operator=(const ScriptMgr&) = delete;

    // New state, standard libraries, script interface, bank globals; then the init signal.
    void Init();
    void Close();
    void SetBankGlobals();

    bool DoFile(const char* path);
    bool DoString(const char* text);
    // Statuses 0 and 1 (a yield) are success. Any other prints the error on top of the stack
    // with a traceback and pops it.
    bool CheckError(int32_t status);

    bool StartCoroutine(const char* path);
    bool UpdateCoroutine();

    void SendSignal(int32_t signal);
    void AddSignalListener(const SignalListener& listener) { m_SignalListeners.insert(listener); }
    void RemoveSignalListener(const SignalListener& listener) { m_SignalListeners.erase(listener); }

    lua_State* GetState() const { return m_State; }
    // Whether a chunk or the stage script is running under the manager's pcall or resume, so a
    // Lua error raised now is caught.
    bool IsInProtectedCall() const { return m_ProtectedDepth > 0; }

private:
    int32_t Protected(int32_t (*call)(lua_State*, int32_t), int32_t argument);

    // Calls a loaded chunk (when the load succeeded), reports, and restores the stack to top.
    bool RunLoaded(int32_t status, int32_t top);

    std::set<SignalListener> m_SignalListeners;
    lua_State* m_State = nullptr;
    // Stack height below the stage chunk, restored when the stage script ends.
    int32_t m_CoroutineBase = 0;
    // Set while the traceback statement runs, so that its own failure prints no second traceback.
    bool m_InTraceback = false;
    int32_t m_ProtectedDepth = 0;
};

// Emitted each time a state has been set up; the start-up connects the configuration scripts.
K::UTILITY::Signal0& ScriptMgr_GetInitSignal();

// Creates the manager (false, with a message, when one exists). Release deletes it; Reset closes
// the state and sets up a fresh one (the init signal runs again).
bool ScriptMgr_Init();
void ScriptMgr_Release();
void ScriptMgr_Reset();
ScriptMgr* ScriptMgr_Get();
// The current state for the script interface; null without a manager.
lua_State* ScriptMgr_GetLuaState();
// False without a manager.
bool ScriptMgr_IsInProtectedCall();

// Run and report; false on any load or run failure and without a manager.
bool RunScriptFile(const char* path);
inline bool ScriptMgr_RunFile(const char* path) { return RunScriptFile(path); }
bool RunScriptString(const char* text);
bool RunScriptStdString(const std::string& text);

// Loads a stage script and runs it as the state's coroutine until its first yield.
bool ScriptMgr_StartStageScript(const char* path);
// The frame's script phase: nothing while paused; else one resume of a suspended stage script
// and one call of TraversalCoroutine().
bool ScriptMgr_Update();
// The debug switch of a development build; never set here.
inline bool ScriptMgr_CheckDebugFlag() { return false; }

// Calls every listener with the signal, in the set's order; nothing without a manager.
void ScriptMgr_SendSignal(int32_t signal);
void ScriptMgr_AddSignalListener(const ScriptMgr::SignalListener& listener);
void ScriptMgr_RemoveSignalListener(const ScriptMgr::SignalListener& listener);
inline void ScriptMgr_ConnectSignal(const ScriptMgr::SignalListener& listener) { ScriptMgr_AddSignalListener(listener); }
inline void ScriptMgr_DisconnectSignal(const ScriptMgr::SignalListener& listener) {
    ScriptMgr_RemoveSignalListener(listener);
}
