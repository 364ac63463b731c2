// The vehicle family's banks in the sample set, read as the loader numbers them: a form's model k
// is the bank's k-th model entry, its motions are named by entry. Each vehicle, troop machine and
// flyer form finds the models and motions its tables name where it looks, beside the entries of the
// families and weapons it shares a bank with.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/chunk/vo_chunk.h"
#include "framework/memory/vo_memory.h"
#include "game/bank_names.h"
#include "program_run.h"
#include "support/data_fs_dir.h"

namespace {

using namespace entrytest;

// A bank file's entries (list 0) as the loader finds them: each one's tag and its bytes as the
// file holds them, before relocation rewrites them (an empty tag for an empty entry); none when
// the file does not relocate.
struct VehicleBankEntry {
    std::string tag;
    std::string bytes;
};

std::vector<VehicleBankEntry> VehicleBankEntries(const std::filesystem::path& path) {
    const std::string bytes = ReadFile(path);
    std::vector<VehicleBankEntry> entries;
    void* image = bytes.empty() ? nullptr : VoMemAlloc(bytes.size());
    if (image == nullptr) return entries;
    std::memcpy(image, bytes.data(), bytes.size());
    if (VoChunkArrayRelocateChecked(image, bytes.size(), nullptr) != 0) {
        for (uint32_t index = 0; index < VoChunkArrayGetEntryCount(image, 0); ++index) {
            const VoChunk* chunk = VoChunkArrayGetEntry(image, 0, index);
            VehicleBankEntry entry;
            if (chunk != nullptr) {
                const uint64_t at = static_cast<uint64_t>(reinterpret_cast<const char*>(chunk) - static_cast<const char*>(image));
                const uint64_t size = uint64_t{chunk->headerSize} + chunk->dataSize;
                entry.tag = std::string(reinterpret_cast<const char*>(&chunk->tag), 4);
                if (at <= bytes.size() && size <= bytes.size() - at) entry.bytes = bytes.substr(at, size);
            }
            entries.push_back(entry);
        }
    }
    VoMemFree(image);
    return entries;
}

// The entry that holds model `model` (the loader counts the "KMDL" and "VMDL" entries), or -1.
int64_t ModelEntry(const std::vector<VehicleBankEntry>& entries, int32_t model) {
    int32_t seen = 0;
    for (size_t entry = 0; entry < entries.size(); ++entry) {
        if (entries[entry].tag != "KMDL" && entries[entry].tag != "VMDL") continue;
        if (seen++ == model) return static_cast<int64_t>(entry);
    }
    return -1;
}

enum VehicleAssetKind { kVehicleModel, kVehicleMotion };

struct VehicleAsset {
    int32_t bank;
    VehicleAssetKind kind;
    int32_t index;  // a model's number or a motion's entry
    const char* what;
};

const VehicleAsset kVehicleAssets[] = {
    {28, kVehicleModel, 0, "C01's car"},
    {28, kVehicleModel, 1, "C01's robot, also C03's in its dead transform"},
    {28, kVehicleMotion, 2, "C01's car to robot, stop to dash"},
    {28, kVehicleMotion, 3, "C01's car to robot, crouching"},
    {28, kVehicleMotion, 4, "C01's robot to car"},
    {28, kVehicleMotion, 5, "C01's and C03's dead transform"},
    {28, kVehicleMotion, 8, "C01's car to robot, slanted stop"},
    {33, kVehicleModel, 0, "C11's car"},
    {33, kVehicleModel, 1, "C11's robot"},
    {33, kVehicleMotion, 2, "C11's car to robot, stop"},
    {33, kVehicleMotion, 3, "C11's car to robot, stop to dash"},
    {33, kVehicleMotion, 4, "C11's car to robot, crouching"},
    {33, kVehicleMotion, 5, "C11's robot to car"},
    {33, kVehicleMotion, 6, "C11's dead transform"},
    {30, kVehicleModel, 0, "C03's car"},
    {29, kVehicleModel, 0, "the motorcycle"},
    {29, kVehicleModel, 1, "the motorcycle's robot"},
    {29, kVehicleMotion, 4, "the motorcycle jumping into a robot"},
    {29, kVehicleMotion, 6, "the motorcycle into a robot"},
    {29, kVehicleMotion, 7, "a jumping robot into the motorcycle"},
    {29, kVehicleMotion, 8, "a robot into the motorcycle"},
    {29, kVehicleMotion, 9, "the motorcycle's jump to the rear"},
    {31, kVehicleModel, 0, "C04's truck"},
    {25, kVehicleModel, 0, "F04's truck"},
    {8, kVehicleModel, 0, "the allied unit's car"},
    {5, kVehicleModel, 2, "Zephyrkin's car"},
    {5, kVehicleModel, 3, "Zephyrkin's car for events"},
    {7, kVehicleModel, 2, "Valorin's car"},
    {6, kVehicleModel, 1, "Cragwheel's car"},
    {145, kVehicleModel, 1, "the hostile Zephyrkin's car"},
    {147, kVehicleModel, 3, "the hostile Cragwheel's car"},
    {143, kVehicleModel, 0, "the transporter"},
    {143, kVehicleModel, 1, "the yellow transporter"},
    {143, kVehicleModel, 2, "the transporter's body piece"},
    {143, kVehicleModel, 3, "the yellow body piece"},
    {143, kVehicleModel, 6, "the transporter's left front wheel"},
    {143, kVehicleModel, 7, "its left rear wheel"},
    {143, kVehicleModel, 8, "its right front wheel"},
    {143, kVehicleModel, 9, "its right rear wheel"},
    {41, kVehicleModel, 0, "the B2C tank"},
    {95, kVehicleModel, 5, "the tank's first fragment"},
    {95, kVehicleModel, 27, "the tank's last fragment"},
    {42, kVehicleModel, 0, "the B2R robot"},
    {42, kVehicleMotion, 1, "the robot blown away"},
    {46, kVehicleModel, 0, "the VoidShriek flyer"},
    {46, kVehicleModel, 1, "the flyers' saw"},
    {51, kVehicleModel, 0, "the Aerolis flyer"},
    {48, kVehicleModel, 0, "the Tempestcrasher flyer"},
    {48, kVehicleModel, 1, "a flyer's first break piece"},
    {48, kVehicleModel, 7, "a flyer's last break piece"},
    {9, kVehicleMotion, 0, "the vehicles' first path"},
    {9, kVehicleMotion, 10, "the vehicles' last path"},
};

TEST(SampleVehicleBanks, EachFormFindsTheModelsAndMotionsItsTablesName) {
    SampleRunFolder run("vehicle_banks", testsupport::DataFsDir());
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    const std::filesystem::path banks = run.Program() / "fs/bank";
    // A place held for another family's model is the common bank's placeholder: a form that found
    // one in its model's place would show nothing.
    const std::vector<VehicleBankEntry> common = VehicleBankEntries(banks / (std::string(Bank_GetName(0)) + ".bnk"));
    ASSERT_FALSE(common.empty());
    const std::string& placeholder = common[0].bytes;
    ASSERT_FALSE(placeholder.empty());
    for (const VehicleAsset& asset : kVehicleAssets) {
        const char* bank = Bank_GetName(asset.bank);
        const std::vector<VehicleBankEntry> entries = VehicleBankEntries(banks / (std::string(bank) + ".bnk"));
        ASSERT_FALSE(entries.empty()) << bank << " does not read as a bank";
        if (asset.kind == kVehicleModel) {
            const int64_t entry = ModelEntry(entries, asset.index);
            EXPECT_GE(entry, 0) << asset.what << ": " << bank << " has no model " << asset.index;
            if (entry >= 0) {
                EXPECT_NE(entries[static_cast<size_t>(entry)].bytes, placeholder)
                    << asset.what << ": model " << asset.index << " of " << bank << " only holds a place";
            }
        } else {
            const bool motion = asset.index < static_cast<int32_t>(entries.size()) && entries[asset.index].tag == "KMOT";
            EXPECT_TRUE(motion) << asset.what << ": entry " << asset.index << " of " << bank << " is no motion";
        }
    }
}

}  // namespace
