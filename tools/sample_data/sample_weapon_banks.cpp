// The banks of the players' weapons: the special weapons' models and the pick-up items (KV2Weapon),
// the player's own guns with their slide motions (PlayerGun), the mini-missile (Zephyrkin) and the
// plain placed weapon (Valorin). Each holds the entries the weapons' code names, at those indices;
// the other entries stay empty.
#include <array>
#include <map>
#include <vector>

#include "datakit/bank_writer.h"
#include "datakit/xw_container_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Model(uint32_t colour, float halfSize, int32_t nodes = 3) {
    return testsupport::MakeChunk("KMDL", testsupport::MakeSizedPlainCubeModel(colour, halfSize, nodes, halfSize), 16);
}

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
constexpr uint32_t kLauncherGreen = 0xFF507040u;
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
    return Entries({{0, Model(kGunMetal, 0.25f)},
                    {1, Model(kGatlingItemRed, 0.35f)},
                    {2, Model(kBarrelSteel, 0.12f)},
                    {4, Model(kEnergyItemYellow, 0.35f)},
                    {6, Model(kLauncherGreen, 0.2f, 4)},
                    {7, Model(kMissileItemGreen, 0.35f)},
                    {8, Model(kGunMetal, 0.08f)},
                    {10, Model(kLaserItemCyan, 0.35f)},
                    {11, Model(kMachineGunItemOrange, 0.35f)},
                    {12, Model(kShieldBlue, 0.6f)},
                    {13, Model(kShieldBlue, 0.45f)},
                    {14, Model(kShieldBlue, 0.3f)}});
}

testsupport::BankLists PlayerGunBank() {
    // The plain gun (1) and the machine gun (4) under the UI camera, scaled by 5 there; 6 and 7
    // slide them in and out, and draw and put away the gatling.
    return Entries({{1, Model(kGunMetal, 0.08f)},
                    {4, Model(kBarrelSteel, 0.08f)},
                    {6, Slide({0.0f, -0.6f, 0.0f}, {0.0f, 0.0f, 0.0f})},
                    {7, Slide({0.0f, 0.0f, 0.0f}, {0.0f, -0.6f, 0.0f})}});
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
    case kValorinBank: return Entries({{10, Model(kGunMetal, 0.25f)}});
    default: return {{Bytes{}}};
    }
}

}  // namespace sampledata
