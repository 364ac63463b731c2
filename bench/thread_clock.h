// CPU time of the calling thread, for ratios measured in one run: a share of the machine lost to
// other work then counts on neither side.
#pragma once

#include <time.h>

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
