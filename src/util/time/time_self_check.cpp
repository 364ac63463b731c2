/*
 * Pushes fixed dates, times, durations and calendar records through the time components and
 * compares the results with literals or with equal values built another way. Text cases run in
 * both directions, so a formatter and its parser have to agree with the same literal. The three
 * functions are independent of each other. In the first one the result is carried through `ok = ok
 * && ...`, so after a failure the later comparisons are skipped and the answer does not tell which
 * one failed.
 */
#include "util/time/time_self_check.h"

#include <sstream>

#include "util/time/date_time_text.h"
#include "util/time/duration.h"
#include "util/time/stopwatch.h"

namespace prj {

bool date_time_self_check() {
    bool ok = date(2002, 1, 10).end_of_month() == date(2002, 1, 31) &&
              date(2009, 1, 1) - date_duration{1} == date(2008, 12, 31);
    // tm_year counts from 1900, so 105 means 2005. The zeroed tm_mon already means January, but
    // tm_mday counts from 1 and has to be set.
    std::tm tm{};
    tm.tm_year = 105;
    tm.tm_mday = 1;
    ok = ok && date_from_tm(tm) == date(2005, 1, 1);

    const date d(2002, 1, 31);
    std::ostringstream out;
    out << d;
    date read;
    std::istringstream in("2002-01-31");
    in >> read;
    // 31 January 2002 was a Thursday, which is 4 when Monday is 1.
    ok = ok && to_extended_string(d) == "2002-01-31" && out.str() == "2002-01-31" &&
         date_from_extended("2002-01-31") == d && read == d && d.day_of_week() == 4;

    const time_duration precise(10, 0, 1, 123456789);
    // The fourth argument is in nanoseconds. The text fraction ".12" is read from the left as
    // 120000000, not as 12, and is printed padded to nine digits.
    const time_duration hundredths(10, 0, 1, 120000000);
    ok = ok && to_extended_string(-time_duration(-1, 0, 0, 0)) == "01:00:00" &&
         to_extended_string(precise) == "10:00:01.123456789" && to_extended_string(hundredths) == "10:00:01.120000000" &&
         duration_from_extended("10:00:01.123456789") == precise && duration_from_basic("100001.123456789") == precise &&
         duration_from_extended("10:00:01.12") == hundredths && duration_from_basic("100001.12") == hundredths &&
         duration_from_extended("-00:30:00") == time_duration(0, 30, 0) &&
         duration_from_basic("-003000") == -time_duration(0, 30, 0);

    const date_time t(d, precise);
    ok = ok && to_extended_string(t) == "2002-01-31T10:00:01.123456789" &&
         to_basic_string(t) == "20020131T100001.123456789" &&
         date_time_from_extended("2002-01-31T10:00:01.123456789") == t &&
         date_time_from_basic("20020131T100001.123456789") == t;

    // Five minutes past midnight on New Year's Day makes the subtractions cross a year: 00:05 less
    // 1:02 is 23:03 on 31 December 2001.
    const date_time base(date(2002, 1, 1), time_duration(0, 5, 0));
    ok = ok && to_extended_string(base + date_duration{1}) == "2002-01-02T00:05:00" &&
         to_extended_string(base - date_duration{1}) == "2001-12-31T00:05:00" &&
         to_extended_string(base + time_duration(1, 2, 0)) == "2002-01-01T01:07:00" &&
         to_extended_string(base - time_duration(1, 2, 0)) == "2001-12-31T23:03:00" &&
         to_extended_string(from_seconds_since_1970(1153207693)) == "2006-07-18T07:28:13";

    // A period excludes its end, so last() is one nanosecond before 10:00:00.
    const time_period p(date_time(date(2002, 1, 1), time_duration(0, 0, 10)),
                        date_time(date(2002, 1, 1), time_duration(10, 0, 0)));
    const time_period q(date_time(date(2002, 1, 1), time_duration(1, 25, 10, 1)),
                        date_time(date(2002, 1, 31), time_duration(1, 25, 10, 123456789)));
    return ok && to_extended_string(p.begin()) == "2002-01-01T00:00:10" &&
           to_extended_string(p.end()) == "2002-01-01T10:00:00" &&
           to_extended_string(p.last()) == "2002-01-01T09:59:59.999999999" &&
           to_period_string(q) == "[2002-01-01T01:25:10.000000001/2002-01-31T01:25:10.123456789)";
}

bool duration_self_check() {
    // Each step goes to a finer unit and stays exact. Only the real-valued case needs a tolerance,
    // because 0.016 has no exact binary form.
    return nanoseconds(microseconds(1)).count() == 1000 && microseconds(milliseconds(1)).count() == 1000 &&
           milliseconds(seconds(1)).count() == 1000 && seconds(minutes(1)).count() == 60 &&
           minutes(hours(1)).count() == 60 && nanoseconds(microseconds(milliseconds(seconds(1)))).count() == 1000000000 &&
           approx_equal(real_seconds(microseconds(16000)).count(), 0.016, 1e-12);
}

bool time_conversion_self_check() {
    // Months count from 0, so 6 is July; this is the instant 2006-07-18T07:28:13 used above.
    UtcTime t{};
    t.tm_sec = 13;
    t.tm_min = 28;
    t.tm_hour = 7;
    t.tm_mday = 18;
    t.tm_mon = 6;
    t.tm_year = 106;
    UtcTime back{};
    // The operands run left to right, so `back` is filled before its fields are compared.
    return UtcTimeToSeconds(t) == 1153207693 && SecondsToUtcTime(1153207693, &back) == &back &&
           back.tm_year == 106 && back.tm_mon == 6 && back.tm_mday == 18 && back.tm_hour == 7 && back.tm_min == 28 &&
           back.tm_sec == 13;
}

}  // namespace prj
