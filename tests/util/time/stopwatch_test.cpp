/*
 * Checks the stopwatch, the split of frame counts into minutes, seconds and hundredths, and the
 * conversions between 64-bit UTC seconds and calendar fields. The stopwatch tests run on a counter
 * moved by hand, so no real time passes and the results are exact. The fixture installs that
 * counter before each of its tests and afterwards gives the source back with nullptr, which keeps
 * the fake out of later tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "util/time/broken_down_time.h"
#include "util/time/stopwatch.h"

namespace {

// A counter the test moves by hand.
int64_t g_Ticks = 0;
bool g_CounterWorks = true;
bool FakeCounter(int64_t* ticks) {
    *ticks = g_Ticks;
    return g_CounterWorks;
}
bool FakeFrequency(int64_t* f) {
    *f = 4000000;  // 0.25 us per tick
    return g_CounterWorks;
}
const prj::PerformanceCounterSource kFake{FakeCounter, FakeFrequency};

class StopwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Ticks = 1000;
        g_CounterWorks = true;
        prj::SetPerformanceCounterSource(&kFake);
    }
    void TearDown() override { prj::SetPerformanceCounterSource(nullptr); }
};

TEST_F(StopwatchTest, ElapsedLapAndRestart) {
    prj::Stopwatch watch;
    EXPECT_EQ(watch.m_Start, 1000);
    EXPECT_DOUBLE_EQ(watch.m_Scale, 0.25);
    // 4000002 ticks are 1000000.5 us, so the extra half shows how the result is rounded.
    g_Ticks = 1000 + 4000002;
    EXPECT_EQ(watch.Elapsed(), 1000000);  // truncated
    // Lap returns the time so far and also starts a new measurement, which is why the 400 ticks
    // that follow read as 100 us and not as the sum.
    EXPECT_EQ(watch.Lap(), 1000000);
    g_Ticks += 400;
    EXPECT_EQ(watch.Elapsed(), 100);
    watch.Restart();
    EXPECT_EQ(watch.Elapsed(), 0);
    EXPECT_EQ(watch.ToMicroseconds(-8), -2);
    int64_t measured = -1;
    {
        // Writes the result only when its scope ends: 40 ticks make 10 us. The -1 before it would
        // remain if nothing were written.
        prj::ScopedStopwatch scoped(&measured);
        g_Ticks += 40;
    }
    EXPECT_EQ(measured, 10);
}

TEST_F(StopwatchTest, MissingCounterReadsZero) {
    g_CounterWorks = false;
    prj::Stopwatch watch;
    EXPECT_EQ(watch.m_Start, 0);
    EXPECT_EQ(watch.m_Scale, 0.0);
    g_CounterWorks = true;
    g_Ticks = 99999999;
    // The scale was fixed at zero when the watch was built without a counter, so this watch keeps
    // reading zero although the counter works again. A direct read recovers at once.
    EXPECT_EQ(watch.Elapsed(), 0);
    EXPECT_EQ(prj::ReadPerformanceCounter(), 99999999);
    g_CounterWorks = false;
    EXPECT_EQ(prj::ReadPerformanceCounter(), 0);
}

TEST(ElapsedTime, FramesClampsAndText) {
    struct Case {
        int32_t frames;
        int32_t m, s, h;
    };
    // Sixty frames make a second: 3725 frames are 62 seconds and 5 frames, and 5 * 100 / 60 is cut
    // to 8 hundredths. A negative count gives the highest time, 99:59.99. The conversion itself
    // does not cap 60 minutes; that is left to the clamp functions.
    const Case cases[] = {{3725, 1, 2, 8}, {0, 0, 0, 0}, {59, 0, 0, 98}, {-1, 99, 59, 99}, {216000, 60, 0, 0}};
    for (const Case& c : cases) {
        const prj::ElapsedTime t = prj::FramesToElapsedTime(c.frames);
        EXPECT_EQ(t.minutes, c.m) << c.frames;
        EXPECT_EQ(t.seconds, c.s) << c.frames;
        EXPECT_EQ(t.hundredths, c.h) << c.frames;
    }
    prj::ElapsedTime t{59, 59, 99};
    prj::ClampElapsedTime59(&t);
    EXPECT_EQ(t.minutes, 59);
    t = {60, 0, 0};
    prj::ClampElapsedTime59(&t);
    // Past the limit the whole time becomes the maximum, not just the minutes, since 59:00.00
    // would be less than times already reached.
    EXPECT_EQ(t.minutes, 59);
    EXPECT_EQ(t.seconds, 59);
    EXPECT_EQ(t.hundredths, 99);
    t = {99, 1, 2};
    prj::ClampElapsedTime99(&t);
    EXPECT_EQ(t.seconds, 1);
    t = {100, 1, 2};
    prj::ClampElapsedTime99(&t);
    EXPECT_EQ(t.minutes, 99);
    EXPECT_EQ(t.seconds, 59);
    EXPECT_EQ(prj::FormatElapsedTime({1, 2, 8}), "1:02.08");
    // Without minutes the seconds lose their leading zero, but the hundredths keep two digits.
    EXPECT_EQ(prj::FormatElapsedTime({0, 5, 7}), "5.07");
    EXPECT_EQ(prj::FormatElapsedTime({12, 34, 56}), "12:34.56");
}

TEST(UtcSeconds, BothDirections) {
    prj::UtcTime t{};
    t.tm_sec = 13;
    t.tm_min = 28;
    t.tm_hour = 7;
    t.tm_mday = 18;
    t.tm_mon = 6;
    t.tm_year = 106;
    EXPECT_EQ(prj::UtcTimeToSeconds(t), 1153207693);
    prj::UtcTime back;
    // Filled with a pattern so that a field the conversion forgets to write cannot pass as zero.
    std::memset(&back, 0x55, sizeof back);
    ASSERT_EQ(prj::SecondsToUtcTime(1153207693, &back), &back);
    EXPECT_EQ(back.tm_year, 106);
    EXPECT_EQ(back.tm_mon, 6);
    EXPECT_EQ(back.tm_mday, 18);
    EXPECT_EQ(back.tm_hour, 7);
    EXPECT_EQ(back.tm_min, 28);
    EXPECT_EQ(back.tm_sec, 13);
    EXPECT_EQ(back.tm_wday, 2);
    EXPECT_EQ(back.tm_yday, 198);
    EXPECT_EQ(back.tm_isdst, 0);
    EXPECT_EQ(prj::SecondsToUtcTime(0, nullptr), nullptr);

    // After 2038 the seconds keep all 64 bits.
    prj::UtcTime late{};
    late.tm_mday = 1;
    late.tm_year = 200;  // 2100-01-01
    EXPECT_EQ(prj::UtcTimeToSeconds(late), 4102444800LL);
    prj::UtcTime before{};
    before.tm_mday = 1;
    before.tm_year = 0;  // 1900-01-01
    // Times before 1970 are negative seconds.
    EXPECT_EQ(prj::UtcTimeToSeconds(before), -2208988800LL);
}

TEST(BrokenDownTime, Conversions) {
    std::tm tm;
    const int64_t zero = 0;
    ASSERT_EQ(prj::gmtime_r(&zero, &tm), &tm);
    EXPECT_EQ(tm.tm_year, 70);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 1);
    EXPECT_EQ(tm.tm_wday, 4);
    EXPECT_EQ(tm.tm_yday, 0);
    const int64_t when = 1153207693;
    ASSERT_EQ(prj::gmtime_r(&when, &tm), &tm);
    EXPECT_EQ(tm.tm_hour, 7);
    EXPECT_EQ(tm.tm_min, 28);
    EXPECT_EQ(tm.tm_sec, 13);
    EXPECT_EQ(prj::gmtime_r(&when, nullptr), nullptr);
    EXPECT_EQ(prj::gmtime_r(nullptr, &tm), nullptr);

    // The refused value leaves the output as it was.
    std::memset(&tm, 0x55, sizeof tm);
    // The year for this many seconds does not fit the int in tm_year, so the conversion has to
    // refuse it.
    const int64_t huge = INT64_MAX;
    EXPECT_EQ(prj::gmtime_r(&huge, &tm), nullptr);
    EXPECT_EQ(tm.tm_year, 0x55555555);
    // The _s forms take the output first and return an error number, zero for success, where the
    // _r forms return a pointer.
    EXPECT_NE(prj::gmtime_s(&tm, &huge), 0);
    EXPECT_NE(prj::gmtime_s(&tm, nullptr), 0);
    EXPECT_EQ(prj::gmtime_s(&tm, &when), 0);
    EXPECT_EQ(tm.tm_mday, 18);

    // Tests run with TZ=UTC, so local time equals UTC here.
    std::tm local;
    ASSERT_EQ(prj::localtime_r(&when, &local), &local);
    EXPECT_EQ(local.tm_hour, 7);
    EXPECT_EQ(prj::localtime_s(&local, &when), 0);
    EXPECT_EQ(local.tm_min, 28);
}

}  // namespace
