// Drives the framework's timer channel 0 through the performance-counter override, in ms.
#pragma once

#include <cstdint>

#include "framework/timer/vo_timer.h"
#include "platform/win32/perf_counter.h"

namespace testsupport {

// Replaces the performance counter with a value that moves only when a test sets it. The override
// must be in place before VoTimerInit, so the timer starts from zero; the destructor gives the
// real counter back, but leaves the timer initialised.
class ManualClock {
public:
    ManualClock() {
        win32::SetPerformanceCounterOverride(0);
        VoTimerInit(0);
    }
    ~ManualClock() { win32::SetPerformanceCounterOverride(std::nullopt); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void SetMs(uint64_t ms) {
        m_Ms = ms;
        win32::SetPerformanceCounterOverride(static_cast<LONGLONG>(ms) * (win32::kPerformanceFrequency / 1000));
    }
    void AdvanceMs(uint64_t ms) { SetMs(m_Ms + ms); }
    uint64_t Ms() const { return m_Ms; }

private:
    uint64_t m_Ms = 0;
};

}  // namespace testsupport
