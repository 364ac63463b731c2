// The scene graphics layer's two random generators (float and integer), each a 64-bit linear
// congruential state: state = state * 6364136223846793005 + 1. Both states are 0 at start; the
// game seeds them to replay exact sequences.
#pragma once

#include <cstdint>

// [0, max) for positive max.
float KaMathRandFloat(float max);
// (high word & 0x7fffffff) mod n; 0 for n = 0 (the state still steps).
int32_t KaMathRandInt(int32_t n);
// Replace a state; return the previous one.
uint64_t KaMathSetFloatSeed(uint32_t low, uint32_t high);
uint64_t KaMathSetIntSeed(uint32_t low, uint32_t high);
// (C runtime rand() mod 30000) * max / 30000.
float KaMathRandFloatCrt(float max);
// Float state := value, and the C runtime generator seeded with value.
void KaMathSeed(uint32_t value);
void KaMathResetRandom();
