// ISO 8601 text of dates, durations and date-times: extended ("2002-01-31T10:00:01.123456789")
// and basic ("20020131T100001.123456789") forms. Readers never report errors: malformed text
// gives 1900-01-01, 1900-01-01 00:00:00 or a zero duration.
#pragma once

#include <iosfwd>
#include <string>

#include "util/time/date_time.h"

namespace prj {

std::string to_extended_string(const date& d);
std::string to_basic_string(const date& d);
// "-" when negative, hh:mm:ss of the magnitude (hours not reduced), ".nnnnnnnnn" when a fraction.
std::string to_extended_string(const time_duration& d);
std::string to_basic_string(const time_duration& d);
std::string to_extended_string(const date_time& t);
std::string to_basic_string(const date_time& t);
// "[begin/end)" in the extended form.
std::string to_period_string(const time_period& p);
// "-" when negative, whole days, "D ", then hh:mm:ss within the day.
std::string to_day_string(const time_duration& d);
// "-" when negative; whole minutes (not reduced) ":" ss, or the whole seconds alone when under a
// minute.
std::string to_minute_string(const time_duration& d);

date date_from_extended(const std::string& text);
date date_from_basic(const std::string& text);
// The sign comes from the hours number only, so "-00:30:00" reads as +30 minutes.
time_duration duration_from_extended(const std::string& text);
// An optional leading '-' negates the whole span.
time_duration duration_from_basic(const std::string& text);
// Split at the first 'T' or space into a date and a duration.
date_time date_time_from_extended(const std::string& text);
date_time date_time_from_basic(const std::string& text);

std::ostream& operator<<(std::ostream& out, const date& d);
std::ostream& operator<<(std::ostream& out, const time_duration& d);
std::ostream& operator<<(std::ostream& out, const date_time& t);
std::istream& operator>>(std::istream& in, date& d);
std::istream& operator>>(std::istream& in, time_duration& d);
// One word with a 'T', or a date word and a duration word.
std::istream& operator>>(std::istream& in, date_time& t);

}  // namespace prj
