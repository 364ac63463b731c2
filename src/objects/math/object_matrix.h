// Matrix helpers of the gameplay objects.
#pragma once

#include "platform/d3d9/d3dx_math.h"

// Sets the 3 x 3 part of the matrix (keeping its row lengths) to the rotation that turns direction
// `from` onto direction `to`. A zero-length direction or equal directions give no rotation;
// opposite directions give a half turn about an axis perpendicular to them.
void MatrixSetRotationFromTo(D3DXMATRIX* matrix, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
