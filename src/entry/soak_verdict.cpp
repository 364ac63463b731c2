/*
 * Reads soak reports back out of a log and decides whether memory stayed flat. SoakSeries_Parse
 * turns the text into one row of values per report, with the same counters in the same order in
 * each row. SoakSeries_Judge picks the reference row and hands each counter to JudgeCounter, which
 * passes resident memory on to JudgeResident. These add findings and notes to a shared verdict,
 * and a single finding makes it growing. Input that cannot be judged gives a refused verdict
 * instead. Parsing has to come first, because judging relies on the equal row widths and rising
 * frames it enforces.
 */
#include "entry/soak_verdict.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "entry/soak_report.h"

namespace {

std::string Number(double value) {
    // 17 significant digits bring any double back unchanged, while a whole number such as 65536
    // still prints without a decimal point.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A share as a percentage with one decimal: "+2.4%".
std::string Percent(double share) {
    char text[64];
    std::snprintf(text, sizeof text, "%+.1f%%", share * 100.0);
    return text;
}

// A finite decimal number filling the whole text.
bool ParseValue(const std::string& text, double* value) {
    // strtod reads nothing from an empty text and leaves end at the terminator, so the test below
    // would take it for a valid 0.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    // "1e999" is refused through errno and "12x" by the character left over; "inf" and "nan" parse
    // completely, and only the finite test stops them.
    return errno == 0 && *end == '\0' && std::isfinite(*value);
}

bool ParseFrame(const std::string& text, uint64_t* frame) {
    // strtoull would skip spaces and accept a sign, turning "-1" into 18446744073709551615, so the
    // first character must be a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    *frame = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// One report's frame and counters; false with *why when a part is malformed.
bool ParseLine(const std::string& body, uint64_t* frame, std::vector<std::string>* names,
               std::vector<double>* values, std::string* why) {
    std::istringstream in(body);
    std::string token;
    in >> token;
    // An empty body leaves the token empty, which is refused here too.
    if (!ParseFrame(token, frame)) {
        *why = "\"" + token + "\" is not a frame number";
        return false;
    }
    while (in >> token) {
        // Splits at the first '=', so "a=b=1" is the counter a with the text "b=1", which then
        // fails as a value.
        const size_t equals = token.find('=');
        if (equals == std::string::npos || equals == 0) {
            *why = "\"" + token + "\" is not name=value";
            return false;
        }
        double value = 0.0;
        if (!ParseValue(token.substr(equals + 1), &value)) {
            *why = "counter " + token.substr(0, equals) + " has no finite value (\"" +
                   token.substr(equals + 1) + "\")";
            return false;
        }
        // Names and values are added in pairs: the same index in both lists belongs to one
        // counter.
        names->push_back(token.substr(0, equals));
        values->push_back(value);
    }
    if (names->empty()) {
        *why = "no counters";
        return false;
    }
    return true;
}

// "frame F WxH X fragments per pixel (...); full-screen passes P ...", as the counter describes
// a frame.
bool ParseFragments(const std::string& body, SoakFragments* out, std::string* why) {
    std::istringstream in(body);
    std::string word, frame, size, perPixel;
    in >> word >> frame >> size >> perPixel;
    uint64_t number = 0;
    // The frame number is checked for form only and then dropped; the caller ties the entry to the
    // report before it.
    if (word != "frame" || !ParseFrame(frame, &number)) {
        *why = "the fragments line has no frame number";
        return false;
    }
    if (!ParseValue(perPixel, &out->perPixel) || out->perPixel < 0.0) {
        *why = "the fragments line's \"" + perPixel + "\" is not a number of fragments per pixel";
        return false;
    }
    constexpr const char* kPasses = "full-screen passes ";
    const size_t at = body.find(kPasses);
    std::string passes;
    // The count is found by its label, since the text before it varies in length. Without the
    // label, passes stays empty and ParseFrame refuses it.
    if (at != std::string::npos) std::istringstream(body.substr(at + std::strlen(kPasses))) >> passes;
    if (!ParseFrame(passes, &out->passes)) {
        *why = "the fragments line has no count of full-screen passes";
        return false;
    }
    return true;
}

// Gives the first wanted name that the other list lacks, or an empty text when none is lacking.
// The caller runs it in both directions to tell a missing counter from an extra one.
std::string MissingFrom(const std::vector<std::string>& wanted, const std::vector<std::string>& have) {
    for (const std::string& name : wanted) {
        bool found = false;
        for (const std::string& other : have) found = found || other == name;
        if (!found) return name;
    }
    return {};
}

// The reason goes into the findings as well as the line, so a refused verdict has a finding
// although no counter was judged.
SoakVerdict Refuse(const std::string& why) {
    SoakVerdict verdict;
    verdict.outcome = SoakOutcome::kRefused;
    verdict.findings.push_back(why);
    verdict.line = "soak verdict: refused: " + why;
    return verdict;
}

}  // namespace

// Starts from an empty series and stops at the first malformed report. After a false return, out
// still holds the reports read before that line, and why names the line, counted from 1.
bool SoakSeries_Parse(const std::string& log, SoakSeries* out, std::string* why) {
    *out = SoakSeries{};
    std::istringstream in(log);
    std::string line;
    for (int64_t number = 1; std::getline(in, line); ++number) {
        const std::string where = "log line " + std::to_string(number) + ": ";
        std::string problem;
        // The prefix may stand anywhere in the line, so text that the log puts before it does no
        // harm.
        if (const size_t fragments = line.find(kSoakFragmentsPrefix); fragments != std::string::npos) {
            SoakFragments entry;
            // Names the report this line follows; 0 means that no report came before it.
            entry.report = out->frames.empty() ? 0 : out->frames.back();
            if (!ParseFragments(line.substr(fragments + std::strlen(kSoakFragmentsPrefix)), &entry, &problem)) {
                *why = where + problem;
                return false;
            }
            out->fragments.push_back(entry);
            continue;
        }
        const size_t at = line.find(kSoakLinePrefix);
        // Lines without either prefix are skipped, among them the report's own render target line.
        if (at == std::string::npos) continue;
        uint64_t frame = 0;
        std::vector<std::string> names;
        std::vector<double> values;
        if (!ParseLine(line.substr(at + std::string(kSoakLinePrefix).size()), &frame, &names, &values,
                       &problem)) {
            *why = where + problem;
            return false;
        }
        // The first report fixes the names and their order. Later ones must match exactly, because
        // a counter is known only by its position in the row, and a shifted row would be compared
        // with the wrong counter.
        if (out->rows.empty()) {
            out->counters = names;
        } else if (names != out->counters) {
            const std::string missing = MissingFrom(out->counters, names);
            const std::string extra = MissingFrom(names, out->counters);
            *why = where + (!missing.empty() ? "counter " + missing + " is missing"
                            : !extra.empty() ? "counter " + extra + " is not in the first report"
                                             : std::string("the counters are in another order"));
            return false;
        }
        // Frames must rise strictly: the search for the reference row depends on it, and a log
        // holding two runs in a row is refused where the count starts again.
        if (!out->frames.empty() && frame <= out->frames.back()) {
            *why = where + "frame " + std::to_string(frame) + " does not follow frame " +
                   std::to_string(out->frames.back());
            return false;
        }
        out->frames.push_back(frame);
        out->rows.push_back(values);
    }
    return true;
}

// Pairs frames and rows by index, so both must have the same length, as the parser leaves them.
std::string SoakSeries_Csv(const SoakSeries& series) {
    std::string csv = "frame";
    for (const std::string& name : series.counters) csv += "," + name;
    csv += "\n";
    for (size_t row = 0; row < series.rows.size(); ++row) {
        csv += std::to_string(series.frames[row]);
        for (double value : series.rows[row]) csv += "," + Number(value);
        csv += "\n";
    }
    return csv;
}

// The order of the tests matters, as the special names also end in "_bytes":
// "arena_resident_bytes" and "arena_free_bytes" have to be caught before the general case. Names
// that match nothing, such as "device_textures", are unknown.
SoakKind SoakCounter_Kind(const std::string& name) {
    auto endsWith = [&name](const char* tail) {
        const size_t length = std::strlen(tail);
        return name.size() >= length && name.compare(name.size() - length, length, tail) == 0;
    };
    if (name == "rss") return SoakKind::kResidentSet;
    if (endsWith("_resident_bytes") || endsWith("_high_water_bytes")) return SoakKind::kResidentPages;
    if (name == "lua_bytes") return SoakKind::kLuaBytes;
    if (endsWith("free_bytes")) return SoakKind::kFreeBytes;
    if (endsWith("_bytes")) return SoakKind::kBytes;
    if (endsWith("_blocks") || name == "tasks" || name == "scene_nodes" || name == "effects" ||
        endsWith("_objects"))
        return SoakKind::kCount;
    return SoakKind::kUnknown;
}

// The absolute growth a counter may show by its last report: 65536 bytes for heaps, 4096 for Lua,
// 1 for counts. Infinity stands for no floor, so the comparison with it can never give a finding.
double SoakKind_Floor(SoakKind kind) {
    switch (kind) {
        case SoakKind::kBytes:
        case SoakKind::kFreeBytes: return 64.0 * 1024.0;
        case SoakKind::kLuaBytes: return 4.0 * 1024.0;
        case SoakKind::kCount: return 1.0;
        case SoakKind::kUnknown:
        case SoakKind::kResidentSet:
        case SoakKind::kResidentPages: break;
    }
    return std::numeric_limits<double>::infinity();
}

namespace {

std::string Beyond(const SoakRule& rule) {
    return "beyond " + Number(rule.tolerance * 100.0) + "%";
}

// Resident memory (the resident set, pages a range has touched, high-water marks) moves with the
// allocator, the driver and the busiest moment so far, and a high-water mark never falls: such a
// counter grows when it rises past the excursion tolerance or keeps rising over the second half
// of the reports.
void JudgeResident(const SoakSeries& series, size_t counter, size_t reference, const SoakRule& rule,
                   SoakVerdict* verdict) {
    const std::string& name = series.counters[counter];
    const size_t last = series.rows.size() - 1;
    const double first = series.rows[reference][counter];
    // Stays 0, with frame 0, when no later report is above the reference. The strict comparison
    // below keeps the earliest frame of an equal peak.
    double excursion = 0.0;
    uint64_t excursionFrame = 0;
    for (size_t row = reference + 1; row <= last; ++row) {
        const double rise = series.rows[row][counter] - first;
        if (rise > excursion) {
            excursion = rise;
            excursionFrame = series.frames[row];
        }
    }
    if (name == "rss") {
        verdict->rssExcursion = excursion;
        verdict->rssExcursionFrame = excursionFrame;
    }
    // The highest rise counts even if the value came down again. With a reference of 1000 and a
    // tolerance of 0.25, a peak of 1250 passes and 1251 is a finding.
    if (excursion > rule.excursionTolerance * std::fabs(first))
        verdict->findings.push_back(name + " rose " + Number(excursion) + " above its reference " + Number(first) +
                                    " at frame " + std::to_string(excursionFrame) + ", beyond " +
                                    Number(rule.excursionTolerance * 100.0) + "%");
    // With the reference at row 2 and the last row 9, this is 2 + 8 / 2 = 6, so row 6 is compared
    // with row 9. The index never passes the last row.
    const size_t half = reference + (last - reference + 1) / 2;
    const double halfway = series.rows[half][counter];
    const double latest = series.rows[last][counter];
    // Only the two end points of the half are compared, and the allowance is a share of the
    // reference, not of the halfway value.
    if (latest - halfway > rule.tolerance * std::fabs(first))
        verdict->findings.push_back(name + " grows over the second half, " + Number(halfway) + " at frame " +
                                    std::to_string(series.frames[half]) + " -> " + Number(latest) + ", " +
                                    Beyond(rule) + " of its reference " + Number(first));
}

// The findings of one counter from the reference row on; `sign` is -1 for a counter whose growth
// in use shows as a fall (free bytes). A fall in use is no growth; past the tolerance it is noted.
void JudgeCounter(const SoakSeries& series, size_t counter, size_t reference, const SoakRule& rule,
                  SoakVerdict* verdict) {
    const std::string& name = series.counters[counter];
    const SoakKind kind = SoakCounter_Kind(name);
    // Resident counters leave here, so the floor and the step-by-step trend below are never
    // applied to them.
    if (kind == SoakKind::kResidentSet || kind == SoakKind::kResidentPages) {
        JudgeResident(series, counter, reference, rule, verdict);
        return;
    }
    const size_t last = series.rows.size() - 1;
    const double first = series.rows[reference][counter];
    const double latest = series.rows[last][counter];
    // Turns a fall in free bytes into growth: 1000 -> 900 free gives a growth of 100.
    const double sign = kind == SoakKind::kFreeBytes ? -1.0 : 1.0;
    const double growth = sign * (latest - first);
    // The first of three separate tests, so one counter can give several findings. From a
    // reference of 0 any change is beyond the tolerance, and it is worded "from 0" because a
    // percentage would divide by zero.
    if (std::fabs(latest - first) > rule.tolerance * std::fabs(first)) {
        const std::string change = first != 0.0 ? Percent((latest - first) / std::fabs(first)) : "from 0";
        const std::string what = name + " " + Number(first) + " -> " + Number(latest) + " (" + change + ") " + Beyond(rule);
        if (growth > 0)
            verdict->findings.push_back(what);
        else
            verdict->notes.push_back(what + ", a fall in use");
    }
    const double floor = SoakKind_Floor(kind);
    // Catches growth that is a small share of a large heap: with a tolerance of 0.01, 70000 bytes
    // on top of 100 MiB stay within the share of 1048576 but pass the floor of 65536.
    if (growth > floor)
        verdict->findings.push_back(name + " ends " + Number(growth) + (sign > 0 ? " above" : " below") +
                                    " its reference (" + Number(first) + " -> " + Number(latest) + "), past the floor of " +
                                    Number(floor));
    // Without a later report, rising starts false, and a growth of 0 keeps the other branch quiet
    // as well.
    bool rising = last > reference, neverFalls = true;
    for (size_t row = reference + 1; row <= last; ++row) {
        const double step = sign * (series.rows[row][counter] - series.rows[row - 1][counter]);
        // One step without growth ends rising for good, while neverFalls survives level steps: 10,
        // 10, 12 is not rising but never falls.
        rising = rising && step > 0;
        neverFalls = neverFalls && step >= 0;
    }
    // A counter with a floor may step up once within it (a pool filled at its first use) without
    // ever coming back; a counter of no known kind has none.
    const double stairFloor = std::isfinite(floor) ? floor : 0.0;
    // A rise at every report is a finding however small, without regard to the floor. For the
    // weaker pattern the floor counts: a count going 10, 10, 11 grows by 1 and passes, while 10,
    // 10, 12 does not.
    if (rising)
        verdict->findings.push_back(name + " grows at every report from frame " +
                                    std::to_string(series.frames[reference]) + " (" + Number(first) + " -> " +
                                    Number(latest) + ")");
    else if (neverFalls && growth > stairFloor)
        verdict->findings.push_back(name + " never falls after frame " + std::to_string(series.frames[reference]) +
                                    " and ends higher (" + Number(first) + " -> " + Number(latest) + ")" +
                                    (stairFloor > 0 ? ", past the floor of " + Number(stairFloor) : std::string()));
}

}  // namespace

SoakVerdict SoakSeries_Judge(const SoakSeries& series, const SoakRule& rule) {
    // Written as a negated comparison because NaN fails every comparison and so is refused too;
    // infinity is left to the second test.
    if (!(rule.tolerance >= 0.0) || !std::isfinite(rule.tolerance))
        return Refuse("the tolerance is not a finite share");
    if (!(rule.excursionTolerance >= 0.0) || !std::isfinite(rule.excursionTolerance))
        return Refuse("the excursion tolerance is not a finite share");
    if (series.rows.empty()) return Refuse("no soak reports");
    // The first report at or after the reference frame becomes the base of all comparisons; the
    // reports before it are not judged.
    size_t reference = 0;
    while (reference < series.frames.size() && series.frames[reference] < rule.referenceFrame) ++reference;
    if (reference == series.frames.size())
        return Refuse("no report at or after the reference frame " + std::to_string(rule.referenceFrame) +
                      " (the last is at frame " + std::to_string(series.frames.back()) + ")");
    // Cannot wrap below zero, as the reference is a valid index here. With 10 reports and the
    // reference at index 7, two come after it, which is refused if the rule asks for three.
    const size_t after = series.frames.size() - 1 - reference;
    if (after < rule.trendReports)
        return Refuse(std::to_string(after) + " report(s) after the reference frame " +
                      std::to_string(series.frames[reference]) + "; the rule needs " +
                      std::to_string(rule.trendReports));

    SoakVerdict verdict;
    const size_t last = series.rows.size() - 1;
    for (size_t counter = 0; counter < series.counters.size(); ++counter)
        JudgeCounter(series, counter, reference, rule, &verdict);
    const std::string span = std::to_string(series.counters.size()) + " counters, " +
                             std::to_string(after + 1) + " reports from frame " +
                             std::to_string(series.frames[reference]) + " to " +
                             std::to_string(series.frames[last]);
    // Without an "rss" counter nothing sets the excursion, so the line leaves it out rather than
    // show a figure that was not measured.
    const bool hasRss = std::find(series.counters.begin(), series.counters.end(), "rss") != series.counters.end();
    const std::string excursion =
        hasRss ? "; largest resident-set excursion " + Number(verdict.rssExcursion) +
                     (verdict.rssExcursionFrame != 0 ? " bytes at frame " + std::to_string(verdict.rssExcursionFrame)
                                                     : std::string(" bytes"))
               : std::string();
    std::string noted;
    for (const std::string& note : verdict.notes) noted += "; noted: " + note;
    // Only findings decide the outcome: falls in use are notes, which appear in the line but leave
    // the verdict flat.
    if (verdict.findings.empty()) {
        verdict.outcome = SoakOutcome::kFlat;
        verdict.line = "soak verdict: flat: " + span + excursion + noted;
    } else {
        verdict.outcome = SoakOutcome::kGrowing;
        verdict.line = "soak verdict: growing: " + span;
        for (const std::string& finding : verdict.findings) verdict.line += "; " + finding;
        verdict.line += excursion + noted;
    }
    return verdict;
}
