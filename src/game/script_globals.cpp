#include "game/script_globals.h"

#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "framework/base/vo_debug.h"
#include "game/script_mgr.h"
#include "game/script_statement.h"

namespace {

// Globals are read and written raw: a metatable a script put on the globals table cannot raise
// an error outside a protected call (that would end the program).
lua_State* PushGlobal(const char* name) {
    lua_State* state = ScriptMgr_GetLuaState();
    if (state == nullptr || name == nullptr) return nullptr;
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    return state;
}

lua_State* BeginSet(const char* name) {
    lua_State* state = ScriptMgr_GetLuaState();
    if (state == nullptr || name == nullptr) return nullptr;
    lua_pushstring(state, name);
    return state;
}

void EndSet(lua_State* state) {
    lua_rawset(state, LUA_GLOBALSINDEX);
}

}  // namespace

int32_t GetScriptGlobalInt(const char* name) {
    lua_State* state = PushGlobal(name);
    if (state == nullptr) return 0;
    const lua_Integer value = lua_tointeger(state, -1);
    lua_pop(state, 1);
    return static_cast<int32_t>(value);
}

float GetScriptGlobalNumber(const char* name) {
    lua_State* state = PushGlobal(name);
    if (state == nullptr) return 0.0f;
    const lua_Number value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return static_cast<float>(value);
}

bool GetScriptGlobalString(const char* name, std::string* out) {
    lua_State* state = PushGlobal(name);
    if (state == nullptr) return false;
    if (lua_isstring(state, -1)) {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        out->assign(text, length);
        lua_pop(state, 1);
        return true;
    }
    // Raising outside a protected call would end the program; this frame holds nothing to unwind.
    if (ScriptMgr_IsInProtectedCall()) luaL_checklstring(state, -1, nullptr);
    VoPrintf("[ScriptMgr]Error: bad argument %s (string expected, got %s)\n", name, luaL_typename(state, -1));
    lua_pop(state, 1);
    return false;
}

bool GetScriptGlobalBool(const char* name) {
    lua_State* state = PushGlobal(name);
    if (state == nullptr) return false;
    const bool value = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return value;
}

bool IsScriptGlobalNil(const char* name) {
    lua_State* state = PushGlobal(name);
    if (state == nullptr) return true;
    const bool nil = lua_isnoneornil(state, -1);
    lua_pop(state, 1);
    return nil;
}

int32_t GetScriptExParamNum() {
    return IsScriptGlobalNil("EX_PARAM_NUM") ? 0 : GetScriptGlobalInt("EX_PARAM_NUM");
}

namespace {

// Built as a string: no fixed buffer to outgrow, whatever the number.
std::string ExParamName(int32_t n) {
    return "EX_PARAM" + std::to_string(n);
}

}  // namespace

float GetExParamNumber(int32_t n) {
    return GetScriptGlobalNumber(ExParamName(n).c_str());
}

bool GetExParamBool(int32_t n) {
    return GetScriptGlobalBool(ExParamName(n).c_str());
}

namespace {

// Runs "RETURN_VALUE = <expression>"; false (RETURN_VALUE nil) when it yields nothing.
bool RunReturnValueStatement(const char* expression) {
    if (ScriptMgr_GetLuaState() == nullptr) return false;
    if (expression == nullptr) {
        VoPrintf("[ScriptMgr]EvalScriptReturnValue: no expression\n");
        return false;
    }
    char statement[SCRIPT_STATEMENT_SIZE];
    if (!ScriptStatement_Format(statement, "RETURN_VALUE = %s", expression)) return false;
    SetScriptGlobalNil("RETURN_VALUE");
    RunScriptStdString(statement);
    return !IsScriptGlobalNil("RETURN_VALUE");
}

}  // namespace

int32_t EvalScriptReturnValue(const char* expression, const int32_t* defaultValue) {
    const int32_t fallback = defaultValue != nullptr ? *defaultValue : 0;
    if (!RunReturnValueStatement(expression)) return fallback;
    return GetScriptGlobalInt("RETURN_VALUE");
}

float EvalScriptReturnNumber(const char* expression, float defaultValue) {
    if (!RunReturnValueStatement(expression)) return defaultValue;
    return GetScriptGlobalNumber("RETURN_VALUE");
}

void SetScriptGlobalInt(const char* name, int32_t value) {
    SetScriptGlobalNumber(name, value);
}

void SetScriptGlobalNumber(const char* name, double value) {
    lua_State* state = BeginSet(name);
    if (state == nullptr) return;
    lua_pushnumber(state, value);
    EndSet(state);
}

void SetScriptGlobalBool(const char* name, bool value) {
    lua_State* state = BeginSet(name);
    if (state == nullptr) return;
    lua_pushboolean(state, value ? 1 : 0);
    EndSet(state);
}

void SetScriptGlobalString(const char* name, const char* text) {
    lua_State* state = BeginSet(name);
    if (state == nullptr) return;
    lua_pushstring(state, text);  // null text stores nil
    EndSet(state);
}

void SetScriptGlobalNil(const char* name) {
    lua_State* state = BeginSet(name);
    if (state == nullptr) return;
    lua_pushnil(state);
    EndSet(state);
}
