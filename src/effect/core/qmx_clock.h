// The effect runtime's clocks over the performance counter: a 64-bit microsecond clock and a
// 32-bit tick clock with a conversion of tick differences to microseconds. Each reads the counter
// frequency at its initialisation, or on first use when nobody initialised it.
#pragma once

#include <cstdint>

// Reads the frequency of the microsecond clock; 1.
int32_t QmxInitClock();
int64_t QmxGetPerfCounter();
// counter * 1000000 / frequency, with the product kept exact in 128 bits.
int64_t QmxGetMicroseconds();

// Reads the frequency of the tick clock; 1.
int32_t QmxInitTickClock();
// The low 32 bits of the counter.
uint32_t QmxGetTickCount32();
// The unsigned 32-bit difference later - earlier in microseconds, computed in single precision.
int32_t QmxTicksToMicroseconds(uint32_t later, uint32_t earlier);
