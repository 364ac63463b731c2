// Conversions between the game's vectors and matrices and the physics library's. A physics
// transform's basis acts on column vectors, the game's matrices on row vectors: the basis goes in
// transposed, so both move a point to the same place.
#pragma once

#include <LinearMath/btTransform.h>

#include "platform/d3d9/d3dx_math.h"

// (x, y, z) with the fourth component 0.
btVector3* Vec3ToBtVector3(btVector3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* BtVector3ToVec3(D3DXVECTOR3* out, const btVector3* v);

// Rows 0-2: the basis transposed, with 0 in the fourth column; row 3: the origin and 1.
D3DXMATRIX* MatrixFromBtTransform(D3DXMATRIX* out, const btTransform* transform);
inline D3DXMATRIX* XwMatrixFromBtTransform(D3DXMATRIX* out, const btTransform* transform) {
    return MatrixFromBtTransform(out, transform);
}
// The inverse arrangement; the fourth column of the matrix is not read.
btTransform* BtTransformFromMatrix(btTransform* out, const D3DXMATRIX* m);
inline btTransform* BtTransformFromXwMatrix(btTransform* out, const D3DXMATRIX* m) {
    return BtTransformFromMatrix(out, m);
}
