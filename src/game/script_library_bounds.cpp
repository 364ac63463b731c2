#include "game/script_library_bounds.h"

#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "game/script_budget.h"

// Nothing here holds an object with a destructor: a Lua error unwinds these frames with longjmp.
namespace {

int64_t Objlen(lua_State* L, int index) {
    return static_cast<int64_t>(lua_objlen(L, index));
}

// The library function a wrapper stands in front of; called directly, so that it runs in the
// wrapper's frame and its errors name the function as the script called it.
int CallOriginal(lua_State* L) {
    const lua_CFunction original = lua_tocfunction(L, lua_upvalueindex(1));
    return original(L);
}

// Work in proportion to the strings made: charged once they are made (each is bounded by the
// memory limit), so that a loop of such calls is stopped.
int ChargeResults(lua_State* L) {
    const int results = CallOriginal(L);
    int64_t bytes = 0;
    for (int i = lua_gettop(L) - results + 1; i <= lua_gettop(L); ++i)
        if (lua_type(L, i) == LUA_TSTRING) bytes += Objlen(L, i);
    ScriptBudget::ChargeWork(L, results);
    ScriptBudget::ChargeBytes(L, bytes);
    return results;
}

// Work in proportion to the first argument's text: converting it (a plain scan), or compiling
// it (a unit a byte, the compiler's work on a byte being about an instruction's).
int ChargeFirstText(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) ScriptBudget::ChargeBytes(L, Objlen(L, 1));
    return CallOriginal(L);
}

int ChargeCompiledText(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) ScriptBudget::ChargeWork(L, Objlen(L, 1));
    return CallOriginal(L);
}

// A table position as the library's int conversion would take it, refused when that
// conversion would wrap it.
int64_t CheckPosition(lua_State* L, int narg, int64_t def) {
    const int64_t pos = ScriptLibrary_OptInteger(L, narg, def);
    if (pos < std::numeric_limits<int32_t>::min() || pos > std::numeric_limits<int32_t>::max())
        luaL_argerror(L, narg, "position out of range");
    return pos;
}

// table.insert and table.remove move every element from the position to the end by one: the
// position checked, the moves charged, then the library's function.
int ChargeMoves(lua_State* L, int64_t end) {
    const int64_t pos = CheckPosition(L, 2, end);
    ScriptBudget::ChargeWork(L, end - pos + 1);
    return CallOriginal(L);
}

int Insert(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    // Only the three-argument form moves anything.
    if (lua_gettop(L) != 3) return CallOriginal(L);
    return ChargeMoves(L, Objlen(L, 1) + 1);
}

int Remove(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    return ChargeMoves(L, Objlen(L, 1));
}

int Sort(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int64_t n = Objlen(L, 1);
    int64_t levels = 1;
    while ((int64_t{1} << levels) < n && levels < 62) ++levels;
    ScriptBudget::ChargeWork(L, n * levels);
    return CallOriginal(L);
}

int Concat(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int64_t first = CheckPosition(L, 3, 1);
    const int64_t last = CheckPosition(L, 4, Objlen(L, 1));
    if (last >= first) ScriptBudget::ChargeWork(L, last - first + 1);
    return ChargeResults(L);
}

// table.maxn walks every key, the hash part included, which no length shows beforehand.
int Maxn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Number max = 0;
    int64_t keys = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number v = lua_tonumber(L, -1);
            if (v > max) max = v;
        }
        if (++keys == 4096) {
            ScriptBudget::ChargeWork(L, keys);
            keys = 0;
        }
    }
    ScriptBudget::ChargeWork(L, keys);
    lua_pushnumber(L, max);
    return 1;
}

int Unpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int64_t first = ScriptLibrary_OptInteger(L, 2, 1);
    const int64_t last = lua_isnoneornil(L, 3) ? Objlen(L, 1) : ScriptLibrary_OptInteger(L, 3, 0);
    if (first > last) return 0;
    // Both within +-2^53: the count cannot overflow.
    const int64_t n = last - first + 1;
    if (n > kScriptMaxResults || lua_checkstack(L, static_cast<int>(n)) == 0)
        return luaL_error(L, "too many results to unpack");
    for (int64_t i = first; i <= last; ++i) {
        // By number, not by int: a position outside the int range names its own key.
        lua_pushnumber(L, static_cast<lua_Number>(i));
        lua_rawget(L, 1);
    }
    return static_cast<int>(n);
}

int GetInfo(lua_State* L) {
    const int options = lua_type(L, 1) == LUA_TTHREAD ? 3 : 2;
    const char* text = lua_tostring(L, options);
    if (text != nullptr && std::strchr(text, '>') != nullptr) return luaL_argerror(L, options, "invalid option");
    return CallOriginal(L);
}

// The handler xpcall installs in front of the script's: once the budget is spent the message
// goes through unchanged. The library runs a handler of an error raised by the budget's hook
// with the hook off, where nothing would stop a handler that loops.
int GuardHandler(lua_State* L) {
    if (ScriptBudget::IsSpent()) {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int Xpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, GuardHandler, 1);
    lua_replace(L, 2);
    lua_insert(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

int CollectGarbage(lua_State* L) {
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0) {
        const int64_t heapBytes = int64_t{lua_gc(L, LUA_GCCOUNT, 0)} * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
        ScriptBudget::ChargeWork(L, heapBytes / kScriptCollectBytesPerUnit);
    } else if (std::strcmp(option, "setstepmul") == 0) {
        const int64_t multiplier = ScriptLibrary_OptInteger(L, 2, 0);
        if (multiplier < kScriptStepMulMin || multiplier > kScriptStepMulMax)
            return luaL_error(L, "collectgarbage: a step multiplier of %d refused (%d..%d)",
                              static_cast<int>(multiplier < 0 ? -1 : multiplier > 1000000 ? 1000000 : multiplier),
                              static_cast<int>(kScriptStepMulMin), static_cast<int>(kScriptStepMulMax));
    }
    return CallOriginal(L);
}

// The library's table, or the globals for a null name.
void PushLibrary(lua_State* L, const char* library) {
    if (library != nullptr) {
        lua_getglobal(L, library);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
}

// Puts `wrapper`, with the library function of that name as its upvalue, in its place.
void Wrap(lua_State* L, const char* library, const char* name, lua_CFunction wrapper) {
    PushLibrary(L, library);
    lua_getfield(L, -1, name);
    if (lua_iscfunction(L, -1)) {
        lua_pushcclosure(L, wrapper, 1);
        lua_setfield(L, -2, name);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void Replace(lua_State* L, const char* library, const char* name, lua_CFunction function) {
    PushLibrary(L, library);
    lua_pushcfunction(L, function);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

}  // namespace

int64_t ScriptLibrary_OptInteger(lua_State* L, int narg, int64_t def) {
    if (lua_isnoneornil(L, narg)) return def;
    const lua_Number n = luaL_checknumber(L, narg);
    if (std::isnan(n)) luaL_argerror(L, narg, "number has no integer representation");
    constexpr lua_Number kLimit = 9007199254740992.0;
    if (n >= kLimit) return static_cast<int64_t>(kLimit);
    if (n <= -kLimit) return -static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(n);
}

void ScriptLibraryBounds_Install(lua_State* L) {
    Replace(L, nullptr, "unpack", Unpack);
    Replace(L, nullptr, "xpcall", Xpcall);
    Replace(L, "table", "maxn", Maxn);
    Wrap(L, nullptr, "collectgarbage", CollectGarbage);
    Wrap(L, nullptr, "loadstring", ChargeCompiledText);
    Wrap(L, nullptr, "tonumber", ChargeFirstText);
    Wrap(L, "debug", "getinfo", GetInfo);
    Wrap(L, "table", "insert", Insert);
    Wrap(L, "table", "remove", Remove);
    Wrap(L, "table", "sort", Sort);
    Wrap(L, "table", "concat", Concat);
    for (const char* name : {"sub", "upper", "lower", "reverse", "format", "char", "byte", "dump"})
        Wrap(L, "string", name, ChargeResults);
    Wrap(L, "os", "date", ChargeResults);
}
