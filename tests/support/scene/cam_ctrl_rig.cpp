/*
 * Brings up the services around the camera controller, then lets a test drive it frame by frame. A
 * test loads camera motions into a bank, enters game mode if it needs to, steps with Tick or
 * Frame, and reads the result from the camera in table slot 9. Time comes from the rig's own
 * counter, so each step has the same length on every machine. The services and GameSpeed are
 * global, so only one rig may exist at a time.
 */
#include "support/scene/cam_ctrl_rig.h"

#include <gtest/gtest.h>

#include "app/display_mode.h"
#include "app/exec_options.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/mode/cabinet_mode_view.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "framework/timer/vo_timer.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/mode_ctrl.h"
#include "game/script_mgr.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"

namespace testsupport {

namespace {

constexpr int64_t kCamRigFrameTicks = 166650;  // five timer units: one 60 Hz frame exactly
const ModeTableRow kCamRigModes[MODE_COUNT] = {};

// The controller's credit manager asks for modes on its own timing; the tests hold the mode.
class CamRigModeView : public CabinetModeView {
public:
    void RequestMode(int32_t) override {}
};

}  // namespace

// The tolerance applies to each axis separately, not to the distance, and all three axes are
// checked even when the first one fails.
void ExpectNear3(const KaVector& got, float x, float y, float z, const std::string& label, float tol) {
    EXPECT_NEAR(got.x, x, tol) << label;
    EXPECT_NEAR(got.y, y, tol) << label;
    EXPECT_NEAR(got.z, z, tol) << label;
}

CamCtrlRig::CamCtrlRig() {
    const char* argv[] = {"RI2_Dir"};
    App_ResetDisplayModeForTest();
    // Whatever the parser prints to stderr is caught and dropped, which keeps it out of the test
    // output.
    testing::internal::CaptureStderr();
    ParseExecOptions(1, argv);
    testing::internal::GetCapturedStderr();
    ParseDisplayModeOptions(1, argv);
    CameraTable_Create();
    EXPECT_TRUE(ScriptMgr_Init());
    g_CPauseMgr.Init();
    EXPECT_EQ(VoTimerInit(1), 1);
    FrameTimer_Init({0, 1, 5, 20, 5});
    GameSpeed = 1.0f;
    m_Tasks = std::make_unique<MlTaskSystem>();
    m_Root = new MlTask(m_Tasks.get());
    CamCtrlMgr_Create(m_Root);
    m_Mgr = g_CamCtrlMgr;
    EXPECT_NE(m_Mgr, nullptr);
}

CamCtrlRig::~CamCtrlRig() {
    // The tasks go first, while the timer, script manager and camera table they may use are still
    // up.
    m_Tasks.reset();
    m_ModeTasks.reset();
    // Uninstalled before m_ModeView is freed, and only if EnterGameMode installed it.
    if (m_ModeView != nullptr) CabinetMode_Install(nullptr);
    FrameTimer_Term();
    GameSpeed = 1.0f;
    ScriptMgr_Release();
    CameraTable_Destroy();
}

void CamCtrlRig::LoadBank(int32_t bank, const std::vector<std::vector<uint8_t>>& motions) {
    // All motions go into a single list, so motion i becomes entry i of list 0.
    BankLists lists(1);
    for (const std::vector<uint8_t>& motion : motions) lists[0].push_back(BankEntry("KCAM", motion));
    LoadEntries(bank, lists);
}

void CamCtrlRig::LoadEntries(int32_t bank, const BankLists& lists) {
    // A bank already loaded is freed, and that job finished, before its file is rewritten and
    // loaded again. This lets a test call it repeatedly for the same bank.
    if (DataMgr_IsBankLoaded(bank)) {
        JobMgr_RequestFreeBank(bank, 0);
        m_Folder.RunUntilIdle();
    }
    m_Folder.Write(bank, lists);
    JobMgr_RequestLoadBank(bank, 0, 1);
    // Waits for the load to finish, so the entries can be used as soon as this returns.
    m_Folder.RunUntilIdle();
}

void CamCtrlRig::EnterGameMode() {
    m_ModeView = std::make_unique<CamRigModeView>();
    CabinetMode_Install(m_ModeView.get());
    // The mode controller gets a task system of its own, which Tick and Frame do not run.
    m_ModeTasks = std::make_unique<MlTaskSystem>();
    new CModeCtrl(m_ModeTasks.get(), kCamRigModes, MODE_GAME);
    EXPECT_EQ(ModeCtrl_GetMode(), MODE_GAME);
}

void CamCtrlRig::Tick() {
    // The counter has to move before the frame timer samples it, and the motion advances last so
    // that it uses the new frame's time.
    m_Counter.Advance(kCamRigFrameTicks);
    FrameTimer_Tick();
    CamCtrlMgr_AdvanceMotion();
}

void CamCtrlRig::Frame() {
    Tick();
    // Calls the controller directly and does not run the task tree, so other tasks under m_Root do
    // not step here.
    m_Mgr->Main();
}

KaCamera* CamCtrlRig::Camera() const {
    return CameraTable_GetCamera(9);
}

KaVector CamCtrlRig::Position() const {
    KaVector v;
    Camera()->GetPosition(&v);
    return v;
}

KaVector CamCtrlRig::Target() const {
    KaVector v;
    Camera()->GetTarget(&v);
    return v;
}

KaVector CamCtrlRig::Up() const {
    KaVector v;
    Camera()->GetUpVector(&v);
    return v;
}

}  // namespace testsupport
