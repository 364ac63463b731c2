// The panel manager's lamp patterns as the credit manager reaches them. The lamps are not built
// yet: without the panel manager a pattern goes nowhere.
#pragma once

#include <cstdint>

inline constexpr int32_t LED_PATTERN_INSERT_COIN = 0;
inline constexpr int32_t LED_PATTERN_PUSH_START = 2;

// The panel manager installs its player (null: none).
using PanelMgrPatternPlayer = void (*)(int32_t pattern);
void PanelMgr_SetPatternPlayer(PanelMgrPatternPlayer player);
void PanelMgr_PlayLedPattern(int32_t pattern);
