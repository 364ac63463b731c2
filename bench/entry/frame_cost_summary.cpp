#include "frame_cost_summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace framecost {

namespace {

struct SummaryLine {
    std::string device;
    int32_t enemies = 0;
    std::string part;
    double ms = 0.0;
};

std::vector<SummaryLine> ReadSummary(const std::filesystem::path& file) {
    std::vector<SummaryLine> lines;
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        SummaryLine line;
        if (fields >> line.device >> line.enemies >> line.part >> line.ms) lines.push_back(line);
    }
    return lines;
}

}  // namespace

bool AppendSummary(const std::filesystem::path& file, const std::string& device, int32_t enemies,
                   const std::vector<PhaseMs>& phases) {
    std::ofstream out(file, std::ios::app);
    for (const PhaseMs& p : phases) out << device << ' ' << enemies << ' ' << p.phase << ' ' << p.ms << '\n';
    return static_cast<bool>(out);
}

void PrintBootRatio(const std::filesystem::path& file) {
    std::map<std::string, std::map<std::string, double>> boot;  // part -> device -> ms
    for (const SummaryLine& line : ReadSummary(file))
        if (line.enemies < 0) boot[line.part][line.device] = line.ms;
    for (const auto& [part, byDevice] : boot) {
        const auto gl = byDevice.find("gl");
        const auto recording = byDevice.find("recording");
        if (gl == byDevice.end() || recording == byDevice.end() || recording->second <= 0.0) continue;
        std::printf("boot %s: gl %.1f ms, recording %.1f ms, gl over recording %.2f\n", part.c_str(), gl->second,
                    recording->second, gl->second / recording->second);
    }
}

void PrintPerEnemyCosts(const std::filesystem::path& file) {
    // device -> phase -> enemies -> ms, phases in their first order
    std::map<std::string, std::map<std::string, std::map<int32_t, double>>> cases;
    std::vector<std::string> phaseOrder;
    for (const SummaryLine& line : ReadSummary(file)) {
        if (line.enemies < 0) continue;
        cases[line.device][line.part][line.enemies] = line.ms;
        if (std::find(phaseOrder.begin(), phaseOrder.end(), line.part) == phaseOrder.end())
            phaseOrder.push_back(line.part);
    }
    for (const auto& [device, phases] : cases) {
        bool header = false;
        for (const std::string& phase : phaseOrder) {
            const auto found = phases.find(phase);
            if (found == phases.end()) continue;
            const std::map<int32_t, double>& byEnemies = found->second;
            const auto base = byEnemies.find(0);
            if (base == byEnemies.end()) continue;
            const auto at100 = byEnemies.find(100);
            const double per100 = at100 != byEnemies.end() ? (at100->second - base->second) * 1e3 / 100.0 : 0.0;
            for (const auto& [enemies, ms] : byEnemies) {
                if (enemies <= 0) continue;
                if (!header) {
                    std::printf("per added enemy on %s (us a frame; over the figure at 100):\n", device.c_str());
                    header = true;
                }
                const double perEnemy = (ms - base->second) * 1e3 / enemies;
                if (per100 > 0.0)
                    std::printf("  %-8s %5d  %8.3f  x%.2f\n", phase.c_str(), enemies, perEnemy, perEnemy / per100);
                else
                    std::printf("  %-8s %5d  %8.3f\n", phase.c_str(), enemies, perEnemy);
            }
        }
    }
}

}  // namespace framecost
