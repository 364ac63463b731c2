// Joining with a credit, the continue offer and its countdown, continuing and game over, in the
// play mode beside a game manager that is in a stage.
#include <gtest/gtest.h>

#include <algorithm>

#include "cabinet/credit/credit_mgr.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/game_mgr.h"
#include "game/game_mgr_continue_calls.h"
#include "game/game_mgr_entries.h"
#include "game/mode_task_services.h"
#include "player/firing_fixture.h"
#include "player/player_mgr.h"
#include "ui/ui_game_calls.h"

namespace playertest {
namespace {

// Cue ids the tests look for: kBeep sounds during the continue countdown, kRanOut once when the
// countdown ends without a continue.
constexpr int32_t kBeep = 0xA0006;
constexpr int32_t kRanOut = 0xA0045;

// Stands in for the game manager's continue calls. It installs itself when constructed and leaves
// a null pointer behind when destroyed; the flags keep the last value written, and skip and
// itemRecord are the answers a test chooses.
class RecordingContinueGame final : public GmMgrContinueCalls {
public:
    RecordingContinueGame() { GmMgr_SetContinueCalls(this); }
    ~RecordingContinueGame() override { GmMgr_SetContinueCalls(nullptr); }
    void SetContinueFlagA(int32_t value) override { flagA = value; }
    void SetContinueFlagB(int32_t value) override { flagB = value; }
    bool IsContinueSkip() override { return skip; }
    bool HasItemRecord() override { return itemRecord; }
    int32_t flagA = 0;
    int32_t flagB = 0;
    bool skip = false;
    bool itemRecord = false;
};

// Replaces the weapon manager's queries for as long as the object lives. A test declares it after
// SetUp inside its loop, so it is uninstalled at the end of each round, before the next TearDown.
class PickedItems final : public WeaponMgrQueries {
public:
    PickedItems() { WeaponMgr_SetQueries(this); }
    ~PickedItems() override { WeaponMgr_SetQueries(nullptr); }
    int32_t GetWeaponKind(int32_t) override { return 9; }
    KV2Weapon* GetWeapon(int32_t) override { return nullptr; }
    int32_t GetPickedItemCount() override { return count; }
    // A grant raises the same count that GetPickedItemCount returns, so the code under test sees
    // the item it has just given. The argument is kept to show how the grant was made.
    void AddPickedItem(int32_t showIntro) override {
        ++count;
        intros.push_back(showIntro);
    }
    int32_t count = 0;
    std::vector<int32_t> intros;
};

class PlayerJoinTest : public FiringTest {
protected:
    // The recorder is a member and outlives a TearDown and SetUp called by hand inside a test, so
    // its values are put back here or one case would leak into the next.
    void SetUp() override {
        FiringTest::SetUp();
        m_ContinueGame.flagA = m_ContinueGame.flagB = 0;
        m_ContinueGame.skip = m_ContinueGame.itemRecord = false;
    }
    // The play mode with the continue widget's calls recorded and a game manager in a stage;
    // credits come free (or not at all).
    void PlayMode(bool credits = true, const std::string& settings = "") {
        // Extra settings are appended as whole lines, so a caller ends each with a newline, as in
        // "CONTINUE COUNTDOWN=10\n". They are written before the play mode is entered.
        Settings("1ST MIN GAME PLAY=OFF\n" + settings);
        EnterPlayMode();
        UIMgr_SetGameCalls(&m_ContinueUI);
        // The manager hangs under m_Unwalked, and a test that needs it to run calls its Main
        // directly.
        m_GameMgr = new CGameMgr(new MlTask(m_Unwalked.get()));
        ApplyTuning();
        m_GameMgr->SetState(GM_STATE_IN_STAGE);
        // The game manager installs itself; these tests watch the calls instead.
        GmMgr_SetQueries(&m_Game);
        // This has to follow the construction of CGameMgr, which would otherwise remain the
        // receiver of the continue calls and leave m_ContinueGame empty.
        GmMgr_SetContinueCalls(&m_ContinueGame);
        Credits(credits);
        Create();
    }
    // Free play is the only source of credits here: the accounts are zeroed on each call, so
    // switching it off leaves both players unable to pay.
    void Credits(bool on) {
        CCreditMgr* credits = CreditMgr_Get();
        credits->m_Settings.freePlay = on ? 1 : 0;
        for (CreditAccount& account : credits->m_Accounts) account = CreditAccount{0, 0};
    }
    // Start held for one frame.
    void PressStart(int32_t player) {
        m_Gun[player].start = true;
        Step();
        m_Gun[player].start = false;
    }
    // Takes two frames, one pressed and one released, while PressStart takes one. The countdown
    // figures in the tests depend on this.
    void Trigger(int32_t player) {
        m_Gun[player].shot = true;
        Step();
        m_Gun[player].shot = false;
        Step();
    }
    // Players 0 and 1 joined and player 0 defeated: his continue is offered while 1 plays on.
    void Defeated() {
        // Player 1 joins first and stays in, because with nobody playing the next frame would lead
        // to game over instead of the continue offer.
        PressStart(1);
        PressStart(0);
        ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);
        // 1000 points of damage against a life of 100 defeat him in one hit. He is left in the
        // defeated state; the next frame makes the offer.
        Hit(0, 1, 1000);
        ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_DEFEATED);
    }
    float Countdown() const { return P(0)->GetContinueCountdown(); }

    RecordingContinueGame m_ContinueGame;
    CGameMgr* m_GameMgr = nullptr;
};

TEST_F(PlayerJoinTest, StartWithACreditJoinsFromState0AndWithoutOneNothingHappens) {
    PlayMode(false);
    PressStart(0);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_OUT);
    EXPECT_EQ(m_Sounds.entrySounds, 0);
    Credits(true);
    // The score is given while player 0 is still out, so that the zero checked after the join
    // proves it was cleared.
    PlayerMgr_Command(0, player::CMD_ADD_SCORE, 500, 0, 0);
    PressStart(0);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);  // entry and start run in the same frame
    EXPECT_EQ(m_Sounds.entrySounds, 1);
    EXPECT_EQ(PlayerMgr_GetLife(0), 100);
    EXPECT_EQ(P(0)->GetEntry(player::stat::kScore), 0) << "a join clears the game's statistics";
    EXPECT_NE(std::find(m_Game.requests.begin(), m_Game.requests.end(), 3), m_Game.requests.end());
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_OUT);
}

TEST_F(PlayerJoinTest, ACreditPaidWhileEntryIsDelayedJoinsInTheFirstFrameAfterTheFlagClears) {
    PlayMode();
    // While this flag is set a paid start is only latched: the credit is taken and the entry sound
    // plays at once, but the state stays out. The later join therefore adds no second sound, and
    // the count remains 1.
    GmMgr_SetPlayerDelayEnter(1);
    PressStart(0);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_OUT);
    EXPECT_EQ(P(0)->IsJoinLatched(), 1);
    // The latched player already counts as playing when the second argument is true, although his
    // state is still out.
    EXPECT_TRUE(P(0)->IsPlaying(false, true));
    EXPECT_EQ(CreditMgr_Get()->m_PlayerActive[0], 1) << "the credit manager sees the latch";
    EXPECT_EQ(m_Sounds.entrySounds, 1);
    PressStart(0);  // a second start pays nothing more
    Steps(5);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_OUT);
    GmMgr_SetPlayerDelayEnter(0);
    Step();
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);
    EXPECT_EQ(P(0)->IsJoinLatched(), 0);
    EXPECT_EQ(m_Sounds.entrySounds, 1);
}

TEST_F(PlayerJoinTest, TheCountdownLengthShownValueAndBeepsFollowTheSetting) {
    struct Case {
        const char* setting;
        float full;
    };
    // The full length is 120 frames for each unit of the setting plus 480: 10 * 120 + 480 = 1680,
    // 20 gives 2880 and 30 gives 4080.
    for (const Case& c : {Case{"10", 1680.0f}, Case{"20", 2880.0f}, Case{"30", 4080.0f}}) {
        SCOPED_TRACE(c.setting);
        TearDown();
        SetUp();
        PlayMode(true, std::string("CONTINUE COUNTDOWN=") + c.setting + "\n");
        Defeated();
        m_Sounds.cues.clear();
        m_ContinueUI.shown.clear();
        Step();  // the offer, then the first countdown frame
        EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_CONTINUE);
        EXPECT_EQ(Countdown(), c.full - 1.0f);
        ASSERT_FALSE(m_ContinueUI.shown.empty());
        // For the setting 10 the first value shown is 1679 - 480 = 1199.
        EXPECT_EQ(m_ContinueUI.shown.front(), c.full - 1.0f - 480.0f);
        EXPECT_EQ(m_ContinueUI.log.back(), "create 0");
        EXPECT_EQ(m_ContinueGame.flagA, 1);
        EXPECT_EQ(m_ContinueGame.flagB, 1);
        EXPECT_EQ(m_Sounds.Count(kBeep), 1) << "a beep at the start";
        // Beeps every 120 frames while more than 840 remain, every 240 below; the widget shows
        // the countdown less 480 above 960 and half of it below.
        std::vector<float> beeps;
        while (P(0)->GetState() == PLAYER_STATE_CONTINUE) {
            const size_t before = m_Sounds.cues.size();
            Step();
            // The step that ends the countdown leaves the continue state, so its values are not
            // checked against the countdown rules.
            if (P(0)->GetState() != PLAYER_STATE_CONTINUE) break;
            const float left = Countdown();
            // Both formulas meet at 960, where each gives 480, so the shown value does not jump:
            // 961 shows 481, 960 shows 480 and 959 shows 479.5.
            EXPECT_EQ(m_ContinueUI.shown.back(), left > 960.0f ? left - 480.0f : left * 0.5f) << left;
            if (m_Sounds.cues.size() > before && m_Sounds.cues.back().id == kBeep) beeps.push_back(left);
        }
        ASSERT_GE(beeps.size(), 3u);
        // The opening beep falls at full - 1, and the next one 120 frames later at full - 121,
        // which is 1559 for the setting 10.
        EXPECT_EQ(beeps.front(), c.full - 121.0f);
        for (size_t i = 1; i < beeps.size(); ++i) {
            // The spacing depends on the later beep of the pair. For the setting 10 they fall at
            // 1559, 1439, 1319, 1199, 1079 and 959; 839 is no longer above 840, so the next is
            // 719, which is 240 lower.
            EXPECT_EQ(beeps[i - 1] - beeps[i], beeps[i] > 840.0f ? 120.0f : 240.0f) << beeps[i];
        }
    }
}

TEST_F(PlayerJoinTest, TriggerPressesAfterTheGracePeriodSnapTheCountdownToA120Multiple) {
    PlayMode(false);
    Credits(true);
    Defeated();
    // Credits are needed to join but are taken away before the countdown, so that the start press
    // at the end of the test cannot continue the game.
    Credits(false);
    Step();
    const float full = 1680.0f;
    Trigger(0);  // within the first 360 frames: no change
    // One frame from the Step above and two from Trigger: 1680 - 3 = 1677.
    EXPECT_EQ(Countdown(), full - 3.0f);
    // Takes the countdown from 1677 to 1277 and past the 360 frames in which presses are ignored.
    Steps(400);
    Trigger(0);  // countdown 1277 before the press
    // The press drops 1277 to the next lower multiple of 120, which is 1200, and the two frames of
    // Trigger then count down to 1198. The alternate trigger below takes 1198 to 1080 and on to
    // 1078 in the same way.
    EXPECT_EQ(Countdown(), 1200.0f - 2.0f);
    m_Gun[0].alt = true;  // the alternate trigger input counts too
    Steps(2);
    m_Gun[0].alt = false;
    EXPECT_EQ(Countdown(), 1080.0f - 2.0f);
    PressStart(0);  // start without a credit keeps counting
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_CONTINUE);
    EXPECT_EQ(Countdown(), 1080.0f - 3.0f);
}

TEST_F(PlayerJoinTest, RunningOutReportsTheChoiceAndTheWidgetFadesOutOver300Frames) {
    PlayMode(false);
    Credits(true);
    Defeated();
    Credits(false);
    m_ContinueGame.skip = true;  // the game manager ends the countdown at once
    // Empties what the joins and the defeat have sent, so that only the message about the choice
    // is left to compare.
    Drain();
    Step();
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_OUT);
    // The first byte is the player number counted from 1, and the second is 0 because the continue
    // was not taken.
    EXPECT_EQ(Payloads(kContinueChosen), (std::vector<std::vector<uint8_t>>{{1, 0, 0, 0}}));
    EXPECT_EQ(m_Sounds.Count(kRanOut), 1);
    EXPECT_TRUE(P(0)->IsContinueDisplayed());
    m_ContinueGame.skip = false;
    // The widget shows its game-over form while the countdown climbs back from -300.
    m_ContinueUI.shown.clear();
    // Starts at 1 because the step that ended the countdown already counts as the first of the 300
    // frames. The limit of 400 ends the loop if the widget never goes away.
    int32_t frames = 1;
    while (P(0)->IsContinueDisplayed() && frames < 400) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 300);
    // Every value shown during the fade must be -1, the game-over form, whatever the countdown
    // itself holds.
    EXPECT_EQ(std::count(m_ContinueUI.shown.begin(), m_ContinueUI.shown.end(), -1.0f),
              static_cast<long>(m_ContinueUI.shown.size()));
    EXPECT_EQ(m_ContinueUI.log.back(), "remove");

    // Outside the play mode the same end books nothing and tells the shell nothing.
    TearDown();
    SetUp();
    Create();
    // Player 1 is in the game here too, so player 0 gets the continue offer rather than game over.
    // His defeat is set directly as a state, without a hit.
    Join(1);
    P(0)->SetState(PLAYER_STATE_DEFEATED);
    Step();
    ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_CONTINUE);
    m_ContinueGame.skip = true;
    Drain();
    Step();
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_OUT);
    EXPECT_EQ(m_Sounds.Count(kRanOut), 1);
    EXPECT_TRUE(Payloads(kContinueChosen).empty());
}

TEST_F(PlayerJoinTest, AContinueGivesBackLifeCountsInTheScoreAndGrantsAnItemBelowFour) {
    struct Case {
        const char* name;
        int32_t score;
        int32_t items;
        bool itemRecord;
        int32_t scoreAfter;
        bool item;
    };
    // The score goes from 120 to 121 because the first continue is counted in its last digit. The
    // item needs both conditions: fewer than four items held and an item record.
    const Case cases[] = {
        {"plain", 120, 0, true, 121, true},
        {"four items", 120, 4, true, 121, false},
        {"no item record", 120, 3, false, 121, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PickedItems items;
        items.count = c.items;
        m_ContinueGame.itemRecord = c.itemRecord;
        PlayMode();
        Defeated();
        PlayerMgr_Command(0, player::CMD_ADD_SCORE, c.score, 0, 0);
        Steps(2);
        ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_CONTINUE);
        // The joins in Defeated have already played entry sounds, so the continue is checked as
        // one more than this count.
        const int32_t entries = m_Sounds.entrySounds;
        PressStart(0);
        EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);
        EXPECT_EQ(PlayerMgr_GetLife(0), 100);
        EXPECT_EQ(P(0)->GetEntry(player::stat::kScore), c.scoreAfter);
        EXPECT_EQ(P(0)->GetContinueCount(), 1);
        EXPECT_EQ(m_Sounds.entrySounds, entries + 1);
        // A granted item shows up as exactly one call with showIntro 0; in the other cases there
        // must be no call at all.
        EXPECT_EQ(items.intros, c.item ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        EXPECT_EQ(m_ContinueUI.log.back(), "remove");
    }
}

TEST_F(PlayerJoinTest, APayablePlayerOutOfTheGameOrOnTheCountdownIsMarkedForTheStartLamp) {
    PlayMode();
    // Out of the game with credits enough: the start lamp is asked for every frame.
    CreditMgr_Get()->m_StartLampRequests[0] = 0;
    // Pre and Main are called on this player alone instead of a whole frame, so the request is
    // read straight after his own update.
    P(0)->Pre();
    P(0)->Main();
    EXPECT_EQ(CreditMgr_Get()->m_StartLampRequests[0], 1);
    Defeated();
    Steps(2);
    ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_CONTINUE);
    // Waiting on the countdown with credits enough: marked again.
    CreditMgr_Get()->m_StartLampRequests[0] = 0;
    P(0)->Pre();
    P(0)->Main();
    EXPECT_EQ(CreditMgr_Get()->m_StartLampRequests[0], 1);
    // Without credits nobody is marked.
    Credits(false);
    CreditMgr_Get()->m_StartLampRequests[0] = 0;
    P(0)->Pre();
    P(0)->Main();
    EXPECT_EQ(CreditMgr_Get()->m_StartLampRequests[0], 0);
}

// The last digit is the number of continues held at nine. From a score of 500 the first continue
// gives 501 and the ninth 509; the tenth and eleventh leave the 9 in place, while GetContinueCount
// goes on to 11.
TEST_F(PlayerJoinTest, TheLastScoreDigitCountsContinuesUpToNine) {
    PlayMode();
    Defeated();
    PlayerMgr_Command(0, player::CMD_ADD_SCORE, 500, 0, 0);
    std::vector<int32_t> digits;
    for (int32_t i = 0; i < 11; ++i) {
        Steps(2);
        ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_CONTINUE);
        PressStart(0);
        ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);
        digits.push_back(P(0)->GetEntry(player::stat::kScore) % 10);
        Cool();
        // Defeats the player again, so each round starts from the same state that Defeated left
        // for the first one.
        Hit(0, 1, 1000);
    }
    EXPECT_EQ(digits, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}));
    EXPECT_EQ(P(0)->GetContinueCount(), 11);
}

TEST_F(PlayerJoinTest, WithNobodyLeftTheGameIsOverAndState15ContinuesOnStart) {
    PlayMode(false);
    Credits(true);
    PressStart(0);
    Credits(false);
    // The power-up is given only so that its removal by the game over can be checked below.
    PlayerMgr_Command(0, player::CMD_LASER_SIGHT, 600, 0, 0);
    Hit(0, 1, 1000);
    // Drops the request made by the join, so the list compared next holds just the one sent by the
    // game over.
    m_Game.requests.clear();
    Step();  // 12: nobody plays -> game over (14) -> 15 in the same frame
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_WAIT_CONTINUE);
    EXPECT_EQ(P(0)->GetPowerUpWeapon(), player::kPowerUpNone);
    EXPECT_EQ(m_Game.requests, std::vector<int32_t>{0});
    // Each new trigger press shortens the game's countdown.
    Trigger(0);
    Trigger(0);
    // Request 1 is sent once per press, and both presses came after the list was cleared.
    EXPECT_EQ(std::count(m_Game.requests.begin(), m_Game.requests.end(), 1), 2);
    PressStart(0);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_WAIT_CONTINUE) << "no credit";
    Credits(true);
    PressStart(0);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);
    EXPECT_EQ(P(0)->GetContinueCount(), 1);
    // Only the paid start sends request 3; the press without a credit must not have added one.
    EXPECT_EQ(std::count(m_Game.requests.begin(), m_Game.requests.end(), 3), 1);
}

TEST_F(PlayerJoinTest, CommandsRestartTheCountdownAndOfferTheContinueAgain) {
    PlayMode(false);
    Credits(true);
    Defeated();
    Credits(false);
    // Runs the countdown well below its full length, so that 1679 after the command can only come
    // from a restart.
    Steps(100);
    PlayerMgr_Command(0, player::CMD_RESTART_CONTINUE, 0, 0, 0);
    Step();
    EXPECT_EQ(Countdown(), 1680.0f - 1.0f);
    // From game over the player is offered the continue again.
    TearDown();
    SetUp();
    PlayMode(false);
    Credits(true);
    PressStart(0);
    Credits(false);
    Hit(0, 1, 1000);
    Step();
    ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_WAIT_CONTINUE);
    // Someone else plays now, so the offer does not end the game again.
    Credits(true);
    PressStart(1);
    PlayerMgr_Command(0, player::CMD_OFFER_CONTINUE_AGAIN, 0, 0, 0);
    // The command itself puts the player back into the defeated state at once; the following frame
    // turns that into the offer.
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_DEFEATED);
    Step();
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_CONTINUE);
}

TEST_F(PlayerJoinTest, AJoinAndAContinueAreBookedAndCountedWhenTheGameEnds) {
    struct Case {
        const char* name;
        bool continued;
        // Play-end reports of player 1, in order: played, solo, first play, continue play.
        std::vector<std::vector<uint8_t>> playEnds;
        // Expected books at the end of the game. With a continue there are two plays, one first
        // and one continued, and both are solo because player 1 never joins.
        int32_t totalPlays, firstPlays, firstContinues, continuePlays, soloPlays;
    };
    const Case cases[] = {
        {"join", false, {{1, 1, 1, 1, 0}}, 1, 1, 0, 0, 1},
        // The continue ends the first play and starts a continued one, counted at the game's end.
        {"join and continue", true, {{1, 1, 1, 1, 0}, {1, 1, 1, 0, 1}}, 2, 1, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Keeps the system data alive for one round of the loop. The destructor also runs when an
        // ASSERT leaves the test early, so no data is left for the next test.
        struct SysDataScope {
            SysDataScope() {
                SysData_Create(1920, 1080);
                SysData_Init();
            }
            ~SysDataScope() { SysData_Destroy(); }
        } sysData;
        PlayMode(false);
        Credits(true);
        PressStart(0);
        ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);
        EXPECT_EQ(SysData_GetStatistics()->totalPlayCount, 0) << "counted when the play ends";
        if (c.continued) {
            // Without credits and with nobody else playing, the defeat leads to the game-over
            // wait, and the continue is then taken from there.
            Credits(false);
            Hit(0, 1, 1000);
            Step();
            ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_WAIT_CONTINUE);
            Credits(true);
            CreditMgr_Get()->m_StartLampRequests[0] = 0;
            Step();
            EXPECT_EQ(CreditMgr_Get()->m_StartLampRequests[0], 1) << "a payable continue asks for the start lamp";
            PressStart(0);
            ASSERT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);
            const auto taken = Packets(GAME_MSG_CONTINUE_CHOSEN);
            ASSERT_EQ(taken.size(), 1u);
            EXPECT_EQ(taken[0].payload[0], 1);
            EXPECT_EQ(taken[0].payload[1], 1) << "taken";
        }
        // The game ends: the game manager records the side that played, the pre-load ends its play.
        m_GameMgr->SetState(GM_STATE_GAME_OVER_FINISH);
        // Main has to run before the pre-load: it records side 0 as the one that played, and the
        // pre-load then ends the play for the books.
        m_GameMgr->Main();
        EXPECT_EQ(SysData_GetPlayingSide(), 0);
        MlTask* preload = CGamePreLoad_Create(new MlTask(m_Unwalked.get()));
        preload->Main();

        std::vector<std::vector<uint8_t>> playEnds;
        for (const auto& packet : Packets(GAME_MSG_PLAY_END)) {
            // The first five bytes are the player number followed by the four flags; the size is
            // checked first so that the slice stays inside the payload.
            ASSERT_GE(packet.payload.size(), 5u);
            playEnds.emplace_back(packet.payload.begin(), packet.payload.begin() + 5);
        }
        EXPECT_EQ(playEnds, c.playEnds);
        EXPECT_EQ(Packets(GAME_MSG_GAME_END).size(), 1u);
        const SysDataStatistics* books = SysData_GetStatistics();
        EXPECT_EQ(books->totalPlayCount, c.totalPlays);
        EXPECT_EQ(books->firstPlayCount, c.firstPlays);
        EXPECT_EQ(books->firstContinueCount, c.firstContinues);
        EXPECT_EQ(books->continuePlayCount, c.continuePlays);
        EXPECT_EQ(books->soloPlayCount, c.soloPlays);
    }
}

}  // namespace
}  // namespace playertest
