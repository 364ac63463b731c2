/*
 * Drives player 0's score, combos, bonuses and power-up through the manager's commands and reads
 * the outcome back from the numbered stat entries. A change enters as a command or a combo hit,
 * lands in the score and its tallies at once, and reaches the displayed score as frames run.
 * Totals build up within a test, so the order of its calls matters. Extreme amounts and indices
 * probe the caps, the saturation and the table bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "game/script_globals.h"
#include "player/player_fixture.h"
#include "player/player_game_calls.h"
#include "player/player_mgr.h"

namespace playertest {
namespace {

namespace stat = player::stat;

class PlayerScoreTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        Create();
        Join(0);
    }
    int32_t Score() const { return P(0)->GetEntry(stat::kScore); }
    int32_t Shown() const { return P(0)->GetEntry(stat::kDisplayedScore); }
    void Add(int32_t amount, int32_t type = 0, int32_t index = 0) {
        PlayerMgr_Command(0, player::CMD_ADD_SCORE, amount, type, index);
    }
};

TEST_F(PlayerScoreTest, ScoresCountInTensExceptTypeTen) {
    struct Case {
        int32_t amount;
        int32_t type;
        int32_t added;
    };
    // Rounding truncates toward zero: 1234 gives 1230, 9 gives 0 and -25 gives -20 rather than
    // -30. Type 10 adds its 7 unrounded.
    for (const Case& c : {Case{1234, 0, 1230}, Case{7, 10, 7}, Case{9, 1, 0}, Case{-25, 0, -20}}) {
        const int32_t before = Score();
        Add(c.amount, c.type);
        EXPECT_EQ(Score() - before, c.added) << c.amount << " type " << c.type;
    }
    // 1230 + 7 + 0 - 20 = 1217: the chapter score takes the same rounded amounts as the score.
    EXPECT_EQ(P(0)->GetEntry(stat::kChapterScore), 1217);
}

TEST_F(PlayerScoreTest, CurrentScoreIsSentBigEndianAndOnlyForAChange) {
    OpenShell();
    Add(1234560);
    Add(5);  // rounds to 0: no message
    const auto sent = Packets(11);
    ASSERT_EQ(sent.size(), 1u);
    // 1234560 is 0x0012D680, stored high byte first behind a leading byte of 1.
    EXPECT_EQ(sent[0].payload, (std::vector<uint8_t>{1, 0x00, 0x12, 0xD6, 0x80}));
}

TEST_F(PlayerScoreTest, TheScoreIsCappedAfterEveryCommandAndTheDisplayStopsThere) {
    Add(9999990);
    Add(100);
    EXPECT_EQ(Score(), player::kScoreMax);
    Frame();
    EXPECT_EQ(Shown(), player::kScoreMax);
    EXPECT_EQ(P(0)->GetEntry(stat::kChapterScore), player::kScoreMax);
}

TEST_F(PlayerScoreTest, TheLargestIntegerAddedTwiceStaysAtTheCapEverywhere) {
    // Type 10 skips the rounding to tens, so the full INT32_MAX goes in, and the second one would
    // overflow a plain 32-bit sum.
    Add(INT32_MAX, 10);
    Add(INT32_MAX, 10);
    EXPECT_EQ(Score(), player::kScoreMax);
    EXPECT_EQ(P(0)->GetEntry(stat::kChapterScore), player::kScoreMax);
    Frame();
    EXPECT_EQ(Shown(), player::kScoreMax);
    EXPECT_EQ(P(0)->GetEntry(158), INT32_MAX) << "the type-10 tally saturates";
    EXPECT_EQ(P(0)->GetEntry(159), 2);
    Add(INT32_MAX, 0, 3);
    // Rounded to tens the first amount is 2147483640. A second would pass the 32-bit limit, so the
    // row stops at 2147483647, which is no multiple of ten.
    EXPECT_EQ(P(0)->GetEntry(stat::kEnemyPoints + 3), INT32_MAX / 10 * 10);
    Add(INT32_MAX, 0, 3);
    EXPECT_EQ(P(0)->GetEntry(stat::kEnemyPoints + 3), INT32_MAX);
    // A very negative adjustment neither wraps the score nor the display step.
    PlayerMgr_Command(0, player::CMD_ADJUST_SCORE, INT32_MIN, 0, 0);
    // One INT32_MIN already outweighs the capped score; the second must still leave 0 instead of
    // wrapping to a positive value.
    PlayerMgr_Command(0, player::CMD_ADJUST_SCORE, INT32_MIN, 0, 0);
    Frame();
    EXPECT_EQ(Score(), 0);
    EXPECT_LE(P(0)->GetEntry(stat::kDisplayStep), 0);
}

TEST_F(PlayerScoreTest, AdjustingCountsTheDisplayTowardsTheNewScore) {
    struct Case {
        int32_t amount;
        int32_t step;
    };
    // (score - shown) / 100 * 10, at least 20 up or -20 down.
    for (const Case& c : {Case{5000, 500}, Case{100, 20}, Case{-100, -20}, Case{-4000, -400}}) {
        Frames(100);  // the previous count-up ends
        ASSERT_EQ(Shown(), Score());
        PlayerMgr_Command(0, player::CMD_ADJUST_SCORE, c.amount, 0, 0);
        // 5000 gives 50 * 10 = 500 and -4000 gives -400, while 100 gives just 10 and is raised to
        // the minimum of 20.
        EXPECT_EQ(P(0)->GetEntry(stat::kDisplayStep), c.step) << c.amount;
        const int32_t start = Shown();
        Frame();
        EXPECT_EQ(Shown(), c.amount > 0 ? std::min(start + c.step, Score()) : std::max(start + c.step, Score()));
    }
    Frames(100);
    // 5000 + 100 - 100 - 4000 = 1000; the step returns to 0 once the display has caught up.
    EXPECT_EQ(Shown(), 1000);
    EXPECT_EQ(P(0)->GetEntry(stat::kDisplayStep), 0);
}

TEST_F(PlayerScoreTest, GreatShotAndVehicleLaddersStartOverAfterAHit) {
    SetScriptGlobalNumber("PLAYER_DAMAGE_INVINCIBLE_FRAME", 0);
    struct Ladder {
        int32_t command;
        int32_t bonusEntry;
        int32_t bonuses[6];
    };
    const Ladder ladders[] = {{player::CMD_GREAT_SHOT, stat::kType5, {500, 1500, 2000, 2500, 3500, 3500}},
                              {player::CMD_VEHICLE_BONUS, stat::kType4, {1000, 1200, 1500, 2000, 2500, 2500}}};
    for (const Ladder& l : ladders) {
        // The second round follows the hit that ends the first, so it pays from the lowest bonus
        // again only if that hit reset the ladder.
        for (int32_t round = 0; round < 2; ++round) {
            for (const int32_t bonus : l.bonuses) {
                const int32_t before = P(0)->GetEntry(l.bonusEntry);
                PlayerMgr_Command(0, l.command, 0, 0, 0);
                EXPECT_EQ(P(0)->GetEntry(l.bonusEntry) - before, bonus) << l.command;
            }
            Cool();
            ASSERT_EQ(Hit(0, 1, 1), 1);
        }
        // The entry after the bonus counts the calls: two rounds of six make 12, and the hits do
        // not clear it.
        EXPECT_EQ(P(0)->GetEntry(l.bonusEntry + 1), 12);
    }
}

TEST_F(PlayerScoreTest, TheComboWindowShrinksBetweenItsCounts) {
    struct Case {
        int32_t count;
        int32_t frames;
    };
    // Between 10 and 40 hits the window loses 3 frames a hit, so 25 gives 120 - 15 * 3 = 75 and 39
    // gives 33. Outside that range it stays at 120 or 30.
    for (const Case& c : {Case{1, 120}, Case{10, 120}, Case{25, 75}, Case{39, 33}, Case{40, 30}, Case{500, 30}}) {
        EXPECT_EQ(CPlayer::ComboInterval(c.count), c.frames) << c.count;
    }
    // Equal bounds stand for 20 and 21.
    SetScriptGlobalNumber("COMBO_INTERVAL_FRAME_STOP_CHANGE_COUNT", 10);
    // A stop count of 10 meets the count where the shrinking starts and leaves no range to spread
    // it over, so the window drops from 120 to 30 in one hit.
    EXPECT_EQ(CPlayer::ComboInterval(20), 120);
    EXPECT_EQ(CPlayer::ComboInterval(21), 30);
}

TEST_F(PlayerScoreTest, TheComboBonusCoversEverySegment) {
    struct Case {
        int32_t count;
        int32_t bonus;
    };
    // The count is paid by segments: 500 a hit up to 10, then 700, 900, 1200 and 1600 a hit for
    // each further ten, and 1800 beyond 50. So 12 gives 5000 + 2 * 700 = 6400. A single hit pays
    // nothing.
    const Case cases[] = {{0, 0},      {1, 0},      {2, 1000},   {9, 4500},   {10, 5000},    {12, 6400},
                          {19, 11300}, {20, 12000}, {29, 20100}, {30, 21000}, {39, 31800},   {40, 33000},
                          {49, 47400}, {50, 49000}, {51, 50800}, {1000, 1759000}};
    for (const Case& c : cases) EXPECT_EQ(CPlayer::ComboBonus(c.count), c.bonus) << c.count;
}

TEST_F(PlayerScoreTest, ComboHitsRaiseEventsAndATimedOutComboPays) {
    for (int32_t i = 0; i < 100; ++i) PlayerMgr_AddComboHit(0);
    std::vector<int32_t> combo;
    for (const int32_t e : Events()) {
        if (e >= 18 && e <= 20) combo.push_back(e);
    }
    EXPECT_EQ(combo, (std::vector<int32_t>{18, 19, 20}));
    EXPECT_EQ(P(0)->GetEntry(stat::kComboCount), 100);
    // At 100 hits the window is 30 frames, so the combo survives 29 and ends on the thirtieth.
    Frames(29);
    EXPECT_EQ(P(0)->GetEntry(stat::kComboCount), 100);
    Frame();
    EXPECT_EQ(P(0)->GetEntry(stat::kComboCount), 0);
    EXPECT_EQ(P(0)->GetEntry(stat::kComboBonusPoints), CPlayer::ComboBonus(100));
    EXPECT_EQ(P(0)->GetEntry(stat::kLargestCombo), 100);
    // A player out of the game counts no combo.
    PlayerMgr_AddComboHit(1);
    EXPECT_EQ(P(1)->GetEntry(stat::kComboCount), 0);
}

TEST_F(PlayerScoreTest, TheThousandAndFirstHitPaysTheThousandCombo) {
    // No frame runs here, so the payout comes from the hit itself and not from a timeout. It
    // equals the bonus for 1000.
    for (int32_t i = 0; i < 1001; ++i) P(0)->AddComboHit();
    EXPECT_EQ(P(0)->GetEntry(stat::kComboBonusPoints), 1759000);
    EXPECT_EQ(P(0)->GetEntry(stat::kComboCount), 0);
    EXPECT_EQ(Score(), 1759000);
}

TEST_F(PlayerScoreTest, ThePercentagesStopAtTheirCaps) {
    for (int32_t i = 0; i < 4; ++i) Add(100, 6);
    EXPECT_EQ(P(0)->GetEntry(stat::kBonusCoBattle), 25);
    Add(0, 7);  // no amount, no rise
    EXPECT_EQ(P(0)->GetEntry(stat::kBonusQTE), 0);
    Add(10, 7);
    Add(10, 7);
    EXPECT_EQ(P(0)->GetEntry(stat::kBonusQTE), 15);
    for (int32_t i = 0; i < 30; ++i) P(0)->AddComboHit();  // one percent per three hits, capped at 5
    EXPECT_EQ(P(0)->GetEntry(stat::kBonusComboGreatShot), 5);
    PlayerMgr_Command(0, player::CMD_COOPERATION_BONUS, 12, 0, 0);
    PlayerMgr_Command(0, player::CMD_COOPERATION_BONUS, 12, 0, 0);
    EXPECT_EQ(P(0)->GetEntry(stat::kBonusCooperation), 20);
    SetScriptGlobalNumber("HP_BONUS_COOPERATION_PERCENT", 0);
    // The reset clears the 20 gathered above, so the 0 read after the next command shows that a
    // script value of 0 gives no bonus.
    PlayerMgr_ResetCombosAndTallies();
    PlayerMgr_Command(0, player::CMD_COOPERATION_BONUS, 12, 0, 0);
    EXPECT_EQ(P(0)->GetEntry(stat::kBonusCooperation), 0);
}

TEST_F(PlayerScoreTest, PerTypeStatistics) {
    // Row 56 is the last of the table. 57 and -1 must write to no neighbouring entry, yet all
    // three amounts count, giving 300.
    Add(100, 0, 56);
    Add(100, 0, 57);  // no row for it, but it scores
    Add(100, 0, -1);
    EXPECT_EQ(P(0)->GetEntry(stat::kEnemyPoints + 56), 100);
    EXPECT_EQ(P(0)->GetEntry(stat::kEnemyCount + 56), 1);
    EXPECT_EQ(P(0)->GetEntry(stat::kEnemyCount), 0);
    EXPECT_EQ(P(0)->GetEntry(6), 0);  // the step below the table is untouched
    EXPECT_EQ(Score(), 300);
    // Amounts 10 to 110 sum to 660. Ten slots hold 10 to 100, and the eleventh amount scores
    // without a slot.
    for (int32_t i = 1; i <= 11; ++i) Add(i * 10, 7);
    EXPECT_EQ(P(0)->GetEntry(stat::kType7Stored), 10);
    EXPECT_EQ(P(0)->GetEntry(stat::kType7Slots + 9), 100);
    EXPECT_EQ(P(0)->GetEntry(stat::kType7Stored + 1), 0);  // the eleventh amount is not stored
    EXPECT_EQ(Score(), 300 + 660);
    struct Tally {
        int32_t type;
        int32_t entry;
    };
    for (const Tally& t : {Tally{1, 121}, Tally{2, 123}, Tally{9, 148}, Tally{8, 154}, Tally{10, 158}, Tally{11, 160}}) {
        Add(50, t.type, 0x00200010);
        EXPECT_EQ(P(0)->GetEntry(t.entry), 50) << t.type;
        EXPECT_EQ(P(0)->GetEntry(t.entry + 1), 1) << t.type;
    }
}

TEST_F(PlayerScoreTest, StoredValuesAndGetStat) {
    // Slots 0 to 255 map to entries 187 to 442. The commands for 256 and -1 must be dropped, which
    // the reads of 443 and 186 check.
    PlayerMgr_Command(0, player::CMD_STORE_VALUE, 0, 42, 0);
    PlayerMgr_Command(0, player::CMD_STORE_VALUE, 255, 43, 0);
    PlayerMgr_Command(0, player::CMD_STORE_VALUE, 256, 44, 0);
    PlayerMgr_Command(0, player::CMD_STORE_VALUE, -1, 45, 0);
    struct Case {
        int32_t player;
        int32_t kind;
        int32_t index;
        int32_t value;
    };
    const Case cases[] = {
        {0, 6, 187, 42}, {0, 6, 187 + 255, 43}, {0, 6, 187 + 256, 0}, {0, 6, 186, 0}, {0, 6, -5, 0},
        {0, 6, 100000, 0}, {0, 14, 0, 0}, {0, 2, 0, 0}, {2, 6, 187, 0}, {1, 6, 187, 0}, {-1, 6, 187, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerMgr_GetStat(c.player, c.kind, c.index, 0), c.value)
            << c.player << " kind " << c.kind << " index " << c.index;
    }
    P(1)->Command(player::CMD_STORE_VALUE, 0, 9, 0);
    EXPECT_EQ(PlayerMgr_GetStat(1, 6, 187, 0), 0);  // state 0 reads nothing
}

TEST_F(PlayerScoreTest, ShotsHitsAndResetStats) {
    PlayerMgr_Command(0, player::CMD_COUNT_HIT, 0, 0, 0);
    // Gives row 0 of the enemy table a count, so the reset below has something to clear there.
    Add(500);
    Cool();
    Hit(0, 1, 5);
    EXPECT_EQ(P(0)->GetEntry(stat::kStageHits), 1);
    EXPECT_EQ(PlayerMgr_GetStat(0, 13, 0, 0), 1);
    PlayerMgr_ResetStatsAll();
    EXPECT_EQ(Score(), 0);
    EXPECT_EQ(P(0)->GetEntry(stat::kChapterScore), 0);
    EXPECT_EQ(P(0)->GetEntry(stat::kStageHits), 0);
    EXPECT_EQ(PlayerMgr_GetStat(0, 13, 0, 0), 0);
    EXPECT_EQ(P(0)->GetEntry(stat::kEnemyCount), 0);
}

TEST_F(PlayerScoreTest, APowerUpRunsOnlyInPlayAndEndsWithTheOwnGun) {
    PlayerMgr_Command(0, player::CMD_MACHINE_GUN, 200, 0, 0);
    EXPECT_TRUE(PlayerMgr_HasPowerUpWeapon(0, player::kPowerUpMachineGun));
    PlayerMgr_SetHoldMode(1);
    // The hold freezes the timer: 50 frames pass and all 200 remain.
    Frames(50);
    EXPECT_EQ(P(0)->GetPowerUpTime(), 200.0f);
    PlayerMgr_ResetHoldMode(-1);
    Frame();  // back in play through start
    Frames(20);
    EXPECT_EQ(m_Sounds.Count(player::kPowerUpWarningCue), 0);
    Frames(2);
    EXPECT_EQ(m_Sounds.Count(player::kPowerUpWarningCue), 1);
    // Together with the frames above this runs past the weapon's 200, so it has ended here. The
    // cue still counts one: it sounded once, with roughly 180 frames left.
    Frames(180);
    EXPECT_EQ(m_Sounds.Count(player::kPowerUpWarningCue), 1);
    EXPECT_EQ(PlayerMgr_GetPowerUpWeapon(0), player::kPowerUpNone);
    EXPECT_NE(std::find(m_Weapons.log.begin(), m_Weapons.log.end(), "timed 0 4"), m_Weapons.log.end());
    EXPECT_EQ(P(0)->GetPowerUpWarningPort(), -1);
}

}  // namespace
}  // namespace playertest
