/*
 * Runs the lamp manager as a task and turns the game's named lamp events into pattern ids.
 * Requests pass through PanelMgr_PlayLedPattern to the observer and then to the manager, found
 * through a global pointer that the constructor sets and the destructor clears.
 */
#include "cabinet/led/panel_mgr.h"

#include "cabinet/led/panel_mgr_services.h"

namespace {

CPanelMgr* g_CPanelMgr = nullptr;
PanelMgrPatternPlayer g_PanelMgrPatternPlayer = nullptr;

}  // namespace

CPanelMgr::CPanelMgr(MlTask* parent) : MlTask(parent), m_LedManager(std::make_unique<CLEDManager>()) {
    g_CPanelMgr = this;
}

CPanelMgr::~CPanelMgr() {
    // A newer manager may have replaced the pointer; deleting the older one must not clear it.
    if (g_CPanelMgr == this) g_CPanelMgr = nullptr;
}

void CPanelMgr::Main() {
    if (m_LedManager) m_LedManager->Update();
}

CPanelMgr* PanelMgr_Get() {
    return g_CPanelMgr;
}

MlTask* PanelMgr_Create(MlTask* parent) {
    return new CPanelMgr(parent);
}

// The pointer stays set until the destructor runs, so PanelMgr_Exists can still return true after
// this call.
void PanelMgr_Kill() {
    if (g_CPanelMgr == nullptr) return;
    g_CPanelMgr->KillDescendants();
    g_CPanelMgr->Kill();
}

bool PanelMgr_Exists() {
    return g_CPanelMgr != nullptr;
}

void PanelMgr_SetPatternPlayer(PanelMgrPatternPlayer player) {
    g_PanelMgrPatternPlayer = player;
}

void PanelMgr_PlayLedPattern(int32_t pattern) {
    // The observer is called first and does not depend on a manager being present.
    if (g_PanelMgrPatternPlayer != nullptr) g_PanelMgrPatternPlayer(pattern);
    if (g_CPanelMgr != nullptr && g_CPanelMgr->m_LedManager)
        g_CPanelMgr->m_LedManager->PlayPattern(static_cast<uint32_t>(pattern));
}

void PanelMgr_ActionEventFailed() {
    PanelMgr_PlayLedPattern(LED_PATTERN_ACT_EVENT_FAILED);
}

void PanelMgr_ActionEventSucceeded() {
    PanelMgr_PlayLedPattern(LED_PATTERN_ACT_EVENT_SUCCEEDED);
}

void PanelMgr_EndBossMarker() {
    PanelMgr_PlayLedPattern(LED_PATTERN_BOSS_MARKER_ALL_DESTROYED);
}

void PanelMgr_StartBossMarker() {
    PanelMgr_PlayLedPattern(LED_PATTERN_BOSS_MARKER_START);
}

void PanelMgr_StartStage() {
    PanelMgr_PlayLedPattern(LED_PATTERN_STAGE);
}
