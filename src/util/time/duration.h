// Typed time spans whose unit is part of the type, with exact conversion to finer units, and
// three readings of the current time.
#pragma once

#include <cmath>
#include <cstdint>
#include <ratio>
#include <type_traits>

namespace prj {

template <class Rep, class Unit>
class duration {
public:
    using rep = Rep;
    using unit = Unit;

    constexpr duration() = default;
    constexpr duration(int32_t count) : m_Count(count) {}
    constexpr duration(uint16_t count) : m_Count(count) {}
    constexpr duration(int64_t count) : m_Count(static_cast<Rep>(count)) {}
    constexpr duration(double count) requires std::is_floating_point_v<Rep> : m_Count(count) {}

    // From a coarser integer unit: exact, count * (coarse / fine).
    template <class Unit2>
        requires std::is_integral_v<Rep> && (std::ratio_divide<Unit2, Unit>::den == 1)
    constexpr duration(const duration<int64_t, Unit2>& other)
        : m_Count(other.count() * static_cast<Rep>(std::ratio_divide<Unit2, Unit>::num)) {}

    // Integer spans to real seconds.
    template <class Unit2>
        requires std::is_floating_point_v<Rep>
    constexpr duration(const duration<int64_t, Unit2>& other)
        : m_Count(static_cast<Rep>(other.count()) * static_cast<Rep>(std::ratio_divide<Unit2, Unit>::num) /
                  static_cast<Rep>(std::ratio_divide<Unit2, Unit>::den)) {}

    constexpr Rep count() const { return m_Count; }

    constexpr duration& operator+=(const duration& o) {
        m_Count += o.m_Count;
        return *this;
    }
    constexpr duration& operator*=(int64_t k) {
        m_Count *= static_cast<Rep>(k);
        return *this;
    }
    constexpr duration operator*(int64_t k) const {
        duration product = *this;
        return product *= k;
    }

private:
    Rep m_Count = 0;
};

using nanoseconds = duration<int64_t, std::nano>;
using microseconds = duration<int64_t, std::micro>;
using milliseconds = duration<int64_t, std::milli>;
using seconds = duration<int64_t, std::ratio<1>>;
using minutes = duration<int64_t, std::ratio<60>>;
using hours = duration<int64_t, std::ratio<3600>>;
using real_seconds = duration<double, std::ratio<1>>;

// Equality across units: the coarser operand is converted to the finer unit.
template <class U1, class U2>
constexpr bool operator==(const duration<int64_t, U1>& a, const duration<int64_t, U2>& b) {
    if constexpr (std::ratio_less_equal_v<U1, U2>) {
        return a.count() == duration<int64_t, U1>(b).count();
    } else {
        return duration<int64_t, U2>(a).count() == b.count();
    }
}

inline real_seconds abs(const real_seconds& d) {
    return real_seconds(std::fabs(d.count()));
}

// tolerance >= |b - a|.
inline bool approx_equal(double a, double b, double tolerance) {
    return tolerance >= std::fabs(b - a);
}

// Microseconds since 1970-01-01 00:00:00 UTC, to the millisecond.
microseconds clock_now_microseconds();
// Whole seconds since 1970 (the C library's time), in microseconds and in seconds.
microseconds clock_time_microseconds();
seconds clock_time_seconds();

// The wall clock the readings use: seconds and nanoseconds since 1970. Null restores the host's.
using WallClock = bool (*)(int64_t* seconds, int32_t* nanoseconds);
void SetWallClock(WallClock clock);

}  // namespace prj
