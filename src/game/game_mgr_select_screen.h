// The 2D layer of the stage-select screen: the four stage buttons, the screen frame, the stage
// labels, the countdown panel and the aim cursors, as the game manager's select states drive
// them.
#pragma once

#include <cstdint>

inline constexpr int32_t kSelectButtonSlot = 80;  // 80-83: stage buttons 1-4
inline constexpr int32_t kSelectFrameSlot = 88;
inline constexpr int32_t kSelectPanelSlot = 89;  // 89-91: the countdown panel and its two digits

// The first label slot: 92 (96 with LANGUAGE 1).
int32_t GmMgr_SelectLabelSlot();
// Creates and places the buttons, the frame and the labels; `cursor` is the stage the screen opens on.
void GmMgr_SelectCreateScreen(const bool cleared[4], bool selectOn, int32_t cursor);
void GmMgr_SelectCreateCountdownPanel();
// Player 0 or 1's aim cursor loops while nothing is hovered and stands on frame 0 over a stage.
void GmMgr_SelectUpdateCursor(int32_t player, bool hovering);
// The chosen button slows down from speed 3 over `time` frames; the others fade out over `fade` frames.
void GmMgr_SelectAnimateChoice(int32_t chosen, float time, float fade);
