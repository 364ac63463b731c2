// A game-manager run on the real start-up (headless): the game mode is requested once the mode
// controller exists, and the calls the game manager and the players make between areas are seen
// at their owners, each through the game's own frame.
#include <gtest/gtest.h>

#include <memory>

#include "app/frame_timer.h"
#include "cabinet/credit/credit_mgr.h"
#include "entry/game_frame.h"
#include "entry/game_startup.h"
#include "game/game_mgr.h"
#include "game/game_mgr_services.h"
#include "game/mode_ctrl.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "headless_game.h"
#include "objects/articles/article_play_values.h"
#include "player/gun/player_gun_effects.h"
#include "player/player.h"
#include "player/player_mgr.h"
#include "player/player_tables.h"
#include "render/water/infinite_ocean.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/ui2d/scene_texture_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/smoke/smoke_mgr.h"

namespace {

class GameRunAssembly : public HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        // The scene layer's object manager, which the application would start: the render
        // channels' targets are its containers and leave with its sweeps.
        m_Scene = std::make_unique<testsupport::SceneTextureEnv>();
        App_Init(nullptr);
        ASSERT_TRUE(FramesUntil([] { return g_ModeCtrl != nullptr; }, 4));
    }
    void TearDown() override {
        App_Term();
        m_Scene.reset();
        HeadlessGame::TearDown();
    }

    std::unique_ptr<testsupport::SceneTextureEnv> m_Scene;

    // The game's frame and, as the frame end does, the frame timer's step (at least one frame).
    static void Frame() {
        GameFrame();
        FrameTimer_Tick();
    }

    template <class Done>
    static bool FramesUntil(Done done, int32_t limit) {
        for (int32_t frame = 0; frame < limit; ++frame) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    // Requests the game and runs frames until the game manager has left its game-start state.
    static bool StartGame() {
        ModeCtrl_RequestMode(MODE_GAME);
        return FramesUntil([] { return GmMgr_Exists() && GmMgr_GetState() != 0; }, 8);
    }
};

TEST_F(GameRunAssembly, TheGameStartResetsTheArticleLayersPlayValues) {
    ArticleSetNeedDevide();
    ArticleSetSafeEnergyId(7);
    ASSERT_TRUE(StartGame());
    EXPECT_FALSE(ArticleNeedDevide());
    EXPECT_EQ(ArticleGetSafeEnergyId(), -1);
}

TEST_F(GameRunAssembly, TheSceneStartResetsTheEnteredPlayersGunAndEndsItsPowerUp) {
    ASSERT_TRUE(StartGame());
    CPlayerMgr* players = PlayerMgr_Get();
    ASSERT_NE(players, nullptr);
    PlayerMgr_Command(0, player::CMD_MACHINE_GUN, 600, 0, 0);
    PlayerMgr_Command(1, player::CMD_MACHINE_GUN, 600, 0, 0);
    ASSERT_EQ(players->GetPlayer(0)->GetPowerUpWeapon(), player::kPowerUpMachineGun);
    GmMgr_Get()->MarkPlayerEntered(0);

    ScriptMgr_SendSignal(SIGNAL_SCENE_STARTED);
    Frame();
    EXPECT_EQ(players->GetPlayer(0)->GetPowerUpWeapon(), player::kPowerUpNone);
    // Only the players who entered are reset.
    EXPECT_EQ(players->GetPlayer(1)->GetPowerUpWeapon(), player::kPowerUpMachineGun);
}

TEST_F(GameRunAssembly, APlayersGameOverSetsTheGameManagersContinueFlags) {
    ASSERT_TRUE(StartGame());
    ASSERT_EQ(GmMgr_Get()->GetContinueFlagA(), 0);
    PlayerMgr_Get()->GetPlayer(0)->SetState(PLAYER_STATE_GAME_OVER);
    Frame();
    EXPECT_EQ(GmMgr_Get()->GetContinueFlagA(), 1);
    EXPECT_EQ(GmMgr_Get()->GetContinueFlagB(), 1);
}

TEST_F(GameRunAssembly, TheGunsSmokeTrailReachesTheSmokeManager) {
    ASSERT_TRUE(StartGame());
    ASSERT_NE(g_SmokeMgr, nullptr);
    SceneNode* root = SceneMgr_GetRootNode();
    ASSERT_NE(root, nullptr);
    // The sample data set leaves the trail's tuning values out: each puff lives 30 frames here.
    SetScriptGlobalNumber("PLAYER_GUN_SMOKE_BASE_LIFE", 30.0);
    SetScriptGlobalNumber("PLAYER_GUN_SMOKE_BASE_WIDTH", 1.0);
    SetScriptGlobalNumber("PLAYER_GUN_SMOKE_BASE_ALPHA", 0.5);
    const size_t before = g_SmokeMgr->GetPuffCount();
    auto* trail = new PlayerGunBulletWaterEmitter(30.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f},
                                                  KaVector{0.0f, 0.0f, 1.0f, 0.0f});
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    node->Attach(trail);
    node->Release();
    // A fixed 60 Hz step: the headless frame has no clock of its own.
    FrameTimer_SetInvariableRate(60);
    Frame();
    Frame();
    EXPECT_GT(trail->GetAge(), 0.0f) << "the trail ran in the scene";
    EXPECT_GT(g_SmokeMgr->GetPuffCount(), before);
    trail->Release();
}

// A start paid on an attract screen begins one game: the game takes it when it enters the player,
// and once the game is over the attract screens ask for no other game.
TEST_F(GameRunAssembly, APaidStartBeginsOneGameOnly) {
    ASSERT_NE(CreditMgr_Get(), nullptr);
    CreditMgr_SetStartRequest(0, 1);  // what a paid START on an attract screen leaves
    ASSERT_TRUE(StartGame());
    EXPECT_NE(PlayerMgr_GetState(0), PLAYER_STATE_OUT) << "the paid player entered";
    EXPECT_EQ(CreditMgr_IsStartRequested(0), 0) << "the game took the start";
    ModeCtrl_RequestMode(MODE_LOGO);
    ASSERT_TRUE(FramesUntil([] { return !GmMgr_Exists(); }, 6));
    for (int32_t frame = 0; frame < 120; ++frame) {
        Frame();
        ASSERT_NE(ModeCtrl_GetMode(), MODE_GAME) << "a game started by itself at frame " << frame;
    }
    EXPECT_FALSE(GmMgr_Exists());
}

// The attract screens leave the credit display in its attract look (panels and start prompts);
// the game's start takes it out of it for the play.
TEST_F(GameRunAssembly, TheGameStartEndsTheCreditDisplaysAttractLook) {
    ModeCtrl_RequestMode(MODE_LOGO);
    ASSERT_TRUE(FramesUntil([] { return CreditMgr_Get()->m_Layout == 1 && CreditMgr_Get()->m_AttractStyle == 1; }, 8));
    ASSERT_TRUE(StartGame());
    EXPECT_EQ(CreditMgr_Get()->m_AttractStyle, 0);
}

TEST_F(GameRunAssembly, TheGameEndSwitchesTheInfiniteOceanOff) {
    ASSERT_TRUE(StartGame());
    ASSERT_NE(InfiniteOcean_Get(), nullptr);
    InfiniteOcean_SetEnable(1);
    ASSERT_EQ(InfiniteOcean_Get()->m_Enabled, 1);
    ModeCtrl_RequestMode(MODE_LOGO);
    ASSERT_TRUE(FramesUntil([] { return !GmMgr_Exists(); }, 6));
    EXPECT_EQ(InfiniteOcean_Get()->m_Enabled, 0);
}

}  // namespace
