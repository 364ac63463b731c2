/*
 * Reads the current time through one replaceable clock function and returns it as typed counts
 * since 1970. A failed reading gives zero, the same value as the epoch itself.
 */
#include "util/time/duration.h"

#include <ctime>

#include "util/time/broken_down_time.h"
#include "util/time/stopwatch.h"

namespace prj {

namespace {

bool host_wall_clock(int64_t* seconds, int32_t* nanoseconds) {
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return false;
    *seconds = ts.tv_sec;
    *nanoseconds = static_cast<int32_t>(ts.tv_nsec);
    return true;
}

WallClock g_WallClock = host_wall_clock;

int64_t whole_seconds() {
    int64_t s = 0;
    int32_t ns = 0;
    return g_WallClock(&s, &ns) ? s : 0;
}

}  // namespace

void SetWallClock(WallClock clock) {
    // Substituting the host clock for null keeps the pointer callable without a check.
    g_WallClock = clock != nullptr ? clock : host_wall_clock;
}

microseconds clock_now_microseconds() {
    int64_t s = 0;
    int32_t ns = 0;
    if (!g_WallClock(&s, &ns)) return microseconds();
    // The system time as a calendar record, back to seconds, plus its milliseconds.
    std::tm utc{};
    if (prj::gmtime_r(&s, &utc) == nullptr) return microseconds();
    // Dividing before multiplying cuts to whole milliseconds: 123456789 ns adds 123000
    // microseconds.
    return microseconds(UtcTimeToSeconds(utc) * 1000000 + (ns / 1000000) * 1000);
}

microseconds clock_time_microseconds() {
    return microseconds(whole_seconds() * 1000000);
}

seconds clock_time_seconds() {
    return seconds(whole_seconds());
}

}  // namespace prj
