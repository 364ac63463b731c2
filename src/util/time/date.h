// Proleptic Gregorian dates and day counts.
//
// Every date maps to its day number, the count of days since 0000-12-31 (0001-01-01 is day 1);
// date arithmetic goes through it. Dates are not validated.
#pragma once

#include <compare>
#include <cstdint>

namespace prj {

bool is_leap_year(int32_t year);
// 29 for February of a leap year, 28 otherwise; 30 for April, June, September, November; else 31.
int32_t days_in_month(int32_t year, int32_t month);

struct date_duration {
    int32_t days = 0;

    bool is_negative() const { return days < 0; }
    date_duration operator+(date_duration o) const { return {days + o.days}; }
    date_duration operator-(date_duration o) const { return {days - o.days}; }
    friend auto operator<=>(date_duration, date_duration) = default;
};

struct date {
    int32_t year = 1900;
    int32_t month = 1;  // 1-12
    int32_t day = 1;    // 1-31

    date() = default;
    date(uint16_t y, uint16_t m, uint16_t d) : year(y), month(m), day(d) {}

    static date from_day_number(int32_t n);
    int32_t day_number() const;
    int32_t day_of_week() const;  // 0 Sunday .. 6 Saturday
    int32_t day_of_year() const;  // 1-based; -1 for a month outside 1-12
    date end_of_month() const;

    date operator+(date_duration d) const { return from_day_number(day_number() + d.days); }
    date operator-(date_duration d) const { return from_day_number(day_number() - d.days); }
    date_duration operator-(const date& o) const { return {day_number() - o.day_number()}; }
    friend auto operator<=>(const date&, const date&) = default;
};

inline const date& later(const date& a, const date& b) { return a < b ? b : a; }
inline const date& earlier(const date& a, const date& b) { return b < a ? b : a; }

}  // namespace prj
