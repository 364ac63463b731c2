// The mini-event and subtitle functions as a stage script calls them: the combo event's countdown
// over real frames, its results and player selector, panels hidden without ending it; the lever
// event's defaults and fall-backs; every answer without the events; the subtitle queue, windows
// and sets, the language question, and the checking mode, which stops the subtitles but not the
// events.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/data_mgr.h"
#include "game/game_setting.h"
#include "game/job_mgr.h"
#include "game/layout_screen.h"
#include "game/subtitle_mgr.h"
#include "game/subtitle_window.h"
#include "framework/text/ml_text.h"
#include "screen_script_fixture.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/game/bank_fixture.h"
#include "datakit/subtitle_table.h"
#include "support/script/recording_checker.h"
#include "ui/event/combo_event.h"
#include "ui/event/lever_event.h"
#include "ui/event/lever_event_block.h"
#include "ui/event/lever_event_pattern.h"
#include "ui/ui_mgr_entries.h"

namespace screentest {
namespace {

using Lines = std::vector<std::string>;

// Builds the UI manager and then both events before each test, so script calls reach live
// g_ComboEvent and g_LeverEvent objects. Tests that need the events to be absent use
// ScreenScriptTest directly instead.
class EventBindingTest : public ScreenScriptTest {
protected:
    void SetUp() override {
        ScreenScriptTest::SetUp();
        CreateUiManager();
        CreateEvents();
    }
    // Frames until the combo event has a result; the result.
    double RunComboToResult() {
        // A result of 0 means undecided, so the wait ends on any other value, at most 400 frames
        // on. This is an EXPECT because the fatal ASSERT form can't be used in a function that
        // returns a value.
        EXPECT_GT(FramesUntil("ComboEvent_GetResult() ~= 0", 400), 0);
        return Eval("ComboEvent_GetResult()");
    }
};

// The first argument is the time limit in seconds and the second the number the countdown starts
// from. With a limit of 10 and a display of 5, half the limit gone leaves half the display: 5 * (1
// - 5/10) = 2.5.
TEST_F(EventBindingTest, TheComboCountdownRunsDownTheDisplayTimeOverTheLimitInRealFrames) {
    Call("ComboEvent_Show(10, 5, 100, 4, 0, 0)");
    EXPECT_EQ(Eval("ComboEvent_GetOverplusTime()"), 5);
    // The frame that sets the panels up takes nothing off the countdown, which still reads 5
    // afterwards, so the 300 frames that follow are a full five seconds at 60 frames a second.
    Frame();  // sets the panels up
    EXPECT_EQ(Eval("ComboEvent_GetOverplusTime()"), 5);
    Frames(300);  // five seconds, whatever the game speed
    EXPECT_FLOAT_EQ(Eval("ComboEvent_GetOverplusTime()"), 2.5);
    // The other half of the ten-second limit runs out here. Nobody has pressed, so the event
    // closes with the failure result -1.
    Frames(300);
    EXPECT_EQ(Eval("ComboEvent_GetOverplusTime()"), 0);
    EXPECT_EQ(Eval("ComboEvent_GetResult()"), -1);
}

// Side 0 or 1 is a lone player and side 2 is both. A lone player's success gives 4; with two
// players the one ahead gives 1 or 2 and a tie gives 3; running out of time without a press gives
// -1.
TEST_F(EventBindingTest, ComboResultsByWhoPlaysAndWhoPresses) {
    struct Case {
        const char* name;
        int32_t side;
        std::set<int32_t> pressing;
        double result;
    };
    const Case cases[] = {
        {"player 1 alone", 0, {0}, 4},      {"player 2 alone", 1, {1}, 4},   {"both, equal", 2, {0, 1}, 3},
        {"both, player 1 ahead", 2, {0}, 1}, {"both, player 2 ahead", 2, {1}, 2}, {"nobody presses", 2, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Players.side = c.side;
        // The set stays the same for the whole run, so with both players in it they receive the
        // same input on each frame and the tie is exact.
        m_Cabinet.startHeld = c.pressing;
        // Each pass shows the same event again, which puts the result back to 0. The limit of 2
        // seconds is 120 frames, well inside the 400 that RunComboToResult waits, and the third
        // argument is the 40 frames for which the result stays up.
        Call("ComboEvent_Show(2, 2, 40, 4, 0, 0)");
        EXPECT_EQ(Eval("ComboEvent_GetResult()"), 0);
        EXPECT_EQ(RunComboToResult(), c.result);
        if (c.side != 2) {
            EXPECT_EQ(Eval("ComboEvent_GetPlayerScore(0)"), Eval("ComboEvent_GetPlayerScore(1)"))
                << "a lone player's press feeds both energies";
        }
        EXPECT_EQ(Eval("ComboEvent_IsOver()"), 0) << "the result shows first";
        // The 40 frames are counted from the frame on which the result appeared, so a script can
        // read the result before IsOver turns true and also after it.
        EXPECT_EQ(FramesUntil("ComboEvent_IsOver()"), 40);
        EXPECT_EQ(Eval("ComboEvent_GetResult()"), c.result) << "kept after the end";
    }
}

TEST_F(EventBindingTest, ThePlayerScoreSelectorGivesPlayerOneForZeroAndPlayerTwoOtherwise) {
    // The long limit of 10 seconds keeps the event undecided while the few frames below build up
    // the energies.
    Call("ComboEvent_Show(10, 10, 1000, 4, 0, 0)");
    ASSERT_GT(FramesUntilTrue([&] { return m_Slots.Slot(660).used; }), 0) << "presses count once the countdown shows";
    m_Cabinet.startHeld = {0};
    // Four frames for player one against one frame for player two drive the two energies apart.
    Frames(4);
    m_Cabinet.startHeld = {1};
    Frame();
    const double first = g_ComboEvent->GetEnergy(0);
    const double second = g_ComboEvent->GetEnergy(1);
    // With equal energies a selector that ignored its argument would pass too, so the test stops
    // here unless they differ.
    ASSERT_NE(first, second);
    EXPECT_EQ(Eval("ComboEvent_GetPlayerScore(0)"), first);
    // The argument is a zero test and not an index: 2 and -1 lie outside the two players and still
    // give player two.
    for (const char* player : {"1", "2", "-1", "0.5"}) {
        const double expected = std::string(player) == "0.5" ? first : second;  // 0.5 truncates to 0
        EXPECT_EQ(Eval(std::string("ComboEvent_GetPlayerScore(") + player + ")"), expected) << player;
    }
}

// Hide clears the panel slots 630 to 662 and nothing else. The event keeps its time, draws its
// panels again on the next frame and runs on to its normal end.
TEST_F(EventBindingTest, HidingTheComboPanelsLeavesTheEventRunning) {
    Call("ComboEvent_Show(1, 1, 100, 4, 0, 0)");
    Frames(20);
    ASSERT_TRUE(m_Slots.Slot(660).used);
    // Read straight from the event just before the hide, so the comparison after it shows that
    // Hide itself takes no time off.
    const float remaining = g_ComboEvent->GetRemaining();
    Call("ComboEvent_Hide()");
    for (int32_t slot = 630; slot <= 662; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    EXPECT_EQ(g_ComboEvent->GetRemaining(), remaining);
    EXPECT_EQ(Eval("ComboEvent_IsOver()"), 0);
    Frame();
    EXPECT_TRUE(m_Slots.Slot(660).used) << "the countdown shows again";
    // The limit of 1 second is 60 frames, of which about 20 are gone; with the 100 frames of
    // result display that leaves roughly 140, under the ceiling of 200.
    EXPECT_GT(FramesUntil("ComboEvent_IsOver()", 200), 0);
    EXPECT_EQ(Eval("ComboEvent_GetResult()"), -1);
}

// Grade 5 is the value before any judgement and also the one left after a hide. Show switches off
// the displays 4 and 5, and Hide has to switch both on again or the HUD would stay dark after the
// event.
TEST_F(EventBindingTest, ALeverShowStartsAtGradeFiveAndHidingRestoresTheHud) {
    Call("LeverEvent_Show(1)");
    EXPECT_EQ(Eval("LeverEvent_GetScore()"), 5);
    EXPECT_EQ(Eval("LeverEvent_IsPressed()"), 0);
    EXPECT_EQ(Eval("LeverEvent_IsOver()"), 0);
    // The success animation question already answers 1 right after the show, before any input, so
    // a script can't take it as a sign that the player succeeded.
    EXPECT_EQ(Eval("LeverEvent_IsPlayingSuccessAnimation()"), 1);
    EXPECT_EQ(UIMgr_IsDispEnabled(4), 0);
    EXPECT_EQ(UIMgr_IsDispEnabled(5), 0);
    Frames(30);
    EXPECT_EQ(Eval("LeverEvent_GetScore()"), 5) << "no judgement yet";
    Call("LeverEvent_Hide()");
    EXPECT_EQ(g_LeverEvent->IsActive(), 0);
    EXPECT_EQ(Eval("LeverEvent_GetScore()"), 5);
    // Hiding makes the event inactive but doesn't count as reaching its end, so IsOver can't be
    // used to find out that the event was hidden.
    EXPECT_EQ(Eval("LeverEvent_IsOver()"), 0);
    EXPECT_EQ(UIMgr_IsDispEnabled(4), 1);
    EXPECT_EQ(UIMgr_IsDispEnabled(5), 1);
}

// The third argument is the speed level. Level 1 gives 2 and level 5 gives 20, while a level that
// is left out, 0, negative or above 5 gives the normal speed of 10.
TEST_F(EventBindingTest, LeverSpeedLevelsFallBackToNormal) {
    struct Case {
        const char* code;
        float speed;
    };
    const Case cases[] = {
        {"LeverEvent_Show(1)", 10},       {"LeverEvent_Show(1, 3, 7)", 10}, {"LeverEvent_Show(1, 3, 0)", 10},
        {"LeverEvent_Show(1, 3, -5)", 10}, {"LeverEvent_Show(1, 3, 1)", 2},  {"LeverEvent_Show(1, 3, 5)", 20},
    };
    for (const Case& c : cases) {
        Call(c.code);
        // The tuning is reached through a static call and not through g_LeverEvent, so each Show
        // has to write the speed anew or the value of the case before would remain.
        EXPECT_EQ(LeverEvent::GetTuning().blockSpeed, c.speed) << c.code;
    }
}

// The fourth argument is the pattern number. The draw depends on the elapsed timer ticks, so
// setting the same ticks before two shows makes the random pattern repeatable and lets the
// fall-backs be compared with a plain Show(1).
TEST_F(EventBindingTest, LeverPatternsOutsideOneToNineAreDrawnAtRandomAndTagsChangeNothing) {
    auto patternAfter = [&](const std::string& code, int64_t ticks) {
        SetElapsedTicks(ticks);
        Call(code);
        const LeverEvent::Pattern* pattern = g_LeverEvent->GetBlock()->GetPattern();
        // The typeid of the dereferenced pointer gives the pattern's dynamic class. Adding the
        // variant tells apart two patterns of one class.
        return std::string(typeid(*pattern).name()) + " " + std::to_string(pattern->GetVariant());
    };
    std::set<std::string> drawn;
    for (int64_t ticks : {0, 1234567, 98765432, 55555555}) {
        const std::string random = patternAfter("LeverEvent_Show(1)", ticks);
        drawn.insert(random);
        // Pattern numbers 10, 0 and -7 and a missing number must all end in the same draw. Show(4,
        // 9) changes only the first two arguments, which shows that they have no part in it.
        for (const char* code : {"LeverEvent_Show(1, 3, -1, 10)", "LeverEvent_Show(1, 3, -1, 0)",
                                 "LeverEvent_Show(4, 9)", "LeverEvent_Show(1, 3, -1, -7)"}) {
            EXPECT_EQ(patternAfter(code, ticks), random) << code << " at " << ticks;
        }
    }
    EXPECT_GT(drawn.size(), 1u) << "the draws follow the timer";
    // Number 3 lies inside 1 to 9 and picks its pattern directly. The class name is searched for
    // as a substring because the text that typeid gives differs between compilers.
    const std::string fixed = patternAfter("LeverEvent_Show(1, 3, -1, 3)", 0);
    EXPECT_NE(fixed.find("PatternB2"), std::string::npos) << fixed;
}

// Uses the plain fixture, so neither event exists. IsOver answers 1 where the other queries answer
// 0, which lets a script that waits for the end of an event move on instead of waiting forever.
TEST_F(ScreenScriptTest, WithoutTheEventsTheQueriesAnswerZeroAndTheEndsAreReached) {
    Call("ComboEvent_Show(1, 1, 1, 1, 0, 0)\nComboEvent_Hide()\nLeverEvent_Show(1)\nLeverEvent_Hide()");
    struct Case {
        const char* expression;
        double answer;
    };
    const Case cases[] = {
        {"ComboEvent_GetOverplusTime()", 0}, {"ComboEvent_GetPlayerScore(0)", 0}, {"ComboEvent_GetResult()", 0},
        {"ComboEvent_IsOver()", 1},          {"LeverEvent_GetScore()", 0},        {"LeverEvent_IsOver()", 1},
        {"LeverEvent_IsPlayingSuccessAnimation()", 0},                            {"LeverEvent_IsPressed()", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.answer) << c.expression;
    // The shows above must not have created a single panel.
    EXPECT_EQ(m_Slots.Calls("create"), Lines{});
}

// Both events start, in state 1, and the combo event runs to its end as in a normal stage: 60
// frames of limit and 100 of result display fit into the 200 allowed. Wrong argument types are
// still reported in this mode.
TEST_F(EventBindingTest, TheEventsWorkAsUsualWhileStageScriptsAreChecked) {
    CheckStageScriptMgr_SetEnabled(true);
    Call("ComboEvent_Show(1, 1, 100, 4, 0, 0)\nLeverEvent_Show(1)");
    EXPECT_EQ(g_ComboEvent->GetState(), 1);
    EXPECT_EQ(g_LeverEvent->GetState(), 1);
    EXPECT_EQ(Eval("LeverEvent_GetScore()"), 5);
    EXPECT_GT(FramesUntil("ComboEvent_IsOver()", 200), 0);
    EXPECT_EQ(Eval("ComboEvent_GetResult()"), -1);
    EXPECT_NE(Error("LeverEvent_Show('one')").find("error in function 'LeverEvent_Show'."), std::string::npos);
}

// Gives each test a live subtitle manager, borrowed through SubTitleMgr_Get. Grid and Place format
// positions alike, so that a window's layout can be compared as one string.
class SubtitleBindingTest : public ScreenScriptTest {
protected:
    void SetUp() override {
        ScreenScriptTest::SetUp();
        CreateSubtitles();
        m_Mgr = SubTitleMgr_Get();
        // A fatal failure in SetUp keeps the test body from running, so the bodies use m_Mgr
        // without a check of their own.
        ASSERT_NE(m_Mgr, nullptr);
    }
    void TearDown() override {
        // The settings are global and some tests load a language. Left loaded, they would reach
        // the next test, and one of these expects to start without settings.
        GameSetting_Unload();
        ScreenScriptTest::TearDown();
    }
    // The window's grid as columns x rows at (left, top).
    std::string Grid(int32_t window) const {
        const CFont* font = m_Mgr->GetWindow(window);
        // A window without a text object has no grid to read, and "none" keeps it comparable with
        // the others.
        if (font->GetText() == nullptr) return "none";
        return std::to_string(font->GetText()->m_Columns) + "x" + std::to_string(font->GetText()->m_RowCount) + " at " +
               std::to_string(font->GetLeft()) + ", " + std::to_string(font->GetTop());
    }
    // Script positions are fractions of the layout screen. They are scaled here as floats and
    // printed by to_string, as in Grid, so equal positions give equal text.
    std::string Place(float x, float y) const {
        uint32_t width = 0, height = 0;
        App_GetLayoutScreenSize(&width, &height);
        return std::to_string(static_cast<float>(width) * x) + ", " + std::to_string(static_cast<float>(height) * y);
    }

    CSubTitleMgr* m_Mgr = nullptr;
};

TEST_F(SubtitleBindingTest, LinesQueueAndTheQuestionStaysTrueUntilTheLastHasGone) {
    EXPECT_EQ(Eval("SubTitleIsEntryText()"), 0);
    // Text 4 stays for 3 frames, then text 7 for 2 frames in window 1. Record 0 is the line now
    // showing, so it holds text 4 first.
    Call("SubTitleEntryText(4, 3)\nSubTitleEntryText(7, 2, -1, 1)");
    EXPECT_EQ(m_Mgr->GetRecord(0).textIndex, 4);
    EXPECT_EQ(Eval("SubTitleIsEntryText()"), 1);
    // This passes exactly one frame, the first of the three that text 4 has; the two frames below
    // use up the rest.
    EXPECT_EQ(FramesUntil("SubTitleIsEntryText() and true or false", 1), 1);
    Frames(2);
    EXPECT_EQ(m_Mgr->GetRecord(0).textIndex, 7) << "the second line is up after the first's three frames";
    EXPECT_EQ(m_Mgr->GetRecord(0).kind, 1);
    EXPECT_EQ(Eval("SubTitleIsEntryText()"), 1);
    // In Lua the number 0 counts as true, so this condition can be met only because the function
    // answers with a real false. It takes the second line's 2 frames, five in all for the queue.
    EXPECT_EQ(FramesUntil("not SubTitleIsEntryText()"), 2);

    // A line with 50 frames still to go is dropped at once, with no frame in between.
    Call("SubTitleEntryText(1, 50)\nSubTitleClear()");
    EXPECT_EQ(Eval("SubTitleIsEntryText()"), 0);
}

// The fourth argument is the window. 5, 7, -1 and a missing window give kind 0, the common window,
// while 2.9 is truncated to 2.
TEST_F(SubtitleBindingTest, WindowsOtherThanOneToFourMeanTheCommonWindow) {
    struct Case {
        const char* window;
        int32_t kind;
    };
    const Case cases[] = {{"", 0}, {", -1, 7", 0}, {", -1, 5", 0}, {", -1, -1", 0},
                          {", -1, 1", 1}, {", -1, 4", 4}, {", -1, 2.9", 2}};
    for (const Case& c : cases) {
        // The queue is cleared first so that the new line lands in record 0, where the checks look
        // for it.
        Call(std::string("SubTitleClear()\nSubTitleEntryText(0, 5") + c.window + ")");
        EXPECT_EQ(m_Mgr->GetRecord(0).active, 1) << c.window;
        EXPECT_EQ(m_Mgr->GetRecord(0).kind, c.kind) << c.window;
    }
}

// The script numbers 136 and 137 are the banks kSubtitleFirstBank + 1 and + 2. Only the first is
// loaded, so the same call can be seen with and without its data.
TEST_F(SubtitleBindingTest, TheSetUpLoadsASetAndResetsItsGridOnlyWithItsBankLoaded) {
    testsupport::BankFolder banks;
    banks.Write(kSubtitleFirstBank + 1, {{testsupport::BankEntry("KNFN", testsupport::SubtitleTable({u"AB", u"BA"}))}});
    // The load is only requested here; RunUntilIdle carries it out, and the assertions below make
    // sure that one bank is in and the other is not.
    JobMgr_RequestLoadBank(kSubtitleFirstBank + 1, 0, 1);
    banks.RunUntilIdle();
    ASSERT_TRUE(DataMgr_IsBankLoaded(kSubtitleFirstBank + 1));
    ASSERT_FALSE(DataMgr_IsBankLoaded(kSubtitleFirstBank + 2));

    // Both windows get grids unlike the defaults, so a reset by the set-up shows as a change.
    Call("SubTitleInitTextWindow(1, 40, 3, 0.25, 0.5)\nSubTitleInitTextWindow(2, 30, 2, 0.5, 0.25)");
    EXPECT_EQ(Grid(1), "40x3 at " + Place(0.25f, 0.5f));
    Call("SubTitleSetup(136, 0, 1)");
    EXPECT_TRUE(m_Mgr->GetWindow(1)->HasTable());
    EXPECT_EQ(m_Mgr->GetWindow(1)->GetStringCount(), 2);
    // With its bank loaded, the set-up puts the window back to 80 columns by 6 rows at the left
    // edge, three quarters of the way down.
    EXPECT_EQ(Grid(1), "80x6 at " + Place(0.0f, 0.75f));

    Call("SubTitleSetup(137, 0, 2)");
    EXPECT_FALSE(m_Mgr->GetWindow(2)->HasTable()) << "bank 137 is not loaded";
    EXPECT_EQ(Grid(2), "30x2 at " + Place(0.5f, 0.25f));

    // Windows outside 0-4 name no window.
    std::vector<std::string> grids;
    for (int32_t window = 0; window < kSubtitleKindCount; ++window) grids.push_back(Grid(window));
    Call("SubTitleSetup(136, 0, 5)\nSubTitleSetup(136, 0, -1)\nSubTitleInitTextWindow(5, 10, 1, 0, 0)\n"
         "SubTitleInitTextWindow(-1, 10, 1, 0, 0)");
    for (int32_t window = 0; window < kSubtitleKindCount; ++window) EXPECT_EQ(Grid(window), grids[window]) << window;
    // A set-up for window 5 or -1 is dropped and doesn't go to the common window, unlike a queued
    // line with such a window number.
    EXPECT_FALSE(m_Mgr->GetWindow(0)->HasTable());

    Call("SubTitleRestore(1)");
    EXPECT_FALSE(m_Mgr->GetWindow(1)->HasTable());
}

// The function compares the stored language number with 2, which here is the setting ITALIAN. The
// setting CHINESE answers false in spite of the function's name.
TEST_F(SubtitleBindingTest, TheLanguageQuestionIsTrueForValueTwoOnly) {
    EXPECT_EQ(Eval("SubTitleIsLanguageChinese()"), 0) << "no settings";
    struct Case {
        const char* language;
        double answer;
    };
    for (const Case& c : {Case{"ENGLISH", 0}, Case{"CHINESE", 0}, Case{"ITALIAN", 1}}) {
        GameSetting_LoadFrom(m_Dir.Write("GameSettings.ini", std::string("[GameSettings]\nLANGUAGE=") + c.language +
                                                                 "\n").c_str());
        EXPECT_EQ(Eval("SubTitleIsLanguageChinese()"), c.answer) << c.language;
    }
}

// The state is first built in normal mode, then the same functions run in checking mode, and after
// the mode is off again the state must be as it was.
TEST_F(SubtitleBindingTest, CheckedScriptsChangeNoSubtitleAndTheSetUpOnlyReportsItsBank) {
    // With this language the question answers true in normal mode, so the 0 below can come only
    // from the checking mode.
    GameSetting_LoadFrom(m_Dir.Write("GameSettings.ini", "[GameSettings]\nLANGUAGE=ITALIAN\n").c_str());
    Call("SubTitleInitTextWindow(3, 40, 3, 0.25, 0.5)\nSubTitleEntryText(2, 50, -1, 3)");
    const std::string grid = Grid(3);
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    Call("SubTitleEntryText(1, 5)\nSubTitleClear()\nSubTitleRestore(3)\nSubTitleSetEnable(false)\n"
         "SubTitleInitTextWindow(3, 10, 1, 0, 0)\nSubTitleSetup(136, 0, 3)");
    EXPECT_EQ(Eval("SubTitleIsEntryText()"), 0);
    EXPECT_EQ(Eval("SubTitleIsLanguageChinese()"), 0);
    // Of the six calls only the set-up reaches the checker, with its bank number and nothing else.
    ASSERT_EQ(checker.Calls().size(), 1u);
    EXPECT_EQ(checker.Calls()[0].hook, "CheckBankLoaded");
    EXPECT_EQ(checker.Calls()[0].arguments, std::vector<double>{136});
    CheckStageScriptMgr_SetEnabled(false);

    EXPECT_EQ(Grid(3), grid);
    EXPECT_EQ(m_Mgr->IsEnabled(), 1);
    EXPECT_EQ(m_Mgr->GetRecord(0).textIndex, 2) << "the queued line is still there";
    // A second active record would mean that the checked SubTitleEntryText had queued its line
    // after all.
    EXPECT_EQ(m_Mgr->GetRecord(1).active, 0);
    EXPECT_EQ(Eval("SubTitleIsEntryText()"), 1);
    EXPECT_EQ(Eval("SubTitleIsLanguageChinese()"), 1);
}

TEST_F(ScreenScriptTest, WithoutTheSubtitleManagerTheSubtitleFunctionsDoNothing) {
    Call("SubTitleEntryText(1, 5)\nSubTitleClear()\nSubTitleRestore(1)\nSubTitleSetEnable(false)\n"
         "SubTitleInitTextWindow(1, 10, 1, 0, 0)\nSubTitleSetup(136, 0, 1)");
    EXPECT_EQ(Eval("SubTitleIsEntryText()"), 0);
    // The arguments are checked even when there is no manager to receive them, so a script error
    // shows up here too.
    EXPECT_NE(Error("SubTitleEntryText('a', 5)").find("error in function 'SubTitleEntryText'."), std::string::npos);
}

}  // namespace
}  // namespace screentest
