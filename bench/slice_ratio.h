// A ratio of two ways of doing the same work, measured so that load on a shared machine cancels:
// the two sides run in interleaved slices (base, subject, subject, base, ...), each slice long
// enough to average out a scheduler tick, and the figure is the median of the per-pair ratios, so
// one slice disturbed by another process moves it little. Each side's unit of work reports the
// seconds it took: thread CPU time for one thread, wall time for several.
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

inline constexpr int kSlicePairs = 7;
inline constexpr double kMinSliceSeconds = 0.02;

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

// Runs `unit` until the slice has taken at least minSeconds; gives seconds per unit of work.
template <class Unit>
double Slice(Unit& unit, double minSeconds, double* total) {
    double spent = 0, work = 0;
    while (spent < minSeconds) {
        const Timing t = AsTiming(unit());
        spent += t.seconds;
        work += t.work;
    }
    *total += spent;
    return work > 0 ? spent / work : 0;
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
        double b, s;
        if (i % 2 == 0) {
            b = detail::Slice(base, minSliceSeconds, &r.totalSeconds);
            s = detail::Slice(subject, minSliceSeconds, &r.totalSeconds);
        } else {
            s = detail::Slice(subject, minSliceSeconds, &r.totalSeconds);
            b = detail::Slice(base, minSliceSeconds, &r.totalSeconds);
        }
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
