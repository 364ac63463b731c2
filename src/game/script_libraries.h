// The Lua libraries of the script manager's state: what stage and configuration scripts need and
// nothing that reaches the host. Base (without dofile, loadfile and newproxy; load and loadstring
// take source text only), string, table, math and coroutine; of os only time, clock, date and
// difftime; of debug traceback, getinfo and a getregistry that answers the threads the registry
// anchors. No io and no package library: require loads Lua text modules from fs/script/ only.
#pragma once

#include <cstddef>

struct lua_State;

// The folder require loads modules from, relative to the program folder as the configuration
// scripts are.
inline constexpr const char* kScriptModuleFolder = "fs/script/";

// Opens the libraries into a new state; raises a Lua error (out of memory) on failure, so it runs
// inside a protected call.
void ScriptLibraries_Open(lua_State* state);

// Whether require accepts the name: parts of letters, digits and '_' joined by single dots, at
// most 64 characters, so the file it names lies inside the module folder.
bool ScriptLibraries_IsModuleName(const char* name, size_t length);
