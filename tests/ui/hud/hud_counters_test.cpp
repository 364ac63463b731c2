// The player HUD counters and the points pop-up: digits, label slots, the states and their
// timers, the flag-7 resets and the display condition.
#include <memory>
#include <string>
#include <vector>

#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"
#include "ui/hud/hud_fixture.h"
#include "ui/hud/ui_bonus_counters.h"
#include "ui/hud/ui_combo_counter.h"
#include "ui/hud/ui_points_popup.h"
#include "ui/hud/ui_score_display.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {

// Digit d of the pop-up and of the combo and bonus counters is this image id plus d, so a 7 is
// kHudA + 7.
constexpr uint32_t kHudA = 1444674;
// The score display has its own digit set with the same layout: digit d is kHudS + d.
constexpr uint32_t kHudS = 1444728;
constexpr uint32_t kHudPlus = 1444685;
// The combo counter fills unused digit places with this picture, while the great-shot and vehicle
// counters are expected to set image 0 there instead.
constexpr uint32_t kHudBlankImage = 1313556;

// Adds a registered render channel with a camera and a screen to the HUD fixture, because the
// bonus counters are drawn only when their channel is ready. A test can make the channel unready
// by taking the screen away.
class HudCountersTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        RenderChannel_RegisterEnv(68, &m_Env);
        m_Env.SetCamera(&m_Camera);
        m_Env.SetScreen(&m_Screen);
    }
    // The channel registry and the environment are given plain pointers to members of this object,
    // so they are cleared here, before those members are destroyed.
    void TearDown() override {
        m_Env.SetCamera(nullptr);
        m_Env.SetScreen(nullptr);
        RenderChannel_RegisterEnv(68, nullptr);
        HudTest::TearDown();
    }
    // A released slot counts as not visible even if its hidden mark is clear.
    bool Visible(int32_t slot) const { return m_Slots.Slot(slot).used && !m_Slots.Slot(slot).hidden; }
    // Frames of update, draw and slot advance until done (at most limit); the count, -1 past it.
    template <typename Counter, typename Done>
    int32_t Run(Counter& counter, Done done, int32_t limit = 400) {
        // The condition is tested after the frame has run, so the result includes the frame that
        // made it true. A state that already holds still costs one frame and gives 1, not 0.
        for (int32_t i = 1; i <= limit; ++i) {
            counter.Update();
            counter.Draw();
            m_Slots.Advance();
            if (done()) return i;
        }
        return -1;
    }

    KaEnv m_Env{8};
    KaCamera m_Camera;
    KaScreen m_Screen;
};

TEST_F(HudCountersTest, ThePopupShowsFourDigitsAtItsPositionAndClampsItsValue) {
    struct Case {
        int32_t points;
        uint32_t digits[4];
    };
    // The range is 0 to 9999 with leading zeros kept: 7 reads 0007, 12345 is held at 9999 and -5
    // becomes 0000.
    const Case cases[] = {{1234, {1, 2, 3, 4}}, {7, {0, 0, 0, 7}}, {12345, {9, 9, 9, 9}}, {-5, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        // The remainder gives each case its own x (102, 100, 104 and 95), so a position left over
        // from the case before would fail the check.
        UIMgr_ShowPointsPopup(c.points, 100.0f + static_cast<float>(c.points % 7), 50.0f);
        const testsupport::RecordedSlot& slot = m_Slots.Slot(189);
        ASSERT_TRUE(slot.used);
        EXPECT_EQ(slot.speed, 2.0f);
        EXPECT_EQ(slot.position[0], 100.0f + static_cast<float>(c.points % 7));
        EXPECT_EQ(slot.position[1], 50.0f);
        // Sprites are listed from thousands to units, and their ids fall as the digits go right.
        const uint32_t sprites[4] = {393749, 393748, 393747, 393746};
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(m_Slots.SpriteImage(sprites[i]), kHudA + c.digits[i]) << c.points;
        EXPECT_EQ(m_Slots.SpriteImage(393750), kHudPlus);
    }
    EXPECT_EQ(m_Slots.Calls("release 189").size(), 4u) << "each show restarts the slot";
    // The last value shown was -5, so the stored number is the clamped 0 and not the raw argument.
    EXPECT_EQ(m_Mgr->GetPointsPopup()->GetPoints(), 0);
}

TEST_F(HudCountersTest, TheScoreShowsItsDigitsAndFlipsOnlyAChangedOne) {
    UIScoreDisplay score(0);
    std::vector<int32_t> used;
    // Slots 194 to 200 hold the millions down to the units. Leading zeros take no slot, so a score
    // of 0 leaves just the units slot 200 in use.
    for (int32_t slot = 194; slot <= 200; ++slot)
        if (m_Slots.Slot(slot).used) used.push_back(slot);
    EXPECT_EQ(used, std::vector<int32_t>{200}) << "0 shows one digit";
    EXPECT_EQ(m_Slots.SpriteImage(393753), kHudS);
    score.Show(1234567);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(m_Slots.Slot(194 + i).used) << i;
        EXPECT_EQ(m_Slots.SpriteImage(393759 - static_cast<uint32_t>(i)), kHudS + 1 + static_cast<uint32_t>(i)) << i;
    }
    // The first show's animations run on and the log is emptied, so what is logged next comes from
    // the second show alone.
    m_Slots.Advance(10.0f);
    m_Slots.ClearLog();
    // From 1234567 to 1234597 just the tens digit changes, 6 to 9. That is slot 199 and sprite
    // 393754, and the other six digits must log no play.
    score.Show(1234597);
    EXPECT_EQ(m_Slots.Calls("play "), std::vector<std::string>{"play 199 30 32"});
    EXPECT_EQ(m_Slots.SpriteImage(393754), kHudS + 9);
    // The flip covers frames 30 to 32, so two frames bring it to its end. The next show, though
    // the score is the same, then moves the slot to its rest range of 14 to 17.
    m_Slots.Advance(2.0f);
    m_Slots.ClearLog();
    score.Show(1234597);
    EXPECT_EQ(m_Slots.Calls("play "), std::vector<std::string>{"play 199 14 17"}) << "back to rest after the flip";
    // A shorter score must release the places it no longer needs: 97 keeps slots 199 and 200, and
    // the check samples both ends of the released run 194 to 198.
    score.Show(97);
    EXPECT_FALSE(m_Slots.Slot(194).used);
    EXPECT_FALSE(m_Slots.Slot(198).used);
}

TEST_F(HudCountersTest, TheScoreIsDrawnOnlyInPlayWithItsFlags) {
    struct Case {
        const char* name;
        int32_t game, side, offFlag;
        bool shown;
    };
    // Side 2 means both players are in and side 1 only the second, so the first player's score is
    // hidden for side 1. Flags 2 and 7 each hide the score alone, while flag 3 has no effect on
    // it.
    const Case cases[] = {{"shown", 7, 2, -1, true},   {"state 8", 8, 2, -1, false}, {"not playing", 7, 1, -1, false},
                          {"flag 7", 7, 2, 7, false}, {"flag 2", 7, 2, 2, false},   {"flag 3", 7, 2, 3, true}};
    for (const Case& c : cases) {
        m_Game.state = c.game;
        m_Players.side = c.side;
        // Display flags outlive a case, so the flag switched off by the case before has to be
        // switched on again first.
        for (int32_t flag : {2, 3, 7}) UIMgr_EnableDisp(flag);
        if (c.offFlag >= 0) UIMgr_DisableDisp(c.offFlag);
        UIScoreDisplay score(0);
        score.Draw();
        EXPECT_EQ(Visible(190), c.shown) << c.name;
        EXPECT_EQ(Visible(200), c.shown) << c.name;
    }
}

TEST_F(HudCountersTest, ComboDigitCountsSwitchTheLabelSlotAndMultiplesOfTenPopLarger) {
    struct Case {
        int32_t player, combo;
        int32_t label, otherLabel;
        float labelEnd;
        uint32_t images[3];
        float popStart, popEnd;
    };
    // Up to two digits use label 209 or 222, three digits use 208 or 221. Player 0 centres a
    // single digit and puts two at the left, while player 1 aligns to the right: 25 is blank, 2,
    // 5. The counts 10, 100 and 340 divide by ten and pop from 65 to 110, the others from 30 to
    // 60.
    const Case cases[] = {
        {0, 9, 209, 208, 25, {kHudBlankImage, kHudA + 9, kHudBlankImage}, 30, 60},
        {0, 10, 209, 208, 25, {kHudA + 1, kHudA + 0, kHudBlankImage}, 65, 110},
        {0, 100, 208, 209, 30, {kHudA + 1, kHudA + 0, kHudA + 0}, 65, 110},
        {1, 25, 222, 221, 25, {kHudBlankImage, kHudA + 2, kHudA + 5}, 30, 60},
        {1, 7, 222, 221, 25, {kHudBlankImage, kHudBlankImage, kHudA + 7}, 30, 60},
        {1, 340, 221, 222, 25, {kHudA + 3, kHudA + 4, kHudA + 0}, 65, 110},
    };
    for (const Case& c : cases) {
        UIComboCounter combo(c.player);
        combo.Set(c.combo, 50, 90);
        EXPECT_EQ(combo.GetState(), 1);
        EXPECT_TRUE(m_Slots.Slot(c.label).used) << c.combo;
        EXPECT_FALSE(m_Slots.Slot(c.otherLabel).used) << c.combo;
        EXPECT_EQ(m_Slots.Slot(c.label).end, c.labelEnd) << c.combo;
        // Sprite ids fall from the leftmost digit to the right while the matching slot numbers
        // rise, hence first - i beside digitSlot + i.
        const uint32_t first = c.player == 0 ? 393706 : 393709;
        const int32_t digitSlot = c.player == 0 ? 218 : 231;
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(m_Slots.SpriteImage(first - i), c.images[i]) << c.combo << " sprite " << i;
            EXPECT_EQ(m_Slots.Slot(digitSlot + static_cast<int32_t>(i)).start, c.popStart) << c.combo;
            EXPECT_EQ(m_Slots.Slot(digitSlot + static_cast<int32_t>(i)).end, c.popEnd) << c.combo;
        }
        // The bonus 50: "+50" in the last three of six positions.
        const uint32_t bonus = c.player == 0 ? 393697 : 393703;
        EXPECT_EQ(m_Slots.SpriteImage(bonus - 3), kHudPlus);
        EXPECT_EQ(m_Slots.SpriteImage(bonus - 4), kHudA + 5);
        EXPECT_EQ(m_Slots.SpriteImage(bonus - 5), kHudA + 0);
        const int32_t bonusSlot = c.player == 0 ? 212 : 225;
        EXPECT_EQ(m_Slots.Slot(bonusSlot).end, 0.0f) << "blank";
        EXPECT_EQ(m_Slots.Slot(bonusSlot + 3).end, 115.0f) << "plus sign";
        EXPECT_TRUE(m_Slots.Slot(c.label).hidden) << "the draw step shows them";
    }
}

TEST_F(HudCountersTest, ComboSetIsIgnoredForAnUnchangedCountOrWhileTheCountIsOne) {
    UIComboCounter combo(0);
    combo.Set(5, 10, 90);
    m_Slots.ClearLog();
    // The count is compared, not the bonus: the same 5 with a bonus of 20 instead of 10 logs no
    // slot call, so the old bonus stays on show.
    combo.Set(5, 20, 90);
    EXPECT_TRUE(m_Slots.Log().empty());
    UIComboCounter single(1);
    single.Set(1, 10, 90);
    single.Set(6, 10, 90);
    EXPECT_EQ(single.GetCombo(), 1);
    single.Set(0, 0, 0);
    EXPECT_EQ(single.GetCombo(), 1) << "a count of 1 holds even against a clear";
}

TEST_F(HudCountersTest, ComboHoldsForItsFramesThenLeavesAndTheCapWaitsForTheLabel) {
    UIComboCounter combo(0);
    // The third argument is the hold time in frames. It is 40 here, and state 2 must last exactly
    // that long before state 4 begins.
    combo.Set(12, 100, 40);
    const int32_t toHold = Run(combo, [&] { return combo.GetState() == 2; });
    EXPECT_GT(toHold, 1) << "appearing until label slot 211 ends";
    const int32_t toLeave = Run(combo, [&] { return combo.GetState() == 4; });
    EXPECT_EQ(toLeave, 40);
    EXPECT_EQ(m_Slots.Slot(211).start, 0.0f);
    EXPECT_TRUE(m_Slots.Slot(211).reverse) << "played out from 69 to 0";
    EXPECT_GT(Run(combo, [&] { return combo.GetState() == 0; }), 0);
    // Back in state 0 the counter has given back its whole block, the labels and bonus digits as
    // well as the count digits.
    for (int32_t slot = 208; slot <= 220; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;

    UIComboCounter capped(1);
    capped.Set(20, 10, 30);
    // No frame runs between the two calls, so the label started by 20 is still playing. The new
    // count is capped from 1500 to 999 and shown at once, but state 3 delays the hold until slot
    // 224 has ended.
    capped.Set(1500, 10, 30);
    EXPECT_EQ(capped.GetState(), 3);
    EXPECT_EQ(capped.GetCombo(), 999);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(m_Slots.SpriteImage(393709 - i), kHudA + 9);
    capped.Update();
    EXPECT_EQ(capped.GetState(), 3) << "label 224 still playing";
    EXPECT_GT(Run(capped, [&] { return capped.GetState() == 2; }), 0);
}

TEST_F(HudCountersTest, GreatShotShowsPlusBonusAndRunsItsStates) {
    UIGreatShotCounter counter(0);
    counter.Set(3, 2500);
    EXPECT_EQ(counter.GetState(), 1);
    EXPECT_EQ(m_Slots.SpriteImage(393742), kHudA + 3);
    EXPECT_EQ(m_Slots.Slot(236).end, 0.0f) << "blank count digit";
    // The bonus has six places aligned to the right. 2500 needs four digits and a plus sign, so
    // just the first place is left empty.
    const uint32_t want[6] = {0, kHudPlus, kHudA + 2, kHudA + 5, kHudA + 0, kHudA + 0};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(m_Slots.SpriteImage(393735 - i), want[i]) << i;
    EXPECT_EQ(m_Slots.Slot(234).end, 13.0f);
    EXPECT_EQ(m_Slots.Slot(240).end, 39.0f);
    EXPECT_EQ(Run(counter, [&] { return counter.GetState() == 2; }), 1);
    EXPECT_EQ(Run(counter, [&] { return counter.GetState() == 3; }), 30) << "PLAYER_GREATSHOT_REFRESH_FRAME";
    EXPECT_GT(Run(counter, [&] { return counter.GetState() == 0; }), 0);
    // The counter is made active again first, because the run above had already brought it back to
    // state 0 and the reset would prove nothing.
    counter.Set(4, 10);
    UIMgr_DisableDisp(7);
    counter.Draw();
    EXPECT_EQ(counter.GetState(), 0) << "flag 7 off resets at the draw";
    EXPECT_FALSE(Visible(234));
}

TEST_F(HudCountersTest, TheVehicleCounterBlanksZeroStopsAtLeavingAndResetsWithFlag7Off) {
    UIVehicleBonusCounter counter(1);
    counter.Set(0, 0);
    // Zero shows no digit at all, not even in the units places 393782 and 393774, unlike the score
    // display, which keeps a single 0.
    for (uint32_t sprite : {393783u, 393782u, 393779u, 393774u}) EXPECT_EQ(m_Slots.SpriteImage(sprite), 0u) << sprite;
    counter.Set(2, 300);
    EXPECT_EQ(m_Slots.SpriteImage(393782), kHudA + 2);
    EXPECT_EQ(m_Slots.SpriteImage(393777), kHudPlus);
    EXPECT_EQ(m_Slots.SpriteImage(393776), kHudA + 3);
    EXPECT_EQ(m_Slots.SpriteImage(393774), kHudA + 0);
    EXPECT_EQ(m_Slots.Slot(285).end, 40.0f);
    EXPECT_EQ(m_Slots.Slot(289).end, 41.0f);
    // Update must do nothing at this pause level. The level returns to 0 before the frames are
    // counted, so the pause takes nothing from the 31.
    SetPauseLevel(3);
    counter.Update();
    EXPECT_EQ(counter.GetState(), 1) << "stopped at pause level 3";
    SetPauseLevel(0);
    EXPECT_EQ(Run(counter, [&] { return counter.GetState() == 3; }), 31);
    // The expected -1 means that 100 frames went by without leaving state 3. The flag switched off
    // below is what takes the counter back to 0, and for this counter that happens in Update, not
    // in Draw.
    EXPECT_EQ(Run(counter, [&] { return counter.GetState() != 3; }, 100), -1) << "state 3 stays";
    EXPECT_EQ(m_Slots.Slot(289).start, 30.0f) << "bonus digits play from 41 to 30";
    UIMgr_DisableDisp(7);
    counter.Update();
    EXPECT_EQ(counter.GetState(), 0);
}

TEST_F(HudCountersTest, TheObjectTotalClampsAndRunsItsStates) {
    UIObjectBonusCounter counter(0);
    counter.Add(500);
    EXPECT_EQ(counter.GetState(), 1);
    EXPECT_EQ(m_Slots.SpriteImage(393682), kHudPlus);
    EXPECT_EQ(m_Slots.SpriteImage(393681), kHudA + 5);
    // Sums are clamped at both ends: 500 - 1000 gives 0 and not -500, and 0 + 200000 gives 99999.
    // Five digits instead of three move the plus sign two places left, from sprite 393682 to
    // 393684.
    counter.Add(-1000);
    EXPECT_EQ(counter.GetTotal(), 0);
    counter.Add(200000);
    EXPECT_EQ(counter.GetTotal(), 99999);
    EXPECT_EQ(m_Slots.SpriteImage(393684), kHudPlus);
    EXPECT_GT(Run(counter, [&] { return counter.GetState() == 2; }), 0);
    EXPECT_EQ(Run(counter, [&] { return counter.GetState() == 3; }), 30);
    // The total is emptied on entering state 3, while the counter is still leaving, so a later Add
    // starts from 0.
    EXPECT_EQ(counter.GetTotal(), 0);
    EXPECT_GT(Run(counter, [&] { return counter.GetState() == 0; }), 0);
    counter.Add(40);
    UIMgr_DisableDisp(7);
    counter.Draw();
    EXPECT_EQ(counter.GetState(), 0);
    EXPECT_EQ(counter.GetTotal(), 0);
}

TEST_F(HudCountersTest, CountersShowOnlyUnderTheDisplayCondition) {
    struct Case {
        const char* name;
        int32_t game, side;
        bool channel, set;
        bool shown;
    };
    // Each hidden case breaks one condition and keeps the others, so a failure points to the
    // condition that was lost. The idle case has an allowed display but a counter that was never
    // given a value.
    const Case cases[] = {
        {"shown", 7, 2, true, true, true},        {"state 9", 9, 2, true, true, true},
        {"state 6", 6, 2, true, true, false},     {"not playing", 7, 1, true, true, false},
        {"channel not ready", 7, 2, false, true, false}, {"idle", 7, 2, true, false, false},
    };
    for (const Case& c : cases) {
        m_Game.state = c.game;
        m_Players.side = c.side;
        m_Env.SetScreen(c.channel ? &m_Screen : nullptr);
        UIGreatShotCounter great(0);
        UIObjectBonusCounter object(0);
        UIVehicleBonusCounter vehicle(0);
        if (c.set) {
            great.Set(1, 1);
            object.Add(1);
            vehicle.Set(1, 1);
        }
        great.Draw();
        object.Draw();
        vehicle.Draw();
        EXPECT_EQ(Visible(234), c.shown) << c.name;
        EXPECT_EQ(Visible(256), c.shown) << c.name;
        EXPECT_EQ(Visible(272), c.shown) << c.name;
    }
}

}  // namespace
