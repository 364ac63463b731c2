#include "game/script_memory.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "framework/base/vo_debug.h"

namespace {

// Lua's allocator contract: nsize 0 frees, a null ptr comes with osize 0, and only growth may fail.
void* LimitedAlloc(void* data, void* ptr, size_t osize, size_t nsize) {
    ScriptMemoryAccount* account = static_cast<ScriptMemoryAccount*>(data);
    if (nsize == 0) {
        std::free(ptr);
        account->inUse -= osize;
        return nullptr;
    }
    if (nsize > osize && uint64_t{account->inUse} - osize + nsize > kScriptMemoryLimit) return nullptr;
    void* block = std::realloc(ptr, nsize);
    if (block != nullptr) account->inUse = account->inUse - osize + nsize;
    return block;
}

int Panic(lua_State* state) {
    const char* message = lua_tostring(state, -1);
    VoPrintError("[ScriptMgr]Error: unprotected error in call to Lua API (%s)\n",
                 message != nullptr ? message : "no message");
    return 0;
}

// string.rep(s, n) with the library's argument conversions; the result is built by doubling in a
// block the collector owns, so an error on the way leaks nothing.
int BoundedRep(lua_State* state) {
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    const int count = luaL_checkint(state, 2);
    if (count <= 0 || length == 0) {
        lua_pushliteral(state, "");
        return 1;
    }
    const uint64_t total = uint64_t{length} * static_cast<uint64_t>(count);
    if (length > kScriptRepLimit || total > kScriptRepLimit)
        return luaL_error(state, "string.rep: a result of %f bytes is longer than the %f allowed",
                          static_cast<lua_Number>(length) * count, static_cast<lua_Number>(kScriptRepLimit));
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
