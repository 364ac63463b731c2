// The soak run's log as soak_check reads it: the "soak:" lines (the fragment counter's among them)
// parsed into a series, which, when accepted, must be consistent, and is judged and written as
// CSV; the soak variables' frame counts.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "entry/soak_report.h"
#include "entry/soak_verdict.h"
#include "fuzz_target.h"

namespace fuzz_soak_log {

// Each inner row must hold at least three values, since they are indexed unchecked as rss,
// malloc_bytes and tasks.
std::string Log(const std::vector<std::vector<uint64_t>>& rows) {
    std::string log = "boot: resident data loaded\n";
    for (size_t row = 0; row < rows.size(); ++row) {
        std::vector<SoakCounter> counters = {{"rss", rows[row][0]}, {"malloc_bytes", rows[row][1]},
                                             {"tasks", rows[row][2]}};
        // Row 0 becomes frame 10000 and row 1 frame 20000, so the frames rise strictly, as Run
        // demands of an accepted series. The modecontrol line puts ordinary log text between the
        // reports.
        log += SoakReport_FormatLine((row + 1) * 10000, counters) + "\nmodecontrol: start CLogo (14)\n";
    }
    return log;
}

std::vector<FuzzSeed> Seeds() {
    return {
        {"flat.log", FuzzBytes(Log({{100, 50, 14}, {101, 50, 14}, {100, 51, 14}, {100, 50, 14}, {99, 50, 14}}))},
        {"growing.log", FuzzBytes(Log({{100, 50, 14}, {110, 60, 14}, {120, 70, 15}, {130, 80, 16}}))},
        {"values.log", FuzzBytes("soak: frame 10 a=1.5 b=-2e3\nx soak: frame 20 a=0x10 b=4\nsoak: frame 30 a=1 b=2\n")},
        {"fragments.log",
         FuzzBytes(Log({{100, 50, 14}, {101, 50, 14}}) +
                   "soak: fragments: frame 9 1920x1080 22.61 fragments per pixel (46882312 in 69 draws); "
                   "full-screen passes 20 (41472000): back buffer 1920x1080 x2 (4147200)\n")},
    };
}

// Works as an oracle as well as a crash test: abort marks a broken promise of the parser or the
// judge, while a rejected log is a normal outcome.
void Run(const uint8_t* data, size_t size) {
    FuzzQuietEngineOutput();
    const std::string text(reinterpret_cast<const char*>(data), size);
    SoakSeries series;
    std::string why;
    if (SoakSeries_Parse(text, &series, &why)) {
        // Frames and rows are parallel lists, and each row has one value per counter. This check
        // comes first because the loop below indexes frames by row number.
        if (series.frames.size() != series.rows.size()) abort();
        for (size_t row = 0; row < series.rows.size(); ++row) {
            if (series.rows[row].size() != series.counters.size()) abort();
            for (double value : series.rows[row])
                if (!std::isfinite(value)) abort();
            // Equal frame numbers count as a failure too, so a log that repeats a frame must be
            // rejected or reduced by the parser, never returned with both.
            if (row > 0 && series.frames[row] <= series.frames[row - 1]) abort();
        }
        for (const SoakFragments& fragments : series.fragments)
            if (!std::isfinite(fragments.perPixel) || fragments.perPixel < 0.0) abort();
        (void)SoakSeries_Csv(series);
        // Judges the series twice, with reference frame 0 and then 20000. In the growing seed,
        // whose frames run from 10000 to 40000, the second choice lands on the second report.
        for (uint64_t reference : {uint64_t{0}, uint64_t{20000}}) {
            SoakRule rule;
            rule.referenceFrame = reference;
            rule.trendReports = 1;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Whichever verdict follows the prefix is accepted.
            if (SoakSeries_Judge(series, rule).line.rfind("soak verdict: ", 0) != 0) abort();
        }
    } else if (why.empty()) {
        // A rejection must come with a reason.
        abort();
    }
    // The first line as a variable's text.
    const std::string first = text.substr(0, text.find('\n'));
    (void)SoakReport_FramesFromText(kSoakFramesVariable, first.c_str());
}

}  // namespace fuzz_soak_log

VO_FUZZ_TARGET(soak_log)
