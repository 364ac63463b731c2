#include "game/script_globals.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "framework/base/vo_debug.h"
#include "game/script_mgr.h"
#include "game/script_statement.h"
#include "script/api/checked_number.h"

namespace {

// Every access runs inside a protected call: making the name's string or growing the globals
// table may fail for memory (a script can fill it), and an error outside a protected call would
// end the program. Globals are read and written raw, so a metatable a script put on the globals
// table runs no script code here.
struct GlobalAccess {
    void (*run)(lua_State*, void*);
    void* body;
};

int RunGlobalAccess(lua_State* state) {
    GlobalAccess* access = static_cast<GlobalAccess*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    access->run(state, access->body);
    return 0;
}

// Runs body(state) in a protected call on the manager's state; false without a manager or a
// name, and after an error, which is reported once per name.
template <typename Body>
bool AccessGlobal(const char* name, Body&& body) {
    lua_State* state = ScriptMgr_GetLuaState();
    if (state == nullptr || name == nullptr) return false;
    using BodyType = std::remove_reference_t<Body>;
    GlobalAccess access{[](lua_State* l, void* b) { (*static_cast<BodyType*>(b))(l); }, &body};
    const int status = lua_cpcall(state, RunGlobalAccess, &access);
    if (status == 0) return true;
    ScriptMgr* manager = ScriptMgr_Get();
    if (manager != nullptr && manager->TakeFirstReport(name))
        VoPrintfError("[ScriptMgr]Error(%d):%s (global %s; its default used)\n", status,
                 ScriptMgr_ErrorText(state, -1).c_str(), name);
    lua_pop(state, 1);
    return false;
}

void PushGlobal(lua_State* state, const char* name) {
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
}

template <typename PushValue>
void SetGlobal(const char* name, PushValue push) {
    AccessGlobal(name, [&](lua_State* state) {
        lua_pushstring(state, name);
        push(state);
        lua_rawset(state, LUA_GLOBALSINDEX);
    });
}

}  // namespace

int32_t GetScriptGlobalInt(const char* name) {
    lua_Integer value = 0;
    AccessGlobal(name, [&](lua_State* state) {
        PushGlobal(state, name);
        value = lua_tointeger(state, -1);
    });
    return static_cast<int32_t>(value);
}

float GetScriptGlobalNumber(const char* name) {
    lua_Number value = 0;
    AccessGlobal(name, [&](lua_State* state) {
        PushGlobal(state, name);
        value = lua_tonumber(state, -1);
    });
    return static_cast<float>(value);
}

bool GetScriptGlobalNumberRaw(const char* name, double* out) {
    bool isNumber = false;
    AccessGlobal(name, [&](lua_State* state) {
        PushGlobal(state, name);
        isNumber = lua_isnumber(state, -1) != 0;
        if (isNumber) *out = lua_tonumber(state, -1);
    });
    return isNumber;
}

float GetTuningNumber(const char* name) {
    return GetScriptGlobalNumberChecked(name, -FLT_MAX, FLT_MAX, 0.0f);
}

int32_t GetTuningInt(const char* name) {
    return GetScriptGlobalIntChecked(name, INT32_MIN, INT32_MAX, 0);
}

float GetScriptGlobalNumberChecked(const char* name, float min, float max, float fallback) {
    double value = 0.0;
    if (!GetScriptGlobalNumberRaw(name, &value)) return fallback;
    return CheckedFloat(value, min, max, fallback, {name});
}

int32_t GetScriptGlobalIntChecked(const char* name, int32_t min, int32_t max, int32_t fallback) {
    double value = 0.0;
    if (!GetScriptGlobalNumberRaw(name, &value)) return fallback;
    return CheckedInt(value, min, max, fallback, {name});
}

bool GetScriptGlobalString(const char* name, std::string* out) {
    bool isString = false;
    const char* type = nullptr;
    if (!AccessGlobal(name, [&](lua_State* state) {
            PushGlobal(state, name);
            if (lua_isstring(state, -1)) {
                size_t length = 0;
                const char* text = lua_tolstring(state, -1, &length);
                out->assign(text, length);
                isString = true;
            } else {
                type = luaL_typename(state, -1);
            }
        }))
        return false;
    if (isString) return true;
    // Inside a script call of the manager the argument error unwinds to that call, as the
    // library's own check raises it; this frame holds nothing to unwind.
    if (ScriptMgr_IsInProtectedCall()) {
        lua_State* state = ScriptMgr_GetLuaState();
        PushGlobal(state, name);
        luaL_checklstring(state, -1, nullptr);
    }
    VoPrintfError("[ScriptMgr]Error: bad argument %s (string expected, got %s)\n", name, type);
    return false;
}

bool GetScriptGlobalBool(const char* name) {
    bool value = false;
    AccessGlobal(name, [&](lua_State* state) {
        PushGlobal(state, name);
        value = lua_toboolean(state, -1) != 0;
    });
    return value;
}

bool IsScriptGlobalNil(const char* name) {
    bool nil = true;
    AccessGlobal(name, [&](lua_State* state) {
        PushGlobal(state, name);
        nil = lua_isnoneornil(state, -1);
    });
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
    SetGlobal(name, [value](lua_State* state) { lua_pushnumber(state, value); });
}

void SetScriptGlobalBool(const char* name, bool value) {
    SetGlobal(name, [value](lua_State* state) { lua_pushboolean(state, value ? 1 : 0); });
}

void SetScriptGlobalString(const char* name, const char* text) {
    // A null text stores nil.
    SetGlobal(name, [text](lua_State* state) { lua_pushstring(state, text); });
}

void SetScriptGlobalNil(const char* name) {
    SetGlobal(name, [](lua_State* state) { lua_pushnil(state); });
}
