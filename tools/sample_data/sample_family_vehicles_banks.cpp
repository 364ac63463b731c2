// The vehicles' banks: each car, motorcycle and truck a box the size of its collision body with
// the nodes its part table names (the body on node 1, wheels on 2 to 6, a truck's rear on 7), the
// robots that the transforming cars turn into with every transform motion the forms choose, the
// robot cars in the robots' banks at the entries the car forms read, and the family's paths.
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "datakit/xw_container_writer.h"
#include "sample_data/sample_enemy_family.h"
#include "sample_data/sample_family_vehicles.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes VehicleEntry(const char* tag, const Bytes& payload) { return testsupport::MakeChunk(tag, payload, 16); }

// A vehicle's drawn body: a box centred on node 1.
struct VehicleBody {
    uint32_t colour;
    std::array<float, 3> at;
    std::array<float, 3> half;
};

// Nodes 2 to 6 are the wheels of the steering cars' part table (2 and 4 steer, 3, 5 and 6 spin), 7
// a truck's rear. Node 2 carries the figure's second copy of the box, so it stays hidden on the
// body's place; the others carry no mesh.
constexpr int32_t kVehicleNodes = 8;
constexpr int32_t kVehicleMovedNode = 3;

Bytes VehicleModel(const VehicleBody& body) {
    testsupport::FigureModelOptions figure;
    figure.colour = body.colour;
    figure.nodeCount = kVehicleNodes;
    const float x = body.half[0] * 0.9f, z = body.half[2] * 0.7f;
    figure.nodes = {
        {1, {body.at[0], body.at[1], body.at[2]}},
        {2, {body.at[0], body.at[1], body.at[2]}, false, true},
        {3, {-x, 0.35f, -z}},
        {4, {x, 0.35f, z}},
        {5, {x, 0.35f, -z}},
        {6, {0.0f, 0.35f, -z}},
        {7, {0.0f, 0.0f, 0.0f}},
    };
    for (int axis = 0; axis < 3; ++axis) figure.boxHalfExtents[axis] = body.half[axis];
    const float reach = std::max({std::abs(body.at[2]) + body.half[2], body.at[1] + body.half[1], body.half[0]});
    figure.boundRadius = reach * 1.2f;
    return VehicleEntry("KMDL", testsupport::MakeFigureModel(figure));
}

// The robot a transforming car turns into, standing on its origin.
Bytes VehicleRobotModel(uint32_t colour) {
    return VehicleModel({colour, {0.0f, 1.1f, 0.0f}, {0.5f, 1.1f, 0.35f}});
}

// A transform motion: the robot's moved node rising over 20 frames, once; a dead transform sinks
// over 30.
Bytes VehicleTransformMotion() {
    return VehicleEntry("KMOT", NodeLineMotion({20.0f, kVehicleMovedNode, false, {0, 0, 0}, {0, 0.4f, 0}}));
}
Bytes VehicleDeadTransformMotion() {
    return VehicleEntry("KMOT", NodeLineMotion({30.0f, kVehicleMovedNode, false, {0, 0, 0}, {0, -0.4f, 0}}));
}

enum class VehicleEntryKind { kBody, kRobot, kTransform, kDeadTransform };

struct VehicleBankEntry {
    int32_t index;
    VehicleEntryKind kind;
};

struct VehicleBank {
    int32_t bank;
    VehicleBody body;
    std::vector<VehicleBankEntry> entries;
};

constexpr uint32_t kVehicleRobotColour = 0xFF808890u;

using VehicleKind = VehicleEntryKind;
// By bank: the car forms' objects and motions (C03 borrows C01's robot and dead transform; the
// motorcycle leaves its entries 2, 3 and 5 unused; the robot cars sit beside the robots' own
// entries, which the robots' family fills).
const std::vector<VehicleBank> kVehicleBanks = {
    {28, {0xFFC04040u, {0, 0.52f, 0}, {1.0f, 0.52f, 2.4f}},  // C01
     {{0, VehicleKind::kBody}, {1, VehicleKind::kRobot}, {2, VehicleKind::kTransform}, {3, VehicleKind::kTransform}, {4, VehicleKind::kTransform},
      {5, VehicleKind::kDeadTransform}, {8, VehicleKind::kTransform}}},
    {33, {0xFF4060C0u, {0, 0.6f, 0}, {1.0f, 0.6f, 2.55f}},  // C11
     {{0, VehicleKind::kBody}, {1, VehicleKind::kRobot}, {2, VehicleKind::kTransform}, {3, VehicleKind::kTransform}, {4, VehicleKind::kTransform},
      {5, VehicleKind::kTransform}, {6, VehicleKind::kDeadTransform}}},
    {30, {0xFFC0A040u, {0, 0.9f, 0}, {1.0f, 0.9f, 2.4f}}, {{0, VehicleKind::kBody}}},  // C03
    {29, {0xFF40A060u, {0, 0.6f, 0}, {0.16f, 0.45f, 1.1f}},                 // C02
     {{0, VehicleKind::kBody}, {1, VehicleKind::kRobot}, {4, VehicleKind::kTransform}, {6, VehicleKind::kTransform}, {7, VehicleKind::kTransform},
      {8, VehicleKind::kTransform}, {9, VehicleKind::kTransform}}},
    {31, {0xFF906040u, {0, 1.6f, -6.0f}, {1.8f, 1.6f, 9.0f}}, {{0, VehicleKind::kBody}}},   // C04
    {25, {0xFF607090u, {0, 1.5f, -5.0f}, {1.5f, 1.5f, 7.0f}}, {{0, VehicleKind::kBody}}},   // F04
    {8, {0xFFE0E0E0u, {0, 0.6f, 0}, {1.0f, 0.6f, 2.4f}}, {{0, VehicleKind::kBody}}},        // CAR_VASK
    {5, {0xFF30B0E0u, {0, 0.7f, 0}, {1.0f, 0.6f, 2.4f}}, {{2, VehicleKind::kBody}, {3, VehicleKind::kBody}}},  // CAR_ZEPHYRKIN
    {7, {0xFFE0C020u, {0, 1.2f, -1.0f}, {1.4f, 1.2f, 4.5f}}, {{2, VehicleKind::kBody}}},    // CAR_VALORIN
    {6, {0xFF20A040u, {0, 0.7f, 0}, {1.0f, 0.4f, 2.4f}}, {{1, VehicleKind::kBody}}},        // CAR_CRAGWHEEL
    {145, {0xFF600080u, {0, 0.7f, 0}, {1.0f, 0.6f, 2.4f}}, {{1, VehicleKind::kBody}}},      // CAR_EVILZEPHYRKIN
    {147, {0xFF204020u, {0, 0.7f, 0}, {1.0f, 0.4f, 2.4f}}, {{3, VehicleKind::kBody}}},      // CAR_EVILCRAGWHEEL
};

Bytes VehicleBankEntryBytes(const VehicleBank& bank, VehicleEntryKind kind) {
    switch (kind) {
    case VehicleKind::kBody:
        return VehicleModel(bank.body);
    case VehicleKind::kRobot:
        return VehicleRobotModel(kVehicleRobotColour);
    case VehicleKind::kTransform:
        return VehicleTransformMotion();
    case VehicleKind::kDeadTransform:
        return VehicleDeadTransformMotion();
    }
    return {};
}

// The paths, along +z (the way the vehicles face) toward the camera: the enemy cars come near and
// stop in front of it, three abreast; the unkillable ones drive past on either side and on; the
// troops come on foot or on tracks, the flyers down from the sky.
struct VehiclePath {
    float frames;
    std::array<float, 3> from, to;
};
const std::vector<VehiclePath> kVehiclePaths = {
    {240.0f, {0, 0, -45}, {0, 0, -14}},    // 0: in the middle
    {240.0f, {-5, 0, -48}, {-5, 0, -16}},  // 1: on the left
    {240.0f, {5, 0, -48}, {5, 0, -16}},    // 2: on the right
    {240.0f, {-8, 0, -50}, {-8, 0, 8}},    // 3: past on the left
    {240.0f, {8, 0, -50}, {8, 0, 8}},      // 4: past on the right
    {300.0f, {0, 0, -45}, {0, 0, -12}},    // 5: the tank, near
    {360.0f, {3, 0, -40}, {3, 0, -16}},    // 6: the robot on foot
    {240.0f, {6, 0, -55}, {6, 0, -16}},    // 7: a transporter
    {240.0f, {-14, 8, -30}, {-4, 3.5f, -20}},  // 8-10: the flyers, from the left, the right and above
    {240.0f, {14, 8, -30}, {4, 3.5f, -20}},
    {240.0f, {0, 12, -40}, {0, 3.5f, -22}},
};

testsupport::BankLists VehiclePathBankLists() {
    std::vector<Bytes> entries;
    for (const VehiclePath& path : kVehiclePaths)
        entries.push_back(VehicleEntry("KMOT", PathMotion(path.frames, path.from, path.to)));
    return {entries};
}

const VehicleBank* FindVehicleBank(int32_t bank) {
    for (const VehicleBank& entry : kVehicleBanks)
        if (entry.bank == bank) return &entry;
    return nullptr;
}

}  // namespace

bool VehicleFillsBank(int32_t bank) {
    return bank == kVehiclePathBank || FindVehicleBank(bank) != nullptr || TroopFillsBank(bank);
}

testsupport::BankLists VehicleBankLists(int32_t bank) {
    if (bank == kVehiclePathBank) return VehiclePathBankLists();
    if (TroopFillsBank(bank)) return TroopBankLists(bank);
    const VehicleBank* vehicle = FindVehicleBank(bank);
    if (vehicle == nullptr) return {};
    int32_t count = 0;
    for (const VehicleBankEntry& entry : vehicle->entries) count = std::max(count, entry.index + 1);
    std::vector<Bytes> entries(static_cast<size_t>(count));
    for (const VehicleBankEntry& entry : vehicle->entries)
        entries[static_cast<size_t>(entry.index)] = VehicleBankEntryBytes(*vehicle, entry.kind);
    // The robot cars' models sit after the robots' own: those places are held for them.
    const auto firstFilled = std::find_if(entries.begin(), entries.end(), [](const Bytes& e) { return !e.empty(); });
    std::fill(entries.begin(), firstFilled, FamilyModelSlot());
    return {entries};
}

}  // namespace sampledata
