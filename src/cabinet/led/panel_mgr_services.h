// The LED panel manager's entry points used by other areas. The lamps are not built yet: without
// the panel manager they do nothing and a pattern goes nowhere.
#pragma once

#include <cstdint>

class MlTask;

// The panel manager task under the parent; null without the manager.
MlTask* PanelMgr_Create(MlTask* parent);
void PanelMgr_Kill();

inline constexpr int32_t LED_PATTERN_INSERT_COIN = 0;
inline constexpr int32_t LED_PATTERN_PUSH_START = 2;

// The panel manager installs its player (null: none).
using PanelMgrPatternPlayer = void (*)(int32_t pattern);
void PanelMgr_SetPatternPlayer(PanelMgrPatternPlayer player);
void PanelMgr_PlayLedPattern(int32_t pattern);
