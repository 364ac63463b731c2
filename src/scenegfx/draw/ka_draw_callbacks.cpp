#include "scenegfx/draw/ka_draw_callbacks.h"

namespace {
struct FrameCallbackSlot {
    void (*fn)(void*) = nullptr;
    void* data = nullptr;
};
FrameCallbackSlot g_slots[KA_FRAME_CALLBACK_SLOTS];
}  // namespace

void KaFrameCallbackPoolPrepare() {
    for (FrameCallbackSlot& s : g_slots) s = FrameCallbackSlot{};
}

void KaFrameCallbackPoolClear() {
    for (FrameCallbackSlot& s : g_slots) s = FrameCallbackSlot{};
}
