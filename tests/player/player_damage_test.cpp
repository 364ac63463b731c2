/*
 * Puts hits on one or both players and follows them from the rules that refuse a hit to what a
 * taken one changes. Hit names a player (0, 1, or 2 for both), a source kind and a damage, and
 * returns 1 for a taken hit and 0 for a refused one. A taken hit starts a cooldown that both
 * players share, so tests call Cool before the next hit they want to land. Settings come first,
 * then the play mode, Create and Join. The checks read life, state, sounds, events, packets and
 * panel patterns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>

#include "app/display_mode.h"
#include "app/exec_options.h"
#include "cabinet/led/panel_mgr_services.h"
#include "game/script_globals.h"
#include "player/player_fixture.h"
#include "player/player_mgr.h"
#include "player/special/energy_shield.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scenegfx/math/ka_random.h"
#include "support/framework/print_capture.h"
#include "ui/ui_mgr.h"

namespace playertest {
namespace {

// With both rules off, life falls by the plain damage; tests of the protection or of the revival
// write their own settings over these.
constexpr const char* kPlainSettings = "1ST MIN GAME PLAY=OFF\nREVIVAL=OFF\n";

// The recorder is a free function and has no fixture to write to, so the patterns go to a global
// that its test empties first.
std::vector<int32_t> g_Patterns;
void RecordPattern(int32_t pattern) { g_Patterns.push_back(pattern); }

class PlayerDamageTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        Settings(kPlainSettings);
    }
    // Both players in play in the play mode, with a clean shell log.
    void TwoInPlay() {
        EnterPlayMode();
        Create();
        Join(0);
        Join(1);
    }
};

TEST_F(PlayerDamageTest, TheCooldownIsSharedByBothPlayers) {
    TwoInPlay();
    EXPECT_EQ(Hit(0, 1, 10), 1);
    EXPECT_EQ(Hit(1, 1, 10), 0);
    EXPECT_EQ(Hit(0, 1, 10), 0);
    // The cooldown lasts 30 frames: a hit after 29 is refused, and one frame later it lands. The
    // refused tries on the way do not start the count again.
    Frames(29);
    EXPECT_EQ(Hit(1, 1, 10), 0);
    Frame();
    EXPECT_EQ(Hit(1, 1, 10), 1);
    EXPECT_EQ(P(0)->GetLife(), 90);
    EXPECT_EQ(P(1)->GetLife(), 90);
}

TEST_F(PlayerDamageTest, AHitOnBothIsIgnoredWhileTheCameraIsBusy) {
    TwoInPlay();
    auto* camera = new CCamCtrlMgr(m_Root);
    camera->GetContext()->busy = 1;
    EXPECT_EQ(Hit(2, 1, 10), 0);
    EXPECT_EQ(P(0)->GetLife(), 100);
    EXPECT_EQ(P(1)->GetLife(), 100);
    EXPECT_EQ(P(0)->GetStat(13, 0), 0) << "no hit was counted";
    // A hit on one player is not affected.
    Cool();
    EXPECT_EQ(Hit(1, 1, 10), 1);
    EXPECT_EQ(P(1)->GetLife(), 90);

    camera->GetContext()->busy = 0;
    Cool();
    EXPECT_EQ(Hit(2, 1, 10), 1);
    EXPECT_EQ(P(0)->GetLife(), 90);
    // Player 1 has taken the single hit as well as the one on both, hence 80 against 90.
    EXPECT_EQ(P(1)->GetLife(), 80);
}

TEST_F(PlayerDamageTest, AHitOnAPlayerOutOfTheGameGoesToThePlayingOne) {
    EnterPlayMode();
    Create();
    Join(0);
    // Player 1 has not joined, so the hit is passed on to player 0 rather than lost.
    EXPECT_EQ(Hit(1, 1, 10), 1);
    EXPECT_EQ(P(0)->GetLife(), 90);
    // The direct form does not look for the other player.
    Cool();
    const float at[4] = {960.0f, 540.0f, 0.0f, 1.0f};
    EXPECT_EQ(PlayerMgr_DamagePlayerDirect(1, 0, 1, 10, 0, at, 0, 1.0f), 0);
}

TEST_F(PlayerDamageTest, ImmunePlayersAreNotHitAndStartNoCooldown) {
    TwoInPlay();
    PlayerMgr_SetDamageImmune(0, 1);
    EXPECT_EQ(Hit(0, 1, 10), 0);
    EXPECT_EQ(m_Mgr->GetDamageCooldown(), 0.0f);
    // No Cool is needed before this one, as the hit refused above left the cooldown at 0.
    EXPECT_EQ(Hit(2, 1, 10), 1);  // one of the two can still be hit
    EXPECT_EQ(P(0)->GetLife(), 100);
    EXPECT_EQ(P(1)->GetLife(), 90);
    Cool();
    PlayerMgr_SetDamageImmune(2, 1);
    EXPECT_EQ(Hit(2, 1, 10), 0);
    EXPECT_EQ(Hit(1, 1, 10), 0);
    EXPECT_EQ(Hit(7, 1, 10), 0);
}

TEST_F(PlayerDamageTest, TheFlashSlotNamesThePlayerOnlyWhileBothPlay) {
    struct Case {
        bool both;
        int32_t player;
        int32_t slot;
    };
    // Slots 129 and 130 stand for players 0 and 1, and 131 for both. With one player alone the
    // shared slot 131 is used, even though the hit names player 0.
    for (const Case& c : {Case{true, 0, 129}, Case{true, 1, 130}, Case{true, 2, 131}, Case{false, 0, 131}}) {
        SCOPED_TRACE(c.slot);
        TearDown();
        SetUp();
        EnterPlayMode();
        Create();
        Join(0);
        if (c.both) Join(1);
        m_Slots.ClearLog();
        EXPECT_EQ(Hit(c.player, 1, 10), 1);
        int32_t flashes = 0;
        for (const int32_t slot : {129, 130, 131}) {
            // The space at the end keeps a longer slot number that starts with the same digits out
            // of the result.
            const auto created = m_Slots.Calls("create " + std::to_string(slot) + " ");
            flashes += static_cast<int32_t>(created.size());
            // Priority 7 on the sprite queue's first layer.
            if (slot == c.slot) {
                EXPECT_EQ(created,
                          std::vector<std::string>{"create " + std::to_string(slot) + " 0x20000 7 0"});
            }
        }
        EXPECT_EQ(flashes, 1);
        EXPECT_EQ(m_Slots.Slot(c.slot).speed, 1.5f);
    }
}

TEST_F(PlayerDamageTest, EnemyBoostRaisesSmallHitsUpToTheCap) {
    struct Case {
        const char* boost;
        int32_t damage;
        int32_t taken;
    };
    // A boosted hit is held at 35, so 33 and 34 both become 35. A hit that is already above the
    // cap stays as it is: 40 takes 40, not 35.
    const Case cases[] = {{"MID", 10, 13}, {"HIGH", 10, 15}, {"HIGH", 33, 35}, {"HIGH", 34, 35}, {"HIGH", 35, 35},
                          {"HIGH", 40, 40}, {"OFF", 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.boost) + " " + std::to_string(c.damage));
        TearDown();
        SetUp();
        Settings(std::string(kPlainSettings) + "ENEMY BOOST=" + c.boost + "\n");
        EnterPlayMode();
        Create();
        Join(0);
        EXPECT_EQ(Hit(0, 1, c.damage), 1);
        EXPECT_EQ(P(0)->GetLife(), 100 - c.taken);
    }
}

TEST_F(PlayerDamageTest, ABothPlayerHitSparesOnePlayerUnderTheRevivalRule) {
    struct Case {
        const char* revival;
        int32_t life[2];
        int32_t continues[2];
        int32_t damage;
        int32_t after[2];
    };
    // The rule steps in only when the hit would bring both players to 0, as 30 does for 20 and 25.
    // It then spares one of them with at most 10 life, and the other still falls.
    const Case cases[] = {
        {"ON", {20, 40}, {0, 0}, 30, {0, 10}},   // 30 does not reach 40: nobody is spared
        {"ON", {20, 25}, {0, 0}, 30, {0, 10}},   // the higher life keeps PLAYER_REVIVAL_LIFE
        {"ON", {8, 5}, {0, 0}, 30, {8, 0}},      // fewer than PLAYER_REVIVAL_LIFE: all kept
        {"OFF", {20, 25}, {0, 0}, 30, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.revival) + " " + std::to_string(c.life[0]) + "/" + std::to_string(c.life[1]));
        TearDown();
        SetUp();
        Settings(std::string("1ST MIN GAME PLAY=OFF\nREVIVAL=") + c.revival + "\n");
        TwoInPlay();
        P(0)->SetLife(c.life[0], 0);
        P(1)->SetLife(c.life[1], 0);
        EXPECT_EQ(Hit(2, 1, c.damage), 1);
        EXPECT_EQ(P(0)->GetLife(), c.after[0]);
        EXPECT_EQ(P(1)->GetLife(), c.after[1]);
    }
}

TEST_F(PlayerDamageTest, WithEqualLivesTheSpareFollowsContinuesThenTheCoin) {
    Settings("1ST MIN GAME PLAY=OFF\nREVIVAL=ON\n");
    // The same seed flips the same coin; both sides come up over a few seeds.
    int32_t spared[2] = {};
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        TearDown();
        SetUp();
        Settings("1ST MIN GAME PLAY=OFF\nREVIVAL=ON\n");
        TwoInPlay();
        P(0)->SetLife(20, 0);
        P(1)->SetLife(20, 0);
        // The seed is set after joining and right before the hit, so that the set-up cannot use up
        // draws in between. The second round repeats the same steps with the same seed and has to
        // spare the same player.
        KaMathSetIntSeed(seed, 0);
        ASSERT_EQ(Hit(2, 1, 50), 1);
        const int32_t who = P(0)->GetLife() > 0 ? 0 : 1;
        EXPECT_EQ(P(who)->GetLife(), 10);
        EXPECT_EQ(P(1 - who)->GetLife(), 0);
        ++spared[who];
        TearDown();
        SetUp();
        Settings("1ST MIN GAME PLAY=OFF\nREVIVAL=ON\n");
        TwoInPlay();
        P(0)->SetLife(20, 0);
        P(1)->SetLife(20, 0);
        KaMathSetIntSeed(seed, 0);
        ASSERT_EQ(Hit(2, 1, 50), 1);
        EXPECT_EQ(P(who)->GetLife(), 10) << "seed " << seed;
    }
    EXPECT_GT(spared[0], 0);
    EXPECT_GT(spared[1], 0);
}

TEST_F(PlayerDamageTest, RefusedHitsEndNoComboAndSendNothing) {
    OpenShell();
    struct Case {
        const char* what;
        float invincible;
        int32_t state;
    };
    for (const Case& c : {Case{"invincible", 100.0f, PLAYER_STATE_PLAY}, Case{"event A", 0.0f, PLAYER_STATE_EVENT_A},
                          Case{"ending", 0.0f, PLAYER_STATE_ENDING}, Case{"stage end", 0.0f, PLAYER_STATE_STAGE_END}}) {
        SCOPED_TRACE(c.what);
        for (auto* mgr = PlayerMgr_Get(); mgr != nullptr; mgr = nullptr) {
            // reset comes first so that the old task system is destroyed before the new one is
            // built; the assignment alone would build the new one while the old still lived.
            m_Tasks.reset();
            m_Tasks = std::make_unique<MlTaskSystem>();
            m_Root = new MlTask(m_Tasks.get());
        }
        SetScriptGlobalNumber("PLAYER_ENTRY_INVINCIBLE_FRAME", c.invincible);
        EnterPlayMode();
        Create();
        Join(0);
        P(0)->SetState(c.state);
        P(0)->AddComboHit();
        P(0)->AddComboHit();
        // Reads what is still on its way from joining and from the combo, and the clear below
        // throws it away, so that a packet found at the end comes from the hit.
        Packets(12);
        m_Received.clear();
        m_Sounds.cues.clear();
        const auto before = Events().size();
        EXPECT_EQ(Hit(0, 1, 10), 0);
        EXPECT_EQ(P(0)->GetLife(), 100);
        EXPECT_EQ(P(0)->GetEntry(player::stat::kComboCount), 2);
        EXPECT_EQ(P(0)->GetHitsReceived(), 0);
        EXPECT_EQ(m_Sounds.Count(0x90003), 0);
        EXPECT_EQ(Events().size(), before);
        EXPECT_TRUE(Packets(12).empty());
    }
}

// The automated-test mode's line for each hit tells a hit that took life from one the rules
// refused: the entry invincibility and the shared cooldown leave the life as it was.
TEST_F(PlayerDamageTest, TheTestModeLineTellsATakenHitFromARefusedOne) {
    const char* const argv[] = {"game", "-JENKINS_TEST_MODE"};
    ParseExecOptions(2, argv);
    struct Case {
        const char* what;
        float invincible;
        bool cooling;
        const char* line;
    };
    const Case cases[] = {
        {"taken", 0.0f, false, "player 1 hit (attacker type 0, damage 10): life 100 -> 90\n"},
        {"entry invincibility", 100.0f, false, "player 1 takes no damage (attacker type 0, damage 10): life 100\n"},
        {"cooldown", 0.0f, true, "player 1 takes no damage (attacker type 0, damage 10): life 90\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Tasks.reset();
        m_Tasks = std::make_unique<MlTaskSystem>();
        m_Root = new MlTask(m_Tasks.get());
        SetScriptGlobalNumber("PLAYER_ENTRY_INVINCIBLE_FRAME", c.invincible);
        SetScriptGlobalNumber("PLAYER_DAMAGE_INVINCIBLE_FRAME", 30.0f);
        EnterPlayMode();
        Create();
        Join(0);
        P(0)->SetState(PLAYER_STATE_PLAY);
        if (c.cooling) {
            // This hit has to land: it starts the cooldown and takes the life to 90, which is the
            // life in the expected line. The capture opens after it, so its own line is not
            // recorded.
            ASSERT_EQ(Hit(0, 1, 10), 1);
        }
        testsupport::PrintCapture print;
        Hit(0, 1, 10);
        std::string logged;
        for (const std::string& piece : print.Pieces())
            if (piece.find("player 1") != std::string::npos) logged += piece;
        EXPECT_EQ(logged, c.line);
    }
    ParseExecOptions(0, nullptr);
}

TEST_F(PlayerDamageTest, AFullReductionStillEndsTheComboAndCountsTheHit) {
    OpenShell();
    TwoInPlay();
    for (int32_t i = 0; i < 12; ++i) P(0)->AddComboHit();
    Packets(12);
    m_Received.clear();
    PlayerMgr_SetDamageReduction(0, 1.0f);
    // A reduction of 1 takes the whole damage away, but the hit is still taken: it returns 1, ends
    // the combo, pays the bonus and plays its sound. Only the life packet is missing, as the life
    // did not change.
    EXPECT_EQ(Hit(0, 2, 40), 1);
    EXPECT_EQ(P(0)->GetLife(), 100);
    EXPECT_EQ(P(0)->GetEntry(player::stat::kComboCount), 0);
    EXPECT_EQ(P(0)->GetEntry(player::stat::kComboBonusPoints), 6400);
    EXPECT_EQ(P(0)->GetStat(player::STAT_HITS_RECEIVED, 0), 1);
    EXPECT_EQ(m_Sounds.Count(0x90004), 1);
    EXPECT_TRUE(Packets(12).empty());
    // Half the reduction: the integer part of 0.5 x 15.
    Cool();
    PlayerMgr_SetDamageReduction(0, 0.5f);
    EXPECT_EQ(Hit(0, 1, 15), 1);
    // 15 x 0.5 = 7.5 is cut to 7, and 100 - 7 leaves 93.
    EXPECT_EQ(P(0)->GetLife(), 93);
}

TEST_F(PlayerDamageTest, HostileDamageAndReductionNumbersKeepTheLifeInRange) {
    TwoInPlay();
    struct Case {
        const char* what;
        float reduction;
        int32_t damage;
        int32_t lifeAfter;
    };
    // These numbers would break plain arithmetic: subtracting INT32_MIN from a life of 100
    // overflows, NaN slips past limits tested with < or >, and a reduction of -1e10 would multiply
    // the damage. The life has to end between 0 and 100 in each case.
    const Case cases[] = {
        {"INT32_MIN damage heals up to the maximum", 0.0f, INT32_MIN, 100},
        {"a negative damage heals, not past the maximum", 0.0f, -50, 100},
        {"a reduction below 0 counts as none", -1e10f, 30, 70},
        {"a NaN reduction counts as none", std::numeric_limits<float>::quiet_NaN(), 30, 70},
        {"a reduction above 1 counts as a full one", 2.0f, 30, 100},
        {"INT32_MAX damage ends at 0", 0.0f, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        P(1)->SetLife(100, 0);
        Cool();
        PlayerMgr_SetDamageReduction(1, c.reduction);
        Hit(1, 1, c.damage);
        EXPECT_EQ(P(1)->GetLife(), c.lifeAfter) << c.what;
    }
    // Healing from a lowered life stops at the maximum.
    P(0)->SetLife(40, 0);
    Cool();
    PlayerMgr_SetDamageReduction(0, 0.0f);
    Hit(0, 1, -30);
    EXPECT_EQ(P(0)->GetLife(), 70);
    Cool();
    Hit(0, 1, -90);
    // 40 + 30 = 70 stayed below the maximum, but 70 + 90 = 160 is held at 100.
    EXPECT_EQ(P(0)->GetLife(), 100);
}

TEST_F(PlayerDamageTest, HurtCuesFollowTheSourceKind) {
    TwoInPlay();
    struct Case {
        int32_t source;
        int32_t cue;
    };
    for (const Case& c : {Case{1, 0x90003}, Case{4, 0x6000E}, Case{8, 0x90000}, Case{12, 0x90005}}) {
        Cool();
        m_Sounds.cues.clear();
        EXPECT_EQ(Hit(0, c.source, 1), 1);
        EXPECT_EQ(m_Sounds.Count(c.cue), 1) << c.source;
    }
    // Kind 0 and kinds outside the table play no hurt cue and have no name.
    for (const int32_t source : {0, 13, -4}) {
        Cool();
        m_Sounds.cues.clear();
        EXPECT_EQ(Hit(0, source, 1), 1);
        // Hurt cues are recognised by their volume of 2, so that one is found whichever number it
        // has.
        const bool hurtCue = std::any_of(m_Sounds.cues.begin(), m_Sounds.cues.end(), [](const Cue& cue) {
            return cue.volume == 2.0f;
        });
        EXPECT_FALSE(hurtCue) << source;
    }
    EXPECT_STREQ(player::DamageSourceName(3), "CUT_SMALL");
    EXPECT_EQ(player::DamageSourceHurtCue(0), -1);
}

TEST_F(PlayerDamageTest, FirstPlayProtection) {
    Settings("1ST MIN GAME PLAY=90s\nREVIVAL=OFF\n");
    EnterPlayMode();
    Create();
    Join(0);
    ASSERT_TRUE(P(0)->IsFirstPlayProtected());
    struct Case {
        int32_t life;
        int32_t damage;
        int32_t after;
    };
    // Under the protection the life stops at 1. It is not a plain floor, though: 50 on a life of
    // 30 leaves 20, more than the 1 left by an exactly fatal 30.
    for (const Case& c : {Case{30, 50, 20}, Case{30, 5, 25}, Case{1, 50, 1}, Case{2, 2, 1}, Case{30, 30, 1}}) {
        Cool();
        P(0)->SetLife(c.life, 0);
        EXPECT_EQ(Hit(0, 1, c.damage), 1);
        EXPECT_EQ(P(0)->GetLife(), c.after) << c.life << " - " << c.damage;
    }
    // Past the setting's limit the next hit ends the protection.
    Cool();
    // Time counts from tick 1000, so this is one millisecond past 90 seconds. The hit that ends
    // the protection is itself judged without it: 30 - 50 ends at 0 and the player is defeated.
    SetTick(1000 + 90001);
    P(0)->SetLife(30, 0);
    EXPECT_EQ(Hit(0, 1, 50), 1);
    EXPECT_FALSE(P(0)->IsFirstPlayProtected());
    EXPECT_EQ(P(0)->GetLife(), 0);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_DEFEATED);
}

TEST_F(PlayerDamageTest, FirstPlayProtectionEndsAfterTwentyIdleSeconds) {
    Settings("1ST MIN GAME PLAY=180s\n");
    EnterPlayMode();
    Create();
    Join(0);
    ASSERT_TRUE(P(0)->IsFirstPlayProtected());
    // The setting allows 180 seconds here, so it cannot be what ends the protection. Exactly 20000
    // ms of idling are still inside the limit; 20001 are not, and the next frame notices.
    SetTick(1000 + 20000);
    Frame();
    EXPECT_TRUE(P(0)->IsFirstPlayProtected());
    SetTick(1000 + 20001);
    Frame();
    EXPECT_FALSE(P(0)->IsFirstPlayProtected());
    // Only the first entry of the game is protected.
    P(0)->SetState(PLAYER_STATE_ENTRY);
    Frame();
    EXPECT_FALSE(P(0)->IsFirstPlayProtected());
}

TEST_F(PlayerDamageTest, LifeStaysAboveZeroWithoutCanKillOrOutsideThePlayMode) {
    struct Case {
        bool playMode;
        int32_t canKill;
        int32_t after;
    };
    // A defeat needs both the play mode and canKill. With either missing, 500 damage against a
    // life of 100 leaves 1, and the player is not defeated.
    for (const Case& c : {Case{true, 0, 1}, Case{false, 1, 1}, Case{true, 1, 0}}) {
        TearDown();
        SetUp();
        Settings(kPlainSettings);
        m_Game.canKill = c.canKill;
        if (c.playMode) EnterPlayMode();
        Create();
        Join(0);
        EXPECT_EQ(Hit(0, 1, 500), 1);
        EXPECT_EQ(P(0)->GetLife(), c.after) << c.playMode << c.canKill;
        EXPECT_EQ(P(0)->GetState() == PLAYER_STATE_DEFEATED, c.after == 0);
    }
}

TEST_F(PlayerDamageTest, TheLowLifeAlarmIsArmedOncePerPlayerObject) {
    TwoInPlay();
    struct Case {
        int32_t damage;
        bool armedAfter;
    };
    // 100 - 60 = 40 keeps it; 40 - 15 = 25 (a quarter of 100) plays it; nothing re-arms it.
    for (const Case& c : {Case{60, true}, Case{15, false}, Case{0, false}}) {
        Cool();
        Hit(0, 1, c.damage);
        EXPECT_EQ(P(0)->IsLowLifeAlarmArmed(), c.armedAfter) << c.damage;
    }
    P(0)->SetLife(100, 0);
    Cool();
    Hit(0, 1, 90);
    EXPECT_FALSE(P(0)->IsLowLifeAlarmArmed());
    // A fatal hit leaves the other player's alarm armed.
    P(1)->SetLife(10, 0);
    Cool();
    // 10 - 50 is fatal, and a fatal hit skips the alarm, although the life is below a quarter as
    // well.
    Hit(1, 1, 50);
    EXPECT_TRUE(P(1)->IsLowLifeAlarmArmed());
}

TEST_F(PlayerDamageTest, HitsRaiseAchievementEventsByStageAndScene) {
    struct Case {
        int32_t stage;
        int32_t scene;
        int32_t extra;  // 0 none
    };
    // A taken hit raises 4. The extra event needs the stage and the scene to match: scene 5 adds
    // an event in stage 0 but none in stage 1.
    const Case cases[] = {{0, 4, 0}, {0, 5, 5}, {1, 5, 0}, {1, 6, 6}, {2, 6, 7}, {3, 3, 0}, {3, 4, 8}};
    TwoInPlay();
    for (const Case& c : cases) {
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        Cool();
        const size_t before = Events().size();
        ASSERT_EQ(Hit(0, 1, 1), 1);
        std::vector<int32_t> expected{4};
        if (c.extra != 0) expected.push_back(c.extra);
        const std::vector<int32_t> all = Events();
        const std::vector<int32_t> raised(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(raised, expected) << c.stage << "/" << c.scene;
    }
}

TEST_F(PlayerDamageTest, DefeatPlaysTheVoiceGivesTheOwnGunAndOffersAContinue) {
    struct Case {
        int32_t player;
        int32_t weaponKind;
        int32_t stage;
        int32_t scene;
        int32_t firstVoice;
        bool ownGun;
    };
    const Case cases[] = {
        {0, 9, 0, 1, 0xE0061, true},
        {1, 9, 1, 1, 0xE0013, true},
        {0, 5, 2, 4, 0xE0062, false},  // the sea scene's voices; the snipe gun stays
        {1, 9, 2, 4, 0xE0014, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstVoice);
        TearDown();
        SetUp();
        Settings(kPlainSettings);
        OpenShell();
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        m_Weapons.kind[c.player] = c.weaponKind;
        TwoInPlay();
        Packets(0);
        m_Received.clear();
        m_Weapons.log.clear();
        const size_t before = Events().size();
        ASSERT_EQ(Hit(c.player, 1, 100), 1);
        EXPECT_EQ(P(c.player)->GetState(), PLAYER_STATE_DEFEATED);
        // One of three voices is played, their numbers two apart, so the three counts together
        // have to make 1.
        const int32_t voices = m_Sounds.Count(c.firstVoice) + m_Sounds.Count(c.firstVoice + 2) +
                               m_Sounds.Count(c.firstVoice + 4);
        EXPECT_EQ(voices, 1);
        const std::vector<int32_t> all = Events();
        const std::vector<int32_t> raised(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // The defeat adds 9 and 10 + stage after the 4 that a taken hit raises: in stage 2 that
        // makes 4, 9, 12.
        EXPECT_EQ(raised, (std::vector<int32_t>{4, 9, 10 + c.stage}));
        const bool gaveGun = std::find(m_Weapons.log.begin(), m_Weapons.log.end(),
                                       "now " + std::to_string(c.player) + " 4") != m_Weapons.log.end();
        EXPECT_EQ(gaveGun, c.ownGun);
        EXPECT_EQ(P(c.player)->GetPowerUpWeapon(), player::kPowerUpNone);
        const auto offered = Packets(22);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].payload, std::vector<uint8_t>{static_cast<uint8_t>(c.player + 1)});
        const auto inGame = Packets(8);
        ASSERT_FALSE(inGame.empty());
        // 2 - player is the number of the one still playing, counted from 1: 2 when player 0 falls
        // and 1 when player 1 does. The last packet is the one compared, as earlier ones may have
        // been sent.
        EXPECT_EQ(inGame.back().payload, std::vector<uint8_t>{static_cast<uint8_t>(2 - c.player)});
        const auto health = Packets(12);
        ASSERT_FALSE(health.empty());
        EXPECT_EQ(health.back().payload, (std::vector<uint8_t>{static_cast<uint8_t>(c.player + 1), 0}));
    }
}

TEST_F(PlayerDamageTest, TheMarkPositionKeepsToThePlayersSideAndTheClamp) {
    const char* const argv[] = {"game"};
    ParseDisplayModeOptions(1, argv);
    TwoInPlay();
    float out[2] = {};
    struct Given {
        float x, y, outX, outY;
    };
    // The given point is held between 0.18 and 0.82 of a 1920 x 1080 screen: 0.18 x 1920 = 345.6
    // and 0.82 x 1080 = 885.6. A point inside these limits is kept.
    for (const Given& g : {Given{0, 0, 345.6f, 194.4f}, Given{5000, 5000, 1574.4f, 885.6f}, Given{900, 500, 900, 500}}) {
        const float at[4] = {g.x, g.y, 0, 1};
        m_Mgr->ComputeDamagePosition(0, 0, at, out);
        EXPECT_FLOAT_EQ(out[0], g.outX);
        EXPECT_FLOAT_EQ(out[1], g.outY);
    }
    for (int32_t i = 0; i < 200; ++i) {
        // Without a point the place varies from call to call, so the limits are checked over many
        // rounds. Player 0 stays at or left of the middle, 960, and player 1 starts at 910, so the
        // two ranges overlap a little.
        m_Mgr->ComputeDamagePosition(0, 1, nullptr, out);
        EXPECT_LE(out[0], 960.0f);
        EXPECT_GE(out[0], 0.08f * 1920);
        m_Mgr->ComputeDamagePosition(1, 1, nullptr, out);
        EXPECT_GE(out[0], 910.0f);
        EXPECT_LT(out[0], 0.88f * 1920);
        m_Mgr->ComputeDamagePosition(2, 1, nullptr, out);
        EXPECT_GE(out[0], 0.4f * 1920);
        EXPECT_LE(out[0], 0.6f * 1920);
        EXPECT_GE(out[1], 0.08f * 1080);
        EXPECT_LT(out[1], 0.88f * 1080);
    }
}

TEST_F(PlayerDamageTest, TheShieldTakesTheHitWhileItExists) {
    TwoInPlay();
    auto* shield = new EnergyShield(0);
    const float at[4] = {5000.0f, 10.0f, 0.0f, 1.0f};
    // The shield takes the hit before the life or the cooldown is touched, and keeps it as a
    // reaction with the full damage. The return value is 0, as for a refused hit.
    EXPECT_EQ(PlayerMgr_DamagePlayer(0, 0, 1, 25, 0, at, 0, 1.0f), 0);
    ASSERT_EQ(shield->GetReactions().size(), 1u);
    EXPECT_EQ(shield->GetReactions()[0].damage, 25.0f);
    EXPECT_EQ(shield->GetState(), EnergyShield::kReacting);
    EXPECT_EQ(P(0)->GetLife(), 100);
    EXPECT_EQ(m_Mgr->GetDamageCooldown(), 0.0f);
    // The shield was made with new and put on no node, so the test itself has to drop the
    // reference that keeps it alive.
    shield->Release();
    EXPECT_FALSE(EnergyShield_Exists());
}

TEST_F(PlayerDamageTest, ANonFatalHitRequestsOneHurtVoiceForTheNextFrame) {
    struct Case {
        int32_t player;
        int32_t state;
        int32_t firstVoice;  // 0: none
    };
    for (const Case& c : {Case{0, PLAYER_STATE_PLAY, 0xE005C}, Case{1, PLAYER_STATE_HOLD, 0xE000D},
                          Case{0, PLAYER_STATE_QTE, 0}}) {
        SCOPED_TRACE(c.state);
        TearDown();
        SetUp();
        TwoInPlay();
        P(c.player)->SetState(c.state);
        ASSERT_EQ(Hit(c.player, 1, 10), 1);
        // The hit only sets a request; the next frame plays the voice and clears the request.
        EXPECT_EQ(P(c.player)->IsHurtVoiceRequested(), c.firstVoice != 0 ? 1 : 0);
        m_Sounds.cues.clear();
        Frame();
        EXPECT_EQ(P(c.player)->IsHurtVoiceRequested(), 0);
        if (c.firstVoice == 0) continue;
        // Player 0's third voice does not follow the step of two: 0xE005C + 4 would be 0xE0060.
        // Player 1's does, with 0xE000D + 4 = 0xE0011.
        const int32_t third = c.player == 0 ? 0xE008C : 0xE0011;
        EXPECT_EQ(m_Sounds.Count(c.firstVoice) + m_Sounds.Count(c.firstVoice + 2) + m_Sounds.Count(third), 1);
    }
}

TEST_F(PlayerDamageTest, KindZeroShowsNoMarkButLightsThePanel) {
    const char* const argv[] = {"game"};
    ParseDisplayModeOptions(1, argv);
    TwoInPlay();
    ASSERT_NE(g_CUIMgr, nullptr);
    g_Patterns.clear();
    PanelMgr_SetPatternPlayer(RecordPattern);
    struct Case {
        int32_t source;
        size_t marks;
    };
    // The mark count runs on through the hits: kind 0 adds none, and kinds 1 and 5 add one each,
    // which makes 0, 1 and 2.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{5, 2}}) {
        Cool();
        ASSERT_EQ(Hit(0, c.source, 1), 1);
        EXPECT_EQ(g_CUIMgr->GetDamageMarkCount(), c.marks) << c.source;
    }
    // A refused hit lights nothing.
    Cool();
    PlayerMgr_SetDamageImmune(0, 1);
    Hit(0, 1, 1);
    PanelMgr_SetPatternPlayer(nullptr);
    EXPECT_EQ(g_Patterns, (std::vector<int32_t>{37, 37, 37}));
}

TEST_F(PlayerDamageTest, ASnipeGunHolderTellsTheWeaponManager) {
    // Kind 5 is the snipe gun, given to player 1 before the hit. The entry may stand anywhere in
    // the log, as other weapon calls are written there too.
    m_Weapons.kind[1] = 5;
    TwoInPlay();
    Hit(1, 1, 5);
    EXPECT_NE(std::find(m_Weapons.log.begin(), m_Weapons.log.end(), "hit 1 0"), m_Weapons.log.end());
}

}  // namespace
}  // namespace playertest
