/*
 * Shows a count as four animated 2D slots. Frame 0 is an unlit pip, 10-69 lights it and 70-120 is
 * the looping glow. Create comes first, SetCount starts the lighting, and Update, called per
 * frame, hands over to the glow and controls visibility.
 */
#include "game/game_pip_counter.h"

#include <algorithm>

#include "ui/ui_game_calls.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

void PipCreateSlot(int32_t slot) {
    A2dMgr_CreateSlot(slot, 0x20000, 7, 0);
}

}  // namespace

void GmPipCounter::Create() {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        PipCreateSlot(kFirstSlot + i);
        A2dMgr_PlayTo(kFirstSlot + i, 0.0f);
    }
    m_FirstFlag = 1;
    m_ValueFlag = 1;
    m_Count = 0;
}

void GmPipCounter::SetCount(int32_t count) {
    // The raw count is kept for GetCount while the display is clamped: 6 lights four pips yet
    // still reads back as 6.
    m_Count = count;
    const int32_t lit = std::clamp(count, 0, kSlotCount);
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const int32_t slot = kFirstSlot + i;
        // A pip already lighting keeps its animation; an unlit one starts from the beginning.
        const bool unlit = !A2dMgr_IsSlotUsed(slot) || A2dMgr_GetFrame(slot) < 1.0f;
        PipCreateSlot(slot);
        A2dMgr_SetLoop(slot, false);
        if (i < lit && unlit) {
            A2dMgr_PlayFrames(slot, 10.0f, 69.0f);
        } else {
            A2dMgr_PlayFrames(slot, 0.0f, 0.0f);
        }
    }
}

void GmPipCounter::Update(bool inStage) {
    // Hidden and paused is the default each frame; the in-stage path below undoes it.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        A2dMgr_SetHidden(kFirstSlot + i, true);
        A2dMgr_SetPause(kFirstSlot + i, true);
    }
    if (!inStage) {
        m_ValueFlag = 1;
        UIMgr_EnableDisp(9, 1);
        UIMgr_EnableDisp(10, 1);
        return;
    }
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const int32_t slot = kFirstSlot + i;
        A2dMgr_SetHidden(slot, false);
        A2dMgr_SetPause(slot, false);
        // Testing above 68 catches the end of the lighting run without needing exactly 69, and the
        // loop flag stops the glow from being restarted every frame.
        if (!A2dMgr_IsLoop(slot) && A2dMgr_GetFrame(slot) > 68.0f) {
            A2dMgr_PlayFrames(slot, 70.0f, 120.0f);
            A2dMgr_SetLoop(slot, true);
        }
        // Slot 294 is handled first, so the others copy its updated frame and run in step with it.
        if (i > 0) A2dMgr_SetFrame(slot, A2dMgr_GetFrame(kFirstSlot));
    }
}

// Only the slots go; the count and flags keep their values until Create resets them.
void GmPipCounter::Release() {
    for (int32_t i = 0; i < kSlotCount; ++i) A2dMgr_ReleaseSlot(kFirstSlot + i);
}
