/*
 * Feeds the soak log's parser, judge and CSV writer with made-up logs, one recorded run and
 * damaged text. ReportLog and NamedSeries turn tables of numbers into log text, so the judging
 * tests also pass through SoakSeries_Parse before SoakSeries_Judge. A row is one report and a
 * column one counter; the first report at or after the rule's reference frame is what later ones
 * are measured against. Parsing answers with a bool and a reason, judging with an outcome,
 * findings and one line. The tests search those texts for fixed parts, so a change of wording
 * shows up here.
 */
#include "entry/soak_verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "entry/soak_report.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

// A log of reports as the game writes them, every 1000 frames, with other lines between.
std::string ReportLog(const std::vector<std::vector<uint64_t>>& rows) {
    // This line carries no counters, so a table without rows still gives a log that parses, to an
    // empty series.
    std::string log = "boot: resident data loaded\n";
    for (size_t row = 0; row < rows.size(); ++row) {
        std::vector<SoakCounter> counters;
        // Names come from the column's position, 0 giving a and 1 giving b, which works for up to
        // 26 columns.
        for (size_t counter = 0; counter < rows[row].size(); ++counter)
            counters.push_back({std::string(1, static_cast<char>('a' + counter)), rows[row][counter]});
        // Row 0 becomes frame 1000 and row 4 frame 5000. The frames have to rise strictly, or the
        // parser refuses the log.
        log += SoakReport_FormatLine((row + 1) * 1000, counters) + "\nmodecontrol: start CLogo (14)\n";
    }
    return log;
}

struct JudgeCase {
    const char* name;
    std::vector<std::vector<uint64_t>> rows;  // counters a, b by report
    // Reports before this frame are left out of the judgement. It need not fall on a report: 1500
    // picks the one at frame 2000.
    uint64_t referenceFrame;
    SoakOutcome outcome;
    const char* finding;  // part of the verdict line
};

TEST(SoakVerdict, JudgesEachCounterAgainstItsReferenceReport) {
    // Counter a starts the judged span at 10000, so 2% is 200. A rise to 10040 stays inside that
    // but comes at every report, and a step to 10150 stays inside it but never falls back; both
    // count as growth. Ending at 10100 after a return to 10000 does not. The count in a flat line
    // includes the reference, so "4 reports" is the reference and the three after it that the rule
    // needs, the fewest that are judged.
    const std::vector<JudgeCase> cases = {
        {"flat",
         {{10000, 5}, {10000, 5}, {10000, 5}, {10000, 5}, {10000, 5}},
         1000,
         SoakOutcome::kFlat,
         "flat: 2 counters, 5 reports from frame 1000 to 5000"},
        {"slow growth within the tolerance",
         {{10000, 5}, {10010, 5}, {10020, 5}, {10030, 5}, {10040, 5}},
         1000,
         SoakOutcome::kGrowing,
         "a grows at every report from frame 1000 (10000 -> 10040)"},
        {"a step within 2%, then flat: a staircase that never falls",
         {{10000, 5}, {10150, 5}, {10150, 5}, {10150, 5}, {10150, 5}},
         1000,
         SoakOutcome::kGrowing,
         "a never falls after frame 1000 and ends higher (10000 -> 10150)"},
        {"a step within 2% that comes back down",
         {{10000, 5}, {10150, 5}, {10150, 5}, {10000, 5}, {10100, 5}},
         1000,
         SoakOutcome::kFlat,
         "flat"},
        {"a step beyond 2%, then flat",
         {{10000, 5}, {10300, 5}, {10300, 5}, {10300, 5}, {10300, 5}},
         1000,
         SoakOutcome::kGrowing,
         "a 10000 -> 10300 (+3.0%) beyond 2%"},
        {"noise",
         {{10000, 5}, {10100, 4}, {9950, 5}, {10080, 6}, {9990, 5}},
         1000,
         SoakOutcome::kFlat,
         "flat"},
        {"a counter that shrinks beyond 2%: a fall is no growth, only noted",
         {{10000, 5}, {10000, 5}, {10000, 5}, {10000, 5}, {9000, 5}},
         1000,
         SoakOutcome::kFlat,
         "noted: a 10000 -> 9000 (-10.0%) beyond 2%, a fall in use"},
        {"growth before the reference counts for nothing",
         {{2000, 1}, {6000, 3}, {10000, 5}, {10000, 5}, {10000, 5}, {10000, 5}},
         3000,
         SoakOutcome::kFlat,
         "4 reports from frame 3000 to 6000"},
        {"the reference is the first report at or after its frame",
         {{2000, 1}, {10000, 5}, {10000, 5}, {10000, 5}, {10000, 5}},
         1500,
         SoakOutcome::kFlat,
         "4 reports from frame 2000 to 5000"},
        {"a count rising from nothing",
         {{10000, 0}, {10000, 0}, {10000, 0}, {10000, 0}, {10000, 1}},
         1000,
         SoakOutcome::kGrowing,
         "b 0 -> 1 (from 0) beyond 2%"},
        {"too few reports after the reference",
         {{10000, 5}, {10000, 5}, {10000, 5}},
         1000,
         SoakOutcome::kRefused,
         "2 report(s) after the reference frame 1000; the rule needs 3"},
        {"a run that ends before the reference",
         {{10000, 5}, {10000, 5}},
         50000,
         SoakOutcome::kRefused,
         "no report at or after the reference frame 50000 (the last is at frame 2000)"},
        {"no reports", {}, 1000, SoakOutcome::kRefused, "no soak reports"},
    };
    for (const JudgeCase& c : cases) {
        SoakSeries series;
        std::string why;
        // Every table has to parse, even the empty one: too little data is for the judge to
        // refuse, not the parser.
        ASSERT_TRUE(SoakSeries_Parse(ReportLog(c.rows), &series, &why)) << c.name << ": " << why;
        ASSERT_EQ(series.rows.size(), c.rows.size()) << c.name;
        SoakRule rule;
        // Only the reference changes from case to case; the tolerance and the number of reports
        // needed keep the rule's defaults.
        rule.referenceFrame = c.referenceFrame;
        const SoakVerdict verdict = SoakSeries_Judge(series, rule);
        EXPECT_EQ(verdict.outcome, c.outcome) << c.name << ": " << verdict.line;
        EXPECT_NE(verdict.line.find(c.finding), std::string::npos) << c.name << ": " << verdict.line;
        EXPECT_EQ(verdict.line.rfind("soak verdict: ", 0), 0u) << c.name;
        // Findings are empty exactly when the outcome is flat. A refusal therefore has to carry
        // its reason as a finding, while a fall that is only noted must not become one.
        EXPECT_EQ(verdict.findings.empty(), c.outcome == SoakOutcome::kFlat) << c.name;
    }
}

// Counters named as the game names them, every 10000 frames from the reference at 50000.
SoakSeries NamedSeries(const std::vector<std::string>& names, const std::vector<std::vector<double>>& rows) {
    // Each row needs a value for every name, as the loop indexes it by the name's position. Row 2
    // becomes frame 70000, which is how the frame numbers in the expected findings come about.
    std::string log;
    for (size_t row = 0; row < rows.size(); ++row) {
        log += "soak: frame " + std::to_string(50000 + 10000 * row);
        for (size_t counter = 0; counter < names.size(); ++counter) {
            char value[64];
            // Prints whole numbers without an exponent, 1.25e9 as 1250000000, and rounds away the
            // tiny fractions that products such as pages * 1.01 can leave.
            std::snprintf(value, sizeof value, "%.0f", rows[row][counter]);
            log += " " + names[counter] + "=" + value;
        }
        log += "\n";
    }
    SoakSeries series;
    std::string why;
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns
    // void.
    EXPECT_TRUE(SoakSeries_Parse(log, &series, &why)) << why;
    return series;
}

// Three slow faults the relative rule alone called flat: a staircase in a large heap (12.8 MB on
// 1.25 GB, inside its 2%), a small Lua leak with one pause and noise, and a resident set that
// doubles and comes back. Each is growing, with the finding naming it.
TEST(SoakVerdict, SlowLeaksAndAResidentSetExcursionAreGrowing) {
    // Four steps add 12800000, about 1% of the heap, while 2% would be 25000000. Only a rule in
    // absolute bytes or one about the trend can catch this.
    const double heap = 1.25e9, step = 3.2e6;
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::vector<double>> rows;
        // Each of these has to appear in the one verdict line, so a case with two entries shows
        // that two rules reported.
        std::vector<const char*> findings;
    };
    // The dip of 4096 bytes breaks the never-falls rule, so that case rests on the end value
    // alone. The Lua counter ends 4800 up, which is 1.6% and so inside the relative tolerance. The
    // resident set ends only 1.25% up; its peak of 800000000 at frame 70000, 100% above the
    // reference, is what makes it grow.
    const Case cases[] = {
        {"runtime heap staircase",
         {"runtime_heap_bytes", "runtime_heap_blocks"},
         {{heap, 900}, {heap, 900}, {heap + step, 900}, {heap + step, 901}, {heap + 2 * step, 900},
          {heap + 2 * step, 900}, {heap + 3 * step, 900}, {heap + 4 * step, 900}},
         {"runtime_heap_bytes ends 12800000 above its reference", "runtime_heap_bytes never falls after frame 50000"}},
        {"runtime heap staircase with a dip",
         {"runtime_heap_bytes"},
         {{heap}, {heap + step}, {heap + step - 4096}, {heap + 2 * step}, {heap + 4 * step}},
         {"runtime_heap_bytes ends 12800000 above its reference", "past the floor of 65536"}},
        {"Lua leak with a pause",
         {"lua_bytes"},
         {{300000}, {301200}, {302400}, {302400}, {303600}, {304800}},
         {"lua_bytes ends 4800 above its reference", "lua_bytes never falls after frame 50000"}},
        {"two tasks more",
         {"tasks", "scene_nodes"},
         {{40, 300}, {41, 300}, {40, 301}, {42, 300}, {42, 300}},
         {"tasks ends 2 above its reference"}},
        {"resident set doubling and coming back",
         {"rss", "malloc_bytes"},
         {{4.0e8, 1.0e8}, {4.1e8, 1.0e8}, {8.0e8, 1.0e8}, {4.0e8, 1.0e8}, {4.05e8, 1.0e8}},
         {"rss rose 400000000 above its reference 400000000 at frame 70000, beyond 25%",
          "largest resident-set excursion 400000000 bytes at frame 70000"}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure, including one raised inside NamedSeries, which does
        // not know the case.
        SCOPED_TRACE(c.what);
        SoakRule rule;
        const SoakVerdict verdict = SoakSeries_Judge(NamedSeries(c.names, c.rows), rule);
        EXPECT_EQ(verdict.outcome, SoakOutcome::kGrowing) << verdict.line;
        for (const char* finding : c.findings) EXPECT_NE(verdict.line.find(finding), std::string::npos) << verdict.line;
    }

    // At and under the floors, with falls between, and a resident set that wanders by less than
    // its excursion tolerance: flat, the excursion still reported.
    const SoakVerdict flat = SoakSeries_Judge(
        NamedSeries({"rss", "runtime_heap_bytes", "lua_bytes", "tasks", "arena_free_bytes"},
                    {{4.0e8, heap, 300000, 100, 5.0e8},
                     {4.6e8, heap + 65536, 304096, 101, 5.0e8 - 65536},
                     {4.2e8, heap, 300000, 100, 5.0e8},
                     {4.05e8, heap + 65536, 304096, 101, 5.0e8 - 65536}}),
        [] {
            // Four rows leave three reports after the reference, just enough for this rule. The
            // byte counters move by exactly 65536 or 4096, so a floor itself still counts as flat
            // and only more than it is growth. The resident set peaks 60000000 above 400000000,
            // which is 15% and below the 25% limit.
            SoakRule rule;
            rule.trendReports = 3;
            return rule;
        }());
    EXPECT_EQ(flat.outcome, SoakOutcome::kFlat) << flat.line;
    EXPECT_NE(flat.line.find("largest resident-set excursion 60000000 bytes at frame 60000"), std::string::npos)
        << flat.line;
    // Free bytes are read the other way round: fewer free means more in use. The last report gives
    // back 800000 of the 1000000 taken, which breaks any steady trend, yet the end is still 200000
    // short and has to be named.
    const SoakVerdict freed = SoakSeries_Judge(
        NamedSeries({"arena_free_bytes"}, {{5.0e8}, {5.0e8 - 1e6}, {5.0e8 - 1e6}, {5.0e8 - 2e5}}), SoakRule{});
    EXPECT_NE(freed.line.find("arena_free_bytes ends 200000 below its reference"), std::string::npos) << freed.line;
}

// Resident memory and falls, as real runs show them: the resident set falling 2.4% and the
// arena's touched pages stepping up once early are flat; resident pages or a high-water mark that
// keep rising over the second half grow, as does a staircase past its kind's floor.
TEST(SoakVerdict, FallsAndEarlyResidentStepsAreFlatSecondHalfGrowthIsNot) {
    // The bases are sized so that relative and absolute limits part: 2% of the heap is 950000
    // bytes, far above its floor of 65536.
    const double rss = 1.6e8, pages = 5.4e7, heap = 4.75e7;
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::vector<double>> rows;
        SoakOutcome outcome;
        std::vector<const char*> parts;
    };
    // With six rows the second half starts at frame 80000. Touched pages go from 54540000 there to
    // 56160000, about 3% up, and grow; the early step of 86016 bytes exceeds 65536 but stays level
    // from frame 60000 on, so it is flat. The early high-water mark is 20% up and level
    // afterwards, also flat. For the heap, a single lasting step of 40960 is under the floor and
    // one of 70000 is past it, though both are far below 2%.
    const Case cases[] = {
        {"the resident set falls 2.4%",
         {"rss", "malloc_bytes"},
         {{rss, heap}, {rss * 0.99, heap}, {rss * 0.985, heap}, {rss * 0.98, heap}, {rss * 0.976, heap}},
         SoakOutcome::kFlat,
         {"flat"}},
        {"touched pages step up 84 KiB early and stay",
         {"arena_resident_bytes"},
         {{pages}, {pages + 86016}, {pages + 86016}, {pages + 86016}, {pages + 86016}, {pages + 86016}},
         SoakOutcome::kFlat,
         {"flat"}},
        {"touched pages rise over the second half",
         {"arena_resident_bytes"},
         {{pages}, {pages}, {pages}, {pages * 1.01}, {pages * 1.025}, {pages * 1.04}},
         SoakOutcome::kGrowing,
         {"arena_resident_bytes grows over the second half, 54540000 at frame 80000 -> 56160000"}},
        {"a high-water mark rising late",
         {"texture_high_water_bytes"},
         {{1e6}, {1e6}, {1e6}, {1e6}, {1.01e6}, {1.05e6}},
         SoakOutcome::kGrowing,
         {"texture_high_water_bytes grows over the second half"}},
        {"a high-water mark set early",
         {"texture_high_water_bytes"},
         {{1e6}, {1.2e6}, {1.2e6}, {1.2e6}, {1.2e6}, {1.2e6}},
         SoakOutcome::kFlat,
         {"flat"}},
        {"touched pages doubling",
         {"arena_resident_bytes"},
         {{pages}, {pages * 2}, {pages * 2}, {pages * 2}},
         SoakOutcome::kGrowing,
         {"arena_resident_bytes rose 54000000 above its reference 54000000 at frame 60000, beyond 25%"}},
        {"a heap stepping up once within its floor",
         {"runtime_heap_bytes"},
         {{heap}, {heap + 40960}, {heap + 40960}, {heap + 40960}},
         SoakOutcome::kFlat,
         {"flat"}},
        {"a heap stepping up past its floor and staying",
         {"runtime_heap_bytes"},
         {{heap}, {heap + 70000}, {heap + 70000}, {heap + 70000}},
         SoakOutcome::kGrowing,
         {"runtime_heap_bytes never falls after frame 50000 and ends higher (47500000 -> 47570000), past the floor "
          "of 65536"}},
        {"free bytes rising beyond 2%: less in use",
         {"arena_free_bytes"},
         {{1e9}, {1e9}, {1.03e9}, {1.05e9}},
         SoakOutcome::kFlat,
         {"noted: arena_free_bytes 1000000000 -> 1050000000 (+5.0%) beyond 2%, a fall in use"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SoakVerdict verdict = SoakSeries_Judge(NamedSeries(c.names, c.rows), SoakRule{});
        EXPECT_EQ(verdict.outcome, c.outcome) << verdict.line;
        for (const char* part : c.parts) EXPECT_NE(verdict.line.find(part), std::string::npos) << verdict.line;
    }
    // The kind is found from the name alone and decides which rules apply, so renaming a counter
    // can change how it is judged. Of two arena counters, one counts as resident pages and the
    // other as plain bytes.
    EXPECT_EQ(SoakCounter_Kind("arena_resident_bytes"), SoakKind::kResidentPages);
    EXPECT_EQ(SoakCounter_Kind("texture_high_water_bytes"), SoakKind::kResidentPages);
    EXPECT_EQ(SoakCounter_Kind("arena_kept_bytes"), SoakKind::kBytes);
}

// The CSV soak_check wrote for a million-frame run of the recording device on a tree without a
// leak, read back into report lines: flat, with its counters as the game names them.
TEST(SoakVerdict, ARealMillionFrameRunIsFlat) {
    std::ifstream file(std::string(VO_SOAK_SERIES_DIR) + "/recording_device_1000000_frames.csv");
    ASSERT_TRUE(file) << "the fixture is missing";
    std::string header, line, log;
    ASSERT_TRUE(std::getline(file, header));
    std::vector<std::string> names;
    std::stringstream headerFields(header);
    // Splits the header at its commas. Column 0 is the frame, so the counters' names start at
    // index 1, and the row loop below uses the same numbering.
    for (std::string name; std::getline(headerFields, name, ',');) names.push_back(name);
    ASSERT_GT(names.size(), 20u);
    ASSERT_EQ(names[0], "frame");
    while (std::getline(file, line)) {
        std::stringstream fields(line);
        std::string value;
        std::getline(fields, value, ',');
        log += "soak: frame " + value;
        // Starts at 1 because the frame field is already taken. The check on the index keeps a row
        // with too many fields from reading past the names; a row with too few passes here and is
        // refused by the parser as a missing counter.
        for (size_t counter = 1; std::getline(fields, value, ','); ++counter) {
            ASSERT_LT(counter, names.size()) << line;
            log += " " + names[counter] + "=" + value;
        }
        log += "\n";
    }
    SoakSeries series;
    std::string why;
    ASSERT_TRUE(SoakSeries_Parse(log, &series, &why)) << why;
    // Makes sure that the fixture covers the whole run, since a file cut short could be flat
    // merely for want of later reports.
    ASSERT_GE(series.frames.back(), 1000000u);
    SoakRule rule;
    const SoakVerdict verdict = SoakSeries_Judge(series, rule);
    EXPECT_EQ(verdict.outcome, SoakOutcome::kFlat) << verdict.line;
    // The number is tied to the fixture: 42 counters and the frame column make 43 columns. A new
    // recording with other counters needs a new number here.
    EXPECT_NE(verdict.line.find("42 counters"), std::string::npos) << verdict.line;
}

TEST(SoakVerdict, RefusesAReportWithAMissingExtraOrNonFiniteCounter) {
    const std::string first = "soak: frame 1000 rss=100 tasks=7\n";
    // Values are kept by position, so the same counters in another order are refused as firmly as
    // a missing one. 1e999 is too large for a double and counts as not finite, and the 23-digit
    // frame does not fit in 64 bits. A repeated frame 1000 is refused too, as each frame has to be
    // greater than the one before.
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"soak: frame 2000 rss=100\n", "log line 2: counter tasks is missing"},
        {"soak: frame 2000 rss=100 tasks=7 lua_bytes=4\n",
         "log line 2: counter lua_bytes is not in the first report"},
        {"soak: frame 2000 tasks=7 rss=100\n", "log line 2: the counters are in another order"},
        {"soak: frame 2000 rss=nan tasks=7\n", "log line 2: counter rss has no finite value (\"nan\")"},
        {"soak: frame 2000 rss=100 tasks=inf\n", "log line 2: counter tasks has no finite value (\"inf\")"},
        {"soak: frame 2000 rss=1e999 tasks=7\n", "counter rss has no finite value"},
        {"soak: frame 2000 rss= tasks=7\n", "counter rss has no finite value (\"\")"},
        {"soak: frame 2000 rss=12kB tasks=7\n", "counter rss has no finite value (\"12kB\")"},
        {"soak: frame 2000 rss tasks=7\n", "\"rss\" is not name=value"},
        {"soak: frame 2000\n", "log line 2: no counters"},
        {"soak: frame -5 rss=100 tasks=7\n", "\"-5\" is not a frame number"},
        {"soak: frame 99999999999999999999999 rss=100 tasks=7\n", "is not a frame number"},
        {"soak: frame 1000 rss=100 tasks=7\n", "log line 2: frame 1000 does not follow frame 1000"},
    };
    for (const auto& c : cases) {
        // Fresh objects for each case, so that a reason left by an earlier one cannot satisfy the
        // search.
        SoakSeries series;
        std::string why;
        EXPECT_FALSE(SoakSeries_Parse(first + c.line, &series, &why)) << c.line;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.line << "gave: " << why;
    }
    SoakSeries series;
    std::string why;
    // A first report has nothing to be compared with, so the checks on names and order cannot
    // catch it; the check on the value has to work by itself.
    EXPECT_FALSE(SoakSeries_Parse("soak: frame 10 a=nan\n", &series, &why))
        << "the first report is checked too";
    EXPECT_NE(why.find("log line 1: counter a has no finite value"), std::string::npos) << why;
}

TEST(SoakVerdict, WritesOneCsvRowAReportAndRefusesABrokenRule) {
    SoakSeries series;
    std::string why;
    ASSERT_TRUE(SoakSeries_Parse(
        "x\nsoak: frame 10000 rss=4096 lua_bytes=1.5\nsoak: frame 20000 rss=8192 lua_bytes=2\n", &series,
        &why))
        << why;
    // Whole values are written without a decimal point and 1.5 keeps its fraction. The line "x"
    // leaves no trace.
    EXPECT_EQ(SoakSeries_Csv(series), "frame,rss,lua_bytes\n10000,4096,1.5\n20000,8192,2\n");
    // A series without reports still gets its header, which then has no counter columns.
    EXPECT_EQ(SoakSeries_Csv(SoakSeries{}), "frame\n");

    // A comparison with NaN is false whichever way it is written, and no growth exceeds infinity,
    // so either value would switch the relative rule off without a word.
    for (const double tolerance :
         {-0.01, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SoakRule rule;
        // Reference 0 and one report after it make the two-report series long enough to judge,
        // which leaves the tolerance as the only reason to refuse.
        rule.referenceFrame = 0;
        rule.trendReports = 1;
        rule.tolerance = tolerance;
        const SoakVerdict verdict = SoakSeries_Judge(series, rule);
        EXPECT_EQ(verdict.outcome, SoakOutcome::kRefused) << tolerance;
        EXPECT_NE(verdict.line.find("tolerance"), std::string::npos) << verdict.line;
    }
}

// Damaged and cut-short copies of a valid log are either refused with the line that broke them or
// read as a consistent series, which then judges and writes without fault.
TEST(SoakVerdict, DamagedLogsAreRefusedWithTheirLineOrReadWhole) {
    const std::string valid = ReportLog({{100, 7, 3}, {101, 7, 3}, {99, 7, 4}, {100, 8, 3}, {102, 7, 3}});
    // A fixed seed, so a failure does not hang on a seed that changes from run to run.
    testsupport::SeededMutator mutator(174);
    size_t refused = 0;
    for (int i = 0; i < 600; ++i) {
        // The last argument is true for i = 0, 3, 6 and so on, 200 of the 600 rounds.
        const std::string damaged = mutator.Damage(valid, 6, 0, i % 3 == 0);
        SoakSeries series;
        std::string why;
        if (!SoakSeries_Parse(damaged, &series, &why)) {
            ++refused;
            // The prefix has to open the reason, so that each refusal points to a place in the
            // log.
            EXPECT_EQ(why.rfind("log line ", 0), 0u) << why;
            continue;
        }
        // An accepted copy may hold fewer reports or other values than the original, so only the
        // series' own rules are checked: a frame for each row, a value for each counter, finite
        // values and rising frames. The sizes come first because the checks after them index by
        // them.
        ASSERT_EQ(series.frames.size(), series.rows.size());
        for (size_t row = 0; row < series.rows.size(); ++row) {
            ASSERT_EQ(series.rows[row].size(), series.counters.size());
            for (double value : series.rows[row]) ASSERT_TRUE(std::isfinite(value));
            if (row > 0) {
                ASSERT_GT(series.frames[row], series.frames[row - 1]);
            }
        }
        SoakRule rule;
        // Frame 2000 is the second report of the undamaged log, and one report after it is enough
        // here, so shortened copies can still reach the growth rules. Where too little is left,
        // the refusal has the same prefix and the check holds as well.
        rule.referenceFrame = 2000;
        rule.trendReports = 1;
        EXPECT_EQ(SoakSeries_Judge(series, rule).line.rfind("soak verdict: ", 0), 0u);
        EXPECT_EQ(SoakSeries_Csv(series).rfind("frame", 0), 0u);
    }
    // Without this the test would also pass if every copy parsed and no refusal was ever looked
    // at.
    EXPECT_GT(refused, 0u) << "the damage never reached a report";
}

// The fragment counter's lines after the reports, as the game writes them, are read beside the
// reports and judged with none of them; damaged ones are refused with their line.
TEST(SoakVerdict, ReadsTheFragmentLinesBesideTheReports) {
    const std::string log =
        "soak: fragments: frame 3 1920x1080 22.61 fragments per pixel (46882312 in 69 draws); full-screen passes 20 "
        "(41472000): back buffer 1920x1080 x2 (4147200)\n"
        "soak: frame 10000 rss=4096 tasks=7\n"
        "soak: fragments: frame 9998 1024x768 1.50 fragments per pixel (1179648 in 3 draws); full-screen passes 0 (0)\n"
        "soak: frame 20000 rss=4096 tasks=7\n";
    SoakSeries series;
    std::string why;
    ASSERT_TRUE(SoakSeries_Parse(log, &series, &why)) << why;
    EXPECT_EQ(series.frames, (std::vector<uint64_t>{10000, 20000}));
    ASSERT_EQ(series.fragments.size(), 2u);
    // The report field holds the frame of the last report read before the line, not the line's own
    // frame: 0 for the first, which comes before any report, and 10000 for the second, which names
    // frame 9998.
    EXPECT_EQ(series.fragments[0].report, 0u);
    EXPECT_DOUBLE_EQ(series.fragments[0].perPixel, 22.61);
    EXPECT_EQ(series.fragments[0].passes, 20u);
    EXPECT_EQ(series.fragments[1].report, 10000u);
    EXPECT_DOUBLE_EQ(series.fragments[1].perPixel, 1.5);
    EXPECT_EQ(series.fragments[1].passes, 0u);
    EXPECT_EQ(SoakSeries_Csv(series), "frame,rss,tasks\n10000,4096,7\n20000,4096,7\n") << "no column of theirs";

    // Each line lacks or spoils one part: the frame, the fragments per pixel or the count of
    // passes. A value of -1 reads as a number but is refused for its sign, and 1e999 for not being
    // finite.
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"soak: fragments: \n", "log line 1: the fragments line has no frame number"},
        {"soak: fragments: frame x 64x64 1 fragments per pixel; full-screen passes 1\n", "no frame number"},
        {"soak: fragments: frame 1 64x64 nan fragments per pixel; full-screen passes 1\n",
         "\"nan\" is not a number of fragments per pixel"},
        {"soak: fragments: frame 1 64x64 -1 fragments per pixel; full-screen passes 1\n", "\"-1\" is not a number"},
        {"soak: fragments: frame 1 64x64 1e999 fragments per pixel; full-screen passes 1\n", "is not a number"},
        {"soak: fragments: frame 1 64x64 1.00 fragments per pixel\n", "no count of full-screen passes"},
        {"soak: fragments: frame 1 64x64 1.00 fragments per pixel; full-screen passes -2\n",
         "no count of full-screen passes"},
    };
    for (const auto& c : cases) {
        // The series and the reason are reused from the good parse above, so a refusal has to
        // write its own reason for the search to succeed.
        EXPECT_FALSE(SoakSeries_Parse(c.line, &series, &why)) << c.line;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.line << "gave: " << why;
    }

    testsupport::SeededMutator mutator(219);
    size_t refused = 0;
    for (int i = 0; i < 300; ++i) {
        // The damage falls on report lines and fragment lines alike, so either kind may be the one
        // refused.
        const std::string damaged = mutator.Damage(log, 4, 0, i % 3 == 0);
        if (!SoakSeries_Parse(damaged, &series, &why)) {
            ++refused;
            EXPECT_EQ(why.rfind("log line ", 0), 0u) << why;
            continue;
        }
        for (const SoakFragments& fragments : series.fragments) {
            // A copy that parses may have lost or changed fragment lines, so their number is left
            // open; the values that remain still have to be finite and not negative.
            ASSERT_TRUE(std::isfinite(fragments.perPixel) && fragments.perPixel >= 0.0);
        }
    }
    EXPECT_GT(refused, 0u) << "the damage never reached a line";
}

}  // namespace
