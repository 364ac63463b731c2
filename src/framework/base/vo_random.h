// The framework's 64-bit random generator (used by the memory debug fill).
#pragma once

#include <cstdint>

// Next value: state = state * 6364136223846793005 + 1, high 32 bits with bit 31 cleared.
int32_t VoRandom();

// The same generator over a caller's own state: one step, and the value it yields.
inline uint32_t VoRandomStep(uint64_t* state) {
    *state = *state * 6364136223846793005ull + 1;
    return static_cast<uint32_t>(*state >> 32) & 0x7FFFFFFFu;
}
// Replaces a caller's state with (high << 32 | low); returns the previous state.
inline uint64_t VoRandomReplace(uint64_t* state, uint32_t low, uint32_t high) {
    uint64_t old = *state;
    *state = (static_cast<uint64_t>(high) << 32) | low;
    return old;
}

// Test only: puts the state back to its program-start value 0.
void VoRandomResetForTest();
