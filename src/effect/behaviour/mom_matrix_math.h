// Matrix steps the matrix behaviours share: degree to 16-bit angle conversion, the Euler
// pre-multiplication (Z, then Y, then X), scale and local translation, the target-matrix rule
// and the camera-facing steps. Matrices are row-vector: rows 0-2 the axes, row 3 the translation;
// to pre-multiply M onto T is T := M x T.
#pragma once

#include <cstdint>

#include "effect/core/qmx_vector.h"

class QmxQuimbel;

namespace qmx::mom {

// Degrees to 16-bit angle units: values above 360 lose whole turns first (truncating), then the
// single-precision product with 182.04445 is truncated.
int32_t DegreesToAngle(float degrees);

// Four-component arithmetic (the behaviours carry w along).
inline QmxVector Add4(const QmxVector& a, const QmxVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline QmxVector Sub4(const QmxVector& a, const QmxVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline QmxVector Scale4(const QmxVector& a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}

void SetIdentity(QmxMatrix* m);
QmxVector Translation(const QmxMatrix& m);
void SetTranslation(QmxMatrix* m, const QmxVector& v);
// v as a direction through m's 3x3 (row vector).
QmxVector TransformDirection(const QmxVector& v, const QmxMatrix& m);
// v as a point through m.
QmxVector TransformPoint(const QmxVector& v, const QmxMatrix& m);
// m := a x m.
void PreMultiply(QmxMatrix* m, const QmxMatrix& a);
// Rows 0-2 (all four columns) of `from` into `to`.
void CopyAxes(QmxMatrix* to, const QmxMatrix& from);

// Rotations about one axis by 16-bit units pre-multiplied onto t; 0 units change nothing.
void RotateX(QmxMatrix* t, int32_t angle);
void RotateY(QmxMatrix* t, int32_t angle);
void RotateZ(QmxMatrix* t, int32_t angle);
// t := Rx x Ry x Rz x t for Euler angles in degrees.
void PreMultiplyEuler(QmxMatrix* t, const QmxVector& degrees);
// t := diag(s) x t.
void PreMultiplyScale(QmxMatrix* t, const QmxVector& s);
// t.translation += v x t's 3x3.
void TranslateLocal(QmxMatrix* t, const QmxVector& v);

// The target of a matrix behaviour: the node's world matrix for n < 0, else its matrix essence
// number n; null when missing.
QmxMatrix* TargetMatrix(QmxQuimbel* node, int32_t n);

// The current view matrix of the runtime environment; null without an environment.
const QmxMatrix* CurrentViewMatrix();
// v as a camera-space point taken to world space (through the inverse view matrix).
QmxVector CameraPointToWorld(const QmxVector& v);
// v as a camera-space direction taken to world space: component i is v . row i of the view 3x3.
QmxVector CameraDirectionToWorld(const QmxVector& v);

// Camera-facing steps: 0 turn Z to the camera, 1 billboard, 2/3/4 turn about X/Y/Z; then, when
// |distance| > 1e-7, the target and output are put `distance` toward the camera from the
// target's position. Other steps and a missing camera change nothing; false then.
bool FaceCamera(int32_t step, QmxMatrix* target, QmxMatrix* output, float distance);

// The easing curves of the goal and speed behaviours (each numbers them its own way); None
// gives 0 until the caller's duration has run out.
enum class EaseCurve { Linear, Sine, OneMinusCosine, Power, InversePower, None };
// The curve at u in [0, 1]; e is the exponent of the power curves.
float Ease(EaseCurve curve, float u, float e);

}  // namespace qmx::mom
