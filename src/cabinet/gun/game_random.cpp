/*
 * Supplies random draws from two separate states, so a float draw does not shift the integer
 * sequence, plus small movement and angle helpers.
 */
#include "cabinet/gun/game_random.h"

#include <cmath>

#include "framework/base/vo_random.h"

namespace {

uint64_t g_GameFloatState = 0;
uint64_t g_GameIntState = 0;

}  // namespace

float GameRandFloat(float max) {
    float r = static_cast<float>(VoRandomStep(&g_GameFloatState)) * max * 0x1p-31f;
    // The top draws round up to max itself in single precision; keep the range half-open.
    return r >= max && max > 0.0f ? std::nextafter(max, 0.0f) : r;
}

int32_t GameRandInt(int32_t n) {
    // The step comes before the range check, so a call with n of 0 still advances the sequence.
    uint32_t v = VoRandomStep(&g_GameIntState);
    return n > 0 ? static_cast<int32_t>(v % static_cast<uint32_t>(n)) : 0;
}

uint64_t GameSetFloatSeed(uint32_t low, uint32_t high) {
    return VoRandomReplace(&g_GameFloatState, low, high);
}

uint64_t GameSetIntSeed(uint32_t low, uint32_t high) {
    return VoRandomReplace(&g_GameIntState, low, high);
}

float MoveToward(float value, float target, float step) {
    if (std::fabs(target - value) <= step) return target;
    return target > value ? value + step : value - step;
}

int16_t AngleDiff16(int32_t a, int32_t b) {
    // Unsigned subtraction wraps, and the low 16 bits give the short way round: 100 - 65500 yields
    // 136.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}
