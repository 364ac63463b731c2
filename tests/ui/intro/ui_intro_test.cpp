/*
 * Runs the lever, combo, snap and energy intros through creation, frames and destruction, first
 * directly and at the end through the manager. The constructor decides whether there is something
 * to show and applies the effects at once: slow motion, HUD flags, hold mode, slots and cues. An
 * intro with nothing to show is finished from the start. The destructor undoes what is still in
 * force. What has been shown is remembered outside the intro objects until a reset, so the order
 * of creation within a test decides which form appears.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "objects/attack_mark/attack_mark_clock.h"
#include "ui/event/event_fixture.h"
#include "ui/intro/ui_intro_state.h"
#include "ui/intro/ui_intros.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr.h"

namespace eventtest {
namespace {

using IntroPtr = std::unique_ptr<UIIntroBase>;

class IntroTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        // The pointer is not kept because the constructor is expected to publish itself as
        // g_CUIMgr, which the next line checks.
        new CUIMgr(m_Root);
        ASSERT_NE(g_CUIMgr, nullptr);
        UI_SetContinueTypeFlag(1);
    }
    void TearDown() override {
        // The continue flag is global and an intro sets it to 0, so it is put back even when a
        // test stops early.
        UI_SetContinueTypeFlag(1);
        EventTest::TearDown();
    }
    // Update, Draw and the slots' step; the frames run until the intro reports finished.
    int32_t RunOut(UIIntroBase& intro, int32_t limit = 2000) {
        // An intro that is finished at creation gives 0 frames. Reaching the limit gives the limit
        // itself, so a stuck intro fails the comparison with the expected count.
        int32_t frames = 0;
        while (intro.IsFinished() == 0 && frames < limit) {
            intro.Update();
            intro.Draw();
            m_Slots.Advance();
            ++frames;
        }
        return frames;
    }
    void Step(UIIntroBase& intro) {
        intro.Update();
        intro.Draw();
        m_Slots.Advance();
    }
    // Intros switch flags 7 and 2 together, so this is false as soon as one of them is off. A
    // plain false does not prove that both are.
    bool HudOn() const { return g_CUIMgr->IsDispEnabled(7) != 0 && g_CUIMgr->IsDispEnabled(2) != 0; }
};

TEST_F(IntroTest, SlowMotionHudHoldAndLookWhileShownAllRestoredAfter) {
    struct Case {
        const char* name;
        std::function<UIIntroBase*()> make;
        float speed;
    };
    const Case kCases[] = {
        {"lever", [] { return new UILeverGameIntro(300.0f); }, 0.01f},
        {"combo", [] { return new UIComboEventIntro(); }, 0.02f},
        {"snap", [] { return new UISnapIntro(300.0f); }, 0.02f},
        {"energy long form", [] { return new UIEnergyIntro(300.0f, 0); }, 0.02f},
    };
    // What was shown carries over between the cases, so each kind appears once. A second snap or
    // energy case here would meet the later behaviour instead.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GameSpeed = 0.5f;
        m_Players.log.clear();
        IntroPtr intro(c.make());
        ASSERT_EQ(intro->IsFinished(), 0);
        EXPECT_EQ(GameSpeed, c.speed);
        EXPECT_FALSE(HudOn());
        EXPECT_EQ(m_Players.log, (std::vector<std::string>{"hold 0"}));
        EXPECT_EQ(UI_GetContinueTypeFlag(), 0);
        EXPECT_TRUE(m_Slots.Slot(626).used);
        intro.reset();
        // The default speed comes back, not the one found at the start.
        EXPECT_EQ(GameSpeed, 1.0f);
        EXPECT_TRUE(HudOn());
        EXPECT_EQ(m_Players.log.back(), "release -1");
        EXPECT_EQ(UI_GetContinueTypeFlag(), 1);
        EXPECT_FALSE(m_Slots.Slot(626).used);
        EXPECT_EQ(m_Host.lamps.back(), 8);
    }
}

TEST_F(IntroTest, HoldModeOnAtTheStartStaysOn) {
    m_Players.hold = true;
    IntroPtr intro(new UILeverGameIntro(300.0f));
    intro.reset();
    // There is no "release -1" after the hold: an intro releases hold mode only if it was off when
    // the intro began.
    EXPECT_EQ(m_Players.log, (std::vector<std::string>{"hold 0"}));
}

TEST_F(IntroTest, LeverIntroFirstAndLaterForms) {
    struct Case {
        int32_t slot;
        int32_t frames;
        std::vector<int32_t> cues;
    };
    // The first lever intro of a game uses slot 362 and takes 513 frames; later ones use 363, take
    // 331 and play the middle cue once less.
    const Case kCases[] = {
        {362, 513, {0xA005A, 0xA005D, 0xA005D, 0xA005C}},
        {363, 331, {0xA005B, 0xA005D, 0xA005C}},
        {363, 331, {0xA005B, 0xA005D, 0xA005C}},
    };
    // 600 frames are more than either form needs, so the slot's range cannot cut the run short.
    m_Slots.SetSceneRange(362, 0.0f, 600.0f);
    m_Slots.SetSceneRange(363, 0.0f, 600.0f);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.slot);
        m_Cues.cues.clear();
        m_Host.lamps.clear();
        IntroPtr intro(new UILeverGameIntro(100.0f));
        EXPECT_EQ(intro->GetIntroType(), 1);
        EXPECT_TRUE(m_Slots.Slot(c.slot).used);
        EXPECT_EQ(RunOut(*intro), c.frames);
        EXPECT_EQ(m_Cues.Ids(), c.cues);
        // Destroyed before the lamps are compared, since lamp 8 comes from the destructor and 23
        // from the intro itself.
        intro.reset();
        EXPECT_FALSE(m_Slots.Slot(c.slot).used);
        EXPECT_EQ(m_Host.lamps, (std::vector<int32_t>{23, 8}));
    }
    // A new game starts with the first form again.
    UIScreens_ResetValues();
    IntroPtr again(new UILeverGameIntro(100.0f));
    EXPECT_TRUE(m_Slots.Slot(362).used);
}

TEST_F(IntroTest, ShockWaveFormNeedsTheBossDamageRequestAndShowsOnce) {
    IntroPtr unrequested(new UIEnergyIntro(300.0f, 1));
    EXPECT_EQ(unrequested->IsFinished(), 1);
    unrequested.reset();
    // A creation that was refused does not use up the form: the state is still 0 and can be armed
    // afterwards.
    EXPECT_EQ(UIIntro_State().shockWaveState, 0);

    EnergyIntro_ArmDamagedByBoss();
    EXPECT_EQ(UIIntro_State().shockWaveState, 1);
    GameSpeed = 0.5f;
    IntroPtr shown(new UIEnergyIntro(300.0f, 1));
    EXPECT_EQ(shown->IsFinished(), 0);
    EXPECT_EQ(UIIntro_State().shockWaveState, 2);
    // The short form plays just the second half of slot 126 and leaves out slot 626, the one the
    // slow-motion forms use.
    EXPECT_EQ(m_Slots.Slot(126).start, 300.0f);
    EXPECT_EQ(m_Slots.Slot(126).end, 599.0f);
    EXPECT_FALSE(m_Slots.Slot(626).used);
    shown.reset();
    EXPECT_EQ(GameSpeed, 0.5f);  // the short form leaves the speed alone

    UI_RequestShockWaveIntro();
    // State 2 is final until a reset. A new request does not take it back to 1, so the next
    // creation is refused.
    EXPECT_EQ(UIIntro_State().shockWaveState, 2);
    IntroPtr again(new UIEnergyIntro(300.0f, 1));
    EXPECT_EQ(again->IsFinished(), 1);
}

TEST_F(IntroTest, EnergyIntroLongFormOnceThenShortThenNothing) {
    IntroPtr first(new UIEnergyIntro(300.0f, 0));
    EXPECT_EQ(first->IsFinished(), 0);
    for (const int32_t slot : {125, 126, 127}) EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
    EXPECT_EQ(m_Weapons.introFlags, (std::vector<int32_t>{1}));
    EXPECT_EQ(m_Cues.Ids(), (std::vector<int32_t>{0xA0078}));
    EXPECT_EQ(m_Host.lamps, (std::vector<int32_t>{28}));
    EXPECT_EQ(UIIntro_State().energyIntroActive, 1);
    first.reset();
    EXPECT_EQ(UIIntro_State().energyIntroActive, 0);

    // A speed that is neither the default nor a slow-motion value shows that the short form
    // neither slows the game nor restores a speed at its end.
    GameSpeed = 0.5f;
    IntroPtr second(new UIEnergyIntro(300.0f, 0));
    EXPECT_EQ(second->IsFinished(), 0);
    EXPECT_FALSE(m_Slots.Slot(125).used);
    EXPECT_EQ(m_Slots.Slot(126).start, 300.0f);
    EXPECT_EQ(GameSpeed, 0.5f);
    second.reset();
    EXPECT_EQ(GameSpeed, 0.5f);

    IntroPtr third(new UIEnergyIntro(300.0f, 0));
    EXPECT_EQ(third->IsFinished(), 1);
    // The count stops at the two intros that were shown; the refused third does not raise it.
    EXPECT_EQ(UIIntro_State().energyIntroCount, 2);
}

TEST_F(IntroTest, EnergyIntroOnStageTwoShowsOnlyTheFirstRequest) {
    m_Game.stage = 2;
    m_Game.chapter = 1;
    IntroPtr first(new UIEnergyIntro(300.0f, 0));
    EXPECT_EQ(first->IsFinished(), 0);
    EXPECT_TRUE(m_Slots.Slot(125).used);
    // On stage 2 the long form appears without telling the weapons, whereas the test above expects
    // one call with 1.
    EXPECT_TRUE(m_Weapons.introFlags.empty());
    first.reset();
    IntroPtr second(new UIEnergyIntro(300.0f, 0));
    // There is no short form as a second showing here: on this stage one request is answered and
    // the next is finished at once.
    EXPECT_EQ(second->IsFinished(), 1);
    // Long form seen earlier in the game: the first stage-two request shows the short form.
    UIIntro_ResetValues();
    UIIntro_State().energyLongFormShown = 1;
    GameSpeed = 0.5f;
    IntroPtr shortForm(new UIEnergyIntro(300.0f, 0));
    EXPECT_EQ(shortForm->IsFinished(), 0);
    EXPECT_FALSE(m_Slots.Slot(125).used);
    EXPECT_EQ(GameSpeed, 0.5f);
}

TEST_F(IntroTest, EnergyIntroSwitchesTheAttackMarkClockAndReleasesAtFrame300) {
    m_Slots.SetSceneRange(126, 0.0f, 700.0f);
    IntroPtr intro(new UIEnergyIntro(5000.0f, 0));
    Step(*intro);
    // While time is slowed the attack marks run on the other clock. The switch back must come
    // together with the normal speed at frame 300.
    EXPECT_EQ(AttackMark_GetClock(), SpeederGS::Instance());
    EXPECT_EQ(GameSpeed, 0.02f);
    while (m_Slots.Slot(126).frame < 300.0f) Step(*intro);
    m_Players.log.clear();
    // The loop stops when the slot has reached 300, but Update has not seen that yet. This step is
    // the one that releases the game.
    Step(*intro);
    EXPECT_EQ(AttackMark_GetClock(), SpeederNOGS::GetInstance());
    EXPECT_EQ(GameSpeed, 1.0f);  // the speed found at the start
    EXPECT_TRUE(HudOn());
    EXPECT_EQ(m_Players.log, (std::vector<std::string>{"release -1"}));
    Step(*intro);
    // The release happens once. A further step past frame 300 must not log a second one.
    EXPECT_EQ(m_Players.log.size(), 1u);
    // 300 steps to the release, 2 more above and these 298 make 600, so the intro ends there
    // although the slot's range goes on to 700.
    EXPECT_EQ(RunOut(*intro), 298);
    // Outside a stage the panel slots stay hidden.
    m_Game.state = 3;
    intro->Draw();
    EXPECT_TRUE(m_Slots.Slot(125).hidden);
}

TEST_F(IntroTest, SnapIntroShowsOncePerGame) {
    IntroPtr first(new UISnapIntro(300.0f));
    EXPECT_EQ(first->IsFinished(), 0);
    EXPECT_EQ(first->GetIntroType(), 2);
    EXPECT_TRUE(m_Slots.Slot(128).used);
    EXPECT_EQ(m_Cues.Ids(), (std::vector<int32_t>{0xA006E}));
    // Draw decides visibility afresh from the game state, so the slot hides outside play and comes
    // back when state 7 returns.
    m_Game.state = 3;
    first->Draw();
    EXPECT_TRUE(m_Slots.Slot(128).hidden);
    m_Game.state = 7;
    first->Draw();
    EXPECT_FALSE(m_Slots.Slot(128).hidden);
    first.reset();
    IntroPtr second(new UISnapIntro(300.0f));
    EXPECT_EQ(second->IsFinished(), 1);
    second.reset();
    UIScreens_ResetValues();
    IntroPtr afterReset(new UISnapIntro(300.0f));
    EXPECT_EQ(afterReset->IsFinished(), 0);
}

TEST_F(IntroTest, ComboIntroShowsItsCountdownFromFrame55To235) {
    m_Slots.SetSceneRange(666, 0.0f, 300.0f);
    IntroPtr intro(new UIComboEventIntro());
    EXPECT_EQ(intro->GetIntroType(), 3);
    EXPECT_EQ(m_Cues.cues, (std::vector<std::pair<int32_t, float>>{{0xA0062, 1.25f}}));
    struct At {
        float frame;
        bool shown;
        uint32_t seconds;
        uint32_t tenths;
        float x;
    };
    // The digits fit a count from 10.0 that loses a second every 30 frames. Frame 155 is 100
    // frames in: 10 - 3.33 is 6.67, cut to 6.6. Frame 234 gives 4.03, cut to 4.0. At frame 55 the
    // seconds digit is the 0 of 10, and x moves to -16 once one digit is enough. Keep the frames
    // rising, since the slot is only moved forward.
    const At kAt[] = {{54, false, 0, 0, 0},
                      {55, true, 0, 0, 0.0f},
                      {155, true, 6, 6, -16.0f},
                      {234, true, 4, 0, -16.0f},
                      {235, false, 0, 0, 0}};
    for (const At& at : kAt) {
        SCOPED_TRACE(at.frame);
        while (m_Slots.Slot(666).frame < at.frame) m_Slots.Advance();
        intro->Draw();
        EXPECT_EQ(m_Slots.Slot(667).used, at.shown);
        // Outside the countdown the slots are released, so their sprites and position have no
        // meaning to check.
        if (!at.shown) continue;
        EXPECT_EQ(m_Slots.SpriteImage(656921), 1313568u + at.seconds);
        EXPECT_EQ(m_Slots.SpriteImage(656923), 1313568u + at.tenths);
        EXPECT_EQ(m_Slots.SpriteImage(656925), 1313556u);
        EXPECT_EQ(m_Slots.Slot(671).position[0], at.x);
    }
    intro.reset();
    for (int32_t slot = 666; slot <= 672; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
}

TEST_F(IntroTest, EveryIntroPlaysLampEightWhenItGoesEvenIfNeverShown) {
    // With the snap intro marked as shown and the shock wave form not requested, two of the five
    // are refused at creation. Their destructors must still play lamp 8.
    UIIntro_State().snapIntroShown = 1;
    const std::function<UIIntroBase*()> kMakers[] = {
        [] { return new UILeverGameIntro(1.0f); }, [] { return new UIComboEventIntro(); },
        [] { return new UISnapIntro(1.0f); },      [] { return new UIEnergyIntro(1.0f, 1); },
        [] { return new UIEnergyIntro(1.0f, 0); },
    };
    for (const auto& make : kMakers) {
        m_Host.lamps.clear();
        delete make();
        ASSERT_FALSE(m_Host.lamps.empty());
        EXPECT_EQ(m_Host.lamps.back(), 8);
    }
}

TEST_F(IntroTest, ManagerListsOnlyIntrosThatAreShown) {
    CUIMgr* mgr = g_CUIMgr;
    mgr->CreateIntro(1, 300.0f);
    EXPECT_EQ(mgr->GetIntroCount(), 1u);
    EXPECT_TRUE(mgr->IsIntroShown(1));
    EXPECT_FALSE(mgr->IsIntroShown(3));
    mgr->CreateIntro(3, 300.0f);
    EXPECT_TRUE(mgr->IsIntroShown(3));
    mgr->CreateIntro(2, 300.0f);
    EXPECT_EQ(mgr->GetIntroCount(), 3u);
    // The snap intro was shown once this game: the second is finished at creation and never listed.
    mgr->CreateIntro(2, 300.0f);
    EXPECT_EQ(mgr->GetIntroCount(), 3u);
    // No intro of type 0 was created, yet the query is true while the list holds others.
    EXPECT_TRUE(mgr->IsIntroShown(0));
}

}  // namespace
}  // namespace eventtest
