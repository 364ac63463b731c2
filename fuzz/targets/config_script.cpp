// Configuration scripts: the file run by the script manager's file runner as the start-up runs
// the configuration scripts, then every global the script left read back through the typed
// getters the game reads its tuning values with, and the table lookups the game evaluates
// (achievement targets, breakable tuning) on what the script defined.
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "fuzz_memory_file.h"
#include "fuzz_script_host.h"
#include "fuzz_target.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"

namespace fuzz_config_script {

// Globals read back per run; a script can make any number of them.
constexpr int kReadLimit = 64;

// The seeds cover plain values, nested tables, numbers at the edge of a conversion and a metatable
// on the globals that answers 0 for an absent name. The last one has a syntax error, so Lua
// compiles none of it and PARTIAL is never assigned.
std::vector<FuzzSeed> Seeds() {
    return {
        {"config.lua", FuzzBytes("-- Frame-time report threshold in microseconds.\n"
                                 "LONG_TIME_CONSUMING_THRESHOLD_RELEASE = 100000\n"
                                 "LONG_TIME_CONSUMING_AUTO_PAUSE = false\n"
                                 "AUTOPLAY_NORMAL_MOVE_SPEED = 24\n"
                                 "AUTOPLAY_NORMAL_MOVE_ACCURACY = 90.5\n"
                                 "PLAYER_ATTACK_SPHERE_CAST_RADIUS = 0.05\n"
                                 "PLAYER_NAME = 'P1'\n"
                                 "AchievementTargetNumber = { Kill = 100, Combo = '20' }\n"
                                 "COROUTINES = COROUTINES or {}\n"
                                 "function StartCoroutine(body) table.insert(COROUTINES, coroutine.create(body)) "
                                 "end\n")},
        {"tables.lua", FuzzBytes("Barrel = { Score = 300, Hp = { [1] = { [0] = 50, 60 }, [2] = { [0] = 80 } } }\n"
                                 "Crate = { Score = '12', Hp = {} }\n"
                                 "local base = 10\n"
                                 "for i = 1, 4 do _G['STAGE' .. i .. '_CLEAR_STATE'] = i % 2 end\n"
                                 "SCALE = base * 1.5e3\n"
                                 "HUGE = 1e300\n"
                                 "NEGATIVE = -2.7\n"
                                 "NUMERIC_TEXT = ' 0x10 '\n")},
        {"difficulty.lua", FuzzBytes("DIFFICULTY = {}\n"
                                     "for level = 0, 7 do\n"
                                     "  DIFFICULTY[level] = { rate = level / 7, life = 100 - level * 5 } end\n"
                                     "setmetatable(_G, { __index = function(t, k) return 0 end })\n"
                                     "return DIFFICULTY\n")},
        {"broken.lua", FuzzBytes("PARTIAL = 1\nfor = 2\n")},
    };
}

struct Host {
    Host() {
        // The outcome is kept rather than acted on, and Run returns early for every input if the
        // manager did not start.
        ready = fuzz_script_host::StartManager();
    }
    bool ready = false;
    FuzzMemoryFile file{"fuzz_config.lua"};
};

// One script manager serves the whole process; Run asks for a fresh Lua state per input instead.
Host& TheHost() {
    static Host host;
    return host;
}

// The first string-keyed globals, and of those the ones holding tables.
void ListGlobals(std::vector<std::string>* names, std::vector<std::string>* tables) {
    // Walks the global table with lua_next, which reads it raw, so a metatable set by the script
    // has no say. The order of the names is whatever the table gives.
    lua_State* state = ScriptMgr_GetLuaState();
    const int top = lua_gettop(state);
    lua_pushnil(state);
    // The limit is tested first, so lua_next is not called once 64 names are held. The walk then
    // stops with a key still on the stack, which the final lua_settop removes.
    while (static_cast<int>(names->size()) < kReadLimit && lua_next(state, LUA_GLOBALSINDEX) != 0) {
        // lua_tolstring turns a number key into a string in place, which would confuse the next
        // lua_next, so the key's type is checked first.
        if (lua_type(state, -2) == LUA_TSTRING) {
            size_t length = 0;
            const char* name = lua_tolstring(state, -2, &length);
            // The length keeps zero bytes inside a name, though the getters, given c_str(), see it
            // only up to the first one.
            names->emplace_back(name, length);
            if (lua_istable(state, -1)) tables->push_back(names->back());
        }
        // Drops the value and leaves the key, from which lua_next continues.
        lua_pop(state, 1);
    }
    lua_settop(state, top);
}

// Works on copied names after the walk has ended, so the getters and evaluated expressions are
// free to use the Lua stack and change globals. Each name goes through every getter whatever its
// type, which covers the mismatches too.
void ReadBack() {
    std::vector<std::string> names, tables;
    ListGlobals(&names, &tables);
    volatile double sink = 0.0;
    std::string text;
    for (const std::string& name : names) {
        sink = sink + GetScriptGlobalInt(name.c_str()) + GetScriptGlobalNumber(name.c_str());
        sink = sink + (GetScriptGlobalBool(name.c_str()) ? 1 : 0) + (IsScriptGlobalNil(name.c_str()) ? 1 : 0);
        if (GetScriptGlobalString(name.c_str(), &text)) sink = sink + static_cast<double>(text.size());
    }
    const int32_t none = 0;
    for (size_t i = 0; i < tables.size() && i < 4; ++i) {
        const std::string& table = tables[i];
        // Builds an expression from the name: "Barrel" gives "Barrel.Score", which is 300 in the
        // seed, and "Barrel.Hp[1][0]" below, which is 50. A table without Hp makes the second one
        // index nil, a Lua error, so the failing evaluation is covered as well.
        sink = sink + EvalScriptReturnValue((table + ".Score").c_str(), &none);
        sink = sink + EvalScriptReturnNumber((table + ".Hp[1][0]").c_str(), 100.0f);
        sink = sink + EvalScriptReturnValue((table + ".Kill").c_str(), &none);
    }
    sink = sink + GetScriptExParamNum() + GetExParamNumber(1) + (GetExParamBool(2) ? 1 : 0);
    (void)sink;
}

// The checks run in order, so the file is stored only once a fresh state exists, and no global
// passes from one input to the next. The globals are read back even if the script failed, since it
// may have set some before the error.
void Run(const uint8_t* data, size_t size) {
    Host& host = TheHost();
    if (!host.ready || !fuzz_script_host::FreshState() || !host.file.Store(data, size)) return;
    RunScriptFile(host.file.Path().c_str());
    ReadBack();
}

}  // namespace fuzz_config_script

VO_FUZZ_TARGET(config_script)
