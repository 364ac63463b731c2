/*
 * Runs the stage-select buttons, labels, countdown digits and aim cursors by choosing frame ranges
 * on numbered 2D slots. A button's range tells its state: 0-59 is idle, 60-119 is under the
 * cursor, and from 150 on is the cleared or played-out look. No state is stored here; the
 * functions read a slot's end frame, direction and loop flag back to decide what to do.
 * GmMgr_SelectCreateScreen therefore has to set up the slots before the cursor, ping-pong and
 * choice functions work on them.
 */
#include "game/game_mgr_select_screen.h"

#include "game/game_setting.h"
#include "game/sprite_image_swap.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

constexpr uint32_t kSelectSlotFlags = 0x20000;
constexpr int32_t kSelectSlotPriority = 4;
// Indexed by player, 0 or 1.
constexpr int32_t kSelectCursorSlots[2] = {180, 187};
// Buttons 1-3 at their places; button 4 waits off screen until only the last stage is left.
constexpr float kSelectButtonPlaces[4][2] = {{628, 780}, {263, 506}, {892, 383}, {-1000, -1000}};
constexpr float kSelectLastButtonPlace[2] = {479, 568};

void SelectCreateSlot(int32_t slot) {
    A2dMgr_CreateSlot(slot, kSelectSlotFlags, kSelectSlotPriority, 0);
    A2dMgr_PlayTo(slot, 180.0f);
}

// Looping is off so that the range comes to an end, which GmMgr_SelectPingPong waits for before
// turning it round. Equal start and end frames hold a still picture.
void SelectPlay(int32_t slot, float start, float end, float speed) {
    A2dMgr_PlayFrames(slot, start, end);
    A2dMgr_SetLoop(slot, false);
    A2dMgr_SetSpeed(slot, speed);
}

void SelectShowLabel(int32_t slot) {
    A2dMgr_PlayTo(slot, 180.0f);
    A2dMgr_SetHidden(slot, false);
}

}  // namespace

// The four labels follow the returned slot, so the two sets are 92-95 and 96-99.
int32_t GmMgr_SelectLabelSlot() { return GameSetting_GetLanguage() == 1 ? 96 : 92; }

// The cursor is used unchecked as a slot offset and must be 0-3. It counts only while one of the
// first three stages is uncleared; after that the last button is moved on screen and the others
// are hidden.
void GmMgr_SelectCreateScreen(const bool cleared[4], bool selectOn, int32_t cursor) {
    const int32_t labels = GmMgr_SelectLabelSlot();
    for (int32_t slot = kSelectButtonSlot; slot <= kSelectFrameSlot; ++slot) SelectCreateSlot(slot);
    for (int32_t i = 0; i < 4; ++i) SelectCreateSlot(labels + i);
    for (int32_t i = 0; i < 4; ++i) {
        A2dMgr_SetPosition(kSelectButtonSlot + i, kSelectButtonPlaces[i][0], kSelectButtonPlaces[i][1], 0.0f);
        A2dMgr_SetScale(kSelectButtonSlot + i, 1.0f, 1.0f, 1.0f);
    }
    A2dMgr_PlayTo(kSelectButtonSlot, 59.0f);
    for (int32_t i = 0; i < 4; ++i) {
        A2dMgr_SetHidden(labels + i, true);
        A2dMgr_SetSpeed(labels + i, 3.0f);
        if (cleared[i]) {
            SelectPlay(kSelectButtonSlot + i, 150.0f, 150.0f, 2.0f);  // the cleared look
        } else {
            SelectPlay(kSelectButtonSlot + i, 0.0f, 59.0f, 1.0f);
        }
    }
    const int32_t last = kSelectButtonSlot + 3;
    if (!(cleared[0] && cleared[1] && cleared[2])) {
        A2dMgr_SetHidden(last, true);
        A2dMgr_SetHidden(labels + 3, true);
        // Comes after the loop above, which gives every uncleared button the idle range and would
        // undo this one.
        if (!selectOn) SelectPlay(kSelectButtonSlot + cursor, 60.0f, 119.0f, 3.0f);
        SelectShowLabel(labels + cursor);
        return;
    }
    for (int32_t i = 0; i < 3; ++i) A2dMgr_SetHidden(kSelectButtonSlot + i, true);
    A2dMgr_SetPosition(last, kSelectLastButtonPlace[0], kSelectLastButtonPlace[1], 0.0f);
    A2dMgr_SetHidden(last, false);
    if (selectOn) {
        SelectPlay(last, 0.0f, 59.0f, 1.0f);
    } else {
        // Ending on 119 places the button in the upper band, so its next ping-pong run goes from
        // 119 back to 60.
        SelectPlay(last, 59.0f, 119.0f, 3.0f);
    }
    SelectShowLabel(labels + 3);
}

void GmMgr_SelectCreateCountdownPanel() {
    for (int32_t slot = kSelectPanelSlot; slot <= kSelectPanelSlot + 2; ++slot) {
        A2dMgr_CreateSlot(slot, kSelectSlotFlags, kSelectSlotPriority, 0);
    }
    A2dMgr_PlayFrames(kSelectPanelSlot, 0.0f, 59.0f);
    A2dMgr_SetLoop(kSelectPanelSlot, true);
}

void GmMgr_SelectShowSeconds(int32_t seconds) {
    // Clamping keeps both digits within 0-9, so the sprite id stays inside the ten digit sprites.
    // 125 shows as 99; 7 shows as 0 and 7, the units using id 1444669.
    const int32_t shown = seconds < 0 ? 0 : seconds > 99 ? 99 : seconds;
    SpriteImageSwap(kSelectTensSprite, kSelectDigitSprite0 + static_cast<uint32_t>(shown / 10));
    SpriteImageSwap(kSelectUnitsSprite, kSelectDigitSprite0 + static_cast<uint32_t>(shown % 10));
}

// The end frame must be the higher bound of the range even when playing in reverse. End 59 played
// forward gives {59, 0}; end 119 played in reverse gives {60, 119}. On false the range is left
// unwritten.
bool GmMgr_SelectPingPongRange(float endFrame, bool reverse, float range[2]) {
    if (!(endFrame < 120.0f)) return false;
    const float low = endFrame <= 118.0f ? 0.0f : 60.0f;
    const float high = low + 59.0f;
    range[0] = reverse ? low : high;
    range[1] = reverse ? high : low;
    return true;
}

void GmMgr_SelectPingPong() {
    for (int32_t slot = kSelectButtonSlot; slot < kSelectButtonSlot + 4; ++slot) {
        if (!A2dMgr_IsSlotUsed(slot)) continue;
        // A cleared button resting exactly on 150 fails this test, and its end frame of 150 has no
        // ping-pong range either, so it stays still.
        if (A2dMgr_GetFrame(slot) > 150.0f) {
            // Once: playing to a frame rewinds the button.
            if (A2dMgr_GetEndFrame(slot) != 184.0f) A2dMgr_PlayTo(slot, 184.0f);
            continue;
        }
        float range[2];
        if (A2dMgr_IsEnded(slot) && GmMgr_SelectPingPongRange(A2dMgr_GetEndFrame(slot), A2dMgr_IsReverse(slot), range)) {
            A2dMgr_PlayFrames(slot, range[0], range[1]);
        }
    }
}

// Frame and range are read before PlayFrames replaces them, and the frame is put back last so the
// motion continues in phase: 0-59 at frame 20 becomes 60-119 at frame 80. The band is not checked
// here, so callers test the end frame to avoid shifting twice.
void GmMgr_SelectShiftBand(int32_t slot, bool up) {
    if (!A2dMgr_IsSlotUsed(slot)) return;
    const float shift = up ? 60.0f : -60.0f;
    const float start = A2dMgr_GetStartFrame(slot) + shift;
    const float end = A2dMgr_GetEndFrame(slot) + shift;
    const float frame = A2dMgr_GetFrame(slot) + shift;
    if (A2dMgr_IsReverse(slot)) {
        A2dMgr_PlayFrames(slot, end, start);
    } else {
        A2dMgr_PlayFrames(slot, start, end);
    }
    A2dMgr_SetFrame(slot, frame);
}

void GmMgr_SelectPointStage(int32_t stage, const bool cleared[4]) {
    const int32_t labels = GmMgr_SelectLabelSlot();
    for (int32_t i = 0; i < 4; ++i) {
        if (i == stage) {
            SelectShowLabel(labels + i);
        } else {
            A2dMgr_SetHidden(labels + i, true);
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t slot = kSelectButtonSlot + i;
        if (i == stage) {
            A2dMgr_SetSpeed(slot, 3.0f);
            // An end frame of 60 or more means the button is already in the upper band or shows
            // the cleared look, so it is not shifted.
            if (A2dMgr_GetEndFrame(slot) < 60.0f) GmMgr_SelectShiftBand(slot, true);
        } else if (!cleared[i]) {
            GmMgr_SelectUnpointStage(i);
        }
    }
}

// Not for cleared stages: their end frame of 150 also passes the test below and would be moved to
// 90, losing the cleared look.
void GmMgr_SelectUnpointStage(int32_t stage) {
    const int32_t slot = kSelectButtonSlot + stage;
    A2dMgr_SetSpeed(slot, 1.0f);
    if (A2dMgr_GetEndFrame(slot) > 118.0f) GmMgr_SelectShiftBand(slot, false);
}

void GmMgr_SelectUpdateCursor(int32_t player, bool hovering) {
    if (player < 0 || player > 1) return;
    const int32_t slot = kSelectCursorSlots[player];
    if (hovering) {
        A2dMgr_SetLoop(slot, false);
        A2dMgr_PlayFrames(slot, 0.0f, 0.0f);
        return;
    }
    // The loop flag doubles as the memory of the idle state. Without this return the animation
    // would restart on each call; hovering clears the flag, so leaving a stage starts the loop
    // afresh.
    if (A2dMgr_IsLoop(slot)) return;
    A2dMgr_PlayFrames(slot, 0.0f, 17.0f);
    A2dMgr_SetLoop(slot, true);
    A2dMgr_SetSpeed(slot, 0.5f);
}

void GmMgr_SelectAnimateChoice(int32_t chosen, float time, float fade) {
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t slot = kSelectButtonSlot + i;
        if (i == chosen) {
            // Speed falls linearly: 3.0 at time 0, 2.1 at 120 and 1.2 at 240. It is not clamped
            // and would reach 0 at 400.
            A2dMgr_SetSpeed(slot, 3.0f - time * 1.8f / 240.0f);
        } else if (time < fade) {
            // At time 10 of a 40-frame fade the alpha is 0.75. The time < fade test also keeps a
            // zero fade from dividing by zero for times from 0 up.
            A2dMgr_SetColor(slot, 1.0f, 1.0f, 1.0f, (fade - time) / fade);
        }
    }
}
