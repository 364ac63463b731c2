// Row-vector matrix routines that pre-multiply: each changes m to X x m, so X applies before m.
// Angles are 16-bit units (65536 a turn) through the runtime's sine routine.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

void MatrixSetIdentity(float* m);
inline void MatrixSetIdentity(KaMatrix* m) { MatrixSetIdentity(m->m); }

// Rows 1, 2 := c r1 + s r2, c r2 - s r1.
void MatrixPreRotateX(float* m, int32_t angle);
// Rows 0, 2 := c r0 - s r2, s r0 + c r2.
void MatrixPreRotateY(float* m, int32_t angle);
// Rows 0, 1 := c r0 + s r1, c r1 - s r0.
void MatrixPreRotateZ(float* m, int32_t angle);
// m := Rx x Ry x Rz x m (Z applied to m first); a zero angle is skipped.
void MatrixPreRotateXYZ(float* m, int32_t x, int32_t y, int32_t z);
inline void MatrixPreRotateXYZ(KaMatrix* m, int32_t x, int32_t y, int32_t z) { MatrixPreRotateXYZ(m->m, x, y, z); }

// m := diag(sx, sy, sz, 1) x m through MatrixPreMultiplyAffine.
void MatrixPreScale(float* m, float sx, float sy, float sz);
inline void MatrixPreScale(float* m, const float* s) { MatrixPreScale(m, s[0], s[1], s[2]); }
// Words 12..14 += x r0 + y r1 + z r2; word 15 := 1.
void MatrixPreTranslate(float* m, float x, float y, float z);
inline void MatrixPreTranslate(float* m, const float* t) { MatrixPreTranslate(m, t[0], t[1], t[2]); }

// Truncation toward zero (NaN and out-of-range values give INT32_MIN) and its inverse.
int32_t MatrixFloatToInt(float value);
inline float MatrixIntToFloat(int32_t value) { return static_cast<float>(value); }
