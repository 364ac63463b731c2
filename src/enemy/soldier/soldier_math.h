// Rotation helpers shared by the soldier forms: a rotation matrix to a quaternion and back (the
// back conversion keeps the matrix's row lengths and translation), and the game camera's eye.
#pragma once

#include "platform/d3d9/d3dx_math.h"

// The quaternion (x, y, z, w) of the upper 3 x 3 rotation of m (row-vector convention).
D3DXQUATERNION* MatrixToQuaternion(D3DXQUATERNION* out, const D3DXMATRIX& m);
// Replaces the upper 3 x 3 of m by the rotation of q, each of rows 0..2 keeping its former length
// (MatrixGetScale, MatrixScaleRows); the translation row stays.
D3DXMATRIX* QuaternionToMatrixKeepScale(D3DXMATRIX* m, const D3DXQUATERNION& q);
// The game camera's eye position; the origin when there is no camera.
D3DXVECTOR3* GetCameraPosition3(D3DXVECTOR3* out);
