// The banks of the players' weapons: the special weapons' models and the pick-up items (KV2Weapon),
// the player's own guns with their slide motions (PlayerGun), the mini-missile (Zephyrkin) and the
// plain placed weapon (Valorin). Each holds the entries the weapons' code names, at those indices;
// the other entries stay empty.
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "datakit/bank_writer.h"
#include "datakit/xw_container_writer.h"
#include "sample_data/sample_enemy_family.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Model(uint32_t colour, float halfSize, int32_t nodes = 3) {
    return testsupport::MakeChunk("KMDL", testsupport::MakeSizedPlainCubeModel(colour, halfSize, nodes, halfSize), 16);
}

// A weapon's body: a box running `length` forward from the model's origin along +z (the way the
// weapon points), `halfWidth` to each side, its middle `rise` above the origin, on nodes 1 and 2
// (further nodes listed in `extra`). The weapons sit low at the screen's edge and close to the eye,
// so a body centred on the origin would lie outside the view: it reaches into it as a gun does.
Bytes Barrel(uint32_t colour, float halfWidth, float length, float rise = 0.0f,
             const std::vector<testsupport::FigureNode>& extra = {}, int32_t nodes = 3) {
    testsupport::FigureModelOptions figure;
    figure.colour = colour;
    figure.nodeCount = nodes;
    const float middle = length * 0.5f;
    figure.nodes = {{1, {0.0f, rise, middle}}, {2, {0.0f, rise, middle}}};
    figure.nodes.insert(figure.nodes.end(), extra.begin(), extra.end());
    figure.boxHalfExtents[0] = halfWidth;
    figure.boxHalfExtents[1] = halfWidth;
    figure.boxHalfExtents[2] = middle;
    figure.boundRadius = length + halfWidth + std::fabs(rise);
    return testsupport::MakeChunk("KMDL", testsupport::MakeFigureModel(figure), 16);
}

// The player's gun under the UI camera, scaled by 5 there: it points from the screen's lower corner
// towards the aim, its top at the muzzle's height (0.45 after the scale), three units long.
Bytes PlayerGunModel(uint32_t colour) { return Barrel(colour, 0.06f, 0.6f, 0.03f); }

// The guns slide in from below and out again over a few frames; they are clamped, so each ends
// and the weapon change that waits for it goes on.
Bytes Slide(const std::array<float, 3>& from, const std::array<float, 3>& to) {
    return testsupport::MakeChunk("KMOT", PathMotion(8.0f, from, to), 16);
}

constexpr int32_t kKV2WeaponBank = 140;
constexpr int32_t kPlayerGunBank = 12;
constexpr int32_t kZephyrkinBank = 5;
constexpr int32_t kValorinBank = 7;

constexpr uint32_t kGunMetal = 0xFF505860u;
constexpr uint32_t kBarrelSteel = 0xFF9098A0u;
// The special weapons draw in the stage's scene, under its lights and haze: a lighter metal.
constexpr uint32_t kHousingMetal = 0xFF98A0B0u;
constexpr uint32_t kSpecialBarrelSteel = 0xFFC0C8D0u;
constexpr uint32_t kLauncherGreen = 0xFF70A050u;
constexpr uint32_t kShieldBlue = 0xFF60B0F0u;
constexpr uint32_t kGatlingItemRed = 0xFFE04030u;
constexpr uint32_t kEnergyItemYellow = 0xFFF0D030u;
constexpr uint32_t kMissileItemGreen = 0xFF40D060u;
constexpr uint32_t kLaserItemCyan = 0xFF30E0E0u;
constexpr uint32_t kMachineGunItemOrange = 0xFFF09030u;
constexpr uint32_t kMissileWhite = 0xFFE8E8E8u;

// Entries by index; the list runs to the last one, the gaps empty.
testsupport::BankLists Entries(const std::map<int32_t, Bytes>& entries) {
    std::vector<Bytes> list(static_cast<size_t>(entries.rbegin()->first + 1));
    for (const auto& [index, bytes] : entries) list[static_cast<size_t>(index)] = bytes;
    return {list};
}

testsupport::BankLists KV2WeaponBank() {
    // The mini-missile launcher leaves from its nodes 2 and 3; the gatling's barrel turns in its
    // housing; the items are what a player shoots to pick them up; 12 to 14 are the energy
    // shield's three reaction pieces, one inside the other.
    // The launcher's tube leaves a missile from its middle (node 2) and its mouth (node 3).
    return Entries({{0, Barrel(kHousingMetal, 0.1f, 1.0f)},
                    {1, Model(kGatlingItemRed, 0.35f)},
                    {2, Barrel(kSpecialBarrelSteel, 0.05f, 1.8f)},
                    {4, Model(kEnergyItemYellow, 0.35f)},
                    {6, Barrel(kLauncherGreen, 0.2f, 1.0f, 0.0f, {{3, {0.0f, 0.0f, 1.0f}}}, 4)},
                    {7, Model(kMissileItemGreen, 0.35f)},
                    {8, PlayerGunModel(kGunMetal)},
                    {10, Model(kLaserItemCyan, 0.35f)},
                    {11, Model(kMachineGunItemOrange, 0.35f)},
                    {12, Model(kShieldBlue, 0.6f)},
                    {13, Model(kShieldBlue, 0.45f)},
                    {14, Model(kShieldBlue, 0.3f)}});
}

testsupport::BankLists PlayerGunBank() {
    // The plain gun (1) and the machine gun (4) under the UI camera, scaled by 5 there; 6 and 7
    // slide them in and out, and draw and put away the gatling.
    return Entries({{1, PlayerGunModel(kGunMetal)},
                    {4, PlayerGunModel(kBarrelSteel)},
                    {6, Slide({0.0f, -0.6f, 0.0f}, {0.0f, 0.0f, 0.0f})},
                    {7, Slide({0.0f, 0.0f, 0.0f}, {0.0f, -0.6f, 0.0f})}});
}

// Models are found by their place among the bank's models, so every entry up to the last is one:
// the robot's own (the named robots' family fills them) and here 10, the placed weapon, and 11, the
// part the stage select fixes to the robot's body node 27.
testsupport::BankLists ValorinBank() {
    std::map<int32_t, Bytes> entries = {{10, Model(kGunMetal, 0.25f)}, {11, Model(kShieldBlue, 0.3f)}};
    for (int32_t index = 0; index < 10; ++index) entries.emplace(index, FamilyModelSlot());
    return Entries(entries);
}

}  // namespace

bool IsWeaponBank(int32_t bank) {
    return bank == kKV2WeaponBank || bank == kPlayerGunBank || bank == kZephyrkinBank || bank == kValorinBank;
}

testsupport::BankLists WeaponBankLists(int32_t bank) {
    switch (bank) {
    case kKV2WeaponBank: return KV2WeaponBank();
    case kPlayerGunBank: return PlayerGunBank();
    case kZephyrkinBank: return Entries({{8, Model(kMissileWhite, 0.1f)}});
    case kValorinBank: return ValorinBank();
    default: return {{Bytes{}}};
    }
}

}  // namespace sampledata
