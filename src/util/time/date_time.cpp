/*
 * Keeps a date and a time of day in step by moving whole days out of the time and into the date.
 * The constructor normalizes, and adding or subtracting a time span builds a new value through it,
 * so the carry happens in one place. Conversions from std::tm and from seconds since 1970 go the
 * same way, as does the shift from UTC to a zone's local time.
 */
#include "util/time/date_time.h"

#include "util/text/format_output.h"

namespace prj {

namespace {
constexpr time_duration kDay = time_duration::from_ticks(86400 * time_duration::kTicksPerSecond);
constexpr int64_t kSecondsPerDay = 86400;
}  // namespace

date_time::date_time(const prj::date& d, const time_duration& time_of_day) : m_Date(d), m_TimeOfDay(time_of_day) {
    normalize();
}

// The defaulted comparison looks at the date first and then the time, so it orders values
// correctly only while the time stays within one day.
void date_time::normalize() {
    // Whole seconds in 64 bits: any span of days normalises, not only those under 2^31 seconds.
    const int64_t s = m_TimeOfDay.total_seconds();
    if (!m_TimeOfDay.is_negative()) {
        const int64_t k = s / kSecondsPerDay;
        if (k > 0) {
            m_Date = m_Date + date_duration{static_cast<int32_t>(k)};
            m_TimeOfDay -= kDay * k;
        }
        return;
    }
    const int64_t k = s / -kSecondsPerDay;
    if (k > 0) {
        m_Date = m_Date - date_duration{static_cast<int32_t>(k)};
        m_TimeOfDay += kDay * k;
    }
    // Division truncates toward zero, so a negative part of a day can remain and borrows one more
    // day. For -30 h, k is 1 and leaves -6 h, which becomes 18:00 two days back; exactly -24 h
    // leaves zero and borrows nothing.
    if (m_TimeOfDay.is_negative()) {
        m_Date = m_Date - date_duration{1};
        m_TimeOfDay += kDay;
    }
}

date_time date_time::operator+(date_duration d) const {
    date_time t = *this;
    t.m_Date = m_Date + d;
    return t;
}

date_time date_time::operator-(date_duration d) const {
    date_time t = *this;
    t.m_Date = m_Date - d;
    return t;
}

time_duration date_time::operator-(const date_time& o) const {
    // The time difference may be negative and corrects the day count: from 23:00 to 01:00 the next
    // day is 24 h - 22 h = 2 h.
    const int64_t days = static_cast<int64_t>(m_Date.day_number()) - o.m_Date.day_number();
    return kDay * days + (m_TimeOfDay - o.m_TimeOfDay);
}

std::tm to_tm(const date& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_wday = d.day_of_week();
    tm.tm_yday = d.day_of_year() - 1;
    tm.tm_isdst = -1;
    return tm;
}

std::tm to_tm(const time_duration& d) {
    const time_duration m = d.is_negative() ? -d : d;
    std::tm tm{};
    tm.tm_hour = static_cast<int>(m.hours());
    tm.tm_min = m.minutes();
    tm.tm_sec = m.seconds();
    tm.tm_isdst = -1;
    return tm;
}

std::tm to_tm(const date_time& t) {
    std::tm tm = to_tm(t.date());
    const std::tm time = to_tm(t.time_of_day());
    // Only the clock fields are copied, since the span's record has zeros in its date fields.
    tm.tm_hour = time.tm_hour;
    tm.tm_min = time.tm_min;
    tm.tm_sec = time.tm_sec;
    return tm;
}

date date_from_tm(const std::tm& tm) {
    return date(static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
                static_cast<uint16_t>(tm.tm_mday));
}

date_time date_time_from_tm(const std::tm& tm) {
    // A seconds field of 60 carries over: 23:59:60 becomes 00:00:00 of the next day.
    return date_time(date_from_tm(tm), time_duration(tm.tm_hour, tm.tm_min, tm.tm_sec));
}

date_time from_seconds_since_1970(int64_t t) {
    return date_time(date(1970, 1, 1), time_duration(0, 0, 0)) + time_duration::from_ticks(t * time_duration::kTicksPerSecond);
}

date_time local_date_time::local_time() const {
    if (m_Zone == nullptr) return m_Utc;
    time_duration offset = m_Zone->base_utc_offset();
    if (is_dst()) offset += m_Zone->dst_offset();
    return m_Utc + offset;
}

// Needs a non-null zone; both callers return early without one. The sign is taken off before
// formatting so that it is printed once and survives zero hours: -3 h 30 min with ":" gives
// "-03:30", and -30 min gives "-00:30".
std::string local_date_time::offset_text(const char* separator) const {
    time_duration offset = m_Zone->base_utc_offset();
    if (is_dst()) offset += m_Zone->dst_offset();
    const bool negative = offset.is_negative();
    if (negative) offset = -offset;
    char text[32];
    format_buffer(text, sizeof text, "%c%02lld%s%02d", negative ? '-' : '+', static_cast<long long>(offset.hours()),
                  separator, offset.minutes());
    return text;
}

std::string local_date_time::zone_abbreviation(bool offset_form) const {
    if (m_Zone == nullptr) return offset_form ? "Z" : "UTC";
    if (offset_form) return offset_text("");
    return is_dst() ? m_Zone->dst_zone_abbrev() : m_Zone->std_zone_abbrev();
}

std::string local_date_time::zone_name(bool offset_form) const {
    if (m_Zone == nullptr) return offset_form ? "Z" : "Coordinated Universal Time";
    if (offset_form) return offset_text(":");
    return is_dst() ? m_Zone->dst_zone_name() : m_Zone->std_zone_name();
}

}  // namespace prj
