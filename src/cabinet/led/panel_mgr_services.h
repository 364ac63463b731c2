// The panel manager's entry points: the task that carries the cabinet lamps, and the named lamp
// patterns the rest of the game asks for. Every entry point does nothing without the manager.
#pragma once

#include <cstdint>

class MlTask;

// The panel manager task under the parent (the mode controller creates it once).
MlTask* PanelMgr_Create(MlTask* parent);
// Kills the task and its descendants; it is deleted in the clean-up phase.
void PanelMgr_Kill();
bool PanelMgr_Exists();

inline constexpr int32_t LED_PATTERN_INSERT_COIN = 0;
inline constexpr int32_t LED_PATTERN_START_CREDIT = 1;
inline constexpr int32_t LED_PATTERN_PUSH_START = 2;
inline constexpr int32_t LED_PATTERN_ADV_GAME = 3;
inline constexpr int32_t LED_PATTERN_ADV_LOGO = 4;
inline constexpr int32_t LED_PATTERN_ADV_TITLE = 5;
inline constexpr int32_t LED_PATTERN_ADV_MOVIE = 6;
inline constexpr int32_t LED_PATTERN_LOADING = 7;
inline constexpr int32_t LED_PATTERN_STAGE = 8;
inline constexpr int32_t LED_PATTERN_STAGE1 = 9;
inline constexpr int32_t LED_PATTERN_STAGE2 = 10;
inline constexpr int32_t LED_PATTERN_STAGE3 = 11;
inline constexpr int32_t LED_PATTERN_STAGE4 = 12;
inline constexpr int32_t LED_PATTERN_STAGE4_BOSS = 13;
inline constexpr int32_t LED_PATTERN_STAGE_SELECT = 14;
inline constexpr int32_t LED_PATTERN_STAGE_SELECT_DECIDED = 15;
inline constexpr int32_t LED_PATTERN_STAGE_RESULT = 16;
inline constexpr int32_t LED_PATTERN_STAGE_RESULT_DECIDED = 17;
inline constexpr int32_t LED_PATTERN_STAGE_RESULT_AFFINITY = 18;
inline constexpr int32_t LED_PATTERN_CONTINUE = 19;
inline constexpr int32_t LED_PATTERN_CONTINUE_FINISHED = 20;
inline constexpr int32_t LED_PATTERN_BOSS_MARKER_START = 21;
inline constexpr int32_t LED_PATTERN_BOSS_MARKER_ALL_DESTROYED = 22;
inline constexpr int32_t LED_PATTERN_ACT_START = 23;
inline constexpr int32_t LED_PATTERN_ACT_ICON = 24;
inline constexpr int32_t LED_PATTERN_ACT_ICON_AFTER = 25;
inline constexpr int32_t LED_PATTERN_ACT_EVENT_FAILED = 26;
inline constexpr int32_t LED_PATTERN_ACT_EVENT_SUCCEEDED = 27;
inline constexpr int32_t LED_PATTERN_LEVER_INTRODUCE = 28;
inline constexpr int32_t LED_PATTERN_LEVER_INTRODUCE_ICON = 29;
inline constexpr int32_t LED_PATTERN_LEVER_ITEM_SHOCKWAVE = 30;
inline constexpr int32_t LED_PATTERN_LEVER_ITEM_ENERGYSHIELD = 31;
inline constexpr int32_t LED_PATTERN_LEVER_NO_ITEM = 32;
inline constexpr int32_t LED_PATTERN_NAME_ENTRY = 33;
inline constexpr int32_t LED_PATTERN_NAME_ENTRY_FINISHED = 34;
inline constexpr int32_t LED_PATTERN_RANKING = 35;
inline constexpr int32_t LED_PATTERN_GAMEOVER = 36;
inline constexpr int32_t LED_PATTERN_PLAYER_DAMAGE = 37;
inline constexpr int32_t LED_PATTERN_STAFF_ROLL = 38;

// Plays a named pattern on the lamps (ids 0-38; 8 picks the current stage's pattern).
void PanelMgr_PlayLedPattern(int32_t pattern);
void PanelMgr_ActionEventFailed();     // ACT_EVENT_FAILED
void PanelMgr_ActionEventSucceeded();  // ACT_EVENT_SUCCEEDED
void PanelMgr_EndBossMarker();         // BOSS_MARKER_ALL_DESTROYED
void PanelMgr_StartBossMarker();       // BOSS_MARKER_START
void PanelMgr_StartStage();            // STAGE
// The names the stage scripts' LED functions call.
inline void PanelMgr_LedActionEventFailed() { PanelMgr_ActionEventFailed(); }
inline void PanelMgr_LedActionEventSuccess() { PanelMgr_ActionEventSucceeded(); }
inline void PanelMgr_LedEndBossMarker() { PanelMgr_EndBossMarker(); }
inline void PanelMgr_LedStartBossMarker() { PanelMgr_StartBossMarker(); }
inline void PanelMgr_LedStartStage() { PanelMgr_StartStage(); }

// Test observer: sees every requested pattern, with or without the manager (null: none).
using PanelMgrPatternPlayer = void (*)(int32_t pattern);
void PanelMgr_SetPatternPlayer(PanelMgrPatternPlayer player);
