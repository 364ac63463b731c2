// The framework's 64-bit random generator (used by the memory debug fill).
#pragma once

#include <cstdint>

// Next value: state = state * 6364136223846793005 + 1, high 32 bits with bit 31 cleared.
int32_t VoRandom();

// Test only: puts the state back to its program-start value 0.
void VoRandomResetForTest();
