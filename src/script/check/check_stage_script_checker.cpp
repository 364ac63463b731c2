/*
 * Offers a menu of stage parts, chosen by a gun shot, and runs the stage script of the chosen one
 * under the checker. SelectFromMenu stores the pick and a start request, a later Pre consumes it
 * and calls RunStagePart, and Main then advances the camera and the clocks each frame. The
 * scene-ended signal brings the menu back. The entity book, the scene and the script manager are
 * reset before each run and again on destruction, so runs do not share entities.
 */
#include "script/check/check_stage_script_checker.h"

#include <cstdio>
#include <cstring>

#include "app/exec_options.h"
#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "framework/base/vo_debug.h"
#include "game/config_scripts.h"
#include "game/game_mgr_banks.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/job_mgr.h"
#include "game/mode_ctrl.h"
#include "game/script_globals.h"
#include "game/screen_layout.h"
#include "game/script_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "script/check/check_stage_script_bank_tables.h"

namespace {

// The screen layout of the menu: 1280 x 720.
constexpr int32_t kMenuLayout = 12;

CheckStageScriptMgr* g_CheckStageScriptMgr = nullptr;

constexpr int32_t kExecOptionFpsMax300 = 30;
constexpr int32_t kResidencyStage = 3;
constexpr int32_t kResidencyStage4Background = 4;
constexpr int32_t kCamCtrlSleep = 0;

// One row per stage, in menu order. A row with fewer than eight parts ends in nullptr; a full row
// has no terminator, so readers need the bound of 8 as well.
constexpr const char* kStageParts[CHECK_STAGE_SCRIPT_STAGE_COUNT][8] = {
    {"1-0", "1-1", "1-2", "1-c", "1-4", "1-b", "1-E", nullptr},
    {"2-0", "2-1", "2-2", "2-c", "2-4", "2-5", "2-b", "2-E"},
    {"3-0", "3-1", "3-2", "3-c", "3-4", "3-5", "3-b", "3-E"},
};

// Connecting and disconnecting both build their listener here, so that they pass the same object
// and method.
ScriptMgr::SignalListener SignalHandler(CheckStageScriptMgr* checker) {
    return ScriptMgr::SignalListener(checker, &CheckStageScriptMgr::OnSignal);
}

}  // namespace

CheckStageScriptMgr::CheckStageScriptMgr(MlTask* parent) : MlTask(parent) {
    for (int32_t stage = 0; stage < CHECK_STAGE_SCRIPT_STAGE_COUNT; ++stage) {
        for (int32_t part = 0; part < 8 && kStageParts[stage][part] != nullptr; ++part) {
            StagePartEntry entry;
            std::snprintf(entry.name, sizeof(entry.name), "%s", kStageParts[stage][part]);
            entry.stageIndex = stage;
            entry.partIndex = part;
            m_Stages[stage].push_back(entry);
        }
    }
    // Set before the config scripts run and the camera and scene managers are created, so
    // CheckStageScriptMgr_GetCurrent already answers during those calls.
    g_CheckStageScriptMgr = this;
    if (IsExecOptionSet(kExecOptionFpsMax300)) FrameTimer_SetPace(1, 1);
    ScriptMgr_ConnectSignal(SignalHandler(this));
    RunConfigScripts();
    CamCtrlMgr_Create(this);
    SceneMgr_Create(this);
}

CheckStageScriptMgr::~CheckStageScriptMgr() {
    // Printed only when a script is cut short; a run that ended has already set the state back to
    // the menu.
    if (m_State == CHECK_STAGE_SCRIPT_STATE_RUNNING)
        VoPrintf("========== Cancel Analyzing %s ==========\n\n", GetScriptFileName());
    m_Book.Clear();
    SceneMgr_ResetScene();
    if (ScriptMgr_Get() != nullptr) ScriptMgr_DisconnectSignal(SignalHandler(this));
    ScriptMgr_Reset();
    // A checker destroyed after a newer one was built must not clear the newer one's registration.
    if (g_CheckStageScriptMgr == this) g_CheckStageScriptMgr = nullptr;
}

// The text lives in a member buffer that the next call overwrites. A stage without a number string
// gives "Stage.lua".
const char* CheckStageScriptMgr::GetScriptFileName() {
    const char* number = GetStageNumberString(m_StageIndex);
    std::snprintf(m_ScriptFileName, sizeof(m_ScriptFileName), "Stage%s.lua", number != nullptr ? number : "");
    return m_ScriptFileName;
}

// Rounds to the nearest whole height: for a layout 720 high, 8 parts give 90 and 7 parts give 103
// (102.86 + 0.5, truncated). No parts give 0, which avoids the division by zero.
int32_t CheckStageScriptMgr::RowHeight(int32_t parts) {
    return parts > 0 ? static_cast<int32_t>(static_cast<double>(CHECK_STAGE_SCRIPT_LAYOUT_HEIGHT) / parts + 0.5) : 0;
}

// Takes a point in menu layout units and returns the enabled part under it, or null. The pointer
// refers into m_Stages.
const StagePartEntry* CheckStageScriptMgr::HitTest(float x, float y) const {
    const StagePartEntry* hit = nullptr;
    const int32_t columns = CHECK_STAGE_SCRIPT_STAGE_COUNT;
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t width = CHECK_STAGE_SCRIPT_LAYOUT_WIDTH / columns;
        // Multiplying before dividing spreads the remainder: three columns over 1280 start at 0,
        // 426 and 853.
        const int32_t left = (c * CHECK_STAGE_SCRIPT_LAYOUT_WIDTH) / columns;
        const int32_t parts = static_cast<int32_t>(m_Stages[c].size());
        const int32_t height = RowHeight(parts);
        for (int32_t j = 0; j < parts; ++j) {
            const StagePartEntry& entry = m_Stages[c][static_cast<size_t>(j)];
            // The lower bounds are inclusive and the upper ones exclusive, so an edge belongs to
            // one row: with rows 90 high, y = 90 is row 1.
            if (entry.enabled && left <= x && x < left + width && j * height <= y && y < j * height + height)
                hit = &entry;
        }
    }
    return hit;
}

void CheckStageScriptMgr::SelectFromMenu() {
    // -1 stands for no hit, since part indices start at 0.
    m_PartIndex = -1;
    for (uint8_t player = 0; player < 2; ++player) {
        float x = 0.0f;
        float y = 0.0f;
        GunMgr_GetShotPosition(&x, &y, player, 0);
        if (GunMgr_IsShotPressed(player, 0) != 0) {
            m_StageIndex = 0;
            // Shots come in display pixels; the menu is laid out at 1280 x 720.
            LayoutPoint menu{};
            ConvertLayoutPosition(&menu, kMenuLayout, LayoutPoint{x, y}, GetDisplayLayout());
            if (const StagePartEntry* entry = HitTest(menu.x, menu.y)) {
                m_StageIndex = entry->stageIndex;
                m_PartIndex = entry->partIndex;
            }
        }
        if (m_PartIndex >= 0) {
            m_StartRequest = true;
            m_State = CHECK_STAGE_SCRIPT_STATE_START;
        }
    }
}

// Starts a picked part once. Between the shot and this call the state is START, in which Main does
// nothing, so neither the menu nor the clocks run.
void CheckStageScriptMgr::Pre() {
    if (!m_StartRequest) return;
    m_StartRequest = false;
    // Set before RunStagePart: if the scene-ended signal came during that call, setting it
    // afterwards would overwrite the return to the menu.
    m_State = CHECK_STAGE_SCRIPT_STATE_RUNNING;
    RunStagePart(m_StageIndex);
}

void CheckStageScriptMgr::Main() {
    if (m_State == CHECK_STAGE_SCRIPT_STATE_MENU) {
        SelectFromMenu();
    } else if (m_State == CHECK_STAGE_SCRIPT_STATE_RUNNING) {
        CamCtrlMgr_AdvanceMotion();
        ++m_FrameCount;
        m_GameTime += FrameTimer_GetDeltaGS();
        m_RealTime += FrameTimer_GetDeltaNOGS();
    }
}

void CheckStageScriptMgr::RunStagePart(int32_t stageIndex) {
    m_Book.Clear();
    SceneMgr_ResetScene();
    ScriptMgr_Reset();
    // Follows ScriptMgr_Reset, so that the reset cannot discard the constants just registered.
    SceneMgr_RegisterScriptConstants();
    JobMgr_FreeBankClass(kResidencyStage);
    JobMgr_FreeBankClass(kResidencyStage4Background);
    // This wait keeps the freeing of the old banks apart from the new requests; the one after the
    // requests lets them finish before the script starts, as the book reports any bank not loaded
    // as an error.
    JobMgr_WaitIdle();
    RequestStageBanks(stageIndex, m_PartIndex);
    JobMgr_WaitIdle();
    const double speed = GetScriptGlobalNumber("CHECK_STAGE_SCRIPT_GAME_SPEED");
    // A negative number or NaN fails the test and leaves the game speed as it was; zero is passed
    // on.
    if (speed >= 0.0) GmMgr_SetGameSpeed(static_cast<float>(speed));
    const char* number = GetStageNumberString(stageIndex);
    char script[16];
    std::snprintf(script, sizeof(script), "Stage%s", number != nullptr ? number : "");
    SceneMgr_StartStageScript(script);
}

void CheckStageScriptMgr::OnSignal(int32_t signal) {
    if (signal == CHECK_STAGE_SCRIPT_SIGNAL_SCENE_STARTED) {
        VoPrintf("\n========== Start Analyzing %s ==========\n", GetScriptFileName());
    } else if (signal == CHECK_STAGE_SCRIPT_SIGNAL_SCENE_ENDED) {
        // Comes before m_StageIndex returns to 0, because GetScriptFileName builds the name from
        // it.
        VoPrintf("========== Finish Analyzing %s ==========\n\n", GetScriptFileName());
        SceneMgr_ResetScene();
        CamCtrlMgr_SetControlMode(kCamCtrlSleep, 0, 10.0f);
        m_State = CHECK_STAGE_SCRIPT_STATE_MENU;
        m_StageIndex = 0;
    }
}

void CheckStageScriptMgr::SetSceneNo(int32_t scene) {
    VoPrintf("----- Scene %d -----\n", scene);
    m_SceneNo = scene;
}

int32_t CheckStageScriptMgr::GetEnemyTypeBank(int32_t type) {
    return CheckStageScript_EnemyTypeBank(type);
}

int32_t CheckStageScriptMgr::GetArticleTypeBank(int32_t type) {
    return CheckStageScript_ArticleTypeBank(type);
}

CheckStageScriptMgr* CheckStageScriptMgr_GetCurrent() {
    return g_CheckStageScriptMgr;
}

// Does nothing without a mode controller, which is both the new task's parent and what receives
// it.
void CheckStageScriptMgr_Create() {
    if (g_ModeCtrl == nullptr) return;
    g_ModeCtrl->SetModeTask(new CheckStageScriptMgr(g_ModeCtrl));
}
