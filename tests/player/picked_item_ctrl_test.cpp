/*
 * Drives the picked-item controller through the fixture: Pick adds items and Pull works a lever, 1
 * for the shock wave and 2 for the energy shield. A pull spends an item and raises an event, or it
 * is turned down because the same attack still runs, a state forbids it or auto play is waiting;
 * without an item a partner voice may play. The checks read the count, the two permission flags,
 * the event log and the recorded sounds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/exec_options.h"
#include "app/frame_timer.h"
#include "game/game_mgr.h"
#include "game/script_globals.h"
#include "player/player_mgr.h"
#include "player/special_attack_fixture.h"
#include "scenegfx/math/ka_random.h"
#include "support/framework/print_capture.h"

namespace playertest {
namespace {

constexpr int32_t kRefused = 0xA000B;

using PickedItemCtrlTest = SpecialAttackTest;

// The limit is tested before the pickup, and the sum is not cut down to it: with 3 items a pickup,
// 3 + 3 = 6, and the next pickup finds 6 held and adds nothing.
TEST_F(PickedItemCtrlTest, PickupsAddTheirCountBelowFourAndAllowBothAttacks) {
    PickedItemCtrl* ctrl = Ready();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->IsShockWaveAllowed(), 0);
    EXPECT_EQ(ctrl->IsShieldAllowed(), 0);
    SetScriptGlobalNumber("PICKED_ITEM_COUNT", 3);
    Pick(1);
    EXPECT_EQ(WeaponMgr_PickedItemGetNum(), 3);
    EXPECT_EQ(ctrl->IsShockWaveAllowed(), 1);
    EXPECT_EQ(ctrl->IsShieldAllowed(), 1);
    Pick(1);
    EXPECT_EQ(WeaponMgr_PickedItemGetNum(), 6) << "three held is still below four";
    Pick(1);
    EXPECT_EQ(WeaponMgr_PickedItemGetNum(), 6) << "four or more take nothing";
    WeaponMgr_PickedItemSetActiveShield(0);
    EXPECT_EQ(ctrl->IsShieldAllowed(), 0);
    EXPECT_EQ(ctrl->IsShockWaveAllowed(), 1);
    WeaponMgr_PickedItemSetActive(0);
    EXPECT_EQ(ctrl->IsShockWaveAllowed(), 0);
}

TEST_F(PickedItemCtrlTest, EachLeverReleasesItsAttackAndTheLastItemEndsBothUses) {
    PickedItemCtrl* ctrl = Ready();
    Pick(2);
    // The event log may already hold entries from getting ready, so only the part after this size
    // is compared.
    const size_t events = Events().size();
    Pull(1);
    EXPECT_TRUE(ShockWave_Exists());
    EXPECT_FALSE(EnergyShield_Exists());
    EXPECT_EQ(ctrl->GetCount(), 1);
    EXPECT_EQ(ctrl->IsShieldAllowed(), 1);
    Pull(2);
    EXPECT_TRUE(EnergyShield_Exists());
    EXPECT_EQ(ctrl->GetCount(), 0);
    // Lever 2 spent the last item, yet the shock wave is closed as well: both attacks draw on one
    // count.
    EXPECT_EQ(ctrl->IsShockWaveAllowed(), 0);
    EXPECT_EQ(ctrl->IsShieldAllowed(), 0);
    const std::vector<int32_t> all = Events();
    EXPECT_EQ(std::vector<int32_t>(all.begin() + static_cast<std::ptrdiff_t>(events), all.end()),
              (std::vector<int32_t>{2, 3}))
        << "the achievement events of the two releases";
    EXPECT_EQ(Sounds(kRefused), 0);
    // The wave stands under the camera eye lowered by SHOCKWAVE_Y_OFFSET.
    const KaMatrix& at = ShockWave_Get()->GetNode()->GetWorldMatrix();
    EXPECT_FLOAT_EQ(at.m[13], -2.0f);
    EXPECT_EQ(ShockWave_Get()->GetHitBudget(), 5);
}

TEST_F(PickedItemCtrlTest, ASecondLaunchIsRefusedWithItsSoundAndKeepsTheItem) {
    for (const int32_t lever : {1, 2}) {
        SCOPED_TRACE(lever);
        TearDown();
        SetUp();
        PickedItemCtrl* ctrl = Ready();
        // Three items, so that the second pull cannot be turned down for want of one.
        Pick(3);
        Pull(lever);
        ASSERT_EQ(ctrl->GetCount(), 2);
        Pull(lever);
        EXPECT_EQ(ctrl->GetCount(), 2);
        EXPECT_EQ(Sounds(kRefused), 1);
        if (lever == 1) {
            EXPECT_EQ(Under<ShockWave>().size(), 1u);
        } else {
            EXPECT_EQ(Under<EnergyShield>().size(), 1u);
        }
    }
}

TEST_F(PickedItemCtrlTest, LeversWorkOnlyWithAPlayerInPlayOutsideGameManagerStateThree) {
    struct Case {
        const char* name;
        int32_t gameState;
        int32_t playerState;
        bool released;
    };
    const Case cases[] = {
        {"in play", GM_STATE_IN_STAGE, PLAYER_STATE_PLAY, true},
        {"game manager state 3", 3, PLAYER_STATE_PLAY, false},
        {"player on hold without the intro", GM_STATE_IN_STAGE, PLAYER_STATE_HOLD, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PickedItemCtrl* ctrl = Ready();
        Pick(1);
        m_Game.state = c.gameState;
        P(0)->SetState(c.playerState);
        Pull(1);
        EXPECT_EQ(ShockWave_Exists(), c.released);
        EXPECT_EQ(ctrl->GetCount(), c.released ? 0 : 1);
    }
}

TEST_F(PickedItemCtrlTest, NoItemVoicesFollowThePartnerAndTheLever) {
    struct Case {
        int32_t partner;
        int32_t lever;
        int32_t counter;
        int32_t cue;
        float volume;
    };
    // The cue depends on all three numbers: partner 2 with lever 2 has one cue at counter 0 and
    // another at 1. Partner 9 gets the same cue as partner 0.
    const Case cases[] = {
        {0, 1, 0, 0xA0048, 1.0f}, {0, 2, 5, 0xA0048, 1.0f}, {1, 1, 3, 0xA004C, 1.0f}, {1, 2, 5, 0xA004A, 1.0f},
        {2, 1, 1, 0xA004E, 1.2f}, {2, 2, 0, 0xA004D, 1.5f}, {2, 2, 1, 0xA004F, 1.3f}, {3, 2, 4, 0xA0051, 1.0f},
        {4, 1, 0, 0xA0055, 1.2f}, {4, 2, 0, 0xA0054, 1.3f}, {4, 2, 3, 0xA0053, 1.5f}, {5, 1, 2, 0xA0058, 1.0f},
        {6, 1, 0, 0x6003F, 1.0f}, {6, 2, 7, 0xA0059, 1.5f}, {9, 2, 0, 0xA0048, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "partner " << c.partner << " lever " << c.lever << " n " << c.counter);
        TearDown();
        SetUp();
        Ready();
        PlayerMgr_SetPartnerType(c.partner);
        // Bring the counter to the case's variant, 120 frames apart.
        for (int32_t i = 0; i < c.counter; ++i) {
            // An empty pull speaks once and moves the counter on by one; a pull inside the
            // cooldown would not speak, hence the steps between.
            Pull(1);
            Steps(120);
        }
        ASSERT_EQ(PickedItemCtrl_GetVoiceCounter(), c.counter);
        m_Sounds.cues.clear();
        Pull(c.lever);
        ASSERT_EQ(m_Sounds.cues.size(), 1u);
        EXPECT_EQ(m_Sounds.cues[0].id, c.cue);
        EXPECT_FLOAT_EQ(m_Sounds.cues[0].volume, c.volume);
    }
}

TEST_F(PickedItemCtrlTest, NoItemVoicesWaitTheirCooldownAndTheCounterWraps) {
    PickedItemCtrl* ctrl = Ready();
    PlayerMgr_SetPartnerType(1);
    const size_t events = Events().size();
    Pull(2);
    EXPECT_EQ(Sounds(0xA0049), 1);
    Pull(1);
    Steps(100);
    Pull(2);
    EXPECT_EQ(m_Sounds.cues.size(), 1u) << "within 120 frames of the last voice";
    const std::vector<int32_t> all = Events();
    EXPECT_EQ(std::vector<int32_t>(all.begin() + static_cast<std::ptrdiff_t>(events), all.end()),
              (std::vector<int32_t>{1, 0, 1}))
        << "every no-item press still raises its achievement event";
    Steps(120);
    EXPECT_EQ(ctrl->GetVoiceCooldown(), PickedItemCtrl::kVoiceCooldown);
    std::vector<int32_t> counters;
    for (int32_t i = 0; i < 11; ++i) {
        Pull(1);
        counters.push_back(PickedItemCtrl_GetVoiceCounter());
        Steps(120);
    }
    // The first voice had already taken the counter from 0 to 1, so the eleven pulls give 2 to 10,
    // then 0 and 1: a cycle of eleven values.
    EXPECT_EQ(counters, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
}

TEST_F(PickedItemCtrlTest, AutoPlayReleasesOnlyAfterTheRandomDelayDrawnAtConstruction) {
    Create();
    Join(0);
    Steps(3);
    KaMathSeed(77);
    const float delay = KaMathRandFloat(10800.0f);
    // The same seed is set twice: once to learn the first draw, once so that constructing the
    // controller makes that same draw. Nothing may draw a random number between this line and the
    // next.
    KaMathSeed(77);
    PickedItemCtrl* ctrl = Weapons()->GetPickedItemCtrl();
    EXPECT_FLOAT_EQ(ctrl->GetAutoPlayCooldown(), delay);
    m_Game.autoPlay = 1;
    Pick(1);
    // Game-speed frames of 100: the delay runs out within 108 frames.
    GameSpeed = 100.0f;
    int32_t pulls = 0;
    // A pull takes about 200 off the delay at this speed, so even the longest delay needs about
    // 10800 / 200 = 54 pulls and stays under the limit of 60.
    while (ctrl->GetAutoPlayCooldown() > 200.0f && pulls < 60) {
        Pull(1);
        ++pulls;
        ASSERT_FALSE(ShockWave_Exists()) << "pull " << pulls;
    }
    EXPECT_NEAR(static_cast<float>(pulls), delay / 200.0f, 1.5f);
    // At most 200 are left here, four frames take off 400, and the timer stops at 0.
    Steps(4);
    EXPECT_FLOAT_EQ(ctrl->GetAutoPlayCooldown(), 0.0f);
    Pull(1);
    GameSpeed = 1.0f;
    EXPECT_EQ(ctrl->GetCount(), 0);
    EXPECT_GT(ctrl->GetAutoPlayCooldown(), 0.0f) << "a new delay after the release";
}

// The automated test's auto play releases a held attack at the next lever pull, where auto play
// alone waits for its random pause; the pick-ups and releases are written to the log in that mode
// only.
TEST_F(PickedItemCtrlTest, TheAutomatedTestsAutoPlayReleasesAtOnceAndLogsPickUpsAndReleases) {
    PickedItemCtrl* ctrl = Ready();
    // A delay near 0 would let the first pull release the attack, and the waiting half would show
    // nothing.
    ASSERT_GT(ctrl->GetAutoPlayCooldown(), 1.0f) << "a seed that draws a pause";
    m_Game.autoPlay = 1;
    testsupport::PrintCapture capture;
    Pick(1);
    Pull(1);
    EXPECT_FALSE(ShockWave_Exists()) << "auto play alone waits";
    EXPECT_EQ(ctrl->GetCount(), 1);
    EXPECT_EQ(capture.Text(), "");

    const char* const argv[] = {"game", "-JENKINS_TEST_MODE"};
    ParseExecOptions(2, argv);
    // One item is still held from the pull that had to wait, so this makes 2 and gives each lever
    // one to spend.
    Pick(1);
    Pull(1);
    EXPECT_TRUE(ShockWave_Exists());
    Pull(2);
    EXPECT_TRUE(EnergyShield_Exists());
    ParseExecOptions(0, nullptr);
    m_Game.autoPlay = 0;
    EXPECT_EQ(ctrl->GetCount(), 0);
    EXPECT_EQ(capture.Text(),
              "picked items: 2\nshock wave started (1 picked items left)\nenergy shield raised (0 picked items left)\n");
}

}  // namespace
}  // namespace playertest
