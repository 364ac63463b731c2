// Slot helpers shared by the end screens.
#pragma once

#include <cstdint>

#include "ui/ui_slots.h"

namespace ui {

// Unhides the slots of first..last that are in use.
inline void ShowUsedSlots(int32_t first, int32_t last) {
    A2dSlotLayer& slots = Slots();
    for (int32_t slot = first; slot <= last; ++slot) {
        if (slots.IsSlotUsed(slot)) slots.SetHidden(slot, false);
    }
}

// Creates the stop-at-end slot and sets its speed.
inline void CreateStopSlotAtSpeed(int32_t slot, int32_t priority, float speed) {
    CreateStopSlot(slot, priority);
    Slots().SetSpeed(slot, speed);
}

}  // namespace ui
