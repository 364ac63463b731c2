/*
 * Checks both ends of the soak report's text: the frame count that comes in as a variable's text
 * and the report line that goes out. The second test follows the data the whole way: it collects
 * the live counters, formats them with a frame number, hands the line to the verdict side's parser
 * and compares names, order and values.
 */
#include "entry/soak_report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "entry/soak_verdict.h"
#include "support/framework/print_capture.h"

namespace {

// Unset, empty and "0" give 0 in silence, and a refused text gives 0 too, so only the printed
// warning tells them apart. The upper bound is inclusive: 1000000000 is taken, 1000000001 is
// refused.
TEST(SoakReport, ReadsItsFrameCountsAndRefusesAnythingButAWholeNumber) {
    const struct {
        const char* text;
        uint64_t period;
        bool warned;
    } cases[] = {
        {nullptr, 0, false},     {"", 0, false},
        {"0", 0, false},         {"10000", 10000, false},
        {"1", 1, false},         {"1000000000", 1000000000, false},
        {"1000000001", 0, true}, {"-5", 0, true},
        {"+5", 0, true},         {" 5", 0, true},
        {"5 ", 0, true},         {"12k", 0, true},
        {"1e4", 0, true},        {"99999999999999999999999", 0, true},
    };
    for (const auto& c : cases) {
        testsupport::PrintCapture capture;
        EXPECT_EQ(SoakReport_FramesFromText(kSoakFramesVariable, c.text), c.period)
            << (c.text ? c.text : "(unset)");
        EXPECT_EQ(capture.Text().find("VO_SOAK_FRAMES=") != std::string::npos, c.warned)
            << (c.text ? c.text : "(unset)") << ": " << capture.Text();
    }
}

// What the game writes is what the checker reads: every counter once, by a name that survives
// the line's format.
TEST(SoakReport, ItsLineReadsBackAsOneReportOfEveryCounter) {
    const std::vector<SoakCounter> counters = SoakReport_Collect();
    std::set<std::string> names;
    for (const SoakCounter& counter : counters) {
        EXPECT_TRUE(names.insert(counter.name).second) << counter.name << " twice";
        // A space, '=' or line break in a name would split the report line, and a comma would
        // split the CSV header.
        EXPECT_EQ(counter.name.find_first_of(" =,\n"), std::string::npos) << counter.name;
    }
    for (const char* expected :
         {"rss", "malloc_bytes", "arena_kept_bytes", "device_objects", "runtime_heap_bytes",
          "runtime_heap_blocks", "bank_heap_bytes", "ka_general_heap_blocks", "memc_sys_bytes",
          "memc_debug_blocks", "effect_heap_bytes", "effect_heap_blocks", "tasks", "scene_nodes", "effects",
          "lua_bytes"}) {
        EXPECT_EQ(names.count(expected), 1u) << expected;
    }
    SoakSeries series;
    std::string why;
    const std::string log = "other\n" + SoakReport_FormatLine(12345, counters) + "\n";
    ASSERT_TRUE(SoakSeries_Parse(log, &series, &why)) << why;
    ASSERT_EQ(series.frames, std::vector<uint64_t>{12345});
    ASSERT_EQ(series.counters.size(), counters.size());
    for (size_t i = 0; i < counters.size(); ++i) {
        EXPECT_EQ(series.counters[i], counters[i].name);
        EXPECT_EQ(series.rows[0][i], static_cast<double>(counters[i].value)) << counters[i].name;
    }
    // Index 0 ties this check to the collector's order: the resident set has to stay the first
    // counter.
    EXPECT_GT(series.rows[0][0], 0.0) << "the resident set of a running process";
}

}  // namespace
