// Rotation helpers over 3x3 matrices (m[row][column]) shared by the enemy effects and the stage
// scripts' vector queries.
#pragma once

#include <cstdint>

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
// Euler angles in radians: y from m02, x from m12 and m22, z from m01 and m00; at m02 = +-1 the
// rotation about z is folded into x.
void RotationMatrixToEulerXYZ(const RotationMatrix& m, float out[3]);

// asin of v clamped to -1..1.
float ClampedAsin(float v);
float Asinf(float v);
float Atan2f(float y, float x);
// from + (to - from) x sin(pi/2 x t / duration); a duration within 0.001 of 0 counts as 1.
float EaseSine(float from, float to, float duration, float t);
// 1 for v >= 1 and for NaN, v inside (0, 1), else 0.
float Clamp01(float v);
// Smooth step from *p (t <= 0) to *q (t >= 1) with a = 3t^2 - 2t^3.
float SmoothStepBlend(const float* p, const float* q, float t);
// The unit view-space direction, for camera slot `cameraSlot`, of the ray through the screen point
// (pixels). Without the slot's screen the display mode gives the centre and height. Nothing is
// written without the slot's camera; returns whether out was written.
bool ScreenPointToViewDir(int32_t cameraSlot, const float point[2], float out[3]);
class KaScreen;
// The same for a field of view in 16-bit angle units and a screen (null: the display mode).
void ViewDirThroughScreenPoint(int32_t fovy, const KaScreen* screen, const float point[2], float out[3]);
