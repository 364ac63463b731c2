// The stage-select screen's 2D layer as the select states leave it: button places, play ranges
// and speeds by cleared stage, the last-stage layout and the choice's slow-down.
#include "game/game_mgr_select_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game_mgr.h"
#include "support/game/game_mgr_rig.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

struct SelectButtonLook {
    float start, end, speed;
};

SelectButtonLook SelectLookOf(int32_t slot) {
    return {A2dMgr_GetStartFrame(slot), A2dMgr_GetEndFrame(slot), A2dMgr_GetSpeed(slot)};
}

std::string SelectClearGlobals(int32_t one, int32_t two, int32_t three) {
    return "STAGE1_CLEAR_STATE = " + std::to_string(one) + "\nSTAGE2_CLEAR_STATE = " + std::to_string(two) +
           "\nSTAGE3_CLEAR_STATE = " + std::to_string(three) +
           "\nAUTO_SELECT_STAGE1_WAIT_TIME = 2\nAUTO_SELECT_STAGE2_WAIT_TIME = 2\n"
           "AUTO_SELECT_STAGE3_WAIT_TIME = 2\nAUTO_SELECT_STAGE4_WAIT_TIME = 2\n";
}

TEST(GameMgrSelectScreen, ButtonsByClearedStageWithTheAutomaticChoice) {
    struct Case {
        int32_t cleared[3];
        SelectButtonLook buttons[4];
        float lastX, lastY;  // button 4's place
    };
    const Case cases[] = {
        // Stage 2 cleared: the cursor (stage 1) runs in the upper band, stage 2 shows its
        // cleared look, stage 3 its idle band; button 4 waits off screen.
        {{0, 1, 0}, {{60, 119, 3}, {150, 150, 2}, {0, 59, 1}, {0, 59, 1}}, -1000, -1000},
        {{1, 0, 0}, {{150, 150, 2}, {60, 119, 3}, {0, 59, 1}, {0, 59, 1}}, -1000, -1000},
        // Only the last stage left: button 4 moves to the middle and runs the upper band.
        {{1, 1, 1}, {{150, 150, 2}, {150, 150, 2}, {150, 150, 2}, {59, 119, 3}}, 479, 568},
    };
    for (const Case& c : cases) {
        testsupport::GameMgrRig rig(SelectClearGlobals(c.cleared[0], c.cleared[1], c.cleared[2]));
        CGameMgr* game = rig.Start();
        game->Main();
        ASSERT_EQ(game->GetState(), GM_STATE_SELECT);
        for (int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::to_string(c.cleared[0]) + std::to_string(c.cleared[1]) + std::to_string(c.cleared[2]) +
                         " button " + std::to_string(i));
            ASSERT_TRUE(A2dMgr_IsSlotUsed(kSelectButtonSlot + i));
            const SelectButtonLook look = SelectLookOf(kSelectButtonSlot + i);
            EXPECT_EQ(look.start, c.buttons[i].start);
            EXPECT_EQ(look.end, c.buttons[i].end);
            EXPECT_EQ(look.speed, c.buttons[i].speed);
            EXPECT_FALSE(A2dMgr_IsLoop(kSelectButtonSlot + i));
        }
        float place[3];
        A2dMgr_GetPosition(kSelectButtonSlot + 3, place);
        EXPECT_EQ(place[0], c.lastX);
        EXPECT_EQ(place[1], c.lastY);
        A2dMgr_GetPosition(kSelectButtonSlot, place);
        EXPECT_EQ(place[0], 628.0f);
        EXPECT_EQ(place[1], 780.0f);
        EXPECT_TRUE(A2dMgr_IsSlotUsed(kSelectFrameSlot));
        EXPECT_TRUE(A2dMgr_IsSlotUsed(GmMgr_SelectLabelSlot() + 3));
        EXPECT_FALSE(A2dMgr_IsSlotUsed(kSelectPanelSlot));  // no countdown panel with SELECT STAGE off
    }
}

TEST(GameMgrSelectScreen, TheChosenButtonLoopsAndSlowsDown) {
    testsupport::GameMgrRig rig(SelectClearGlobals(0, 0, 0));
    rig.stats.playing[0] = rig.stats.playing[1] = false;
    CGameMgr* game = rig.Start();
    game->Main();
    // The countdown (2 s) runs out and picks the cursor, stage index 0.
    for (int32_t frame = 0; frame < 200 && game->GetSubState() == 3; ++frame) game->Main();
    ASSERT_EQ(game->GetSubState(), 4);
    EXPECT_EQ(A2dMgr_GetStartFrame(kSelectButtonSlot), 120.0f);
    EXPECT_EQ(A2dMgr_GetEndFrame(kSelectButtonSlot), 149.0f);
    EXPECT_TRUE(A2dMgr_IsLoop(kSelectButtonSlot));
    rig.Frames(120);
    // 3 - t x 1.8 / 240 after 120 frames of 1 (the first frame counts the lamp only once).
    EXPECT_NEAR(A2dMgr_GetSpeed(kSelectButtonSlot), 3.0f - 120.0f * 1.8f / 240.0f, 0.01f);
    EXPECT_EQ(A2dMgr_GetSpeed(kSelectButtonSlot + 1), 1.0f);  // the others keep theirs
    rig.Frames(40);
    EXPECT_EQ(game->GetSubState(), 5);
    EXPECT_EQ(A2dMgr_GetStartFrame(kSelectFrameSlot), 210.0f);
}

}  // namespace
