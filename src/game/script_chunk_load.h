// Loading of Lua chunks as source text only. Lua 5.1's loader trusts precompiled chunks, and a
// crafted one can corrupt memory, so a chunk that starts with Lua's binary signature is refused.
// Both loaders push the compiled function (status 0) or an error message (a load status), and
// allocate nothing outside a protected call, so they may run at any time.
#pragma once

#include <cstdint>

struct lua_State;

// As luaL_loadfile, chunk name "@path" and a leading "#" line skipped, but text only.
int32_t ScriptChunk_LoadFile(lua_State* state, const char* path);
// As luaL_loadstring, but text only.
int32_t ScriptChunk_LoadString(lua_State* state, const char* text);

// Replaces the base library's loadstring and load with text-only forms that answer and fail as
// the originals do (a precompiled chunk fails like a syntax error).
void ScriptChunk_InstallTextLoaders(lua_State* state);
