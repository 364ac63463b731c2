// Conversions between the game's vector and matrix types (the D3DX records, Direct3D layout) and
// the graphics library's, plus the right-handed camera matrices and a basis from two directions.
// The identity conversions return the same address: the records share one memory layout.
#pragma once

#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_types.h"
#include "xw/math/xw_math_types.h"

// (x, y, z, 1).
D3DXVECTOR4* Vec3ToPoint4(D3DXVECTOR4* out, const D3DXVECTOR3* v);
D3DXVECTOR3* CopyVec3(D3DXVECTOR3* out, const D3DXVECTOR3* v);

XwMatrix* ToXwMatrix(D3DXMATRIX* m);
const XwMatrix* ToXwMatrix(const D3DXMATRIX* m);
D3DXMATRIX* FromXwMatrix(XwMatrix* m);
const D3DXMATRIX* FromXwMatrix(const XwMatrix* m);
// The device's plain matrix record as the game's matrix.
D3DXMATRIX* FromD3DXMatrix(D3DMATRIX* m);
const D3DXMATRIX* FromD3DXMatrix(const D3DMATRIX* m);
// The scene layer's matrix record by value (the same sixteen floats in the same order).
KaMatrix KaMatrixOf(const D3DXMATRIX& m);
D3DXMATRIX D3DXMatrixOf(const KaMatrix& m);
XwVector4* ToXwVector4(D3DXVECTOR4* v);
const XwVector4* ToXwVector4(const D3DXVECTOR4* v);
D3DXVECTOR3* ToVector3(XwVector3* v);
const D3DXVECTOR3* ToVector3(const XwVector3* v);

D3DXMATRIX* MatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zNear, float zFar);
D3DXMATRIX* MatrixLookAtRH(D3DXMATRIX* out, D3DXVECTOR3 eye, D3DXVECTOR3 at, D3DXVECTOR3 up);

// Rows: normalised (up x forward), normalised (forward x that side), forward as given, then
// (0, 0, 0, 1). A forward parallel to up gives zero side and up rows.
D3DXMATRIX* MakeBasisFromDirections(D3DXMATRIX* out, const D3DXVECTOR3* forward, const D3DXVECTOR3* up);
inline D3DXMATRIX* MatrixBasisFromDirection(D3DXMATRIX* out, const D3DXVECTOR3* forward, const D3DXVECTOR3* up) {
    return MakeBasisFromDirections(out, forward, up);
}
