/*
 * Checks the free functions through which the rest of the game reaches the player manager, and the
 * script entries that sit on top of them. Without a manager, or with a player argument out of
 * range, they must give a fixed neutral answer and change nothing. With one, the tests create the
 * manager, join players and compare what the functions return with the state of the player
 * objects. In play mode the start requests must be set before the manager is created, because it
 * consumes them while it is being built. The neutral answers must return once the manager is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "cabinet/credit/credit_mgr.h"
#include "player/player_fixture.h"
#include "player/player_game_calls.h"
#include "player/player_life_services.h"
#include "player/player_mgr.h"
#include "player/player_script_entries.h"
#include "script/check/check_stage_script_mgr.h"

namespace playertest {
namespace {

TEST_F(PlayerTest, WithoutAManagerEveryFunctionGivesItsNeutralAnswer) {
    ASSERT_EQ(PlayerMgr_Get(), nullptr);
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Filled with 7 so that the check after the loop can tell whether GetDirection left the
    // caller's array alone when it returned 0.
    float direction[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    char name[16] = "x";
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t expected;
    };
    // Neutral is not zero everywhere: the side, the state and the power-up weapon give -1, and the
    // ally cannon player gives 2.
    const Case cases[] = {
        {"IsPlaying", [] { return PlayerMgr_IsPlaying(2, 1); }, 0},
        {"GetPlayingSide", [] { return PlayerMgr_GetPlayingSide(1, 1); }, -1},
        {"GetState", [] { return PlayerMgr_GetState(0); }, -1},
        {"IsFiring", [] { return PlayerMgr_IsFiring(0) ? 1 : 0; }, 0},
        {"DamagePlayer", [&] { return PlayerMgr_DamagePlayer(0, 0, 1, 10, 0, at, 0, 1.0f); }, 0},
        {"DamagePlayerDirect", [&] { return PlayerMgr_DamagePlayerDirect(2, 0, 1, 10, 1, at, 0, 1.0f); }, 0},
        {"GetStat", [] { return PlayerMgr_GetStat(0, 6, 0, 0); }, 0},
        {"GetLife", [] { return PlayerMgr_GetLife(2); }, 0},
        {"GetPowerUpWeapon", [] { return PlayerMgr_GetPowerUpWeapon(0); }, -1},
        {"HasPowerUpWeapon", [] { return PlayerMgr_HasPowerUpWeapon(0, -1) ? 1 : 0; }, 0},
        {"IsHoldMode", [] { return PlayerMgr_IsHoldMode(); }, 0},
        {"IsQTEMode", [] { return PlayerMgr_IsQTEMode(); }, 0},
        {"IsEventModeA", [] { return PlayerMgr_IsEventModeA(); }, 0},
        {"IsEventModeB", [] { return PlayerMgr_IsEventModeB(); }, 0},
        {"SetStageEnd", [] { return PlayerMgr_SetStageEnd(); }, 0},
        {"CheckGameOver", [] { return PlayerMgr_CheckGameOver(); }, 0},
        {"GetAllyCannonPlayer", [] { return PlayerMgr_GetAllyCannonPlayer(); }, 2},
        {"GetPartnerType", [] { return PlayerMgr_GetPartnerType(); }, 0},
        {"SetPartnerIds", [] { return PlayerMgr_SetPartnerIds(1, 2, 3, 0); }, 0},
        {"SetPartnerValue", [] { return PlayerMgr_SetPartnerValue(5, 0); }, 0},
        {"StopAutoShotTest", [] { return PlayerMgr_StopAutoShotTest(2); }, 0},
        {"IsAutoPulling", [] { return PlayerMgr_IsAutoPulling(0); }, 0},
        {"IsSkipMovie", [] { return PlayerMgr_IsSkipMovie() ? 1 : 0; }, 0},
        {"GetFireOffsetX", [] { return static_cast<int32_t>(PlayerMgr_GetFireOffsetX(0)); }, 0},
        {"GetDirection", [&] { return PlayerMgr_GetDirection(0, direction); }, 0},
        {"GetGatlingValue", [] { return PlayerMgr_GetGatlingValue(); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(direction[0], 7.0f);
    // The name lookup needs no manager: 12 still has its name, while 13 and -1 give an empty
    // string.
    EXPECT_STREQ(PlayerMgr_GetDamageSourceName(name, 12), "METEOROLITE");
    EXPECT_STREQ(PlayerMgr_GetDamageSourceName(name, 13), "");
    EXPECT_STREQ(PlayerMgr_GetDamageSourceName(name, -1), "");
    // The operations without a result leave nothing behind to crash on.
    PlayerMgr_Command(2, 0, 100, 0, 0);
    PlayerMgr_SetHoldMode(0);
    PlayerMgr_ResetHoldMode(-1);
    PlayerMgr_SetQTEMode();
    PlayerMgr_SetEventModeA();
    PlayerMgr_SetEnding();
    PlayerMgr_EndCombo(2);
    PlayerMgr_AddComboHit(2);
    PlayerMgr_SetDamageImmune(2, 1);
    PlayerMgr_SetLife(2, 50, true);
    PlayerMgr_CreateHPGauge(2);
    Player_SetHoldMode(true);
    Player_Damage(0, 0, 1, 10);
    EXPECT_FALSE(Player_IsSkipMovie());
}

TEST_F(PlayerTest, InPlayModePaidPlayersReachPlayInTheFirstFrame) {
    struct Case {
        bool paid[2];
        int32_t playersInGame;  // the byte of PLAYERS_IN_GAME after the entries
    };
    // The byte has one bit per player: player 0 adds 1 and player 1 adds 2, so both together give
    // 3.
    for (const Case& c : {Case{{true, false}, 1}, Case{{false, true}, 2}, Case{{true, true}, 3}}) {
        SCOPED_TRACE(c.playersInGame);
        TearDown();
        SetUp();
        OpenShell();
        EnterPlayMode();
        // The requests must be in place before Create: a paid player is already in the entry state
        // when it returns, and the request has been cleared.
        for (int32_t p = 0; p < 2; ++p) CreditMgr_SetStartRequest(p, c.paid[p] ? 1 : 0);
        Create();
        for (int32_t p = 0; p < 2; ++p) {
            EXPECT_EQ(P(p)->GetState(), c.paid[p] ? PLAYER_STATE_ENTRY : PLAYER_STATE_OUT);
            // The game took the start: left set, it would start the next game on the attract screens.
            EXPECT_EQ(CreditMgr_IsStartRequested(p), 0);
        }
        // A single frame takes the paid players from entry to play with a life of 100; an unpaid
        // one stays out with 0.
        Frame();
        for (int32_t p = 0; p < 2; ++p) {
            EXPECT_EQ(P(p)->GetState(), c.paid[p] ? PLAYER_STATE_PLAY : PLAYER_STATE_OUT);
            EXPECT_EQ(PlayerMgr_GetLife(p), c.paid[p] ? 100 : 0);
        }
        const auto health = Packets(12);
        ASSERT_FALSE(health.empty());
        for (const auto& packet : health) {
            ASSERT_EQ(packet.payload.size(), 2u);
            // The payload is the player number counted from 1 and then the life. Taking 1 off
            // gives the index, and a player who did not pay must not appear at all.
            EXPECT_TRUE(c.paid[packet.payload[0] - 1]);
            EXPECT_EQ(packet.payload[1], 100);
        }
        const auto inGame = Packets(8);
        ASSERT_FALSE(inGame.empty());
        // Only the last packet is compared, since earlier ones may have been sent before both
        // players were in.
        EXPECT_EQ(inGame.back().payload, std::vector<uint8_t>{static_cast<uint8_t>(c.playersInGame)});
    }
}

TEST_F(PlayerTest, TheManagerAnswersTheQueriesAndLeavesThemWithItsEnd) {
    Create();
    Join(0);
    EXPECT_EQ(PlayerMgr_IsPlaying(0, 0), 1);
    EXPECT_EQ(PlayerMgr_IsPlaying(2, 0), 0);  // 2 means both
    EXPECT_EQ(PlayerMgr_GetPlayingSide(0, 0), 0);
    EXPECT_EQ(PlayerMgr_GetState(1), PLAYER_STATE_OUT);
    EXPECT_EQ(PlayerMgr_GetState(2), -1);
    EXPECT_EQ(PlayerMgr_GetState(-1), -1);
    Join(1);
    EXPECT_EQ(PlayerMgr_IsPlaying(2, 0), 1);
    EXPECT_EQ(PlayerMgr_GetPlayingSide(0, 0), 2);
    // For the argument 2 the lives are added up: 100 + 100 here, and 100 + 40 = 140 once player 1
    // has been set to 40.
    EXPECT_EQ(PlayerMgr_GetLife(2), 200);
    // With 2 the value goes to each player in full rather than being shared, and each is clamped
    // to 100 by himself.
    PlayerMgr_SetLife(2, 250, false);  // clamped to the maximum
    EXPECT_EQ(PlayerMgr_GetLife(0), 100);
    PlayerMgr_SetLife(1, 40, true);
    EXPECT_EQ(PlayerMgr_GetLife(2), 140);
    PlayerMgr_SetDamageReduction(2, 0.5f);
    EXPECT_EQ(P(0)->GetDamageReduction(), 0.5f);
    EXPECT_EQ(P(1)->GetDamageReduction(), 0.5f);
    PlayerMgr_SetEntryName(std::array<int32_t, 3>{4, 5, 6}.data(), 1);
    // The entry name is kept in the partner ids, and the final score below in the partner value,
    // so those getters are the way to read them back.
    EXPECT_EQ(P(1)->GetPartnerIds()[2], 6);
    PlayerMgr_SetFinalScore(1234, 0);
    EXPECT_EQ(P(0)->GetPartnerValue(), 1234);
    EXPECT_EQ(PlayerMgr_GetAllyCannonPlayer(), 2);
    PlayerMgr_SetAllyCannonPlayer(1);
    EXPECT_EQ(PlayerMgr_GetAllyCannonPlayer(), 1);
    m_Tasks.reset();
    // Resetting the tasks destroyed the manager, so the fixture's pointer has to be cleared or it
    // would dangle.
    m_Mgr = nullptr;
    EXPECT_EQ(PlayerMgr_Get(), nullptr);
    EXPECT_EQ(PlayerMgr_IsPlaying(0, 0), 0);
    // The 1 set above went away with the manager, and the answer is the neutral 2 again.
    EXPECT_EQ(PlayerMgr_GetAllyCannonPlayer(), 2);
    EXPECT_EQ(PlayerMgr_GetLife(0), 0);
}

TEST_F(PlayerTest, PlayerArgumentsOutsideTheTwoPlayersGetTheNeutralAnswer) {
    Create();
    Join(0);
    Join(1);
    // 3 is the first value above 2, which stands for both players, and -1 the first below player
    // 0.
    for (const int32_t bad : {-1, 3, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(PlayerMgr_IsPlaying(bad, 1), 0);
        EXPECT_EQ(PlayerMgr_GetState(bad), -1);
        EXPECT_EQ(PlayerMgr_GetStat(bad, 6, 4, 0), 0);
        EXPECT_EQ(PlayerMgr_GetLife(bad), 0);
        EXPECT_EQ(PlayerMgr_GetPowerUpWeapon(bad), -1);
        EXPECT_FALSE(PlayerMgr_IsFiring(bad));
        // These calls return nothing, so the loop over both players below looks for traces of
        // them: a score of 0, a life of 100 and no immunity.
        PlayerMgr_Command(bad, 0, 500, 0, 0);
        PlayerMgr_SetLife(bad, 1, false);
        PlayerMgr_SetDamageImmune(bad, 1);
        PlayerMgr_EndCombo(bad);
        PlayerMgr_ClearPowerUpWeapon(bad);
    }
    // 2 has no meaning for a state, a power-up or the fire offset.
    EXPECT_EQ(PlayerMgr_GetState(2), -1);
    EXPECT_EQ(PlayerMgr_GetPowerUpWeapon(2), -1);
    EXPECT_EQ(PlayerMgr_GetStat(2, 6, 4, 0), 0);
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(P(p)->GetEntry(player::stat::kScore), 0);
        EXPECT_EQ(P(p)->GetLife(), 100);
        EXPECT_EQ(P(p)->IsDamageImmune(), 0);
    }
    PlayerMgr_Command(2, 0, 500, 0, 0);
    // The command with 2 gives 500 to each player, 1000 in all. The two scores have to be read one
    // by one, because GetStat answers 0 for the argument 2.
    EXPECT_EQ(PlayerMgr_GetStat(0, 6, 4, 0) + PlayerMgr_GetStat(1, 6, 4, 0), 1000);
}

TEST_F(PlayerTest, ScriptEntriesIdleWhileTheCheckerRuns) {
    Create();
    Join(0);
    // While the checker is enabled the script entries return without reaching the manager, so the
    // hold mode and the partner type keep their initial 0.
    CheckStageScriptMgr_SetEnabled(true);
    Player_SetHoldMode(true);
    Player_SetPartnerType(3);
    EXPECT_EQ(PlayerMgr_IsHoldMode(), 0);
    EXPECT_EQ(PlayerMgr_GetPartnerType(), 0);
    // The same two calls are repeated with the checker off, which shows that it alone had held
    // them back. Switching it off also keeps the setting from reaching later tests.
    CheckStageScriptMgr_SetEnabled(false);
    Player_SetHoldMode(true);
    Player_SetPartnerType(3);
    EXPECT_EQ(PlayerMgr_IsHoldMode(), 1);
    EXPECT_EQ(PlayerMgr_GetPartnerType(), 3);
    Player_ResetHoldMode();
    Frame();
    Player_Damage(0, 0, 1, 10, false);
    // The hold mode has been reset and a frame has passed, so the 10 points come off the full life
    // of 100.
    EXPECT_EQ(PlayerMgr_GetLife(0), 90);
}

}  // namespace
}  // namespace playertest
