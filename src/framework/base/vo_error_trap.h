// The error trap: the end of every fatal invariant failure.
#pragma once

#include <cstdint>

inline constexpr int32_t VO_TRAP_CLASS_GENERAL = 0;
inline constexpr int32_t VO_TRAP_CLASS_BLOCK_HEAP = 2;

// Prints the message (when not null) as a warning, calls the trap hook with (trap class,
// VoGetReturnAddress() - 8) and writes "VoErrorTrap: Stop.\n" to the debugger output. Under a
// debugger it breaks and repeats on every continue; otherwise the process aborts. A hook may
// throw, which is how tests observe a trap.
[[noreturn]] void VoErrorTrap(const char* message);
[[noreturn]] void VoErrorTrapClass(int32_t trapClass, const char* message);
// Formats the message (truncated to the printer's buffer) before trapping.
[[noreturn]] void VoErrorTrapf(int32_t trapClass, const char* format, ...) __attribute__((format(printf, 2, 3)));
