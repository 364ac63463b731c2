// A ratio of two ways of doing the same work, measured so that load on a shared machine cancels:
// the two sides alternate in chunks of a few milliseconds (the other side first in every other
// slice) until each has been timed for at least a slice's time, so that both meet the same load
// from other processes within milliseconds of each other, not a slice apart; the figure is the
// median of the per-slice ratios, so one slice disturbed by a burst moves it little. Each side's
// unit of work reports the seconds it took: thread CPU time for one thread, wall time for several.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct SliceRatio {
    double median = 0, low = 0, high = 0;          // subject time over base time, per unit of work
    double baseSeconds = 0, subjectSeconds = 0;    // median seconds per unit, each side
    double totalSeconds = 0;                       // all slices of both sides
    int pairs = 0;
};

// What one call of a side's unit did: its seconds and how many units of work they bought (a
// unit may instead return plain seconds for one unit).
struct Timing {
    double seconds;
    double work;
};

inline constexpr int kSlicePairs = 11;
inline constexpr double kMinSliceSeconds = 0.02;
inline constexpr double kChunkSeconds = 0.002;

namespace detail {

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline Timing AsTiming(double seconds) {
    return {seconds, 1};
}
inline Timing AsTiming(Timing t) {
    return t;
}

// Times `unit` until it has taken at least chunkSeconds, after one untimed call that brings back
// the data the other side's chunk displaced from this core's caches: a side is timed in the
// state its own work keeps, as in a long run of it, not paying to refill what the other evicted.
template <class Unit>
void TimedChunk(Unit& unit, double chunkSeconds, double* spent, double* work) {
    unit();
    double seconds = 0;
    do {
        const Timing t = AsTiming(unit());
        seconds += t.seconds;
        *work += t.work;
    } while (seconds < chunkSeconds);
    *spent += seconds;
}

// Runs the two sides in turn in chunks, `first` leading, until each has been timed for at least
// minSeconds; gives each side's seconds per unit of work.
template <class First, class Second>
void AlternatingSlice(First& first, Second& second, double minSeconds, double* total, double* firstPerWork,
                      double* secondPerWork) {
    double firstSpent = 0, firstWork = 0, secondSpent = 0, secondWork = 0;
    while (firstSpent < minSeconds || secondSpent < minSeconds) {
        TimedChunk(first, kChunkSeconds, &firstSpent, &firstWork);
        TimedChunk(second, kChunkSeconds, &secondSpent, &secondWork);
    }
    *total += firstSpent + secondSpent;
    *firstPerWork = firstWork > 0 ? firstSpent / firstWork : 0;
    *secondPerWork = secondWork > 0 ? secondSpent / secondWork : 0;
}

}  // namespace detail

// base() and subject() each do some of the same work and return its seconds (or a Timing).
template <class Base, class Subject>
SliceRatio MeasureInterleaved(Base&& base, Subject&& subject, int pairs = kSlicePairs,
                              double minSliceSeconds = kMinSliceSeconds) {
    base();  // warm both sides: caches, lazily built tables, page faults
    subject();
    std::vector<double> ratios, baseTimes, subjectTimes;
    SliceRatio r;
    for (int i = 0; i < pairs; ++i) {
        double b = 0, s = 0;
        if (i % 2 == 0)
            detail::AlternatingSlice(base, subject, minSliceSeconds, &r.totalSeconds, &b, &s);
        else
            detail::AlternatingSlice(subject, base, minSliceSeconds, &r.totalSeconds, &s, &b);
        baseTimes.push_back(b);
        subjectTimes.push_back(s);
        ratios.push_back(b > 0 ? s / b : 0);
    }
    r.pairs = pairs;
    r.median = detail::Median(ratios);
    r.low = *std::min_element(ratios.begin(), ratios.end());
    r.high = *std::max_element(ratios.begin(), ratios.end());
    r.baseSeconds = detail::Median(baseTimes);
    r.subjectSeconds = detail::Median(subjectTimes);
    return r;
}

// Counters of one ratio row: `name` is the median ratio, `name`_min and _max its spread, and the
// absolute median time per unit of each side in nanoseconds (per operation when a unit of work
// stands for several).
inline void ReportRatio(benchmark::State& state, const std::string& name, const SliceRatio& r,
                        double operationsPerUnit = 1) {
    state.counters[name] = r.median;
    state.counters[name + "_min"] = r.low;
    state.counters[name + "_max"] = r.high;
    state.counters["base_ns"] = r.baseSeconds * 1e9 / operationsPerUnit;
    state.counters["subject_ns"] = r.subjectSeconds * 1e9 / operationsPerUnit;
    state.counters["slices"] = 2.0 * r.pairs;
}

}  // namespace bench
