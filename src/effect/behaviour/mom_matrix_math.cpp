/*
 * Supplies the matrix, angle, camera and easing helpers for the momentum code. Vectors are rows
 * and translation sits in row 3, so the rotate, scale and translate helpers that change a matrix
 * in place act in its local space, before what it already holds. Integer angles count 65536 to a
 * full turn, and DegreesToAngle converts to them for the Euler and easing functions. FaceCamera
 * combines these pieces: it brings the direction to the camera into the target's space and applies
 * the same turn to target and output.
 */
#include "effect/behaviour/mom_matrix_math.h"

#include <cmath>

#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_matrix_inverse_affine.h"
#include "effect/scene/qmx_quimbel.h"
#include "scenegfx/math/ka_matrix_affine.h"
#include "xw/math/xw_math_types.h"

namespace qmx::mom {

namespace {

constexpr float kMomDegreesToAngle = 182.04445f;
constexpr float kMomFaceEpsilon = 1e-7f;

// Equals pre-multiplying by a rotation in the plane of axes a and b. Both old values are read
// before either is written, and column 3 is left alone.
void MomMixRows(QmxMatrix* t, int a, int b, float c, float s) {
    // row a' = c·row a + s·row b, row b' = c·row b - s·row a
    for (int k = 0; k < 3; ++k) {
        const float ra = t->m[a][k];
        const float rb = t->m[b][k];
        t->m[a][k] = c * ra + s * rb;
        t->m[b][k] = c * rb - s * ra;
    }
}

QmxVector MomRowOf(const QmxMatrix& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f};
}

void MomSetRow(QmxMatrix* m, int r, const QmxVector& v) {
    m->m[r][0] = v.x;
    m->m[r][1] = v.y;
    m->m[r][2] = v.z;
    m->m[r][3] = 0.0f;
}

// The rotation turning (0, 0, 1) onto the unit vector l, from the half-way quaternion; 180°
// about Y when l points (nearly) opposite to Z.
QmxMatrix MomTurnZOnto(const QmxVector& l) {
    QmxMatrix r;
    SetIdentity(&r);
    const float g = std::sqrt(2.0f * (1.0f + l.z));
    // Written as a negated test so that NaN, from l.z rounded slightly below -1, also takes the
    // half turn instead of reaching the divisions.
    if (!(g >= 0.01f)) {
        RotateY(&r, 0x8000);
        return r;
    }
    // The quaternion is (x, y, 0, w). For l = (1, 0, 0), g is 1.414, x is 0 and y and w are 0.707,
    // so row 2 becomes (1, 0, 0), which is l.
    const float x = -l.y / g;
    const float y = l.x / g;
    const float w = g * 0.5f;
    r.m[0][0] = 1.0f - 2.0f * y * y;
    r.m[0][1] = 2.0f * x * y;
    r.m[0][2] = -2.0f * y * w;
    r.m[1][0] = 2.0f * x * y;
    r.m[1][1] = 1.0f - 2.0f * x * x;
    r.m[1][2] = 2.0f * x * w;
    r.m[2][0] = 2.0f * y * w;
    r.m[2][1] = -2.0f * x * w;
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

// The sign of the factor sets the direction of the turn; the fraction is cut off toward zero.
int32_t MomAtanUnits(float y, float x, float factor) {
    return xwmath::TruncToInt32(std::atan2(y, x) * factor);
}

}  // namespace

// Whole turns are removed only above 360, so 450 becomes 90 and then 16384. Negative degrees are
// not wrapped and give negative angles.
int32_t DegreesToAngle(float degrees) {
    if (degrees > 360.0f) degrees -= static_cast<float>(xwmath::TruncToInt32(degrees / 360.0f)) * 360.0f;
    return xwmath::TruncToInt32(degrees * kMomDegreesToAngle);
}

void SetIdentity(QmxMatrix* m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
    }
}

QmxVector Translation(const QmxMatrix& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
}

void SetTranslation(QmxMatrix* m, const QmxVector& v) {
    m->m[3][0] = v.x;
    m->m[3][1] = v.y;
    m->m[3][2] = v.z;
}

QmxVector TransformDirection(const QmxVector& v, const QmxMatrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}

QmxVector TransformPoint(const QmxVector& v, const QmxMatrix& m) {
    return qmx::Add(TransformDirection(v, m), Translation(m));
}

void PreMultiply(QmxMatrix* m, const QmxMatrix& a) {
    MatrixPreMultiplyAffine(&m->m[0][0], &a.m[0][0]);
}

// Copies column 3 of the axis rows too, but leaves the translation row of the destination as it
// was.
void CopyAxes(QmxMatrix* to, const QmxMatrix& from) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) to->m[r][c] = from.m[r][c];
    }
}

void RotateX(QmxMatrix* t, int32_t angle) {
    if (angle == 0) return;
    float s, c;
    QmxSinCosAngle(angle, &s, &c);
    MomMixRows(t, 1, 2, c, s);
}

void RotateY(QmxMatrix* t, int32_t angle) {
    if (angle == 0) return;
    float s, c;
    QmxSinCosAngle(angle, &s, &c);
    MomMixRows(t, 2, 0, c, s);  // row0' = c·row0 - s·row2, row2' = s·row0 + c·row2
}

void RotateZ(QmxMatrix* t, int32_t angle) {
    if (angle == 0) return;
    float s, c;
    QmxSinCosAngle(angle, &s, &c);
    MomMixRows(t, 0, 1, c, s);
}

// Because each call pre-multiplies, the last one acts first: a point is turned about X, then Y,
// then Z. Reordering the calls changes the result.
void PreMultiplyEuler(QmxMatrix* t, const QmxVector& degrees) {
    RotateZ(t, DegreesToAngle(degrees.z));
    RotateY(t, DegreesToAngle(degrees.y));
    RotateX(t, DegreesToAngle(degrees.x));
}

void PreMultiplyScale(QmxMatrix* t, const QmxVector& s) {
    const float f[3] = {s.x, s.y, s.z};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) t->m[r][k] *= f[r];
    }
}

// The offset runs along the matrix's current axes, including their scale: with a doubled X axis,
// an x of 1 moves by 2.
void TranslateLocal(QmxMatrix* t, const QmxVector& v) {
    SetTranslation(t, qmx::Add(Translation(*t), TransformDirection(v, *t)));
}

QmxMatrix* TargetMatrix(QmxQuimbel* node, int32_t n) {
    return node != nullptr ? node->GetPartOrWorldMatrix(n) : nullptr;
}

const QmxMatrix* CurrentViewMatrix() {
    return g_QmxEnv != nullptr ? g_QmxEnv->GetViewMatrix() : nullptr;
}

// Without a view matrix the input comes back unchanged, including its w, whereas a converted point
// has the w that TransformPoint produces.
QmxVector CameraPointToWorld(const QmxVector& v) {
    const QmxMatrix* view = CurrentViewMatrix();
    if (view == nullptr) return v;
    QmxMatrix inverse = *view;
    MatrixInverseAffine(&inverse);
    return TransformPoint(v, inverse);
}

QmxVector CameraDirectionToWorld(const QmxVector& v) {
    const QmxMatrix* view = CurrentViewMatrix();
    if (view == nullptr) return v;
    // Dotting with the rows applies the transpose, which is the inverse of the view's rotation as
    // long as that has no scale.
    return {qmx::Dot(v, MomRowOf(*view, 0)), qmx::Dot(v, MomRowOf(*view, 1)), qmx::Dot(v, MomRowOf(*view, 2)), 0.0f};
}

// Returns false with both matrices untouched when the step is outside 0 to 4 or there is no
// target, environment or camera. The output must be valid, as it is written without a check.
bool FaceCamera(int32_t step, QmxMatrix* target, QmxMatrix* output, float distance) {
    if (step < 0 || step > 4 || target == nullptr || g_QmxEnv == nullptr) return false;
    QmxCameraRecord* camera = g_QmxEnv->GetCamera();
    if (camera == nullptr) return false;
    QmxVector eye;
    camera->GetPosition(&eye);
    // Saved before any turn, since the distance move at the end starts from this position.
    const QmxVector p = Translation(*target);
    const QmxVector d = qmx::Sub(eye, p);
    QmxMatrix inverse = *target;
    MatrixInverseAffine(&inverse);
    // Expressed in the target's own axes, because the turns below are pre-multiplied and so act in
    // that space.
    const QmxVector l = qmx::NormalizedUnlessZeroOrUnit(TransformDirection(d, inverse));
    switch (step) {
        case 0: {
            const QmxMatrix r = MomTurnZOnto(l);
            PreMultiply(target, r);
            PreMultiply(output, r);
            break;
        }
        case 1: {
            QmxMatrix view;
            camera->CopyViewMatrix(&view);
            // Column 1 of the view matrix is the camera's up axis in world space.
            const QmxVector up = qmx::NormalizedUnlessZeroOrUnit({view.m[0][1], view.m[1][1], view.m[2][1], 0.0f});
            const QmxVector f = qmx::NormalizedUnlessZeroOrUnit(d);
            const QmxVector x = qmx::NormalizedUnlessZeroOrUnit(qmx::Cross(up, f));
            // Replaces the axes outright, so earlier rotation and scale are lost; output then
            // takes the whole target, translation included.
            MomSetRow(target, 0, x);
            MomSetRow(target, 1, up);
            MomSetRow(target, 2, f);
            *output = *target;
            break;
        }
        case 2: {
            // The factor is negative because a positive turn about X moves Z away from Y. For l =
            // (0, 1, 0) the angle is minus a quarter turn and row 2 becomes the old row 1.
            const int32_t angle = MomAtanUnits(l.y, l.z, -QMX_RADIANS_TO_ANGLE);
            RotateX(target, angle);
            RotateX(output, angle);
            break;
        }
        case 3: {
            const int32_t angle = MomAtanUnits(l.x, l.z, QMX_RADIANS_TO_ANGLE);
            RotateY(target, angle);
            RotateY(output, angle);
            break;
        }
        default: {
            // A turn about Z cannot move Z itself, so this step points the X axis toward the
            // camera as far as the local XY plane allows.
            const int32_t angle = MomAtanUnits(l.y, l.x, QMX_RADIANS_TO_ANGLE);
            RotateZ(target, angle);
            RotateZ(output, angle);
            break;
        }
    }
    if (std::fabs(distance) > kMomFaceEpsilon) {
        // A positive distance moves toward the camera and a negative one away from it; both
        // matrices receive the same world position.
        const QmxVector moved = qmx::AddScaled(p, qmx::NormalizedUnlessZeroOrUnit(d), distance);
        SetTranslation(target, moved);
        SetTranslation(output, moved);
    }
    return true;
}

// Expects u from 0 to 1; e matters only to the two power curves. At u = 0.5, Sine gives 0.707 and
// OneMinusCosine 0.293, while with e = 2 Power gives 0.25 and InversePower 0.707.
float Ease(EaseCurve curve, float u, float e) {
    switch (curve) {
        case EaseCurve::Linear: return u;
        case EaseCurve::Sine: return QmxSinAngle(DegreesToAngle(90.0f * u));
        case EaseCurve::OneMinusCosine: return 1.0f - QmxCosAngle(DegreesToAngle(90.0f * u));
        case EaseCurve::Power: return QmxPow(u, e);
        case EaseCurve::InversePower: return QmxPow(u, 1.0f / e);
        default: return 0.0f;
    }
}

}  // namespace qmx::mom
