// Frame wrapping of motions and channels.
#pragma once

#include <cstdint>

// Maps a frame into [start, end] by the wrap word's mode (0x40 always applies; 0x10000 once,
// 0x20000 clamp, 0x40000 repeat, 0x80000 ping-pong). Returns 1 when the motion or channel applies
// (out holds the frame to sample), 0 when it does not (out holds the frame unchanged). Serves the
// motion header (motion word, motion range) and channels (key word, wrap range) alike.
int32_t xwWrapMotionFrame(float* out, uint32_t wrapWord, float start, float end, float frame);
