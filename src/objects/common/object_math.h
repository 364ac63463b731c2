// Vector, matrix, scalar and random helpers of the gameplay objects (row vectors: rows 0 to 2 are
// the scaled axes, elements 12 to 14 the translation; a point p is transformed as p x M).
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

// sqrt(x*x + y*y + z*z); VectorMagnitude is the same function.
float VectorLength(const D3DXVECTOR3& v);
inline float VectorMagnitude(const D3DXVECTOR3& v) {
    return VectorLength(v);
}
// v x (1 / length) when the length is above 0, else (0, 0, 0).
D3DXVECTOR3* VectorNormalized(const D3DXVECTOR3& v, D3DXVECTOR3* out);
// In place: divided by the length when it is above 0, else left unchanged.
D3DXVECTOR3* VectorNormalize(D3DXVECTOR3* v);
D3DXVECTOR3* VectorAddAssign(D3DXVECTOR3* v, const D3DXVECTOR3& a);
D3DXVECTOR3* VectorSubAssign(D3DXVECTOR3* v, const D3DXVECTOR3& a);
D3DXVECTOR3* VectorScaleAssign(D3DXVECTOR3* v, float s);
D3DXVECTOR3* VectorSum(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3* out);
D3DXVECTOR3* VectorScaled(const D3DXVECTOR3& v, float s, D3DXVECTOR3* out);
// v x (1 / s): the reciprocal is taken first, so the rounding is that of a multiplication.
D3DXVECTOR3* VectorDivided(const D3DXVECTOR3& v, float s, D3DXVECTOR3* out);
// a x (1 - t) + b x t per component.
D3DXVECTOR3* VectorLerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t, D3DXVECTOR3* out);
// Flips the sign bits, so 0 becomes -0.
D3DXVECTOR3* VectorNegated(const D3DXVECTOR3& v, D3DXVECTOR3* out);
float Vector4Dot(const D3DXVECTOR4& a, const D3DXVECTOR4& b);
D3DXVECTOR4* Vector4ScaleInPlace(D3DXVECTOR4* v, float s);
// a - b <= eps and b - a <= eps.
bool NearlyEqual(float a, float b, float eps);

D3DXMATRIX* MatrixSetIdentity(D3DXMATRIX* matrix);
// Elements 12 to 14 are written; nothing else changes.
void MatrixSetTranslation(D3DXMATRIX* matrix, const D3DXVECTOR3& t);
void MatrixSetTranslationXYZ(D3DXMATRIX* matrix, float x, float y, float z);
// Adds the vector to elements 12 to 14.
void MatrixTranslate(D3DXMATRIX* matrix, const D3DXVECTOR3& t);
D3DXMATRIX* MatrixTranslationFromVector(D3DXMATRIX* out, const D3DXVECTOR3& t);
// No determinant is returned.
D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, const D3DXMATRIX& m);
// out = a x b; out may be a or b.
D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX& a, const D3DXMATRIX& b);
// a = a x b.
D3DXMATRIX* MatrixMultiply(D3DXMATRIX* a, const D3DXMATRIX& b);
// In place: three 16-bit angles about X, Y and Z in the scene graphics' Z-X-Y order.
void MatrixRotateZXYAng16(D3DXMATRIX* matrix, int32_t x, int32_t y, int32_t z);

// Elements 12 to 14.
D3DXVECTOR3* MatrixGetTranslation(const D3DXMATRIX& matrix, D3DXVECTOR3* out);
// Per row 0 to 2 the square root of the row's four-component dot product with itself.
void MatrixGetScale(const D3DXMATRIX& matrix, float out[3]);
// Multiplies all four elements of row i (i = 0, 1, 2) by scale[i].
void MatrixScaleRows(D3DXMATRIX* matrix, const float scale[3]);
// Writes diag of the row lengths into the upper 3 x 3; element 3 of each row and the translation
// stay.
void MatrixClearRotation(D3DXMATRIX* matrix);
// The rotation of a unit axis by an angle in radians, keeping the row lengths; translation and
// element 3 of rows 0 to 2 untouched.
void MatrixSetRotationAxisAngle(D3DXMATRIX* matrix, const D3DXVECTOR3& axis, float angle);
// Sets the 3 x 3 part of the matrix (keeping its row lengths) to the rotation that turns direction
// `from` onto direction `to`. A direction of length within 1e-5 of 0, or equal directions, give
// no rotation; opposite directions give a half turn about an axis perpendicular to them.
void MatrixSetRotationFromTo(D3DXMATRIX* matrix, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
// out = identity turned from `from` onto `to`.
D3DXMATRIX* MatrixRotationFromTo(D3DXMATRIX* out, const D3DXVECTOR3& from, const D3DXVECTOR3& to);

// The point through the inverse of, or through, the game camera's view matrix (camera slot 9);
// the identity when the slot holds no camera.
D3DXVECTOR3* CameraToWorldPoint(const D3DXVECTOR3& point, D3DXVECTOR3* out);
D3DXVECTOR3* WorldToCameraPoint(const D3DXVECTOR3& point, D3DXVECTOR3* out);

// start + sin(1.570795 / duration x t) x (end - start); a duration below 0.001 in magnitude counts
// as 1, so the quotient never divides by (nearly) zero.
D3DXVECTOR3* EaseOutSineVec3(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float duration, float t,
                             D3DXVECTOR3* out);
// (d x 65536) / 360 in integer arithmetic, truncated toward zero.
int32_t DegreesToAngle16(int32_t degrees);
// From the runtime generator (msvc::rand): rand() / 32767 x (hi - lo) + lo, both ends reachable.
float RandomFloat(float lo, float hi);
// lo + rand() mod (hi - lo + 1); lo when the range is empty.
int32_t RandomInt(int32_t lo, int32_t hi);

// Single-precision wrappers, computed in double.
float Square(float x);
float SquareRoot(float x);
float AbsValue(float x);
float Sine(float x);
float Cosine(float x);
float ExpF(float x);
float PowF(float x, float y);
