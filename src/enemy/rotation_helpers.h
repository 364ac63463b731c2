// Rotation helpers over 3x3 matrices (m[row][column]) shared by the enemy effects and the stage
// scripts' vector queries.
#pragma once

struct RotationMatrix {
    float m[3][3];
};

void RotationMatrixIdentity(RotationMatrix* out);
// The axis is normalised first; a zero axis stays zero.
void RotationMatrixFromAxisAngle(RotationMatrix* out, const float axis[3], float angle);
// The rotation that turns a onto b; the identity when either is (nearly) zero or they already
// agree. Opposite vectors turn about an axis perpendicular to them.
void RotationMatrixFromVectors(RotationMatrix* out, const float a[3], const float b[3]);
// Euler angles in radians: x from m21, y from m20 and m22, z from m01 and m11; at m21 = +-1 the
// rotation about y is folded into z.
void RotationMatrixToEuler(const RotationMatrix& m, float out[3]);
