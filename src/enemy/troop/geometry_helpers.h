// Pure geometric helpers of the enemy forms, over caller-owned values. Single precision; square
// roots and trigonometric functions are evaluated in double on the float argument and rounded
// back. The ones that produce a vector, quaternion or matrix write it through their first
// argument and return it. Matrices are row-major in the row-vector convention (A x B applies A
// first); quaternions keep the scalar part last.
#pragma once

#include "enemy/rotation_helpers.h"
#include "platform/d3d9/d3dx_math.h"

// The value clamped to the interval between a and b, the bounds given in either order.
float ClampFloat(float value, float a, float b);
float Vector3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
float Vector3LengthSq(const D3DXVECTOR3* v);
// Cubic Hermite blend of start point p0 with tangent t0 and end point p1 with tangent t1; s is not
// clamped.
D3DXVECTOR3* HermiteInterpolate(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* t0,
                                const D3DXVECTOR3* p1, const D3DXVECTOR3* t1, float s);

float QuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b);
float QuaternionLength(const D3DXQUATERNION* q);
// Spherical blend along the shorter arc. The inputs are not normalised, so the result carries
// their lengths; q0 comes back when either is (nearly) zero or both point the same way.
D3DXQUATERNION* QuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q0, const D3DXQUATERNION* q1,
                                float t);
// The rotation of q, not normalised first.
RotationMatrix* QuaternionToRotationMatrix(const D3DXQUATERNION* q, RotationMatrix* out);
// Euler angles (radians) of the rotation of q, as RotationMatrixToEuler reads them.
D3DXVECTOR3* QuaternionToEuler(const D3DXQUATERNION* q, D3DXVECTOR3* out);
// The rotation of the matrix's row-normalised basis; a zero-length row gives an unspecified result.
D3DXQUATERNION* MatrixGetRotationQuaternion(const D3DXMATRIX* m, D3DXQUATERNION* out);

RotationMatrix* Matrix3RotationX(float angle, RotationMatrix* out);
RotationMatrix* Matrix3RotationY(float angle, RotationMatrix* out);
RotationMatrix* Matrix3RotationZ(float angle, RotationMatrix* out);
// a x b; out may not alias a or b.
RotationMatrix* Matrix3Multiply(const RotationMatrix* a, const RotationMatrix* b, RotationMatrix* out);

// Replace the basis of the matrix by Rx(x) x Ry(y) x Rz(z) (radians), keeping each row's length
// (over its four elements), the rows' fourth elements and the translation row.
D3DXMATRIX* MatrixSetRotationXYZ(D3DXMATRIX* m, float x, float y, float z);
// The same with Rz(z) x Rx(x) x Ry(y): roll, then pitch, then yaw.
D3DXMATRIX* MatrixSetRotationYawPitchRoll(D3DXMATRIX* m, float x, float y, float z);

// Euler angles in radians (x pitch, y yaw, z roll) of a matrix whose basis is roll, then pitch,
// then yaw; the rows may carry a scale. With m21 at +1 or -1 (pitch of -pi/2 or pi/2) the yaw is
// folded into the roll.
D3DXVECTOR3* MatrixGetYawPitchRoll(D3DXVECTOR3* out, const D3DXMATRIX* m);
