// The players' hit-point gauges on the scene root, and the low-life alarm's timed cues.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/script_globals.h"
#include "player/player_fixture.h"
#include "player/player_mgr.h"
#include "player/player_tables.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "ui/hud/ui_hp_gauge.h"
#include "ui/ui_mgr_entries.h"
#include "player/player_game_calls.h"

namespace playertest {
namespace {

constexpr const char* kGaugeTestSettings = "1ST MIN GAME PLAY=OFF\nREVIVAL=OFF\n";

// Per player: the first and last gauge slot, the front and trailing bar sprites, the tens-of-
// seconds and seconds digits of the power-up timer.
struct GaugeArt {
    int32_t firstSlot, lastSlot;
    uint32_t front, trail, tensDigit, secondsDigit;
};
constexpr GaugeArt kGaugeArt[2] = {{299, 306, 393577, 393576, 393788, 393787},
                              {307, 314, 393579, 393578, 393793, 393792}};
constexpr uint32_t kGaugeFirstDigitImage = 1444662;

// Bar width of a player gauge: 404 pixels at the maximum.
uint32_t GaugeBarWidth(int32_t hp, int32_t max) { return static_cast<uint32_t>(hp * 404 / max); }

class PlayerGaugeTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        Settings(kGaugeTestSettings);
    }
    UIHPGauge* Gauge(int32_t player) const { return P(player)->GetGauge(); }
    uint32_t Front(int32_t player) const { return m_Slots.SpriteSize(kGaugeArt[player].front).first; }
    uint32_t Trail(int32_t player) const { return m_Slots.SpriteSize(kGaugeArt[player].trail).first; }
    bool SlotsUsed(int32_t player) {
        for (int32_t slot = kGaugeArt[player].firstSlot; slot <= kGaugeArt[player].lastSlot; ++slot) {
            if (!m_Slots.Slot(slot).used) return false;
        }
        return true;
    }
};

TEST_F(PlayerGaugeTest, CreateHangsAGaugeUnderTheSceneRootScaledToThePlayLife) {
    // The maximum the bar is drawn against is PLAYER_LIFE, not PLAYER_LIFE_MAX.
    SetScriptGlobalNumber("PLAYER_LIFE_MAX", 200);
    Create();
    Join(0);
    P(0)->SetLife(50, 0);
    SceneNode* root = SceneMgr_GetRootNode();
    ASSERT_NE(root, nullptr);
    const int32_t before = root->GetChildCount();

    PlayerMgr_CreateHPGauge(0);
    ASSERT_NE(Gauge(0), nullptr);
    EXPECT_EQ(Gauge(1), nullptr);
    EXPECT_EQ(Gauge(0)->GetKind(), 0);
    EXPECT_EQ(Gauge(0)->GetTargetHp(), 50u);
    EXPECT_EQ(Front(0), GaugeBarWidth(50, 100));
    ASSERT_NE(Gauge(0)->GetNode(), nullptr);
    EXPECT_EQ(Gauge(0)->GetNode()->GetParent(), root);
    EXPECT_EQ(root->GetChildCount(), before + 1);
    EXPECT_TRUE(SlotsUsed(0));

    // A second creation replaces the first: its node leaves the root in the next scene pass.
    P(0)->SetLife(30, 0);
    PlayerMgr_CreateHPGauge(0);
    EXPECT_EQ(Gauge(0)->GetTargetHp(), 30u);
    Frame();
    EXPECT_EQ(root->GetChildCount(), before + 1);
    ASSERT_NE(Gauge(0), nullptr);
    EXPECT_EQ(Gauge(0)->GetNode()->GetParent(), root);

    PlayerMgr_CreateHPGauge(2);
    ASSERT_NE(Gauge(1), nullptr);
    EXPECT_EQ(Gauge(1)->GetKind(), 1);
    Frame();
    EXPECT_EQ(root->GetChildCount(), before + 2);
}

TEST_F(PlayerGaugeTest, DeleteAndLeavingTheSceneClearThePlayersGauge) {
    Create();
    Join(0);
    Join(1);
    PlayerMgr_CreateHPGauge(2);
    PlayerMgr_DeleteHPGauge(0);
    EXPECT_EQ(Gauge(0), nullptr);
    ASSERT_NE(Gauge(1), nullptr);
    Frame();
    EXPECT_FALSE(m_Slots.Slot(kGaugeArt[0].firstSlot).used) << "the removed gauge released its slots";
    EXPECT_TRUE(SlotsUsed(1));
    PlayerMgr_DeleteHPGauge(0);  // nothing left to delete

    // Removed by someone else, the gauge's destruction clears the player's pointer.
    Gauge(1)->RemoveFromScene();
    EXPECT_NE(Gauge(1), nullptr);
    Frame();
    EXPECT_EQ(Gauge(1), nullptr);

    PlayerMgr_CreateHPGauge(2);
    PlayerMgr_DeleteHPGauge(2);
    EXPECT_EQ(Gauge(0), nullptr);
    EXPECT_EQ(Gauge(1), nullptr);
}

TEST_F(PlayerGaugeTest, HideResetRefreshAndModeActOnTheNamedGauges) {
    Create();
    Join(0);
    Join(1);
    PlayerMgr_CreateHPGauge(2);

    PlayerMgr_HideHPGauge(2);
    EXPECT_EQ(Gauge(0)->GetState(), player::kGaugeHidden);
    EXPECT_EQ(Gauge(1)->GetState(), player::kGaugeHidden);
    EXPECT_FALSE(m_Slots.Slot(kGaugeArt[0].firstSlot).used);
    EXPECT_FALSE(m_Slots.Slot(kGaugeArt[1].firstSlot).used);

    // Refresh shows a shown (1) or hidden (5) gauge again (4), and leaves any other state.
    struct Case {
        int32_t state;
        int32_t after;
    };
    for (const Case& c : {Case{1, 4}, Case{5, 4}, Case{0, 0}, Case{3, 3}}) {
        PlayerMgr_SetGaugeMode(0, c.state);
        PlayerMgr_SetGaugeMode(1, 1);
        PlayerMgr_RefreshHPGauge(0);
        EXPECT_EQ(Gauge(0)->GetState(), c.after) << c.state;
        EXPECT_EQ(Gauge(1)->GetState(), 1) << "player 1 was not named";
    }
    PlayerMgr_SetGaugeMode(0, 1);
    PlayerMgr_RefreshHPGauge(2);
    EXPECT_EQ(Gauge(0)->GetState(), player::kGaugeRefresh);
    EXPECT_EQ(Gauge(1)->GetState(), player::kGaugeRefresh);

    // Reset snaps both bars to the gauge's value mid-animation and shows it (1).
    P(0)->SetLife(40, 1);
    EXPECT_NE(Front(0), Trail(0)) << "the trailing bar is still animating";
    PlayerMgr_ResetHPGauge(0);
    EXPECT_EQ(Gauge(0)->GetState(), player::kGaugeShown);
    EXPECT_EQ(Front(0), GaugeBarWidth(40, 100));
    EXPECT_EQ(Trail(0), GaugeBarWidth(40, 100));
    EXPECT_EQ(Gauge(1)->GetState(), player::kGaugeRefresh) << "player 1 was not named";

    // The power-up timer: 600 frames are 10.00 s; the display mode flag is the gauge's.
    PlayerMgr_SetWeaponTime(0, 600);
    EXPECT_EQ(m_Slots.SpriteImage(kGaugeArt[0].tensDigit), kGaugeFirstDigitImage + 1);
    EXPECT_EQ(m_Slots.SpriteImage(kGaugeArt[0].secondsDigit), kGaugeFirstDigitImage);
    EXPECT_EQ(m_Slots.SpriteImage(kGaugeArt[1].tensDigit), 0u);
    PlayerMgr_SetWeaponTimeVisible(1, 1);
    EXPECT_EQ(Gauge(1)->m_ShowWeaponTimer, 1);
    EXPECT_EQ(Gauge(0)->m_ShowWeaponTimer, 0);
}

TEST_F(PlayerGaugeTest, RefreshLeavesTheGaugeOfAPlayerNotInTheGame) {
    Create();
    Join(0);
    PlayerMgr_CreateHPGauge(2);
    PlayerMgr_SetGaugeMode(0, 1);
    PlayerMgr_SetGaugeMode(1, 1);
    PlayerMgr_RefreshHPGauge(2);
    EXPECT_EQ(Gauge(0)->GetState(), player::kGaugeRefresh);
    EXPECT_EQ(Gauge(1)->GetState(), 1);
    // Out of the play states the player's own frame hides the gauge; in play it is left alone.
    Frame();
    EXPECT_EQ(Gauge(1)->GetState(), player::kGaugeHidden);
    EXPECT_NE(Gauge(0)->GetState(), player::kGaugeHidden);
}

TEST_F(PlayerGaugeTest, ASceneStartHangsTheGaugesThatTheHudSwitchThenShowsForThePlayersInPlay) {
    EnterPlayMode();
    Create();
    Join(0);
    P(0)->SetLife(60, 0);
    PlayerMgr_BeginScene(2);
    ASSERT_NE(Gauge(0), nullptr) << "no gauge for the player in play";
    ASSERT_NE(Gauge(1), nullptr);
    EXPECT_EQ(Gauge(0)->GetNode()->GetParent(), SceneMgr_GetRootNode());
    EXPECT_EQ(Front(0), GaugeBarWidth(60, 100));
    // The wave's HUD switch: the playing player's gauge comes up and stays drawn; the other
    // player's side stays dark.
    Frame();
    UIMgr_SetPlayerInfoDisp(true);
    for (int32_t frame = 0; frame < 3; ++frame) {
        Frame();
        Gauge(0)->Draw();
        Gauge(1)->Draw();
        for (int32_t slot = kGaugeArt[0].firstSlot; slot <= kGaugeArt[0].firstSlot + 2; ++slot) {
            EXPECT_TRUE(m_Slots.Slot(slot).used && !m_Slots.Slot(slot).hidden) << "slot " << slot << " frame " << frame;
        }
        EXPECT_FALSE(m_Slots.Slot(kGaugeArt[1].firstSlot).used && !m_Slots.Slot(kGaugeArt[1].firstSlot).hidden);
    }
    // The next scene's start replaces the gauges with fresh ones at the current life.
    P(0)->SetLife(30, 0);
    PlayerMgr_BeginScene(0);
    EXPECT_EQ(Gauge(0)->GetTargetHp(), 30u);
}

TEST_F(PlayerGaugeTest, LifeChangesMoveTheBars) {
    Create();
    Join(0);
    PlayerMgr_CreateHPGauge(0);
    // Directly: both bars at once, no animation.
    P(0)->SetLife(40, 0);
    EXPECT_EQ(Front(0), GaugeBarWidth(40, 100));
    EXPECT_EQ(Trail(0), GaugeBarWidth(40, 100));
    EXPECT_EQ(Gauge(0)->GetState(), 0);
    // Animated: the front bar drops, the trailing bar follows in the scene walk.
    P(0)->SetLife(20, 1);
    EXPECT_EQ(Front(0), GaugeBarWidth(20, 100));
    EXPECT_EQ(Trail(0), GaugeBarWidth(40, 100));
    Frames(3);
    EXPECT_EQ(Trail(0), GaugeBarWidth(20, 100));

    // A hit sets the gauge to the new life, animated.
    P(0)->SetLife(100, 0);
    ASSERT_EQ(Hit(0, 1, 30), 1);
    EXPECT_EQ(Gauge(0)->GetTargetHp(), 70u);
    EXPECT_EQ(Front(0), GaugeBarWidth(70, 100));
    EXPECT_EQ(Trail(0), GaugeBarWidth(100, 100));
}

TEST_F(PlayerGaugeTest, TheLowLifeAlarmPlaysItsTwoCuesOncePerPlayer) {
    EnterPlayMode();
    Create();
    Join(0);
    Join(1);
    constexpr int32_t kFirst = player::kLowLifeAlarmCueFirst;
    constexpr int32_t kSecond = player::kLowLifeAlarmCueSecond;
    ASSERT_EQ(Hit(0, 1, 80), 1);  // 20 left: at most a quarter of 100
    m_Sounds.cues.clear();
    Frames(19);
    EXPECT_EQ(m_Sounds.Count(kFirst), 0);
    Frame();
    ASSERT_EQ(m_Sounds.Count(kFirst), 1) << "20 frames after the hit";
    Frames(59);
    EXPECT_EQ(m_Sounds.Count(kSecond), 0);
    Frame();
    ASSERT_EQ(m_Sounds.Count(kSecond), 1) << "80 frames after the hit";
    for (const Cue& cue : m_Sounds.cues) {
        if (cue.id == kFirst || cue.id == kSecond) {
            EXPECT_FLOAT_EQ(cue.volume, 0.7f);
        }
    }

    // A second low hit on the same player is silent; the other player has an alarm of his own.
    P(0)->SetLife(100, 0);
    Cool();
    ASSERT_EQ(Hit(0, 1, 90), 1);
    Frames(100);
    EXPECT_EQ(m_Sounds.Count(kFirst), 1);
    EXPECT_EQ(m_Sounds.Count(kSecond), 1);
    Cool();
    ASSERT_EQ(Hit(1, 1, 75), 1);  // exactly 25
    Frames(80);
    EXPECT_EQ(m_Sounds.Count(kFirst), 2);
    EXPECT_EQ(m_Sounds.Count(kSecond), 2);
}

TEST_F(PlayerGaugeTest, TheAlarmStaysSilentAboveAQuarterAndOnDefeat) {
    EnterPlayMode();
    Create();
    Join(0);
    Join(1);
    ASSERT_EQ(Hit(0, 1, 74), 1);  // 26 left
    Cool();
    ASSERT_EQ(Hit(1, 1, 100), 1);  // defeated
    Frames(100);
    EXPECT_EQ(m_Sounds.Count(player::kLowLifeAlarmCueFirst), 0);
    EXPECT_EQ(m_Sounds.Count(player::kLowLifeAlarmCueSecond), 0);
}

}  // namespace
}  // namespace playertest
