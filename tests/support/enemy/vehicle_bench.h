// The vehicle forms on the form bench: each form's banks written with the object and motion
// entries its tables name (model k of a bank has 8 + k nodes; the motion at entry e runs from 0 to
// 40 + e), the shape library, a track manager, and the enemy made through the factory's own
// registration of the type.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "support/enemy/form_bench.h"

class TrackMgr;

namespace testsupport {

inline constexpr float kVehicleMotionBase = 40.0f;

// Entries 0 to `entries` - 1: the listed ones motions, the others models.
std::vector<std::vector<uint8_t>> VehicleBankEntries(int32_t entries, const std::set<int32_t>& motions);
// The banks a vehicle type reads.
std::vector<FormBenchBank> VehicleBanks(int32_t type);
// Floor attribute of a ground probe's surface kind (bits 4 to 7) in the probed group.
inline uint32_t GroundAttribute(uint32_t surfaceKind) {
    return 0x00800000u | (surfaceKind << 4);
}
// A path along +z covering `distance` in `frames` frames.
std::vector<PathKey> StraightRun(float distance, int16_t frames = 100);
// A path whose heading turns by `yaw` (16-bit angle units) while covering `distance` in 100 frames.
std::vector<PathKey> TurningRun(float distance, int16_t yaw);
// A path that stands at the origin.
std::vector<PathKey> Standing();

struct ShapeLibraryScope {
    ShapeLibraryScope();
    ~ShapeLibraryScope();
};

FormBenchOptions VehicleBenchOptions(int32_t type, const char* script = "", std::vector<PathKey> path = {});

class VehicleBench {
public:
    explicit VehicleBench(const FormBenchOptions& options);

    // Frees the bank and pumps until it has gone.
    void FreeBank(int32_t bank);

    ShapeLibraryScope shapes;
    FormBench bench;
    // In the rig's task tree, which ends it.
    TrackMgr* tracks = nullptr;
};

}  // namespace testsupport
