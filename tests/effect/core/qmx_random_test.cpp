#include <gtest/gtest.h>

#include <set>

#include "effect/core/qmx_random.h"
#include "platform/win32/perf_counter.h"

namespace {

// The first steps after seeding 0, worked from the formula:
//   low = 0 ^ (AC897965 << 0) = AC897965, X = 00000000AC897965
//   (X ^ X<<1) << 2 = 1F59B8BAF << 2 = 7D66E2EBC;  (X ^ X>>1) >> 2 = FACDC5D7 >> 2 = 3EB37175
//   X ^ 7D66E2EBC ^ 3EB37175 = 7445426AC  ->  low 445426AC, high 7
// and the same way for the next steps (low AND 3 is 0 at each of them):
//   0A6E22AE (high 26), E2216B2B (high 184).
constexpr uint32_t kFirstWords[] = {0x445426ACu, 0x0A6E22AEu, 0xE2216B2Bu & 0x7FFFFFFFu};

TEST(QmxRandom, SequenceAfterSeedingZero) {
    QmxSetRandSeed(0);
    for (uint32_t expected : kFirstWords) EXPECT_EQ(static_cast<uint32_t>(QmxRandInt(0xFFFFFFFFu)), expected);
    QmxSetRandSeed(0);
    EXPECT_EQ(QmxRandInt(99), static_cast<int32_t>(0x445426ACu % 100));
    EXPECT_EQ(QmxGetRandState(), 0x445426ACu);
    EXPECT_FLOAT_EQ(QmxRandFloat(2.0f), static_cast<float>(0x0A6E22AEu) * 2.0f * 4.656612873e-10f);
}

TEST(QmxRandom, SeedingReportsThePreviousWordAndTheFlag) {
    QmxSeedRandom(1234);
    EXPECT_EQ(QmxIsRandSeeded(), 1);
    EXPECT_EQ(QmxSetRandSeed(77), 1234u);
    win32::SetPerformanceCounterOverride(123456789);
    QmxRandomize();
    EXPECT_EQ(QmxIsRandSeeded(), 0);
    // 123456789 counts at 10 MHz are 12345678 microseconds.
    EXPECT_EQ(QmxGetRandState(), 12345678u);
    win32::SetPerformanceCounterOverride(std::nullopt);
}

TEST(QmxRandom, RangesAndTheirDegenerateCases) {
    QmxSetRandSeed(0);
    EXPECT_EQ(QmxRandIntRange(5, 5), 5);
    EXPECT_EQ(QmxGetRandState(), 0u);  // did not advance
    for (int i = 0; i < 20; ++i) EXPECT_EQ(QmxRandInt(0), 0);
    EXPECT_NE(QmxGetRandState(), 0u);

    QmxSetRandSeed(0);
    EXPECT_EQ(QmxRandIntRange(10, 20), 10 + static_cast<int32_t>(0x445426ACu % 11));
    for (int i = 0; i < 200; ++i) {
        int32_t v = QmxRandIntRange(-3, 3);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 3);
        float f = QmxRandFloatRange(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
}

TEST(QmxNoiseTable, IsAPermutationStartingWithTheFixedEntries) {
    const int32_t head[16] = {6, 128, 80, 27, 174, 56, 0, 132, 28, 150, 163, 182, 148, 23, 60, 73};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(QmxTableRand(i), head[i]) << i;
        EXPECT_EQ(QmxTableByte(i + 256), head[i]) << i;
    }
    std::set<int32_t> seen;
    for (int i = 0; i < 256; ++i) seen.insert(QmxTableRand(i));
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
}

TEST(QmxNoiseTable, LookupsScaleAndRange) {
    EXPECT_FLOAT_EQ(QmxTableRandFloat(1), 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(QmxTableRandRange(4, 10.0f, 20.0f), 10.0f + 10.0f * (174 * 0.003921569f));
    struct Case {
        int32_t index;
        uint8_t lo, hi, result;
    };
    const Case cases[] = {
        {4, 9, 9, 9},  // lo == hi
        {4, 10, 19, 10 + 174 % 10},
        {1, 0, 255, 128},   // the whole byte range
        {1, 5, 4, 5},       // an empty range gives lo
        {-255, 0, 99, 28},  // the index is masked to 8 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(QmxTableRandByteRange(c.index, c.lo, c.hi), c.result) << c.index << " " << int(c.lo);
}

TEST(QmxNoiseTable, CursorsAdvanceBeforeReadingAndAreIndependent) {
    qmx::ResetNoiseCursors();
    EXPECT_EQ(QmxNextTableRand(), 128);
    EXPECT_EQ(QmxNextTableRand(), 80);
    EXPECT_FLOAT_EQ(QmxNextTableRandFloat(), 128 * 0.003921569f);
    for (int i = 3; i < 256; ++i) QmxNextTableRand();
    EXPECT_EQ(QmxNextTableRand(), 6);  // wrapped to entry 0
}

}  // namespace
