// The scene manager driving the tree through the task phases with pause handling, its palette
// and draw flags, kept banks, scene resets and the stage script.
#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/pause_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"
#include "support/scene/recording_scene_obj.h"

using testsupport::HooksNamed;
using testsupport::RecordingSceneObj;
using testsupport::SceneHookLog;

namespace {

// Runs the scene manager through task frames and checks the order of its hooks, then the state it
// keeps beside the node tree. Recording objects append every hook they receive to one shared log,
// and comparing it as a list tests order as well as presence. The bank and script fixtures build
// on SceneMgrTest and add the job queue or the script manager around it. SceneMgr_ResetScene swaps
// the node tree and queues frees for kept banks, while palette, draw flags and child managers
// stay. The last test calls the free functions with no manager present.
KaMatrix MgrTestIdentity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

// A task after the scene manager's own children: logs its Main and runs an action there.
class LoggingChildTask : public MlTask {
public:
    LoggingChildTask(MlTask* parent, SceneHookLog* log) : MlTask(parent), m_Log(log) {}
    void Main() override {
        m_Log->push_back("childtask.Main");
        if (action) action();
    }
    // May be left empty, in which case Main just logs.
    std::function<void()> action;

private:
    SceneHookLog* m_Log;
};

class SceneMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pause manager is global, so it is reset before the test as well as after it.
        g_CPauseMgr.Init();
        m_Tasks = std::make_unique<MlTaskSystem>();
        m_Parent = new MlTask(m_Tasks.get());
        ASSERT_NE(SceneMgr_Create(m_Parent), nullptr);
    }
    void TearDown() override {
        m_Tasks.reset();
        g_CPauseMgr.Init();
    }
    // A recording object on a new node under parent (the root when null).
    SceneNode* Recorded(const char* name, SceneNode* parent = nullptr) {
        SceneNode* node =
            new SceneNode(parent != nullptr ? parent : SceneMgr_GetRootNode(), MgrTestIdentity());
        auto* obj = new RecordingSceneObj(name, &m_Log);
        node->Attach(obj);
        // After these two releases the tree alone owns the node and the node its object. The
        // returned pointer therefore dies with the tree, for example in a scene reset.
        obj->Release();
        node->Release();
        return node;
    }
    void Frame() {
        // There is no call for the late walk: it shows up in the log between the child tasks' Main
        // and the first PreDraw.
        m_Tasks->RunPre();
        m_Tasks->RunMain();
        m_Tasks->RunDraw();
        m_Tasks->RunPost();
        m_Tasks->RunCleanUp();
    }

    // Outlives the task tree, whose objects log their destruction.
    SceneHookLog m_Log;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Parent = nullptr;
};

TEST_F(SceneMgrTest, LateMainRunsAfterTheChildManagersMain) {
    Recorded("a");
    auto* child = new LoggingChildTask(g_SceneMgr, &m_Log);
    SceneNode* moved = Recorded("moved");
    // By the time this runs, the moved node's own Main is over, so its new position can reach the
    // world matrix in this frame just through LateMain.
    child->action = [moved] { moved->SetPosition(KaVector{3.0f, 0.0f, 0.0f, 1.0f}); };
    Frame();
    // Pre, LateMain and Post visit one node after the other. PreMain, Main and PostMain run
    // together for a node before its sibling starts, and so do the three draw hooks.
    const SceneHookLog expected = {"a.Pre",          "moved.Pre",     "a.PreMain",      "a.Main",
                                   "a.PostMain",     "moved.PreMain", "moved.Main",     "moved.PostMain",
                                   "childtask.Main", "a.LateMain",    "moved.LateMain", "a.PreDraw",
                                   "a.Draw",         "a.PostDraw",    "moved.PreDraw",  "moved.Draw",
                                   "moved.PostDraw", "a.Post",        "moved.Post"};
    EXPECT_EQ(m_Log, expected);
    // LateMain refreshed what the child manager moved.
    EXPECT_EQ(moved->GetWorldMatrix().m[12], 3.0f);
}

TEST_F(SceneMgrTest, WhilePausedOnlyDrawRunsAndTheFirstPausedDrawRefreshesTheTree) {
    SceneNode* hidden = Recorded("hidden");
    Recorded("shown");
    hidden->SetEnabled(false);
    // One running frame comes first, so that the pause sets in on a tree that is up to date, and
    // its entries are then cleared from the log.
    Frame();
    m_Log.clear();

    // The automatic pause, pushed on the pause stack.
    g_CPauseMgr.RequestToggle();
    // The toggle is only a request until Update handles it.
    g_CPauseMgr.Update();
    ASSERT_FALSE(g_CPauseMgr.IsRunning(1));
    hidden->SetPosition(KaVector{0.0f, 5.0f, 0.0f, 1.0f});
    Frame();
    // Nothing from Pre, Main, LateMain or Post appears. The disabled node gets no draw hooks
    // either, yet its matrix is refreshed.
    EXPECT_EQ(m_Log, (SceneHookLog{"shown.PreDraw", "shown.Draw", "shown.PostDraw"}));
    EXPECT_EQ(hidden->GetWorldMatrix().m[13], 5.0f) << "refreshed though not drawn";

    hidden->SetPosition(KaVector{0.0f, 9.0f, 0.0f, 1.0f});
    Frame();
    EXPECT_EQ(hidden->GetWorldMatrix().m[13], 5.0f) << "only the first paused Draw refreshes";

    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Update();
    ASSERT_TRUE(g_CPauseMgr.IsRunning(1));
    m_Log.clear();
    Frame();
    // A disabled node still receives Pre and LateMain, so disabling keeps it out of drawing and
    // not out of updating. The 9 set during the pause arrives now.
    EXPECT_EQ(HooksNamed(m_Log, "Pre"), (SceneHookLog{"hidden.Pre", "shown.Pre"}));
    EXPECT_EQ(HooksNamed(m_Log, "LateMain"), (SceneHookLog{"hidden.LateMain", "shown.LateMain"}));
    EXPECT_EQ(hidden->GetWorldMatrix().m[13], 9.0f);
}

TEST_F(SceneMgrTest, PaletteColoursAndDrawFlags) {
    SceneMgr_SetPaletteColor(3, 0xFF8000);
    KaVector c;
    SceneMgr_GetPaletteColor(&c, 3);
    // The colour is read as red, green, blue from the high byte down: 0xFF gives 1, 0x80 gives
    // 128/255 and 0x00 gives 0. A w of 1 marks an entry that has been set.
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.y, 128.0f / 255.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(c.w, 1.0f);
    // Writes to the same table as SceneMgr_SetPaletteColor. Index 15 is the last valid one.
    SceneMgr_SetMaterialPalette(15, 0x0000FF);
    SceneMgr_GetPaletteColor(&c, 15);
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.x, 0.0f);

    // Indices outside 0 to 15 are ignored on writing and read back as zero.
    for (int32_t index : {-1, 16, 1000}) {
        SceneMgr_SetPaletteColor(index, 0xFFFFFF);
        SceneMgr_GetPaletteColor(&c, index);
        EXPECT_EQ(c.w, 0.0f) << index;
    }
    SceneMgr_GetPaletteColor(&c, 0);
    EXPECT_EQ(c.w, 0.0f) << "untouched colours are 0";

    EXPECT_EQ(SceneMgr_GetDrawFlag(1), 0);
    SceneMgr_SetDrawFlag(1, 7);
    SceneMgr_SetDrawFlag(3, 9);
    SceneMgr_SetDrawFlag(-1, 9);
    EXPECT_EQ(SceneMgr_GetDrawFlag(1), 7);
    // The neighbours are read to show that the writes at -1 and 3 did not spill over. Flags 0 to 2
    // exist and start at 0, while a read at 3 answers -1.
    EXPECT_EQ(SceneMgr_GetDrawFlag(0), 0);
    EXPECT_EQ(SceneMgr_GetDrawFlag(2), 0);
    EXPECT_EQ(SceneMgr_GetDrawFlag(3), -1);
}

// Lives outside the test because the delegate takes a plain function pointer, and a lambda can
// convert to one only if it captures nothing.
int32_t s_RootsDestroyed = 0;

TEST_F(SceneMgrTest, ResetGivesANewTreeAndReleasesWhatHungOnTheOldOne) {
    s_RootsDestroyed = 0;
    SceneMgr_GetRootNode()->GetDestroySignal().Connect(K::UTILITY::Delegate0<void>(+[] { ++s_RootsDestroyed; }));
    SceneNode* oldCamera = SceneMgr_GetCameraNode();
    Recorded("onRoot");
    Recorded("onCamera", oldCamera);
    SceneMgr_SetPaletteColor(2, 0x102030);
    SceneMgr_SetDrawFlag(0, 5);

    SceneMgr_ResetScene();
    // The object below the camera node goes before the one that hung on the root directly. The old
    // camera pointer is dead from here on.
    EXPECT_EQ(m_Log, (SceneHookLog{"onCamera.destroyed", "onRoot.destroyed"}));
    ASSERT_NE(SceneMgr_GetRootNode(), nullptr);
    // The allocator may hand the old address out again: the old root's destruction and the new
    // root's content tell the trees apart.
    EXPECT_EQ(s_RootsDestroyed, 1);
    EXPECT_EQ(SceneMgr_GetRootNode()->FindByObjectName("onRoot"), nullptr);
    // The two camera nodes are the new root's whole content.
    EXPECT_EQ(SceneMgr_GetRootNode()->GetChildCount(), 2);
    EXPECT_EQ(SceneMgr_GetCameraNode()->GetParent(), SceneMgr_GetRootNode());
    EXPECT_EQ(SceneMgr_GetUICameraNode()->GetParent(), SceneMgr_GetRootNode());
    EXPECT_NE(SceneMgr_GetCameraNode()->GetObject(), nullptr);
    EXPECT_NE(SceneMgr_GetUICameraNode()->GetObject(), nullptr);
    EXPECT_EQ(SceneMgr_GetDrawFlag(0), 5);
    KaVector c;
    SceneMgr_GetPaletteColor(&c, 2);
    EXPECT_EQ(c.w, 1.0f);
    int32_t children = 0;
    for (MlTask* t = g_SceneMgr->GetFirstChild(); t != nullptr; t = t->GetNextSibling()) ++children;
    // The reset neither drops nor doubles the seven child managers.
    EXPECT_EQ(children, 7);
}

TEST_F(SceneMgrTest, AnEntityKeptByAnotherOwnerSurvivesTheReset) {
    SceneNode* node = Recorded("kept");
    SceneObj* obj = node->GetObject();
    // Without this reference the reset would destroy the object, and the calls on it below would
    // touch freed memory.
    obj->Grab();
    SceneMgr_ResetScene();
    EXPECT_TRUE(m_Log.empty());
    // The node died with the old tree and cut its link to the object, which is destroyed by the
    // last release and not before.
    EXPECT_EQ(obj->GetNode(), nullptr);
    obj->Release();
    EXPECT_EQ(m_Log, (SceneHookLog{"kept.destroyed"}));
}

// The first bank of a residency class in the wanted range.
int32_t FirstBankWithResidency(int32_t low, int32_t high, int32_t after = -1) {
    // The search starts one past the given bank, so passing the last result gives the next match.
    // The default of -1 starts at bank 0, and -1 is also the answer when nothing matches.
    for (int32_t bank = after + 1; bank < 150; ++bank) {
        const int32_t r = DataMgr_GetBankResidency(bank);
        if (r >= low && r <= high) return bank;
    }
    return -1;
}

std::vector<JobView> QueuedJobs() {
    // Copies out at most 16 jobs, which is ample for the handful that a test here queues.
    JobView jobs[16];
    const int32_t n = JobMgr_GetQueued(jobs, 16);
    return std::vector<JobView>(jobs, jobs + n);
}

// The job queue is up before the scene manager and goes down after it. No test here runs the
// queue, so requested jobs stay in it to be inspected.
class SceneMgrBankTest : public SceneMgrTest {
protected:
    void SetUp() override {
        JobMgr_Init();
        SceneMgrTest::SetUp();
    }
    void TearDown() override {
        SceneMgrTest::TearDown();
        JobMgr_Shutdown();
    }
};

TEST_F(SceneMgrBankTest, ResidentBanksAreNeverQueued) {
    // Banks with a residency of 0 to 2 are the resident ones here. Requests to load or unload them
    // queue no job and leave no record.
    const int32_t resident = FirstBankWithResidency(0, 2);
    ASSERT_GE(resident, 0);
    SceneMgr_RequestBankLoad(resident, 1);
    SceneMgr_RequestBankUnload(resident);
    EXPECT_TRUE(QueuedJobs().empty());
    EXPECT_TRUE(g_SceneMgr->GetSceneBanks().empty());
}

TEST_F(SceneMgrBankTest, KeptBanksAreFreedOnceInAscendingOrderByTheReset) {
    const int32_t low = FirstBankWithResidency(3, 99);
    const int32_t high = FirstBankWithResidency(3, 99, low);
    const int32_t loose = FirstBankWithResidency(3, 99, high);
    ASSERT_GE(loose, 0);
    // The higher bank is asked for first, so the ascending order found later comes from the sorted
    // set and not from the order of requests.
    SceneMgr_RequestBankLoad(high, 1);
    SceneMgr_RequestBankLoad(low, 1);
    SceneMgr_RequestBankLoad(high, 1);
    // Passing 0 queues the load but does not keep the bank, so the reset leaves this one alone.
    SceneMgr_RequestBankLoad(loose, 0);
    std::vector<JobView> jobs = QueuedJobs();
    // Each call queues a job, even the repeated one for the same bank, while the set holds that
    // bank once.
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].type, JOB_BANK_LOAD);
    // The bank number of a load job sits in the low 16 bits of its argument. The free jobs below
    // compare the whole argument.
    EXPECT_EQ(jobs[1].argument & 0xFFFF, low);
    EXPECT_EQ(g_SceneMgr->GetSceneBanks(), (std::set<int32_t>{low, high}));

    // Empties the queue, so the jobs seen next come from the reset alone.
    JobMgr_Init();
    SceneMgr_ResetScene();
    jobs = QueuedJobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].type, JOB_BANK_FREE);
    EXPECT_EQ(jobs[0].argument, low);
    EXPECT_EQ(jobs[1].type, JOB_BANK_FREE);
    EXPECT_EQ(jobs[1].argument, high);
    EXPECT_TRUE(g_SceneMgr->GetSceneBanks().empty());

    JobMgr_Init();
    SceneMgr_ResetScene();
    EXPECT_TRUE(QueuedJobs().empty()) << "freed once";
}

TEST_F(SceneMgrBankTest, UnloadForgetsTheKeptBankAndQueuesItsFree) {
    const int32_t bank = FirstBankWithResidency(3, 99);
    SceneMgr_RequestBankLoad(bank, 1);
    JobMgr_Init();
    SceneMgr_RequestBankUnload(bank);
    std::vector<JobView> jobs = QueuedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].type, JOB_BANK_FREE);
    EXPECT_TRUE(g_SceneMgr->GetSceneBanks().empty());

    SceneMgr_RequestBankLoad(bank, 1);
    // Drops the record of kept banks, so the reset below has nothing left to free.
    SceneMgr_ForgetBanks();
    JobMgr_Init();
    SceneMgr_ResetScene();
    EXPECT_TRUE(QueuedJobs().empty()) << "forgotten banks are not freed";
    EXPECT_TRUE(SceneMgr_IsBankPreLoadEnabled());
    // The load was requested but the queue never ran, so the bank is not loaded.
    EXPECT_FALSE(SceneMgr_IsBankLoaded(bank));
}

class SceneMgrStageScriptTest : public SceneMgrTest {
protected:
    void SetUp() override {
        SceneMgrTest::SetUp();
        ASSERT_TRUE(ScriptMgr_Init());
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
        m_PreviousDir = buffer;
        // Scripts are opened by a path relative to the working directory, so the process moves
        // into the temporary folder for the test.
        ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    }
    void TearDown() override {
        // The old directory is restored before the temporary one is removed along with the
        // fixture's members.
        EXPECT_EQ(chdir(m_PreviousDir.c_str()), 0);
        ScriptMgr_Release();
        SceneMgrTest::TearDown();
    }
    testsupport::TempDir m_Dir;
    std::string m_PreviousDir;
};

TEST_F(SceneMgrStageScriptTest, StartsTheNamedScriptFromTheScriptFolder) {
    m_Dir.Write("fs/script/Stage2.lua", "STAGE_STEPS = 1\ncoroutine.yield()\nSTAGE_STEPS = 2\n");
    EXPECT_TRUE(SceneMgr_StartStageScript("Stage2"));
    // Reading 2 would mean that the start ran the script past its yield.
    EXPECT_EQ(GetScriptGlobalInt("STAGE_STEPS"), 1) << "resumed once, up to its first yield";
}

TEST_F(SceneMgrStageScriptTest, AFailingStartReturnsTheScriptManagersResult) {
    // The capture must exist before the calls whose messages it collects.
    testsupport::PrintCapture capture;
    EXPECT_FALSE(SceneMgr_StartStageScript("Stage9"));
    EXPECT_NE(capture.Text().find("cannot open fs/script/Stage9.lua"), std::string::npos) << capture.Text();
    m_Dir.Write("fs/script/Broken.lua", "this is not lua");
    EXPECT_FALSE(SceneMgr_StartStageScript("Broken"));
    EXPECT_NE(capture.Text().find("fs/script/Broken.lua:1:"), std::string::npos) << capture.Text();
}

TEST(SceneMgrAbsent, FreeFunctionsAnswerTheirDefaults) {
    ASSERT_EQ(g_SceneMgr, nullptr);
    EXPECT_EQ(SceneMgr_GetRootNode(), nullptr);
    EXPECT_EQ(SceneMgr_GetCameraNode(), nullptr);
    EXPECT_EQ(SceneMgr_GetUICameraNode(), nullptr);
    // Without a manager even the valid indices answer -1, where a fresh manager would answer 0.
    for (int32_t index : {0, 1, 2}) EXPECT_EQ(SceneMgr_GetDrawFlag(index), -1);
    // Starts at 1 so that the zeros below prove that the call wrote to it.
    KaVector c{1.0f, 1.0f, 1.0f, 1.0f};
    SceneMgr_GetPaletteColor(&c, 0);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.w, 0.0f);
    EXPECT_FALSE(SceneMgr_StartStageScript("Stage1"));
    JobMgr_Init();
    // A bank that is not resident is chosen on purpose: with a manager it would queue a load, so
    // the empty queue at the end shows that the call did nothing.
    SceneMgr_RequestBankLoad(FirstBankWithResidency(3, 99), 1);
    SceneMgr_ResetScene();
    SceneMgr_SetPaletteColor(0, 0xFFFFFF);
    SceneMgr_SetDrawFlag(0, 1);
    SceneMgr_RegisterScriptConstants();
    EXPECT_TRUE(QueuedJobs().empty());
    JobMgr_Shutdown();
}

}  // namespace
