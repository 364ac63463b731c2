// Short access to the installed slot layer for the UI's widgets.
#pragma once

#include "ui2d/anim/a2d_slot_layer.h"

namespace ui {

inline constexpr uint32_t kSlotStopAtEnd = 0x20000;
inline constexpr uint32_t kSlotLoop = 0x10000;

inline A2dSlotLayer& Slots() { return *A2dSlotLayer_Get(); }

// Creates the slot with the stop-at-end flag.
inline void CreateStopSlot(int32_t slot, int32_t priority) { Slots().CreateSlot(slot, kSlotStopAtEnd, priority, 0); }

// Releases slots first..last.
inline void ReleaseSlots(int32_t first, int32_t last) {
    for (int32_t slot = first; slot <= last; ++slot) Slots().ReleaseSlot(slot);
}

}  // namespace ui
