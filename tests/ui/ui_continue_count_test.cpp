/*
 * Drives the continue countdown through the UIMgr calls and reads the result from the recorded
 * slots, sprites and cues. A test first calls Manager, because this fixture does not create one by
 * itself, and then creates the countdown for the first player, the second or both, as 0, 1 or 2.
 * Values arrive in frames, 120 to a count, and a negative one closes the countdown. The
 * single-player layouts also depend on a global look flag, which the fixture's SetUp sets to 1.
 */
#include <gtest/gtest.h>

#include "ui/ui_continue_count.h"
#include "ui/ui_digits.h"
#include "ui/ui_mgr_entries.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

using UiContinueCountTest = UiTest;

// Counts the matching plays since the log was last cleared, so repeated calls give a running
// total.
size_t TickCount(const testsupport::SlotRecorder& slots, int32_t slot, const char* range) {
    return slots.Calls("play " + std::to_string(slot) + " " + range).size();
}

}  // namespace

TEST(UiDigits, SplitsTheLowestPositionsMostSignificantFirst) {
    struct Case {
        int64_t value;
        int32_t count;
        std::vector<int32_t> digits;
    };
    // Positions above the count are dropped, so 123 in two digits is 2, 3; missing ones become
    // leading zeros, and the sign is ignored. The ten-digit value does not fit in 32 bits.
    const Case cases[] = {
        {9, 2, {0, 9}}, {123, 2, {2, 3}}, {123, 5, {0, 0, 1, 2, 3}}, {0, 3, {0, 0, 0}}, {-45, 2, {4, 5}},
        {9876543210LL, 10, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        // Filled with -1, so a position that was not written would show up in the comparison.
        std::vector<int32_t> out(static_cast<size_t>(c.count), -1);
        ui::SplitDigits(c.value, c.count, out.data());
        EXPECT_EQ(out, c.digits) << c.value;
    }
}

TEST_F(UiContinueCountTest, ValuesShowNormalOrWarningDigits) {
    Manager();
    UIMgr_CreateContinueCount(0);
    struct Case {
        float value;
        int32_t count;
        uint32_t tens;
        uint32_t units;
    };
    // The count is the value / 120 rounded down: 1199 gives 9 and 119.9 gives 0. Each image is a
    // base plus the digit, 1444696 normally and 1444706 for counts below 4, so 479 shows 1444706 +
    // 3. Going from 0 to 1200 checks that the normal digits come back.
    const Case cases[] = {
        {1199.0f, 9, 1444696, 1444705}, {480.0f, 4, 1444696, 1444700}, {479.0f, 3, 1444706, 1444709},
        {0.0f, 0, 1444706, 1444706},    {1200.0f, 10, 1444697, 1444696}, {119.9f, 0, 1444706, 1444706},
    };
    for (const Case& c : cases) {
        UIMgr_SetContinueCount(c.value);
        EXPECT_EQ(g_CUIMgr->GetContinueCount()->GetCount(), c.count) << c.value;
        EXPECT_EQ(m_Slots.SpriteImage(393723), c.tens) << c.value;
        EXPECT_EQ(m_Slots.SpriteImage(393724), c.units) << c.value;
    }
}

TEST_F(UiContinueCountTest, EachChangedDigitPlaysItsOwnTick) {
    Manager();
    UIMgr_CreateContinueCount(1);
    m_Slots.ClearLog();
    struct Case {
        float value;
        size_t ticks;
    };
    // 9 -> 9: none; 9 -> 8: one; 8 -> 10: both digits; 10 -> 10: none.
    const Case cases[] = {{1199.0f, 0}, {1000.0f, 1}, {1200.0f, 2}, {1300.0f, 0}};
    size_t total = 0;
    for (const Case& c : cases) {
        UIMgr_SetContinueCount(c.value);
        // The log is not cleared between cases, so the expected number is the sum so far: 0, 1, 3,
        // 3. Slots 62 and 65 belong to the two layouts, and both tick on a change.
        total += c.ticks;
        EXPECT_EQ(TickCount(m_Slots, 62, "0 120"), total) << c.value;
        EXPECT_EQ(TickCount(m_Slots, 65, "0 59"), total) << c.value;
    }
}

TEST_F(UiContinueCountTest, BothPlayersFrameStepsThirtyPerChangeAndWrapsAt240) {
    Manager();
    UIMgr_CreateContinueCount(2);
    const RecordedSlot& frame = m_Slots.Slot(42);
    float expected = 0.0f;
    for (int32_t count = 8; count >= 0; --count) {
        UIMgr_SetContinueCount(static_cast<float>(count * 120));
        // Counts 8 to 1 raise the end from 30 to 240. Count 0 then finds 240, and the play starts
        // again at 0 and ends at 30.
        if (expected < 240.0f) {
            expected += 30.0f;
            EXPECT_EQ(frame.end, expected) << count;
        } else {
            EXPECT_EQ(frame.start, expected - 240.0f) << count;
            EXPECT_EQ(frame.end, expected - 210.0f) << count;
            expected -= 210.0f;
        }
        EXPECT_TRUE(m_Slots.Slot(49).used);
        // The frame slot is where its play ends before the next change.
        Frames(40);
        EXPECT_EQ(frame.frame, expected) << count;
        EXPECT_EQ(m_Slots.Slot(43).frame, expected) << count;
    }
}

TEST_F(UiContinueCountTest, EndingClosesOnceWithTheJingle) {
    Manager();
    UIMgr_CreateContinueCount(2);
    // A negative value is the signal to close; the countdown's own slots go and the closing ones
    // play frames 480 to 719.
    UIMgr_SetContinueCount(-1.0f);
    for (int32_t slot : {41, 42, 43, 47, 49, 50}) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    EXPECT_FALSE(m_Slots.Slot(48).flags & 0x10000u);
    EXPECT_EQ(m_Slots.Slot(48).start, 1500.0f);
    for (int32_t slot : {44, 45, 46, 69, 70}) {
        EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
        EXPECT_EQ(m_Slots.Slot(slot).start, 480.0f) << slot;
        EXPECT_EQ(m_Slots.Slot(slot).end, 719.0f) << slot;
    }
    EXPECT_EQ(m_Slots.Slot(45).priority, 30);
    ASSERT_EQ(m_Cues.cues.size(), 1u);
    EXPECT_EQ(m_Cues.cues[0].first, 0xA0045);
    EXPECT_FLOAT_EQ(m_Cues.cues[0].second, 2.0f);
    // Moves the closing animation off its first frame, so that a second start would be seen as a
    // jump back to 480.
    Frames(10);
    const float frame = m_Slots.Slot(44).frame;
    UIMgr_SetContinueCount(-1.0f);
    EXPECT_EQ(m_Slots.Slot(44).frame, frame);
    EXPECT_EQ(m_Cues.cues.size(), 1u);
}

TEST_F(UiContinueCountTest, TheSinglePlayerLayoutFollowsTheLookFlagAtTheNextDraw) {
    Manager();
    UIMgr_CreateContinueCount(0);
    Frame();
    EXPECT_FALSE(m_Slots.Slot(51).hidden);
    EXPECT_TRUE(m_Slots.Slot(55).hidden);
    UIContinueCount_SetTypeFlag(0x100);  // only the low byte counts: clear
    // Setting the flag changes nothing by itself; the swap from slots 51-54 to 55-57 waits for the
    // next frame.
    EXPECT_FALSE(m_Slots.Slot(51).hidden);
    Frame();
    for (int32_t slot = 51; slot <= 54; ++slot) EXPECT_TRUE(m_Slots.Slot(slot).hidden) << slot;
    for (int32_t slot = 55; slot <= 57; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).hidden) << slot;
    // The closing animation takes the layout of the flag at that moment.
    UIMgr_SetContinueCount(-5.0f);
    EXPECT_TRUE(m_Slots.Slot(59).used);
    EXPECT_FALSE(m_Slots.Slot(58).used);
    for (int32_t slot = 51; slot <= 57; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    UIMgr_SetContinueCount(-5.0f);
    // The second negative value must not build the closing slot again.
    EXPECT_EQ(m_Slots.Calls("create 59").size(), 1u);
}

TEST_F(UiContinueCountTest, RestartReplaysTheTickOfTheShownLayout) {
    Manager();
    UIMgr_CreateContinueCount(0);
    m_Slots.ClearLog();
    UIMgr_RestartContinueCount(0);
    EXPECT_EQ(TickCount(m_Slots, 53, "0 120"), 1u);
    EXPECT_EQ(TickCount(m_Slots, 56, "0 59"), 0u);
    UI_SetContinueTypeFlag(0);
    // No frame runs after the flag changes, so the restart goes by the flag itself and not by what
    // was last drawn.
    UIMgr_RestartContinueCount(0);
    EXPECT_EQ(TickCount(m_Slots, 53, "0 120"), 1u);
    EXPECT_EQ(TickCount(m_Slots, 56, "0 59"), 1u);
}

TEST_F(UiContinueCountTest, BothPlayersOpeningFadeFollowsTheRealFrames) {
    Manager();
    UIMgr_CreateContinueCount(2);
    Frames(3);
    EXPECT_EQ(m_Slots.Calls("frame 129 3").size(), 1u);
    Frames(10);
    // Slot 138 stops at frame 8: of the 13 frames run so far, 8 to 13 each set it, which makes six
    // calls.
    EXPECT_EQ(m_Slots.Calls("frame 138 8").size(), 6u);
}
