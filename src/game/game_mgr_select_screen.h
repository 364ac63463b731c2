// The 2D layer of the stage-select screen: the four stage buttons, the screen frame, the stage
// labels, the countdown panel and the aim cursors, as the game manager's select states drive
// them.
#pragma once

#include <cstdint>

inline constexpr int32_t kSelectButtonSlot = 80;  // 80-83: stage buttons 1-4
inline constexpr int32_t kSelectFrameSlot = 88;
inline constexpr int32_t kSelectPanelSlot = 89;  // 89-91: the countdown panel and its two digits
inline constexpr uint32_t kSelectTensSprite = 919508;
inline constexpr uint32_t kSelectUnitsSprite = 919509;
// The UI sprite set's digit sprites 0-9 have consecutive ids.
inline constexpr uint32_t kSelectDigitSprite0 = 1444662;

// The first label slot: 92 (96 with LANGUAGE 1).
int32_t GmMgr_SelectLabelSlot();
// Creates and places the buttons, the frame and the labels; `cursor` is the stage the screen opens on.
void GmMgr_SelectCreateScreen(const bool cleared[4], bool selectOn, int32_t cursor);
void GmMgr_SelectCreateCountdownPanel();
// The panel's two digit sprites show the seconds (0-99; tens then units).
void GmMgr_SelectShowSeconds(int32_t seconds);
// A stage button's next ping-pong range once its play has ended: the other direction over the
// band it is in (0-59 for an end frame up to 118, else 60-119). False when the button does not
// ping-pong (end frame 120 and above). range[0] is the first frame played.
bool GmMgr_SelectPingPongRange(float endFrame, bool reverse, float range[2]);
// Buttons 80-83 once the screen has been up 20 frames: past frame 150 they play to 184, ended
// ones in the two idle bands turn round.
void GmMgr_SelectPingPong();
// Moves a button's play range and current frame 60 frames up (into the cursor's band) or down,
// keeping its direction.
void GmMgr_SelectShiftBand(int32_t slot, bool up);
// The cursor moves to stage k (0-2): its label shows, its button runs at speed 3 in the upper band
// and the other uncleared stages' buttons drop back to speed 1 in the idle band.
void GmMgr_SelectPointStage(int32_t stage, const bool cleared[4]);
// A stage no longer pointed at: speed 1, back in the idle band.
void GmMgr_SelectUnpointStage(int32_t stage);
// Player 0 or 1's aim cursor loops while nothing is hovered and stands on frame 0 over a stage.
void GmMgr_SelectUpdateCursor(int32_t player, bool hovering);
// The chosen button slows down from speed 3 over `time` frames; the others fade out over `fade` frames.
void GmMgr_SelectAnimateChoice(int32_t chosen, float time, float fade);
