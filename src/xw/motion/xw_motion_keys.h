// Key-frame evaluators: one per key layout and key kind. Each takes (keys, key count, frame, out)
// and returns 1 when it wrote a value, 0 when it did not (a key array without keys has no value).
//
// Keys are searched for the last key at or before the frame; a frame before the first key
// extrapolates the first segment (linear, Hermite, Bezier) and a frame at or after the last key
// gives the last key's value. 16-bit frames compare against the frame truncated to 16 bits.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"
#include "xw/motion/xw_motion_data.h"

// Float values.
int32_t xwEvalFloatLinear(const XwKeyFloat* keys, uint32_t count, float frame, float* out);
int32_t xwEvalFloatConstant(const XwKeyFloat* keys, uint32_t count, float frame, float* out);
int32_t xwEvalFloatBezier(const XwKeyFloatBezier* keys, uint32_t count, float frame, float* out);
int32_t xwEvalFloatHermite(const XwKeyFloatHermite* keys, uint32_t count, float frame, float* out);

// 32-bit angles (may exceed one turn; differences do not wrap).
int32_t xwEvalAngleLinear(const XwKeyAngle* keys, uint32_t count, float frame, int32_t* out);
int32_t xwEvalAngleConstant(const XwKeyAngle* keys, uint32_t count, float frame, int32_t* out);
int32_t xwEvalAngleBezier(const XwKeyAngleBezier* keys, uint32_t count, float frame, int32_t* out);
int32_t xwEvalAngleHermite(const XwKeyAngleHermite* keys, uint32_t count, float frame, int32_t* out);

// 16-bit angles: differences wrap to 16 bits, so they take the shorter way round.
int32_t xwEvalAngle16Linear(const XwKeyAngle16* keys, uint32_t count, float frame, int16_t* out);
int32_t xwEvalAngle16Constant(const XwKeyAngle16* keys, uint32_t count, float frame, int16_t* out);
int32_t xwEvalAngle16Hermite(const XwKeyAngle16Hermite* keys, uint32_t count, float frame, int16_t* out);

// Three angles written as three sign-extended integers, or blended as quaternions built from the
// keys' angles in the rotation order (0x100, 0x400, anything else the default order).
int32_t xwEvalAngles16Linear(const XwKeyAngles16* keys, uint32_t count, float frame, int32_t out[3]);
int32_t xwEvalAngles16Constant(const XwKeyAngles16* keys, uint32_t count, float frame, int32_t out[3]);
int32_t xwEvalAngles16QuatLinear(const XwKeyAngles16* keys, uint32_t count, float frame, XwQuaternion* out,
                                 uint32_t order);
int32_t xwEvalAngles16QuatSlerp(const XwKeyAngles16* keys, uint32_t count, float frame, XwQuaternion* out,
                                uint32_t order);
int32_t xwEvalAngles16QuatSpline(const XwKeyAngles16* keys, uint32_t count, float frame, XwQuaternion* out,
                                 uint32_t order);
int32_t xwEvalAngles32Linear(const XwKeyAngles32* keys, uint32_t count, float frame, int32_t out[3]);
int32_t xwEvalAngles32Constant(const XwKeyAngles32* keys, uint32_t count, float frame, int32_t out[3]);
int32_t xwEvalAngles32QuatLinear(const XwKeyAngles32* keys, uint32_t count, float frame, XwQuaternion* out,
                                 uint32_t order);
int32_t xwEvalAngles32QuatSlerp(const XwKeyAngles32* keys, uint32_t count, float frame, XwQuaternion* out,
                                uint32_t order);
int32_t xwEvalAngles32QuatSpline(const XwKeyAngles32* keys, uint32_t count, float frame, XwQuaternion* out,
                                 uint32_t order);

// Quaternion keys.
int32_t xwEvalQuatConstant(const XwKeyQuat* keys, uint32_t count, float frame, XwQuaternion* out);
int32_t xwEvalQuatLinear(const XwKeyQuat* keys, uint32_t count, float frame, XwQuaternion* out);
int32_t xwEvalQuatSlerp(const XwKeyQuat* keys, uint32_t count, float frame, XwQuaternion* out);
int32_t xwEvalQuatSpline(const XwKeyQuat* keys, uint32_t count, float frame, XwQuaternion* out);

// Vectors, visibility, integers, and the pairs of the material motions.
int32_t xwEvalVectorLinear(const XwKeyVector* keys, uint32_t count, float frame, XwVector3* out);
int32_t xwEvalVectorConstant(const XwKeyVector* keys, uint32_t count, float frame, XwVector3* out);
int32_t xwEvalVisibilityConstant(const XwKeyVisibility* keys, uint32_t count, float frame, int32_t* out);
// Interpolated in single precision and converted through 64 bits, keeping the low 32 bits.
int32_t xwEvalUIntLinear(const XwKeyUInt* keys, uint32_t count, float frame, uint32_t* out);
int32_t xwEvalIntConstant(const XwKeyInt* keys, uint32_t count, float frame, int32_t* out);
int32_t xwEvalTwoFloatsLinear(const XwKeyTwoFloats* keys, uint32_t count, float frame, float out[2]);
int32_t xwEvalTwoWordsConstant(const XwKeyTwoWords* keys, uint32_t count, float frame, uint32_t out[2]);

// The value of the last key at or before the frame while the frame lies within the event window
// past that key (returns 1); otherwise writes 0 and returns 0.
int32_t xwEvalIntConstantWindow(const XwKeyInt* keys, uint32_t count, float frame, int32_t* out);
// The event window width in frames (initially 1); also the window of event keys on user channels.
void xwSetEventWindow(float width);
float xwGetEventWindow();

// The parameter u of a Bezier segment's frame curve from f0 (out-handle offset b) to f1 (in-handle
// offset d) at which the curve reaches the frame: Newton steps, then bisection when they stall.
float xwSolveBezierTime(float f0, float b, float f1, float d, float frame);

// Index of the last key at or before the frame (0 before the first key); count must be at least 1.
uint32_t xwFindKey(const void* keys, uint32_t stride, uint32_t count, float frame);
uint32_t xwFindKey16(const void* keys, uint32_t stride, uint32_t count, float frame);
