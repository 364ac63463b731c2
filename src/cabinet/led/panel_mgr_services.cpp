#include "cabinet/led/panel_mgr_services.h"

namespace {
PanelMgrPatternPlayer g_PanelMgrPatternPlayer = nullptr;
}  // namespace

void PanelMgr_SetPatternPlayer(PanelMgrPatternPlayer player) {
    g_PanelMgrPatternPlayer = player;
}

void PanelMgr_PlayLedPattern(int32_t pattern) {
    if (g_PanelMgrPatternPlayer != nullptr) g_PanelMgrPatternPlayer(pattern);
}
