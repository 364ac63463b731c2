// string.find, string.match, string.gmatch and string.gsub with the standard library's pattern
// language and results, on a matcher that bounds itself: its recursion (one level per optional,
// repeated or captured item being tried) stops at kScriptPatternDepth with "pattern too complex"
// instead of overflowing the C stack, and every step it takes is charged to the run's budget, so
// a pattern that backtracks without end is stopped like an endless loop.
#pragma once

#include <cstdint>

struct lua_State;

inline constexpr int32_t kScriptPatternDepth = 200;

// Replaces the four functions in the opened string library.
void ScriptPattern_Install(lua_State* state);
