// Values animated into data items: which value kinds add to the value a field held before, and
// the state a node may attach to a cell-unit item, which a key change resets.
//
// Attached state (8 bytes, in the effect data):
//   0 u32 mode (1: resettable)   4 -> two 32-bit words cleared by a reset
#pragma once

#include <cstdint>

#include "framework/memory/ptr32.h"

class QmxQdtDataControl;

struct QmxAttachedState {
    uint32_t mode;           // 0
    Ptr32<uint32_t> words;   // 4
};
static_assert(sizeof(QmxAttachedState) == 8);

// 1 for kinds 0, 2 and 6, 0 for every other kind.
int32_t QmxValueKindIsAdditive(uint32_t kind);

// For states the program made itself: when the mode is 1, both words are set to 0.
void QmxResetAttachedState(void* state);
// For states reached through effect data: the state and the two words must lie inside the node
// data of the control (trusted without a control); false, and nothing written, otherwise.
bool QmxResetAttachedStateChecked(void* state, const QmxQdtDataControl* control);
// The bytes at p lie inside the node data of the control (always true without a control).
bool QmxHoldsItemData(const QmxQdtDataControl* control, const void* p, uint64_t bytes);
