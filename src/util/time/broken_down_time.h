// Seconds since 1970-01-01 00:00:00 UTC (signed 64-bit) to the C library's calendar record, in UTC
// or local time, over the reentrant conversions.
#pragma once

#include <cstdint>
#include <ctime>

namespace prj {

// The output, or null when out is null or the conversion fails (out is then untouched).
std::tm* gmtime_r(const int64_t* seconds, std::tm* out);
std::tm* localtime_r(const int64_t* seconds, std::tm* out);
// 0, or an errno code (EINVAL for null pointers or a value the conversion refuses).
int gmtime_s(std::tm* out, const int64_t* seconds);
int localtime_s(std::tm* out, const int64_t* seconds);

}  // namespace prj
