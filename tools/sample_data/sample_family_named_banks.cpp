// The named robots', props' and actors' banks: each model the forms create, with as many nodes as
// the highest node their body-part, weapon, muzzle and motion-filter tables name, drawn as one box
// standing on the model's origin; the motions the forms and the waves play, as short node moves.
#include "sample_data/sample_family_named.h"

#include <algorithm>
#include <map>

#include "datakit/xw_container_writer.h"
#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/named/evil_valorin_form.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/named/pteranodon_form.h"
#include "enemy/named/robot_actor_forms.h"
#include "enemy/named/tuskfang_form.h"
#include "game/bank_names.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;

// One model the forms create: its bank entry, its node count (one past the highest node its
// tables use) and the box that shows it.
struct NamedModel {
    int32_t entry;
    int32_t nodes;
    uint32_t colour;
    float half[3];
    // Above 0: nodes 3 and on stand in a row along x this far apart, by turns on either side of the
    // box's centre (a chain's links, each with a hit volume of its own).
    float rowStep = 0.0f;
};

// One bank: its number, its models and the entries holding motions.
struct NamedBank {
    int32_t bank;
    std::vector<NamedModel> models;
    std::vector<int32_t> motions;
};

constexpr uint32_t kEvilGrey = 0xFF605868u;
constexpr uint32_t kEvilRed = 0xFFB03030u;
constexpr uint32_t kDecoyViolet = 0xFF9070C0u;
constexpr uint32_t kAllyBlue = 0xFF4080D0u;
constexpr uint32_t kAllyGreen = 0xFF50A050u;
constexpr uint32_t kAllyWhite = 0xFFD0D0D8u;
constexpr uint32_t kDinoBrown = 0xFF806040u;
constexpr uint32_t kDinoSand = 0xFFC0A070u;
constexpr uint32_t kPropOrange = 0xFFD08030u;
constexpr uint32_t kDoorSteel = 0xFF8890A0u;
constexpr uint32_t kDoorWood = 0xFF906840u;

// Node counts: the evil Zephyrkin's and its decoy's tables reach node 52, its hurt motions' filter
// node 54; the evil Valorin's table node 45; the evil Cragwheel's filter node 46 and the chain's
// links nodes 2-29 (a broken link is a model of its own); the Tuskfang's table node 77; the
// Pteranodon's tail node 115; the actors follow their evil twins' tables; the office door's panels
// hang from nodes 4 and 5. Models come first in each bank, in the order the forms number them.
const std::vector<NamedBank> kNamedBanks = {
    {kEvilZephyrkinBank,
     {{kEvilZephyrkinDecoyModel, 55, kDecoyViolet, {0.6f, 1.3f, 0.4f}},
      {kEvilZephyrkinModel, 55, kEvilGrey, {0.6f, 1.3f, 0.4f}},
      {kEvilZephyrkinLauncherModel, 2, kEvilRed, {0.2f, 0.2f, 0.4f}}},
     {10, 11, 12}},
    {kEvilValorinBank, {{kEvilValorinModel, 46, kEvilRed, {1.2f, 2.6f, 0.8f}}}, {}},
    {kEvilCragwheelBank,
     {{kEvilCragwheelChainModel, 30, kEvilGrey, {7.0f, 0.1f, 0.1f}, 0.5f},
      {kEvilCragwheelLinkModel, 3, kEvilGrey, {0.25f, 0.1f, 0.1f}},
      {kEvilCragwheelModelA, 47, kEvilRed, {0.7f, 1.5f, 0.5f}},
      {kEvilCragwheelModelB, 47, kEvilGrey, {0.7f, 1.5f, 0.5f}}},
     {kEvilCragwheelHandWoundedL, kEvilCragwheelHandWoundedR, kEvilCragwheelLegWoundedL,
      kEvilCragwheelLegWoundedR}},
    {kTuskfangBank,
     {{kTuskfangModelEntry, 78, kDinoBrown, {4.0f, 3.0f, 2.0f}}},
     {kTuskfangFaceWoundedL, kTuskfangFaceWoundedR, kTuskfangHeadWounded, kTuskfangTailWoundedD,
      kTuskfangTailWoundedU}},
    {kPteranodonBank,
     {{0, 116, kDinoSand, {4.0f, 0.6f, 2.0f}}},
     {kPteranodonEscapeMotion, kPteranodonFlounderMotion}},
    {kNamedContainerBank, {{kNamedContainerModel, 2, kPropOrange, {0.8f, 0.8f, 0.8f}}}, {}},
    {kNamedBreakObjBank,
     {{kNamedElevatorDoorModel, 2, kDoorSteel, {0.1f, 1.7f, 1.2f}},
      {kNamedOfficeDoorModel, 6, kDoorWood, {1.6f, 1.6f, 0.1f}}},
     {}},
    {kZephyrkinActorBank,
     {{kZephyrkinActorModel, 53, kAllyBlue, {0.6f, 1.3f, 0.4f}},
      {kZephyrkinActorCannonModel, 53, kAllyBlue, {0.7f, 1.3f, 0.4f}}},
     {}},
    {kCragwheelActorBank, {{kCragwheelActorModel, 45, kAllyGreen, {0.7f, 1.5f, 0.5f}}}, {}},
    {kValorinActorBank,
     {{kValorinActorModel, 46, kAllyWhite, {1.2f, 2.6f, 0.8f}},
      {kValorinActorEventModel, 46, kAllyWhite, {1.2f, 2.6f, 0.8f}}},
     {}},
};

Bytes NamedEntry(const std::string& tag, const Bytes& payload) {
    return testsupport::MakeChunk(tag, payload, 16);
}

// The box stands on the origin: nodes 1 and 2, which both draw it, sit half its height up (node 2
// stays shown, as hit volumes hang from it: a hidden node's scale is 0).
Bytes NamedModelEntry(const NamedModel& model) {
    testsupport::FigureModelOptions figure;
    figure.colour = model.colour;
    figure.nodeCount = model.nodes;
    figure.nodes = {{1, {0.0f, model.half[1], 0.0f}}, {2, {0.0f, model.half[1], 0.0f}}};
    if (model.rowStep > 0.0f) {
        for (int32_t node = 3; node < model.nodes; ++node) {
            const float side = (node % 2 == 1 ? 1.0f : -1.0f) * static_cast<float>((node - 1) / 2);
            figure.nodes.push_back({node, {side * model.rowStep, model.half[1], 0.0f}});
        }
    }
    for (int axis = 0; axis < 3; ++axis) figure.boxHalfExtents[axis] = model.half[axis];
    figure.boundRadius = 2.0f * (model.half[0] + model.half[1] + model.half[2]);
    return NamedEntry("KMDL", testsupport::MakeFigureModel(figure));
}

// A clamped move of the model's last node (one no hit volume hangs from), a few frames long, so
// that a hurt or a scripted motion ends and what waits for it goes on.
Bytes NamedMotionEntry(int32_t lastNode) {
    return NamedEntry("KMOT",
                      NodeLineMotion({20.0f, lastNode, false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}}));
}

// A model the forms never create, holding a place: a bank's models are numbered in the order they
// come, so every entry before a bank's last model holds one (the families' common slot, which
// another family sharing the bank fills).
Bytes NamedPlaceholderModel() { return FamilyModelSlot(); }

testsupport::BankLists NamedLists(const NamedBank& bank) {
    std::map<int32_t, Bytes> entries;
    int32_t lastNode = 1;
    int32_t lastModel = 0;
    for (const NamedModel& model : bank.models) {
        entries[model.entry] = NamedModelEntry(model);
        lastNode = std::max(lastNode, model.nodes - 1);
        lastModel = std::max(lastModel, model.entry);
    }
    for (int32_t entry = 0; entry < lastModel; ++entry)
        if (entries.find(entry) == entries.end()) entries[entry] = NamedPlaceholderModel();
    // The motions are entries after the models (a motion is found by its entry's number).
    for (int32_t motion : bank.motions) entries[motion] = NamedMotionEntry(lastNode);
    std::vector<Bytes> list(static_cast<size_t>(entries.rbegin()->first + 1));
    for (auto& [index, bytes] : entries) list[static_cast<size_t>(index)] = std::move(bytes);
    return {list};
}

const NamedBank* FindNamedBank(int32_t bank) {
    for (const NamedBank& named : kNamedBanks)
        if (named.bank == bank) return &named;
    return nullptr;
}

}  // namespace

bool IsNamedResidentBank(int32_t bank) {
    return FindNamedBank(bank) != nullptr && Bank_GetResidency(bank) <= BANK_RESIDENCY_MAX_RESIDENT;
}

testsupport::BankLists NamedResidentBankLists(int32_t bank) {
    const NamedBank* named = FindNamedBank(bank);
    return named != nullptr ? NamedLists(*named) : testsupport::BankLists{};
}

std::string NamedBankRowsLua() {
    std::string rows;
    for (const NamedBank& named : kNamedBanks) {
        if (Bank_GetResidency(named.bank) <= BANK_RESIDENCY_MAX_RESIDENT) continue;
        rows += std::string("  { \"BANK_") + Bank_GetName(named.bank) + "\", false, 0, 0 },\n";
    }
    return rows;
}

void WriteNamedBanks(SampleWriter& out) {
    for (const NamedBank& named : kNamedBanks) {
        if (Bank_GetResidency(named.bank) <= BANK_RESIDENCY_MAX_RESIDENT) continue;
        out.Write(std::string("fs/bank/") + Bank_GetName(named.bank) + ".bnk",
                  testsupport::BankImage(NamedLists(named)).bytes());
    }
}

}  // namespace sampledata
