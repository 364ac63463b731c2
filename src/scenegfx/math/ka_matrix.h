// Matrix routines of the scene graphics layer (row-vector reading: in A x B, A applies first).
// Destination first; src may equal dst.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

void KaMatrixSet(KaMatrix* dst, float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                 float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15);
void KaMatrixAdd(KaMatrix* dst, const KaMatrix* a, const KaMatrix* b);
void KaMatrixSub(KaMatrix* dst, const KaMatrix* a, const KaMatrix* b);
void KaMatrixFill(KaMatrix* dst, float value);
void KaMatrixIdentity(KaMatrix* dst);
void KaMatrixInitIdentity(KaMatrix* dst);
void KaMatrixCopy(KaMatrix* dst, const KaMatrix* src);
// Words 0-11, or words 12-15.
void KaMatrixCopyRotation(KaMatrix* dst, const KaMatrix* src);
void KaMatrixCopyTranslation(KaMatrix* dst, const KaMatrix* src);
void KaMatrixClearRotation(KaMatrix* m);
void KaMatrixClearTranslation(KaMatrix* m);
// Row i is words 4i..4i+2, column i words i, i+4, i+8; reads set w = 0, writes touch x, y, z.
void KaMatrixGetRow(KaVector* dst, const KaMatrix* m, int32_t i);
void KaMatrixGetColumn(KaVector* dst, const KaMatrix* m, int32_t i);
void KaMatrixSetRow(KaMatrix* m, int32_t i, const KaVector* v);
void KaMatrixSetColumn(KaMatrix* m, int32_t i, const KaVector* v);
void KaMatrixGetTranslation(KaVector* dst, const KaMatrix* m);
void KaMatrixSetTranslation(KaMatrix* m, const KaVector* v);
// A move along the matrix's own axes.
void KaMatrixTranslate(KaMatrix* dst, const KaMatrix* src, const KaVector* v);
void KaMatrixTranslateSelf(KaMatrix* m, const KaVector* v);
// a' x b' with words 3, 7, 11 taken as 0 and word 15 as 1.
void KaMatrixMultiplyAffine(KaMatrix* dst, const KaMatrix* a, const KaMatrix* b);

// dst = R(angle) x src, table sines; angle 0 copies.
void KaMatrixRotateXAng(KaMatrix* dst, const KaMatrix* src, int32_t angle);
void KaMatrixRotateYAng(KaMatrix* dst, const KaMatrix* src, int32_t angle);
void KaMatrixRotateZAng(KaMatrix* dst, const KaMatrix* src, int32_t angle);
// Rx x Ry x Rz x src (X first) and Rz x Rx x Ry x src (Z first).
void KaMatrixRotateXYZAng(KaMatrix* dst, const KaMatrix* src, int32_t x, int32_t y, int32_t z);
void KaMatrixRotateZXYAng(KaMatrix* dst, const KaMatrix* src, int32_t x, int32_t y, int32_t z);
void KaMatrixRotateXAngSelf(KaMatrix* m, int32_t angle);
void KaMatrixRotateYAngSelf(KaMatrix* m, int32_t angle);
void KaMatrixRotateZAngSelf(KaMatrix* m, int32_t angle);
void KaMatrixRotateXYZAngSelf(KaMatrix* m, int32_t x, int32_t y, int32_t z);
void KaMatrixRotateZXYAngSelf(KaMatrix* m, int32_t x, int32_t y, int32_t z);
// Radian forms (radians x 10430.378, truncated).
void KaMatrixRotateX(KaMatrix* dst, const KaMatrix* src, float radians);
void KaMatrixRotateY(KaMatrix* dst, const KaMatrix* src, float radians);
void KaMatrixRotateZ(KaMatrix* dst, const KaMatrix* src, float radians);
void KaMatrixRotateXYZ(KaMatrix* dst, const KaMatrix* src, float x, float y, float z);
void KaMatrixRotateZXYSelf(KaMatrix* m, float x, float y, float z);

// Euler angles in radians, quantised to whole angle units. XYZ inverts KaMatrixRotateXYZAng and
// ZXY inverts KaMatrixRotateZXYAng on a pure rotation.
void KaMatrixToEulerXYZ(KaVector* out, const KaMatrix* m);
void KaMatrixToEulerZXY(KaVector* out, const KaMatrix* m);
