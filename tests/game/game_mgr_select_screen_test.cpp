// The stage-select screen's 2D layer as the select states leave it: button places, play ranges
// and speeds by cleared stage, the last-stage layout, the choice's slow-down, the ping-pong and
// band moves of the buttons, the cursor's preview and the countdown digits.
#include "game/game_mgr_select_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/game_mgr.h"
#include "game/game_mgr_select_scene.h"
#include "game/sprite_image_swap.h"
#include "render/background_game_calls.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/game/game_mgr_rig.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

struct SelectButtonLook {
    float start, end, speed;
};

SelectButtonLook SelectLookOf(int32_t slot) {
    return {A2dMgr_GetStartFrame(slot), A2dMgr_GetEndFrame(slot), A2dMgr_GetSpeed(slot)};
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
        testsupport::SlotView slots;
        testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(c.cleared[0], c.cleared[1], c.cleared[2]));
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
    testsupport::SlotView slots;
    testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(0, 0, 0));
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

TEST(GameMgrSelectScreen, PingPongTurnsRoundInTheBandTheButtonIsIn) {
    struct Case {
        float end;
        bool reverse;
        bool turns;
        float first, last;
    };
    const Case cases[] = {
        {59, false, true, 59, 0},   {59, true, true, 0, 59},     // the idle band
        {119, false, true, 119, 60}, {119, true, true, 60, 119},  // the cursor's band
        {118, false, true, 59, 0},                                // 118 still counts as the idle band
        {120, false, false, 0, 0},  {150, false, false, 0, 0},   // the chosen and cleared looks stay
    };
    for (const Case& c : cases) {
        float range[2] = {-1, -1};
        EXPECT_EQ(GmMgr_SelectPingPongRange(c.end, c.reverse, range), c.turns) << c.end << " " << c.reverse;
        if (!c.turns) continue;
        EXPECT_EQ(range[0], c.first) << c.end << " " << c.reverse;
        EXPECT_EQ(range[1], c.last) << c.end << " " << c.reverse;
    }
}

std::vector<std::pair<uint32_t, uint32_t>>& SelectSwaps() {
    static std::vector<std::pair<uint32_t, uint32_t>> swaps;
    return swaps;
}

TEST(GameMgrSelectScreen, CountdownDigitsShowTheSecondsOnTheirSprites) {
    SpriteImageSwap_SetObserver([](uint32_t target, uint32_t source) { SelectSwaps().push_back({target, source}); });
    struct Case {
        int32_t seconds;
        uint32_t tens, units;
    };
    const Case cases[] = {{10, 1, 0}, {9, 0, 9}, {0, 0, 0}, {99, 9, 9}, {123, 9, 9}, {-1, 0, 0}};
    for (const Case& c : cases) {
        SelectSwaps().clear();
        GmMgr_SelectShowSeconds(c.seconds);
        ASSERT_EQ(SelectSwaps().size(), 2u) << c.seconds;
        EXPECT_EQ(SelectSwaps()[0], std::make_pair(kSelectTensSprite, kSelectDigitSprite0 + c.tens)) << c.seconds;
        EXPECT_EQ(SelectSwaps()[1], std::make_pair(kSelectUnitsSprite, kSelectDigitSprite0 + c.units)) << c.seconds;
    }
    SpriteImageSwap_SetObserver(nullptr);
}

TEST(GameMgrSelectScreen, BandMovesKeepDirectionAndFrame) {
    testsupport::SlotView slots;
    testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(0, 0, 0));
    CGameMgr* game = rig.Start();
    game->Main();
    ASSERT_EQ(game->GetState(), GM_STATE_SELECT);
    const int32_t slot = kSelectButtonSlot + 2;
    struct Case {
        float first, last, frame;
        bool up;
        float start, end, shownFrame;
    };
    const Case cases[] = {
        {0, 59, 20, true, 60, 119, 80},
        {59, 0, 20, true, 60, 119, 80},  // played backwards, still backwards
        {60, 119, 100, false, 0, 59, 40},
    };
    for (const Case& c : cases) {
        A2dMgr_PlayFrames(slot, c.first, c.last);
        A2dMgr_SetFrame(slot, c.frame);
        const bool reverse = A2dMgr_IsReverse(slot);
        GmMgr_SelectShiftBand(slot, c.up);
        EXPECT_EQ(A2dMgr_GetStartFrame(slot), c.start) << c.first;
        EXPECT_EQ(A2dMgr_GetEndFrame(slot), c.end) << c.first;
        EXPECT_EQ(A2dMgr_GetFrame(slot), c.shownFrame) << c.first;
        EXPECT_EQ(A2dMgr_IsReverse(slot), reverse) << c.first;
    }
}

TEST(GameMgrSelectScreen, PointingMovesTheCursorButtonAndPreview) {
    // Stage index 1 is cleared: its button keeps the cleared look whatever is pointed.
    testsupport::SlotView slots;
    testsupport::GameMgrRig rig(testsupport::SelectClearGlobals(0, 1, 0));
    CGameMgr* game = rig.Start();
    game->Main();
    ASSERT_EQ(game->GetState(), GM_STATE_SELECT);
    const bool cleared[4] = {false, true, false, false};
    ASSERT_EQ(SelectLookOf(kSelectButtonSlot).start, 60.0f);  // the cursor, stage index 0
    const size_t before = rig.log.size();
    GmMgr_SelectSetCursorScene(2);
    GmMgr_SelectPointStage(2, cleared);
    const SelectButtonLook pointed = SelectLookOf(kSelectButtonSlot + 2);
    EXPECT_EQ(pointed.start, 60.0f);
    EXPECT_EQ(pointed.end, 119.0f);
    EXPECT_EQ(pointed.speed, 3.0f);
    const SelectButtonLook left = SelectLookOf(kSelectButtonSlot);
    EXPECT_EQ(left.start, 0.0f);
    EXPECT_EQ(left.end, 59.0f);
    EXPECT_EQ(left.speed, 1.0f);
    const SelectButtonLook clearedLook = SelectLookOf(kSelectButtonSlot + 1);
    EXPECT_EQ(clearedLook.start, 150.0f);
    EXPECT_EQ(clearedLook.speed, 2.0f);
    EXPECT_STREQ(g_BackgroundMoviePath, "fs/sfd/kv2_mov_stageselect_st3.sfd");
    const std::vector<std::string> calls(rig.log.begin() + static_cast<std::ptrdiff_t>(before), rig.log.end());
    const std::vector<std::string> expected = {"ShowBackground 2001 0", "ShowBackground 2002 0",
                                               "ShowBackground 2004 0", "BackgroundProc 2003 0",
                                               "ShowBackground 2003 1"};
    EXPECT_EQ(calls, expected);

    // The stage left again drops back to the idle band at speed 1.
    GmMgr_SelectUnpointStage(2);
    const SelectButtonLook dropped = SelectLookOf(kSelectButtonSlot + 2);
    EXPECT_EQ(dropped.start, 0.0f);
    EXPECT_EQ(dropped.end, 59.0f);
    EXPECT_EQ(dropped.speed, 1.0f);
}

}  // namespace
