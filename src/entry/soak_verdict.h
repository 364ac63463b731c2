// The soak run's verdict over the game's "soak:" lines (entry/soak_report.h): the series of
// reports, as a table and as CSV, and the flat-memory rule. From the reference report (the first
// at or after the reference frame) on, a counter breaks the rule when
//   - its last value lies above its reference value by more than the tolerance (for free bytes:
//     below it); a fall in use is no growth and is only noted;
//   - it ends above its reference by more than its kind's floor: bytes 64 KiB, Lua bytes 4 KiB,
//     blocks, tasks, nodes, effects and device objects 1 (free bytes: ends below by the floor);
//   - it never falls after the reference and ends higher by more than its kind's floor (a
//     staircase), or rises at every report;
//   - for resident memory (the resident set, pages touched "_resident_bytes", high-water marks
//     "_high_water_bytes"), which the allocator, the driver and the busiest moment so far move,
//     only these count: its largest excursion above the reference beyond the excursion
//     tolerance, and a rise over the second half of the reports (from the middle report to the
//     last) beyond the tolerance of its reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A "soak: fragments:" line: the fragment counter's last frame when a report was written.
struct SoakFragments {
    uint64_t report = 0;  // the frame of the report it follows (0: before the first)
    double perPixel = 0.0;
    uint64_t passes = 0;  // full-screen passes
};

struct SoakSeries {
    std::vector<std::string> counters;      // in the order of the first line
    std::vector<uint64_t> frames;           // one a report, rising
    std::vector<std::vector<double>> rows;  // rows[report][counter]
    std::vector<SoakFragments> fragments;   // none in a run without the counter
};

// The soak lines of a log, other lines skipped. False, with *why naming the line, for a line
// whose counters differ from the first line's, whose value is not a finite number, or whose
// frame does not follow the one before; or for a fragments line without its frame, a finite
// number of fragments per pixel and a count of passes.
bool SoakSeries_Parse(const std::string& log, SoakSeries* out, std::string* why);
// "frame,<counter>,..." and one row a report.
std::string SoakSeries_Csv(const SoakSeries& series);

struct SoakRule {
    uint64_t referenceFrame = 50000;
    double tolerance = 0.02;           // of the reference value
    double excursionTolerance = 0.25;  // of the resident set's reference value
    // Reports after the reference needed to tell growth from noise; fewer are refused.
    size_t trendReports = 3;
};

enum class SoakOutcome { kFlat, kGrowing, kRefused };

struct SoakVerdict {
    SoakOutcome outcome = SoakOutcome::kRefused;
    std::vector<std::string> findings;  // one a counter that broke the rule, or why it was refused
    std::vector<std::string> notes;     // falls beyond the tolerance: no growth, but worth a look
    std::string line;                   // "soak verdict: ..."
    // The resident set's largest rise above its reference value and the frame of that report
    // (0 and 0 without an "rss" counter).
    double rssExcursion = 0.0;
    uint64_t rssExcursionFrame = 0;
};

// How a counter's name says what it counts, and the floor of its growth.
enum class SoakKind { kUnknown, kBytes, kFreeBytes, kLuaBytes, kCount, kResidentSet, kResidentPages };
SoakKind SoakCounter_Kind(const std::string& name);
double SoakKind_Floor(SoakKind kind);

SoakVerdict SoakSeries_Judge(const SoakSeries& series, const SoakRule& rule);
