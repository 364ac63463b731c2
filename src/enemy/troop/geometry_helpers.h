// Pure geometric helpers of the enemy forms, over caller-owned values. Single precision; square
// roots and trigonometric functions are evaluated in double on the float argument and rounded
// back. Each writes its result through the first argument and returns it.
#pragma once

#include "platform/d3d9/d3dx_math.h"

// Euler angles in radians (x pitch, y yaw, z roll) of a matrix whose basis is roll, then pitch,
// then yaw; the rows may carry a scale. With m21 at +1 or -1 (pitch of -pi/2 or pi/2) the yaw is
// folded into the roll.
D3DXVECTOR3* MatrixGetYawPitchRoll(D3DXVECTOR3* out, const D3DXMATRIX* m);

// Replaces the rotation part of the matrix by Rz(z) x Rx(x) x Ry(y) (radians), keeping each of
// the three rows' lengths; the translation row stays.
D3DXMATRIX* MatrixSetRotationYawPitchRoll(D3DXMATRIX* m, float x, float y, float z);
