#include "framework/timer/vo_timer.h"

#include <limits>

#include "framework/base/vo_debug.h"
#include "platform/win32/perf_counter.h"

namespace {

struct TimerChannel {
    uint64_t start;
    uint64_t frequency;
    bool held;
    uint64_t heldElapsed;
};

TimerChannel g_Channels[VO_TIMER_CHANNEL_COUNT] = {};

bool IsValidChannel(int32_t channel) {
    return channel >= 0 && channel < VO_TIMER_CHANNEL_COUNT;
}

uint64_t CounterNow() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart);
}

// value * multiplier / divisor without the 64-bit overflow of the product. Identical to the
// 64-bit formula wherever that product fits; a quotient too large for 64 bits saturates, and a
// zero divisor (a channel that was never initialised) gives 0 instead of a division fault.
uint64_t MulDiv(uint64_t value, uint64_t multiplier, uint64_t divisor) {
    if (divisor == 0) return 0;
    unsigned __int128 quotient = static_cast<unsigned __int128>(value) * multiplier / divisor;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    return quotient > kMax ? kMax : static_cast<uint64_t>(quotient);
}

}  // namespace

int32_t VoTimerInit(int32_t channel) {
    if (!IsValidChannel(channel)) return 0;
    TimerChannel& timer = g_Channels[channel];
    timer.start = 0;
    timer.heldElapsed = 0;
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency)) return 0;
    timer.frequency = static_cast<uint64_t>(frequency.QuadPart);
    LARGE_INTEGER start{};
    if (!QueryPerformanceCounter(&start)) return 0;
    timer.start = static_cast<uint64_t>(start.QuadPart);
    return 1;
}

void VoTimerRestart(int32_t channel) {
    if (!IsValidChannel(channel)) {
        VoPrintWarning("invalid ch");
        return;
    }
    g_Channels[channel].start = CounterNow();
    g_Channels[channel].heldElapsed = 0;
}

void VoTimerReset(int32_t channel) {
    if (IsValidChannel(channel)) g_Channels[channel].start = 0;
}

uint64_t VoTimerGetElapsedTicks(int32_t channel) {
    if (!IsValidChannel(channel)) return 0;
    const TimerChannel& timer = g_Channels[channel];
    return timer.held ? timer.heldElapsed : CounterNow() - timer.start;
}

uint64_t VoTimerGetFrequency(int32_t channel) {
    return IsValidChannel(channel) ? g_Channels[channel].frequency : 1;
}

// The conversions use the frequency VoTimerGetFrequency reports, so an invalid channel converts
// at 1 count per second rather than reading past the channel table.
uint64_t VoTimerTicksToUs(int32_t channel, uint64_t ticks) {
    return MulDiv(ticks, 1000000, VoTimerGetFrequency(channel));
}

uint64_t VoTimerTicksToMs(int32_t channel, uint64_t ticks) {
    return MulDiv(ticks, 1000, VoTimerGetFrequency(channel));
}

uint64_t VoTimerUsToTicks(int32_t channel, uint64_t microseconds) {
    return MulDiv(VoTimerGetFrequency(channel), microseconds, 1000000);
}

uint64_t VoTimerMsToTicks(int32_t channel, uint64_t milliseconds) {
    return MulDiv(VoTimerGetFrequency(channel), milliseconds, 1000);
}

uint64_t VoTimerDiff(uint64_t first, uint64_t second) {
    return second - first;
}

void VoTimerHold(int32_t channel, bool held) {
    if (!IsValidChannel(channel)) return;
    g_Channels[channel].held = held;
    g_Channels[channel].heldElapsed = 0;
}

bool VoTimerIsHeld(int32_t channel) {
    return IsValidChannel(channel) && g_Channels[channel].held;
}

void VoTimerAdvanceHeld(int32_t channel, uint64_t ticks) {
    if (VoTimerIsHeld(channel)) g_Channels[channel].heldElapsed += ticks;
}
