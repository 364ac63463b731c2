// The game's Lua interface: the bound functions and the numeric constants of the stage scripts.
#pragma once

struct lua_State;

// Registers the interface on a new state, after the standard libraries. The bindings are not
// built yet: nothing is registered, so scripts see the standard libraries and the script
// manager's own globals only.
void RegisterScriptApi(lua_State* state);
