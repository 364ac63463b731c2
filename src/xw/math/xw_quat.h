// Unit-quaternion operations of the graphics library (x, y, z, w; w the scalar part). Angles are
// library units; sines and cosines come from the table. out may alias an input.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

XwQuaternion* xwQuatIdentity(XwQuaternion* out);
XwQuaternion* xwQuatCopy(XwQuaternion* out, const XwQuaternion* q);
// qz . qy . qx (x applied first), qy . qz . qx and qy . qx . qz: node rotation orders 0, 0x100, 0x400.
XwQuaternion* xwQuatFromEuler(XwQuaternion* out, int32_t ax, int32_t ay, int32_t az);
XwQuaternion* xwQuatFromEulerYZX(XwQuaternion* out, int32_t ax, int32_t ay, int32_t az);
XwQuaternion* xwQuatFromEulerYXZ(XwQuaternion* out, int32_t ax, int32_t ay, int32_t az);
// The axis is normalised first; a zero axis gives a zero vector part.
XwQuaternion* xwQuatFromAxisAngle(XwQuaternion* out, float x, float y, float z, int32_t angle);
XwQuaternion* xwQuatFromMatrix(XwQuaternion* out, const XwMatrix* m);
// Hamilton product p . q.
XwQuaternion* xwQuatMultiply(XwQuaternion* out, const XwQuaternion* p, const XwQuaternion* q);
// 1, or 0 with out := 0 when |q|^2 is 0.
int32_t xwQuatInverse(XwQuaternion* out, const XwQuaternion* q);
int32_t xwQuatNormalize(XwQuaternion* out, const XwQuaternion* q);
// Exponential of the pure quaternion (v.x, v.y, v.z); v.w is not read.
XwQuaternion* xwQuatExp(XwQuaternion* out, const XwQuaternion* v);
// Logarithm of a unit quaternion; w of the result is 0.
XwQuaternion* xwQuatLog(XwQuaternion* out, const XwQuaternion* q);
// Normalised linear blend along the shorter arc; returns xwQuatNormalize's result.
int32_t xwQuatNlerp(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* b, float t);
// Spherical interpolation with table trigonometry and no arc selection.
XwQuaternion* xwQuatSlerpExact(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* b, float t);
// Approximated spherical interpolation along the shorter arc (pose blending and motions).
XwQuaternion* xwQuatSlerp(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* b, float t);
XwQuaternion* xwQuatSquadControl(XwQuaternion* out, const XwQuaternion* q0, const XwQuaternion* q1,
                                 const XwQuaternion* q2);
XwQuaternion* xwQuatSquad(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* s1,
                          const XwQuaternion* s2, const XwQuaternion* b, float t);
