// The per-enemy cost across the cases of one frame-cost run: each case's child appends its
// phases' milliseconds a frame to a file, and the parent prints, for each device and enemy count,
// what each phase costs an added enemy (over the same device's case without added enemies) and
// that figure over the one at 100 enemies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace framecost {

struct PhaseMs {
    std::string phase;
    double ms = 0.0;
};

// One line a phase: "<device> <enemies> <phase> <ms>"; the boot's lines have -1 enemies.
bool AppendSummary(const std::filesystem::path& file, const std::string& device, int32_t enemies,
                   const std::vector<PhaseMs>& phases);
// The boot's time to the attract mode on GL over the recording device's, when both ran.
void PrintBootRatio(const std::filesystem::path& file);
// The table on standard output; nothing when the file holds no case with added enemies and its
// baseline.
void PrintPerEnemyCosts(const std::filesystem::path& file);

}  // namespace framecost
