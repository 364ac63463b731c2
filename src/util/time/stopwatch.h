// A microsecond stopwatch over the performance counter, elapsed-time records from 60 Hz frame
// counts, and UTC calendar records to and from seconds since 1970-01-01.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace prj {

// The counter the stopwatch reads. The default is the host's monotonic clock at 10 MHz; tests
// install their own. A source answering false counts as a missing counter.
struct PerformanceCounterSource {
    bool (*counter)(int64_t* ticks);
    bool (*frequency)(int64_t* ticks_per_second);
};
// Null restores the default source.
void SetPerformanceCounterSource(const PerformanceCounterSource* source);
// The raw counter, or 0 when it cannot be read.
int64_t ReadPerformanceCounter();

class Stopwatch {
public:
    // Without a counter every reading is 0 and the scale 0.0, so all elapsed times are 0.
    Stopwatch();

    void Restart();
    int64_t Elapsed() const;  // microseconds since the start, truncated
    int64_t Lap();            // Elapsed, then restart at the current counter
    int64_t ToMicroseconds(int64_t ticks) const;

    int64_t m_Start;
    double m_Scale;  // microseconds per tick
};

// Stores the microseconds of its lifetime into a target when it goes.
class ScopedStopwatch {
public:
    explicit ScopedStopwatch(int64_t* target) : m_Target(target) {}
    ~ScopedStopwatch() {
        if (m_Target != nullptr) *m_Target = m_Stopwatch.Elapsed();
    }
    ScopedStopwatch(const ScopedStopwatch&) = delete;
    ScopedStopwatch& operator=(const ScopedStopwatch&) = delete;

private:
    Stopwatch m_Stopwatch;
    int64_t* m_Target;
};

struct ElapsedTime {
    int32_t minutes;
    int32_t seconds;
    int32_t hundredths;
};

// From 60 Hz frames (truncating); a negative count gives {99, 59, 99}.
ElapsedTime FramesToElapsedTime(int32_t frames);
void ClampElapsedTime99(ElapsedTime* time);  // minutes >= 100 become {99, 59, 99}
void ClampElapsedTime59(ElapsedTime* time);  // minutes >= 60 become {59, 59, 99}
// "m:ss.hh" when there are minutes, else "s.hh": {1, 2, 8} is "1:02.08", {0, 5, 7} is "5.07".
std::string FormatElapsedTime(const ElapsedTime& time);

using UtcTime = std::tm;
// Seconds since 1970 of the first six fields (seconds to years), in full 64 bits.
int64_t UtcTimeToSeconds(const UtcTime& time);
// All nine fields; the output, or null when out is null or the breakdown fails (nothing written).
UtcTime* SecondsToUtcTime(int64_t seconds, UtcTime* out);

}  // namespace prj
