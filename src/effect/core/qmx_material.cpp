#include "effect/core/qmx_material.h"

#include <initializer_list>

#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"

namespace {

constexpr int kAlpha = 24;
constexpr int kRed = 16;
constexpr int kGreen = 8;
constexpr int kBlue = 0;

int32_t Channel(uint32_t color, int shift) {
    return static_cast<int32_t>(color >> shift & 0xFFu);
}

uint32_t Place(int32_t value, int shift) {
    return (static_cast<uint32_t>(value) & 0xFFu) << shift;
}

// Applies f to the four channels pairwise.
template <typename F>
uint32_t PerChannel(uint32_t a, uint32_t b, F f) {
    uint32_t result = 0;
    for (int shift : {kAlpha, kRed, kGreen, kBlue})
        result |= Place(f(Channel(a, shift), Channel(b, shift)), shift);
    return result;
}

int32_t Truncate(float value) {
    return qmx::TruncateToInt32(value);
}

}  // namespace

uint32_t QmxLerpColor(uint32_t a, uint32_t b, float t) {
    return PerChannel(a, b, [t](int32_t x, int32_t y) {
        return Truncate(QmxLerp(static_cast<float>(x), static_cast<float>(y), t));
    });
}

uint32_t QmxBlendColor(uint32_t a, uint32_t b, int32_t mode) {
    switch (mode) {
        case 0:
            return b;
        case 1:
            return PerChannel(a, b, [](int32_t x, int32_t y) { return x + y > 255 ? 255 : x + y; });
        case 2:
            return PerChannel(a, b, [](int32_t x, int32_t y) { return x - y < 0 ? 0 : x - y; });
        case 3:
            return PerChannel(a, b, [](int32_t x, int32_t y) { return (x + y) / 2; });
        case 4:
            return PerChannel(a, b, [](int32_t x, int32_t y) { return x * y / 255; });
        case 5:
            return a;
        case 6:
            return (b & 0xFF000000u) | (a & 0x00FFFFFFu);
        case 7:
            return (a & 0xFF000000u) | (b & 0x00FFFFFFu);
        default:
            return 0xFFFFFFFFu;
    }
}

uint32_t QmxRandomColor(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    // The draw order is part of the result for a seeded generator.
    for (int shift : {kRed, kGreen, kBlue, kAlpha})
        result |= Place(QmxRandIntRange(Channel(a, shift), Channel(b, shift)), shift);
    return result;
}

uint32_t QmxWaveColor(uint32_t a, uint32_t b, int32_t angle) {
    float s = QmxSinAngle(angle);
    return PerChannel(a, b, [s](int32_t x, int32_t y) {
        return Truncate(static_cast<float>(y - x) * 0.5f * s + static_cast<float>(x + y) * 0.5f);
    });
}
