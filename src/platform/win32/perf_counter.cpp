#include "platform/win32/perf_counter.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<bool> g_overridden{false};
std::atomic<LONGLONG> g_overrideCount{0};
std::atomic<win32::PerformanceCounterSource> g_source{nullptr};

LONGLONG MonotonicHundredNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<LONGLONG>(now.tv_sec) * win32::kPerformanceFrequency + now.tv_nsec / 100;
}

}  // namespace

namespace win32 {

void SetPerformanceCounterOverride(std::optional<LONGLONG> count) {
    g_overrideCount = count.value_or(0);
    g_overridden = count.has_value();
}

void SetPerformanceCounterSource(PerformanceCounterSource source) {
    g_source = source;
}

}  // namespace win32

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    if (g_overridden) {
        count->QuadPart = g_overrideCount.load();
    } else if (win32::PerformanceCounterSource source = g_source.load()) {
        count->QuadPart = source();
    } else {
        count->QuadPart = MonotonicHundredNanoseconds();
    }
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = win32::kPerformanceFrequency;
    return TRUE;
}

DWORD GetTickCount() {
    return static_cast<DWORD>(MonotonicHundredNanoseconds() / 10'000);
}
