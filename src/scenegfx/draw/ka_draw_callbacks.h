// The draw-list execution's 32-slot frame-callback pool and its render-target clear.
#pragma once

#include <cstdint>

inline constexpr int32_t KA_FRAME_CALLBACK_SLOTS = 32;

void KaFrameCallbackPoolPrepare();
void KaFrameCallbackPoolClear();
