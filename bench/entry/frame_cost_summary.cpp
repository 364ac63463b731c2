/*
 * Writes a run's values to a text file, one line each, and later reads them back to print ratios
 * and tables. The writer and the printers share nothing but that file, so they can run in
 * different processes. Each printer reads the file afresh, groups the values by device, enemy
 * count and name, and takes the median wherever a group holds several. Nothing here empties the
 * file, so lines already in it count as further rounds.
 */
#include "frame_cost_summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace framecost {

namespace {

// The fields are split at white space, so a device or name must hold none: a name of two words
// would put its second word where the number is expected, and the line would be dropped.
struct SummaryLine {
    std::string kind;
    std::string device;
    int32_t enemies = 0;
    std::string name;
    double value = 0.0;
};

// The enemy count whose per-enemy cost is the headline.
constexpr int32_t kFlatnessEnemies = 1000;

// The writer and the reader's filter both take the word from here, which keeps them matched.
const char* KindName(SummaryKind kind) { return kind == SummaryKind::Phase ? "phase" : "figure"; }

// A file that cannot be opened gives no lines, and a line that lacks one of the five fields is
// skipped.
std::vector<SummaryLine> ReadSummary(const std::filesystem::path& file) {
    std::vector<SummaryLine> lines;
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        SummaryLine line;
        if (fields >> line.kind >> line.device >> line.enemies >> line.name >> line.value) lines.push_back(line);
    }
    return lines;
}

// Sorts its own copy, so the caller's rounds keep their order. An even count averages the middle
// two: 4, 1, 2, 3 gives 2.5. No values give 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Every round's value of each (device, enemies, name) of one kind, names in their first order.
struct Rounds {
    // The inner map runs in ascending enemy count, so the boot's -1 comes first, then the
    // baseline's 0.
    std::map<std::string, std::map<int32_t, std::map<std::string, std::vector<double>>>> values;
    std::vector<std::string> nameOrder;
};

Rounds ReadRounds(const std::filesystem::path& file, SummaryKind kind) {
    Rounds rounds;
    for (const SummaryLine& line : ReadSummary(file)) {
        if (line.kind != KindName(kind)) continue;
        rounds.values[line.device][line.enemies][line.name].push_back(line.value);
        // The map would list names alphabetically; this keeps the order in which they were first
        // written, across all devices.
        if (std::find(rounds.nameOrder.begin(), rounds.nameOrder.end(), line.name) == rounds.nameOrder.end())
            rounds.nameOrder.push_back(line.name);
    }
    return rounds;
}

}  // namespace

// Appending lets case after case add to one file. Values go out at the stream's default six
// significant digits, so 16.123456 is stored as 16.1235.
bool AppendSummary(const std::filesystem::path& file, SummaryKind kind, const std::string& device,
                   int32_t enemies, const std::vector<PhaseMs>& values) {
    std::ofstream out(file, std::ios::app);
    for (const PhaseMs& v : values)
        out << KindName(kind) << ' ' << device << ' ' << enemies << ' ' << v.phase << ' ' << v.ms << '\n';
    return static_cast<bool>(out);
}

void PrintBootRatio(const std::filesystem::path& file) {
    const Rounds rounds = ReadRounds(file, SummaryKind::Phase);
    const auto gl = rounds.values.find("gl");
    const auto recording = rounds.values.find("recording");
    if (gl == rounds.values.end() || recording == rounds.values.end()) return;
    const auto glBoot = gl->second.find(-1);
    const auto recordingBoot = recording->second.find(-1);
    if (glBoot == gl->second.end() || recordingBoot == recording->second.end()) return;
    for (const std::string& part : rounds.nameOrder) {
        const auto glPart = glBoot->second.find(part);
        const auto recordingPart = recordingBoot->second.find(part);
        // A part that only one of the two devices recorded has no ratio.
        if (glPart == glBoot->second.end() || recordingPart == recordingBoot->second.end()) continue;
        const double glMs = Median(glPart->second);
        const double recordingMs = Median(recordingPart->second);
        // Keeps the division below from a zero divisor.
        if (recordingMs <= 0.0) continue;
        std::printf("boot %s: gl %.1f ms, recording %.1f ms, gl over recording %.2f\n", part.c_str(), glMs,
                    recordingMs, glMs / recordingMs);
    }
}

// The cost is the median at a count less the median at 0 enemies, times 1e3 for microseconds, over
// the count. With 4.0 ms at 0 and 6.5 ms at 1,000, each added enemy costs 2.5 us.
void PrintPerEnemyCosts(const std::filesystem::path& file) {
    const Rounds rounds = ReadRounds(file, SummaryKind::Phase);
    for (const auto& [device, byEnemies] : rounds.values) {
        const auto base = byEnemies.find(0);
        if (base == byEnemies.end()) continue;
        bool header = false;
        for (const std::string& phase : rounds.nameOrder) {
            const auto basePhase = base->second.find(phase);
            if (basePhase == base->second.end()) continue;
            const double baseMs = Median(basePhase->second);
            for (const auto& [enemies, phases] : byEnemies) {
                const auto found = phases.find(phase);
                // Leaves out the boot's -1 and the baseline's own 0, which could not be divided
                // by.
                if (enemies <= 0 || found == phases.end()) continue;
                // Printed with the first row, so a device with only a baseline gets no empty
                // table.
                if (!header) {
                    std::printf("per added enemy on %s (us a frame):\n", device.c_str());
                    header = true;
                }
                std::printf("  %-8s %5d  %8.3f\n", phase.c_str(), enemies,
                            (Median(found->second) - baseMs) * 1e3 / enemies);
            }
        }
        const auto full = byEnemies.find(kFlatnessEnemies);
        if (full == byEnemies.end()) continue;
        std::printf("per added enemy at %d enemies on %s:", kFlatnessEnemies, device.c_str());
        for (const char* phase : {"frame", "main"}) {
            const auto at = full->second.find(phase);
            const auto from = base->second.find(phase);
            if (at == full->second.end() || from == base->second.end()) continue;
            std::printf(" %s %.2f us", phase, (Median(at->second) - Median(from->second)) * 1e3 / kFlatnessEnemies);
        }
        std::printf("\n");
    }
}

// A first pass looks for a value list longer than one; without one, each median would just repeat
// its single value.
void PrintRoundMedians(const std::filesystem::path& file) {
    const Rounds rounds = ReadRounds(file, SummaryKind::Figure);
    bool repeated = false;
    for (const auto& [device, byEnemies] : rounds.values)
        for (const auto& [enemies, figures] : byEnemies)
            for (const auto& [name, values] : figures) repeated = repeated || values.size() > 1;
    if (!repeated) return;
    std::printf("medians of the rounds (lowest .. highest):\n");
    for (const auto& [device, byEnemies] : rounds.values) {
        for (const auto& [enemies, figures] : byEnemies) {
            for (const std::string& name : rounds.nameOrder) {
                const auto found = figures.find(name);
                if (found == figures.end()) continue;
                const std::vector<double>& values = found->second;
                // Both iterators can be read through, because a list only comes into being when a
                // value is pushed into it.
                const auto [low, high] = std::minmax_element(values.begin(), values.end());
                std::printf("  %-9s %5d  %-28s %10.3f  (%.3f .. %.3f, %zu rounds)\n", device.c_str(), enemies,
                            name.c_str(), Median(values), *low, *high, values.size());
            }
        }
    }
}

}  // namespace framecost
