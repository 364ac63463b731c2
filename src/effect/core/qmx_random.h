// The effect runtime's random numbers: a 64-bit shift-xor generator with integer and float ranges,
// and a fixed 256-entry noise table (a permutation of 0..255) read by index or by two cursors.
#pragma once

#include <cstdint>

// Low word <- seed, high word <- 0; returns the previous low word.
uint32_t QmxSetRandSeed(uint32_t seed);
// Seeds as the caller asked (the seeded flag becomes 1).
uint32_t QmxSeedRandom(uint32_t seed);
// Seeds from the microsecond clock (the seeded flag becomes 0).
uint32_t QmxRandomize();
int32_t QmxIsRandSeeded();
uint32_t QmxGetRandState();

// One step each. QmxRandInt(max) lies in 0..max, with max read as unsigned (0xFFFFFFFF gives the
// step's 31-bit word itself).
int32_t QmxRandInt(uint32_t max);
float QmxRandFloat(float max);
// lo when lo == hi (the generator does not advance), else lo + QmxRandInt(hi - lo).
int32_t QmxRandIntRange(int32_t lo, int32_t hi);
float QmxRandFloatRange(float lo, float hi);

int32_t QmxTableRand(int32_t index);
float QmxTableRandFloat(int32_t index);
float QmxTableRandRange(int32_t index, float lo, float hi);
uint8_t QmxTableRandByteRange(int32_t index, uint8_t lo, uint8_t hi);
// Each advances its own 8-bit cursor, then reads the table there.
int32_t QmxNextTableRand();
float QmxNextTableRandFloat();

// The table lookup under the name the effect nodes use for it.
inline int32_t QmxTableByte(int32_t index) {
    return QmxTableRand(index);
}

namespace qmx {
// The noise table itself, and a reset of the two cursors to 0 (their state at start).
const uint8_t* NoiseTable();
void ResetNoiseCursors();
}  // namespace qmx
