// Installs the stage scripts' named constants into the script manager's current Lua state: the
// fixed groups always, the game-data lists from a manifest when one is given.
#pragma once

struct ScriptConstantManifest;

// Nothing without a Lua state. A null manifest installs the fixed groups alone.
void InstallScriptConstants(const ScriptConstantManifest* manifest);
