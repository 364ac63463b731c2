// Installs the stage scripts' named constants into the script manager's current Lua state: the
// program's own groups and names, and the game-data lists (script_constant_data.h).
#pragma once

struct ScriptConstantLists;

// Nothing without a Lua state. Empty lists install the program's own groups alone.
void InstallScriptConstants(const ScriptConstantLists& lists);
