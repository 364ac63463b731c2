// The game's own random pair and small shared helpers that live with the gun manager. Each
// generator steps a 64-bit state by x = x * 6364136223846793005 + 1 and uses the high 32 bits
// with the top bit cleared; both states start at 0.
#pragma once

#include <cstdint>

// [0, max) for positive max.
float GameRandFloat(float max);
// [0, n); 0 for n <= 0 (the state still steps).
int32_t GameRandInt(int32_t n);
// Replace a state with (high << 32 | low); return the previous state.
uint64_t GameSetFloatSeed(uint32_t low, uint32_t high);
uint64_t GameSetIntSeed(uint32_t low, uint32_t high);

// The target when |target - value| is at most step, else value moved by step toward it.
float MoveToward(float value, float target, float step);
inline float MoveToward(float value, float step) {
    return MoveToward(value, 0.0f, step);
}
// a - b as a signed 16-bit angle (65536 units per turn).
int16_t AngleDiff16(int32_t a, int32_t b);
