// Calendar date-times: a date plus a time of day kept in [0, 24 h), periods of dates and of
// date-times, conversions with the C calendar record, and a UTC date-time seen through a zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "util/time/date.h"
#include "util/time/period.h"
#include "util/time/time_duration.h"

namespace prj {

class date_time {
public:
    date_time() = default;  // 1900-01-01 00:00:00
    date_time(const prj::date& d, const time_duration& time_of_day);

    const prj::date& date() const { return m_Date; }
    const time_duration& time_of_day() const { return m_TimeOfDay; }

    date_time operator+(date_duration d) const;
    date_time operator-(date_duration d) const;
    date_time operator+(const time_duration& d) const { return date_time(m_Date, m_TimeOfDay + d); }
    date_time operator-(const time_duration& d) const { return date_time(m_Date, m_TimeOfDay - d); }
    time_duration operator-(const date_time& o) const;
    friend auto operator<=>(const date_time&, const date_time&) = default;

private:
    void normalize();

    prj::date m_Date;
    time_duration m_TimeOfDay;
};

inline const date_time& later(const date_time& a, const date_time& b) { return a < b ? b : a; }
inline const date_time& earlier(const date_time& a, const date_time& b) { return b < a ? b : a; }

struct date_step {
    using type = date_duration;
    static date_duration unit() { return {1}; }
};
struct time_step {
    using type = time_duration;
    static time_duration unit() { return time_duration::from_ticks(1); }
};
using date_period = period<date, date_step>;
using time_period = period<date_time, time_step>;

// ---- Calendar records ----
// Date fields from the date (weekday, year day), time fields 0, daylight flag -1.
std::tm to_tm(const date& d);
// Hours (not reduced), minutes and seconds of the magnitude; date fields 0, daylight flag -1.
std::tm to_tm(const time_duration& d);
std::tm to_tm(const date_time& t);
date date_from_tm(const std::tm& tm);
date_time date_time_from_tm(const std::tm& tm);
// 1970-01-01 plus t seconds (the whole 64-bit count).
date_time from_seconds_since_1970(int64_t t);

// ---- Zones ----
class time_zone {
public:
    virtual ~time_zone() = default;
    virtual std::string dst_zone_abbrev() const = 0;
    virtual std::string std_zone_abbrev() const = 0;
    virtual std::string dst_zone_name() const = 0;
    virtual std::string std_zone_name() const = 0;
    virtual bool has_dst() const = 0;
    virtual date_time dst_local_start_time(int32_t year) const = 0;
    virtual date_time dst_local_end_time(int32_t year) const = 0;
    virtual time_duration base_utc_offset() const = 0;
    virtual time_duration dst_offset() const = 0;
};

// A UTC date-time with an optional zone (not owned; null means UTC).
class local_date_time {
public:
    local_date_time(const date_time& utc, const time_zone* zone) : m_Utc(utc), m_Zone(zone) {}

    const date_time& utc_time() const { return m_Utc; }
    const time_zone* zone() const { return m_Zone; }
    date_time local_time() const;
    // No daylight-saving rule is applied: always false.
    bool is_dst() const { return false; }
    // "UTC"/"Z" without a zone; with one, the zone's abbreviation or "+hhmm" for the offset form.
    std::string zone_abbreviation(bool offset_form = false) const;
    // "Coordinated Universal Time"/"Z" without a zone; with one, its name or "+hh:mm".
    std::string zone_name(bool offset_form = false) const;

private:
    std::string offset_text(const char* separator) const;

    date_time m_Utc;
    const time_zone* m_Zone;
};

}  // namespace prj
