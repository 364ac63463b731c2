/*
 * Pins the exact output of the random functions from known states. The float and int functions
 * step separate 64-bit states, which outlive a single test, so the fixture resets them before and
 * after each one.
 */
#include "scenegfx/math/ka_random.h"

#include <gtest/gtest.h>

#include "platform/win32/msvc_rand.h"

namespace {

class KaRandomTest : public ::testing::Test {
protected:
    void SetUp() override { KaMathResetRandom(); }
    void TearDown() override { KaMathResetRandom(); }
};

// Expected values come from the 64-bit step state * 6364136223846793005 + 1 from state 0,
// worked out independently in single precision.
TEST_F(KaRandomTest, FloatSequenceFromAFreshState) {
    // The first step takes state 0 to 1, whose high word is 0. The second gives the high word
    // 1481765933, and dividing by 2^31 yields 0.690001.
    const float expected[] = {0.0f, 0.6900010108947754f, 0.5054184198379517f, 0.5914905667304993f,
                              0.554784893989563f};
    for (float e : expected) EXPECT_EQ(KaMathRandFloat(1.0f), e);
    KaMathResetRandom();
    const float scaled[] = {0.0f, 6.900010108947754f, 5.0541839599609375f};
    for (float e : scaled) EXPECT_EQ(KaMathRandFloat(10.0f), e);
}

TEST_F(KaRandomTest, IntSequenceFromAFreshStateIsIndependentOfTheFloatOne) {
    EXPECT_EQ(KaMathRandFloat(1.0f), 0.0f);
    EXPECT_EQ(KaMathRandFloat(1.0f), 0.6900010108947754f);
    // The result is the high word modulo the range: 1481765933 % 1000 = 933. The earlier float
    // draws must not shift this sequence.
    const int32_t expected[] = {0, 933, 743, 262, 529};
    for (int32_t e : expected) EXPECT_EQ(KaMathRandInt(1000), e);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(KaMathRandInt(1), 0);
}

TEST_F(KaRandomTest, ZeroRangeReturnsZeroAndStillSteps) {
    EXPECT_EQ(KaMathRandInt(0), 0);
    EXPECT_EQ(KaMathRandInt(0), 0);
    // 743 is the third value of the sequence, so both zero-range calls advanced the state.
    EXPECT_EQ(KaMathRandInt(1000), 743);
}

TEST_F(KaRandomTest, SeedsReplaceTheStateAndReturnThePreviousOne) {
    KaMathRandInt(10);
    EXPECT_EQ(KaMathSetIntSeed(0, 0), 1u);
    EXPECT_EQ(KaMathRandInt(1000), 0);
    // The low word comes first and the high word second, as the value read back next shows.
    EXPECT_EQ(KaMathSetIntSeed(0x89ABCDEFu, 0x01234567u), 1u);
    EXPECT_EQ(KaMathSetIntSeed(0, 0), 0x0123456789ABCDEFull);
    EXPECT_EQ(KaMathSetFloatSeed(5, 0), 0u);
    EXPECT_EQ(KaMathSetFloatSeed(0, 0), 5u);
}

TEST_F(KaRandomTest, AResultRoundingUpToMaxIsHalved) {
    // The next state's high word is 0x7fffffff, which converts to 2^31 as a float.
    KaMathSetFloatSeed(0x345db2dfu, 0x5a7e10d9u);
    // The ratio would be exactly 1, which equals the maximum, so halving keeps the result below
    // it.
    EXPECT_EQ(KaMathRandFloat(1.0f), 0.5f);
}

TEST_F(KaRandomTest, SeedSetsTheFloatStateAndTheRuntimeGenerator) {
    KaMathSeed(1);
    msvc::srand(1);
    const int32_t crt = msvc::rand();
    // The rand call above advanced the runtime generator, so it has to be seeded again before the
    // comparison.
    KaMathSeed(1);
    EXPECT_EQ(KaMathRandFloatCrt(30000.0f), static_cast<float>(crt % 30000));
    // One draw from state 0 leaves state 1, the same state KaMathSeed(1) sets, so the draws that
    // follow must agree.
    KaMathSetFloatSeed(0, 0);
    KaMathRandFloat(1.0f);
    const float fromOne = KaMathRandFloat(1.0f);
    KaMathSeed(1);
    EXPECT_EQ(KaMathRandFloat(1.0f), fromOne);
    KaMathResetRandom();
    EXPECT_EQ(KaMathRandFloat(1.0f), 0.0f);
}

}  // namespace
