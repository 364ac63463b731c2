// Channel evaluators shared by node, camera and light motions, and the morph-weight motion.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"
#include "xw/motion/xw_motion_data.h"

// Target bits 0x100 / 0x200 / 0x400 animate x, y or z with float keys (kinds 2, 4, 16, 32);
// 0x700 all three with vector keys (kinds 2, 4). 1 when a value was written.
int32_t xwEvalTranslationChannel(const XwMotionChannel* channel, float frame, XwVector3* out);
// The same with bits 0x8000, 0x10000, 0x20000 and 0x38000.
int32_t xwEvalScaleChannel(const XwMotionChannel* channel, float frame, XwVector3* out);
// 0 nothing written, 1 angles written (one or three of them), 2 quaternion written.
int32_t xwEvalRotationChannel(const XwMotionChannel* channel, float frame, int32_t angles[3],
                              XwQuaternion* quat, uint32_t order);
// One float weight per morph target; the morph description starts with the i32 target count.
// A motion without the morph kind leaves the weights alone; outside the motion's range every
// weight is 0.
void xwEvalMorphMotion(float* weights, const void* morph, const XwMotion* motion, float frame);

// The channel's key array, or null when it has no keys or they are not 4-byte aligned.
const void* xwChannelKeys(const XwMotionChannel* channel);
// The float value of kinds 2, 4, 16, 32 on float keys; 0 for another kind or no keys.
int32_t xwEvalFloatChannel(const XwMotionChannel* channel, float frame, float* out);
