/*
 * Checks a timer with two channels, 0 and 1, against a performance counter that the fixture can
 * set to chosen values. Elapsed ticks are the counter minus the channel's start, which
 * initialising and restarting set to the current count and a reset sets to 0. The conversion tests
 * compare ticks, microseconds and milliseconds at sizes where a plain 64-bit product would
 * overflow. Channels outside the two get neutral answers, and channels not yet initialised convert
 * to 0.
 */
#include "framework/timer/vo_timer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/win32/perf_counter.h"
#include "support/framework/print_capture.h"

namespace {

constexpr uint64_t kFrequency = 10'000'000;  // the performance counter's
// In seconds, so days * kDay * kFrequency is a tick count.
constexpr uint64_t kDay = 86'400;

class VoTimer : public testing::Test {
protected:
    void SetCounter(LONGLONG count) { win32::SetPerformanceCounterOverride(count); }
    // The override outlives the fixture object, so it is removed here, even after a failed
    // assertion, to keep a fixed count out of later tests.
    void TearDown() override { win32::SetPerformanceCounterOverride(std::nullopt); }
};

TEST_F(VoTimer, ChannelsCountFromTheirOwnStart) {
    SetCounter(1000);
    ASSERT_EQ(VoTimer0Init(), 1);
    EXPECT_EQ(VoTimerGetFrequency(0), kFrequency);
    SetCounter(1500);
    ASSERT_EQ(VoTimerInit(1), 1);
    EXPECT_EQ(VoTimer1GetFrequency(), kFrequency);

    // Channel 0 started at 1000 and channel 1 at 1500, so at 4000 they show 3000 and 2500.
    SetCounter(4000);
    EXPECT_EQ(VoTimerGetElapsedTicks(0), 3000u);
    EXPECT_EQ(VoTimer0GetElapsedTicks(), 3000u);
    EXPECT_EQ(VoTimer1GetElapsedTicks(), 2500u);

    VoTimer1Restart();
    EXPECT_EQ(VoTimerGetElapsedTicks(1), 0u);
    EXPECT_EQ(VoTimerGetElapsedTicks(0), 3000u) << "channel 0 is untouched";

    VoTimerReset(0);
    EXPECT_EQ(VoTimerGetElapsedTicks(0), 4000u) << "a reset channel counts from 0";
    SetCounter(4100);
    VoTimer0Restart();
    SetCounter(4350);
    EXPECT_EQ(VoTimer0GetElapsedTicks(), 250u);
    // Channel 1 was last restarted at 4000 and is not affected by channel 0's reset and restart:
    // 4350 - 4000 = 350.
    EXPECT_EQ(VoTimer1GetElapsedTicks(), 350u);
}

TEST_F(VoTimer, InvalidChannelsAnswerNeutrally) {
    SetCounter(5000);
    ASSERT_EQ(VoTimerInit(0), 1);
    ASSERT_EQ(VoTimerInit(1), 1);
    // 2 is the first number past the valid channels, and -1 checks the lower bound of the signed
    // parameter.
    for (int32_t channel : {2, 3, 1000, -1}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(VoTimerInit(channel), 0);
        EXPECT_EQ(VoTimerGetFrequency(channel), 1u);
        EXPECT_EQ(VoTimerGetElapsedTicks(channel), 0u);

        // A new capture for each channel, so that the pieces compared below come from this pass
        // only. Reset stays silent on a bad channel while restart prints a message.
        testsupport::PrintCapture capture;
        VoTimerReset(channel);
        EXPECT_TRUE(capture.Pieces().empty());
        VoTimerRestart(channel);
        EXPECT_EQ(capture.Pieces(), (std::vector<std::string>{"00000000/", "invalid ch", "\n"}));
    }
    SetCounter(5200);
    EXPECT_EQ(VoTimerGetElapsedTicks(0), 200u) << "valid channels are untouched";
    EXPECT_EQ(VoTimerGetElapsedTicks(1), 200u);
}

TEST_F(VoTimer, ConversionsAreExactBeyondTheRangeOfA64BitProduct) {
    ASSERT_EQ(VoTimerInit(0), 1);
    ASSERT_EQ(VoTimerInit(1), 1);
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // The last tick count whose product with 1000000 still fits in 64 bits.
    constexpr uint64_t kLastNaiveTicks = kMax / 1'000'000;
    struct Case {
        const char* what;
        // The four conversions share one signature, so a single table can cover them all.
        uint64_t (*convert)(int32_t, uint64_t);
        uint64_t input;
        uint64_t expected;
    };
    // Results are cut, not rounded: 19 ticks are 1.9 microseconds and give 1. At 22 days there are
    // 19,008,000,000,000 ticks; times 1000000 that is about 1.9e19, above the 64-bit limit of
    // about 1.84e19, so a plain multiply and divide would go wrong.
    const Case cases[] = {
        {"ticks->us zero", VoTimerTicksToUs, 0, 0},
        {"ticks->us truncates", VoTimerTicksToUs, 19, 1},
        {"ticks->us one second", VoTimerTicksToUs, kFrequency, 1'000'000},
        {"ticks->us last naive", VoTimerTicksToUs, kLastNaiveTicks, kLastNaiveTicks * 1'000'000 / kFrequency},
        {"ticks->us 22 days", VoTimerTicksToUs, 22 * kDay * kFrequency, 22 * kDay * 1'000'000},
        {"ticks->us 1000 days", VoTimerTicksToUs, 1000 * kDay * kFrequency, 1000 * kDay * 1'000'000},
        {"ticks->ms truncates", VoTimerTicksToMs, 19'999, 1},
        {"ticks->ms 100 years", VoTimerTicksToMs, 36'500 * kDay * kFrequency, 36'500 * kDay * 1000},
        {"us->ticks", VoTimerUsToTicks, 3, 30},
        {"us->ticks last naive", VoTimerUsToTicks, kMax / kFrequency,
         kMax / kFrequency * kFrequency / 1'000'000},
        {"us->ticks 22 days", VoTimerUsToTicks, 22 * kDay * 1'000'000, 22 * kDay * kFrequency},
        {"ms->ticks", VoTimerMsToTicks, 16, 160'000},
        {"ms->ticks 100 years", VoTimerMsToTicks, 36'500 * kDay * 1000, 36'500 * kDay * kFrequency},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.convert(0, c.input), c.expected);
        EXPECT_EQ(c.convert(1, c.input), c.expected);
    }
    EXPECT_EQ(VoTimer0TicksToUs(22 * kDay * kFrequency), 22 * kDay * 1'000'000);
    EXPECT_EQ(VoTimer1UsToTicks(22 * kDay * 1'000'000), 22 * kDay * kFrequency);
    EXPECT_EQ(VoTimer0TicksToMs(kFrequency), 1000u);
    EXPECT_EQ(VoTimer1MsToTicks(1000), kFrequency);
}

// With a frequency of 1, a tick counts as a second: 3 ticks are 3000000 microseconds, and 3999
// milliseconds are cut to 3 ticks. A result too large for 64 bits becomes the maximum instead of
// wrapping.
TEST_F(VoTimer, InvalidChannelsConvertAtTheirFrequencyOfOneAndSaturate) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(VoTimerTicksToUs(2, 3), 3'000'000u);
    EXPECT_EQ(VoTimerTicksToMs(2, 3), 3000u);
    EXPECT_EQ(VoTimerUsToTicks(2, 3'999'999), 3u);
    EXPECT_EQ(VoTimerMsToTicks(2, 3999), 3u);
    EXPECT_EQ(VoTimerTicksToUs(2, kMax / 1000), kMax) << "too large for 64 bits";
}

TEST_F(VoTimer, RoundTripsLoseLessThanOneMicrosecond) {
    ASSERT_EQ(VoTimerInit(0), 1);
    constexpr uint64_t kTicksPerUs = kFrequency / 1'000'000;
    for (uint64_t ticks : {uint64_t{0}, uint64_t{9}, uint64_t{123'456'789}, 21 * kDay * kFrequency + 7,
                           5000 * kDay * kFrequency + 3}) {
        SCOPED_TRACE(ticks);
        // Ten ticks make a microsecond, so up to 9 are lost: 123456789 ticks become 12345678
        // microseconds and come back as 123456780.
        uint64_t back = VoTimerUsToTicks(0, VoTimerTicksToUs(0, ticks));
        EXPECT_LE(back, ticks);
        EXPECT_LT(ticks - back, kTicksPerUs);
        uint64_t us = ticks / kTicksPerUs;
        // The other direction loses nothing, because a whole microsecond is a whole number of
        // ticks.
        EXPECT_EQ(VoTimerTicksToUs(0, VoTimerUsToTicks(0, us)), us);
    }
}

// The "threadsafe" style runs the statement in a freshly started copy of this program, where
// no channel has been initialised yet.
TEST(VoTimerAtStart, UninitialisedChannelsConvertToZeroInsteadOfDividingByZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, 0 only when both channels still have frequency 0
    // and all four conversions gave 0.
    EXPECT_EXIT(
        {
            bool fresh = VoTimerGetFrequency(0) == 0 && VoTimerGetFrequency(1) == 0;
            bool zero = VoTimerTicksToUs(0, 12345) == 0 && VoTimerTicksToMs(1, 12345) == 0 &&
                        VoTimerUsToTicks(0, 7) == 0 && VoTimerMsToTicks(1, 7) == 0;
            std::_Exit(fresh && zero ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(VoTimerDiff, IsTheUnsignedDifference) {
    EXPECT_EQ(VoTimerDiff(3, 5), 2u);
    // The second argument minus the first, modulo 2^64: 3 - 5 wraps to the maximum minus 1.
    EXPECT_EQ(VoTimerDiff(5, 3), std::numeric_limits<uint64_t>::max() - 1);
}

}  // namespace
