// The soldiers' banks: E01's model and every motion the E01 and E03 forms choose from it, E03's
// model, and the E05 and E09 soldiers' banks that stage 1's bank list loads.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "datakit/xw_container_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kE01Bank = 16;
constexpr int32_t kE03Bank = 18;
constexpr uint32_t kE01Colour = 0xFFE0D0A0u;
constexpr uint32_t kE03Colour = 0xFFA0B0E0u;
constexpr uint32_t kE05Colour = 0xFFC0A060u;
constexpr uint32_t kE09Colour = 0xFF90C090u;

// A soldier's model: a figure whose nodes stand where the soldier's body parts hang their hit
// volumes from, as a humanoid standing on its origin (hips, chest and head over two legs, the arms
// beside them; the bones of the -x side turned half a turn, as the parts' offsets there point up),
// so that its ragdoll starts with every body above the ground and each joint's two ends meeting.
constexpr int32_t kSoldierModelNodes = 30;
const std::vector<testsupport::FigureNode> kSoldierSkeleton = {
    {1, {0.0f, 2.85f, 0.0f}},          // chest (its body part hangs 0.84 above)
    {2, {0.0f, 2.85f, 0.0f}, false, true},
    {14, {0.0f, 2.85f, 0.0f}},         // hips
    {9, {0.0f, 4.56f, 0.0f}},          // head
    {15, {0.53f, 2.73f, 0.0f}},        // +x thigh and shin (their parts hang below)
    {16, {0.53f, 1.8f, 0.0f}},
    {19, {-0.53f, 2.73f, 0.0f}, true}, // -x thigh and shin
    {20, {-0.53f, 1.8f, 0.0f}, true},
    {5, {0.95f, 4.04f, 0.0f}},         // +x upper arm and forearm
    {6, {0.95f, 3.14f, 0.0f}},
    {11, {-0.95f, 4.04f, 0.0f}, true}, // -x upper arm and forearm
    {12, {-0.95f, 3.14f, 0.0f}, true},
};
// The drawn body: one box on the chest node, from just over the feet to the top of the head.
constexpr float kSoldierBodyHalfExtents[3] = {0.8f, 2.45f, 0.45f};
// The node a soldier's motion moves: one that carries no body part, at the root.
constexpr int32_t kSoldierMotionNode = 3;

Bytes SoldierBankEntry(const std::string& tag, const Bytes& payload) {
    return testsupport::MakeChunk(tag, payload, 16);
}

Bytes SoldierModel(uint32_t colour, int32_t nodes = kSoldierModelNodes) {
    testsupport::FigureModelOptions figure;
    figure.colour = colour;
    figure.nodeCount = nodes;
    figure.nodes = kSoldierSkeleton;
    for (int axis = 0; axis < 3; ++axis) figure.boxHalfExtents[axis] = kSoldierBodyHalfExtents[axis];
    figure.boundRadius = 5.5f;
    return SoldierBankEntry("KMDL", testsupport::MakeFigureModel(figure));
}

// How a soldier's motion plays: the cycles loop, the moves from one pose to the next play once.
struct MotionKind {
    float frames;
    bool loop;
    float lift;  // how far the moved node rises over the motion
};

enum SoldierMotionKind { kCycle, kRaiseGun, kLowerGun, kStepIn, kReaction, kMotionKinds };
constexpr MotionKind kMotionKindTable[kMotionKinds] = {
    {20.0f, true, 0.05f},   // cycles: standing, walking, running, aiming
    {10.0f, false, 0.1f},   // attack in
    {10.0f, false, -0.1f},  // attack out, transform out
    {20.0f, false, 0.0f},   // transform in
    {30.0f, false, -0.2f},  // hurts, falls, landings, deaths
};

// The soldier's moved node rising from its rest by `lift` over the motion, looping or clamped.
Bytes SoldierMotion(SoldierMotionKind which) {
    const MotionKind& kind = kMotionKindTable[which];
    const std::array<float, 3> rest = {0.0f, 0.0f, 0.0f};
    const std::array<float, 3> lifted = {0.0f, kind.lift, 0.0f};
    return SoldierBankEntry("KMOT",
                            NodeLineMotion({kind.frames, kSoldierMotionNode, kind.loop, rest, lifted}));
}

// The E01 motion bank's indices by kind, from the forms' motion tables: the moving and attacking
// cycles, the attack-in and attack-out moves, the transform moves. Every other index up to the
// highest one the forms name (hurts, falls, landings, deaths) holds a reaction.
constexpr int32_t kE01MotionCount = 239;

const std::vector<int32_t> kE01Cycles = {
    // moving
    42, 105, 119, 147, 192, 210, 238,
    // attacking: crouch, standing poses 0-2 and 6, walk, run, sprint, cover crouch
    106, 107, 108, 109, 110, 111, 19, 20, 21, 22, 23, 24, 203, 204, 205, 206, 207, 208, 160, 161, 162, 163,
    164, 165, 41, 212, 213, 214, 215, 216, 217, 148, 149, 150, 151, 152, 153, 120, 121, 122, 123, 124, 125,
    51};
const std::vector<int32_t> kE01RaiseGun = {25,  26, 27,  28,  29,  30,  193, 194, 195, 196, 197,
                                           198, 91, 154, 155, 156, 157, 158, 159, 74,  75,  76,
                                           77,  78, 79,  126, 127, 128, 129, 130, 131};
const std::vector<int32_t> kE01LowerGun = {86, 90, 146, 211, 112, 145, 184};
const std::vector<int32_t> kE01StepIn = {103, 104, 183, 185};

bool IndexListHolds(const std::vector<int32_t>& indices, int32_t index) {
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

SoldierMotionKind E01MotionKind(int32_t index) {
    if (IndexListHolds(kE01Cycles, index)) return kCycle;
    if (IndexListHolds(kE01RaiseGun, index)) return kRaiseGun;
    if (IndexListHolds(kE01LowerGun, index)) return kLowerGun;
    if (IndexListHolds(kE01StepIn, index)) return kStepIn;
    return kReaction;
}

testsupport::BankLists E01BankLists() {
    std::vector<Bytes> motions;
    for (int kind = 0; kind < kMotionKinds; ++kind)
        motions.push_back(SoldierMotion(static_cast<SoldierMotionKind>(kind)));
    std::vector<Bytes> entries;
    entries.push_back(SoldierModel(kE01Colour));
    for (int32_t index = 1; index < kE01MotionCount; ++index)
        entries.push_back(motions[E01MotionKind(index)]);
    return {entries};
}

// A bank of `models` soldier models (of `nodes` nodes) followed by cycles up to index `last`.
Bytes ModelsAndCycles(uint32_t colour, int32_t models, int32_t last, int32_t nodes = kSoldierModelNodes) {
    std::vector<Bytes> entries;
    for (int32_t index = 0; index < models; ++index) entries.push_back(SoldierModel(colour, nodes));
    const Bytes cycle = SoldierMotion(kCycle);
    for (int32_t index = models; index <= last; ++index) entries.push_back(cycle);
    return testsupport::BankImage(testsupport::BankLists{entries}).bytes();
}

// E05: model 0 and motions 1-53; E09: its model at entry 1 and motions 2-20.
constexpr int32_t kE05LastMotion = 53;
// E05's body-part table hangs its parts from nodes up to 32.
constexpr int32_t kE05ModelNodes = 33;
constexpr int32_t kE09Models = 2;
constexpr int32_t kE09LastMotion = 20;

}  // namespace

std::vector<uint8_t> NodeLineMotion(const NodeLine& line) {
    constexpr uint32_t kClamp = 0x20000u;
    constexpr uint32_t kRepeat = 0x40000u;
    const uint32_t wrap = line.loop ? kRepeat : kClamp;
    testsupport::XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(0x1u | wrap);
    w.F32(0.0f);
    w.F32(line.frames);
    w.I32(1);
    w.Ptr("line.channels");
    w.Label("line.channels");
    w.U32(0x700u);  // translation x, y and z
    w.U32(2u | wrap);
    w.I32(line.node);
    w.F32(0.0f);
    w.F32(line.frames);
    w.F32(0.0f);
    w.F32(line.frames);
    w.U32(2);
    w.U32(0);
    w.Ptr("line.keys");
    w.Label("line.keys");
    w.Key(testsupport::kKeyVector, {0.0, line.from[0], line.from[1], line.from[2]});
    w.Key(testsupport::kKeyVector, {line.frames, line.to[0], line.to[1], line.to[2]});
    w.EndChunk();
    return w.Build();
}

bool IsSoldierBank(int32_t bank) {
    return bank == kE01Bank || bank == kE03Bank;
}

testsupport::BankLists SoldierBankLists(int32_t bank) {
    if (bank == kE03Bank) return {{SoldierModel(kE03Colour)}};
    return E01BankLists();
}

void WriteSoldierBanks(SampleWriter& out) {
    out.Write("fs/bank/E05.bnk", ModelsAndCycles(kE05Colour, 1, kE05LastMotion, kE05ModelNodes));
    out.Write("fs/bank/E09.bnk", ModelsAndCycles(kE09Colour, kE09Models, kE09LastMotion));
}

}  // namespace sampledata
