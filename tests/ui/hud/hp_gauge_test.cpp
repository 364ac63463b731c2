// The hit-point gauge: widths by kind, the falling and rising animations (with long frames), the
// boss fill, the minima, the delay rules, states 4 and 5, the weapon icon and timer, and drawing.
#include <memory>

#include "app/pause_mgr.h"
#include "ui/hud/hud_fixture.h"
#include "ui/hud/ui_hp_gauge.h"
#include "ui/shootpoint/ui_shoot_point.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {

// Sprite numbers of the bars. The front bar shows the new value, and the trailing bar follows it
// on a fall.
constexpr uint32_t kGaugeFront1 = 393577;
constexpr uint32_t kGaugeTrail1 = 393576;
constexpr uint32_t kGaugeBossFront = 393570;
constexpr uint32_t kGaugeBossTrail = 393571;

// Holds one gauge at a time on the HUD fixture, and steps and measures it through the recorded
// slots.
class HpGaugeTest : public hudtest::HudTest {
protected:
    UIHPGauge* Make(int32_t kind, uint32_t max, uint32_t current) {
        m_Gauge.reset();  // the old gauge releases its slots before the new one takes them
        // The constructor in this argument runs before reset() lets go of an old pointer, which is
        // why the separate reset above is needed.
        m_Gauge.reset(new UIHPGauge(kind, max, current, 0.0f, 0.0f, 1.0f, 1.0f));
        return m_Gauge.get();
    }
    void Step(int32_t frames = 1) {
        for (int32_t i = 0; i < frames; ++i) {
            m_Gauge->Main();
            m_Gauge->Draw();
            m_Slots.Advance();
        }
    }
    // Frames until the gauge is idle again, checking the trailing bar never passes `target`.
    int32_t StepUntilIdle(uint32_t trail, uint32_t target, bool falling) {
        for (int32_t i = 1; i <= 2000; ++i) {
            Step();
            const uint32_t w = WidthOf(trail);
            if (falling) {
                EXPECT_GE(w, target) << "frame " << i;
            } else {
                EXPECT_LE(w, target) << "frame " << i;
            }
            if (m_Gauge->GetState() == 0) return i;
        }
        return -1;
    }
    bool Visible(int32_t slot) const { return m_Slots.Slot(slot).used && !m_Slots.Slot(slot).hidden; }
    // A gauge is given back through Release() and not by delete. The last one goes when the
    // fixture object is destroyed, which is after TearDown().
    struct GaugeDeleter {
        void operator()(UIHPGauge* gauge) const { gauge->Release(); }
    };
    std::unique_ptr<UIHPGauge, GaugeDeleter> m_Gauge;
};

TEST_F(HpGaugeTest, WidthsTruncateByKind) {
    struct Case {
        int32_t kind;
        uint32_t max, value, width;
    };
    // A player bar is 404 * value / max with the fraction dropped: 1 of 3 is 134.67 and gives 134.
    // A boss bar is 28 plus 670 * value / max, so 1 of 3 gives 28 + 223 = 251, and an empty one
    // still shows 28.
    const Case cases[] = {
        {0, 100, 50, 202}, {1, 100, 100, 404}, {0, 3, 1, 134}, {1, 7, 5, 288},
        {2, 100, 50, 363}, {2, 3, 1, 251},     {2, 100, 0, 28}, {2, 100, 100, 698},
    };
    for (const Case& c : cases) {
        UIHPGauge* gauge = Make(c.kind, c.max, c.max);
        gauge->ResetHp(c.value);
        EXPECT_EQ(gauge->GetTargetWidth(), static_cast<int32_t>(c.width)) << c.kind << " " << c.max << " " << c.value;
        const uint32_t front = c.kind == 2 ? kGaugeBossFront : c.kind == 0 ? kGaugeFront1 : 393579;
        EXPECT_EQ(WidthOf(front), c.width);
        EXPECT_EQ(HeightOf(front), c.kind == 2 ? 107u : 75u);
    }
}

TEST_F(HpGaugeTest, AZeroMaximumGivesEmptyBarsInsteadOfDividingByZero) {
    UIHPGauge* player = Make(0, 0, 0);
    EXPECT_EQ(player->GetTargetWidth(), 0);
    player->SetHp(5);
    EXPECT_EQ(WidthOf(kGaugeFront1), 0u);
    UIHPGauge* boss = Make(2, 0, 0);
    boss->ResetHp(3);
    // The fixed 28 pixels of a boss bar remain even when there is nothing to divide by.
    EXPECT_EQ(WidthOf(kGaugeBossFront), 28u);
    EXPECT_EQ(WidthOf(kGaugeBossTrail), 28u);
}

TEST_F(HpGaugeTest, AFallDropsTheFrontBarAndTheTrailingBarFollowsAfterTheDelay) {
    struct Case {
        int32_t frameLength;
        uint32_t value, target;
        int32_t delayFrames;  // frames in state 3
        int32_t frames;       // until idle
    };
    // Delay 6, 2 frames a pixel: 1-frame ticks step one pixel every other frame; 4-frame ticks step
    // two pixels every tick, the last step shortened to land on the target.
    const Case cases[] = {
        {1, 50, 202, 6, 6 + 1 + 2 * 202 + 1 - 1},
        {4, 50, 202, 2, 2 + 101 + 1 - 1},
        {4, 49, 197, 2, 2 + 104 + 1 - 1},
    };
    for (const Case& c : cases) {
        FrameLength(c.frameLength);
        UIHPGauge* gauge = Make(0, 100, 100);
        gauge->SetHp(c.value);
        // The front bar lands at once, before any frame has run, while the trailing bar still has
        // its full width.
        EXPECT_EQ(WidthOf(kGaugeFront1), c.target);
        EXPECT_EQ(WidthOf(kGaugeTrail1), 404u);
        EXPECT_EQ(gauge->GetState(), 3);
        Step(c.delayFrames - 1);
        EXPECT_EQ(gauge->GetState(), 3);
        EXPECT_EQ(WidthOf(kGaugeTrail1), 404u);
        Step();
        EXPECT_EQ(gauge->GetState(), 2);
        const uint32_t afterDelay = WidthOf(kGaugeTrail1);
        Step();
        EXPECT_EQ(afterDelay - WidthOf(kGaugeTrail1), c.frameLength == 4 ? 2u : 1u) << "first step after the delay";
        const int32_t frames = StepUntilIdle(kGaugeTrail1, c.target, true);
        // The frames run by hand are added back: the delay and the single step that was measured
        // above.
        EXPECT_EQ(frames + c.delayFrames + 1, c.frames) << c.frameLength << " " << c.value;
        EXPECT_EQ(WidthOf(kGaugeTrail1), c.target);
        EXPECT_EQ(WidthOf(kGaugeFront1), c.target);
        EXPECT_EQ(gauge->GetShownHp(), c.value);
    }
}

TEST_F(HpGaugeTest, AStepTimeOfZeroOrLessReachesTheTargetAtOnce) {
    for (const char* tune : {"PLAY_HP_ANIM_TIME = 0", "PLAY_HP_ANIM_TIME = -3"}) {
        Tune(tune);
        UIHPGauge* gauge = Make(0, 100, 100);
        gauge->SetHp(10);
        // The sixth frame ends the delay and already brings the bar to its target, 404 * 10 / 100
        // = 40. The return to state 0 is checked one frame later.
        Step(6);
        EXPECT_EQ(WidthOf(kGaugeTrail1), 40u) << tune;
        Step();
        EXPECT_EQ(gauge->GetState(), 0) << tune;
    }
}

TEST_F(HpGaugeTest, ARiseGrowsBothBarsAndFlashesOnArrivalOnlyWhenTheFlashSlotIsFree) {
    UIHPGauge* gauge = Make(0, 100, 50);
    gauge->SetHp(52);  // 202 -> 210
    EXPECT_EQ(WidthOf(kGaugeFront1), 202u) << "a rise does not move the front bar at once";
    // Six frames of delay and two for the first pixel, after which both bars have moved together
    // from 202 to 203.
    Step(6 + 2);
    EXPECT_EQ(WidthOf(kGaugeFront1), 203u);
    EXPECT_EQ(WidthOf(kGaugeTrail1), 203u);
    EXPECT_FALSE(m_Slots.Slot(315).used);
    StepUntilIdle(kGaugeTrail1, 210, false);
    EXPECT_EQ(WidthOf(kGaugeFront1), 210u);
    ASSERT_TRUE(m_Slots.Slot(315).used);
    EXPECT_EQ(m_Slots.Slot(315).start, 45.0f);
    EXPECT_EQ(m_Slots.Slot(315).end, 89.0f);
    EXPECT_EQ(WidthOf(393575), 210u);
    // A second arrival while the flash still plays does not restart it.
    const float flashFrame = m_Slots.Slot(315).frame;
    gauge->SetHp(53);
    // The second rise is 4 pixels, about 14 frames with its delay, so it arrives while the flash
    // is still running. The flash keeps the width 210 it was created with.
    StepUntilIdle(kGaugeTrail1, 214, false);
    EXPECT_EQ(m_Slots.Calls("create 315").size(), 1u);
    EXPECT_GT(m_Slots.Slot(315).frame, flashFrame);
    EXPECT_EQ(WidthOf(393575), 210u);
}

TEST_F(HpGaugeTest, ABossGaugeFillsFromEmptyWithoutDelayThreePixelsAStep) {
    // Both values lose their fraction, so the gauge works with 100 and 10.
    m_Gauge.reset(NewUIHPGauge(100.9f, 10.7f));  // no gauge before
    UIHPGauge* boss = m_Gauge.get();
    EXPECT_EQ(boss->GetKind(), 2);
    EXPECT_EQ(boss->GetTargetWidth(), 95) << "10 of 100: 67 + 28";
    EXPECT_EQ(boss->GetState(), 2);
    EXPECT_EQ(WidthOf(kGaugeBossFront), 28u);
    Step(2);
    EXPECT_EQ(WidthOf(kGaugeBossFront), 31u);
    EXPECT_EQ(WidthOf(kGaugeBossTrail), 31u);
    Step(2);
    EXPECT_EQ(WidthOf(kGaugeBossTrail), 34u);
    // The way from 28 to 95 is 67 pixels: 22 steps of 3 and a last one cut to 1. State 3 must not
    // appear, since a boss gauge fills without the delay.
    for (int32_t i = 0; i < 200 && boss->GetState() != 0; ++i) {
        EXPECT_NE(boss->GetState(), 3);
        Step();
    }
    EXPECT_EQ(boss->GetState(), 0);
    EXPECT_EQ(WidthOf(kGaugeBossTrail), 95u);
    // The searched text also fits slot 315, so a flash would add a fourth entry to the three slots
    // the gauge creates itself.
    EXPECT_TRUE(m_Slots.Calls("create 31").size() == 3u) << "no flash for a boss";
}

TEST_F(HpGaugeTest, SetHpAndResetHpHaveTheirMinima) {
    struct Case {
        int32_t kind;
        bool reset;
        uint32_t value, shown, width;
    };
    // For player gauges SetHp() does not go below 2 and ResetHp() not below 1, which gives widths
    // of 8 and 4. A boss gauge may reach 0. Values above the maximum are cut to it, so 250 shows
    // as 100.
    const Case cases[] = {
        {0, false, 0, 2, 8}, {0, false, 1, 2, 8}, {0, true, 0, 1, 4},     {1, true, 0, 1, 4},
        {2, false, 0, 0, 28}, {2, true, 0, 0, 28}, {0, false, 250, 100, 404}, {2, true, 250, 100, 698},
    };
    for (const Case& c : cases) {
        UIHPGauge* gauge = Make(c.kind, 100, 100);
        if (c.reset)
            gauge->ResetHp(c.value);
        else
            gauge->SetHp(c.value);
        EXPECT_EQ(gauge->GetShownHp(), c.shown) << c.kind << " " << c.reset << " " << c.value;
        EXPECT_EQ(gauge->GetTargetWidth(), static_cast<int32_t>(c.width)) << c.kind << " " << c.value;
    }
}

TEST_F(HpGaugeTest, ASecondSetHpKeepsTheDelayButOneDuringTheStepsReturnsToIt) {
    UIHPGauge* gauge = Make(0, 100, 100);
    gauge->SetHp(80);
    Step(3);
    gauge->SetHp(60);
    // These two frames make five since the first SetHp(), and the sixth ends the delay. Had the
    // second call restarted it, the gauge would still be in state 3 after that.
    Step(2);
    EXPECT_EQ(gauge->GetState(), 3);
    Step();
    EXPECT_EQ(gauge->GetState(), 2) << "the first delay ran on";
    Step(4);
    // The trailing bar must still be on its way here, or the next call would not test an
    // interruption of the steps.
    ASSERT_EQ(gauge->GetState(), 2);
    gauge->SetHp(40);
    EXPECT_EQ(gauge->GetState(), 3);
    Step(5);
    EXPECT_EQ(gauge->GetState(), 3) << "a new delay of 6";
    Step();
    EXPECT_EQ(gauge->GetState(), 2);
}

TEST_F(HpGaugeTest, StatesFourAndFiveShowHideAndResynchronise) {
    UIHPGauge* gauge = Make(0, 100, 100);
    gauge->SetState(5);
    // The slots go as soon as state 5 is set; the following frame then moves the gauge to state 1.
    for (int32_t slot = 299; slot <= 306; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    Step();
    EXPECT_EQ(gauge->GetState(), 1);
    // The life is changed while the gauge is away, so the widths below show that coming back reads
    // the current life: 404 * 25 / 100 = 101. Both bars take it at once, without delay or steps.
    m_Life.life[0] = 25;
    gauge->SetState(4);
    for (int32_t slot = 299; slot <= 306; ++slot) {
        EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
        EXPECT_EQ(m_Slots.Slot(slot).end, 110.0f) << slot;
    }
    gauge->Main();
    EXPECT_EQ(gauge->GetState(), 0);
    EXPECT_EQ(WidthOf(kGaugeFront1), 101u);
    EXPECT_EQ(WidthOf(kGaugeTrail1), 101u);

    UIHPGauge* boss = Make(2, 100, 100);
    boss->SetState(5);
    EXPECT_TRUE(m_Slots.Slot(317).used) << "a boss keeps its slots";
    // This frame lets state 5 pass on before the gauge is asked to show itself again.
    boss->Main();
    boss->SetState(4);
    EXPECT_EQ(m_Slots.Slot(317).end, 35.0f);
}

TEST_F(HpGaugeTest, SetStateToTheCurrentStateDoesNothing) {
    UIHPGauge* gauge = Make(0, 100, 100);
    gauge->SetState(5);
    m_Slots.ClearLog();
    gauge->SetState(5);
    EXPECT_TRUE(m_Slots.Log().empty());
    // A frame is run so that state 5 is left before state 4 is set.
    gauge->Main();
    gauge->SetState(4);
    m_Slots.ClearLog();
    gauge->SetState(4);
    EXPECT_TRUE(m_Slots.Log().empty());
    gauge->SetHp(50);
    gauge->Main();
    gauge->SetState(3);
    // With the single Main() above, these five frames make up the delay of 6. A restarted delay
    // would leave the gauge in state 3.
    Step(5);
    EXPECT_EQ(gauge->GetState(), 2) << "the delay was not restarted";
}

TEST_F(HpGaugeTest, TheWeaponIconFollowsTheTypeAndChangesOnlyOnChange) {
    const uint32_t icons[9] = {1444710, 1444713, 1444711, 1444711, 1444714, 1444715, 1444712, 1444711, 1444710};
    UIHPGauge* gauge = Make(1, 100, 100);
    EXPECT_EQ(m_Slots.SpriteImage(393795), icons[4]);
    // A new gauge already shows the icon of type 4, so that type comes last; at the start it would
    // count as no change. Types 2, 3 and 7 share one image.
    for (int32_t type : {0, 1, 2, 3, 5, 6, 7, 8, 4}) {
        m_Slots.ClearLog();
        gauge->SetWeaponIcon(type);
        EXPECT_EQ(m_Slots.SpriteImage(393795), icons[type]) << type;
        EXPECT_EQ(m_Slots.Slot(309).start, 60.0f) << type;
        EXPECT_EQ(m_Slots.Slot(309).end, 110.0f) << type;
        m_Slots.ClearLog();
        gauge->SetWeaponIcon(type);
        EXPECT_TRUE(m_Slots.Log().empty()) << "unchanged type " << type;
    }
}

TEST_F(HpGaugeTest, TheTimerShowsDigitsBlinksAndWarnsTheReticle) {
    // The reticle has to exist before the timer is set, because the gauge's warning is read from
    // it.
    UIMgr_CreateShootPoint(0);
    UIShootPoint* reticle = m_Mgr->GetShootPoint(0);
    ASSERT_NE(reticle, nullptr);
    UIHPGauge* gauge = Make(0, 100, 100);
    struct Case {
        int32_t frames;
        uint32_t digits[4];  // hundredths, tenths, seconds, tens
        bool red, loop;
        float start, end;
        int32_t warning;
    };
    // 601 frames: 10016 ms, steady; 600: 10000 ms, slow blink; 180: 3000 ms, fast blink.
    const Case cases[] = {
        {601, {1, 0, 0, 1}, false, false, 0, 110, 0},
        {600, {0, 0, 0, 1}, false, true, 110, 170, 0},
        {599, {8, 9, 9, 0}, false, true, 110, 170, 0},
        {180, {0, 0, 3, 0}, true, true, 170, 230, 1},
        {90, {0, 5, 1, 0}, true, true, 170, 230, 1},
        {601, {1, 0, 0, 1}, false, false, 110, 110, 0},
    };
    for (const Case& c : cases) {
        gauge->SetWeaponTimer(c.frames);
        const uint32_t sprites[4] = {393784, 393785, 393787, 393788};
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(m_Slots.SpriteImage(sprites[i]), 1444662 + c.digits[i]) << c.frames << " digit " << i;
        EXPECT_EQ(m_Slots.Slot(302).colour[1], c.red ? 0.0f : 1.0f) << c.frames;
        EXPECT_EQ(m_Slots.Slot(306).colour[0], 1.0f) << c.frames;
        EXPECT_EQ((m_Slots.Slot(301).flags & ui::kSlotLoop) != 0, c.loop) << c.frames;
        EXPECT_EQ(m_Slots.Slot(301).start, c.start) << c.frames;
        EXPECT_EQ(m_Slots.Slot(301).end, c.end) << c.frames;
        EXPECT_EQ(reticle->GetWarning(), c.warning) << c.frames;
    }
    m_Slots.ClearLog();
    // A negative count leaves every slot as it was.
    gauge->SetWeaponTimer(-1);
    EXPECT_TRUE(m_Slots.Log().empty());
}

TEST_F(HpGaugeTest, DrawHidesTheGaugeInStateOneAtPauseTwoOrWithItsFlagOff) {
    struct Case {
        const char* name;
        int32_t state;
        uint16_t pause;
        bool flag;
        bool timer;
        bool shown;
    };
    // Pause level 3 still shows the gauge although level 2 hides it, so the rule is a match on 2
    // and not a threshold.
    const Case cases[] = {
        {"shown", 0, 0, true, false, true}, {"state 1", 1, 0, true, false, false},
        {"pause 2", 0, 2, true, false, false}, {"pause 3", 0, 3, true, false, true},
        {"flag off", 0, 0, false, false, false}, {"timer", 0, 0, true, true, true},
    };
    for (const Case& c : cases) {
        UIHPGauge* gauge = Make(0, 100, 100);
        if (c.state == 1) {
            gauge->SetState(5);
            gauge->Main();
            // State 5 released these slots. They are created again by hand, because a slot that is
            // not in use would count as invisible whatever Draw() does.
            for (int32_t slot = 299; slot <= 301; ++slot) ui::CreateStopSlot(slot, 7);
        }
        gauge->m_ShowWeaponTimer = c.timer ? 1 : 0;
        SetPauseLevel(c.pause);
        if (c.flag)
            UIMgr_EnableDisp(4);
        else
            UIMgr_DisableDisp(4);
        gauge->Draw();
        for (int32_t slot = 299; slot <= 301; ++slot) EXPECT_EQ(Visible(slot), c.shown) << c.name << " " << slot;
        // The timer slot needs both conditions: the gauge is shown and its timer flag is set.
        EXPECT_EQ(Visible(304), c.shown && c.timer) << c.name;
        // The gauge made after the loop needs an unpaused game and starts from a set display flag.
        SetPauseLevel(0);
        UIMgr_EnableDisp(4);
    }
    // With the flag off the bars keep animating.
    UIHPGauge* gauge = Make(0, 100, 100);
    UIMgr_DisableDisp(4);
    gauge->SetHp(90);
    // Ten frames outlast the delay of 6, so the trailing bar has begun to shrink by then.
    Step(10);
    EXPECT_TRUE(m_Slots.Slot(299).hidden);
    EXPECT_LT(WidthOf(kGaugeTrail1), 404u);
}

}  // namespace
