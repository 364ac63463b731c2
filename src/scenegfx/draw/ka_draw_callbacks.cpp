#include "scenegfx/draw/ka_draw_callbacks.h"

namespace {

KaCallbackSlot g_callbackSlots[KA_FRAME_CALLBACK_SLOTS];
KaCallbackSlot* g_callbackHeads[3] = {};  // free, list 1, list 2

void CallbackPoolUnlink(KaCallbackSlot* slot) {
    if (slot->prev != nullptr) {
        slot->prev->next = slot->next;
    } else {
        g_callbackHeads[slot->list] = slot->next;
    }
    if (slot->next != nullptr) slot->next->prev = slot->prev;
    slot->prev = slot->next = nullptr;
}

void CallbackPoolPush(KaCallbackSlot* slot, uint16_t list) {
    slot->list = list;
    slot->prev = nullptr;
    slot->next = g_callbackHeads[list];
    if (slot->next != nullptr) slot->next->prev = slot;
    g_callbackHeads[list] = slot;
}

int32_t CallbackPoolRegister(KaFrameCallback callback, uint16_t list) {
    KaCallbackSlot* slot = g_callbackHeads[0];
    if (slot == nullptr) return 0;
    CallbackPoolUnlink(slot);
    slot->callback = callback;
    CallbackPoolPush(slot, list);
    return slot->id;
}

void CallbackPoolRun(uint16_t list) {
    for (KaCallbackSlot* slot = g_callbackHeads[list]; slot != nullptr;) {
        KaCallbackSlot* next = slot->next;  // a callback may release its own slot
        if (slot->callback != nullptr) slot->callback();
        slot = next;
    }
}

}  // namespace

void KaFrameCallbackPoolPrepare() {
    KaFrameCallbackPoolClear();
    // Pushed from the last slot, so the free list starts at id 1.
    for (int32_t i = KA_FRAME_CALLBACK_SLOTS - 1; i >= 0; --i) {
        g_callbackSlots[i].id = static_cast<uint16_t>(i + 1);
        CallbackPoolPush(&g_callbackSlots[i], 0);
    }
}

void KaFrameCallbackPoolClear() {
    for (KaCallbackSlot*& head : g_callbackHeads) head = nullptr;
    for (KaCallbackSlot& slot : g_callbackSlots) slot = KaCallbackSlot{};
}

int32_t KaRegisterFrameCallback(KaFrameCallback callback) {
    return CallbackPoolRegister(callback, 1);
}

int32_t KaRegisterFrameCallback2(KaFrameCallback callback) {
    return CallbackPoolRegister(callback, 2);
}

int32_t KaReleaseFrameCallback(int32_t id) {
    if (id < 1 || id > KA_FRAME_CALLBACK_SLOTS) return 0;
    KaCallbackSlot* slot = &g_callbackSlots[id - 1];
    if (slot->id != id || slot->list == 0) return 0;
    CallbackPoolUnlink(slot);
    slot->callback = nullptr;
    CallbackPoolPush(slot, 0);
    return 1;
}

void KaRunFrameCallbacks() {
    CallbackPoolRun(1);
}

void KaRunFrameCallbacks2() {
    CallbackPoolRun(2);
}
