// The game's Lua interface: the bound functions and the numeric constants of the stage scripts.
#pragma once

struct lua_State;

// Stores the whole interface in the state's global table: every name a plain global (a C
// function without upvalues or a number), no module table and no metatable on the globals.
// Registering again leaves one value per name. The stack is left as it was; returns 1.
int RegisterScriptApi(lua_State* state);
