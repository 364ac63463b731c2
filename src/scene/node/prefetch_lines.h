// Software prefetch of a run of cache lines, for walks over many scattered objects: the loads
// are asked for a step before they are needed, so that their misses overlap.
#pragma once

#include <cstddef>

inline constexpr size_t kPrefetchLineBytes = 64;

inline void PrefetchLines(const void* start, size_t lines) {
    if (start == nullptr) return;
    const char* p = static_cast<const char*>(start);
    for (size_t k = 0; k < lines; ++k) __builtin_prefetch(p + k * kPrefetchLineBytes);
}
