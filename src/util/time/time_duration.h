// A signed span of time in nanoseconds (64-bit count).
#pragma once

#include <compare>
#include <cstdint>

namespace prj {

// Holds a signed span as one nanosecond count, from which every part is derived on demand. A
// 64-bit count reaches about 292 years either way, and the arithmetic does not check for overflow.
// Division truncates toward zero, so the parts of a negative span are negative or zero: -90.5 s
// has minutes -1, seconds -30 and fraction -500000000.
class time_duration {
public:
    static constexpr int64_t kTicksPerSecond = 1000000000;

    constexpr time_duration() = default;
    // When any part is negative, the span is minus the sum of the parts' magnitudes.
    time_duration(int64_t hours, int64_t minutes, int64_t seconds, int64_t fraction_ns = 0);
    static constexpr time_duration from_ticks(int64_t ns) {
        time_duration d;
        d.m_Ticks = ns;
        return d;
    }

    int64_t hours() const { return total_seconds() / 3600; }  // not reduced modulo 24
    int32_t minutes() const { return static_cast<int32_t>((total_seconds() / 60) % 60); }
    int32_t seconds() const { return static_cast<int32_t>(total_seconds() % 60); }
    // The remainder in nanoseconds, with the sign of the span.
    int64_t fractional_seconds() const { return m_Ticks % kTicksPerSecond; }
    int64_t total_seconds() const { return m_Ticks / kTicksPerSecond; }
    int64_t total_milliseconds() const { return m_Ticks / 1000000; }
    int64_t total_microseconds() const { return m_Ticks / 1000; }
    int64_t total_nanoseconds() const { return m_Ticks; }
    // Tests the ticks because total_seconds() is 0 for a span such as -0.5 s.
    bool is_negative() const { return m_Ticks < 0; }

    time_duration operator-() const { return from_ticks(-m_Ticks); }
    time_duration operator+(time_duration o) const { return from_ticks(m_Ticks + o.m_Ticks); }
    time_duration operator-(time_duration o) const { return from_ticks(m_Ticks - o.m_Ticks); }
    time_duration operator*(int64_t k) const { return from_ticks(m_Ticks * k); }
    // Drops any remainder: 10 ns / 3 is 3 ns.
    time_duration operator/(int64_t k) const { return from_ticks(m_Ticks / k); }
    time_duration& operator+=(time_duration o) { m_Ticks += o.m_Ticks; return *this; }
    time_duration& operator-=(time_duration o) { m_Ticks -= o.m_Ticks; return *this; }
    friend auto operator<=>(time_duration, time_duration) = default;

private:
    int64_t m_Ticks = 0;
};

}  // namespace prj
