// The performance counter: 10 MHz, monotonic.
#pragma once

#include <optional>

#include "platform/win32/win32_types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Milliseconds since an arbitrary start, wrapping at 2^32 (as GetTickCount).
DWORD GetTickCount();

namespace win32 {

inline constexpr LONGLONG kPerformanceFrequency = 10'000'000;

// Test seam: while set, QueryPerformanceCounter returns this count instead of the clock.
void SetPerformanceCounterOverride(std::optional<LONGLONG> count);

// Test seam: while set (and no override is set), every QueryPerformanceCounter call returns what
// the source gives, so a clock can advance on each read (busy-waits then end deterministically).
using PerformanceCounterSource = LONGLONG (*)();
void SetPerformanceCounterSource(PerformanceCounterSource source);

}  // namespace win32
