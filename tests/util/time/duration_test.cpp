/*
 * Checks conversions, arithmetic and comparisons of durations in several units, then the clock
 * functions that read a replaceable wall clock. The clock test installs its own clock, steers its
 * success through a global flag, and has to hand nullptr to SetWallClock at the end, or the fake
 * would stay installed after the test.
 */
#include <gtest/gtest.h>

#include "util/time/duration.h"

namespace {

TEST(Durations, ConversionsToFinerUnits) {
    EXPECT_EQ(prj::nanoseconds(prj::microseconds(1)).count(), 1000);
    EXPECT_EQ(prj::microseconds(prj::milliseconds(1)).count(), 1000);
    EXPECT_EQ(prj::milliseconds(prj::seconds(1)).count(), 1000);
    EXPECT_EQ(prj::nanoseconds(prj::milliseconds(1)).count(), 1000000);
    EXPECT_EQ(prj::minutes(prj::hours(1)).count(), 60);
    EXPECT_EQ(prj::seconds(prj::minutes(1)).count(), 60);
    EXPECT_EQ(prj::seconds(prj::minutes(-2)).count(), -120);
    // 1.08e16 microseconds, far beyond 32 bits but well inside 64.
    EXPECT_EQ(prj::microseconds(prj::hours(3000000)).count(), 3000000LL * 3600 * 1000000);
    EXPECT_DOUBLE_EQ(prj::real_seconds(prj::microseconds(16000)).count(), 0.016);
    prj::microseconds assigned;
    EXPECT_EQ(assigned.count(), 0);
    assigned = prj::seconds(3);
    EXPECT_EQ(assigned.count(), 3000000);
    // The full unsigned 16-bit range must survive; read as signed, 65535 would turn into -1.
    EXPECT_EQ(prj::seconds(static_cast<uint16_t>(65535)).count(), 65535);
    EXPECT_EQ(prj::seconds(int32_t{-5}).count(), -5);
}

TEST(Durations, EqualityArithmeticAndApprox) {
    EXPECT_TRUE(prj::seconds(1) == prj::milliseconds(1000));
    EXPECT_TRUE(prj::milliseconds(1000) == prj::seconds(1));
    EXPECT_FALSE(prj::seconds(1) == prj::milliseconds(1001));
    EXPECT_TRUE(prj::hours(1) == prj::seconds(3600));
    prj::milliseconds m(5);
    m += prj::milliseconds(7);
    EXPECT_EQ(m.count(), 12);
    m *= 3;
    EXPECT_EQ(m.count(), 36);
    EXPECT_EQ((m * 2).count(), 72);
    EXPECT_DOUBLE_EQ(prj::abs(prj::real_seconds(-0.5)).count(), 0.5);
    EXPECT_TRUE(prj::approx_equal(0.016, 0.0160001, 0.001));
    EXPECT_FALSE(prj::approx_equal(0.016, 0.018, 0.001));
}

bool g_ClockWorks = true;
// Fills both outputs even when it reports failure, so a zero result proves that the caller looks
// at the return value.
bool FakeWallClock(int64_t* s, int32_t* ns) {
    *s = 4102444800LL + 61;  // 2100-01-01 00:01:01, past 2038
    *ns = 987654321;
    return g_ClockWorks;
}

TEST(Clocks, ReadTheInstalledWallClock) {
    prj::SetWallClock(FakeWallClock);
    // The 987654321 ns are cut to whole milliseconds, 987000 us. The next function drops the
    // fraction of a second entirely.
    EXPECT_EQ(prj::clock_now_microseconds().count(), (4102444800LL + 61) * 1000000 + 987000);
    EXPECT_EQ(prj::clock_time_microseconds().count(), (4102444800LL + 61) * 1000000);
    EXPECT_EQ(prj::clock_time_seconds().count(), 4102444800LL + 61);
    g_ClockWorks = false;
    EXPECT_EQ(prj::clock_now_microseconds().count(), 0);
    g_ClockWorks = true;
    prj::SetWallClock(nullptr);
    EXPECT_GT(prj::clock_time_seconds().count(), 1600000000);  // the host clock is back
}

}  // namespace
