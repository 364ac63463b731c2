// The screen functions as a stage script calls them, over the real UI manager on the slot
// recorder: grade panels and their points, fades and flashes that replace each other, panels
// created once per game, intro lengths and the intro query, the movie mode's count, the HUD flags,
// the masks on their slots and what the stage-script checking mode leaves working.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "app/display_mode.h"
#include "player/snipe/spine_mask.h"
#include "script/check/check_stage_script_mgr.h"
#include "screen_script_fixture.h"
#include "ui/intro/ui_intros.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr.h"
#include "ui/ui_mgr_entries.h"

namespace screentest {
namespace {

using Lines = std::vector<std::string>;

TEST(ScreenBindingNames, EveryScreenEventAndSubtitleFunctionIsRegistered) {
    // Each group matches one term of the count below, so a new function needs both its name here
    // and a higher count.
    const char* const names[] = {
        // screen
        "UICameraMaskSetFrame", "UICreateAutoUI", "UICreateCameraMask", "UICreateCharacterIntro", "UICreateCoBattle",
        "UICreateDecMarker", "UICreateIntro", "UICreateRollout", "UIDebugDrawString", "UIDestroyCameraMask",
        "UIDestroyCharacterIntro", "UIEnablePressStartToSkip", "UIIntroIsShow", "UIPlayMovieBG", "UIScreenFadeIn",
        "UIScreenFadeOut", "UIScreenWhite", "UISetBossHPGaugeDisp", "UISetContinueTypeFlag", "UISetPlayerInfoDisp",
        "UIShowSpaceMask", "UISpineZoomIn", "UISpineZoomOut", "UIStopMovieBG", "UIUnuseSpineMask", "UIUseSpineMask",
        // events and subtitles
        "ComboEvent_GetOverplusTime", "ComboEvent_GetPlayerScore", "ComboEvent_GetResult", "ComboEvent_Hide",
        "ComboEvent_IsOver", "ComboEvent_Show", "LeverEvent_GetScore", "LeverEvent_Hide", "LeverEvent_IsOver",
        "LeverEvent_IsPlayingSuccessAnimation", "LeverEvent_IsPressed", "LeverEvent_Show", "SubTitleClear",
        "SubTitleEntryText", "SubTitleInitTextWindow", "SubTitleIsEntryText", "SubTitleIsLanguageChinese",
        "SubTitleRestore", "SubTitleSetEnable", "SubTitleSetup",
    };
    EXPECT_EQ(std::size(names), 26u + 20u);
    testsupport::ScriptTestState lua;
    for (const char* name : names) EXPECT_EQ(lua.GlobalType(name), LUA_TFUNCTION) << name;
}

// Adds a real UI manager to the screen fixture, so script calls create actual panels, whose
// effects are read from the slot recorder and from the log of player commands. The last test in
// the document uses the base fixture directly, because it needs the manager to be absent.
class UiBindingTest : public ScreenScriptTest {
protected:
    void SetUp() override {
        ScreenScriptTest::SetUp();
        CreateUiManager();
        // The pointer is taken after CreateUiManager, which is what makes the global manager
        // available; read any earlier, it would not refer to this test's manager.
        m_Mgr = g_CUIMgr;
    }
    // The slots created since the log was last cleared.
    Lines Creates() const { return m_Slots.Calls("create"); }
    // Adds up five kinds of panel so that one number can show that a call created none of them.
    // The camera and space masks are not part of the sum; tests look at their slots instead.
    size_t PanelCount() const {
        return m_Mgr->GetAutoPanelCount() + m_Mgr->GetIntroCount() + m_Mgr->GetCoBattleCount() +
               m_Mgr->GetMarkerCount() + m_Mgr->GetCharacterInfoCount();
    }

    CUIMgr* m_Mgr = nullptr;
};

TEST_F(UiBindingTest, GradePanelsAwardFiveThousandLessAThousandPerGradeToEachGradedPlayer) {
    struct Case {
        const char* code;
        int32_t side;
        int32_t kind;
        Lines commands;
    };
    // A grade is worth 5000 less 1000 for each step, so grade 2 gives 3000 and grade 5 gives 0,
    // which is still sent. Side 0 or 1 awards that player alone and side 2 both. The panel with
    // first argument 2 takes a grade for each player: grades 0 and 4 give 5000 and 1000.
    const Case cases[] = {
        {"UICreateAutoUI(0, 2)", 2, 4, {"command 0 0 3000 type 7", "command 1 0 3000 type 7"}},
        {"UICreateAutoUI(0, 5)", 2, 4, {"command 0 0 0 type 7", "command 1 0 0 type 7"}},
        {"UICreateAutoUI(0, 0)", 1, 4, {"command 1 0 5000 type 7"}},
        {"UICreateAutoUI(2, 0, 4, 1, 1, 90)", 2, 7, {"command 0 0 5000 type 7", "command 1 0 1000 type 7"}},
        {"UICreateAutoUI(2, 3, 1)", 0, 7, {"command 0 0 2000 type 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The side and the empty log must be in place before the call, since the points are sent
        // while the panel is being created.
        m_Players.side = c.side;
        m_Players.log.clear();
        Call(c.code);
        EXPECT_EQ(m_Players.log, c.commands);
        EXPECT_EQ(UIMgr_IsAutoUIExist(c.kind), 1);
        // The panel is removed so that the existence check in the next case cannot be met by this
        // one.
        UIMgr_DestroyAutoUI(c.kind);
    }
    Call("UICreateAutoUI(2, 0, 4, 1)");
    EXPECT_TRUE(m_Slots.Slot(663).used) << "extra panel 1";
    EXPECT_FALSE(m_Slots.Slot(664).used);
}

TEST_F(UiBindingTest, ThePerPlayerPanelClosesTheHoldAfterFrame120AndAHoldOfZeroWaitsOne) {
    auto framesToClose = [&](int32_t hold) {
        // The panel is created anew for each hold and stepped until it is gone, so the results
        // differ by nothing but the hold. That makes the differences below meaningful without
        // knowing the exact closing frame.
        Call("UICreateAutoUI(2, 0, 4, 1, 1, " + std::to_string(hold) + ")");
        return FramesUntilTrue([&] { return UIMgr_IsAutoUIExist(7) == 0; });
    };
    const int32_t zero = framesToClose(0);
    const int32_t one = framesToClose(1);
    const int32_t ninety = framesToClose(90);
    ASSERT_GT(zero, 120);
    // A hold of 0 lasts as long as a hold of 1. From there each unit adds one frame, so 90 closes
    // 89 frames later than 1.
    EXPECT_EQ(zero, one);
    EXPECT_EQ(ninety - one, 89);
    EXPECT_FALSE(m_Slots.Slot(663).used) << "the extra panel goes with it";
}

TEST_F(UiBindingTest, NumbersOutsideTheirListsCreateNothing) {
    // Most entries sit just outside a limit on one side or the other: grade 5 is accepted above,
    // while 6 and -1 are refused here. In UICreateAutoUI(2, 0, 6) the first grade is valid, yet
    // the bad second one prevents the whole panel, points included.
    const char* const codes[] = {
        "UICreateAutoUI(3)",        "UICreateAutoUI(-1, 0)",    "UICreateAutoUI(0, 6)",
        "UICreateAutoUI(0, -1)",    "UICreateAutoUI(2, 0, 6)",  "UICreateIntro(5)",
        "UICreateIntro(-1, 100)",   "UICreateCoBattle(5)",      "UICreateCoBattle(-1, true)",
        "UICreateCharacterIntro(15, 0, 0, 60)", "UICreateCharacterIntro(-1, 0, 0, 60)",
        "UICreateDecMarker(2)",     "UICreateDecMarker(-1, 5)",
        // The energy intros need picked items, which nobody holds here.
        "UICreateIntro(0)",         "UICreateIntro(4)",
    };
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        m_Slots.ClearLog();
        m_Players.log.clear();
        Call(code);
        EXPECT_EQ(Creates(), Lines{});
        EXPECT_EQ(PanelCount(), 0u);
        EXPECT_EQ(m_Players.log, Lines{});
    }
    // A frame is run after all the calls to show that none of them left a request that creates its
    // panel later.
    Frame();
    EXPECT_EQ(PanelCount(), 0u);
}

TEST_F(UiBindingTest, ANewFadeOrFlashReplacesTheRunningOne) {
    Call("UIScreenFadeOut(1, 10)");
    Frames(5);
    // With the log emptied here, the first two lines show the order of the replacement: the old
    // fade gives up slot 626 before the new one is created on it. The reverse order would ask for
    // a slot that is still in use.
    m_Slots.ClearLog();
    Call("UIScreenFadeIn(1)");
    EXPECT_EQ(m_Mgr->GetAutoPanelCount(), 1u);
    const Lines log = m_Slots.Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "release 626");
    EXPECT_EQ(log[1], "create 626 0x20000 7 0");
    EXPECT_EQ(m_Slots.Slot(626).frame, 0.0f) << "the fade in starts from frame 0";

    Call("UIScreenWhite(true)");
    EXPECT_EQ(m_Slots.Slot(625).frame, 0.0f);
    Frames(3);
    Call("UIScreenWhite()");
    EXPECT_EQ(m_Slots.Slot(625).frame, 29.0f) << "off plays back from frame 29";
    // Fades share slot 626 and flashes slot 625, and each kind replaces its own. The fade from
    // above is therefore still there next to the flash.
    EXPECT_EQ(m_Mgr->GetAutoPanelCount(), 2u) << "one fade and one flash";
    EXPECT_EQ(UIMgr_IsAutoUIExist(1), 1);
}

TEST_F(UiBindingTest, ACharacterPanelShowsOncePerGameAndAgainInTheNext) {
    // Both calls are in one script with no frame between them, so the mark that the panel was
    // shown must be set by the call itself and not by a later update.
    Call("UICreateCharacterIntro(3, 100, 200, 60)\nUICreateCharacterIntro(3, 100, 200, 60)");
    EXPECT_EQ(m_Slots.Calls("create 103").size(), 1u);
    EXPECT_EQ(m_Mgr->GetCharacterInfoCount(), 1u);
    EXPECT_EQ(m_Slots.Slot(103).position[0], 100.0f);
    EXPECT_EQ(m_Slots.Slot(103).position[1], 200.0f);

    Call("UIDestroyCharacterIntro()");
    EXPECT_EQ(m_Mgr->GetCharacterInfoCount(), 0u);
    EXPECT_FALSE(m_Slots.Slot(103).used);
    // Destroying the panel frees its slot but leaves the mark, so this call creates nothing.
    // Resetting the screen values is what makes the character available again.
    Call("UICreateCharacterIntro(3, 0, 0, 60)");
    EXPECT_EQ(m_Mgr->GetCharacterInfoCount(), 0u) << "still marked as shown";

    UIScreens_ResetValues();  // the game ends
    Call("UICreateCharacterIntro(3, 0, 0, 60)");
    EXPECT_EQ(m_Mgr->GetCharacterInfoCount(), 1u);
    EXPECT_TRUE(m_Slots.Slot(103).used);
}

TEST_F(UiBindingTest, IntroLengthsFollowTheKindNotTheGivenFrames) {
    // The two slots get a range of 600 frames, longer than any length expected below, so an intro
    // that goes away after 512 or 330 frames does so by its own count and not because its
    // animation ran out.
    m_Slots.SetSceneRange(362, 0.0f, 600.0f);
    m_Slots.SetSceneRange(363, 0.0f, 600.0f);
    struct Case {
        const char* code;
        int32_t kind;
        int32_t frames;
    };
    // The order of the rows matters: the first lever intro after a reset runs 512 frames and later
    // ones 330. The frames given, 10, 100 and 900, differ from the lengths on purpose, since they
    // have no influence.
    const Case cases[] = {
        {"UICreateIntro(3, 10)", 3, 220},
        {"UICreateIntro(1, 100)", 1, 512},  // the first lever intro of the game
        {"UICreateIntro(1, 100)", 1, 330},
        {"UICreateIntro(1, 900)", 1, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Call(c.code);
        const std::string shown = "UIIntroIsShow(" + std::to_string(c.kind) + ")";
        // This has to hold before the wait starts. If the intro were not showing, the wait for its
        // end would be over at once and the length would say nothing.
        ASSERT_EQ(Eval(shown), 1);
        const int32_t frames = FramesUntil("not " + shown);
        // The frame that uses up the length is seen one frame later.
        EXPECT_EQ(frames, c.frames + 1);
    }
    UIScreens_ResetValues();  // a new game: the long form again
    Call("UICreateIntro(1, 100)");
    // The 512 frames of the long form, plus the one frame by which the end is seen late.
    EXPECT_EQ(FramesUntil("not UIIntroIsShow(1)"), 513);
}

TEST_F(UiBindingTest, TheIntroQueryKindFourIsNeverShownAndOtherKindsMeanAnyIntro) {
    const char* const kinds[] = {"-1", "0", "1", "2", "3", "4", "5", "7"};
    for (const char* kind : kinds) EXPECT_EQ(Eval(std::string("UIIntroIsShow(") + kind + ")"), 0) << kind;
    Call("UICreateIntro(2)");
    // With the snap intro showing, 2 is true as its own kind, while 1 and 3 ask for kinds that are
    // not there. The values -1, 0, 5 and 7 name no particular kind and are true for any intro.
    // Kind 4 is false in both rounds.
    const double expected[] = {1, 1, 0, 1, 0, 0, 1, 1};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(Eval(std::string("UIIntroIsShow(") + kinds[i] + ")"), expected[i]) << kinds[i];
    }

    // The second (shock-wave) energy form records kind 0, so kind 4 stays false while it shows.
    Call("SetJoltCrestIntroDamagedByBossState()");
    // This intro is added to the manager directly because the script call refuses it while nobody
    // holds picked items. The count after it confirms that two intros are showing, so the false
    // answer for kind 4 is not due to an empty list.
    m_Mgr->AddIntro(new UIEnergyIntro(300.0f, 1));
    ASSERT_EQ(m_Mgr->GetIntroCount(), 2u);
    EXPECT_EQ(Eval("UIIntroIsShow(4)"), 0);
}

TEST_F(UiBindingTest, DecisionMarkersPlayAtTheCentreWhateverTheValue) {
    // Half the width of the display: 960 of 1920 in full HD, otherwise 640 of 1280.
    const float x = App_IsFullHD() ? 960.0f : 640.0f;
    struct Case {
        const char* code;
        int32_t slot;
    };
    // The first number picks the slot, 527 for 0 or no number and 526 for 1. The second, tried as
    // 1 and 500, changes neither the position nor the speed.
    for (const Case& c : {Case{"UICreateDecMarker()", 527}, Case{"UICreateDecMarker(0, 1)", 527},
                          Case{"UICreateDecMarker(1, 500)", 526}}) {
        SCOPED_TRACE(c.code);
        m_Slots.ClearLog();
        Call(c.code);
        EXPECT_EQ(Creates(), Lines{"create " + std::to_string(c.slot) + " 0x20000 7 0"});
        EXPECT_EQ(m_Slots.Slot(c.slot).position[0], x);
        EXPECT_FLOAT_EQ(m_Slots.Slot(c.slot).speed, 1.2f);
        EXPECT_EQ(m_Mgr->GetMarkerCount(), 1u);
        // More than 0 means the marker survived the call and removed itself in a later frame; no
        // script call takes it away. Its slot must be free by then for the next case, which may
        // use the same one.
        EXPECT_GT(FramesUntilTrue([&] { return m_Mgr->GetMarkerCount() == 0; }), 0) << "finishes with its animation";
        EXPECT_FALSE(m_Slots.Slot(c.slot).used);
    }
}

TEST_F(UiBindingTest, TheMovieModeCountsEveryEntryButMarksOnlyTheFirstEntryAndExit) {
    const int32_t hud[] = {2, 3, 4, 5, 7, 8};
    // Two entries raise the count to 2 but hide the HUD once. Flag 6 is left out of the list
    // because the movie mode does not touch it.
    Call("UIPlayMovieBG()\nUIPlayMovieBG()");
    EXPECT_EQ(UIMgr_GetPlayMovieCnt(), 2);
    EXPECT_EQ(UIMgr_IsPlayMovieBG(), 1);
    for (int32_t flag : hud) EXPECT_EQ(UIMgr_IsDispEnabled(flag), 0) << flag;
    EXPECT_EQ(UIMgr_IsDispEnabled(6), 1);

    // One exit brings back the HUD and clears the mark although an entry is still counted, so
    // calls cannot be nested to keep the HUD hidden. The second exit just lowers the count, and an
    // entry from 0 sets the mark again.
    Call("UIStopMovieBG()");
    EXPECT_EQ(UIMgr_GetPlayMovieCnt(), 1);
    EXPECT_EQ(UIMgr_IsPlayMovieBG(), 0) << "the first exit clears the mark";
    for (int32_t flag : hud) EXPECT_EQ(UIMgr_IsDispEnabled(flag), 1) << flag;
    Call("UIStopMovieBG()");
    EXPECT_EQ(UIMgr_GetPlayMovieCnt(), 0);
    Call("UIPlayMovieBG()");
    EXPECT_EQ(UIMgr_GetPlayMovieCnt(), 1);
    EXPECT_EQ(UIMgr_IsPlayMovieBG(), 1);
}

TEST_F(UiBindingTest, HudFlagsGaugesAndTheContinueLook) {
    Call("UISetBossHPGaugeDisp(true)");
    EXPECT_EQ(UIMgr_IsDispEnabled(6), 1);
    Call("UISetBossHPGaugeDisp(false)");
    EXPECT_EQ(UIMgr_IsDispEnabled(6), 0);
    // The flag has no default: a call without it is the script's error and changes nothing.
    Call("UISetBossHPGaugeDisp(true)");
    m_Players.log.clear();
    // The gauge flag was turned on just above, so an omitted argument that was read as false would
    // show as a change. The empty player log and the unused slot 629 do the same for the other two
    // functions.
    for (const char* name : {"UISetBossHPGaugeDisp", "UISetPlayerInfoDisp", "UIShowSpaceMask"}) {
        EXPECT_NE(Error(std::string(name) + "()").find(std::string("error in function '") + name + "'."),
                  std::string::npos)
            << name;
    }
    EXPECT_EQ(UIMgr_IsDispEnabled(6), 1);
    EXPECT_EQ(m_Players.log, Lines{});
    EXPECT_FALSE(m_Slots.Slot(629).used);

    // This hides a smaller part of the HUD than the movie mode does: flags 4 and 5 stay on here,
    // while an entry into the movie mode turns them off as well.
    Call("UISetPlayerInfoDisp(false)");
    for (int32_t flag : {2, 3, 7, 8}) EXPECT_EQ(UIMgr_IsDispEnabled(flag), 0) << flag;
    for (int32_t flag : {4, 5}) EXPECT_EQ(UIMgr_IsDispEnabled(flag), 1) << flag;
    EXPECT_EQ(m_Players.log, (Lines{"close 0", "close 1"}));
    Call("UISetPlayerInfoDisp(true)");
    for (int32_t flag : {2, 3, 7, 8}) EXPECT_EQ(UIMgr_IsDispEnabled(flag), 1) << flag;
    // The log was not cleared in between, so it holds the closing of both players and then their
    // refresh, in the order of the calls.
    EXPECT_EQ(m_Players.log, (Lines{"close 0", "close 1", "refresh 0", "refresh 1"}));

    Call("UISetContinueTypeFlag(false)");
    EXPECT_EQ(UI_GetContinueTypeFlag(), 0);
    Call("UISetContinueTypeFlag(true)");
    EXPECT_EQ(UI_GetContinueTypeFlag(), 1);

    Call("UIShowSpaceMask(true)");
    EXPECT_TRUE(m_Slots.Slot(629).used);
    EXPECT_EQ(m_Slots.Slot(629).priority, 2);
    Call("UIShowSpaceMask(false)");
    EXPECT_FALSE(m_Slots.Slot(629).used);
}

TEST_F(UiBindingTest, RolloutAndSkipPromptComeAndGo) {
    Call("UICreateRollout(30)");
    for (int32_t slot : {536, 537, 538}) EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
    EXPECT_EQ(m_Mgr->GetMarkerCount(), 1u);
    // Asking twice creates one prompt, and the single call with false below removes it. The
    // requests are not counted, so scripts need not pair them.
    Call("UIEnablePressStartToSkip(true)\nUIEnablePressStartToSkip(true)");
    EXPECT_EQ(m_Slots.Calls("create 38").size(), 1u) << "one prompt";
    Call("UIEnablePressStartToSkip(false)");
    EXPECT_FALSE(m_Slots.Slot(38).used);
    EXPECT_FALSE(m_Slots.Slot(39).used);
}

TEST_F(UiBindingTest, TheDebugStringDoesNothingButItsArgumentsAreTested) {
    m_Slots.ClearLog();
    Call("UIDebugDrawString('x', 1, 2, 3)\nUIDebugDrawString('x', 1, 2, 3, 4.5)");
    EXPECT_EQ(m_Slots.Log(), Lines{});
    // The three failures are a table for the text, a missing number and a word in place of a
    // number. The valid calls above show that the fifth argument is optional.
    for (const char* code : {"UIDebugDrawString({}, 1, 2, 3)", "UIDebugDrawString('x', 1, 2)",
                             "UIDebugDrawString('x', 1, 2, 'three')"}) {
        EXPECT_NE(Error(code).find("error in function 'UIDebugDrawString'."), std::string::npos) << code;
    }
    EXPECT_NE(Error("UICreateIntro('one')").find("error in function 'UICreateIntro'."), std::string::npos);
}

TEST_F(UiBindingTest, TheCameraMaskUsesSlot141AndTheSpineMaskPlaysItsRangesThere) {
    Call("UICreateCameraMask()");
    // A reference, not a copy: the recorder updates this entry in place, so each later check in
    // the test sees the current state of slot 141 through it.
    const testsupport::RecordedSlot& mask = m_Slots.Slot(141);
    ASSERT_TRUE(mask.used);
    EXPECT_TRUE(mask.paused);
    EXPECT_EQ(mask.frame, 0.0f);
    EXPECT_EQ(mask.position[0], 0.0f);
    EXPECT_EQ(mask.scale[0], 1.0f);
    Call("UICameraMaskSetFrame(12.5)");
    EXPECT_EQ(mask.frame, 12.5f);
    Frames(3);
    EXPECT_EQ(mask.frame, 12.5f) << "paused";

    m_Slots.ClearLog();
    Call("UICreateCameraMask()");
    // The recorder logs the create request even though the slot is busy. The request appears, but
    // the mask that was there stays.
    EXPECT_EQ(m_Slots.Calls("create 141").size(), 1u);
    EXPECT_TRUE(mask.used) << "a busy slot keeps its animation";
    Call("UIDestroyCameraMask()");
    EXPECT_FALSE(mask.used);

    m_Slots.ClearLog();
    Call("UISpineZoomOut()\nUISpineZoomIn()\nUIUnuseSpineMask()");
    EXPECT_EQ(m_Slots.Log(), Lines{}) << "no spine mask yet";
    // The spine mask runs as a task and needs a parent, here the fixture's root. Both this and the
    // reset at the end of the test change state outside the fixture, so the pair belongs together.
    SpineMask_SetParentForTest(m_Root);
    Call("UIUseSpineMask()");
    ASSERT_TRUE(mask.used);
    EXPECT_FALSE(mask.paused);
    // The task sets the frame; the playing slot then advances one frame.
    Frames(3);
    EXPECT_EQ(mask.frame, 152.0f + 1.0f) << "the zoomed loop";
    Call("UISpineZoomOut()");
    Frame();
    EXPECT_EQ(mask.frame, 210.0f + 1.0f);
    // The zoom out had shown a single frame when it was cut off, so the zoom in does not begin at
    // 30 but 60 frames further on, at 90. With the slot's own advance that reads as 91.
    Call("UISpineZoomIn()");
    Frame();
    EXPECT_EQ(mask.frame, 30.0f + 60.0f + 1.0f) << "zooming in from the mirrored point";
    Call("UIUnuseSpineMask()");
    Frame();
    EXPECT_EQ(mask.frame, 30.0f + 1.0f);
    // One frame of the fade has already run and shows as 31. These 29 make it 30, after which the
    // slot is free.
    Frames(29);
    EXPECT_FALSE(mask.used) << "faded out and released";
    SpineMask_ResetForTest();
}

TEST_F(UiBindingTest, TheCheckingModeStopsAllButTheMasksTheDebugStringAndTheSmallPanels) {
    Call("UICreateIntro(2)");
    m_Slots.ClearLog();
    m_Players.log.clear();
    // The snap intro holds the HUD and the continue look while it shows.
    std::vector<int32_t> flags;
    // The flags are saved with the snap intro showing, because it has changed some of them. The
    // later comparison must be with these values and not with the defaults.
    for (int32_t flag = 0; flag < kUIDisplayFlagCount; ++flag) flags.push_back(UIMgr_IsDispEnabled(flag));
    const uint8_t look = UI_GetContinueTypeFlag();
    CheckStageScriptMgr_SetEnabled(true);
    // The snap intro is included in this count, so the stopped calls are measured against it and
    // not against zero.
    const size_t panels = PanelCount();
    const char* const stopped[] = {
        "UICreateAutoUI(0, 2)", "UICreateCoBattle(4)", "UICreateIntro(3)",       "UICreateRollout(30)",
        "UIPlayMovieBG()",      "UIStopMovieBG()",     "UIScreenFadeIn(1)",      "UIScreenFadeOut(1)",
        "UIScreenWhite(true)",  "UISetBossHPGaugeDisp(false)", "UISetContinueTypeFlag(false)",
        "UISetPlayerInfoDisp(false)",
    };
    // Each call is checked by itself, so a failure names the function that got through the
    // checking mode and not just the group.
    for (const char* code : stopped) {
        SCOPED_TRACE(code);
        Call(code);
        EXPECT_EQ(m_Slots.Log(), Lines{});
        EXPECT_EQ(PanelCount(), panels);
    }
    EXPECT_EQ(m_Players.log, Lines{});
    for (int32_t flag = 0; flag < kUIDisplayFlagCount; ++flag) {
        EXPECT_EQ(UIMgr_IsDispEnabled(flag), flags[flag]) << flag;
    }
    EXPECT_EQ(UIMgr_GetPlayMovieCnt(), 0);
    EXPECT_EQ(UI_GetContinueTypeFlag(), look);
    EXPECT_EQ(Eval("UIIntroIsShow(2)"), 0) << "false while checking, though the snap intro shows";

    // These calls keep working while the mode is on. They create, and the next ones destroy, so
    // both directions are covered for the masks, the character panel and the skip prompt.
    Call("UICreateCameraMask()\nUIShowSpaceMask(true)\nUICreateCharacterIntro(3, 0, 0, 60)\nUICreateDecMarker()\n"
         "UIEnablePressStartToSkip(true)\nUIDebugDrawString('x', 1, 2, 3)\nUIUseSpineMask()");
    for (int32_t slot : {141, 629, 103, 527, 38}) EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
    Call("UIDestroyCharacterIntro()\nUIEnablePressStartToSkip(false)\nUIDestroyCameraMask()");
    for (int32_t slot : {141, 103, 38}) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    CheckStageScriptMgr_SetEnabled(false);
    // The intro was there all along; the mode changed the answer to the query and not the panel.
    EXPECT_EQ(Eval("UIIntroIsShow(2)"), 1);
}

TEST_F(ScreenScriptTest, WithoutTheUiManagerThePanelFunctionsDoNothing) {
    // The UI manager is not created in this fixture, so each of these calls has to cope with its
    // absence. Call fails the test on any script error, so this line alone shows that they return
    // normally; the checks after it show that they also left no trace.
    Call("UICreateAutoUI(0, 2)\nUICreateCoBattle(0)\nUICreateIntro(1)\nUICreateRollout(5)\nUIPlayMovieBG()\n"
         "UIStopMovieBG()\nUIScreenFadeIn(1)\nUIScreenFadeOut(1)\nUIScreenWhite(true)\nUISetBossHPGaugeDisp(true)\n"
         "UISetPlayerInfoDisp(true)\nUICreateCharacterIntro(3, 0, 0, 60)\nUIDestroyCharacterIntro()\n"
         "UICreateDecMarker()\nUIEnablePressStartToSkip(true)");
    EXPECT_EQ(m_Slots.Calls("create"), Lines{});
    EXPECT_EQ(m_Players.log, Lines{});
    EXPECT_EQ(Eval("UIIntroIsShow(0)"), 0);
    EXPECT_EQ(Eval("UIIntroIsShow(4)"), 0);
}

}  // namespace
}  // namespace screentest
