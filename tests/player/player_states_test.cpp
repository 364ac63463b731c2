/*
 * Checks how a player moves between states under the manager's modes and requests, and which
 * environment its drawing makes current. A joining player passes through entry, and the mode in
 * force decides where it lands; releasing a mode leads through the start state, and one more frame
 * brings play. A player who is out stays out when the ending or the stage end moves the other one.
 * Tests that need a fresh world for each case call TearDown and SetUp inside their loop.
 */
#include <gtest/gtest.h>

#include "game/script_globals.h"
#include "player/player_fixture.h"
#include "player/player_game_calls.h"
#include "player/player_mgr.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"
#include "ui/ui_mgr_entries.h"

namespace playertest {
namespace {

TEST_F(PlayerTest, DrawMakesTheHudChannelCurrentOnlyWhenItIsReady) {
    Create();
    Join(0);
    // The current environment is global state, so it is kept here and put back at the end.
    KaEnv* const before = KaGetCurrentEnv();
    KaEnv env{8};
    KaCamera camera;
    KaScreen screen;
    RenderChannel_RegisterEnv(68, &env);
    P(0)->Draw();
    EXPECT_NE(RenderChannel_GetCurrentIndex(), 68) << "no camera and screen: not ready";
    env.SetCamera(&camera);
    env.SetScreen(&screen);
    P(0)->Draw();
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 68);
    EXPECT_EQ(KaGetCurrentEnv(), &env);
    // env points at the local camera and screen, while the channel table and the current
    // environment point at env, so all these links are cut before the locals are destroyed.
    env.SetCamera(nullptr);
    env.SetScreen(nullptr);
    RenderChannel_RegisterEnv(68, nullptr);
    KaSetCurrentEnv(before);
}

TEST_F(PlayerTest, AFreshPlayerSentToHoldOrQTERunsEntryAndStartAtOnce) {
    for (const int32_t state : {PLAYER_STATE_HOLD, PLAYER_STATE_QTE}) {
        SCOPED_TRACE(state);
        // gtest has already run SetUp once, so each round ends that world first; the last one is
        // left for gtest's own TearDown.
        TearDown();
        SetUp();
        SetScriptGlobalNumber("PLAYER_LIFE", 80);
        m_Weapons.log.clear();
        Create();
        // Life is forced to 0 here, so the 80 read below can come only from the entry.
        P(0)->SetLife(0, 0);
        P(0)->SetState(state);
        EXPECT_EQ(P(0)->GetState(), state);
        EXPECT_EQ(P(0)->GetLife(), 80);
        EXPECT_EQ(m_Weapons.log, (std::vector<std::string>{"gun- 0 0", "gun+ 0 -1"}));
        // A second move does not run the entry again.
        P(0)->SetState(state);
        EXPECT_EQ(m_Weapons.log.size(), 2u);
    }
}

TEST_F(PlayerTest, TheEntryPicksTheNextStateFromTheModes) {
    struct Case {
        // Lambdas without captures convert to plain function pointers, which lets the table hold
        // the mode calls.
        void (*set)();
        int32_t state;
    };
    const Case cases[] = {
        {[] {}, PLAYER_STATE_PLAY},
        {[] { PlayerMgr_SetHoldMode(1); }, PLAYER_STATE_HOLD},
        {[] { PlayerMgr_SetEventModeA(); }, PLAYER_STATE_EVENT_A},
        {[] { PlayerMgr_SetQTEMode(); }, PLAYER_STATE_QTE},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Create();
        // The mode is set before the join, because the entry looks at it when it picks the state.
        c.set();
        Join(0);
        EXPECT_EQ(P(0)->GetState(), c.state);
    }
}

TEST_F(PlayerTest, ModesMoveThePlayingPlayersAndTheirReleaseGoesThroughStart) {
    Create();
    Join(0);
    Join(1);
    struct Case {
        void (*set)();
        void (*reset)();
        int32_t held;
    };
    const Case cases[] = {
        {[] { PlayerMgr_SetHoldMode(0); }, [] { PlayerMgr_ResetHoldMode(-1); }, PLAYER_STATE_HOLD},
        {[] { PlayerMgr_SetQTEMode(); }, [] { PlayerMgr_ResetQTEMode(); }, PLAYER_STATE_QTE},
        {[] { PlayerMgr_SetEventModeA(); }, [] { PlayerMgr_ResetEventModeA(); }, PLAYER_STATE_EVENT_A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        c.set();
        EXPECT_EQ(P(0)->GetState(), c.held);
        EXPECT_EQ(P(1)->GetState(), c.held);
        Frame();
        EXPECT_EQ(P(0)->GetState(), c.held);
        c.reset();
        EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_START);
        Frame();
        EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_PLAY);
        EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_PLAY);
    }
    // Event mode A leaves a hold first.
    PlayerMgr_SetHoldMode(1);
    PlayerMgr_SetEventModeA();
    EXPECT_EQ(PlayerMgr_IsHoldMode(), 0);
    EXPECT_EQ(PlayerMgr_IsEventModeA(), 1);
    EXPECT_EQ(PlayerMgr_IsStageSelectMode(), 1);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_EVENT_A);
}

TEST_F(PlayerTest, TheHoldHidesTheHUDUnlessItIsKept) {
    EnterPlayMode();
    Create();
    Join(0);
    for (const int32_t keep : {0, 1}) {
        SCOPED_TRACE(keep);
        PlayerMgr_SetHoldMode(keep);
        // Displays 4 and 5 follow the keep argument, while 9 goes off in both cases. The reset
        // brings them back, so the second round starts from a shown HUD.
        EXPECT_EQ(UIMgr_IsDispEnabled(4), keep);
        EXPECT_EQ(UIMgr_IsDispEnabled(5), keep);
        EXPECT_EQ(UIMgr_IsDispEnabled(9), 0);
        PlayerMgr_ResetHoldMode(-1);
        EXPECT_EQ(UIMgr_IsDispEnabled(4), 1);
        EXPECT_EQ(UIMgr_IsDispEnabled(9), 1);
    }
}

TEST_F(PlayerTest, ResetHoldModeOfOnePlayerReleasesOnlyThatPlayer) {
    Create();
    Join(0);
    Join(1);
    PlayerMgr_SetHoldMode(1);
    // The argument names one player here, whereas -1 in the tests above releases both.
    PlayerMgr_ResetHoldMode(1);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_HOLD);
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_START);
}

TEST_F(PlayerTest, EndingStageEndAndGameOver) {
    Create();
    Join(0);
    PlayerMgr_SetEnding();
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_ENDING);
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_OUT);
    EXPECT_EQ(PlayerMgr_CheckGameOver(), 0);  // player 0 still plays
    EXPECT_EQ(PlayerMgr_SetStageEnd(), 1);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_STAGE_END);
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_OUT);
    // With player 1 out, defeating player 0 leaves nobody in play, so the check now returns 1,
    // makes one request and moves player 0 on to game over.
    P(0)->SetState(PLAYER_STATE_DEFEATED);
    EXPECT_EQ(PlayerMgr_CheckGameOver(), 1);
    EXPECT_EQ(m_Game.requests, std::vector<int32_t>{0});
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_GAME_OVER);
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_OUT);
    // The offer comes back with command 5.
    PlayerMgr_Command(2, player::CMD_OFFER_CONTINUE_AGAIN, 0, 0, 0);
    EXPECT_EQ(P(0)->GetState(), PLAYER_STATE_DEFEATED);
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_OUT);
}

TEST_F(PlayerTest, IsPlayingCountsContinueStatesOnlyWhenAsked) {
    Create();
    struct Case {
        int32_t state;
        int32_t plain;
        int32_t withContinue;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {11, 1, 1}, {12, 0, 1}, {15, 0, 1}};
    for (const Case& c : cases) {
        // States 1 and 11 count as playing either way, 12 and 15 only when the second argument is
        // 1, and state 0 in neither case.
        P(0)->SetState(c.state);
        EXPECT_EQ(PlayerMgr_IsPlaying(0, 0), c.plain) << c.state;
        EXPECT_EQ(PlayerMgr_IsPlaying(0, 1), c.withContinue) << c.state;
    }
}

TEST_F(PlayerTest, SetEnteringPutsThePlayerIntoEntry) {
    Create();
    // A second argument of 0 asks for no entry, so the player stays out.
    PlayerMgr_SetEntering(1, 0);
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_OUT);
    PlayerMgr_SetEntering(1, 1);
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_ENTRY);
    Frame();
    EXPECT_EQ(P(1)->GetState(), PLAYER_STATE_PLAY);
}

}  // namespace
}  // namespace playertest
