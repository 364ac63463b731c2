/*
 * Measures elapsed microseconds from a replaceable tick counter, and separately turns frame counts
 * into minutes, seconds and hundredths and calendar records into seconds. A stopwatch takes its
 * scale once, at construction, so the counter source should not change while it is in use.
 */
#include "util/time/stopwatch.h"

#include <sstream>
#include <iomanip>

#include "util/time/broken_down_time.h"
#include "util/time/date_time.h"

namespace prj {

namespace {

constexpr int64_t kHostFrequency = 10000000;

bool host_counter(int64_t* ticks) {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    *ticks = static_cast<int64_t>(ts.tv_sec) * kHostFrequency + ts.tv_nsec / 100;
    return true;
}

bool host_frequency(int64_t* ticks_per_second) {
    *ticks_per_second = kHostFrequency;
    return true;
}

constexpr PerformanceCounterSource kHostSource{host_counter, host_frequency};
const PerformanceCounterSource* g_CounterSource = &kHostSource;

}  // namespace

void SetPerformanceCounterSource(const PerformanceCounterSource* source) {
    g_CounterSource = source != nullptr ? source : &kHostSource;
}

int64_t ReadPerformanceCounter() {
    int64_t ticks = 0;
    return g_CounterSource->counter(&ticks) ? ticks : 0;
}

Stopwatch::Stopwatch() : m_Start(ReadPerformanceCounter()), m_Scale(0.0) {
    int64_t frequency = 0;
    // At 10 MHz the scale is 0.1, so 25 ticks are 2.5 and are reported as 2 microseconds.
    if (g_CounterSource->frequency(&frequency) && frequency > 0) m_Scale = 1000000.0 / static_cast<double>(frequency);
}

void Stopwatch::Restart() {
    m_Start = ReadPerformanceCounter();
}

int64_t Stopwatch::Elapsed() const {
    return ToMicroseconds(ReadPerformanceCounter() - m_Start);
}

int64_t Stopwatch::Lap() {
    // A single reading ends one lap and starts the next, so no ticks are lost between them.
    const int64_t now = ReadPerformanceCounter();
    const int64_t elapsed = ToMicroseconds(now - m_Start);
    m_Start = now;
    return elapsed;
}

int64_t Stopwatch::ToMicroseconds(int64_t ticks) const {
    return static_cast<int64_t>(static_cast<double>(ticks) * m_Scale);
}

ElapsedTime FramesToElapsedTime(int32_t frames) {
    if (frames < 0) return {99, 59, 99};
    const int32_t q = frames / 60, r = frames % 60;
    // 3725 frames are 62 s and 5 frames, giving {1, 2, 8}, as 5 * 100 / 60 truncates to 8.
    return {q / 60, q % 60, r * 100 / 60};
}

void ClampElapsedTime99(ElapsedTime* time) {
    if (time->minutes >= 100) *time = {99, 59, 99};
}

void ClampElapsedTime59(ElapsedTime* time) {
    if (time->minutes >= 60) *time = {59, 59, 99};
}

std::string FormatElapsedTime(const ElapsedTime& time) {
    std::ostringstream out;
    out << std::setfill('0');
    // The width applies only to the next output, so seconds are padded just when minutes precede
    // them.
    if (time.minutes != 0) out << time.minutes << ':' << std::setw(2);
    out << time.seconds << '.' << std::setw(2) << time.hundredths;
    return out.str();
}

int64_t UtcTimeToSeconds(const UtcTime& time) {
    // No narrowing to 32 bits: times after 2038 keep their value.
    const date_time epoch(date(1970, 1, 1), time_duration(0, 0, 0));
    return (date_time_from_tm(time) - epoch).total_seconds();
}

UtcTime* SecondsToUtcTime(int64_t seconds, UtcTime* out) {
    return prj::gmtime_r(&seconds, out);
}

}  // namespace prj
