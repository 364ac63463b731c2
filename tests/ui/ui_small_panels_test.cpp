/*
 * Checks character panels, markers, rollouts, the skip prompt and damage marks by the slots they
 * take, the values they set there and the frame on which they let go. Most are made through UIMgr_
 * calls on a manager created in SetUp; a few are built directly on the stack. The expected frame
 * counts follow from the order inside Frame(): widgets update before the slots advance, so a slot
 * frame reached in one game frame is seen in the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/framework/print_capture.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_small_panels.h"
#include "ui_fixture.h"

using namespace uitest;
using testsupport::PrintCapture;

namespace {

using UiSmallPanelsTest = UiWithManagerTest;

}  // namespace

TEST_F(UiSmallPanelsTest, EachCharacterTakesItsSlot) {
    // The index is the character. Slots above 108 play to 190 and the others to 30, and 110 and
    // 111 are scaled to 0.7, so character 10 gets slot 110, end 190 and scale 0.7. Characters 4, 9
    // and 14 share slot 109, so each panel is destroyed before the next is made.
    const int32_t slots[15] = {101, 100, 102, 103, 109, 104, 105, 106, 107, 109, 110, 111, 112, 108, 109};
    for (int32_t character = 0; character < 15; ++character) {
        UIMgr_CreateCharacterInfo(character, 100.0f, 200.0f, 10.0f);
        const RecordedSlot& slot = m_Slots.Slot(slots[character]);
        EXPECT_TRUE(slot.used) << character;
        EXPECT_EQ(slot.end, slots[character] > 108 ? 190.0f : 30.0f) << character;
        EXPECT_EQ(slot.speed, 2.0f) << character;
        EXPECT_EQ(slot.position[0], 100.0f) << character;
        EXPECT_EQ(slot.scale[0], slots[character] == 110 || slots[character] == 111 ? 0.7f : 1.0f) << character;
        UIMgr_DestroyCharacterInfo();
        EXPECT_FALSE(m_Slots.Slot(slots[character]).used) << character;
    }
}

TEST_F(UiSmallPanelsTest, ACharacterIsShownOncePerGameUntilTheReset) {
    UIMgr_CreateCharacterInfo(2, 0, 0, 5.0f);
    EXPECT_EQ(m_Mgr->GetCharacterInfoCount(), 1u);
    UIMgr_CreateCharacterInfo(2, 0, 0, 5.0f);
    EXPECT_EQ(m_Mgr->GetCharacterInfoCount(), 1u);
    // The manager's flags alone reset: the panel's own once-per-game flag still holds it back.
    UIMgr_DestroyCharacterInfo();
    UIMgr_ResetCharacterIntroFlags();
    // The manager lets the request through and lists the panel, but the panel takes no slot and is
    // dropped in the next frame.
    UIMgr_CreateCharacterInfo(2, 0, 0, 5.0f);
    ASSERT_EQ(m_Mgr->GetCharacterInfoCount(), 1u);
    EXPECT_FALSE(m_Slots.Slot(102).used);
    Frame();
    EXPECT_EQ(m_Mgr->GetCharacterInfoCount(), 0u);
    // The game manager's end resets both.
    UIScreens_ResetValues();
    UIMgr_CreateCharacterInfo(2, 0, 0, 5.0f);
    EXPECT_TRUE(m_Slots.Slot(102).used);
}

TEST_F(UiSmallPanelsTest, CharactersOutsideTheTableTouchNothing) {
    for (int32_t character : {-1, 15, 1000}) {
        PrintCapture capture;
        UIMgr_CreateCharacterInfo(character, 0, 0, 5.0f);
        EXPECT_EQ(m_Mgr->GetCharacterInfoCount(), 0u) << character;
        EXPECT_NE(capture.Text().find("outside 0-14"), std::string::npos) << character;
    }
    // Built without the manager's range check, the panel has to cope by itself: slot -1, an update
    // that leaves the slots alone, and finished at once.
    UICharacterInfo direct(20, 0, 0, 1.0f);
    EXPECT_EQ(direct.GetSlot(), -1);
    direct.Update();
    EXPECT_EQ(direct.IsFinished(), 1);
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
    // None of the fifteen flags was set.
    for (int32_t character = 0; character < 15; ++character) {
        UIMgr_CreateCharacterInfo(character, 0, 0, 1.0f);
        EXPECT_TRUE(m_Slots.Slot(UICharacterInfo_SlotOf(character)).used) << character;
        UIMgr_DestroyCharacterInfo();
    }
}

TEST_F(UiSmallPanelsTest, ACharacterPanelHoldsThenPlaysOutAndRestoresTheLookFlag) {
    UIMgr_CreateCharacterInfo(0, 0, 0, 0.0f);
    EXPECT_EQ(UI_GetContinueTypeFlag(), 0);
    const RecordedSlot& slot = m_Slots.Slot(101);
    // Speed 2: frame 30 is seen in frame 16, the empty hold runs out in frame 17, and the panel
    // finishes once 45 is passed.
    EXPECT_EQ(FramesUntil([&] { return slot.end == 50.0f; }), 17);
    // The slot stands at 32 after the advance of frame 17. The seventh update from there sees 44
    // and the eighth 46, the first value past 45.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetCharacterInfoCount() == 0; }), 8);
    EXPECT_FALSE(m_Slots.Slot(101).used);
    EXPECT_EQ(UI_GetContinueTypeFlag(), 1);
}

TEST_F(UiSmallPanelsTest, TheSharedSlotPanelEndsWithItsAnimation) {
    UIMgr_CreateCharacterInfo(9, 0, 0, 500.0f);
    // 0 to 190 at speed 2.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetCharacterInfoCount() == 0; }), 97);
}

TEST_F(UiSmallPanelsTest, TheDecMarkerSitsInTheFullHdCentreUntilItsEnd) {
    m_Slots.SetSceneRange(527, 0.0f, 11.0f);
    UIMgr_CreateDecMarker(0, 5.0f);
    const RecordedSlot& slot = m_Slots.Slot(527);
    ASSERT_TRUE(slot.used);
    EXPECT_EQ(slot.position[0], 960.0f);
    EXPECT_EQ(slot.position[1], 540.0f);
    EXPECT_FLOAT_EQ(slot.speed, 1.2f);
    UIMgr_CreateDecMarker(1, 0.0f);
    EXPECT_TRUE(m_Slots.Slot(526).used);
    EXPECT_EQ(m_Mgr->GetMarkerCount(), 2u);
    // At speed 1.2 the slot is at 10.8 after nine frames and reaches its end, 11, in the tenth;
    // the marker sees that in the eleventh.
    EXPECT_EQ(FramesUntil([&] { return !m_Slots.Slot(527).used; }), 11);
}

TEST_F(UiSmallPanelsTest, ARolloutHoldsAtFrame50ThenRollsBack) {
    EXPECT_EQ(UIMgr_CreateRollout(120.0f), 1);
    ASSERT_EQ(m_Cues.cues.size(), 1u);
    EXPECT_EQ(m_Cues.cues[0].first, 0xA0077);
    EXPECT_FLOAT_EQ(m_Cues.cues[0].second, 1.0f);
    const RecordedSlot& slot = m_Slots.Slot(536);
    // Frame 50 is seen in frame 51; the hold then lasts 120 frames, and the roll back has taken its
    // first step by the end of that frame.
    EXPECT_EQ(FramesUntil([&] { return slot.reverse; }), 51 + 120);
    EXPECT_EQ(slot.frame, 49.0f);
    // Another 49 steps bring the slot from 49 to 0, and the fiftieth update sees it there.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetMarkerCount() == 0; }), 50);
    for (int32_t s = 536; s <= 538; ++s) EXPECT_FALSE(m_Slots.Slot(s).used) << s;
}

TEST_F(UiSmallPanelsTest, TheSkipPromptBlinksWithTheHudPromptForThePlayingPlayers) {
    struct Case {
        int32_t side;
        float hudFrame;  // of slot 35 (or 30 when player 1 does not play)
        float fallback;  // of slot 36 (or 31)
        float phase;
        bool first;
        bool second;
    };
    // The phase is the first HUD slot's frame, as with 12 and 20, but comes from the slot after it
    // when the first stands at 70. Slots 35 and 36 serve while player 1 plays, 30 and 31 when only
    // player 2 does.
    const Case cases[] = {
        {2, 12.0f, 40.0f, 12.0f, true, true},
        {0, 70.0f, 40.0f, 40.0f, true, false},
        {1, 20.0f, 5.0f, 20.0f, false, true},
    };
    for (const Case& c : cases) {
        m_Players.side = c.side;
        const int32_t hud = c.side == 1 ? 30 : 35;
        m_Slots.SetSceneRange(hud, 0.0f, 200.0f);
        m_Slots.SetSceneRange(hud + 1, 0.0f, 200.0f);
        m_Slots.CreateSlot(hud, 0x10000, 7, 0);
        m_Slots.CreateSlot(hud + 1, 0x10000, 7, 0);
        m_Slots.SetFrame(hud, c.hudFrame);
        m_Slots.SetFrame(hud + 1, c.fallback);
        ASSERT_EQ(UIMgr_EnablePressStartToSkip(1), 1);
        EXPECT_EQ(m_Slots.Slot(38).frame, c.phase) << c.side;
        EXPECT_EQ(m_Slots.Slot(39).frame, c.phase) << c.side;
        EXPECT_TRUE(m_Slots.Slot(38).hidden);
        Frame();
        EXPECT_EQ(m_Slots.Slot(38).hidden, !c.first) << c.side;
        EXPECT_EQ(m_Slots.Slot(39).hidden, !c.second) << c.side;
        EXPECT_NE(m_Slots.Slot(38).flags & 0x10000u, 0u);
        EXPECT_EQ(m_Slots.Slot(38).priority, 31);
        // Prompt and HUD slots go before the next case: with the prompt still there, enabling it
        // would answer 0 and fail the assert above.
        UIMgr_EnablePressStartToSkip(0);
        m_Slots.ReleaseSlot(hud);
        m_Slots.ReleaseSlot(hud + 1);
    }
}

TEST_F(UiSmallPanelsTest, DamageMarksTakeSlotScaleAngleAndEndFrameByKind) {
    struct Case {
        int32_t kind;
        int32_t slot;
        float scale;
        float endFrame;
        bool fixedAngle;
    };
    // Each mark is given angle 45 and scale 2. Slots 134 and 138 use scale 1 regardless, and only
    // kinds 2, 9, 3 and 8 keep the 45; the others choose their own angle.
    const Case cases[] = {
        {2, 133, 2.0f, 59.0f, true},  {9, 133, 2.0f, 59.0f, true},  {3, 134, 1.0f, 88.0f, true},
        {8, 136, 2.0f, 88.0f, true},  {1, 135, 2.0f, 85.0f, false}, {10, 135, 2.0f, 85.0f, false},
        {7, 135, 2.0f, 85.0f, false}, {4, 132, 2.0f, 28.0f, false}, {6, 132, 2.0f, 28.0f, false},
        {11, 138, 1.0f, 88.0f, false},
    };
    for (const Case& c : cases) {
        UIDamageMark mark(c.kind, 100.0f, 50.0f, 45.0f, 2.0f);
        EXPECT_EQ(mark.GetSlot(), c.slot) << c.kind;
        EXPECT_EQ(mark.GetScale(), c.scale) << c.kind;
        EXPECT_EQ(UIDamageMark_EndFrameOf(c.slot), c.endFrame) << c.kind;
        const RecordedSlot& slot = m_Slots.Slot(c.slot);
        ASSERT_TRUE(slot.used) << c.kind;
        EXPECT_EQ(slot.priority, 22) << c.kind;
        EXPECT_EQ(slot.scale[0], c.scale) << c.kind;
        EXPECT_EQ(slot.position[0], 100.0f) << c.kind;
        // The mark keeps degrees and the slot radians, so 45 arrives as about 0.785.
        EXPECT_FLOAT_EQ(slot.rotation[2], mark.GetAngle() * 3.14159265f / 180.0f) << c.kind;
        if (c.fixedAngle) {
            EXPECT_EQ(mark.GetAngle(), 45.0f) << c.kind;
        } else if (c.kind == 11) {
            EXPECT_EQ(mark.GetAngle(), std::floor(mark.GetAngle())) << c.kind;
            EXPECT_GE(mark.GetAngle(), 0.0f);
            EXPECT_LT(mark.GetAngle(), 360.0f);
        } else {
            // Any of the three angles is acceptable, so the check is for membership and not for
            // one value.
            const float angle = mark.GetAngle();
            EXPECT_TRUE(angle == 0.0f || angle == 30.0f || angle == -30.0f) << c.kind << " " << angle;
        }
    }
}

TEST_F(UiSmallPanelsTest, ADamageMarkIsDoneAtItsSlotsEndFrame) {
    UIMgr_CreateDamageMark(4, 0, 0, 0, 1);
    // Frame 28 is reached after 28 frames and seen by the update of the next.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetDamageMarkCount() == 0; }), 29);
    EXPECT_FALSE(m_Slots.Slot(132).used);
}

TEST_F(UiSmallPanelsTest, DamageKindsWithoutAMarkTouchNoSlot) {
    // Creation answers 1 even for a kind without a mark. Such a mark has slot -1 and is done from
    // the start, so after one frame the manager lists none.
    for (int32_t kind : {0, -1, 12, 1000}) {
        EXPECT_EQ(UIMgr_CreateDamageMark(kind, 0, 0, 0, 1), 1) << kind;
        UIDamageMark mark(kind, 0, 0, 0, 1);
        EXPECT_EQ(mark.GetSlot(), -1) << kind;
        EXPECT_EQ(mark.IsDone(), 1) << kind;
    }
    EXPECT_TRUE(m_Slots.Log().empty());
    Frame();
    EXPECT_EQ(m_Mgr->GetDamageMarkCount(), 0u);
}
