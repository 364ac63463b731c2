/*
 * Hands the Lua paths to the script runner one by one in table order, with no check between them.
 */
#include "game/config_scripts.h"

#include "game/script_mgr.h"

const char* const kConfigScripts[CONFIG_SCRIPT_COUNT] = {
    "fs/script/config.lua",     "fs/script/common.lua", "fs/script/bank.lua",
    "fs/script/difficulty.lua", "fs/script/score.lua",  "fs/script/event.lua",
};

void RunConfigScripts() {
    for (const char* path : kConfigScripts) RunScriptFile(path);
}
