// The layer's callback-entry pool: 32 slots with ids 1 to 32 on a free list and two callback
// lists. Registering puts a slot at the head of its list; running a list calls it newest first.
#pragma once

#include <cstdint>

inline constexpr int32_t KA_FRAME_CALLBACK_SLOTS = 32;

using KaFrameCallback = void (*)();

struct KaCallbackSlot {
    uint16_t id;    // 1 to 32
    uint16_t list;  // 0 free, 1, 2
    KaFrameCallback callback;
    KaCallbackSlot* prev;
    KaCallbackSlot* next;
};

// Links every slot into the free list (layer init).
void KaFrameCallbackPoolPrepare();
// Clears the three heads and zeroes the slots (layer shutdown).
void KaFrameCallbackPoolClear();
// The slot id, or 0 when every slot is in use (or the pool is not prepared).
int32_t KaRegisterFrameCallback(KaFrameCallback callback);
int32_t KaRegisterFrameCallback2(KaFrameCallback callback);
// 1; 0 for an id that is not a registered slot.
int32_t KaReleaseFrameCallback(int32_t id);
void KaRunFrameCallbacks();
void KaRunFrameCallbacks2();
