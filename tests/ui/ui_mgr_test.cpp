/*
 * Drives the UI manager through the UIMgr_ entry points and the pointer Manager() returns, and
 * reads the outcome from its getters, the recorded slots and the logs of the fakes and probe
 * widgets. Probes are handed over with new and deleted by the manager; marker and attack mark
 * probes write their calls, deletion included, into a vector the test owns. That vector has to
 * outlive them, so tests that leave such probes listed destroy the manager before their log goes
 * out of scope. Frame() updates and draws the manager before the slots advance.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/frame_timer.h"
#include "game/game_pip_counter.h"
#include "objects/attack_mark/attack_mark_clock.h"
#include "ui/intro/ui_intro_base.h"
#include "ui/intro/ui_intro_state.h"
#include "ui/screens/ui_staffroll.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_pending_widgets.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// A widget of the attack-mark family with a chosen sort key that finishes on request.
class ProbeAttackMark final : public UIAttackMarkBase {
public:
    // The key doubles as the x coordinate on screen, so a position reported by the manager tells
    // which mark it came from.
    ProbeAttackMark(std::vector<std::string>* log, std::string name, float key)
        : UIAttackMarkBase(nullptr, 14.0f), m_Log(log), m_Name(std::move(name)) {
        SetSortKey(key);
        m_ScreenPosition[0] = key;
    }
    ~ProbeAttackMark() override { m_Log->push_back(m_Name + " deleted"); }
    void Update() override { m_Log->push_back(m_Name + " update"); }
    void Draw() override { m_Log->push_back(m_Name + " draw"); }
    int32_t IsFinished() override { return finished ? 1 : 0; }
    int32_t IsDefeated() const override { return defeated ? 1 : 0; }
    const std::string& Name() const { return m_Name; }

    bool finished = false;
    bool defeated = false;

private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

// An intro whose type is written straight into m_Type, without the conditions UIMgr_CreateIntro
// puts on real ones. Update does nothing, so it stays listed until the test sets finished or the
// manager is cleared.
class ProbeIntro final : public UIIntroBase {
public:
    explicit ProbeIntro(int32_t type) : UIIntroBase(0.0f) { m_Type = type; }
    void Update() override {}
    void Draw() override {}
    int32_t IsFinished() override { return finished ? 1 : 0; }
    bool finished = false;
};

int32_t CountOf(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int32_t>(std::count(log.begin(), log.end(), line));
}

// A missing line gives log.size(), past any real index. EXPECT_LT on two results therefore fails
// when the first line is missing but passes when only the second is, so the second needs a check
// of its own.
size_t IndexOf(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<size_t>(std::find(log.begin(), log.end(), line) - log.begin());
}

using UiMgrTest = UiTest;

}  // namespace

// There are eleven flags, 0 to 10, all on in a new manager. Passing over the whole range after a
// switch catches a call that also hits another flag.
TEST_F(UiMgrTest, DisplayFlagsStartOnAndSwitchOneAtATimeOrByGroup) {
    Manager();
    for (int32_t i = 0; i <= 10; ++i) EXPECT_EQ(UIMgr_IsDispEnabled(i), 1) << i;
    struct Case {
        int32_t index;
        int32_t answer;
    };
    for (const Case& c : {Case{11, 0}, Case{-1, 0}, Case{-100, 0}, Case{1000, 0}}) {
        EXPECT_EQ(UIMgr_IsDispEnabled(c.index), c.answer) << c.index;
        EXPECT_EQ(UIMgr_EnableDisp(c.index), 0) << c.index;
        EXPECT_EQ(UIMgr_DisableDisp(c.index), 0) << c.index;
    }
    UIMgr_SetBossHPGaugeDisp(false);
    for (int32_t i = 0; i <= 10; ++i) EXPECT_EQ(UIMgr_IsDispEnabled(i), i == 6 ? 0 : 1) << i;
    UIMgr_SetBossHPGaugeDisp(true);
    for (int32_t i = 0; i <= 10; ++i) EXPECT_EQ(UIMgr_IsDispEnabled(i), 1) << i;

    // The player HUD group is 2, 3, 4, 5, 7 and 8. Flags 0, 1, 6, 9 and 10 stay on, so the boss
    // gauge flag, 6, is switched separately.
    UIMgr_SetPlayerHudDisp(0);
    for (int32_t i = 0; i <= 10; ++i) {
        const bool inGroup = i == 7 || i == 2 || i == 3 || i == 4 || i == 5 || i == 8;
        EXPECT_EQ(UIMgr_IsDispEnabled(i), inGroup ? 0 : 1) << i;
    }
    UIMgr_SetPlayerHudDisp(1);
    EXPECT_EQ(UIMgr_DisableDisp(9), 1);
    EXPECT_EQ(UIMgr_IsDispEnabled(9), 0);
    EXPECT_EQ(UIMgr_IsDispEnabled(10), 1);
}

// The group here is the HUD group without 4 and 5. Those two stay on, and the gauges are handled
// by calls to the player manager: close on hiding, refresh on showing, player 0 before player 1.
TEST_F(UiMgrTest, PlayerInfoDisplayLeavesTheGaugeFlagsAndClosesOrRefreshesTheGauges) {
    Manager();
    UIMgr_SetPlayerInfoDisp(false);
    for (int32_t i = 0; i <= 10; ++i) {
        const bool inGroup = i == 7 || i == 2 || i == 3 || i == 8;
        EXPECT_EQ(UIMgr_IsDispEnabled(i), inGroup ? 0 : 1) << i;
    }
    EXPECT_EQ(m_Players.log, (std::vector<std::string>{"close 0", "close 1"}));
    m_Players.log.clear();
    UIMgr_SetPlayerInfoDisp(true);
    for (int32_t i = 0; i <= 10; ++i) EXPECT_EQ(UIMgr_IsDispEnabled(i), 1) << i;
    EXPECT_EQ(m_Players.log, (std::vector<std::string>{"refresh 0", "refresh 1"}));
}

// Level 0 runs everything, 1 and 2 hold back starts and attack marks but still update the marker,
// and 3 and 5 stop both updates. Drawing goes on at each level, so a paused screen keeps its
// widgets.
TEST_F(UiMgrTest, PauseLevelsGateStartAndUpdatesButNeverDrawing) {
    struct Case {
        uint16_t level;
        bool starts;
        bool mainRuns;
        bool attackMarksRun;
    };
    const Case cases[] = {{0, true, true, true}, {1, false, true, false}, {2, false, true, false},
                          {3, false, false, false}, {5, false, false, false}};
    for (const Case& c : cases) {
        std::vector<std::string> log;
        CUIMgr* mgr = Manager();
        mgr->AddMarker(new ProbeWidget(&log, "marker"));
        mgr->AddAttackMark(new ProbeAttackMark(&log, "mark", 1.0f), true);
        SetPauseLevel(c.level);
        Frame();
        // Start and update are gated apart: at levels 1 and 2 the marker is updated although it
        // has not been started.
        EXPECT_EQ(CountOf(log, "marker start"), c.starts ? 1 : 0) << c.level;
        EXPECT_EQ(CountOf(log, "marker update"), c.mainRuns ? 1 : 0) << c.level;
        EXPECT_EQ(CountOf(log, "mark update"), c.attackMarksRun ? 1 : 0) << c.level;
        EXPECT_EQ(CountOf(log, "marker draw"), 1) << c.level;
        EXPECT_EQ(CountOf(log, "mark draw"), 1) << c.level;
        // The next round must begin unpaused. The manager goes inside the loop because both probes
        // write their deletion into this round's log.
        SetPauseLevel(0);
        DestroyManager();
    }
}

TEST_F(UiMgrTest, AttackMarksKeepKeyOrderAndTheNextBecomesFrontWhenTheFrontFinishes) {
    std::vector<std::string> log;
    CUIMgr* mgr = Manager();
    auto* late = new ProbeAttackMark(&log, "late", 3.0f);
    auto* early = new ProbeAttackMark(&log, "early", 1.0f);
    auto* middle = new ProbeAttackMark(&log, "middle", 2.0f);
    mgr->AddAttackMark(late, true);
    mgr->AddAttackMark(early, true);
    mgr->AddAttackMark(middle, true);
    ASSERT_EQ(mgr->GetAttackMarks().size(), 3u);
    EXPECT_EQ(mgr->GetAttackMarks()[0], early);
    EXPECT_EQ(mgr->GetAttackMarks()[1], middle);
    EXPECT_EQ(mgr->GetAttackMarks()[2], late);
    // Only the first mark has weight 1. The late mark entered an empty list, yet it stands at 0
    // once early has gone in ahead of it.
    EXPECT_EQ(early->GetFrontWeight(), 1.0f);
    EXPECT_EQ(middle->GetFrontWeight(), 0.0f);
    EXPECT_EQ(late->GetFrontWeight(), 0.0f);

    // A defeated mark is skipped by the position query but stays listed: keys 1 and 3 come back,
    // while middle is still there to become the front below.
    middle->defeated = true;
    std::vector<D3DXVECTOR4> positions;
    UIMgr_GetAttackMarkPositions(&positions);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].x, 1.0f);
    EXPECT_EQ(positions[1].x, 3.0f);

    // One frame does the whole handover: early is deleted, middle moves from place 1 to 0, takes
    // weight 1 and is updated. Stepping past the erased place would cost middle its update in this
    // frame.
    early->finished = true;
    Frame();
    ASSERT_EQ(mgr->GetAttackMarks().size(), 2u);
    EXPECT_EQ(mgr->GetAttackMarks()[0], middle);
    EXPECT_EQ(middle->GetFrontWeight(), 1.0f);
    // The walk goes on with the widget that moved into the erased place.
    EXPECT_EQ(CountOf(log, "middle update"), 1);
    EXPECT_LT(IndexOf(log, "early deleted"), IndexOf(log, "middle update"));
    DestroyManager();
}

// A refused count is reported differently by the two calls: the flash call still answers 1, the
// gauge call returns null. An accepted count adds one mark per call, so the list grows to 2, 4, 6
// and then stays at 6 for counts 0, 4 and -1.
TEST_F(UiMgrTest, AttackMarkRequestsCreateOnlyForCountsOneToThree) {
    CUIMgr* mgr = Manager();
    struct Case {
        int32_t count;
        bool created;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, true}, Case{0, false}, Case{4, false}, Case{-1, false}}) {
        const size_t before = mgr->GetAttackMarks().size();
        EXPECT_EQ(UIMgr_CreateAttackMarkFlash(nullptr, c.count), 1) << c.count;
        EXPECT_EQ(UIMgr_CreateAttackMarkGauge(nullptr, c.count) != nullptr, c.created) << c.count;
        EXPECT_EQ(mgr->GetAttackMarks().size(), before + (c.created ? 2u : 0u)) << c.count;
    }
    for (const UIAttackMarkBase* widget : mgr->GetAttackMarks()) EXPECT_NE(widget, nullptr);
    EXPECT_EQ(UIMgr_CreateAttackMarkNone(nullptr), 1);
}

// The count and the playing state are separate. Two starts give 2, yet a single stop ends playing
// and brings the HUD group back while the count is still 1, so the count cannot tell whether a
// movie runs.
TEST_F(UiMgrTest, BackgroundMovieCountsStartsAndSwitchesTheHudGroupOnce) {
    Manager();
    UIMgr_PlayMovieBG();
    UIMgr_PlayMovieBG();
    EXPECT_EQ(UIMgr_GetPlayMovieCnt(), 2);
    EXPECT_EQ(UIMgr_IsPlayMovieBG(), 1);
    for (int32_t i : {7, 2, 3, 4, 5, 8}) EXPECT_EQ(UIMgr_IsDispEnabled(i), 0) << i;
    EXPECT_TRUE(m_Slots.Slot(28).used);
    EXPECT_TRUE(m_Slots.Slot(33).used);
    EXPECT_NE(m_Slots.Slot(28).flags & 0x10000u, 0u);
    EXPECT_EQ(m_Slots.Slot(1).end, 10.0f);
    UIMgr_StopMovieBG();
    EXPECT_EQ(UIMgr_GetPlayMovieCnt(), 1);
    EXPECT_EQ(UIMgr_IsPlayMovieBG(), 0);
    for (int32_t i : {7, 2, 3, 4, 5, 8}) EXPECT_EQ(UIMgr_IsDispEnabled(i), 1) << i;
    EXPECT_FALSE(m_Slots.Slot(28).used);
    EXPECT_EQ(m_Slots.Slot(1).start, 50.0f);
    EXPECT_EQ(m_Slots.Slot(1).end, 59.0f);
}

TEST_F(UiMgrTest, EveryEntryPointAnswersItsDefaultWithoutAManager) {
    // This has to be asserted first, because the table below runs its calls while it is being
    // built, before the loop compares an answer.
    ASSERT_EQ(g_CUIMgr, nullptr);
    std::vector<D3DXVECTOR4> positions;
    float record[4] = {5, 5, 5, 5};
    struct Case {
        const char* name;
        int32_t answer;
        int32_t expected;
    };
    // Zero is the usual default, but five calls answer 1: the two staff roll end queries, the two
    // select panel states and CreateDamageMark. Code waiting for the staff roll thus sees it as
    // over when there is no manager to run one.
    const Case cases[] = {
        {"IsDispEnabled", UIMgr_IsDispEnabled(0), 0},
        {"EnableDisp", UIMgr_EnableDisp(0), 0},
        {"DisableDisp", UIMgr_DisableDisp(0), 0},
        {"Exists", UIMgr_Exists(), 0},
        {"ClearAll", UIMgr_ClearAll(), 0},
        {"IsPlayMovieBG", UIMgr_IsPlayMovieBG(), 0},
        {"GetPlayMovieCnt", UIMgr_GetPlayMovieCnt(), 0},
        {"CreateShootPoint", UIMgr_CreateShootPoint(0), 0},
        {"GetShootPointPos", UIMgr_GetShootPointPos(record, 0), 0},
        {"SetShootPointType", UIMgr_SetShootPointType(0, 1), 0},
        {"DestroyContinueCount", UIMgr_DestroyContinueCount(), 0},
        {"CreateNameEntry", UIMgr_CreateNameEntry(0), 0},
        {"IsNameEntryEnd", UIMgr_IsNameEntryEnd(), 0},
        {"GetNameEntryResult", UIMgr_GetNameEntryResult(nullptr, nullptr), 0},
        {"CreateFinalResult", UIMgr_CreateFinalResult(0), 0},
        {"IsFinalResultEnd", UIMgr_IsFinalResultEnd(), 0},
        {"IsStaffrollEnd", UIMgr_IsStaffrollEnd(), 1},
        {"IsStaffrollUIEnd", UIMgr_IsStaffrollUIEnd() ? 1 : 0, 1},
        {"EnablePressStartToSkip", UIMgr_EnablePressStartToSkip(1), 0},
        {"CreateRollout", UIMgr_CreateRollout(10.0f), 0},
        {"CreateDamageMark", UIMgr_CreateDamageMark(1, 0, 0, 0, 1), 1},
        {"SetEnergyStockCount", UIMgr_SetEnergyStockCount(2), 0},
        {"CreateAutoPanel", UIMgr_CreateAutoPanel(1, 0, 0, 0, 0, 1, 0), 0},
        {"IsAutoUIExist", UIMgr_IsAutoUIExist(1), 0},
        {"DestroyAutoUI", UIMgr_DestroyAutoUI(1), 0},
        {"CreateIntro", UIMgr_CreateIntro(1, 300), 0},
        {"IntroIsShow", UIMgr_IntroIsShow(0) ? 1 : 0, 0},
        {"IsIntroShown", UIMgr_IsIntroShown(-1) ? 1 : 0, 0},
        {"CreateAttackMarkFlash", UIMgr_CreateAttackMarkFlash(nullptr, 1), 0},
        {"CreateAttackMarkGauge", UIMgr_CreateAttackMarkGauge(nullptr, 1) != nullptr ? 1 : 0, 0},
        {"CreateAttackMarkFadeIn", UIMgr_CreateAttackMarkFadeIn(nullptr), 0},
        {"CreateAttackMarkNone", UIMgr_CreateAttackMarkNone(nullptr), 0},
        {"IsSelectPanelState1", UIMgr_IsSelectPanelState1(), 1},
        {"IsSelectPanelState2", UIMgr_IsSelectPanelState2(), 1},
        {"UpdateSelectPanel", UIMgr_UpdateSelectPanel(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.name;
    UIMgr_GetAttackMarkPositions(&positions);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(record[0], 5.0f);
    // Nothing above touched a slot or a neighbour.
    EXPECT_TRUE(m_Slots.Log().empty());
    EXPECT_TRUE(m_Players.log.empty());
    EXPECT_TRUE(m_Cues.cues.empty());
}

// The answer tells whether something changed: the second enable gives 0 and creates no second slot
// 38, and the second disable gives 0 because the prompt is already gone.
TEST_F(UiMgrTest, TheSkipPromptExistsOnceAndGoesOnRequest) {
    Manager();
    EXPECT_EQ(UIMgr_EnablePressStartToSkip(1), 1);
    EXPECT_EQ(UIMgr_EnablePressStartToSkip(1), 0);
    EXPECT_EQ(m_Slots.Calls("create 38").size(), 1u);
    EXPECT_EQ(UIMgr_EnablePressStartToSkip(0), 1);
    EXPECT_FALSE(m_Slots.Slot(38).used);
    EXPECT_EQ(UIMgr_EnablePressStartToSkip(0), 0);
}

// With automatic play on, a start is ignored and the roll counts as ended, so a caller does not
// wait for a screen that was not created.
TEST_F(UiMgrTest, StaffRollStartsAndEndsOnlyOutsideAutomaticPlay) {
    CUIMgr* mgr = Manager();
    m_Game.autoPlay = 1;
    EXPECT_TRUE(UIMgr_IsStaffrollUIEnd());
    UIMgr_StartStaffroll(true);
    EXPECT_EQ(mgr->GetStaffroll(), nullptr);

    m_Game.autoPlay = 0;
    UIMgr_StartStaffroll(true);
    UIStaffroll* first = mgr->GetStaffroll();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->HasMusic(), 1);
    // The running screen is not finished; the manager answers from it.
    EXPECT_FALSE(UIMgr_IsStaffrollUIEnd());
    // A second start replaces the first (the sanitizer build sees a leak otherwise).
    UIMgr_StartStaffroll(false);
    ASSERT_NE(mgr->GetStaffroll(), nullptr);
    EXPECT_EQ(mgr->GetStaffroll()->HasMusic(), 0);
    Frame();
    ASSERT_NE(mgr->GetStaffroll(), nullptr);
    EXPECT_EQ(mgr->GetStaffroll()->IsStarted(), 1);
}

TEST_F(UiMgrTest, IntrosAreListedByTypeAndTheirEndHandsTheAttackMarksTheRealClock) {
    CUIMgr* mgr = Manager();
    UIMgr_CreateIntro(0, 300.0f);  // no energy stocked
    // The flag is set by hand so that type 2 counts as already seen. It lives outside the manager,
    // hence the explicit UIIntro_ResetValues afterwards.
    UIIntro_State().snapIntroShown = 1;
    UIMgr_CreateIntro(2, 300.0f);  // shown this game already: finishes at once, never listed
    UIIntro_ResetValues();
    EXPECT_EQ(mgr->GetIntroCount(), 0u);
    EXPECT_FALSE(UIMgr_IntroIsShow(0));

    auto* energy = new ProbeIntro(0);
    mgr->AddIntro(energy);
    struct Case {
        int32_t kind;
        bool shown;
    };
    // A single type 0 intro answers to kinds 0, -1 and 5, but not to 4 or 1, and both query
    // functions have to agree on each kind.
    for (const Case& c : {Case{0, true}, Case{-1, true}, Case{5, true}, Case{4, false}, Case{1, false}}) {
        EXPECT_EQ(UIMgr_IntroIsShow(c.kind), c.shown) << c.kind;
        EXPECT_EQ(UIMgr_IsIntroShown(c.kind), c.shown) << c.kind;
    }
    mgr->AddIntro(new ProbeIntro(3));
    EXPECT_TRUE(UIMgr_IntroIsShow(3));
    EXPECT_FALSE(UIMgr_IntroIsShow(2));

    // The clock is nulled so that the one found after the frame must have been set during it. One
    // intro ending is enough: the type 3 intro is still listed at that point.
    AttackMark_SetClock(nullptr);
    energy->finished = true;
    Frame();
    EXPECT_EQ(mgr->GetIntroCount(), 1u);
    EXPECT_EQ(AttackMark_GetClock(), SpeederNOGS::GetInstance());
}

// Fills each list counted below with at least one widget, then clears them all. The slots compared
// at the end come from this setup: damage kind 3 takes 134, the rollout 536, character 0 takes 101
// and the skip prompt 38.
TEST_F(UiMgrTest, ClearAllDeletesTheSceneWidgetsInOrderAndKeepsTheRest) {
    CUIMgr* mgr = Manager();
    UIMgr_CreateShootPoint(0);
    UIMgr_CreateNameEntry(2);
    UIMgr_CreateFinalResult(0);
    UIMgr_ScreenFadeInDirect(1.0f, 0);
    UIMgr_CreateDamageMark(3, 10, 20, 0, 1);
    UIMgr_CreateCoBattle(3, false, 3, 1, 1.0f);
    mgr->AddIntro(new ProbeIntro(2));
    UIMgr_CreateRollout(30.0f);
    UIMgr_CreateCharacterInfo(0, 1, 2, 60.0f);
    UIMgr_EnablePressStartToSkip(1);
    UIMgr_CreateContinueCount(0);
    UIMgr_PlayMovieBG();
    UIMgr_DisableDisp(6);
    std::vector<std::string> log;
    mgr->AddAttackMark(new ProbeAttackMark(&log, "a", 1.0f), true);
    mgr->AddAttackMark(new ProbeAttackMark(&log, "b", 2.0f), true);
    // Only the slot log is emptied. The player log keeps what the setup caused, so its comparison
    // below covers setup and clear together and shows that no gauge refresh was sent.
    m_Slots.ClearLog();
    AttackMark_SetClock(nullptr);

    EXPECT_EQ(UIMgr_ClearAll(), 1);
    EXPECT_EQ(AttackMark_GetClock(), SpeederNOGS::GetInstance());
    EXPECT_EQ(mgr->GetShootPoint(0), nullptr);
    EXPECT_EQ(mgr->GetShootPoint(1), nullptr);
    EXPECT_EQ(mgr->GetNameEntry(), nullptr);
    EXPECT_EQ(mgr->GetFinalResult(), nullptr);
    EXPECT_EQ(mgr->GetAutoPanelCount() + mgr->GetDamageMarkCount() + mgr->GetCoBattleCount() + mgr->GetIntroCount() +
                  mgr->GetMarkerCount() + mgr->GetCharacterInfoCount() + mgr->GetAttackMarks().size(),
              0u);
    EXPECT_EQ(mgr->GetPressStartToSkip(), nullptr);
    EXPECT_EQ(UIMgr_IsPlayMovieBG(), 0);
    EXPECT_EQ(UIMgr_GetPlayMovieCnt(), 0);
    // The intro, made while the players were not held, lets them go when it is deleted.
    EXPECT_EQ(m_Players.log, (std::vector<std::string>{"close 0", "close 1", "release -1"}));
    EXPECT_EQ(log, (std::vector<std::string>{"a deleted", "b deleted"}));
    // Auto panels, damage marks, markers, character infos, then the skip prompt.
    const std::vector<std::string>& slots = m_Slots.Log();
    // The chain proves presence as well as order: a missing line would sit at slots.size(), which
    // the last check rules out for 38 and so for each line before it.
    EXPECT_LT(IndexOf(slots, "release 626"), IndexOf(slots, "release 134"));
    EXPECT_LT(IndexOf(slots, "release 134"), IndexOf(slots, "release 536"));
    EXPECT_LT(IndexOf(slots, "release 536"), IndexOf(slots, "release 101"));
    EXPECT_LT(IndexOf(slots, "release 101"), IndexOf(slots, "release 38"));
    EXPECT_LT(IndexOf(slots, "release 38"), slots.size());

    // Kept: display flags, the character flags, the countdown and the pop-up.
    EXPECT_EQ(UIMgr_IsDispEnabled(6), 0);
    EXPECT_NE(mgr->GetContinueCount(), nullptr);
    EXPECT_NE(mgr->GetPointsPopup(), nullptr);
    // Character 0 was already shown in the setup, so a request that adds nothing proves that the
    // clear left its shown flag set.
    UIMgr_CreateCharacterInfo(0, 1, 2, 60.0f);
    EXPECT_EQ(mgr->GetCharacterInfoCount(), 0u);
}

TEST_F(UiMgrTest, DestructionClearsTheSceneThenTheCountdownAndThePopUp) {
    Manager();
    UIMgr_EnablePressStartToSkip(1);
    UIMgr_CreateContinueCount(2);
    UIMgr_CreateEnergyStock();
    m_Slots.ClearLog();
    DestroyManager();
    EXPECT_EQ(g_CUIMgr, nullptr);
    EXPECT_EQ(UIMgr_Exists(), 0);
    const std::vector<std::string>& slots = m_Slots.Log();
    // Slot 38 is the skip prompt, which goes with the scene and so before the widgets ClearAll
    // keeps. The last line must be the release of 189, and no slot may still be in use once the
    // manager is gone.
    EXPECT_LT(IndexOf(slots, "release 38"), IndexOf(slots, "release 40"));
    EXPECT_LT(IndexOf(slots, "release 70"), IndexOf(slots, "release 189"));
    EXPECT_EQ(slots.back(), "release 189");
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
}

TEST_F(UiMgrTest, TheGameManagersCallsReachTheManager) {
    CUIMgr* mgr = Manager();
    // The second argument is the new state, so this call switches flag 3 off in spite of its name.
    UIMgr_EnableDisp(3, 0);
    EXPECT_EQ(UIMgr_IsDispEnabled(3), 0);
    UIMgr_CreateContinueCount(1);
    ASSERT_NE(mgr->GetContinueCount(), nullptr);
    EXPECT_EQ(mgr->GetContinueCount()->GetSide(), 1);
    UIMgr_SetContinueCount(480.0f);
    EXPECT_EQ(mgr->GetContinueCount()->GetCount(), 4);
    UIMgr_RemoveContinueCount();
    EXPECT_EQ(mgr->GetContinueCount(), nullptr);
    UIMgr_CreateGameNameEntry(1);
    ASSERT_NE(mgr->GetNameEntry(), nullptr);
    EXPECT_NE(mgr->GetShootPoint(1), nullptr);
    EXPECT_EQ(mgr->GetShootPoint(0), nullptr);
    UIMgr_SetShootPointState(1, 2);
    EXPECT_EQ(mgr->GetShootPoint(1)->GetState(), 2);
    UIMgr_QueueScreenFx(1.0f, 0);
    EXPECT_EQ(UIMgr_IsAutoUIExist(1), 1);
    // The pip counter calls act on the energy stock widget: one sets its value flag, the other its
    // count.
    UIMgr_CreatePipCounter();
    ASSERT_NE(mgr->GetEnergyStock(), nullptr);
    UIMgr_SetPipCounterValue(1);
    EXPECT_EQ(mgr->GetEnergyStock()->GetValueFlag(), 1);
    EXPECT_EQ(UIMgr_SetPickedItemCount(2), 1);
    EXPECT_EQ(mgr->GetEnergyStock()->GetCount(), 2);

    // Destroying the panel does not clear its once-per-game flag, so the second request adds
    // nothing. Character 4 appears again, in slot 109, only after UIScreens_ResetValues.
    UIMgr_CreateCharacterInfo(4, 0, 0, 10);
    UIMgr_DestroyCharacterInfo();
    UIMgr_CreateCharacterInfo(4, 0, 0, 10);
    EXPECT_EQ(mgr->GetCharacterInfoCount(), 0u);
    UIScreens_ResetValues();
    UIMgr_CreateCharacterInfo(4, 0, 0, 10);
    EXPECT_EQ(mgr->GetCharacterInfoCount(), 1u);
    EXPECT_TRUE(m_Slots.Slot(109).used);
}

// The mask takes slot 629 without a manager, which is why these checks come before Manager() is
// called.
TEST_F(UiMgrTest, TheSpaceMaskNeedsNoManagerAndCoBattleKindsOutsideTheTableCreateNothing) {
    UIMgr_ShowSpaceMask(true);
    EXPECT_TRUE(m_Slots.Slot(629).used);
    EXPECT_EQ(m_Slots.Slot(629).priority, 2);
    EXPECT_EQ(m_Slots.Slot(629).flags, 0x20000u);
    UIMgr_ShowSpaceMask(false);
    EXPECT_FALSE(m_Slots.Slot(629).used);

    CUIMgr* mgr = Manager();
    struct Case {
        int32_t kind;
        size_t listed;
    };
    // Kinds 0 and 4 are accepted, 5 and -1 refused. The clear at the end of each round lets the
    // next one count from zero.
    for (const Case& c : {Case{0, 1}, Case{4, 1}, Case{5, 0}, Case{-1, 0}}) {
        UIMgr_CreateCoBattle(c.kind, false, 3, 1, 1.0f);
        EXPECT_EQ(mgr->GetCoBattleCount(), c.listed) << c.kind;
        Frame();  // the intro runs on, the marker never finishes
        EXPECT_EQ(mgr->GetCoBattleCount(), c.listed) << c.kind;
        UIMgr_ClearAll();
        EXPECT_EQ(mgr->GetCoBattleCount(), 0u) << c.kind;
    }
}
