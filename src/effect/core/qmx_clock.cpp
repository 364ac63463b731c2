#include "effect/core/qmx_clock.h"

#include <limits>

#include "effect/core/qmx_math.h"
#include "platform/win32/perf_counter.h"

namespace {

int64_t g_MicrosecondFrequency = 0;
int64_t g_TickFrequency = 0;

int64_t ReadFrequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

}  // namespace

int32_t QmxInitClock() {
    g_MicrosecondFrequency = ReadFrequency();
    return 1;
}

int64_t QmxGetPerfCounter() {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

int64_t QmxGetMicroseconds() {
    // The start-up never initialises this clock: a zero frequency would divide by zero.
    if (g_MicrosecondFrequency == 0) QmxInitClock();
    if (g_MicrosecondFrequency == 0) return 0;
    __int128 quotient = static_cast<__int128>(QmxGetPerfCounter()) * 1000000 / g_MicrosecondFrequency;
    if (quotient > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (quotient < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(quotient);
}

int32_t QmxInitTickClock() {
    g_TickFrequency = ReadFrequency();
    return 1;
}

uint32_t QmxGetTickCount32() {
    return static_cast<uint32_t>(QmxGetPerfCounter());
}

int32_t QmxTicksToMicroseconds(uint32_t later, uint32_t earlier) {
    if (g_TickFrequency == 0) QmxInitTickClock();
    if (g_TickFrequency == 0) return 0;
    float ticks = static_cast<float>(later - earlier);
    return qmx::TruncateToInt32(ticks * 1000.0f * 1000.0f / static_cast<float>(g_TickFrequency));
}
