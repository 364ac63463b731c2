// The standard library functions a script keeps, bounded where the library's own form is not:
// - unpack counts in 64 bits and refuses more results than the stack takes;
// - debug.getinfo refuses the '>' option (which reads the stack top as a function);
// - xpcall's message handler is not called once the run's budget is spent, so no handler (run
//   by the library with the hook off) outlives the budget's stop;
// - the functions that work in C in proportion to their input or result (string copies and
//   conversions, table moves, sorting, full collections) charge that work to the run's budget,
//   and table positions outside the int32 range, which the library would wrap, are refused;
// - collectgarbage refuses a step multiplier that makes one collector step unbounded.
#pragma once

#include <cstdint>

struct lua_State;

// Results one call may push: the C stack limit of the library.
inline constexpr int64_t kScriptMaxResults = 7900;
// The step multipliers collectgarbage("setstepmul") takes.
inline constexpr int64_t kScriptStepMulMin = 1;
inline constexpr int64_t kScriptStepMulMax = 1000;
// Heap bytes a full collection is charged one budget unit for.
inline constexpr int64_t kScriptCollectBytesPerUnit = 8;

// After the standard libraries are opened and trimmed.
void ScriptLibraryBounds_Install(lua_State* state);

// An optional integer argument as the library reads it (truncated toward zero; `def` when none
// or nil); NaN is refused, magnitudes past 2^53 are held at +-2^53.
int64_t ScriptLibrary_OptInteger(lua_State* state, int narg, int64_t def);
