// Quaternions of the scene graphics layer (x, y, z, w; w the scalar part). The rotation matrix of a
// quaternion is D3DXMatrixRotationQuaternion's; matrices are read with row vectors.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

// Half angle (angle >> 1) in units; a zero axis gives a zero vector part.
void KaQuatFromAxisAngle(KaQuaternion* dst, const KaVector* axis, int32_t angle);
void KaQuatFromRotationXYZ(KaQuaternion* dst, const KaRotation* r);
void KaQuatFromRotationXYZ(KaQuaternion* dst, int32_t x, int32_t y, int32_t z);
void KaQuatFromRotationZXY(KaQuaternion* dst, const KaRotation* r);
void KaQuatFromRotationZXY(KaQuaternion* dst, int32_t x, int32_t y, int32_t z);
// Radian angles, each half angle first quantised to whole units.
void KaQuatFromEulerXYZ(KaQuaternion* dst, const KaVector* radians);
void KaQuatFromEulerZXY(KaQuaternion* dst, const KaVector* radians);
// x, y, z of the XYZ form in double precision; w is not written.
void KaQuatFromEulerVectorPart(KaQuaternion* dst, const KaVector* radians);
// Shortest arc from unit vector a to unit vector b.
void KaQuatFromVectors(KaQuaternion* dst, const KaVector* a, const KaVector* b);
void KaQuatFromMatrix(KaQuaternion* dst, const KaMatrix* m);
void KaQuatToMatrix(KaMatrix* m, const KaQuaternion* q);
// v x rotation matrix of q; w := 1.
void KaQuatRotateVector(KaVector* dst, const KaQuaternion* q, const KaVector* v);
// b * a in Hamilton terms: a's rotation first.
void KaQuatMultiply(KaQuaternion* dst, const KaQuaternion* a, const KaQuaternion* b);
void KaQuatConjugate(KaQuaternion* dst, const KaQuaternion* q);
// 1, or 0 with all zeros for a zero quaternion.
int32_t KaQuatInverse(KaQuaternion* dst, const KaQuaternion* q);
int32_t KaQuatNormalize(KaQuaternion* dst, const KaQuaternion* q);
float KaQuatLength(const KaQuaternion* q);
float KaQuatDot(const KaQuaternion* a, const KaQuaternion* b);
void KaQuatCopy(KaQuaternion* dst, const KaQuaternion* q);
void KaQuatLerp(KaQuaternion* dst, const KaQuaternion* a, const KaQuaternion* b, float t);
void KaQuatSlerp(KaQuaternion* dst, const KaQuaternion* a, const KaQuaternion* b, float t);
// dst = m x rotation matrix of q normalised.
void KaMatrixMultiplyQuat(KaMatrix* dst, const KaMatrix* m, const KaQuaternion* q);
void KaQuatToRotationXYZ(KaRotation* out, const KaQuaternion* q);
void KaQuatToRotationZXY(KaRotation* out, const KaQuaternion* q);
