// The soak run's verdict over the game's "soak:" lines (entry/soak_report.h): the series of
// reports, as a table and as CSV, and the flat-memory rule. Memory is flat when every counter's
// last value lies within the tolerance of its value at the reference report (the first at or
// after the reference frame), and no counter grows at every report from the reference on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoakSeries {
    std::vector<std::string> counters;      // in the order of the first line
    std::vector<uint64_t> frames;           // one a report, rising
    std::vector<std::vector<double>> rows;  // rows[report][counter]
};

// The soak lines of a log, other lines skipped. False, with *why naming the line, for a line
// whose counters differ from the first line's, whose value is not a finite number, or whose
// frame does not follow the one before.
bool SoakSeries_Parse(const std::string& log, SoakSeries* out, std::string* why);
// "frame,<counter>,..." and one row a report.
std::string SoakSeries_Csv(const SoakSeries& series);

struct SoakRule {
    uint64_t referenceFrame = 50000;
    double tolerance = 0.02;  // of the reference value
    // Reports after the reference needed to tell growth from noise; fewer are refused.
    size_t trendReports = 3;
};

enum class SoakOutcome { kFlat, kGrowing, kRefused };

struct SoakVerdict {
    SoakOutcome outcome = SoakOutcome::kRefused;
    std::vector<std::string> findings;  // one a counter that broke the rule, or why it was refused
    std::string line;                   // "soak verdict: ..."
};

SoakVerdict SoakSeries_Judge(const SoakSeries& series, const SoakRule& rule);
