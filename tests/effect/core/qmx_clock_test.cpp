#include <gtest/gtest.h>

#include "effect/core/qmx_clock.h"
#include "platform/win32/perf_counter.h"

namespace {

class CounterOverride {
public:
    explicit CounterOverride(int64_t count) { win32::SetPerformanceCounterOverride(count); }
    ~CounterOverride() { win32::SetPerformanceCounterOverride(std::nullopt); }
};

TEST(QmxClock, MicrosecondsFromTheCounterWithoutExplicitInitialisation) {
    struct Case {
        int64_t count;
        int64_t microseconds;
    };
    const Case cases[] = {
        {10, 1},
        {9, 0},
        {123456789, 12345678},
        // Beyond the point where count * 1000000 leaves 64 bits (about ten days at 10 MHz).
        {9223372036854775LL, 922337203685477LL},
        {9223372036854775807LL, 922337203685477580LL},
    };
    for (const Case& c : cases) {
        CounterOverride counter(c.count);
        EXPECT_EQ(QmxGetPerfCounter(), c.count);
        EXPECT_EQ(QmxGetMicroseconds(), c.microseconds) << c.count;
    }
    EXPECT_EQ(QmxInitClock(), 1);
}

TEST(QmxClock, TickDifferencesAcrossAWrap) {
    EXPECT_EQ(QmxInitTickClock(), 1);
    struct Case {
        uint32_t later, earlier;
        int32_t microseconds;
    };
    const Case cases[] = {
        {10, 0, 1}, {25, 5, 2}, {5, 0xFFFFFFFBu, 1}, {100, 0xFFFFFF9Cu, 20}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QmxTicksToMicroseconds(c.later, c.earlier), c.microseconds) << c.later << " " << c.earlier;
    CounterOverride counter(0x1234567890LL);
    EXPECT_EQ(QmxGetTickCount32(), 0x34567890u);
}

}  // namespace
