/*
 * Sets up a Lua state with the standard libraries, the script API and the recording test entries,
 * runs chunks in it and reads globals back. Each Run uses a new coroutine that shares the state's
 * globals, so what a chunk sets stays readable afterwards. Run and the global readers leave the
 * main stack at the height they found it.
 */
#include "support/script/script_test_state.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/api/script_api.h"
#include "script/api/script_caps.h"
#include "support/script/script_test_entries.h"

namespace testsupport {

namespace {

constexpr int kScriptTestInstructionBudget = 1000000;

// Raising an error here makes lua_resume return a failure, so an endless loop ends as a failed run
// and does not hang the test.
void StopRunawayScript(lua_State* state, lua_Debug* /*debug*/) {
    luaL_error(state, "instruction budget exhausted");
}

}  // namespace

ScriptTestState::ScriptTestState() : m_State(luaL_newstate()) {
    luaL_openlibs(m_State);
    RegisterScriptApi(m_State);
    tolua_script_test_open(m_State);
    ScriptTestCalls().clear();
    // A fresh state starts a frame of its own: the creation caps count from zero.
    ScriptCaps_NewFrame();
}

ScriptTestState::~ScriptTestState() {
    // A state that is no longer owned is left for its new owner to close.
    if (m_Owned) lua_close(m_State);
}

ScriptRun ScriptTestState::Run(const std::string& code, const char* chunkName) {
    ScriptRun run;
    const int top = lua_gettop(m_State);
    // The new thread stays on the main stack during the run, which keeps it from being collected;
    // the lua_settop at the end lets it go.
    lua_State* thread = lua_newthread(m_State);
    lua_sethook(thread, StopRunawayScript, LUA_MASKCOUNT, kScriptTestInstructionBudget);
    run.status = luaL_loadbuffer(thread, code.data(), code.size(), chunkName);
    if (run.status == 0) run.status = lua_resume(thread, 0);
    // A yield is no failure and gets no message. An error value that is neither string nor number,
    // as from error({}), reads as "(no message)".
    if (run.status != 0 && run.status != LUA_YIELD && lua_gettop(thread) > 0) {
        const char* message = lua_tostring(thread, -1);
        run.message = message != nullptr ? message : "(no message)";
    }
    lua_settop(m_State, top);
    return run;
}

void ScriptTestState::PushGlobal(const char* name) const {
    lua_pushstring(m_State, name);
    // The raw read skips metamethods on the globals table; a missing name gives nil.
    lua_rawget(m_State, LUA_GLOBALSINDEX);
}

int ScriptTestState::GlobalType(const char* name) const {
    PushGlobal(name);
    const int type = lua_type(m_State, -1);
    lua_pop(m_State, 1);
    return type;
}

double ScriptTestState::GlobalNumber(const char* name) const {
    PushGlobal(name);
    // Missing or non-numeric globals read as 0, and the string "12" reads as 12; GlobalType tells
    // these apart.
    const double value = lua_tonumber(m_State, -1);
    lua_pop(m_State, 1);
    return value;
}

std::string ScriptTestState::GlobalString(const char* name) const {
    PushGlobal(name);
    const char* text = lua_tostring(m_State, -1);
    // Copied before the pop, since Lua may free the string once it is off the stack.
    std::string value = text != nullptr ? text : "";
    lua_pop(m_State, 1);
    return value;
}

bool ScriptTestState::GlobalBool(const char* name) const {
    PushGlobal(name);
    // Lua truth applies: 0 and "" are true, while nil and false are not.
    const bool value = lua_toboolean(m_State, -1) != 0;
    lua_pop(m_State, 1);
    return value;
}

}  // namespace testsupport
