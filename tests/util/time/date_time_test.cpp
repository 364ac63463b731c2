/*
 * Checks dates, nanosecond durations, date-times, time zones and periods against fixed values.
 * Each test builds its own values and shares no state with the others. Many checks compare the
 * text from to_extended_string, so a fault in that function shows up in tests of arithmetic too.
 * Parsing is checked against the same values as printing, which ties the two directions together.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "util/time/date_time.h"
#include "util/time/date_time_text.h"

namespace {

using prj::date;
using prj::date_duration;
using prj::date_time;
using prj::time_duration;

// Day 1 is 0001-01-01, and the weekday runs from 0 for Sunday, which makes it the day number
// modulo 7: 719163 leaves 4, a Thursday. The day of the year starts at 1, unlike tm_yday.
TEST(DateCalendar, DayNumbersAndWeekdays) {
    struct Case {
        date d;
        int32_t day_number;
        int32_t weekday;
        int32_t yday;
    };
    const Case cases[] = {
        {date(1, 1, 1), 1, 1, 1},
        {date(2002, 1, 31), 730881, 4, 31},  // a Thursday
        {date(1970, 1, 1), 719163, 4, 1},
        {date(2000, 2, 29), 730179, 2, 60},
        {date(2000, 12, 31), 730485, 0, 366},
        {date(1900, 3, 1), 693655, 4, 60},   // 1900 is not a leap year
        {date(2038, 1, 19), 744018, 2, 19},  // 24855 days after 1970-01-01
        {date(2400, 12, 31), 876582, 0, 366},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d.day_number(), c.day_number) << prj::to_extended_string(c.d);
        EXPECT_EQ(c.d.day_of_week(), c.weekday) << prj::to_extended_string(c.d);
        EXPECT_EQ(c.d.day_of_year(), c.yday) << prj::to_extended_string(c.d);
        EXPECT_EQ(date::from_day_number(c.day_number), c.d) << c.day_number;
    }
    // Every day of four centuries round-trips through its day number.
    for (int32_t n = date(1600, 1, 1).day_number(); n < date(2001, 1, 1).day_number(); ++n) {
        const date d = date::from_day_number(n);
        ASSERT_EQ(d.day_number(), n);
        // A wrong split such as 31 April could still map back to the number of 1 May, so the day
        // is also held to the length of its month.
        ASSERT_GE(d.day, 1);
        ASSERT_LE(d.day, prj::days_in_month(d.year, d.month));
    }
    // A month outside 1 to 12 is reported as -1 and not carried into the next year.
    EXPECT_EQ(date(2002, 13, 1).day_of_year(), -1);
    EXPECT_TRUE(prj::is_leap_year(2000));
    // Divisible by 100 but not by 400, so no leap year, while 2000 is one.
    EXPECT_FALSE(prj::is_leap_year(2100));
    EXPECT_EQ(prj::days_in_month(2004, 2), 29);
    EXPECT_EQ(prj::days_in_month(2003, 2), 28);
    EXPECT_EQ(prj::days_in_month(2003, 9), 30);
}

TEST(DateCalendar, ArithmeticAndDefaults) {
    // The default date is a real day, 1900-01-01, not a special empty value. A failed parse
    // returns the same date.
    EXPECT_EQ(date(), date(1900, 1, 1));
    EXPECT_EQ(date(2002, 1, 10).end_of_month(), date(2002, 1, 31));
    EXPECT_EQ(date(2009, 1, 1) - date_duration{1}, date(2008, 12, 31));
    EXPECT_EQ(date(2008, 12, 31) + date_duration{1}, date(2009, 1, 1));
    EXPECT_EQ((date(2002, 3, 1) - date(2002, 2, 1)).days, 28);
    EXPECT_TRUE((date(2002, 2, 1) - date(2002, 3, 1)).is_negative());
    EXPECT_LT(date(2002, 1, 31), date(2002, 2, 1));
    EXPECT_EQ(prj::later(date(2002, 1, 1), date(2001, 5, 5)), date(2002, 1, 1));
    EXPECT_EQ(prj::earlier(date(2002, 1, 1), date(2001, 5, 5)), date(2001, 5, 5));
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 105 and 0 mean January 2005.
    tm.tm_year = 105;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    EXPECT_EQ(prj::date_from_tm(tm), date(2005, 1, 1));
}

TEST(Iso8601SelfCheck, DatesAndDurations) {
    EXPECT_EQ(prj::to_extended_string(date(2002, 1, 31)), "2002-01-31");
    EXPECT_EQ(prj::to_basic_string(date(2002, 1, 31)), "20020131");
    EXPECT_EQ(prj::to_extended_string(date(5, 1, 2)), "0005-01-02");
    std::ostringstream out;
    out << date(2002, 1, 31);
    EXPECT_EQ(out.str(), "2002-01-31");
    EXPECT_EQ(prj::date_from_extended("2002-01-31"), date(2002, 1, 31));
    EXPECT_EQ(prj::date_from_basic("20020131"), date(2002, 1, 31));
    // Unreadable text gives the default date and no other sign of failure, so a caller cannot tell
    // it from a real 1900-01-01.
    EXPECT_EQ(prj::date_from_extended("garbage"), date());
    date read;
    std::istringstream in("2002-01-31");
    in >> read;
    EXPECT_EQ(read, date(2002, 1, 31));

    // The constructor has already made the whole duration negative because of the -1, so the minus
    // in front turns it back to plus one hour.
    EXPECT_EQ(prj::to_extended_string(-time_duration(-1, 0, 0, 0)), "01:00:00");
    EXPECT_EQ(prj::to_extended_string(time_duration(-1, 0, 0, 0)), "-01:00:00");
    EXPECT_EQ(prj::to_extended_string(time_duration(10, 0, 1, 123456789)), "10:00:01.123456789");
    // A fraction is printed with all nine digits, trailing zeros included, and is left out
    // altogether when it is zero, as in the lines above.
    EXPECT_EQ(prj::to_extended_string(time_duration(10, 0, 1, 120000000)), "10:00:01.120000000");
    EXPECT_EQ(prj::to_basic_string(time_duration(123, 4, 5)), "1230405");  // hours not reduced

    const time_duration precise(10, 0, 1, 123456789);
    EXPECT_EQ(prj::duration_from_extended("10:00:01.123456789"), precise);
    EXPECT_EQ(prj::duration_from_basic("100001.123456789"), precise);
    // The digits after the point are a decimal fraction, filled up on the right: .12 is 120000000
    // ns, not 12 ns.
    EXPECT_EQ(prj::duration_from_extended("10:00:01.12"), time_duration(10, 0, 1, 120000000));
    EXPECT_EQ(prj::duration_from_basic("100001.12"), time_duration(10, 0, 1, 120000000));
    EXPECT_EQ(prj::duration_from_extended("-00:30:00"), time_duration(0, 30, 0));   // sign of the hours only
    // The basic form applies the minus to the whole value, so the sign survives even with zero
    // hours, unlike in the extended form above.
    EXPECT_EQ(prj::duration_from_basic("-003000"), -time_duration(0, 30, 0));
    EXPECT_EQ(prj::duration_from_extended("-01:30:00"), -time_duration(1, 30, 0));
    // Seconds are required. Without them the result is a zero duration.
    EXPECT_EQ(prj::duration_from_extended("10:00"), time_duration());
}

TEST(Iso8601SelfCheck, DateTimes) {
    const date_time t(date(2002, 1, 31), time_duration(10, 0, 1, 123456789));
    EXPECT_EQ(prj::to_extended_string(t), "2002-01-31T10:00:01.123456789");
    EXPECT_EQ(prj::to_basic_string(t), "20020131T100001.123456789");
    EXPECT_EQ(prj::date_time_from_extended("2002-01-31T10:00:01.123456789"), t);
    EXPECT_EQ(prj::date_time_from_basic("20020131T100001.123456789"), t);
    EXPECT_EQ(prj::date_time_from_extended("2002-01-31 10:00:01.123456789"), t);
    // A date without a time is not taken as midnight of that day; the result is the default
    // date_time.
    EXPECT_EQ(prj::date_time_from_extended("2002-01-31"), date_time());

    const date_time base(date(2002, 1, 1), time_duration(0, 5, 0));
    EXPECT_EQ(prj::to_extended_string(base + date_duration{1}), "2002-01-02T00:05:00");
    EXPECT_EQ(prj::to_extended_string(base - date_duration{1}), "2001-12-31T00:05:00");
    EXPECT_EQ(prj::to_extended_string(base + time_duration(1, 2, 0)), "2002-01-01T01:07:00");
    // 00:05 less 01:02 is 57 minutes before midnight, so the borrow reaches back over the day, the
    // month and the year to 23:03.
    EXPECT_EQ(prj::to_extended_string(base - time_duration(1, 2, 0)), "2001-12-31T23:03:00");
    EXPECT_EQ(prj::to_extended_string(prj::from_seconds_since_1970(1153207693)), "2006-07-18T07:28:13");

    // One tick is one nanosecond. Adding it here has to carry through the time, the day and the
    // month, and taking it away must undo all of that.
    const date_time last_ns(date(2002, 1, 31), time_duration(23, 59, 59, 999999999));
    EXPECT_EQ(last_ns + time_duration::from_ticks(1), date_time(date(2002, 2, 1), time_duration()));
    EXPECT_EQ(date_time(date(2002, 2, 1), time_duration()) - time_duration::from_ticks(1), last_ns);
    // The constructor brings the time into a single day: 49 hours are two days and one hour, so
    // going back ends three dates earlier at 23:00.
    EXPECT_EQ(date_time(date(2002, 1, 1), time_duration(-49, 0, 0)),
              date_time(date(2001, 12, 29), time_duration(23, 0, 0)));
    EXPECT_EQ((date_time(date(2002, 1, 2), time_duration(1, 0, 0)) - base), time_duration(24, 55, 0));

    // Extraction stops at white space, so the second value comes as two words and the reader has
    // to go on after the date to find the time.
    std::istringstream words("2002-01-31T10:00:01.123456789 2002-01-31 10:00:01.123456789");
    date_time a, b;
    words >> a >> b;
    EXPECT_EQ(a, t);
    EXPECT_EQ(b, t);
    std::ostringstream out;
    out << t << ' ' << time_duration(0, 0, 5);
    EXPECT_EQ(out.str(), "2002-01-31T10:00:01.123456789 00:00:05");
}

TEST(DateTimeMended, PastTheYear2038) {
    // 2^31 seconds and more: nothing narrows to 32 bits.
    EXPECT_EQ(prj::to_extended_string(prj::from_seconds_since_1970(2147483648LL)), "2038-01-19T03:14:08");
    EXPECT_EQ(prj::to_extended_string(prj::from_seconds_since_1970(4102444800LL)), "2100-01-01T00:00:00");
    const time_duration long_span(700000, 0, 0);  // about 80 years, over 2^31 seconds
    EXPECT_EQ(long_span.hours(), 700000);
    EXPECT_EQ(long_span.total_seconds(), 2520000000LL);
    // 700000 hours are 29166 days of 24 hours, which make 699984, and 16 hours left over.
    const date_time later = date_time(date(1970, 1, 1), time_duration()) + long_span;
    EXPECT_EQ(later.date(), date(1970, 1, 1) + date_duration{29166});
    EXPECT_EQ(later.time_of_day(), time_duration(16, 0, 0));
}

TEST(TimeDuration, AccessorsCarryTheSign) {
    const time_duration d(-1, 2, 3, 4);  // any negative part negates the whole
    EXPECT_EQ(d.total_nanoseconds(), -(3723LL * 1000000000 + 4));
    // Each accessor gives one component cut out of the total, and each carries the sign. A caller
    // that prints them one after another would show the minus several times.
    EXPECT_EQ(d.hours(), -1);
    EXPECT_EQ(d.minutes(), -2);
    EXPECT_EQ(d.seconds(), -3);
    EXPECT_EQ(d.fractional_seconds(), -4);
    EXPECT_EQ(time_duration(0, 0, 1, 500000000).total_milliseconds(), 1500);
    EXPECT_EQ(time_duration(0, 0, 1, 500000000).total_microseconds(), 1500000);
    EXPECT_EQ(time_duration(1, 0, 0) * 3, time_duration(3, 0, 0));
    // The division works on nanoseconds, so half of seven seconds keeps its 500000000 ns.
    EXPECT_EQ(time_duration(0, 0, 7) / 2, time_duration(0, 0, 3, 500000000));
    EXPECT_EQ(prj::to_day_string(time_duration(50, 3, 4)), "2D 02:03:04");
    // The sign stands before the day count even when that count is zero; printed as a number
    // alone, 0 days would lose it.
    EXPECT_EQ(prj::to_day_string(-time_duration(1, 0, 0)), "-0D 01:00:00");
    // Hours are folded into the minutes: 2 * 60 + 3 = 123. With no full minute the colon and the
    // padding go too, which leaves the bare 9 below.
    EXPECT_EQ(prj::to_minute_string(time_duration(2, 3, 4)), "123:04");
    EXPECT_EQ(prj::to_minute_string(time_duration(0, 0, 9)), "9");
    EXPECT_EQ(prj::to_minute_string(-time_duration(0, 1, 5)), "-1:05");
}

TEST(TimeConversions, CalendarRecords) {
    const date_time t(date(2002, 1, 31), time_duration(10, 20, 30));
    const std::tm tm = prj::to_tm(t);
    EXPECT_EQ(tm.tm_year, 102);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 31);
    EXPECT_EQ(tm.tm_wday, 4);
    // tm_yday counts from 0, so the 31st day of the year is 30 here, while day_of_year gives 31.
    EXPECT_EQ(tm.tm_yday, 30);
    EXPECT_EQ(tm.tm_hour, 10);
    EXPECT_EQ(tm.tm_min, 20);
    EXPECT_EQ(tm.tm_sec, 30);
    // A negative tm_isdst means that daylight saving is not known, since a date_time carries no
    // zone.
    EXPECT_EQ(tm.tm_isdst, -1);
    EXPECT_EQ(prj::date_time_from_tm(tm), t);
    // A duration's record holds the magnitude only: the minus is dropped, and 30 hours stay 30,
    // not one day and 6 hours.
    const std::tm span = prj::to_tm(-time_duration(30, 1, 2));
    EXPECT_EQ(span.tm_hour, 30);
    EXPECT_EQ(span.tm_min, 1);
    EXPECT_EQ(span.tm_year, 0);
}

// A zone five and a half hours behind UTC. It claims daylight saving, but start and end are the
// same moment, so no time falls between them and is_dst stays false.
class FixedZone : public prj::time_zone {
public:
    std::string dst_zone_abbrev() const override { return "XDT"; }
    std::string std_zone_abbrev() const override { return "XST"; }
    std::string dst_zone_name() const override { return "X Daylight Time"; }
    std::string std_zone_name() const override { return "X Standard Time"; }
    bool has_dst() const override { return true; }
    date_time dst_local_start_time(int32_t) const override { return date_time(); }
    date_time dst_local_end_time(int32_t) const override { return date_time(); }
    time_duration base_utc_offset() const override { return -time_duration(5, 30, 0); }
    time_duration dst_offset() const override { return time_duration(1, 0, 0); }
};

TEST(LocalDateTime, ZonesAndOffsets) {
    const date_time utc(date(2002, 1, 1), time_duration(3, 0, 0));
    // A null zone stands for UTC, so the local time equals the time passed in.
    const prj::local_date_time plain(utc, nullptr);
    EXPECT_EQ(plain.local_time(), utc);
    EXPECT_EQ(plain.zone_abbreviation(), "UTC");
    EXPECT_EQ(plain.zone_abbreviation(true), "Z");
    EXPECT_EQ(plain.zone_name(), "Coordinated Universal Time");
    EXPECT_EQ(plain.zone_name(true), "Z");

    // Passed by address below, so it is declared first and outlives the local_date_time that
    // refers to it.
    const FixedZone zone;
    const prj::local_date_time zoned(utc, &zone);
    EXPECT_FALSE(zoned.is_dst());
    // 03:00 less 5:30 falls on the evening before, so the date changes as well.
    EXPECT_EQ(prj::to_extended_string(zoned.local_time()), "2001-12-31T21:30:00");
    EXPECT_EQ(zoned.zone_abbreviation(), "XST");
    // Asked for the offset form, the abbreviation has no colon and the name has one. For UTC both
    // are Z.
    EXPECT_EQ(zoned.zone_abbreviation(true), "-0530");
    EXPECT_EQ(zoned.zone_name(), "X Standard Time");
    EXPECT_EQ(zoned.zone_name(true), "-05:30");
}

// Periods are half-open: the begin belongs to them, the end does not. So p covers the 10th to the
// 19th, and a period that begins on the 20th is adjacent without intersecting.
TEST(Periods, RulesAsATable) {
    using prj::date_period;
    const date_period p(date(2002, 1, 10), date(2002, 1, 20));
    const date_period inner(date(2002, 1, 12), date(2002, 1, 15));
    const date_period overlap(date(2002, 1, 15), date(2002, 1, 25));
    const date_period after(date(2002, 1, 20), date(2002, 1, 30));
    const date_period far(date(2002, 2, 1), date(2002, 2, 5));
    const date_period null(date(2002, 1, 15), date(2002, 1, 15));
    struct Row {
        // A reference, so the periods above must live as long as the table.
        const date_period& q;
        bool contains, intersects, adjacent;
    };
    const Row rows[] = {
        {inner, true, true, false},
        {overlap, false, true, false},
        {after, false, false, true},
        {far, false, false, false},
        {null, false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(p.contains(r.q), r.contains);
        EXPECT_EQ(p.intersects(r.q), r.intersects);
        EXPECT_EQ(p.is_adjacent(r.q), r.adjacent);
    }
    EXPECT_TRUE(null.is_null());
    EXPECT_TRUE(p.contains(date(2002, 1, 10)));
    EXPECT_FALSE(p.contains(date(2002, 1, 20)));
    EXPECT_EQ(p.last(), date(2002, 1, 19));
    EXPECT_TRUE(p.is_before(date(2002, 1, 20)));
    EXPECT_FALSE(p.is_before(date(2002, 1, 19)));
    EXPECT_TRUE(p.begins_before(date(2002, 1, 11)));
    // A null period begins before nothing, even when its begin date is earlier.
    EXPECT_FALSE(null.begins_before(date(2003, 1, 1)));
    EXPECT_EQ(p.intersection(overlap), date_period(date(2002, 1, 15), date(2002, 1, 20)));
    // Without a common day the result is a null period placed at the begin of p.
    EXPECT_EQ(p.intersection(far), date_period(date(2002, 1, 10), date(2002, 1, 10)));
    EXPECT_EQ(p.merge(overlap), date_period(date(2002, 1, 10), date(2002, 1, 25)));
    EXPECT_TRUE(p.merge(after).is_null());  // adjacent periods do not intersect
    // Unlike merge, span also covers the gap between the two periods.
    EXPECT_EQ(p.span(far), date_period(date(2002, 1, 10), date(2002, 2, 5)));
    date_period moved = p;
    moved.shift(date_duration{3});
    EXPECT_EQ(moved, date_period(date(2002, 1, 13), date(2002, 1, 23)));
}

TEST(Periods, TimePeriodSelfCheck) {
    const prj::time_period p(date_time(date(2002, 1, 1), time_duration(0, 0, 10)),
                             date_time(date(2002, 1, 1), time_duration(10, 0, 0)));
    EXPECT_EQ(prj::to_extended_string(p.begin()), "2002-01-01T00:00:10");
    EXPECT_EQ(prj::to_extended_string(p.end()), "2002-01-01T10:00:00");
    // The last moment is one tick, a nanosecond, before the end.
    EXPECT_EQ(prj::to_extended_string(p.last()), "2002-01-01T09:59:59.999999999");
    const prj::time_period q(date_time(date(2002, 1, 1), time_duration(1, 25, 10, 1)),
                             date_time(date(2002, 1, 31), time_duration(1, 25, 10, 123456789)));
    EXPECT_EQ(prj::to_period_string(q), "[2002-01-01T01:25:10.000000001/2002-01-31T01:25:10.123456789)");
    prj::time_period shifted = p;
    shifted.shift(time_duration(15, 0, 0));
    EXPECT_EQ(prj::to_extended_string(shifted.end()), "2002-01-02T01:00:00");
}

}  // namespace
