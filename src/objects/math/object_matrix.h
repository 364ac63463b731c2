// Matrix and vector helpers of the gameplay objects (row vectors: rows 0 to 2 are the scaled axes,
// elements 12 to 14 the translation).
#pragma once

#include "platform/d3d9/d3dx_math.h"

// sqrt(x*x + y*y + z*z); VectorMagnitude is the same function.
float VectorLength(const D3DXVECTOR3& v);
inline float VectorMagnitude(const D3DXVECTOR3& v) {
    return VectorLength(v);
}
// v x (1 / length) when the length is above 0, else (0, 0, 0).
D3DXVECTOR3* VectorNormalized(const D3DXVECTOR3& v, D3DXVECTOR3* out);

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
