/*
 * Writes dates, durations and date-times as text and reads them back, in a form with separators
 * and a compact one. The public functions pick a style or a scan pattern and leave the work to a
 * few shared helpers; a date-time is handled as a date and a duration joined by 'T'. The stream
 * operators use the extended form and read word by word. Malformed text yields the default value
 * and does not set the stream's fail state.
 */
#include "util/time/date_time_text.h"

#include <istream>
#include <ostream>

#include "util/string/string_util.h"
#include "util/text/scan_input.h"

namespace prj {

namespace {

enum class Style { kExtended, kBasic };

std::string date_text(const date& d, Style style) {
    std::string out;
    return format(out, style == Style::kExtended ? "%4.4d-%02d-%02d" : "%4.4d%02d%02d", d.year, d.month, d.day);
}

// Formats the magnitude, because each field of a negative span is itself negative and would print
// its own sign. Minus 1 h 2 min 3.5 s gives "-01:02:03.500000000" in the extended style.
std::string duration_text(const time_duration& d, Style style) {
    const time_duration m = d.is_negative() ? -d : d;
    const long s = static_cast<long>(m.total_seconds());
    std::string out;
    format(out, style == Style::kExtended ? "%s%02ld:%02ld:%02ld" : "%s%02ld%02ld%02ld", d.is_negative() ? "-" : "",
           s / 3600, (s / 60) % 60, s % 60);
    if (m.fractional_seconds() != 0) {
        std::string fraction;
        out += format(fraction, ".%09ld", static_cast<long>(m.fractional_seconds()));
    }
    return out;
}

// Reads ".ddddddddd" at text (fewer digits are scaled up to nanoseconds); 0 when absent.
long read_fraction(const char* text) {
    long fraction = 0;
    int consumed = 0;
    if (scan_string(text, ".%9ld%n", &fraction, &consumed) != 1) return 0;
    // The consumed count includes the dot, so the digits number one less. For ".5" it is 2,
    // leaving one digit and eight multiplications by ten: 500000000 ns.
    for (int digits = consumed - 1; digits < 9; ++digits) fraction *= 10;
    return fraction;
}

// The sign of the hours is dropped first because the time_duration constructor already negates the
// span for a negative part; the final negation would then cancel it. Hours of -2 with 30 minutes
// become 2:30, then -2:30.
time_duration build(long hours, long minutes, long seconds, long fraction, bool negative) {
    const time_duration d(hours < 0 ? -hours : hours, minutes, seconds, fraction);
    return negative ? -d : d;
}

// All three numbers must be read, or the result is 1900-01-01. Their ranges are not checked, so
// month 13 is stored as given.
date read_date(const std::string& text, const char* pattern) {
    int y = 0, m = 0, d = 0;
    if (scan_string(text.c_str(), pattern, &y, &m, &d) != 3) return date();
    return date(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d));
}

date_time read_date_time(const std::string& text, Style style) {
    const std::string::size_type split = text.find_first_of("T ");
    if (split == std::string::npos) return date_time();
    const std::string day = text.substr(0, split);
    const std::string time = text.substr(split + 1);
    // Each half falls back on its own: an unreadable day with a good time gives 1900-01-01 at that
    // time. A negative time is carried into the date, so "-01:00:00" lands at 23:00 the day
    // before.
    if (style == Style::kExtended) return date_time(date_from_extended(day), duration_from_extended(time));
    return date_time(date_from_basic(day), duration_from_basic(time));
}

}  // namespace

std::string to_extended_string(const date& d) {
    return date_text(d, Style::kExtended);
}

std::string to_basic_string(const date& d) {
    return date_text(d, Style::kBasic);
}

std::string to_extended_string(const time_duration& d) {
    return duration_text(d, Style::kExtended);
}

std::string to_basic_string(const time_duration& d) {
    return duration_text(d, Style::kBasic);
}

std::string to_extended_string(const date_time& t) {
    return date_text(t.date(), Style::kExtended) + "T" + duration_text(t.time_of_day(), Style::kExtended);
}

std::string to_basic_string(const date_time& t) {
    return date_text(t.date(), Style::kBasic) + "T" + duration_text(t.time_of_day(), Style::kBasic);
}

std::string to_period_string(const time_period& p) {
    return "[" + to_extended_string(p.begin()) + "/" + to_extended_string(p.end()) + ")";
}

// Fractions of a second are dropped, but the sign is still taken from the full span. Minus 90061 s
// gives "-1D 01:01:01", and -0.5 s gives "-0D 00:00:00".
std::string to_day_string(const time_duration& d) {
    const time_duration m = d.is_negative() ? -d : d;
    const long long s = m.total_seconds();
    std::string out;
    return format(out, "%s%lldD %02lld:%02lld:%02lld", d.is_negative() ? "-" : "", s / 86400, (s / 3600) % 24,
                  (s / 60) % 60, s % 60);
}

std::string to_minute_string(const time_duration& d) {
    const time_duration m = d.is_negative() ? -d : d;
    const long long s = m.total_seconds();
    std::string out;
    // 3725 s prints as "62:05", while 45 s prints as just "45".
    if (s / 60 != 0) return format(out, "%s%lld:%02lld", d.is_negative() ? "-" : "", s / 60, s % 60);
    return format(out, "%s%lld", d.is_negative() ? "-" : "", s);
}

date date_from_extended(const std::string& text) {
    return read_date(text, "%4d-%2d-%2d");
}

date date_from_basic(const std::string& text) {
    return read_date(text, "%4d%2d%2d");
}

time_duration duration_from_extended(const std::string& text) {
    long h = 0, m = 0, s = 0;
    int consumed = 0;
    // The hours have no width limit, so spans of 100 hours and more can be read. The consumed
    // count marks where an optional fraction starts.
    if (scan_string(text.c_str(), "%ld:%ld:%ld%n", &h, &m, &s, &consumed) != 3) return time_duration();
    return build(h, m, s, read_fraction(text.c_str() + consumed), h < 0);
}

time_duration duration_from_basic(const std::string& text) {
    // The sign is skipped before scanning because it would use up one of the two columns of the
    // hours: "-013000" is scanned as 01, 30, 00 and then negated.
    const bool negative = !text.empty() && text[0] == '-';
    const char* p = text.c_str() + (negative ? 1 : 0);
    long h = 0, m = 0, s = 0;
    int consumed = 0;
    if (scan_string(p, "%2ld%2ld%2ld%n", &h, &m, &s, &consumed) != 3) return time_duration();
    return build(h, m, s, read_fraction(p + consumed), negative);
}

date_time date_time_from_extended(const std::string& text) {
    return read_date_time(text, Style::kExtended);
}

date_time date_time_from_basic(const std::string& text) {
    return read_date_time(text, Style::kBasic);
}

std::ostream& operator<<(std::ostream& out, const date& d) {
    return out << to_extended_string(d);
}

std::ostream& operator<<(std::ostream& out, const time_duration& d) {
    return out << to_extended_string(d);
}

std::ostream& operator<<(std::ostream& out, const date_time& t) {
    return out << to_extended_string(t);
}

std::istream& operator>>(std::istream& in, date& d) {
    std::string word;
    if (in >> word) d = date_from_extended(word);
    return in;
}

std::istream& operator>>(std::istream& in, time_duration& d) {
    std::string word;
    if (in >> word) d = duration_from_extended(word);
    return in;
}

std::istream& operator>>(std::istream& in, date_time& t) {
    std::string word;
    if (!(in >> word)) return in;
    if (word.find('T') != std::string::npos) {
        t = date_time_from_extended(word);
        return in;
    }
    // If the second word is missing, t still becomes midnight of the date read, and the stream is
    // left in the failed state.
    std::string time;
    in >> time;
    t = date_time(date_from_extended(word), duration_from_extended(time));
    return in;
}

}  // namespace prj
