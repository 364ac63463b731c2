// The script manager's bounds on memory: a limit on the whole state, whose allocator also charges
// the bytes it hands out to the running budget, and string.rep, whose library form repeats its
// copy loop once a character for as many characters as asked (an empty string as many times,
// doing nothing for ever), replaced by one that refuses an oversized result before it builds it.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

// Bytes one Lua state may hold: far beyond any valid script's needs.
inline constexpr size_t kScriptMemoryLimit = size_t{256} << 20;
// The longest result string.rep builds.
inline constexpr uint64_t kScriptRepLimit = uint64_t{64} << 20;

// The bytes every state may hold from now on (kScriptMemoryLimit until changed): a test fills a
// state to the brim with it.
void ScriptMemory_SetLimit(size_t bytes);
size_t ScriptMemory_GetLimit();

// What a state's allocator has handed out; it must outlive the state.
struct ScriptMemoryAccount {
    size_t inUse = 0;
};

// A new state whose allocations fail (a Lua "not enough memory" error) past the limit and are
// charged to the running budget (ScriptBudget::ChargeAllocation).
// Null when the state cannot be made.
lua_State* ScriptMemory_NewState(ScriptMemoryAccount* account);
// After the standard libraries: string.rep bounded by kScriptRepLimit.
void ScriptMemory_BoundStringLibrary(lua_State* state);
