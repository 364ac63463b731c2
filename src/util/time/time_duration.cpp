#include "util/time/time_duration.h"

namespace prj {

namespace {
int64_t magnitude(int64_t v) {
    return v < 0 ? -v : v;
}
}  // namespace

time_duration::time_duration(int64_t hours, int64_t minutes, int64_t seconds, int64_t fraction_ns) {
    // The seconds sum is 64-bit, so spans past 2^31 seconds (2038 and later) stay exact.
    const int64_t whole = magnitude(hours) * 3600 + magnitude(minutes) * 60 + magnitude(seconds);
    const int64_t ticks = whole * kTicksPerSecond + magnitude(fraction_ns);
    const bool negative = hours < 0 || minutes < 0 || seconds < 0 || fraction_ns < 0;
    m_Ticks = negative ? -ticks : ticks;
}

}  // namespace prj
