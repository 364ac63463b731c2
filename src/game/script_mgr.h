// The script manager: the game's single Lua 5.1 state. It defines the bank and signal globals on
// every new state, runs files and strings on the main state, runs the stage script as a coroutine
// on a Lua thread of its own (resumed once per unpaused frame) and hands script signals to the
// managers' listeners. Every run is bounded by an instruction budget (ScriptBudget), the state by
// a memory limit (ScriptMemory), and only source text is loaded, so no script can hang or crash
// the game.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/delegate.h"
#include "game/script_budget.h"
#include "game/script_memory.h"

struct lua_State;

// Where the stage script of the current state is: none started, suspended at a yield (or
// running), returned, or failed (a load or run error, the instruction budget, memory).
enum class StageScriptState { kNone, kRunning, kReturned, kFailed };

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

    // lua_pcall on the main state as one budgeted run.
    int32_t CallProtected(int32_t arguments, int32_t results, int32_t handler);

    // Runs the text on the main state with the stage thread as its argument (`...`), none
    // before the first stage start.
    bool RunWithStageThread(const char* text);

    bool StartCoroutine(const char* path);
    bool UpdateCoroutine();

    void SendSignal(int32_t signal);
    void AddSignalListener(const SignalListener& listener) { m_SignalListeners.insert(listener); }
    void RemoveSignalListener(const SignalListener& listener) { m_SignalListeners.erase(listener); }

    lua_State* GetState() const { return m_State; }
    StageScriptState GetStageScriptState() const { return m_StageState; }
    // Whether an error reading the global `name` is still to be reported (true once per name and
    // state).
    bool TakeFirstReport(const std::string& name) { return m_ReportedNames.insert(name).second; }
    // The stage script's thread; null before the first start on this state.
    lua_State* GetStageThread() const { return m_StageThread; }
    // Whether the innermost run in progress is on the main state, so a Lua error raised on the
    // main state now is caught by the manager's pcall.
    bool IsInProtectedCall() const { return m_Running != nullptr && m_Running == m_State; }

private:
    // The state's libraries, interface and bank globals, inside a protected call.
    static int SetUpState(lua_State* state);
    // Runs call(thread) as one budgeted run.
    template <typename Call>
    int32_t Protected(lua_State* thread, Call call);

    // Calls a loaded chunk (when the load succeeded), reports, and restores the stack to top.
    bool RunLoaded(int32_t status, int32_t top);
    // CheckError for the thread's status: the message on the thread's stack and the thread's
    // traceback.
    bool Report(lua_State* thread, int32_t status);
    void PrintTraceback(lua_State* thread);
    void ClearThreadStack(lua_State* thread);
    // Restarts the collector and collects in full.
    void RecoverMemory();
    bool IsStageActive() const;
    // One budgeted resume of the stage thread, reported.
    bool ResumeStage();
    // A new stage thread holding the function on top of the main stack (popped).
    void NewStageThread();
    void ReleaseStageThread();
    // The frame's call of TraversalCoroutine(), as a chunk run on the main state and reported.
    bool RunTraversal();

    std::set<SignalListener> m_SignalListeners;
    lua_State* m_State = nullptr;
    // Anchored in the registry under m_StageThreadRef while it exists.
    lua_State* m_StageThread = nullptr;
    int32_t m_StageThreadRef = -2;  // LUA_NOREF
    // The traversal chunk, compiled once per state and anchored in the registry (LUA_NOREF: not yet).
    int32_t m_TraversalRef = -2;
    bool m_StageResuming = false;
    StageScriptState m_StageState = StageScriptState::kNone;
    std::string m_StagePath;
    std::set<std::string> m_ReportedNames;
    // The thread of the innermost run in progress, null between runs.
    lua_State* m_Running = nullptr;
    ScriptBudget m_Budget;
    ScriptMemoryAccount m_Memory;
    // Set while the traceback statement runs, so that its own failure prints no second traceback.
    bool m_InTraceback = false;
};

// The error object at `index` as one line of text: a string with its line breaks folded, a
// number, or its type; converts nothing on the stack.
std::string ScriptMgr_ErrorText(lua_State* state, int32_t index);
// kNone without a manager.
StageScriptState ScriptMgr_GetStageScriptState();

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
// Collects the Lua state's garbage in full, then the bytes it holds; 0 without a manager.
uint64_t ScriptMgr_CollectAndCountMemory();
// False without a manager.
bool ScriptMgr_IsInProtectedCall();

// Run and report; false on any load or run failure and without a manager.
bool RunScriptFile(const char* path);
inline bool ScriptMgr_RunFile(const char* path) { return RunScriptFile(path); }
bool RunScriptString(const char* text);
bool RunScriptStdString(const std::string& text);

// lua_pcall under the instruction budget when the state is the manager's; a plain lua_pcall on
// any other state.
int32_t ScriptMgr_ProtectedCall(lua_State* state, int32_t arguments, int32_t results, int32_t handler);

// ScriptMgr::RunWithStageThread; false without a manager.
bool ScriptMgr_RunWithStageThread(const char* text);

// Loads a stage script and runs it as the stage coroutine until its first yield.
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
