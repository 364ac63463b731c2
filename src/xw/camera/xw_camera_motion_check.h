// Checks a relocated camera or light motion against the image it lives in before it is
// evaluated: the channel array and every key array the camera and light evaluators read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xw/motion/xw_motion_data.h"

// Bytes per key the camera (or light) evaluator reads for the channel; 0 when it reads none.
uint32_t xwCameraChannelKeyStride(const XwMotionChannel* channel, bool light);
// Prints what is wrong and returns 0; 1 when the motion can be evaluated.
int32_t xwValidateCameraMotion(const XwMotion* motion, const void* image, size_t size, bool light);
