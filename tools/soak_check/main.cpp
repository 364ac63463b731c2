// The soak run's checker: reads the game's log, writes its soak reports as CSV, prints each
// counter's first, reference and last value, the fragment counter's last figures when the log has
// them, and the verdict line. Exit status 0 when memory is flat, 1 when it grows, 2 when the log
// or the arguments are refused.
//
//   soak_check LOG CSV [REFERENCE_FRAME]   (the reference frame defaults to 50000)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "entry/soak_verdict.h"

namespace {

constexpr int kFlat = 0;
constexpr int kGrowing = 1;
constexpr int kRefused = 2;

int Refuse(const std::string& why) {
    std::printf("soak verdict: refused: %s\n", why.c_str());
    return kRefused;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: soak_check LOG CSV [REFERENCE_FRAME]\n");
        return kRefused;
    }
    SoakRule rule;
    if (argc == 4) {
        const std::string text = argv[3];
        char* end = nullptr;
        const unsigned long long frame = std::strtoull(text.c_str(), &end, 10);
        if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0')
            return Refuse("the reference frame \"" + text + "\" is not a whole number");
        rule.referenceFrame = frame;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) return Refuse(std::string("cannot read ") + argv[1]);
    std::ostringstream log;
    log << file.rdbuf();

    SoakSeries series;
    std::string why;
    if (!SoakSeries_Parse(log.str(), &series, &why)) return Refuse(why);
    std::ofstream csv(argv[2], std::ios::binary | std::ios::trunc);
    csv << SoakSeries_Csv(series);
    if (!csv.flush()) return Refuse(std::string("cannot write ") + argv[2]);

    const SoakVerdict verdict = SoakSeries_Judge(series, rule);
    if (!series.rows.empty()) {
        size_t reference = 0;
        while (reference + 1 < series.frames.size() && series.frames[reference] < rule.referenceFrame)
            ++reference;
        std::printf("%-24s %16s %16s %16s\n", "counter", "first", "reference", "last");
        std::printf("%-24s %16llu %16llu %16llu\n", "frame",
                    static_cast<unsigned long long>(series.frames.front()),
                    static_cast<unsigned long long>(series.frames[reference]),
                    static_cast<unsigned long long>(series.frames.back()));
        for (size_t counter = 0; counter < series.counters.size(); ++counter) {
            std::printf("%-24s %16.0f %16.0f %16.0f\n", series.counters[counter].c_str(),
                        series.rows.front()[counter], series.rows[reference][counter],
                        series.rows.back()[counter]);
        }
    }
    if (!series.fragments.empty()) {
        const SoakFragments& last = series.fragments.back();
        std::printf("fragments per pixel %.2f, full-screen passes %llu (the last of %zu fragment lines, after the "
                    "report of frame %llu)\n",
                    last.perPixel, static_cast<unsigned long long>(last.passes), series.fragments.size(),
                    static_cast<unsigned long long>(last.report));
    }
    std::printf("%s\n", verdict.line.c_str());
    switch (verdict.outcome) {
        case SoakOutcome::kFlat:
            return kFlat;
        case SoakOutcome::kGrowing:
            return kGrowing;
        case SoakOutcome::kRefused:
            break;
    }
    return kRefused;
}
