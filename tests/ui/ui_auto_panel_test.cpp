/*
 * Runs the short-lived panels that the UI manager lists by kind and removes by itself once their
 * animation is over. A test creates a panel through the UIMgr calls and steps frames until the
 * manager's panel count falls to 0. It then compares the number of frames taken with the expected
 * one, and the recorded slots, sprites, cues and player commands with the expected effects. Frame
 * counts run from creation, or from the previous wait where several follow each other, so the
 * waits within a test depend on their order.
 */
#include <gtest/gtest.h>

#include "support/framework/print_capture.h"
#include "ui/ui_mgr_entries.h"
#include "ui_fixture.h"

using namespace uitest;
using testsupport::PrintCapture;

namespace {

using UiAutoPanelTest = UiWithManagerTest;

}  // namespace

TEST_F(UiAutoPanelTest, APanelKindIsListedOnceAndANewOneReplacesTheOld) {
    UIMgr_ScreenFadeOut(1.0f, 0);
    // Drops the first panel's calls, so the log starts with the replacement. The old panel must
    // release slot 626 before the new one creates it; the other way round, the release would take
    // away the new panel's slot.
    m_Slots.ClearLog();
    UIMgr_ScreenFadeIn(1.0f, 0);
    EXPECT_EQ(m_Mgr->GetAutoPanelCount(), 1u);
    ASSERT_GE(m_Slots.Log().size(), 2u);
    EXPECT_EQ(m_Slots.Log()[0], "release 626");
    EXPECT_EQ(m_Slots.Log()[1], "create 626 0x20000 7 0");
    // The white panel is kind 6 on slot 625. It sits beside the fade, kind 1, because replacement
    // goes by kind.
    UIMgr_ScreenWhite(true, 0.5f, 0);
    EXPECT_EQ(m_Mgr->GetAutoPanelCount(), 2u);
    EXPECT_EQ(UIMgr_IsAutoUIExist(6), 1);
    // -1 matches no kind: it is neither a wildcard for the query nor for the destroy call.
    EXPECT_EQ(UIMgr_IsAutoUIExist(-1), 0);
    EXPECT_EQ(UIMgr_DestroyAutoUI(-1), 0);
    EXPECT_EQ(UIMgr_DestroyAutoUI(6), 1);
    EXPECT_EQ(UIMgr_IsAutoUIExist(6), 0);
    EXPECT_FALSE(m_Slots.Slot(625).used);
    EXPECT_EQ(UIMgr_IsAutoUIExist(1), 1);
}

TEST_F(UiAutoPanelTest, FadeInWithHoldWaitsOnFrameZeroThenPlaysToTheEnd) {
    UIMgr_ScreenFadeInDirect(1.0f, 30);
    const RecordedSlot& slot = m_Slots.Slot(626);
    ASSERT_TRUE(slot.used);
    // With a hold of 30, these 29 frames leave the fade on frame 0. With the 30 counted below, the
    // panel lasts 59 frames: 30 of hold and 29 steps to the last frame.
    for (int32_t i = 0; i < 29; ++i) {
        Frame();
        EXPECT_EQ(slot.frame, 0.0f) << i;
    }
    // The 30th frame ends the hold: the fade plays on to frame 29 and the panel goes once there.
    const int32_t frames = FramesUntil([&] { return m_Mgr->GetAutoPanelCount() == 0; });
    EXPECT_EQ(frames, 30);
    EXPECT_FALSE(m_Slots.Slot(626).used);
}

TEST_F(UiAutoPanelTest, FadesAndWhiteFinishAfterTheirAnimationAndHold) {
    struct Case {
        const char* name;
        int32_t kind;
        // The same value starts at opposite ends: 0 begins on frame 0 for kind 1 but on frame 29
        // for kind 6.
        int32_t direction;
        float hold;
        int32_t slot;
        float firstFrame;
        // A hold of 0 still costs one frame. A fade takes 29 steps plus 1, or plus 10 when held,
        // giving 30 and 39; the white panel takes 30 plus 1, or plus 5, giving 31 and 35.
        int32_t frames;
    };
    const Case cases[] = {
        {"fade in", 1, 0, 0.0f, 626, 0.0f, 30},
        {"fade out", 1, 1, 0.0f, 626, 29.0f, 30},
        {"fade out held", 1, 1, 10.0f, 626, 29.0f, 39},
        // The white panel waits for the animation's end, one frame past its last frame.
        {"white forwards", 6, 1, 0.0f, 625, 0.0f, 31},
        {"white backwards held", 6, 0, 5.0f, 625, 29.0f, 35},
    };
    for (const Case& c : cases) {
        // Each wait ends with no panel left, so a case never starts by replacing the one before
        // it.
        UIMgr_CreateAutoPanel(c.kind, 0, 0, 0, c.direction, 1.0f, c.hold);
        EXPECT_EQ(m_Slots.Slot(c.slot).frame, c.firstFrame) << c.name;
        EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetAutoPanelCount() == 0; }), c.frames) << c.name;
        EXPECT_FALSE(m_Slots.Slot(c.slot).used) << c.name;
    }
}

TEST_F(UiAutoPanelTest, TheClosingPanelPlaysFromFrame119ToItsEnd) {
    // The range is set before creation so that the panel finds an animation ending on 139 when it
    // starts.
    m_Slots.SetSceneRange(628, 0.0f, 139.0f);
    UIMgr_CreateAutoUI(1, 0, 0, 0, 1.0f, 0);
    EXPECT_EQ(m_Slots.Slot(628).frame, 119.0f);
    // Twenty steps lead from 119 to 139, and two more frames pass as for the white panel: one
    // beyond the last frame and one to remove the panel.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetAutoPanelCount() == 0; }), 22);
    EXPECT_FALSE(m_Slots.Slot(628).used);
}

TEST_F(UiAutoPanelTest, TheSharedGradePanelTakesSlotsSpritesCuesAndPointsByGrade) {
    struct Case {
        int32_t grade;
        int32_t side;
        int32_t mainSlot;
        int32_t cue;
        uint32_t images[3];
    };
    const Case cases[] = {
        {0, 2, 530, 0xA0039, {1576183, 1576195, 1576194}}, {1, 0, 530, 0xA0039, {1576178, 1576184, 1576189}},
        {2, 1, 529, 0xA0039, {1576179, 1576185, 1576190}}, {4, 2, 529, 0xA0039, {1576181, 1576187, 1576192}},
        {5, 2, 531, 0xA0038, {1576182, 1576188, 1576193}},
    };
    for (const Case& c : cases) {
        // Side 2 has both players in play; 0 or 1 leaves just that player, so the other one must
        // get no slot and no points.
        m_Players.side = c.side;
        m_Players.log.clear();
        m_Cues.cues.clear();
        // Type 0 creates a panel of kind 4, the number used below to destroy it.
        UIMgr_CreateAutoUI(0, c.grade, 0, 0, 1.0f, 0);
        EXPECT_TRUE(m_Slots.Slot(c.mainSlot).used) << c.grade;
        EXPECT_EQ(m_Slots.Slot(c.mainSlot).priority, 25) << c.grade;
        ASSERT_EQ(m_Cues.cues.size(), 1u) << c.grade;
        EXPECT_EQ(m_Cues.cues[0].first, c.cue) << c.grade;
        EXPECT_FLOAT_EQ(m_Cues.cues[0].second, 1.2f) << c.grade;
        const bool first = c.side == 0 || c.side == 2;
        const bool second = c.side == 1 || c.side == 2;
        EXPECT_EQ(m_Slots.Slot(532).used, first) << c.grade;
        EXPECT_EQ(m_Slots.Slot(534).used, second) << c.grade;
        std::vector<std::string> commands;
        // Grade 0 is the best at 5000 points, and each step down costs 1000, to 0 at grade 5.
        const std::string points = std::to_string((5 - c.grade) * 1000);
        if (first) commands.push_back("command 0 0 " + points + " type 7");
        if (second) commands.push_back("command 1 0 " + points + " type 7");
        EXPECT_EQ(m_Players.log, commands) << c.grade;
        if (first) {
            EXPECT_EQ(m_Slots.SpriteImage(788423), c.images[0]) << c.grade;
            EXPECT_EQ(m_Slots.SpriteImage(788425), c.images[1]) << c.grade;
            EXPECT_EQ(m_Slots.SpriteImage(788426), c.images[2]) << c.grade;
        }
        if (second) {
            EXPECT_EQ(m_Slots.SpriteImage(788424), c.images[0]) << c.grade;
            // The second player's sprites do not mirror the first one's numbering: the middle
            // image goes to 788429 and the last to 788427.
            EXPECT_EQ(m_Slots.SpriteImage(788429), c.images[1]) << c.grade;
            EXPECT_EQ(m_Slots.SpriteImage(788427), c.images[2]) << c.grade;
        }
        // Destroyed by hand, as no frames run in this test. The next case then starts from free
        // slots.
        UIMgr_DestroyAutoUI(4);
        for (int32_t slot = 528; slot <= 535; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    }
}

TEST_F(UiAutoPanelTest, TheSharedGradePanelCuesOnceMidwayAndExitsFromFrame120) {
    UIMgr_CreateAutoUI(0, 3, 0, 0, 1.0f, 0);
    // Creation has already played a cue; clearing it lets the wait below stop at the second one.
    m_Cues.cues.clear();
    const RecordedSlot& mainSlot = m_Slots.Slot(529);
    EXPECT_EQ(FramesUntil([&] { return !m_Cues.cues.empty(); }), 60);
    EXPECT_EQ(m_Cues.cues[0].first, 0xA0037);
    // 60 + 61 = 121 frames since creation, the frame in which the panel sees its animation on
    // frame 120.
    EXPECT_EQ(FramesUntil([&] { return mainSlot.reverse; }), 61);
    EXPECT_EQ(mainSlot.start, 0.0f);
    EXPECT_EQ(mainSlot.end, 25.0f);
    // The exit runs frames 25 to 0 backwards: 25 steps and one frame to remove the panel.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetAutoPanelCount() == 0; }), 26);
    EXPECT_EQ(m_Cues.cues.size(), 1u);
}

TEST_F(UiAutoPanelTest, ThePerPlayerGradePanelHoldsAtLeastOneFrameAndWakesItsIcon) {
    m_Players.side = 2;
    UIMgr_CreateAutoUI(2, 1, 5, 2, 1.0f, 0);
    EXPECT_TRUE(m_Slots.Slot(675).used);
    // Each player is paid by their own grade: 1 gives (5 - 1) * 1000 = 4000 and 5 gives 0.
    EXPECT_EQ(m_Players.log, (std::vector<std::string>{"command 0 0 4000 type 7", "command 1 0 0 type 7"}));
    EXPECT_EQ(m_Slots.SpriteImage(788423), 1576178u);
    EXPECT_EQ(m_Slots.SpriteImage(788424), 1576182u);
    EXPECT_TRUE(m_Slots.Slot(664).used);
    // The icon is created paused and set going in the same frame as the midway cue.
    EXPECT_TRUE(m_Slots.Slot(664).paused);
    EXPECT_FALSE(m_Slots.Slot(663).used);
    for (int32_t slot = 677; slot <= 680; ++slot) EXPECT_EQ(m_Slots.Slot(slot).end, 120.0f) << slot;
    m_Cues.cues.clear();
    EXPECT_EQ(FramesUntil([&] { return !m_Cues.cues.empty(); }), 61);
    EXPECT_FALSE(m_Slots.Slot(664).paused);
    // Frame 120 is seen in frame 121, whose real delta uses up the hold of one frame.
    const RecordedSlot& mainSlot = m_Slots.Slot(675);
    // 61 + 60 = 121 frames since creation, the same point at which the shared panel turns back.
    EXPECT_EQ(FramesUntil([&] { return mainSlot.reverse; }), 60);
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetAutoPanelCount() == 0; }), 26);
    for (int32_t slot : {663, 664, 665, 673, 675, 680}) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    EXPECT_EQ(m_Cues.cues.size(), 1u);
}

TEST_F(UiAutoPanelTest, GradesOutsideTheTablesCreateNoPanel) {
    // A valid panel of kind 4 stands first, to show that a refused one does not replace it.
    UIMgr_CreateAutoUI(0, 2, 0, 0, 1.0f, 0);
    m_Slots.ClearLog();
    m_Players.log.clear();
    for (auto [type, grade1, grade2] : {std::tuple{0, 6, 0}, std::tuple{0, -1, 0}, std::tuple{2, 0, 9}, std::tuple{2, -3, 0}}) {
        // A new capture for each case, so an earlier message cannot satisfy the check.
        PrintCapture capture;
        // Type 2 is refused when either of its two grades is out of range. The call still returns
        // 1, so its result does not tell whether a panel was made.
        EXPECT_EQ(UIMgr_CreateAutoPanel(type == 0 ? 4 : 7, grade1, grade2, 0, 0, 1.0f, 0.0f), 1);
        EXPECT_NE(capture.Text().find("outside 0-5"), std::string::npos);
    }
    // Replacing a panel would log a release, so an empty log also proves that the first one was
    // left alone.
    EXPECT_TRUE(m_Slots.Log().empty());
    EXPECT_TRUE(m_Players.log.empty());
    // The cues were not cleared above: the one counted here belongs to the valid panel.
    EXPECT_TRUE(m_Cues.cues.size() == 1u);
    EXPECT_EQ(UIMgr_IsAutoUIExist(4), 1);
    EXPECT_EQ(UIMgr_IsAutoUIExist(7), 0);
}
