#include "game/mode_ctrl.h"

#include <cstring>

#include "app/exec_options.h"
#include "app/frame_capture.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/credit/credit_mgr_services.h"
#include "cabinet/gun/gun_demo_recording.h"
#include "cabinet/gun/gun_services.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/base/vo_debug.h"
#include "framework/timer/vo_timer.h"
#include "game/diff_mgr.h"
#include "game/job_mgr.h"
#include "game/game_mgr_services.h"
#include "game/mode_task_services.h"
#include "render/render_channel_services.h"
#include "render/background/sofdec_mgr.h"
#include "scenegfx/font/ka_debug_text.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/system/ka_system.h"
#include "sound/sound_mgr_services.h"
#include "ui/ui_mgr_services.h"
#include "ui2d/anim/a2d_manager.h"
#include "vfx/vfx_mgr_services.h"

CModeCtrl* g_ModeCtrl = nullptr;

namespace {

ModeCtrlCreateObserver g_ModeCtrlCreateObserver = nullptr;
uint64_t g_ModeCtrlPowerOnTicks = 0;
// The final picture's rectangle that moves at every mode change.
constexpr int32_t kModeCtrlShiftChannel = 72;

// A task-creating manager call: its name for the observer, then the call.
template <class Create>
void ModeCtrlCreate(const char* name, Create create) {
    ModeCtrl_ReportCreate(name);
    create();
}

int32_t ModeCtrlRegionColumn() {
    const int32_t region = SysData_GetRegion();
    return region >= 0 && region <= 3 ? region : 0;
}

}  // namespace

void ModeCtrl_SetCreateObserver(ModeCtrlCreateObserver observer) { g_ModeCtrlCreateObserver = observer; }

void ModeCtrl_ReportCreate(const char* name) {
    // Numbered, so that a task started again is logged again rather than counted.
    static int32_t s_Started = 0;
    VoPrintInfo("modecontrol: start %s (%d)", name, ++s_Started);
    // Captures of the attract screens once their 2D scenes have faded in (frames at 60 Hz), and of
    // the second cycle's title and ranking, shown long after the screens' first animations ended.
    static int32_t s_Titles = 0, s_Rankings = 0;
    if (std::strcmp(name, "CLogo") == 0) {
        FrameCapture_Request("logo", 60);
    } else if (std::strcmp(name, "CTitle") == 0) {
        FrameCapture_Request("title_movie", 45);
        FrameCapture_Request(++s_Titles == 1 ? "title" : "title_second_cycle", 300);
    } else if (std::strcmp(name, "CTrailer") == 0 || std::strcmp(name, "CTutorial") == 0) {
        FrameCapture_Request("trailer", 60);
    } else if (std::strncmp(name, "CRanking", 8) == 0) {
        FrameCapture_Request(++s_Rankings == 1 ? "ranking" : "ranking_second_cycle", 180);
    }
    if (g_ModeCtrlCreateObserver != nullptr) g_ModeCtrlCreateObserver(name);
}

CModeCtrl::CModeCtrl(MlTaskSystem* system, const ModeTableRow* table, int32_t firstMode) : MlTask(system) {
    g_ModeCtrl = this;
    m_ModeTask = nullptr;
    m_Alternation = 0;
    m_CreditEntry = 0;
    m_StopMusic = 1;
    m_Table = table;
    m_CurrentMode = m_TargetMode = firstMode;
    m_ModeFrame = 0;
    CreateManagers();
    ModeCtrl_SetupChannels(this);
    const float black[3] = {0.0f, 0.0f, 0.0f};
    KaSetClearColor(black);
    GunMgr_SetInputMode(0);
    GunMgr_StartDemoFromEnvironment();
    if (m_Table[firstMode].start != nullptr) m_Table[firstMode].start(this);
}

CModeCtrl::~CModeCtrl() {
    WaterReflection_Destroy();
    if (g_ModeCtrl == this) g_ModeCtrl = nullptr;
}

void CModeCtrl::CreateManagers() {
    ModeCtrlCreate("UIMgr", [this] { UIMgr_Create(this); });
    ModeCtrlCreate("TaskA2dManager", [this] { TaskA2dManager_Create(this); });
    ModeCtrlCreate("DiffMgr", [this] { DiffMgr_Create(this); });
    ModeCtrlCreate("CreditMgr", [this] { CreditMgr_Create(this); });
    ModeCtrlCreate("GunMgr", [this] { GunMgr_Create(this); });
    ModeCtrlCreate("SofdecMgr", [this] { SofdecMgr_Create(this); });
    ModeCtrlCreate("InfiniteOcean", [this] { InfiniteOcean_Create(this); });
    ModeCtrlCreate("Ocean", [this] { Ocean_Create(this); });
    ModeCtrlCreate("WaterReflection", [this] { WaterReflection_Create(this); });
    ModeCtrlCreate("SmokeMgr", [this] { SmokeMgr_Create(this); });
    ModeCtrlCreate("TrackMgr", [this] { TrackMgr_Create(this); });
    if (!IsExecOptionSet(EXEC_OPT_FPS_MAX_300)) ModeCtrlCreate("PanelMgr", [this] { PanelMgr_Create(this); });
}

int32_t CModeCtrl::RequestMode(int32_t mode) {
    // A credit or a reset in the frame of a game start cannot cancel the start.
    if (m_ChangePending != 0 && m_TargetMode == MODE_GAME) return m_ChangePending;
    m_TargetMode = mode;
    m_ChangePending = 1;
    return m_ChangePending;
}

void CModeCtrl::OnModeChange() {
    UIMgr_ClearAll();
    SofdecMgr_StopLayer(0);
    GameSpeed = 1.0f;
    Ranking_ClearFinished();
}

namespace {
ModeCtrlStartOverride g_ModeStartOverride = nullptr;
}  // namespace

void ModeCtrl_SetStartOverride(ModeCtrlStartOverride start) {
    g_ModeStartOverride = start;
}

void CModeCtrl::OnModeStart() {
    SoundMgr_StopAll(m_StopMusic);
    m_StopMusic = 1;
    SoundMgr_SetNeedWeakenSound(0, 0, 0, 0);
    g_CPauseMgr.SetLevel(0);
    FrameTimer_SetPace(5, 20);
    KaDebugTextSetCharSize(8);
    KaDebugTextSetColor(0xFFFFFFFFu);
}

void CModeCtrl::ShiftScreen() {
    const int32_t angle = m_ShiftCount * 16384;
    RenderChannels_OffsetFinal(kModeCtrlShiftChannel, 4.0f * KaMathSinAng(angle), 4.0f * KaMathCosAng(angle));
    ++m_ShiftCount;
}

void CModeCtrl::Pre() {
    if (m_ChangePending == 0) return;
    OnModeChange();
    if (m_ModeTask != nullptr) {
        m_ModeTask->KillDescendants();
        m_ModeTask->Kill();
        m_ModeTask = nullptr;
        if (m_TargetMode == MODE_IO_ERROR) {
            SofdecMgr_Kill();
            PanelMgr_Kill();
        }
        const float black[3] = {0.0f, 0.0f, 0.0f};
        KaSetClearColor(black);
        ShiftScreen();
        JobMgr_FreeBanksOfResidency(5);
        JobMgr_FreeBanksOfResidency(3);
        JobMgr_FreeBanksOfResidency(4);
        VoDebugOutput("modecontrol: ReqFreeAllDataBank\n");
        return;
    }
    m_CurrentMode = m_TargetMode;
    m_ModeFrame = 0;
    m_ChangePending = 0;
    OnModeStart();
    if (g_ModeStartOverride != nullptr && m_CurrentMode != MODE_BOOT && m_CurrentMode != MODE_IO_ERROR) {
        g_ModeStartOverride(this, m_CurrentMode);
        return;
    }
    if (m_CurrentMode >= 0 && m_CurrentMode < MODE_COUNT && m_Table[m_CurrentMode].start != nullptr)
        m_Table[m_CurrentMode].start(this);
}

void CModeCtrl::Post() {
    ++m_ModeFrame;
    if (m_CurrentMode < 0 || m_CurrentMode >= MODE_COUNT) return;
    const ModeTableRow& row = m_Table[m_CurrentMode];
    if (row.frameLimit != 0 && m_ModeFrame >= row.frameLimit) RequestMode(row.next[ModeCtrlRegionColumn()]);
}

void CModeCtrl::Draw() {
    const bool autoPlay = GmMgr_IsAutoPlay();
    const bool testMode = IsExecOptionSet(EXEC_OPT_JENKINS_TEST_MODE);
    if (!autoPlay && !testMode) return;
    ++m_BlinkCounter;
    if (m_BlinkCounter % 60 >= 30) return;
    if (autoPlay) KaDebugPrintf(600, 352, "AUTO PLAY");
    if (testMode) KaDebugPrintf(584, 368, "JENKINS TEST");
}

bool ModeCtrl_Create(MlTaskSystem* system) {
    if (g_ModeCtrl != nullptr || system == nullptr) return false;
    new CModeCtrl(system, kModeTable, MODE_BOOT);
    return g_ModeCtrl != nullptr;
}

void ModeCtrl_Kill() {
    if (g_ModeCtrl == nullptr) return;
    g_ModeCtrl->Kill();
    g_ModeCtrl = nullptr;
}

bool ModeCtrl_Exists() { return g_ModeCtrl != nullptr; }

void ModeCtrl_RequestMode(int32_t mode) {
    if (g_ModeCtrl != nullptr) g_ModeCtrl->RequestMode(mode);
}

int32_t ModeCtrl_GetMode() { return g_ModeCtrl ? g_ModeCtrl->GetMode() : -1; }

bool ModeCtrl_IsAttractMode(bool withTitle) {
    if (g_ModeCtrl == nullptr) return false;
    switch (g_ModeCtrl->GetMode()) {
        case MODE_LOGO:
        case MODE_TRAILER:
        case MODE_TUTORIAL_OR_DEMO:
        case MODE_RANKING:
            return true;
        case MODE_TITLE:
            return withTitle;
        default:
            return false;
    }
}

bool ModeCtrl_IsGameMode() {
    if (g_ModeCtrl == nullptr) return false;
    const int32_t mode = g_ModeCtrl->GetMode();
    return mode == MODE_GAME || mode == MODE_GAME_PRELOAD;
}

int32_t ModeCtrl_GetModeFrameLimit(int32_t index) {
    if (index < 0) index = g_ModeCtrl ? g_ModeCtrl->GetMode() : -1;
    if (index < 0 || index >= MODE_COUNT) return 0;
    const ModeTableRow* table = g_ModeCtrl ? g_ModeCtrl->GetTable() : kModeTable;
    return table[index].frameLimit;
}

bool ModeCtrl_IsChangePending() { return g_ModeCtrl != nullptr && g_ModeCtrl->IsChangePending(); }

void ModeCtrl_AdvanceToNext() {
    ModeCtrl_NextMode(g_ModeCtrl);
}

void ModeCtrl_NextMode(CModeCtrl* ctrl) {
    if (ctrl == nullptr) return;
    const int32_t mode = ctrl->GetMode();
    if (mode < 0 || mode >= MODE_COUNT) return;
    const int32_t next = ctrl->GetTable()[mode].next[ModeCtrlRegionColumn()];
    // Rows without a next mode stay until a request names one.
    if (next >= 0) ctrl->RequestMode(next);
}

void ModeCtrl_SetCreditEntry(int32_t flag) {
    if (g_ModeCtrl != nullptr) g_ModeCtrl->SetCreditEntry(flag);
}

int32_t ModeCtrl_GetCreditEntry() { return g_ModeCtrl ? g_ModeCtrl->GetCreditEntry() : 0; }

void InitPowerOnTimer() { g_ModeCtrlPowerOnTicks = VoTimer0GetElapsedTicks(); }
uint64_t ModeCtrl_GetPowerOnTicks() { return g_ModeCtrlPowerOnTicks; }
