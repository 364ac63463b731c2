// The Player, Weapon and PickedItem functions as a stage script calls them, in the script
// manager's state over the real player and weapon managers: every name, damage to one player and
// to both with the shared invincibility, the hold and quick-time-event states, the partner type,
// the automatic-trigger test's chapter rule, weapons given for a time, the default guns' light,
// the picked items, the snipe flags and what the checking mode leaves idle.
#include <gtest/gtest.h>

#include <string>

#include "game/script_mgr.h"
#include "player/auto_pull_trigger.h"
#include "player/gun/player_gun_obj.h"
#include "player/player_life_services.h"
#include "player/player_mgr.h"
#include "player/snipe/snipe_gun.h"
#include "player/snipe_fixture.h"
#include "player/weapon/gatling_gun.h"
#include "player/weapon/kv2_weapon_mgr.h"
#include "script/binding_test_calls.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"
#include "ui/ui_mgr.h"
#include "ui/ui_mgr_entries.h"

namespace playertest {
namespace {

using bindingtest::Call;
using bindingtest::Eval;

// Adds to the snipe fixture a UI manager with two shoot points and a wrapper over the script
// manager's own Lua state, so calls written as script text reach the live managers.
class PlayerWeaponBindingTest : public SnipeTest {
protected:
    void SetUp() override {
        SnipeTest::SetUp();
        // Built after the base SetUp, which provides the task tree and the script manager used
        // here. The shoot points follow once the UI manager exists.
        m_UI = new CUIMgr(new MlTask(m_Unwalked.get()));
        UIMgr_CreateShootPoint(0);
        UIMgr_CreateShootPoint(1);
        m_Lua = std::make_unique<testsupport::ScriptTestState>(ScriptMgr_GetLuaState());
    }
    void TearDown() override {
        // The wrapper refers to the script manager's state, so it goes before the base teardown;
        // leaving it to the destructor would be too late.
        m_Lua.reset();
        SnipeTest::TearDown();
    }
    testsupport::ScriptTestState& L() { return *m_Lua; }
    void Shoot(int32_t player) {
        m_Gun[player].shot = true;
        Step();
        m_Gun[player].shot = false;
    }

    CUIMgr* m_UI = nullptr;
    std::unique_ptr<testsupport::ScriptTestState> m_Lua;
};

TEST_F(PlayerWeaponBindingTest, EveryFunctionIsRegistered) {
    // A script finds these functions by name at run time, so a name lost or misspelled in the
    // registration would not break the build.
    bindingtest::ExpectFunctions(
        L(), {"PickedItemAdd", "PickedItemGetNum", "PickedItemSetActive", "PickedItemSetActiveShield",
              "PickedItemSetActiveShockWave", "PlayerDamage", "PlayerIsSkipMovie", "PlayerResetHoldMode",
              "PlayerResetQTEMode", "PlayerSetAutoShotTestPause", "PlayerSetHoldMode", "PlayerSetPartnerType",
              "PlayerSetQTEMode", "PlayerStartAutoShotTest", "PlayerStopAutoShotTest", "SpecialItemCreate",
              "WeaponActive", "WeaponDefaultActiveLight", "WeaponDefaultDeactiveLight",
              "WeaponDefaultSetEnableDrawLineEffectTimer", "WeaponInShockWave", "WeaponPickedItemSetEnableSE",
              "WeaponSetShockWaveAffectTimeSpeed", "WeaponShockWaveSetEnableSE", "WeaponSnipeAddEnemy",
              "WeaponSnipeClearEnemy", "WeaponSnipeDisableRandomShake", "WeaponSnipeEnableRandomShake",
              "WeaponSnipeIsShoot", "WeaponSnipeIsShoot1P", "WeaponSnipeIsShoot2P", "WeaponSnipeResetHitState",
              "WeaponSnipeResetReloadState", "WeaponSnipeResetShoot1P", "WeaponSnipeResetShoot2P",
              "WeaponSnipeRotate", "WeaponSnipeZoomIn", "WeaponSnipeZoomOut"});
}

TEST_F(PlayerWeaponBindingTest, DamageReachesOneOrBothPlayersOnceWithinTheInvincibility) {
    Create();
    Join(0);
    Join(1);
    Call(L(), "PlayerDamage(0, -1, 0, 10)");
    EXPECT_EQ(PlayerMgr_GetLife(0), 90);
    Call(L(), "PlayerDamage(1, -1, 1, 10, false, 0, 0)");
    EXPECT_EQ(PlayerMgr_GetLife(1), 100) << "the first hit's invincibility covers both players";
    Cool();
    // Player 2 stands for both players. 15.9 is cut to 15, so 90 becomes 75 and 100 becomes 85;
    // Cool has let the earlier invincibility run out.
    Call(L(), "PlayerDamage(2, -1, 1, 15.9, false, 0, 0, 45, 2)");
    EXPECT_EQ(PlayerMgr_GetLife(0), 75) << "the damage truncated";
    EXPECT_EQ(PlayerMgr_GetLife(1), 85);
    // Each row gives the call, the position of the bad argument, what was found and what was
    // wanted. A missing fourth argument is reported as no object, and a number in fifth place is
    // not taken as a boolean.
    bindingtest::ExpectArgumentFailures(L(), {{"PlayerDamage(0, -1, 0)", 4, "[no object]", "number"},
                                              {"PlayerDamage(0, -1, 0, 10, 1)", 5, "number", "boolean"}});
}

TEST_F(PlayerWeaponBindingTest, HoldAndQuickTimeStatesAndThePartnerType) {
    Create();
    Join(0);
    Call(L(), "PlayerSetHoldMode()");
    EXPECT_EQ(PlayerMgr_IsHoldMode(), 1);
    Call(L(), "PlayerResetHoldMode()\nPlayerSetQTEMode()");
    Frame();
    EXPECT_EQ(PlayerMgr_IsHoldMode(), 0);
    EXPECT_EQ(PlayerMgr_IsQTEMode(), 1);
    // The added 0.7 is a fraction that the partner type must lose: it reads back as the whole
    // number 3.
    Call(L(), "PlayerResetQTEMode()\nPlayerSetPartnerType(PARTNER_TYPE_CRAGWHEEL_ROBOT + 0.7)");
    Frame();
    EXPECT_EQ(PlayerMgr_IsQTEMode(), 0);
    EXPECT_EQ(PlayerMgr_GetPartnerType(), 3);
}

TEST_F(PlayerWeaponBindingTest, TheAutomaticTriggerTestStartsOnlyInChapterZero) {
    Create();
    Join(0);
    Step();
    // The chapter is checked when the test is started, so changing it between the calls is enough
    // to turn a refused start into an accepted one.
    m_Game.chapter = 1;
    Call(L(), "PlayerStartAutoShotTest(0)");
    EXPECT_FALSE(P(0)->GetAutoPullTrigger()->IsTesting());
    m_Game.chapter = 0;
    Call(L(), "PlayerSetAutoShotTestPause(true)\nPlayerStartAutoShotTest(0)");
    EXPECT_TRUE(P(0)->GetAutoPullTrigger()->IsTesting()) << "the pause flag changes nothing";
    // As with damage, 2 covers both players, which ends the test of player 0.
    Call(L(), "PlayerStopAutoShotTest(2)");
    EXPECT_FALSE(P(0)->GetAutoPullTrigger()->IsTesting());
}

TEST_F(PlayerWeaponBindingTest, CheckingModeLeavesEveryPlayerFunctionIdle) {
    Create();
    Join(0);
    testsupport::RecordingChecker checker;
    // Checking mode is a global setting. It covers this one script and is turned off before the
    // state is read, so it does not reach later tests.
    CheckStageScriptMgr_SetEnabled(true);
    Call(L(), "PlayerDamage(0, -1, 0, 10)\nPlayerSetHoldMode(true)\nPlayerSetQTEMode()\nPlayerSetPartnerType(3)\n"
              "PlayerStartAutoShotTest(0)\nSKIP = PlayerIsSkipMovie()");
    CheckStageScriptMgr_SetEnabled(false);
    // Outside checking mode these calls would take life, start a hold and a quick-time event, set
    // type 3 and start the trigger test. Here the values keep their defaults, and the query gives
    // false.
    EXPECT_FALSE(L().GlobalBool("SKIP"));
    EXPECT_EQ(PlayerMgr_GetLife(0), 100);
    EXPECT_EQ(PlayerMgr_IsHoldMode(), 0);
    EXPECT_EQ(PlayerMgr_IsQTEMode(), 0);
    EXPECT_EQ(PlayerMgr_GetPartnerType(), 0);
    EXPECT_FALSE(P(0)->GetAutoPullTrigger()->IsTesting());
}

TEST_F(PlayerWeaponBindingTest, AWeaponForATimeIsKeptWhenHeldAndTheLaserKindTakesItAway) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    LoadWeaponBanks();
    Call(L(), "WeaponActive(0, WT_Gatling, 600)");
    StepUntil([] { return WeaponMgr_GetWeapon(0) != nullptr; });
    auto* gatling = dynamic_cast<GatlingGun*>(WeaponMgr_GetWeapon(0));
    ASSERT_NE(gatling, nullptr);
    EXPECT_EQ(gatling->GetInitialTime(), 600.0f);
    Call(L(), "WeaponActive(0, WT_Gatling, 300)");
    Step();
    // Asking for the held kind again leaves the same object in place with its initial time of 600,
    // so the 300 is ignored.
    EXPECT_EQ(WeaponMgr_GetWeapon(0), gatling);
    EXPECT_EQ(gatling->GetInitialTime(), 600.0f) << "a held kind keeps its time";
    EXPECT_FALSE(gatling->IsFinishRequested());
    Call(L(), "WeaponActive(0, WT_Laser)");
    EXPECT_TRUE(gatling->IsFinishRequested());
    // The wait is limited to 600 steps, so a lower count shows that the weapon list did empty.
    // gatling is not used after this point, as its object may be gone.
    const int32_t frames = StepUntil([mgr] { return mgr->GetWeapons().empty(); }, 600);
    EXPECT_LT(frames, 600);
    EXPECT_EQ(WeaponMgr_GetWeapon(0), nullptr) << "the laser kind gives no weapon";
    // The kind is recorded even though no weapon object stands for it.
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 9);
}

TEST_F(PlayerWeaponBindingTest, TheDefaultGunsLightAndTheLineEffectTimerThatTakesANumber) {
    Call(L(), "WeaponDefaultActiveLight()");
    EXPECT_TRUE(Weapon_IsDefaultLightOn());
    Call(L(), "WeaponDefaultDeactiveLight()\nWeaponDefaultSetEnableDrawLineEffectTimer(2.5)");
    EXPECT_FALSE(Weapon_IsDefaultLightOn());
    // Despite the word Enable in its name the function takes a number, so true is refused as a
    // boolean.
    bindingtest::ExpectArgumentFailures(
        L(), {{"WeaponDefaultSetEnableDrawLineEffectTimer()", 1, "[no object]", "number"},
              {"WeaponDefaultSetEnableDrawLineEffectTimer(true)", 1, "boolean", "number"}});
}

TEST_F(PlayerWeaponBindingTest, PickedItemsStopGrowingAtFour) {
    ReadyWithWeapons();
    // PICKED_ITEM_COUNT sets how many items one call adds. The limit is tested before adding, so 3
    // held still lets three more in and gives 6, while 6 held adds none.
    Call(L(), "PICKED_ITEM_COUNT = 3\nPickedItemAdd(false)");
    EXPECT_EQ(Eval(L(), "PickedItemGetNum()"), 3);
    Call(L(), "PickedItemAdd(false)");
    EXPECT_EQ(Eval(L(), "PickedItemGetNum()"), 6) << "fewer than four were held";
    Call(L(), "PickedItemAdd(false)");
    EXPECT_EQ(Eval(L(), "PickedItemGetNum()"), 6);
    EXPECT_EQ(Eval(L(), "WeaponInShockWave()"), 0);
}

TEST_F(PlayerWeaponBindingTest, SnipeFlagsAreFalseWithoutAGunAndTheAnyPlayerFlagHoldsUntilItsReset) {
    EXPECT_EQ(Eval(L(), "WeaponSnipeIsShoot() or WeaponSnipeIsShoot1P() or WeaponSnipeIsShoot2P()"), 0);
    // These are called while no player holds a gun and must not fail for lack of one.
    Call(L(), "WeaponSnipeResetHitState()\nWeaponSnipeAddEnemy(3)\nWeaponSnipeZoomOut(10)");
    ASSERT_NE(Equip(0), nullptr);
    Shoot(0);
    Steps(10);
    EXPECT_EQ(Eval(L(), "WeaponSnipeIsShoot1P()"), 1);
    EXPECT_EQ(Eval(L(), "WeaponSnipeIsShoot2P()"), 0);
    Call(L(), "WeaponSnipeResetShoot1P()");
    EXPECT_EQ(Eval(L(), "WeaponSnipeIsShoot1P()"), 0);
    EXPECT_EQ(Eval(L(), "WeaponSnipeIsShoot()"), 1) << "cleared only by its own reset";
    Call(L(), "WeaponSnipeResetHitState()");
    EXPECT_EQ(Eval(L(), "WeaponSnipeIsShoot()"), 0);
}

}  // namespace
}  // namespace playertest
