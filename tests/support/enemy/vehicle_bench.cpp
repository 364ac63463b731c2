/*
 * Supplies the banks, paths and scopes that vehicle tests share. VehicleBenchOptions picks the
 * banks for a type and adds the path and script; VehicleBench then builds the form bench and puts
 * a track manager on top of it. FreeBank takes a bank away in mid-test, to see how a form copes
 * without it.
 */
#include "support/enemy/vehicle_bench.h"

#include <gtest/gtest.h>

#include "datakit/xw_container_writer.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "physics/shape_library.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"
#include "vfx/marks/track_mgr.h"
#include "vfx/vfx_mgr_services.h"

namespace testsupport {

std::vector<std::vector<uint8_t>> VehicleBankEntries(int32_t entries, const std::set<int32_t>& motions) {
    std::vector<std::vector<uint8_t>> list;
    int32_t models = 0;
    for (int32_t entry = 0; entry < entries; ++entry) {
        if (motions.count(entry) != 0) {
            list.push_back(
                BankEntry("KMOT", MakeTranslationMotion(0, kVehicleMotionBase + static_cast<float>(entry), 10.0f)));
        } else {
            // Models are numbered apart from entries. With 9 entries and motions 2, 3, 4, 5 and 8,
            // the models are entries 0, 1, 6 and 7 with 8, 9, 10 and 11 nodes, while motion 2 ends
            // at 42.
            list.push_back(BankEntry("KMDL", MakeManyNodeCubeModel(8 + models)));
            ++models;
        }
    }
    return list;
}

std::vector<FormBenchBank> VehicleBanks(int32_t type) {
    const std::vector<std::vector<uint8_t>> c01 = VehicleBankEntries(9, {2, 3, 4, 5, 8});
    // The cars that break into soldiers also hold the soldiers' motion bank: a soldier removes
    // itself once that bank is gone.
    const std::vector<std::vector<uint8_t>> soldier = VehicleBankEntries(1, {});
    // Each pair is a bank number and its entries. Types 43 and 45 both use bank 28, and a type not
    // listed gets no banks.
    switch (type) {
        case 43:
            return {{28, c01}, {16, soldier}};
        case 44:
            return {{29, VehicleBankEntries(10, {2, 3, 4, 5, 6, 7, 8, 9})}};
        case 45:
            return {{30, VehicleBankEntries(1, {})}, {28, c01}, {16, soldier}};
        case 46:
            return {{31, VehicleBankEntries(1, {})}};
        case 47:
            return {{25, VehicleBankEntries(1, {})}};
        case 48:
            return {{33, VehicleBankEntries(7, {2, 3, 4, 5, 6})}, {16, soldier}};
        case 50:
            return {{8, VehicleBankEntries(1, {})}};
        case 51:
            return {{5, VehicleBankEntries(4, {})}};
        case 52:
            return {{7, VehicleBankEntries(3, {})}};
        case 53:
            return {{6, VehicleBankEntries(2, {})}};
        case 54:
            return {{145, VehicleBankEntries(2, {})}};
        case 55:
            return {{147, VehicleBankEntries(4, {})}};
        default:
            return {};
    }
}

// The frame is a 16-bit key, so a run can last 32767 frames at most. A distance of 200 in 100
// frames averages 2 units a frame.
std::vector<PathKey> StraightRun(float distance, int16_t frames) {
    return {PathKey{0, {0.0f, 0.0f, 0.0f}, {0, 0, 0}}, PathKey{frames, {0.0f, 0.0f, distance}, {0, 0, 0}}};
}

// The yaw is 0 at the first key and reaches the given value at frame 100, together with the
// distance.
std::vector<PathKey> TurningRun(float distance, int16_t yaw) {
    return {PathKey{0, {0.0f, 0.0f, 0.0f}, {0, 0, 0}}, PathKey{100, {0.0f, 0.0f, distance}, {0, yaw, 0}}};
}

// Two keys at one place: the path still lasts 100 frames, but the car does not move.
std::vector<PathKey> Standing() {
    return {PathKey{0, {0.0f, 0.0f, 0.0f}, {0, 0, 0}}, PathKey{100, {0.0f, 0.0f, 0.0f}, {0, 0, 0}}};
}

// Keep the scope alive for as long as something uses the library, since its end destroys it.
ShapeLibraryScope::ShapeLibraryScope() {
    ShapeLibrary_Create();
}

ShapeLibraryScope::~ShapeLibraryScope() {
    ShapeLibrary_Destroy();
}

FormBenchOptions VehicleBenchOptions(int32_t type, const char* script, std::vector<PathKey> path) {
    FormBenchOptions options;
    options.type = type;
    options.script = script;
    options.path = std::move(path);
    options.banks = VehicleBanks(type);
    return options;
}

VehicleBench::VehicleBench(const FormBenchOptions& options) : bench(options) {
    // Needs the effects root of the rig, so the bench must be built first.
    TrackMgr_Create(bench.rig.Effects().Root());
    tracks = g_TrackMgr;
}

void VehicleBench::FreeBank(int32_t bank) {
    // Straight to the data manager: the job queue refuses to free the resident car banks.
    const int32_t forced = static_cast<int32_t>(static_cast<uint32_t>(bank) | 1u << 28);
    // A result of 2 means the job wants another step. The limit of 1000 keeps a job that never
    // finishes from hanging the test.
    for (int32_t step = 0; step < 1000 && DataMgr_Step(JOB_BANK_FREE, forced) == 2; ++step) {
    }
    // Checks the plain number, without the extra bit. A failure is recorded and leaves this
    // function only; the calling test goes on.
    ASSERT_FALSE(DataMgr_IsBankLoaded(bank)) << bank;
}

}  // namespace testsupport
