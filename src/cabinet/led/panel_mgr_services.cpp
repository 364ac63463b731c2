/*
 * Entry points without a manager: creation yields null, killing does nothing, and a pattern
 * request reaches the observer alone, if one is set.
 */
#include "cabinet/led/panel_mgr_services.h"

MlTask* PanelMgr_Create(MlTask*) { return nullptr; }
void PanelMgr_Kill() {}
namespace {
PanelMgrPatternPlayer g_PanelMgrPatternPlayer = nullptr;
}  // namespace

void PanelMgr_SetPatternPlayer(PanelMgrPatternPlayer player) {
    g_PanelMgrPatternPlayer = player;
}

void PanelMgr_PlayLedPattern(int32_t pattern) {
    if (g_PanelMgrPatternPlayer != nullptr) g_PanelMgrPatternPlayer(pattern);
}
