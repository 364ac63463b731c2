// The foot soldiers', troops' and chainsaws' placeholder banks: each bank holds its forms' models
// at the entries they read (a standing figure of boxes with a node for every bone their body-part,
// weapon and effect tables name) and a short keyed motion at every other entry up to the highest
// motion index their motion tables choose.
#include "sample_data/sample_family_soldiers.h"

#include <algorithm>
#include <array>

#include "datakit/xw_container_writer.h"
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;

// More nodes than any bone index the soldiers' and troops' tables name (the largest is in the
// twenties), so every hit volume, weapon and effect finds its node.
constexpr int32_t kSoldierFamilyNodes = 40;
// The figure stands on its origin; its nodes climb from the hips to the head, so that the hit
// volumes hung from them cover the drawn body and a ragdoll's bodies start above the ground.
constexpr float kFigureFootY = 0.6f;
constexpr float kFigureHeadY = 2.6f;
constexpr float kFigureHalfExtents[3] = {0.45f, 1.4f, 0.3f};
// The node the motions move: one no table names a part on.
constexpr int32_t kSoldierFamilyMotionNode = kSoldierFamilyNodes - 1;
constexpr float kSoldierFamilyMotionFrames = 30.0f;
// The flyer's head bone.
constexpr int32_t kSoldierFamilyE07Head = 13;

struct SoldierFamilyBank {
    int32_t bank;
    uint32_t colour;
    std::vector<int32_t> models;  // entries holding a model; every other one up to `last` a motion
    int32_t last;
    // The node the figure hangs from its origin by, or -1 for one that stands on it. The flyer is
    // aimed at its origin (its root node), so its figure hangs there by its head, whose hit
    // volume the aim then meets.
    int32_t hungBy = -1;
};

// E02 (the bike rider), E06 (body and head), E07, E08 (and E08P's model at 1; 3 is the last
// stage's E08) and the SOLDIER, all resident.
const std::vector<SoldierFamilyBank>& SoldierFamilyBanks() {
    static const std::vector<SoldierFamilyBank> banks = {
        {kSoldierFamilyE02Bank, 0xFFD08060u, {0}, 63},
        {kSoldierFamilyE06Bank, 0xFF80A0D0u, {0, 1}, 63},
        {kSoldierFamilyE07Bank, 0xFFC0C060u, {0}, 63, kSoldierFamilyE07Head},
        {kSoldierFamilyE08Bank, 0xFFA070C0u, {0, 1, 3}, 63},
        {kSoldierFamilySoldierBank, 0xFF70B070u, {0}, 31},
    };
    return banks;
}

Bytes SoldierFamilyEntry(const std::string& tag, const Bytes& payload) {
    return testsupport::MakeChunk(tag, payload, 16);
}

// The height of a node of the standing figure: nodes 1 and 2 carry the drawn box at the body's
// middle; the others climb from the hips to the head.
float SoldierFamilyNodeY(int32_t node) {
    if (node == 1 || node == 2) return (kFigureFootY + kFigureHeadY) * 0.5f + 0.2f;
    const float t = static_cast<float>(node - 3) / static_cast<float>(kSoldierFamilyMotionNode - 4);
    return kFigureFootY + t * (kFigureHeadY - kFigureFootY);
}

Bytes SoldierFamilyFigure(uint32_t colour, int32_t hungBy) {
    testsupport::FigureModelOptions figure;
    figure.colour = colour;
    figure.nodeCount = kSoldierFamilyNodes;
    const float drop = hungBy >= 0 ? SoldierFamilyNodeY(hungBy) : 0.0f;
    for (int32_t node = 1; node < kSoldierFamilyMotionNode; ++node)
        figure.nodes.push_back({node, {0.0f, SoldierFamilyNodeY(node) - drop, 0.0f}});
    for (int axis = 0; axis < 3; ++axis) figure.boxHalfExtents[axis] = kFigureHalfExtents[axis];
    figure.boundRadius = 3.5f;
    return SoldierFamilyEntry("KMDL", testsupport::MakeFigureModel(figure));
}

// A clamped motion that nods the motion node a little: the forms wait for their one-shot motions
// to end, and a cycle that stops changes nothing they read.
Bytes SoldierFamilyMotion() {
    const std::array<float, 3> rest = {0.0f, 0.0f, 0.0f};
    const std::array<float, 3> moved = {0.0f, 0.05f, 0.0f};
    return SoldierFamilyEntry("KMOT", NodeLineMotion({kSoldierFamilyMotionFrames, kSoldierFamilyMotionNode, false,
                                                      rest, moved}));
}

// The chainsaw forms' models sit in their flyers' banks (the vehicles' family fills the flyers):
// VOIDSHRIEK_CHAINSAW bank 46 model 1 (the saw the flyer carries), AEROLIS_CHAINSAW bank 51
// model 1 and TEMPESTCRASHER_CHAINSAW bank 48 model 10. The family fills the last two and holds
// the places of the others with model slots, which the flyers' own models take.
struct ChainsawModelPlace {
    int32_t bank;
    int32_t model;
    bool filled;  // false: only its place is held
};
constexpr ChainsawModelPlace kChainsawModelPlaces[] = {
    {kSoldierFamilyVoidShriekBank, 1, false},
    {kSoldierFamilyAerolisBank, 1, true},
    {kSoldierFamilyTempestcrasherBank, 10, true},
};

// A chainsaw: its root (node 1) with the handle's hit volume hanging 2.8 above it, the blade's
// node 2 at the top, where the blade's hit volume turns.
Bytes ChainsawModel() {
    testsupport::FigureModelOptions figure;
    figure.colour = 0xFFB8B0A8u;
    figure.nodeCount = 3;
    figure.nodes = {{1, {0.0f, 2.8f, 0.0f}}, {2, {0.0f, 4.2f, 0.0f}}};
    figure.boxHalfExtents[0] = 0.15f;
    figure.boxHalfExtents[1] = 1.4f;
    figure.boxHalfExtents[2] = 0.4f;
    figure.boundRadius = 5.0f;
    return SoldierFamilyEntry("KMDL", testsupport::MakeFigureModel(figure));
}

const ChainsawModelPlace* FindChainsawModelPlace(int32_t bank) {
    for (const ChainsawModelPlace& place : kChainsawModelPlaces)
        if (place.bank == bank) return &place;
    return nullptr;
}

const SoldierFamilyBank* FindSoldierFamilyBank(int32_t bank) {
    for (const SoldierFamilyBank& entry : SoldierFamilyBanks())
        if (entry.bank == bank) return &entry;
    return nullptr;
}

}  // namespace

bool IsSoldierFamilyBank(int32_t bank) {
    return FindSoldierFamilyBank(bank) != nullptr || FindChainsawModelPlace(bank) != nullptr;
}

testsupport::BankLists SoldierFamilyBankLists(int32_t bank) {
    if (const ChainsawModelPlace* place = FindChainsawModelPlace(bank)) {
        std::vector<Bytes> entries(static_cast<size_t>(place->model), FamilyModelSlot());
        entries.push_back(place->filled ? ChainsawModel() : FamilyModelSlot());
        return {entries};
    }
    const SoldierFamilyBank* entry = FindSoldierFamilyBank(bank);
    if (entry == nullptr) return {};
    const Bytes model = SoldierFamilyFigure(entry->colour, entry->hungBy);
    const Bytes motion = SoldierFamilyMotion();
    std::vector<Bytes> entries;
    for (int32_t index = 0; index <= entry->last; ++index) {
        const bool isModel = std::find(entry->models.begin(), entry->models.end(), index) != entry->models.end();
        entries.push_back(isModel ? model : motion);
    }
    return {entries};
}

}  // namespace sampledata
