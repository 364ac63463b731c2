/*
 * Gregorian calendar arithmetic on day numbers, where day 1 is 1 January of year 1. Leap years
 * select the row of cumulative month lengths that both directions of the conversion share.
 */
#include "util/time/date.h"

namespace prj {

namespace {

constexpr int32_t kDaysBefore[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

}  // namespace

bool is_leap_year(int32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t days_in_month(int32_t year, int32_t month) {
    switch (month) {
        case 2: return is_leap_year(year) ? 29 : 28;
        case 4: case 6: case 9: case 11: return 30;
        default: return 31;
    }
}

int32_t date::day_of_year() const {
    if (month < 1 || month > 12) return -1;
    return day + kDaysBefore[is_leap_year(year) ? 1 : 0][month];
}

int32_t date::day_number() const {
    const int32_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + day_of_year();
}

date date::from_day_number(int32_t n) {
    date d;
    int32_t r = n - 1;
    const int32_t q400 = r / 146097;
    r %= 146097;
    // The last day of a 400-year cycle would otherwise divide into a fifth century, since the leap
    // day makes the cycle one day longer than four times 36524.
    if (r == 146096) {
        d.year = 400 * q400 + 400;
        d.month = 12;
        d.day = 31;
        return d;
    }
    const int32_t q100 = r / 36524;
    r %= 36524;
    const int32_t q4 = r / 1461;
    r %= 1461;
    // Likewise the leap day ending a four-year group: n = 1461 gives r = 1460, which is 31
    // December of year 4, not a day in year 5.
    if (r == 1460) {
        d.year = 400 * q400 + 100 * q100 + 4 * q4 + 4;
        d.month = 12;
        d.day = 31;
        return d;
    }
    const int32_t q1 = r / 365;
    r %= 365;
    d.year = 400 * q400 + 100 * q100 + 4 * q4 + q1 + 1;
    const int32_t yday = r + 1;
    const int32_t* before = kDaysBefore[is_leap_year(d.year) ? 1 : 0];
    int32_t m = 12;
    while (m > 1 && before[m] >= yday) --m;
    d.month = m;
    d.day = yday - before[m];
    return d;
}

int32_t date::day_of_week() const {
    const bool early = month == 1 || month == 2;
    const int32_t a = early ? year - 1 : year;
    const int32_t m = early ? month + 12 : month;
    // January and February count as months 13 and 14 of the year before. Sunday is 0: 2000-01-01
    // gives 35 + 2483 + 1 = 2519, and 2519 % 7 = 6, Saturday.
    return ((13 * m + 8) / 5 + a + a / 4 - a / 100 + a / 400 + day) % 7;
}

date date::end_of_month() const {
    date d = *this;
    d.day = days_in_month(year, month);
    return d;
}

}  // namespace prj
