// The weapon manager: deferred changes, the snipe gun's immediate creation, the kinds it reports,
// the gun-object kinds, the reticle and the requests of scripts and special items.
#include <gtest/gtest.h>

#include <limits>

#include "player/gun/player_gun_obj.h"
#include "player/player_mgr.h"
#include "player/weapon/gatling_gun.h"
#include "player/weapon/kv2_weapon_mgr.h"
#include "player/weapon/mini_missile_gun.h"
#include "player/weapon_fixture.h"
#include "vfx/objects/special_item.h"

namespace playertest {
namespace {

using Bytes = std::vector<uint8_t>;

// Row 5 of the creator table while a test runs.
class StandInSnipe final : public KV2Weapon {
public:
    // Kind 5 goes to the base as well, so that the kind the manager reports for this weapon
    // matches the creator row it came from.
    explicit StandInSnipe(int32_t player) : KV2Weapon(player, 5, nullptr) { ++made; }
    void StartHitShake() override { ++shakes; }
    void ResetReload() override { ++reloads; }
    static int32_t made;
    int32_t shakes = 0;
    int32_t reloads = 0;
};
int32_t StandInSnipe::made = 0;

class WeaponMgrTest : public WeaponTest {
protected:
    // The count of made guns is static and would otherwise carry over from the test before.
    // WeaponMgr_SetFactory hands back the creator it replaces, which TearDown needs.
    void SetUp() override {
        WeaponTest::SetUp();
        StandInSnipe::made = 0;
        m_PreviousSnipe =
            WeaponMgr_SetFactory(5, [](int32_t player) -> KV2Weapon* { return new StandInSnipe(player); });
    }
    void TearDown() override {
        WeaponTest::TearDown();
        WeaponMgr_SetFactory(5, m_PreviousSnipe);
    }
    // Player 0 holding a gatling gun of 600 frames, drawn.
    GatlingGun* HoldGatling(KV2WeaponMgr* mgr) {
        // SetWeaponNow skips the deferred change, so the gun can be fetched on the next line. The
        // null check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        mgr->SetWeaponNow(0, 0, 600.0f);
        auto* gun = dynamic_cast<GatlingGun*>(mgr->GetWeapon(0));
        EXPECT_NE(gun, nullptr);
        Steps(4);
        return gun;
    }
    // A record with no change waiting has flag 0, time 0 and 9 in both kinds, the same 9 that
    // WeaponMgr_GetWeaponKind answers for a player with nothing in hand.
    bool Idle(const KV2WeaponMgr* mgr, int32_t player) const {
        const auto& p = mgr->GetPending(player);
        return p.flag == 0 && p.kindAtRequest == 9 && p.requestedKind == 9 && p.requestedTime == 0.0f;
    }

    WeaponFactory m_PreviousSnipe = nullptr;
};

TEST_F(WeaponMgrTest, ARequestWaitsForTheGunObjectsPutAwayThenMakesTheWeaponWithItsTime) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    ASSERT_TRUE(PlayerGunObj_Exists(0));
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 4);
    // Entries from the setup are dropped, so the comparison further down can demand exactly one
    // reticle change, made for the new weapon.
    m_Reticles.types.clear();
    WeaponMgr_ActivateTimed(0, 0, 600.0f);
    EXPECT_EQ(mgr->GetPending(0).flag, 1);
    EXPECT_EQ(mgr->GetPending(0).kindAtRequest, 4);
    EXPECT_EQ(PlayerGunObj_Get(0)->GetDisplay(), PLAYER_GUN_SLIDING_OUT);
    EXPECT_EQ(WeaponMgr_GetWeapon(0), nullptr) << "not before the put-away";
    int32_t frames = 0;
    // Ten frames bound the wait, so a change that never comes fails the ASSERT below and does not
    // hang. In each frame without the weapon the gun object must still be there, which rules out a
    // gap with neither.
    while (WeaponMgr_GetWeapon(0) == nullptr && frames < 10) {
        Step();
        ++frames;
        if (WeaponMgr_GetWeapon(0) == nullptr) {
            EXPECT_TRUE(PlayerGunObj_Exists(0));
        }
    }
    KV2Weapon* gun = WeaponMgr_GetWeapon(0);
    ASSERT_NE(gun, nullptr);
    EXPECT_NE(dynamic_cast<GatlingGun*>(gun), nullptr);
    EXPECT_EQ(gun->GetInitialTime(), 600.0f);
    EXPECT_EQ(gun->GetRemainingTime(), 600.0f);
    EXPECT_FALSE(PlayerGunObj_Exists(0)) << "the gun object is removed";
    EXPECT_TRUE(Idle(mgr, 0));
    EXPECT_EQ(m_Reticles.types, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 0);
    EXPECT_EQ(WeaponMgr_HasWeapon(0), 1);
    EXPECT_EQ(WeaponMgr_HasSpecialWeapon(1), 0);
    EXPECT_EQ(WeaponMgr_GetWeapon(1), nullptr) << "the other player holds none";

    // The kind asked for is already held, so even with another time (300 against 600) nothing may
    // be left pending and the gun must not be told to finish.
    WeaponMgr_ActivateTimed(0, 0, 300.0f);
    EXPECT_TRUE(Idle(mgr, 0)) << "a repeated request is ignored";
    EXPECT_FALSE(gun->IsFinishRequested());
}

TEST_F(WeaponMgrTest, TheSnipeGunIsMadeAtOnceBesideTheHeldWeaponAndIsTheReportedKind) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    GatlingGun* gatling = HoldGatling(mgr);
    // Kind 5 does not go through the pending record: the gun exists when the call returns, and the
    // gatling stays in the list unfinished.
    WeaponMgr_ActivateTimed(0, 5, 900.0f);
    EXPECT_EQ(StandInSnipe::made, 1);
    ASSERT_EQ(mgr->GetWeapons().size(), 2u);
    // The two queries look at opposite ends of the list: the kind comes from the last weapon (5),
    // the pointer from the first (the gatling). With two weapons held they do not describe the
    // same one.
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 5);
    EXPECT_EQ(WeaponMgr_GetWeapon(0), gatling) << "the first of the list";
    EXPECT_FALSE(gatling->IsFinishRequested());
    EXPECT_TRUE(Idle(mgr, 0));
    // The snipe gun's own reactions reach the last weapon, the snipe gun.
    auto* snipe = static_cast<StandInSnipe*>(mgr->GetWeapons().back());
    WeaponMgr_NotifyPlayerHit(0);
    Weapon_SnipeResetReloadState(0);
    // Player 1 holds nothing, so this hit must not reach player 0's snipe gun; its count stays at
    // 1.
    WeaponMgr_NotifyPlayerHit(1);
    EXPECT_EQ(snipe->shakes, 1);
    EXPECT_EQ(snipe->reloads, 1);
}

TEST_F(WeaponMgrTest, TheWeaponKindIsTheLastWeaponsThenFourForAnyGunObjectThenNine) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    EXPECT_EQ(WeaponMgr_GetWeaponKind(1), 9) << "no weapon and no gun object";
    // Kinds 4, 6 and 7 all end in a gun object and all report 4. Only the reticle type still tells
    // them apart.
    for (int32_t kind : {4, 6, 7}) {
        mgr->SetWeaponNow(0, kind, 0.0f);
        EXPECT_TRUE(PlayerGunObj_Exists(0));
        EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 4) << "gun-object kind " << kind;
        EXPECT_EQ(m_Reticles.types.back(), std::make_pair(0, kind));
    }
    mgr->SetWeaponNow(0, 2, 0.0f);
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 2);
    EXPECT_NE(dynamic_cast<Lightening*>(WeaponMgr_GetWeapon(0)), nullptr);
    mgr->SetWeaponNow(0, 3, 0.0f);
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 2) << "kind 3 makes nothing";
    // Kind 4 first drops the kind 2 weapon and brings a gun object back, so that the next call has
    // one to remove. With neither left the kind falls to 9.
    mgr->SetWeaponNow(0, 4, 0.0f);
    mgr->SetWeaponNow(0, 3, 0.0f);
    EXPECT_FALSE(PlayerGunObj_Exists(0)) << "kind 3 removes the gun object";
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 9);
    EXPECT_EQ(m_Reticles.types.back(), std::make_pair(0, 4)) << "and sets no reticle";
    mgr->SetWeaponNow(0, 1, 0.0f);
    ASSERT_NE(dynamic_cast<MiniMissileGun*>(WeaponMgr_GetWeapon(0)), nullptr) << "kind 1: the mini-missile gun";
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 1);
    EXPECT_EQ(m_Reticles.types.back(), std::make_pair(0, 1));
}

TEST_F(WeaponMgrTest, AGunObjectKindDropsEveryWeaponOfThePlayerWithItsRecoilOff) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    Create();
    Join(1);
    GatlingGun* gatling = HoldGatling(mgr);
    // The snipe gun joins the gatling, so player 0 has two weapons to lose. Player 1's weapon
    // makes the third and shows that the clearing goes by player.
    mgr->SetWeaponNow(0, 5, 100.0f);
    mgr->SetWeaponNow(1, 8, 100.0f);
    ASSERT_EQ(mgr->GetWeapons().size(), 3u);
    gatling->SendRecoil(1);
    PlayerMgr_Command(0, player::CMD_MACHINE_GUN, 600, 0, 0);
    EXPECT_EQ(P(0)->GetPowerUpWeapon(), player::kPowerUpMachineGun);
    // Draining after the recoil and the command, right before the change, keeps what those calls
    // sent out of the payloads checked below.
    Drain();
    mgr->SetWeaponNow(0, 4, 0.0f);
    ASSERT_EQ(mgr->GetWeapons().size(), 1u);
    EXPECT_EQ(mgr->GetWeapons().front()->GetPlayerIndex(), 1) << "the other player's weapon stays";
    std::vector<Bytes> offs;
    // Only payloads that begin 1, 0 and end in 3 or 0 are kept. The comparison also fixes their
    // order, the 3 before the 0.
    for (const Bytes& payload : Payloads(kRecoil)) {
        if (payload[0] == 1 && payload[1] == 0 && (payload[2] == 3 || payload[2] == 0))
            offs.push_back(payload);
    }
    EXPECT_EQ(offs, (std::vector<Bytes>{Bytes({1, 0, 3}), Bytes({1, 0, 0})}));
    EXPECT_TRUE(PlayerGunObj_Exists(0));
    EXPECT_EQ(P(0)->GetPowerUpWeapon(), player::kPowerUpNone);
    // The change only marks the node dead, so the pointer can still be used here. The next Step
    // deletes the gun, which is why the checks after it count scene objects instead.
    EXPECT_TRUE(gatling->GetNode()->IsDead());
    Step();
    EXPECT_EQ(Under<GatlingGun>().size(), 0u) << "the scene deleted it";
    // The one left is player 1's kind 8 weapon.
    EXPECT_EQ(Under<GatlingGunViewSpace>().size(), 1u);
}

TEST_F(WeaponMgrTest, ADirectlyReplacedWeaponLeavesTheListOnceItHasFinished) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    GatlingGun* gatling = HoldGatling(mgr);
    WeaponMgr_ActivateTimed(0, 8, 100.0f);
    EXPECT_TRUE(gatling->IsFinishRequested());
    EXPECT_EQ(mgr->GetPending(0).kindAtRequest, 0);
    // Waiting for any weapon would end at once, since the gatling is still held.
    // WeaponMgr_GetWeapon returns the first of the list, so the cast succeeds only when the
    // gatling no longer stands in front.
    StepUntil([&] { return dynamic_cast<GatlingGunViewSpace*>(WeaponMgr_GetWeapon(0)) != nullptr; }, 10);
    ASSERT_EQ(mgr->GetWeapons().size(), 1u) << "the finished gatling is dropped";
    EXPECT_NE(dynamic_cast<GatlingGunViewSpace*>(mgr->GetWeapons().front()), nullptr);
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 8);
}

TEST_F(WeaponMgrTest, SetWeaponNowClearsThePendingChangeAndAVanishedOldWeaponKeepsItWaiting) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    WeaponMgr_ActivateTimed(0, 0, 600.0f);
    ASSERT_EQ(mgr->GetPending(0).flag, 1);
    // The direct change must also wipe the waiting request, or the gatling asked for before would
    // still replace this weapon later.
    WeaponMgr_SetWeaponNow(0, 8, 50.0f);
    EXPECT_TRUE(Idle(mgr, 0));

    KV2Weapon* viewSpace = WeaponMgr_GetWeapon(0);
    ASSERT_NE(viewSpace, nullptr);
    // The request finishes the view-space gun at once; it vanishes before the manager's turn.
    WeaponMgr_ActivateTimed(0, 0, 600.0f);
    viewSpace->GetNode()->SetDead();
    Steps(5);
    EXPECT_TRUE(mgr->GetWeapons().empty());
    EXPECT_EQ(mgr->GetPending(0).flag, 1) << "no weapon, not finished: it waits";
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 9);
    // Nothing is left to put away, so this request is through after one step, where the one before
    // was still waiting after five.
    WeaponMgr_ActivateTimed(0, 2, 10.0f);
    Step();
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 2) << "a later request for an idle player is made at once";
}

TEST_F(WeaponMgrTest, RequestsFromScriptsAndSpecialItemsReachTheManagerAndBadOnesAreIgnored) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    // The reward's number is not the weapon's kind: reward 2 arrives as a request for kind 0, with
    // its 300 frames unchanged.
    SpecialItem_GiveReward(2, 0, 300.0f, KaVector{0, 0, 0, 1});
    EXPECT_EQ(mgr->GetPending(0).requestedKind, 0);
    EXPECT_EQ(mgr->GetPending(0).requestedTime, 300.0f);
    // No frame has run since the reward, so its request is still pending and is replaced, not
    // queued.
    Weapon_Active(0, 1, 30.0f);
    EXPECT_EQ(mgr->GetPending(0).requestedKind, 1) << "a later request overwrites";
    // Valid players are 0 and 1; -1 and 2 lie just outside either end.
    for (int32_t player : {-1, 2, 7}) WeaponMgr_ActivateTimed(player, 0, 100.0f);
    // A NaN time compares false with every number, so a plain range check can let it through.
    // Player 1's record must stay untouched.
    Weapon_Active(1, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(Idle(mgr, 1));
    EXPECT_EQ(mgr->GetPending(0).requestedKind, 1);

    EXPECT_EQ(WeaponMgr_PickedItemGetNum(), 0) << "no special-attack controller yet";
    Weapon_PickedItemSetEnableSE(true);
    Weapon_ShockWaveSetEnableSE(true);
    EXPECT_EQ(mgr->IsPickedItemSEEnabled(), 1);
    EXPECT_EQ(WeaponMgr_IsShockWaveSEEnabled(), 1);
    WeaponMgr_SetIntroFlag(0);
    EXPECT_EQ(WeaponMgr_IsShockWaveSEEnabled(), 0) << "the energy intro's flag is the shock-wave switch";
}

TEST_F(WeaponMgrTest, WithoutTheManagerEveryCallIsANoOpWithItsNeutralAnswer) {
    EXPECT_EQ(WeaponMgr_Get(), nullptr);
    WeaponMgr_Activate(0, 0);
    WeaponMgr_PickedItemAdd(1);
    WeaponMgr_SetShockWaveSEEnabled(1);
    WeaponMgr_ResetSnipeReload(0);
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 9);
    EXPECT_EQ(WeaponMgr_GetWeapon(0), nullptr);
    EXPECT_EQ(WeaponMgr_IsShockWaveSEEnabled(), 0);
    // A null root makes no manager and must not spoil the real creation that follows.
    EXPECT_EQ(WeaponMgr_Create(nullptr), nullptr);
    KV2WeaponMgr* mgr = WeaponMgr_Create(m_Root);
    ASSERT_NE(mgr, nullptr);
    // Repeated creation returns the same manager, which is what lets the fixture's Weapons() call
    // WeaponMgr_Create each time as a getter.
    EXPECT_EQ(WeaponMgr_Create(m_Root), mgr) << "made once";
}

}  // namespace
}  // namespace playertest
