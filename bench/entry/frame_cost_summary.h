// The figures across the cases of one frame-cost run: each case's child appends its phases'
// milliseconds a frame and its headline figures to a file, and the parent prints, for each device
// and enemy count, what each phase costs an added enemy (over the same device's case without
// added enemies); the figure at 1,000 enemies says how flat the cost stays as the stage fills.
// When the cases ran several rounds (interleaved: every case once, then every case again), each
// figure is the median of its rounds.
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

// What a summary line holds: a phase's milliseconds a frame (the per-enemy table and the boot's
// parts) or one of the case's headline figures.
enum class SummaryKind { Phase, Figure };

// One line a value: "<kind> <device> <enemies> <name> <value>"; the boot's lines have -1 enemies.
bool AppendSummary(const std::filesystem::path& file, SummaryKind kind, const std::string& device,
                   int32_t enemies, const std::vector<PhaseMs>& values);
// The boot's time to the attract mode on GL over the recording device's, when both ran.
void PrintBootRatio(const std::filesystem::path& file);
// The table on standard output; nothing when the file holds no case with added enemies and its
// baseline.
void PrintPerEnemyCosts(const std::filesystem::path& file);
// Each case's headline figures, as the median of its rounds with their lowest and highest; only
// when some case ran more than once.
void PrintRoundMedians(const std::filesystem::path& file);

}  // namespace framecost
