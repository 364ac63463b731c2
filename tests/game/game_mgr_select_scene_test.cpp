// The stage-select screen's 3D layer through the game manager: the preview screens of the
// uncleared stages, the effects, the select lights, and their release at the choice and when
// the game manager goes; and the robots' angle conversion.
#include "game/game_mgr_select_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game_mgr.h"
#include "game/select_entity.h"
#include "render/background_game_calls.h"
#include "support/game/game_mgr_rig.h"

namespace {

TEST(GameMgrSelectScene, PreviewScreensFollowTheClearedStages) {
    struct Case {
        int32_t cleared[3];
        bool created[4];
        int32_t shown;  // the preview started and shown
        const char* movie;
    };
    const Case cases[] = {
        {{0, 0, 0}, {true, true, true, true}, 2001, "fs/sfd/kv2_mov_stageselect_st1.sfd"},
        {{1, 0, 1}, {false, true, false, true}, 2002, "fs/sfd/kv2_mov_stageselect_st2.sfd"},
        {{1, 1, 1}, {false, false, false, true}, 2004, "fs/sfd/kv2_mov_stageselect_st4.sfd"},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.cleared[0]) + std::to_string(c.cleared[1]) + std::to_string(c.cleared[2]);
        SCOPED_TRACE(name);
        testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(c.cleared[0], c.cleared[1], c.cleared[2], 1));
        CGameMgr* game = rig.Start();
        game->Main();
        ASSERT_EQ(game->GetState(), GM_STATE_SELECT);
        for (int32_t i = 0; i < 4; ++i) {
            const std::string id = std::to_string(2001 + i);
            EXPECT_EQ(rig.Contains("AddBackground " + id + " 124 2"), c.created[i]) << id;
            if (c.created[i]) {
                EXPECT_GT(rig.IndexOf("ShowBackground " + id + " 0"), rig.IndexOf("AddBackground " + id + " 124 2"));
            }
        }
        EXPECT_GE(rig.IndexOf("ShowBackground " + std::to_string(c.shown) + " 1"), 0);
        EXPECT_STREQ(g_BackgroundMoviePath, c.movie);
        // The robots need their banks' models, which are not loaded here: none stands.
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(GmMgr_GetSelectRobot(i), nullptr);
    }
}

TEST(GameMgrSelectScene, EffectsAndLightsOfTheSetUp) {
    testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(0, 0, 0, 1));
    CGameMgr* game = rig.Start();
    game->Main();
    ASSERT_EQ(game->GetState(), GM_STATE_SELECT);
    const char* const order[] = {
        "CreateEffect effect 2/71",
        "AttachEffect effect 2/71 0",  // no scene here: no node to hang it on
        "StartEffect effect 2/71",
        "CreateEffect effect 2/70",
        "SetEffectLoop effect 2/70 1",
        "StartEffect effect 2/70",
        "SetEffectPosition 1 1 1 effect 2/70",
        "SetEffectStrength effect 2/70 1",
        "AddBackground 2001 124 2",
    };
    int32_t last = -1;
    for (const char* call : order) {
        const int32_t at = rig.IndexOf(call, last + 1);
        EXPECT_GT(at, last) << call;
        if (at > last) last = at;
    }
    EXPECT_EQ(rig.effects.live, 2);
}

TEST(GameMgrSelectScene, TheChoiceReleasesTheSceneAndSetsTheLaserSight) {
    testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(0, 0, 0, 1));
    rig.stats.playing[0] = true;
    rig.stats.playing[1] = false;
    CGameMgr* game = rig.Start();
    game->Main();
    ASSERT_EQ(game->GetState(), GM_STATE_SELECT);
    ASSERT_TRUE(rig.RunUntilState(GM_STATE_LOADING_START, 1000));
    const int32_t sight = rig.IndexOf("SetShootPointType 0 4");
    ASSERT_GE(sight, 0);
    EXPECT_FALSE(rig.Contains("SetShootPointType 1 4"));  // player 2 does not play
    EXPECT_FALSE(rig.Contains("SetShootPointType 0 6"));  // nobody aims with SELECT STAGE off
    for (int32_t id = 2001; id <= 2004; ++id) {
        EXPECT_GT(rig.IndexOf("RemoveBackground " + std::to_string(id)), sight) << id;
    }
    EXPECT_GT(rig.IndexOf("ReleaseEffect effect 2/71"), sight);
    EXPECT_GT(rig.IndexOf("ReleaseEffect effect 2/70"), sight);
    EXPECT_EQ(rig.effects.live, 0);
    // Released once: the game manager's end finds nothing left.
    rig.log.clear();
    rig.Finish();
    EXPECT_FALSE(rig.Contains("RemoveBackground 2001"));
    EXPECT_EQ(rig.effects.live, 0);
}

TEST(GameMgrSelectScene, TheGameManagerEndReleasesAnOpenScreen) {
    testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(1, 0, 0, 1));
    CGameMgr* game = rig.Start();
    game->Main();
    ASSERT_EQ(game->GetState(), GM_STATE_SELECT);
    ASSERT_EQ(rig.effects.live, 2);
    rig.log.clear();
    rig.Finish();
    for (int32_t id = 2001; id <= 2004; ++id) EXPECT_TRUE(rig.Contains("RemoveBackground " + std::to_string(id))) << id;
    EXPECT_EQ(rig.effects.live, 0);
}

TEST(SelectEntity, AnglesFromDegrees) {
    struct Case {
        float degrees;
        int32_t units;
    };
    const Case cases[] = {{0, 0}, {90, 16384}, {-90, -16384}, {1, 182}, {180, 32768}, {-0.5f, -91}};
    for (const Case& c : cases) EXPECT_EQ(SelectEntity_AngleFromDegrees(c.degrees), c.units) << c.degrees;
}

TEST(SelectEntity, ValorinsShieldPoseChangesItsIdleLoop) {
    SelectEntityValorin valorin(nullptr);
    EXPECT_EQ(valorin.GetMotionState(), -1);
    EXPECT_EQ(valorin.GetIdleMotion(), 13);
    valorin.UseShieldPose();
    valorin.StartIdleLoop();
    EXPECT_EQ(valorin.GetIdleMotion(), 6);
    EXPECT_EQ(valorin.GetMotionState(), 2);
    // Without its banks the shield parts cannot be made: the robot stays whole without them.
    valorin.AttachShield();
    EXPECT_EQ(valorin.GetExtra(0), nullptr);
    EXPECT_EQ(valorin.GetExtra(1), nullptr);
    SelectEntityCragwheel cragwheel(nullptr);
    cragwheel.UseShieldPose();
    EXPECT_EQ(cragwheel.GetIdleMotion(), 11);
}

}  // namespace
