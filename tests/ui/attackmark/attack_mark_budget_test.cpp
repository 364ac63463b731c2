// Time budget, state machines and colour phases of the attack-mark widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/attackmark/attack_mark_fixture.h"
#include "game/script_globals.h"
#include "ui/ui_mgr_entries.h"

using namespace uitest;

namespace {

// Compares red, green and blue only; alpha is checked by itself where a test needs it.
void ExpectColour(const float* got, const UIAttackMarkColour& want, const std::string& label) {
    EXPECT_NEAR(got[0], want.r, 1e-5f) << label;
    EXPECT_NEAR(got[1], want.g, 1e-5f) << label;
    EXPECT_NEAR(got[2], want.b, 1e-5f) << label;
}

constexpr UIAttackMarkColour kHalf{1.0f, 0.5f, 0.0f, 1.0f};
constexpr UIAttackMarkColour kBlue{0.0f, 0.0f, 1.0f, 1.0f};

int32_t TwinkleCount(const std::vector<std::pair<int32_t, float>>& cues) {
    return static_cast<int32_t>(std::count_if(cues.begin(), cues.end(), [](const std::pair<int32_t, float>& cue) {
        return cue.first == SND_SE_SYSTEM_MARK_TWINKLE;
    }));
}

}  // namespace

// The fade-in frames are set to 28, twice the fixture's 14, so an appear lasts twice its own
// length. For one gauge that is 2 * 14 = 28 frames, leaving 300 - 28 - 10 = 262 to run; for the
// flash it is 2 * 30 = 60, leaving 230.
TEST_F(AttackMarkTest, TheBudgetFollowsTheAppearEndOfEachMember) {
    SetTuning("ATTACK_MARK_FADE_IN_FRAME", 28.0);
    struct Case {
        const char* name;
        int32_t count;
        bool gauge;
        float appearEnd;
    };
    for (const Case& c : {Case{"guage one", 1, true, 14.0f}, Case{"guage two", 2, true, 17.0f},
                          Case{"guage three", 3, true, 20.0f}, Case{"flash two", 2, false, 30.0f}}) {
        AttackMarkUpdater* mark = Mark(300.0f);
        if (c.gauge) {
            UIMgr_CreateAttackMarkGauge(mark, c.count);
        } else {
            UIMgr_CreateAttackMarkFlash(mark, c.count);
        }
        // Widgets of the earlier cases stay in the list, so the one wanted is found by its
        // updater, not by position.
        UIAttackMarkBase* widget = nullptr;
        for (UIAttackMarkBase* w : m_Mgr->GetAttackMarks()) {
            if (w->GetUpdater() == mark) widget = w;
        }
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_FLOAT_EQ(widget->GetFadeInDuration(), 2.0f * c.appearEnd) << c.name;
        EXPECT_FLOAT_EQ(widget->GetRunningTime(), 300.0f - 2.0f * c.appearEnd - 10.0f) << c.name;
        const RecordedSlot& ring0 = Slot(widget->GetSlot(MARK_RING0));
        EXPECT_FLOAT_EQ(ring0.start, 0.0f) << c.name;
        if (c.gauge) {
            EXPECT_FLOAT_EQ(ring0.end, c.appearEnd) << c.name;
            // For one gauge, 14 ring frames spread over 28 frames of time: 14 / 28 = 0.5.
            EXPECT_FLOAT_EQ(ring0.speed, 0.5f) << c.name;
            EXPECT_FLOAT_EQ(Slot(widget->GetSlot(MARK_TIME_BAR)).colour[3], 0.9f) << c.name;
        } else {
            // Flash rings play up to the fade-in duration at normal speed.
            EXPECT_FLOAT_EQ(ring0.end, 2.0f * c.appearEnd) << c.name;
            EXPECT_FLOAT_EQ(ring0.speed, 1.0f) << c.name;
        }
    }
}

// The limit of 100 splits into 14 frames of appear, 76 of running and 10 of time-out. RUNNING is
// first seen on frame 15, one after the appear.
TEST_F(AttackMarkTest, GuageRunsAppearRunTimeOutAndReportsTimeUpOnce) {
    AttackMarkUpdater* mark = Mark(100.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 1);
    ASSERT_NE(widget, nullptr);
    const int32_t ring0 = widget->GetSlot(MARK_RING0);
    const int32_t bar = widget->GetSlot(MARK_TIME_BAR);
    EXPECT_EQ(FramesUntilState(widget, ATTACK_MARK_UI_RUNNING), 15);
    EXPECT_EQ(mark->m_Running, 1);
    EXPECT_EQ(FramesUntilState(widget, ATTACK_MARK_UI_TIMED_OUT), 76);
    EXPECT_FLOAT_EQ(Slot(ring0).start, 140.0f);
    EXPECT_FLOAT_EQ(Slot(ring0).end, 147.0f);
    // The bar gives up its slot on entering the time-out, while the ring keeps its own until the
    // widget is deleted.
    EXPECT_FALSE(Slot(bar).used);
    // Nine frames leave the widget in place with no time-up; the tenth both removes it and raises
    // the signal. The updater outlives the widget, so it can still be read.
    Frames(9);
    ASSERT_EQ(m_Mgr->GetAttackMarks().size(), 1u);
    EXPECT_EQ(mark->m_TimeUp, 0);
    Frame();
    EXPECT_TRUE(m_Mgr->GetAttackMarks().empty());
    EXPECT_EQ(mark->m_TimeUp, 1);
    EXPECT_EQ(m_Listener.timeUps, 1);
    EXPECT_FALSE(Slot(ring0).used);
}

// The appear takes 30 of the 120 frames, which leaves 120 - 30 - 10 = 80 to run.
TEST_F(AttackMarkTest, FlashRunsTheSameBudgetOnItsThirtyFrameAppear) {
    AttackMarkUpdater* mark = Mark(120.0f);
    UIMgr_CreateAttackMarkFlash(mark, 1);
    UIAttackMarkBase* widget = m_Mgr->GetAttackMarks().front();
    EXPECT_EQ(FramesUntilState(widget, ATTACK_MARK_UI_RUNNING), 31);
    EXPECT_EQ(FramesUntilState(widget, ATTACK_MARK_UI_TIMED_OUT), 80);
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetAttackMarks().empty(); }), 10);
    EXPECT_EQ(m_Listener.timeUps, 1);
}

// An offset of 40 counts as time already gone: the sort key falls from 300 to 260, and the bar
// starts further along, at 40 * 120 / 186 + 19 = 44.8, with its end still at 139.
TEST_F(AttackMarkTest, TheStartOffsetShortensTheTimeAndMovesTheTimeBar) {
    SetTuning("EX_PARAM_NUM", 1.0);
    SetTuning("EX_PARAM1", 40.0);
    AttackMarkUpdater* mark = Mark(300.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 1);
    EXPECT_FLOAT_EQ(widget->GetStartOffset(), 40.0f);
    EXPECT_FLOAT_EQ(widget->GetSortKey(), 260.0f);
    const int32_t bar = widget->GetSlot(MARK_TIME_BAR);
    ASSERT_EQ(FramesUntilState(widget, ATTACK_MARK_UI_RUNNING), 15);
    // green = 276 - 60 - 30 = 186 frames of bar over 120 bar frames.
    EXPECT_NEAR(Slot(bar).speed, 120.0f / 186.0f, 1e-6f);
    EXPECT_NEAR(Slot(bar).start, 40.0f * 120.0f / 186.0f + 19.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Slot(bar).end, 139.0f);
    EXPECT_EQ(FramesUntil([&] { return mark->m_TimeUp != 0; }), 246);  // 260 frames in all

    // An offset past the appear: the absolute expiry finishes the widget while it appears.
    SetTuning("EX_PARAM1", 295.0);
    AttackMarkUpdater* late = Mark(300.0f);
    UIAttackMarkBase* early = UIMgr_CreateAttackMarkGauge(late, 1);
    // 300 - 295 leaves 5 frames, fewer than the 14 of the appear. The frame after these five
    // deletes the widget, so from there on only the updater may be read.
    Frames(5);
    EXPECT_EQ(early->GetState(), ATTACK_MARK_UI_APPEARING);
    EXPECT_EQ(late->m_TimeUp, 0);
    Frame();  // deletes it
    EXPECT_EQ(late->m_TimeUp, 1);
    EXPECT_TRUE(m_Mgr->GetAttackMarks().empty());
}

// No green part is left for the bar to run down, so its start and end meet at its last frame, 139.
TEST_F(AttackMarkTest, ATimeShorterThanTheWarningsEmptiesTheBarAtOnce) {
    AttackMarkUpdater* mark = Mark(100.0f);  // running 76 < flash 60 + red 30
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 1);
    ASSERT_EQ(FramesUntilState(widget, ATTACK_MARK_UI_RUNNING), 15);
    const RecordedSlot& bar = Slot(widget->GetSlot(MARK_TIME_BAR));
    EXPECT_FLOAT_EQ(bar.start, 139.0f);
    EXPECT_FLOAT_EQ(bar.end, 139.0f);
    // Remaining 76 is inside the two-frame blink: red, and the bar takes it.
    const UIAttackMarkColour colour = widget->GetCurrentColour();
    const float values[3] = {colour.r, colour.g, colour.b};
    ExpectColour(values, kAttackMarkRed, "current");
    ExpectColour(bar.colour, kAttackMarkRed, "bar");
    EXPECT_FLOAT_EQ(bar.colour[3], 0.9f);
}

// Feeds times straight into the colour function through the probe, with no frames run. In the
// blinks 87 lies 3 frames below 90 and 114 lies 6 below 120, and both give the half colour: the
// slower blink takes twice as long per step. At 150 the blend from blue to yellow is (200 - 150) /
// (200 - 130) = 5/7, or 0.714. A green time of 0 or less gives plain blue.
TEST_F(AttackMarkTest, GaugeColourPhasesByRemainingTime) {
    AttackMarkUpdater* mark = Mark(600.0f);
    GuageProbe probe(mark);
    struct Case {
        float remaining;
        float green;
        UIAttackMarkColour want;
    };
    // Red 30, flash 60, green 120: solid red up to 30, two-frame blink to 90, four-frame blink to
    // 120, then blue blended to yellow.
    const Case cases[] = {
        {10.0f, 120.0f, kAttackMarkRed},     {90.0f, 120.0f, kAttackMarkRed},
        {87.0f, 120.0f, kHalf},              {85.0f, 120.0f, kAttackMarkYellow},
        {119.0f, 120.0f, kAttackMarkRed},    {114.0f, 120.0f, kHalf},
        {110.0f, 120.0f, kAttackMarkYellow}, {200.0f, 120.0f, kBlue},
        {150.0f, 120.0f, UIAttackMarkColour{0.71428573f, 0.71428573f, 0.2857143f, 1.0f}},
        {130.0f, 120.0f, kAttackMarkYellow}, {500.0f, 0.0f, kBlue},
        {500.0f, -5.0f, kBlue},
    };
    for (const Case& c : cases) {
        probe.UpdateGaugeColour(c.remaining, c.green, 30.0f, 60.0f);
        const UIAttackMarkColour got = probe.GetCurrentColour();
        const float values[3] = {got.r, got.g, got.b};
        ExpectColour(values, c.want, "remaining " + std::to_string(c.remaining) + " green " + std::to_string(c.green));
    }
}

// Counted from the end of the appear at 30, timer 36 is 6 frames in, the middle of a twelve-frame
// cycle. Timer 351 is 321 in, and 321 mod 6 = 3 is the middle of a six-frame one, so both show the
// half colour. Timer 363 would be the middle again, but the last 30 frames before 30 + 360 = 390
// are solid red.
TEST_F(AttackMarkTest, FlashCyclesEveryTwelveFramesThenSixThenStaysRed) {
    AttackMarkUpdater* mark = Mark(400.0f);  // fade-in 30, running 360, red 30
    UIMgr_CreateAttackMarkFlash(mark, 1);
    UIAttackMarkBase* widget = m_Mgr->GetAttackMarks().front();
    const int32_t ring0 = widget->GetSlot(MARK_RING0);
    struct Case {
        int32_t stateTimer;
        UIAttackMarkColour want;
    };
    const Case cases[] = {
        {30, kAttackMarkRed},     {36, kHalf},           {38, kAttackMarkYellow}, {42, kAttackMarkRed},
        {341, kAttackMarkYellow}, {351, kHalf},          {352, kAttackMarkYellow}, {354, kAttackMarkRed},
        {363, kAttackMarkRed},
    };
    int32_t frames = 0;
    for (const Case& c : cases) {
        // The state timer reads n after n + 1 frames. Only the difference from the last case is
        // run, 31 frames and then 6, so the cases must stay in rising order.
        Frames(c.stateTimer + 1 - frames);
        frames = c.stateTimer + 1;
        ExpectColour(Slot(ring0).colour, c.want, "state timer " + std::to_string(c.stateTimer));
    }
}

TEST_F(AttackMarkTest, ABeatSoundsOnlyOnTheFrontWidgetAndNotOnItsFirstChange) {
    AttackMarkUpdater* mark = Mark(600.0f);
    GuageProbe probe(mark);
    int32_t counter = -1;
    int32_t mute = 1;
    m_Cues.cues.clear();
    // The counter follows the value in steps of 12, ending at 24 / 12 = 2. It moves on a silent
    // widget too, but mute stays 1.
    for (float v : {0.0f, 5.0f, 12.0f, 13.0f, 24.0f}) probe.BeatCheck(v, 12.0f, &counter, &mute);
    EXPECT_EQ(TwinkleCount(m_Cues.cues), 0) << "a widget that is not in front stays silent";
    EXPECT_EQ(mute, 1);
    EXPECT_EQ(counter, 2);

    probe.SetFrontWeight(1.0f);
    // The counter goes back to -1, while mute is still 1 from the silent run. The change from -1
    // to 0 therefore makes no sound, and cues come at 12 and 24.
    counter = -1;
    const struct {
        float value;
        int32_t cues;
    } steps[] = {{0.0f, 0}, {5.0f, 0}, {12.0f, 1}, {13.0f, 1}, {24.0f, 2}};
    for (const auto& step : steps) {
        probe.BeatCheck(step.value, 12.0f, &counter, &mute);
        EXPECT_EQ(TwinkleCount(m_Cues.cues), step.cues) << step.value;
    }
}

TEST_F(AttackMarkTest, OnlyTheMostUrgentOfTwoWidgetsBeeps) {
    UIMgr_CreateAttackMarkGauge(Mark(200.0f), 1);
    m_Cues.cues.clear();
    Frames(200);
    const int32_t alone = TwinkleCount(m_Cues.cues);
    // With no beep in the lone run, the equality at the end would prove nothing.
    ASSERT_GT(alone, 0);
    m_Mgr->ClearAll();

    UIMgr_CreateAttackMarkGauge(Mark(300.0f), 1);
    UIMgr_CreateAttackMarkGauge(Mark(200.0f), 1);
    ASSERT_EQ(m_Mgr->GetAttackMarks().size(), 2u);
    // The widget made second comes first: the smallest key, the least time left, stands in front
    // and has weight 1.
    EXPECT_FLOAT_EQ(m_Mgr->GetAttackMarks()[0]->GetSortKey(), 200.0f);
    EXPECT_EQ(m_Mgr->GetAttackMarks()[0]->GetFrontWeight(), 1.0f);
    m_Cues.cues.clear();
    Frames(200);  // both are in their beep windows from frame 155
    EXPECT_EQ(TwinkleCount(m_Cues.cues), alone);
}
