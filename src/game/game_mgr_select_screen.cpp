#include "game/game_mgr_select_screen.h"

#include "game/game_setting.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

constexpr uint32_t kSelectSlotFlags = 0x20000;
constexpr int32_t kSelectSlotPriority = 4;
constexpr int32_t kSelectCursorSlots[2] = {180, 187};
// Buttons 1-3 at their places; button 4 waits off screen until only the last stage is left.
constexpr float kSelectButtonPlaces[4][2] = {{628, 780}, {263, 506}, {892, 383}, {-1000, -1000}};
constexpr float kSelectLastButtonPlace[2] = {479, 568};

void SelectCreateSlot(int32_t slot) {
    A2dMgr_CreateSlot(slot, kSelectSlotFlags, kSelectSlotPriority, 0);
    A2dMgr_PlayTo(slot, 180.0f);
}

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

int32_t GmMgr_SelectLabelSlot() { return GameSetting_GetLanguage() == 1 ? 96 : 92; }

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

void GmMgr_SelectUpdateCursor(int32_t player, bool hovering) {
    if (player < 0 || player > 1) return;
    const int32_t slot = kSelectCursorSlots[player];
    if (hovering) {
        A2dMgr_SetLoop(slot, false);
        A2dMgr_PlayFrames(slot, 0.0f, 0.0f);
        return;
    }
    if (A2dMgr_IsLoop(slot)) return;
    A2dMgr_PlayFrames(slot, 0.0f, 17.0f);
    A2dMgr_SetLoop(slot, true);
    A2dMgr_SetSpeed(slot, 0.5f);
}

void GmMgr_SelectAnimateChoice(int32_t chosen, float time, float fade) {
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t slot = kSelectButtonSlot + i;
        if (i == chosen) {
            A2dMgr_SetSpeed(slot, 3.0f - time * 1.8f / 240.0f);
        } else if (time < fade) {
            A2dMgr_SetColor(slot, 1.0f, 1.0f, 1.0f, (fade - time) / fade);
        }
    }
}
