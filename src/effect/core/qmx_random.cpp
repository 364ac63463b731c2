#include "effect/core/qmx_random.h"

#include <array>

#include "effect/core/qmx_clock.h"

namespace {

uint32_t g_RandLow = 0;
uint32_t g_RandHigh = 0;
int32_t g_RandSeeded = 0;
uint8_t g_IntCursor = 0;
uint8_t g_FloatCursor = 0;

constexpr float kByteScale = 0.003921569f;                  // 1 / 255
constexpr float kWordScale = 4.656612873077392578125e-10f;  // 2^-31

// The table starts with these sixteen entries. The other 240 are the remaining byte values in
// ascending order, shuffled (Fisher-Yates from the last element down) by the MSVC-compatible LCG
// seeded with 1, so the table is fixed and a permutation of 0..255.
constexpr uint8_t kNoiseHead[16] = {6, 128, 80, 27, 174, 56, 0, 132, 28, 150, 163, 182, 148, 23, 60, 73};

constexpr std::array<uint8_t, 256> BuildNoiseTable() {
    std::array<uint8_t, 256> table{};
    bool used[256] = {};
    for (int i = 0; i < 16; ++i) {
        table[i] = kNoiseHead[i];
        used[kNoiseHead[i]] = true;
    }
    uint8_t rest[240] = {};
    int count = 0;
    for (int v = 0; v < 256; ++v)
        if (!used[v]) rest[count++] = static_cast<uint8_t>(v);
    uint32_t state = 1;
    for (int i = count - 1; i > 0; --i) {
        state = state * 214013u + 2531011u;
        int j = static_cast<int>((state >> 16 & 0x7FFF) % static_cast<uint32_t>(i + 1));
        uint8_t t = rest[i];
        rest[i] = rest[j];
        rest[j] = t;
    }
    for (int i = 0; i < count; ++i) table[16 + i] = rest[i];
    return table;
}

constexpr std::array<uint8_t, 256> kNoiseTable = BuildNoiseTable();

uint32_t Step() {
    uint64_t x = static_cast<uint64_t>(g_RandHigh) << 32 | g_RandLow;
    x ^= static_cast<uint32_t>(0xAC897965u << (g_RandLow & 3));
    x = x ^ ((x ^ (x << 1)) << 2) ^ ((x ^ (x >> 1)) >> 2);
    g_RandLow = static_cast<uint32_t>(x);
    g_RandHigh = static_cast<uint32_t>(x >> 32);
    return g_RandLow;
}

}  // namespace

namespace qmx {

const uint8_t* NoiseTable() {
    return kNoiseTable.data();
}

void ResetNoiseCursors() {
    g_IntCursor = 0;
    g_FloatCursor = 0;
}

}  // namespace qmx

uint32_t QmxSetRandSeed(uint32_t seed) {
    uint32_t previous = g_RandLow;
    g_RandLow = seed;
    g_RandHigh = 0;
    return previous;
}

uint32_t QmxSeedRandom(uint32_t seed) {
    g_RandSeeded = 1;
    return QmxSetRandSeed(seed);
}

uint32_t QmxRandomize() {
    g_RandSeeded = 0;
    return QmxSetRandSeed(static_cast<uint32_t>(QmxGetMicroseconds()));
}

int32_t QmxIsRandSeeded() {
    return g_RandSeeded;
}

uint32_t QmxGetRandState() {
    return g_RandLow;
}

int32_t QmxRandInt(uint32_t max) {
    uint64_t word = Step() & 0x7FFFFFFFu;
    return static_cast<int32_t>(word % (static_cast<uint64_t>(max) + 1));
}

float QmxRandFloat(float max) {
    return static_cast<float>(Step() & 0x7FFFFFFFu) * max * kWordScale;
}

int32_t QmxRandIntRange(int32_t lo, int32_t hi) {
    if (lo == hi) return lo;
    uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(QmxRandInt(span)));
}

float QmxRandFloatRange(float lo, float hi) {
    return lo + QmxRandFloat(hi - lo);
}

int32_t QmxTableRand(int32_t index) {
    return kNoiseTable[index & 255];
}

float QmxTableRandFloat(int32_t index) {
    return static_cast<float>(kNoiseTable[index & 255]) * kByteScale;
}

float QmxTableRandRange(int32_t index, float lo, float hi) {
    return lo + (hi - lo) * QmxTableRandFloat(index);
}

uint8_t QmxTableRandByteRange(int32_t index, uint8_t lo, uint8_t hi) {
    if (lo == hi) return lo;
    int32_t span = static_cast<int32_t>(hi) - lo + 1;
    // hi one below lo would divide by zero; such a range gives lo.
    if (span == 0) return lo;
    return static_cast<uint8_t>(lo + kNoiseTable[index & 255] % span);
}

int32_t QmxNextTableRand() {
    ++g_IntCursor;
    return kNoiseTable[g_IntCursor];
}

float QmxNextTableRandFloat() {
    ++g_FloatCursor;
    return static_cast<float>(kNoiseTable[g_FloatCursor]) * kByteScale;
}
