#include "game/script_mgr.h"

#include <cstdio>
#include <limits>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "app/pause_mgr.h"
#include "framework/base/vo_debug.h"
#include "game/bank_names.h"
#include "game/script_chunk_load.h"
#include "game/script_libraries.h"
#include "script/api/script_api.h"
#include "script/api/script_caps.h"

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

// Lua's print, written to the debug printer instead of stdout: the arguments through tostring,
// separated by tabs, with a newline. The line is built on the Lua stack: an error raised on the
// way unwinds past this frame, which therefore holds no object with a destructor.
int ScriptPrint(lua_State* state) {
    const int count = lua_gettop(state);
    lua_getglobal(state, "tostring");
    const int tostring = lua_gettop(state);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) lua_pushliteral(state, "\t");
        lua_pushvalue(state, tostring);
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        if (!lua_isstring(state, -1)) return luaL_error(state, "'tostring' must return a string to 'print'");
    }
    lua_concat(state, lua_gettop(state) - tostring);
    VoPrintf("%s\n", lua_tostring(state, -1));
    return 0;
}

}  // namespace

std::string ScriptMgr_ErrorText(lua_State* state, int32_t index) {
    std::string text;
    if (lua_type(state, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* message = lua_tolstring(state, index, &length);
        text.assign(message, length);
    } else if (lua_type(state, index) == LUA_TNUMBER) {
        char number[48];
        std::snprintf(number, sizeof number, LUA_NUMBER_FMT, lua_tonumber(state, index));
        return number;
    } else {
        return std::string("(error object is a ") + luaL_typename(state, index) + " value)";
    }
    // The interface's argument errors put their detail on a line of its own.
    std::string line;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n') {
            line += text[at];
            continue;
        }
        while (at + 1 < text.size() && (text[at + 1] == ' ' || text[at + 1] == '\t')) ++at;
        if (at + 1 < text.size()) line += ' ';
    }
    return line;
}

ScriptMgr::ScriptMgr() {
    g_ScriptMgr = this;
    Init();
}

ScriptMgr::~ScriptMgr() {
    Close();
    if (g_ScriptMgr == this) g_ScriptMgr = nullptr;
}

int ScriptMgr::SetUpState(lua_State* state) {
    ScriptMgr* manager = static_cast<ScriptMgr*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    ScriptLibraries_Open(state);
    ScriptMemory_BoundStringLibrary(state);
    lua_register(state, "print", ScriptPrint);
    RegisterScriptApi(state);
    // The binding library's own helpers (casts between bound types, peers): no script needs them.
    lua_pushnil(state);
    lua_setglobal(state, "tolua");
    manager->SetBankGlobals();
    return 0;
}

void ScriptMgr::Init() {
    m_State = ScriptMemory_NewState(&m_Memory);
    if (m_State == nullptr) {
        VoPrintfError("[ScriptMgr]Error: cannot create a Lua state\n");
        return;
    }
    m_StageThread = nullptr;
    m_StageThreadRef = LUA_NOREF;
    m_TraversalRef = LUA_NOREF;
    m_StageState = StageScriptState::kNone;
    m_ReportedNames.clear();
    CheckError(lua_cpcall(m_State, SetUpState, this));
    g_InitSignal.Emit();
}

void ScriptMgr::Close() {
    if (m_State != nullptr) lua_close(m_State);
    m_State = nullptr;
    m_StageThread = nullptr;
    m_StageThreadRef = LUA_NOREF;
    m_TraversalRef = LUA_NOREF;
}

void ScriptMgr::SetBankGlobals() {
    for (const NumberGlobal& global : kSignalGlobals) SetGlobalNumber(m_State, global.name, global.value);
    // Runs inside a protected call, which an error leaves by a jump: no object with a destructor
    // here.
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        const char* name = Bank_GetName(bank);
        lua_pushfstring(m_State, "BANK_%s", name);
        lua_pushnumber(m_State, bank);
        lua_rawset(m_State, LUA_GLOBALSINDEX);
        SetGlobalString(m_State, name, name);
    }
}

bool ScriptMgr::RunLoaded(int32_t status, int32_t top) {
    if (status == 0) status = CallProtected(0, LUA_MULTRET, 0);
    const bool ok = CheckError(status);
    // Results of the chunk are not used; dropping them keeps the stack from growing.
    lua_settop(m_State, top);
    return ok;
}

template <typename Call>
int32_t ScriptMgr::Protected(lua_State* thread, Call call) {
    lua_State* outer = m_Running;
    m_Running = thread;
    m_Budget.Enter(thread);
    const int32_t status = call(thread);
    m_Budget.Leave();
    m_Running = outer;
    return status;
}

int32_t ScriptMgr::CallProtected(int32_t arguments, int32_t results, int32_t handler) {
    return Protected(m_State, [=](lua_State* l) { return lua_pcall(l, arguments, results, handler); });
}

bool ScriptMgr::DoFile(const char* path) {
    if (m_State == nullptr) return false;
    if (path == nullptr) {
        VoPrintfError("[ScriptMgr]Error: no file name\n");
        return false;
    }
    const int32_t top = lua_gettop(m_State);
    return RunLoaded(ScriptChunk_LoadFile(m_State, path), top);
}

bool ScriptMgr::DoString(const char* text) {
    if (m_State == nullptr) return false;
    if (text == nullptr) {
        VoPrintfError("[ScriptMgr]Error: no statement\n");
        return false;
    }
    const int32_t top = lua_gettop(m_State);
    return RunLoaded(ScriptChunk_LoadString(m_State, text), top);
}

bool ScriptMgr::CheckError(int32_t status) {
    return Report(m_State, status);
}

bool ScriptMgr::Report(lua_State* thread, int32_t status) {
    if (status == 0 || status == LUA_YIELD) return true;
    if (thread == nullptr || lua_gettop(thread) == 0) {
        VoPrintfError("[ScriptMgr]Error(%d):(no message)\n", status);
        return false;
    }
    VoPrintfError("[ScriptMgr]Error(%d):%s\n", status, ScriptMgr_ErrorText(thread, -1).c_str());
    lua_pop(thread, 1);
    // A failed stage thread is never resumed again: what its frames hold is garbage now.
    if (thread == m_StageThread) ClearThreadStack(thread);
    if (status == LUA_ERRMEM) RecoverMemory();
    if (!m_InTraceback) {
        m_InTraceback = true;
        PrintTraceback(thread);
        m_InTraceback = false;
    }
    return false;
}

void ScriptMgr::ClearThreadStack(lua_State* thread) {
    // Every local and temporary of every frame set to nil; the frames themselves stay, so the
    // traceback still names them.
    lua_Debug frame;
    for (int32_t level = 0; lua_getstack(thread, level, &frame) != 0; ++level) {
        for (int32_t slot = 1; lua_getlocal(thread, &frame, slot) != nullptr; ++slot) {
            lua_pop(thread, 1);
            lua_pushnil(thread);
            lua_setlocal(thread, &frame, slot);
        }
    }
    lua_settop(thread, 0);
}

void ScriptMgr::RecoverMemory() {
    // A script may have stopped the collector; the rest of the game needs the memory back.
    lua_gc(m_State, LUA_GCRESTART, 0);
    lua_gc(m_State, LUA_GCCOLLECT, 0);
}

void ScriptMgr::PrintTraceback(lua_State* thread) {
    // The stage thread keeps the frames of a failed resume; the chunk runs on the main state.
    if (thread == m_State) {
        DoString("print(debug.traceback());");
    } else {
        RunWithStageThread("print(debug.traceback(...));");
    }
}

bool ScriptMgr::RunWithStageThread(const char* text) {
    if (m_State == nullptr || text == nullptr) return false;
    const int32_t top = lua_gettop(m_State);
    int32_t status = ScriptChunk_LoadString(m_State, text);
    if (status == 0) {
        int32_t arguments = 0;
        if (m_StageThread != nullptr) {
            lua_rawgeti(m_State, LUA_REGISTRYINDEX, m_StageThreadRef);
            arguments = 1;
        }
        status = CallProtected(arguments, 0, 0);
    }
    const bool ok = CheckError(status);
    lua_settop(m_State, top);
    return ok;
}

bool ScriptMgr::IsStageActive() const {
    // Suspended at a yield, or running now (a start asked for from inside the stage script).
    return m_StageThread != nullptr && (m_StageResuming || lua_status(m_StageThread) == LUA_YIELD);
}

void ScriptMgr::NewStageThread() {
    ReleaseStageThread();
    m_StageThread = lua_newthread(m_State);
    m_StageThreadRef = luaL_ref(m_State, LUA_REGISTRYINDEX);
    lua_xmove(m_State, m_StageThread, 1);
}

void ScriptMgr::ReleaseStageThread() {
    if (m_StageThread == nullptr) return;
    luaL_unref(m_State, LUA_REGISTRYINDEX, m_StageThreadRef);
    m_StageThread = nullptr;
    m_StageThreadRef = LUA_NOREF;
}

bool ScriptMgr::StartCoroutine(const char* path) {
    if (m_State == nullptr) return false;
    if (path == nullptr) {
        VoPrintfError("[ScriptMgr]Error: no stage script name\n");
        return false;
    }
    if (IsStageActive()) {
        VoPrintfError("[ScriptMgr]Error: a stage script is still running; \"%s\" not started\n", path);
        return false;
    }
    m_StagePath = path;
    const int32_t status = ScriptChunk_LoadFile(m_State, path);
    if (status != 0) {
        m_StageState = StageScriptState::kFailed;
        return CheckError(status);
    }
    NewStageThread();
    return ResumeStage();
}

bool ScriptMgr::ResumeStage() {
    lua_State* thread = m_StageThread;
    m_StageResuming = true;
    const int32_t status = Protected(thread, [](lua_State* l) { return lua_resume(l, 0); });
    m_StageResuming = false;
    // What it yielded or returned is not used.
    if (status == 0 || status == LUA_YIELD) lua_settop(thread, 0);
    if (status == LUA_YIELD) {
        m_StageState = StageScriptState::kRunning;
    } else if (status == 0) {
        m_StageState = StageScriptState::kReturned;
        VoPrintf("[ScriptMgr]The stage script %s returned\n", m_StagePath.c_str());
    } else {
        m_StageState = StageScriptState::kFailed;
    }
    return Report(thread, status);
}

bool ScriptMgr::UpdateCoroutine() {
    if (m_State == nullptr) return false;
    if (!g_CPauseMgr.IsRunning(1)) return false;
    const bool resumed = m_StageThread != nullptr && lua_status(m_StageThread) == LUA_YIELD;
    // A failed stage script was reported when it failed; its status stays and is not checked
    // again.
    const bool ok = resumed ? ResumeStage() : m_StageState != StageScriptState::kFailed;
    RunTraversal();
    return ok;
}

namespace {

constexpr const char* kTraversalCall = "TraversalCoroutine()";

// Compiles the traversal chunk and anchors it in the registry, inside a protected call: both
// allocate. A load error (only memory: the text is fixed) is raised with its message.
int LoadTraversal(lua_State* state) {
    auto* ref = static_cast<int32_t*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    if (ScriptChunk_LoadString(state, kTraversalCall) != 0) lua_error(state);
    *ref = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}

}  // namespace

// The chunk is compiled once per state instead of every frame: the parser is a large stretch of
// code the frame otherwise never runs, and each load left a new function for the collector. It
// runs in the current globals, as a chunk loaded now would.
bool ScriptMgr::RunTraversal() {
    const int32_t top = lua_gettop(m_State);
    if (m_TraversalRef != LUA_NOREF) {
        lua_rawgeti(m_State, LUA_REGISTRYINDEX, m_TraversalRef);
        if (!lua_isfunction(m_State, -1)) {
            lua_settop(m_State, top);
            m_TraversalRef = LUA_NOREF;
        }
    }
    if (m_TraversalRef == LUA_NOREF) {
        int32_t ref = LUA_NOREF;
        const int32_t status = lua_cpcall(m_State, LoadTraversal, &ref);
        if (status != 0) return RunLoaded(status, top);
        m_TraversalRef = ref;
        lua_rawgeti(m_State, LUA_REGISTRYINDEX, m_TraversalRef);
    }
    lua_pushvalue(m_State, LUA_GLOBALSINDEX);
    lua_setfenv(m_State, -2);
    return RunLoaded(0, top);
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
        VoPrintfError("[ScriptMgr]Error: already initialized\n");
        return false;
    }
    new ScriptMgr();
    // A new state's scripts start on a frame of their own.
    ScriptCaps_NewFrame();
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

uint64_t ScriptMgr_CollectAndCountMemory() {
    lua_State* state = ScriptMgr_GetLuaState();
    if (state == nullptr) return 0;
    lua_gc(state, LUA_GCCOLLECT, 0);
    return uint64_t{static_cast<uint32_t>(lua_gc(state, LUA_GCCOUNT, 0))} * 1024 +
           static_cast<uint32_t>(lua_gc(state, LUA_GCCOUNTB, 0));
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

bool ScriptMgr_RunWithStageThread(const char* text) {
    return g_ScriptMgr != nullptr && g_ScriptMgr->RunWithStageThread(text);
}

int32_t ScriptMgr_ProtectedCall(lua_State* state, int32_t arguments, int32_t results, int32_t handler) {
    if (g_ScriptMgr != nullptr && state == g_ScriptMgr->GetState())
        return g_ScriptMgr->CallProtected(arguments, results, handler);
    return lua_pcall(state, arguments, results, handler);
}

StageScriptState ScriptMgr_GetStageScriptState() {
    return g_ScriptMgr != nullptr ? g_ScriptMgr->GetStageScriptState() : StageScriptState::kNone;
}

bool ScriptMgr_StartStageScript(const char* path) {
    return g_ScriptMgr != nullptr && g_ScriptMgr->StartCoroutine(path);
}

bool ScriptMgr_Update() {
    ScriptCaps_NewFrame();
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
