/*
 * Floats and integers draw from separate 64-bit states, so using one leaves the other's sequence
 * in place. KaMathSeed does not touch the integer state; KaMathResetRandom clears both.
 */
#include "scenegfx/math/ka_random.h"

#include "framework/base/vo_random.h"
#include "platform/win32/msvc_rand.h"

namespace {

uint64_t g_floatState = 0;
uint64_t g_intState = 0;

}  // namespace

float KaMathRandFloat(float max) {
    // The step yields 31 bits, so the signed cast stays non-negative; 0x7fffffff rounds to 2^31 as
    // a float, which makes r equal max.
    float f = static_cast<float>(static_cast<int32_t>(VoRandomStep(&g_floatState)));
    float r = f * max;
    r = r * 0x1p-31f;
    // Rounding can reach max itself; halve it to stay below.
    return r == max ? r * 0.5f : r;
}

int32_t KaMathRandInt(int32_t n) {
    uint32_t v = VoRandomStep(&g_intState);
    if (n == 0) return 0;
    // A negative n is at least 2^31 as unsigned, so v comes back unchanged.
    return static_cast<int32_t>(v % static_cast<uint32_t>(n));
}

uint64_t KaMathSetFloatSeed(uint32_t low, uint32_t high) { return VoRandomReplace(&g_floatState, low, high); }
uint64_t KaMathSetIntSeed(uint32_t low, uint32_t high) { return VoRandomReplace(&g_intState, low, high); }

float KaMathRandFloatCrt(float max) {
    return static_cast<float>(msvc::rand() % 30000) * max / 30000.0f;
}

void KaMathSeed(uint32_t value) {
    g_floatState = value;
    msvc::srand(value);
}

void KaMathResetRandom() {
    KaMathSeed(0);
    g_floatState = 0;
    g_intState = 0;
}
