#include "game/script_memory.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/app_exit.h"
#include "framework/base/vo_debug.h"
#include "game/script_budget.h"

namespace {

size_t g_MemoryLimit = kScriptMemoryLimit;

// Lua's allocator contract: nsize 0 frees, a null ptr comes with osize 0, and only growth may fail.
void* LimitedAlloc(void* data, void* ptr, size_t osize, size_t nsize) {
    ScriptMemoryAccount* account = static_cast<ScriptMemoryAccount*>(data);
    if (nsize == 0) {
        std::free(ptr);
        account->inUse -= osize;
        return nullptr;
    }
    if (nsize > osize && uint64_t{account->inUse} - osize + nsize > g_MemoryLimit) return nullptr;
    void* block = std::realloc(ptr, nsize);
    if (block == nullptr) return nullptr;
    account->inUse = account->inUse - osize + nsize;
    // What the caller fills or copies into the new bytes is work no instruction count sees.
    if (nsize > osize) ScriptBudget::ChargeAllocation(nsize - osize);
    return block;
}

// Every call the game makes into the state is protected, so this is a fault of the program: the
// library would call exit() next, and the destructors that runs meet threads still running.
int Panic(lua_State* state) {
    const char* message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
    VoPrintError("[ScriptMgr]Error: unprotected error in call to Lua API (%s); the program ends\n",
                 message != nullptr ? message : "no message");
    App_ExitAtOnce(kExitStatusScriptPanic);
}

// string.rep(s, n) with the library's argument conversions; the result is built by doubling in a
// block the collector owns, so an error on the way leaks nothing.
int BoundedRep(lua_State* state) {
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    // The count as given: the library's own conversion to int would wrap a large one.
    const lua_Number count = std::trunc(luaL_checknumber(state, 2));
    if (!(count >= 1) || length == 0) {
        lua_pushliteral(state, "");
        return 1;
    }
    const lua_Number bytes = static_cast<lua_Number>(length) * count;
    if (length > kScriptRepLimit || bytes > static_cast<lua_Number>(kScriptRepLimit))
        return luaL_error(state, "string.rep: a result of %f bytes is longer than the %f allowed", bytes,
                          static_cast<lua_Number>(kScriptRepLimit));
    const uint64_t total = uint64_t{length} * static_cast<uint64_t>(count);
    ScriptBudget::ChargeBytes(state, static_cast<int64_t>(total));
    char* block = static_cast<char*>(lua_newuserdata(state, static_cast<size_t>(total)));
    std::memcpy(block, text, length);
    uint64_t filled = length;
    while (filled < total) {
        const uint64_t step = filled < total - filled ? filled : total - filled;
        std::memcpy(block + filled, block, static_cast<size_t>(step));
        filled += step;
    }
    lua_pushlstring(state, block, static_cast<size_t>(total));
    return 1;
}

}  // namespace

void ScriptMemory_SetLimit(size_t bytes) {
    g_MemoryLimit = bytes;
}

size_t ScriptMemory_GetLimit() {
    return g_MemoryLimit;
}

lua_State* ScriptMemory_NewState(ScriptMemoryAccount* account) {
    lua_State* state = lua_newstate(LimitedAlloc, account);
    if (state != nullptr) lua_atpanic(state, Panic);
    return state;
}

void ScriptMemory_BoundStringLibrary(lua_State* state) {
    lua_getglobal(state, "string");
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, BoundedRep);
        lua_setfield(state, -2, "rep");
    }
    lua_pop(state, 1);
}
