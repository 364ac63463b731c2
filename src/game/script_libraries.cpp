#include "game/script_libraries.h"

#include <initializer_list>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "game/script_chunk_load.h"
#include "game/script_library_bounds.h"
#include "game/script_pattern.h"

namespace {

constexpr size_t kModuleNameLimit = 64;
// Marks a module whose chunk is running, so that a module requiring itself fails instead of
// recursing.
const char kLoadingSentinel = 0;

void OpenLibrary(lua_State* state, lua_CFunction open, const char* name) {
    lua_pushcfunction(state, open);
    lua_pushstring(state, name);
    lua_call(state, 1, 0);
}

void ClearGlobal(lua_State* state, const char* name) {
    lua_pushnil(state);
    lua_setglobal(state, name);
}

// Replaces the library `name` (its global and its entry in the registry's loaded table) by a
// table of the listed functions of the opened one.
void KeepOnly(lua_State* state, const char* name, std::initializer_list<const char*> functions) {
    lua_getglobal(state, name);
    lua_newtable(state);
    for (const char* function : functions) {
        lua_getfield(state, -2, function);
        lua_setfield(state, -2, function);
    }
    lua_remove(state, -2);
    lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(state, -2);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
    lua_setglobal(state, name);
}

// debug.getregistry: the threads the registry anchors (the stage thread among them), in a table
// of its own. The registry itself stays out of reach: it holds the interface's own tables and
// the manager's anchor of the stage thread.
int RegistryThreads(lua_State* state) {
    lua_newtable(state);
    lua_pushnil(state);
    while (lua_next(state, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(state, -1) == LUA_TTHREAD) {
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, -4);
        } else {
            lua_pop(state, 1);
        }
    }
    return 1;
}

// require(name): the loaded module, or the Lua text file <module folder>/<name with dots as
// slashes>.lua run once with the name as its argument.
int Require(lua_State* state) {
    size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    if (!ScriptLibraries_IsModuleName(name, length))
        return luaL_error(state, "require: module name '%s' refused (only Lua modules of %s load)", name,
                          kScriptModuleFolder);
    lua_settop(state, 1);
    lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(state, 2, name);
    if (lua_touserdata(state, -1) == &kLoadingSentinel)
        return luaL_error(state, "loop or previous error loading module '%s'", name);
    if (lua_toboolean(state, -1)) return 1;
    lua_pop(state, 1);
    // The path as a Lua string: an error raised below unwinds past this frame, which therefore
    // holds no object with a destructor.
    lua_pushstring(state, kScriptModuleFolder);
    luaL_gsub(state, name, ".", "/");
    lua_pushliteral(state, ".lua");
    lua_concat(state, 3);
    const char* path = lua_tostring(state, 3);
    const int32_t status = ScriptChunk_LoadFile(state, path);
    if (status == LUA_ERRFILE)
        return luaL_error(state, "module '%s' not found: no file '%s' (only Lua modules of %s load)", name, path,
                          kScriptModuleFolder);
    if (status != 0)
        return luaL_error(state, "error loading module '%s' from file '%s': %s", name, path, lua_tostring(state, -1));
    lua_pushlightuserdata(state, const_cast<char*>(&kLoadingSentinel));
    lua_setfield(state, 2, name);
    lua_pushstring(state, name);
    lua_call(state, 1, 1);
    if (!lua_isnil(state, -1)) lua_setfield(state, 2, name);
    lua_getfield(state, 2, name);
    if (lua_touserdata(state, -1) == &kLoadingSentinel) {
        lua_pushboolean(state, 1);
        lua_pushvalue(state, -1);
        lua_setfield(state, 2, name);
    }
    return 1;
}

}  // namespace

bool ScriptLibraries_IsModuleName(const char* name, size_t length) {
    if (name == nullptr || length == 0 || length > kModuleNameLimit) return false;
    bool partStart = true;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == '.') {
            if (partStart) return false;
            partStart = true;
            continue;
        }
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return false;
        partStart = false;
    }
    return !partStart;
}

void ScriptLibraries_Open(lua_State* state) {
    OpenLibrary(state, luaopen_base, "");
    OpenLibrary(state, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(state, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(state, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(state, luaopen_os, LUA_OSLIBNAME);
    OpenLibrary(state, luaopen_debug, LUA_DBLIBNAME);
    KeepOnly(state, LUA_OSLIBNAME, {"time", "clock", "date", "difftime"});
    KeepOnly(state, LUA_DBLIBNAME, {"traceback", "getinfo"});
    lua_getglobal(state, LUA_DBLIBNAME);
    lua_pushcfunction(state, RegistryThreads);
    lua_setfield(state, -2, "getregistry");
    lua_pop(state, 1);
    ClearGlobal(state, "dofile");
    ClearGlobal(state, "loadfile");
    // The one way to a userdata with a finalizer, and finalizers run with hooks off, out of the
    // instruction budget's reach.
    ClearGlobal(state, "newproxy");
    ScriptChunk_InstallTextLoaders(state);
    lua_register(state, "require", Require);
    ScriptPattern_Install(state);
    ScriptLibraryBounds_Install(state);
}
