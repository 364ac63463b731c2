// Checks a relocated motion against the image it lives in before anything evaluates it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xw/motion/xw_motion_data.h"

// Bytes per key that the evaluators read for this channel: the widest layout among the kinds the
// motion word names (0 when no evaluator reads its keys).
uint32_t xwChannelKeyStride(const XwMotionChannel* channel, uint32_t motionWord);
// The channel array and every key array the evaluators read lie inside [image, image + size) and
// are 4-byte aligned. Prints what is wrong and returns 0; 1 when the motion can be evaluated.
int32_t xwValidateMotion(const XwMotion* motion, const void* image, size_t size);
