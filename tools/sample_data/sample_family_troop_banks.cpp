// The troop machines' and flyers' banks: the transporter and the pieces it breaks into, the B2C
// tank's fragments, the B2R robot's blown-away motion and walk, the three flyers, the
// saw they carry and the pieces a flyer breaks into. Each model is a box with the nodes its form's
// body-part table names, placed so that the hit volumes hang where the box is drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "datakit/xw_container_writer.h"
#include "sample_data/sample_enemy_family.h"
#include "sample_data/sample_family_vehicles.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::FigureNode;

// A figure model: its box on node 1 at `at` (node 2, which carries the figure's second copy of
// the box, hidden there unless `nodes` places it), the other nodes where `nodes` puts them.
struct TroopFigure {
    uint32_t colour;
    int32_t nodeCount;
    std::array<float, 3> at;
    std::array<float, 3> half;
    std::vector<FigureNode> nodes;
};

Bytes TroopModel(const TroopFigure& figure) {
    testsupport::FigureModelOptions options;
    options.colour = figure.colour;
    options.nodeCount = figure.nodeCount;
    options.nodes = {{1, {figure.at[0], figure.at[1], figure.at[2]}}};
    const bool placesNode2 = std::any_of(figure.nodes.begin(), figure.nodes.end(),
                                         [](const FigureNode& node) { return node.node == 2; });
    if (!placesNode2) options.nodes.push_back({2, {figure.at[0], figure.at[1], figure.at[2]}, false, true});
    options.nodes.insert(options.nodes.end(), figure.nodes.begin(), figure.nodes.end());
    float reach = 0.0f;
    for (const FigureNode& node : options.nodes)
        reach = std::max(reach, std::sqrt(node.at[0] * node.at[0] + node.at[1] * node.at[1] + node.at[2] * node.at[2]));
    for (int axis = 0; axis < 3; ++axis) options.boxHalfExtents[axis] = figure.half[axis];
    options.boundRadius = reach + std::max({figure.half[0], figure.half[1], figure.half[2]});
    return testsupport::MakeChunk("KMDL", testsupport::MakeFigureModel(options), 16);
}

// A piece: a box centred on its origin, as the pieces' models are made around the point they are
// placed at.
Bytes TroopPieceModel(uint32_t colour, const std::array<float, 3>& half) {
    return TroopModel({colour, 3, {0, 0, 0}, half, {}});
}

Bytes TroopMotion(float frames, int32_t node, bool loop, const std::array<float, 3>& to) {
    return testsupport::MakeChunk("KMOT", NodeLineMotion({frames, node, loop, {0, 0, 0}, to}), 16);
}

// Entries by index; model slots hold the empty places up to `slotsUpTo`, so that each model keeps
// its number.
testsupport::BankLists TroopEntries(const std::map<int32_t, Bytes>& entries, int32_t slotsUpTo = -1) {
    const int32_t count = std::max(entries.rbegin()->first, slotsUpTo) + 1;
    std::vector<Bytes> list(static_cast<size_t>(count));
    for (const auto& [index, bytes] : entries) list[static_cast<size_t>(index)] = bytes;
    for (int32_t index = 0; index <= slotsUpTo; ++index)
        if (list[static_cast<size_t>(index)].empty()) list[static_cast<size_t>(index)] = FamilyModelSlot();
    return {list};
}

// The transporter (bank 143): the whole truck, plain and yellow (models 0, 1), its body piece
// (2, 3), the front axle, hood, rope and trunks it does not use (4, 5, 10, 11), and its wheels:
// left front 6, left rear 7, right front 8, right rear 9.
constexpr int32_t kTroopTransporterBank = 143;
constexpr uint32_t kTroopTransporterGrey = 0xFF707870u;
constexpr uint32_t kTroopTransporterYellow = 0xFFE0C030u;
constexpr uint32_t kTroopTyreBlack = 0xFF202020u;
constexpr std::array<float, 3> kTroopTransporterBody = {0.9f, 0.75f, 3.25f};

testsupport::BankLists TroopTransporterBankLists() {
    const std::array<float, 3> front = {0.07f, 0.4f, 0.4f}, rear = {0.2f, 0.5f, 0.5f};
    return TroopEntries({
        {0, TroopModel({kTroopTransporterGrey, 3, {0, 0.75f, 0}, kTroopTransporterBody, {}})},
        {1, TroopModel({kTroopTransporterYellow, 3, {0, 0.75f, 0}, kTroopTransporterBody, {}})},
        {2, TroopPieceModel(kTroopTransporterGrey, kTroopTransporterBody)},
        {3, TroopPieceModel(kTroopTransporterYellow, kTroopTransporterBody)},
        {4, TroopPieceModel(kTroopTyreBlack, {0.9f, 0.1f, 0.1f})},
        {5, TroopPieceModel(kTroopTransporterGrey, {0.9f, 0.3f, 0.8f})},
        {6, TroopPieceModel(kTroopTyreBlack, front)},
        {7, TroopPieceModel(kTroopTyreBlack, rear)},
        {8, TroopPieceModel(kTroopTyreBlack, front)},
        {9, TroopPieceModel(kTroopTyreBlack, rear)},
        {10, TroopPieceModel(kTroopTransporterGrey, {0.05f, 0.05f, 1.0f})},
        {11, TroopPieceModel(kTroopTransporterGrey, {0.8f, 0.5f, 1.0f})},
    });
}

// The B2C tank (bank 41) and the B2R robot (bank 42) are drawn on the models the tank-and-robot
// boss's forms share with them; the tank's fragments are green like it.
constexpr uint32_t kTroopB2CGreen = 0xFF587048u;

// The tank's fragments (bank 95): models 5, 9, 10, 11, 15, 17, 19, 20, 22, 23 and 27, each the
// size of its box, the places between them held for the bank's other models.
constexpr int32_t kTroopB2CFragmentBank = 95;
struct TroopB2CFragment {
    int32_t model;
    std::array<float, 3> half;
};
const TroopB2CFragment kTroopB2CFragments[] = {
    {5, {1.1f, 0.4f, 1.9f}}, {9, {0.1f, 0.1f, 2.5f}},  {10, {1.7f, 0.7f, 1.8f}}, {11, {0.1f, 0.1f, 1.8f}},
    {15, {0.8f, 0.2f, 0.8f}}, {17, {0.6f, 0.4f, 1.0f}}, {19, {0.7f, 0.6f, 1.0f}}, {20, {0.7f, 0.6f, 1.0f}},
    {22, {0.6f, 0.6f, 1.0f}}, {23, {0.6f, 0.6f, 1.2f}}, {27, {0.7f, 0.6f, 0.6f}},
};

testsupport::BankLists TroopB2CFragmentBankLists() {
    std::map<int32_t, Bytes> entries;
    for (const TroopB2CFragment& fragment : kTroopB2CFragments) entries[fragment.model] = TroopPieceModel(kTroopB2CGreen, fragment.half);
    return TroopEntries(entries, entries.rbegin()->first);
}

// The B2R robot's motions in the bank it shares with the boss (bank 42, whose model and entries
// 3 and 4 the boss fills): 1 blows it away, 2 walks; both move its node 1.
constexpr int32_t kTroopB2RBank = 42;
constexpr int32_t kTroopB2RMovedNode = 1;

testsupport::BankLists TroopB2RBankLists() {
    return TroopEntries({
        {1, TroopMotion(30.0f, kTroopB2RMovedNode, false, {0, -0.5f, -1.0f})},
        {2, TroopMotion(20.0f, kTroopB2RMovedNode, true, {0, 0.1f, 0})},
    });
}

// The flyers (VoidShriek bank 46, Aerolis 51, Tempestcrasher 48, each model 0): a winged figure
// hanging from its pelvis (node 57) with the body-part table's nodes, the right side turned.
constexpr int32_t kTroopFlyerNodes = 70;
const std::vector<FigureNode> kTroopFlyerSkeleton = {
    {3, {0, 2.0f, 0}},          {4, {1.2f, 2.2f, 0}},         {34, {-1.2f, 2.2f, 0}, true},
    {28, {0, 3.8f, 0}},         {57, {0, 0, 0}},              {5, {2.6f, 2.6f, 0}},
    {7, {2.6f, 0.8f, 0}},       {8, {2.6f, -1.2f, 0}},        {22, {2.6f, 0.8f, 0}},
    {35, {-2.6f, 2.6f, 0}, true}, {37, {-2.6f, 0.8f, 0}, true}, {38, {-2.6f, -1.2f, 0}, true},
    {52, {-2.6f, 0.8f, 0}, true}, {23, {1.5f, 2.5f, -1.0f}},  {53, {-1.5f, 2.5f, -1.0f}, true},
    {58, {0.9f, -1.0f, 0}},     {59, {0.9f, -2.4f, 0}},       {60, {0.9f, -3.6f, 0}},
    {66, {-0.9f, -1.0f, 0}, true}, {67, {-0.9f, -2.4f, 0}, true}, {68, {-0.9f, -3.6f, 0}, true},
};

Bytes TroopFlyerModel(uint32_t colour) {
    return TroopModel({colour, kTroopFlyerNodes, {0, 0.5f, 0}, {1.6f, 2.8f, 0.9f}, kTroopFlyerSkeleton});
}

// The saw the flyers (and the chainsaw forms) carry, bank 46 model 1: its blade turns on node 2,
// its hit volumes follow node 1, 5.65 along its length.
Bytes TroopSawModel() {
    return TroopModel({0xFFB0B0B8u, 3, {0, 5.65f, 0}, {0.15f, 1.4f, 1.4f}, {{2, {0, 5.65f, 0}}}});
}

constexpr int32_t kTroopVoidShriekBank = 46;
constexpr int32_t kTroopAerolisBank = 51;
constexpr int32_t kTroopTempestcrasherBank = 48;
// Bank 48 holds the pieces every flyer breaks into (models 1-4 and 7) and, at model 10, the
// chainsaw form's model, whose place is held.
constexpr int32_t kTroopFlyerBreakModels[] = {1, 2, 3, 4, 7};
constexpr int32_t kTroopTempestcrasherChainsawModel = 10;

testsupport::BankLists TroopTempestcrasherBankLists() {
    std::map<int32_t, Bytes> entries = {{0, TroopFlyerModel(0xFF8040A0u)}};
    for (int32_t model : kTroopFlyerBreakModels) entries[model] = TroopPieceModel(0xFF604080u, {1.0f, 1.0f, 1.0f});
    return TroopEntries(entries, kTroopTempestcrasherChainsawModel - 1);
}

}  // namespace

bool TroopFillsBank(int32_t bank) {
    for (int32_t troop : {kTroopTransporterBank, kTroopB2CFragmentBank, kTroopB2RBank, kTroopVoidShriekBank, kTroopAerolisBank,
                          kTroopTempestcrasherBank})
        if (bank == troop) return true;
    return false;
}

testsupport::BankLists TroopBankLists(int32_t bank) {
    switch (bank) {
    case kTroopTransporterBank: return TroopTransporterBankLists();
    case kTroopB2CFragmentBank: return TroopB2CFragmentBankLists();
    case kTroopB2RBank: return TroopB2RBankLists();
    case kTroopVoidShriekBank: return TroopEntries({{0, TroopFlyerModel(0xFF405080u)}, {1, TroopSawModel()}});
    case kTroopAerolisBank: return TroopEntries({{0, TroopFlyerModel(0xFF40A0A0u)}});
    case kTroopTempestcrasherBank: return TroopTempestcrasherBankLists();
    default: return {};
    }
}

}  // namespace sampledata
