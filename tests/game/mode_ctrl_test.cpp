/*
 * Drives a real mode controller through whole frames and checks which mode it ends in, what it
 * created and what it freed. Most tests hand it kPlainTable, whose starts make bare tasks, and use
 * kModeTable where a real start matters. A test builds the controller with Make, requests a mode
 * and lets Settle run frames until the change is done. Created names and started tasks go into
 * file-wide lists, which SetUp clears. One controller can exist at a time, so a test deletes its
 * task system before building another.
 */
#include "game/mode_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/exec_options.h"
#include "cabinet/mode/cabinet_mode_view.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "framework/task/ml_task_system.h"
#include "game/boot_loading.h"
#include "game/job_mgr.h"
#include "game/data_mgr.h"
#include "game/script_mgr.h"
#include "render/render_channel_services.h"
#include "scenegfx/math/ka_random.h"
#include "script/check/check_stage_script_checker.h"
#include "script/check/check_stage_script_report.h"
#include "support/cabinet/fake_shell.h"
#include "support/game/bank_fixture.h"
#include "ui/screens/ui_name_entry.h"
#include "ui/ui_mgr.h"
#include "support/cabinet/steady_shell_link.h"

using testsupport::BankEntry;
using testsupport::BankFolder;
using testsupport::PlainPayload;

namespace {

// Filled through the create observer in creation order. Tests clear it midway when they want the
// names from one step alone.
std::vector<std::string> g_Created;
void RecordCreate(const char* name) { g_Created.emplace_back(name); }

// A mode table whose every mode starts a plain task (modes 8-10 start none).
std::vector<MlTask*> g_Started;
// Mode is not used in the body; it gives each table row a start function of its own.
template <int Mode>
void StartPlain(CModeCtrl* ctrl) {
    // The controller is the parent, so the task is deleted with the controller's tree. g_Started
    // does not own its entries: a pointer stays in the list after its task has died, so use the
    // list for counting and for comparing with a live task.
    MlTask* task = new MlTask(ctrl);
    g_Started.push_back(task);
    ctrl->SetModeTask(task);
}
// Leaves the mode task null, which is the case where a change needs no frame to kill an old task.
void StartNothing(CModeCtrl*) {}

// A row holds the start function, the frame limit (0 for none) and four next modes, where -1 means
// there is none. The four entries are equal in each row, so the tests do not depend on which one
// the controller picks. Row 5 has the one frame limit: after 3 frames it moves on to mode 1.
const ModeTableRow kPlainTable[MODE_COUNT] = {
    {StartPlain<0>, 0, {1, 1, 1, 1}}, {StartPlain<1>, 0, {2, 2, 2, 2}}, {StartPlain<2>, 0, {4, 4, 4, 4}},
    {StartPlain<3>, 0, {2, 2, 2, 2}}, {StartPlain<4>, 0, {5, 5, 5, 5}}, {StartPlain<5>, 3, {1, 1, 1, 1}},
    {StartPlain<6>, 0, {7, 7, 7, 7}}, {StartPlain<7>, 0, {1, 1, 1, 1}}, {StartNothing, 0, {-1, -1, -1, -1}},
    {StartNothing, 0, {-1, -1, -1, -1}}, {StartNothing, 0, {-1, -1, -1, -1}},
};

// The credit manager the controller creates is served by the 8 ms pump that bank waits run, so
// whether it sees a first credit text (and asks for the title) depends on timing: its requests
// are dropped here, and the tests drive the controller themselves.
class IgnoreCreditRequests : public CabinetModeView {
public:
    void RequestMode(int32_t) override {}
};

class ModeCtrlTest : public testing::Test {
protected:
    // The observer and the view have to be in place before a controller is built, because its
    // constructor already creates the managers.
    void SetUp() override {
        g_Created.clear();
        g_Started.clear();
        ModeCtrl_SetCreateObserver(RecordCreate);
        CabinetMode_Install(&m_ModeView);
    }
    // m_System may be null here: tests that delete it themselves also reset the pointer, and
    // deleting null does nothing. The empty command line keeps the option set by
    // CreatesTheManagersInOrder from reaching later tests.
    void TearDown() override {
        CabinetMode_Install(nullptr);
        ModeCtrl_SetCreateObserver(nullptr);
        delete m_System;  // deletes the controller with its tree
        ParseExecOptions(0, nullptr);
    }
    // Overwrites m_System without deleting the old one, so a test that calls this again must first
    // delete m_System. The controller returned belongs to the task system; do not delete it
    // directly.
    CModeCtrl* Make(const ModeTableRow* table, int32_t firstMode) {
        m_System = new MlTaskSystem();
        return new CModeCtrl(m_System, table, firstMode);
    }
    // The order matters to the tests: a mode change is carried out in Pre, and the mode's frame
    // counter goes up in Post.
    void Frame() {
        m_System->RunPre();
        m_System->RunMain();
        m_System->RunDraw();
        m_System->RunPost();
        m_System->RunCleanUp();
    }
    // Frames until no change is pending (at most 4).
    void Settle() {
        // The bound keeps a change that never finishes from hanging the test; the expectations
        // after the call then fail instead.
        for (int i = 0; i < 4 && ModeCtrl_IsChangePending(); ++i) Frame();
    }

    BankFolder m_Banks;
    // Installed by address, so TearDown uninstalls it while this member is still alive.
    IgnoreCreditRequests m_ModeView;
    MlTaskSystem* m_System = nullptr;
};

}  // namespace

// Names are compared as one list, so a manager that is added, dropped or moved fails the test.
TEST_F(ModeCtrlTest, CreatesTheManagersInOrder) {
    const std::vector<std::string> managers = {"UIMgr", "TaskA2dManager", "DiffMgr", "CreditMgr",
                                               "GunMgr", "SofdecMgr", "InfiniteOcean", "Ocean",
                                               "WaterReflection", "SmokeMgr", "TrackMgr"};
    std::vector<std::string> expected = managers;
    expected.push_back("PanelMgr");
    expected.push_back("CJvsCon");
    // Assigning m_System inside the call lets TearDown free the system even when the assertion
    // ends the test here.
    ASSERT_TRUE(ModeCtrl_Create(m_System = new MlTaskSystem()));
    // The refused call must not create anything either: the comparison below would show the extra
    // names.
    EXPECT_FALSE(ModeCtrl_Create(m_System));  // one controller
    EXPECT_EQ(g_Created, expected);
    EXPECT_EQ(ModeCtrl_GetMode(), MODE_BOOT);
    EXPECT_NE(dynamic_cast<CJvsCon*>(g_ModeCtrl->GetModeTask()), nullptr);
    EXPECT_EQ(g_ModeCtrl->GetModeTask()->GetParent(), g_ModeCtrl);
    // Deleting the task system also has to clear the global controller, or the second half could
    // not build a new one.
    delete m_System;
    m_System = nullptr;
    EXPECT_FALSE(ModeCtrl_Exists());

    // Under FPS_MAX_300 there is no LED panel manager.
    g_Created.clear();
    const std::string option = std::string("-") + GetExecOptionName(EXEC_OPT_FPS_MAX_300);
    // The first entry stands for the program name, so the option goes second.
    const char* argv[] = {"game", option.c_str()};
    ParseExecOptions(2, argv);
    ASSERT_TRUE(IsExecOptionSet(EXEC_OPT_FPS_MAX_300));
    Make(kPlainTable, 1);
    // kPlainTable's tasks report no name, so CJvsCon is missing here as well as PanelMgr.
    expected = managers;
    EXPECT_EQ(g_Created, expected);
}

// Pins the rule for overlapping requests: the latest one wins until a game start (mode 6) is
// pending, and from then on later requests are dropped. In the last case 6 replaces 1, then 2 is
// ignored, so the target stays 6.
TEST_F(ModeCtrlTest, RequestsWhileAGameStartIsPending) {
    struct Case {
        const char* name;
        std::vector<int32_t> requests;
        int32_t target;
    };
    const Case cases[] = {
        {"the later request wins", {2, 6}, 6},
        {"a request after a game start is ignored", {6, 1}, 6},
        {"a reset after a credit replaces it", {2, 1}, 1},
        {"a game start after a reset", {1, 6, 2}, 6},
    };
    for (const Case& c : cases) {
        // Each case gets a new controller, as a pending request or the mode reached would
        // otherwise carry over.
        CModeCtrl* ctrl = Make(kPlainTable, 1);
        for (int32_t mode : c.requests) ModeCtrl_RequestMode(mode);
        EXPECT_TRUE(ModeCtrl_IsChangePending()) << c.name;
        EXPECT_EQ(ctrl->GetTargetMode(), c.target) << c.name;
        Settle();
        EXPECT_EQ(ModeCtrl_GetMode(), c.target) << c.name;
        delete m_System;
        m_System = nullptr;
    }
    CModeCtrl* ctrl = Make(kPlainTable, 1);
    ctrl->RequestMode(6);
    // The result says that a change is pending, not that this request was taken: as in the second
    // case above, 1 after 6 is ignored.
    EXPECT_EQ(ctrl->RequestMode(1), 1);  // the pending flag comes back
}

// Runs the passes one at a time to look at the controller halfway through a change. The first Pre
// kills the old task and frees the banks while the mode number stays the same; the second Pre
// starts the new mode.
TEST_F(ModeCtrlTest, AChangeTakesTwoFramesAndFreesTheBanks) {
    for (int32_t bank : {8, 88, 127}) m_Banks.Write(bank, {{BankEntry("KMOT", PlainPayload(32))}});
    for (int32_t bank : {8, 88, 127}) JobMgr_RequestLoadBank(bank, 0, 1);
    m_Banks.RunUntilIdle();
    // Without three loaded banks, the count of 0 after the change would prove nothing.
    ASSERT_EQ(DataMgr_CountLoadedBanks(), 3);

    CModeCtrl* ctrl = Make(kPlainTable, 1);
    Frame();
    Frame();
    // The constructor started the mode, and each of the two frames counted one in Post.
    EXPECT_EQ(ctrl->GetModeFrame(), 2);
    // Kept because the controller drops its own pointer in the Pre that kills the task. The object
    // can still be read after that pass.
    MlTask* logo = ctrl->GetModeTask();
    ASSERT_EQ(g_Started.size(), 1u);
    // Drops the text written while loading, so that the comparison below sees the messages of the
    // change alone.
    m_Banks.ClearText();
    ModeCtrl_AdvanceToNext();

    m_System->RunPre();
    EXPECT_TRUE(logo->IsDead());
    EXPECT_EQ(ctrl->GetModeTask(), nullptr);
    EXPECT_EQ(ctrl->GetMode(), MODE_LOGO);
    EXPECT_EQ(g_Started.size(), 1u);
    // Classes 5, 3 and 4 in that order, then the notice.
    EXPECT_EQ(m_Banks.Text(), "free : Ranking\nfree : Vask\nfree : Stage4_BG8\nmodecontrol: ReqFreeAllDataBank\n");
    EXPECT_EQ(DataMgr_CountLoadedBanks(), 0);
    // The rest of the frame must run before the next Pre, as the change is spread over two frames.
    m_System->RunMain();
    m_System->RunDraw();
    m_System->RunPost();
    m_System->RunCleanUp();

    m_System->RunPre();
    EXPECT_EQ(ctrl->GetMode(), MODE_TITLE);
    EXPECT_FALSE(ctrl->IsChangePending());
    ASSERT_EQ(g_Started.size(), 2u);
    EXPECT_EQ(ctrl->GetModeTask(), g_Started[1]);
    // The counter restarts with the new mode and stays 0 until this frame's Post.
    EXPECT_EQ(ctrl->GetModeFrame(), 0);
    m_System->RunPost();
    EXPECT_EQ(ctrl->GetModeFrame(), 1);
}

// With no old task to kill, the first Pre can start the new mode at once, so a single Frame is
// enough.
TEST_F(ModeCtrlTest, AModeWithoutATaskChangesInOneFrame) {
    CModeCtrl* ctrl = Make(kPlainTable, MODE_STAFF_ROLL);
    EXPECT_EQ(ctrl->GetModeTask(), nullptr);
    ModeCtrl_AdvanceToNext();  // no next mode: nothing happens
    EXPECT_FALSE(ModeCtrl_IsChangePending());
    ModeCtrl_RequestMode(MODE_LOGO);
    Frame();
    EXPECT_EQ(ctrl->GetMode(), MODE_LOGO);
    // The one entry is the logo's task; the mode before it started none.
    EXPECT_EQ(g_Started.size(), 1u);
}

TEST_F(ModeCtrlTest, TheNameEntryModeOpensTheUiScreenOnASeededSide) {
    ModeTableRow table[MODE_COUNT];
    std::copy(std::begin(kPlainTable), std::end(kPlainTable), table);
    // Only this row comes from the production table; the others stay plain so that no other screen
    // gets in the way.
    table[MODE_NAME_ENTRY] = kModeTable[MODE_NAME_ENTRY];
    CModeCtrl* ctrl = Make(table, MODE_LOGO);
    ASSERT_NE(g_CUIMgr, nullptr);
    // Draws the expected side first, then seeds again with the same values so that the mode's
    // start draws the same number. This holds as long as nothing else draws from the generator
    // between the second seeding and that start.
    KaMathSetIntSeed(7, 0);
    const int32_t side = KaMathRandInt(3);
    KaMathSetIntSeed(7, 0);
    ModeCtrl_RequestMode(MODE_NAME_ENTRY);
    Settle();
    EXPECT_EQ(ctrl->GetMode(), MODE_NAME_ENTRY);
    EXPECT_EQ(ctrl->GetModeTask(), nullptr) << "the screen belongs to the UI manager";
    ASSERT_NE(g_CUIMgr->GetNameEntry(), nullptr);
    EXPECT_EQ(g_CUIMgr->GetNameEntry()->GetSide(), side);
    EXPECT_GE(side, 0);
    EXPECT_LE(side, 2);
}

// The four shifts form a closed square: from (0, 0) the offset goes to (0, 4), (4, 4), (4, 0) and
// back to (0, 0). After four changes the picture is where it began.
TEST_F(ModeCtrlTest, TheScreenShiftsAtEveryChange) {
    Make(kPlainTable, 1);
    const struct {
        float dx, dy;
    } steps[] = {{0, 4}, {4, 0}, {0, -4}, {-4, 0}};
    float startX, startY;
    // Taken as a baseline, so the test compares differences and does not rely on the offset being
    // zero at the start.
    RenderChannels_GetFinalOffset(72, &startX, &startY);
    float lastX = startX, lastY = startY;
    for (const auto& step : steps) {
        // From the second round on this asks for the mode already running, which still counts as a
        // full change.
        ModeCtrl_RequestMode(MODE_TITLE);
        Settle();
        float x, y;
        RenderChannels_GetFinalOffset(72, &x, &y);
        EXPECT_NEAR(x - lastX, step.dx, 1e-4f);
        EXPECT_NEAR(y - lastY, step.dy, 1e-4f);
        lastX = x;
        lastY = y;
    }
    EXPECT_NEAR(lastX, startX, 1e-4f);
    EXPECT_NEAR(lastY, startY, 1e-4f);
}

TEST_F(ModeCtrlTest, ModeQueriesAndFrameLimits) {
    // With no controller the queries answer false and -1 instead of failing.
    EXPECT_FALSE(ModeCtrl_IsAttractMode(true));
    EXPECT_FALSE(ModeCtrl_IsGameMode());
    EXPECT_EQ(ModeCtrl_GetMode(), -1);
    CModeCtrl* ctrl = Make(kPlainTable, 1);
    const struct {
        int32_t mode;
        // The bool argument decides whether the title, mode 2, counts as attract mode; the other
        // rows give the same answer for both values.
        bool attract, attractWithTitle, game;
    } rows[] = {{1, true, true, false},  {2, false, true, false}, {3, true, true, false},
                {4, true, true, false},  {5, true, true, false},  {6, false, false, true},
                {7, false, false, true}, {8, false, false, false}, {10, false, false, false}};
    for (const auto& row : rows) {
        ctrl->RequestMode(row.mode);
        Settle();
        ASSERT_EQ(ModeCtrl_GetMode(), row.mode);
        EXPECT_EQ(ModeCtrl_IsAttractMode(false), row.attract) << row.mode;
        EXPECT_EQ(ModeCtrl_IsAttractMode(true), row.attractWithTitle) << row.mode;
        EXPECT_EQ(ModeCtrl_IsGameMode(), row.game) << row.mode;
    }
    // An explicit mode looks up that row, a number past the table gives 0, and -1 below stands for
    // the current mode.
    EXPECT_EQ(ModeCtrl_GetModeFrameLimit(5), 3);
    EXPECT_EQ(ModeCtrl_GetModeFrameLimit(11), 0);
    // A frame limit requests the row's next mode.
    ctrl->RequestMode(5);
    Settle();
    EXPECT_EQ(ModeCtrl_GetModeFrameLimit(-1), 3);
    EXPECT_EQ(ctrl->GetModeFrame(), 1);  // the start frame's Post counted
    // The count goes from 1 to 2 here, still below the limit of 3. The next frame reaches 3 and
    // raises the request for mode 1.
    Frame();
    EXPECT_FALSE(ModeCtrl_IsChangePending());
    Frame();
    EXPECT_TRUE(ModeCtrl_IsChangePending());
    EXPECT_EQ(ctrl->GetTargetMode(), 1);
    // The production table sets no limits, so row 5 of kPlainTable is what exercises them.
    for (int32_t mode = 0; mode < MODE_COUNT; ++mode) EXPECT_EQ(kModeTable[mode].frameLimit, 0);
}

// Walks two rounds of four modes. The third mode of a round is the tutorial in the first and the
// demo in the second, and the ranking reports which of them it followed.
TEST_F(ModeCtrlTest, TheAttractLoopAlternatesTutorialAndDemo) {
    Make(kModeTable, MODE_LOGO);
    g_Created.clear();
    for (int i = 0; i < 8; ++i) {
        // Without 2D data the logo has no animation to wait for and moves on by itself.
        if (ModeCtrl_GetMode() != MODE_LOGO) ModeCtrl_AdvanceToNext();
        // A step ends as soon as one more name is reported; the limit of 8 frames stops the wait
        // if none comes.
        const size_t created = g_Created.size();
        for (int frame = 0; frame < 8 && g_Created.size() == created; ++frame) Frame();
    }
    const std::vector<std::string> expected = {"CTitle", "CTutorial", "CRanking after the tutorial", "CLogo",
                                               "CTitle", "CDemo",     "CRanking after the demo",     "CLogo"};
    EXPECT_EQ(g_Created, expected);
    EXPECT_EQ(ModeCtrl_GetMode(), MODE_LOGO);
    // The special modes and the game.
    const struct {
        int32_t mode;
        const char* task;
    } rows[] = {{MODE_TRAILER, "CTrailer"},      {MODE_GAME, "CGameMgr"},        {MODE_GAME_PRELOAD, "CGamePreLoad"},
                {MODE_STAFF_ROLL, "StaffRoll"}, {MODE_NAME_ENTRY, "NameEntry"}, {MODE_IO_ERROR, "CJvsErr"}};
    // The I/O error comes last, so its task is still the current one for the type check after the
    // loop.
    for (const auto& row : rows) {
        g_Created.clear();
        ModeCtrl_RequestMode(row.mode);
        Settle();
        ASSERT_EQ(g_Created.size(), 1u) << row.task;
        EXPECT_EQ(g_Created[0], row.task);
    }
    EXPECT_NE(dynamic_cast<CJvsErr*>(g_ModeCtrl->GetModeTask()), nullptr);
}

// Covers both directions of the link: a reset packet becomes a request for the logo, and the start
// of the logo sends a packet back.
TEST_F(ModeCtrlTest, TheShellsResetReachesTheController) {
    testsupport::FakeShell shell;
    testsupport::CreateSteadyShellLink(shell.Port());
    ASSERT_TRUE(shell.Accept());
    CModeCtrl* ctrl = Make(kPlainTable, MODE_RANKING);
    shell.SendPacket(SHELL_MSG_RESET);
    // The packet arrives in its own time, so the link is polled repeatedly. No frame runs in
    // between, which leaves the request pending for the checks.
    for (int i = 0; i < 200 && !ctrl->IsChangePending(); ++i) ShellMgr_Poll();
    EXPECT_TRUE(ctrl->IsChangePending());
    EXPECT_EQ(ctrl->GetTargetMode(), MODE_LOGO);
    // The logo's start reports the attract start to the shell.
    delete m_System;
    m_System = nullptr;
    // The real table is needed here, since the plain logo start makes a bare task and tells the
    // shell nothing.
    Make(kModeTable, MODE_LOGO);
    testsupport::ShellPacket packet{};
    // Packets with other codes are skipped; the loop ends at the wanted code or when a read brings
    // nothing.
    bool found = false;
    while (!found && shell.Read(&packet, 500)) found = packet.code == GAME_MSG_ATTRACT_START;
    EXPECT_TRUE(found);
    EXPECT_TRUE(packet.payload.empty());
    // The fixture does not set up the shell link, so the test has to take it down itself.
    ShellMgr_Destroy();
}

namespace {

std::vector<int32_t> g_OverriddenStarts;
// Runs in place of the table's start function, so it has to set a mode task itself.
void RecordOverriddenStart(CModeCtrl* ctrl, int32_t mode) {
    g_OverriddenStarts.push_back(mode);
    ctrl->SetModeTask(new MlTask(ctrl));
}

}  // namespace

TEST_F(ModeCtrlTest, AStartOverrideReplacesEveryModeAfterBoot) {
    g_OverriddenStarts.clear();
    ModeCtrl_SetStartOverride(RecordOverriddenStart);
    CModeCtrl* ctrl = Make(kPlainTable, 0);  // boot starts from the table at construction
    // Boot's task is the only one that kPlainTable starts in this test. The count is still 1 at
    // the end because modes 1 and 2 go to the override and the I/O error row starts nothing.
    EXPECT_EQ(g_Started.size(), 1u);
    ModeCtrl_NextMode(ctrl);  // boot's row goes on to mode 1
    Settle();
    ModeCtrl_NextMode(ctrl);  // and mode 1's to mode 2
    Settle();
    ModeCtrl_RequestMode(MODE_IO_ERROR);  // never overridden
    Settle();
    // The override is global and would otherwise stay active in later tests.
    ModeCtrl_SetStartOverride(nullptr);
    EXPECT_EQ(g_OverriddenStarts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(g_Started.size(), 1u);
    EXPECT_EQ(ModeCtrl_GetMode(), MODE_IO_ERROR);
    ModeCtrl_NextMode(nullptr);  // nothing
    ModeCtrl_NextMode(ctrl);     // a row without a next mode stays
    EXPECT_FALSE(ModeCtrl_IsChangePending());
}

// Leaving takes both a global that is true and an issue at error level. A global set to nil acts
// like false.
TEST_F(ModeCtrlTest, TheStageScriptCheckerLeavesTheModeOnTheFirstErrorWhenAsked) {
    ASSERT_TRUE(ScriptMgr_Init());
    struct Case {
        const char* exitGlobal;
        int32_t level;
        bool leaves;
    };
    const Case cases[] = {
        {"true", CHECK_STAGE_SCRIPT_LEVEL_ERROR, true},
        {"true", CHECK_STAGE_SCRIPT_LEVEL_WARNING, false},
        {"true", CHECK_STAGE_SCRIPT_LEVEL_SILENT, false},
        {"false", CHECK_STAGE_SCRIPT_LEVEL_ERROR, false},
        {"nil", CHECK_STAGE_SCRIPT_LEVEL_ERROR, false},
    };
    for (const Case& c : cases) {
        Make(kPlainTable, 1);
        // The script manager lives through all cases, so each one sets the global again instead of
        // inheriting the last value.
        ASSERT_TRUE(RunScriptStdString(std::string("CHECK_STAGE_SCRIPT_EXIT_UNDER_ERROR = ") + c.exitGlobal));
        ReportStageScriptIssue(c.level, CHECK_STAGE_SCRIPT_ACCESS_MISSING_ENTITY, 4, 0, 0);
        EXPECT_EQ(ModeCtrl_IsChangePending(), c.leaves) << c.exitGlobal << " level " << c.level;
        if (c.leaves) {
            // Mode 1's row leads to 2, so the checker leaves by the normal next-mode route.
            EXPECT_EQ(g_ModeCtrl->GetTargetMode(), 2);
        }
        delete m_System;
        m_System = nullptr;
    }
    ScriptMgr_Release();
}

TEST_F(ModeCtrlTest, TheStageScriptCheckerStartsAsTheCurrentModeTask) {
    CheckStageScriptMgr_Create();  // no controller: nothing
    EXPECT_EQ(CheckStageScriptMgr_GetCurrent(), nullptr);
    ASSERT_TRUE(ScriptMgr_Init());
    CModeCtrl* ctrl = Make(kPlainTable, 1);
    // Takes the place of the plain task as the mode task, without any change of mode.
    CheckStageScriptMgr_Create();
    auto* checker = dynamic_cast<CheckStageScriptMgr*>(ctrl->GetModeTask());
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetParent(), ctrl);
    EXPECT_EQ(CheckStageScriptMgr_GetCurrent(), checker);
    EXPECT_EQ(CheckStageScriptMgr_GetChecker(), checker);
    // Leaving the mode destroys it with the old mode task.
    ModeCtrl_NextMode(ctrl);
    Settle();
    EXPECT_EQ(CheckStageScriptMgr_GetCurrent(), nullptr);
    EXPECT_EQ(CheckStageScriptMgr_GetChecker(), nullptr);
    // The task system is deleted before the script manager is released, so the tasks are gone
    // while scripts still exist.
    delete m_System;
    m_System = nullptr;
    ScriptMgr_Release();
}
