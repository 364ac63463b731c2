/*
 * Builds 3x3 rotation matrices, reads Euler angles back from them and finds view directions for
 * screen points, with small easing and clamping helpers alongside. Matrices act on row vectors (v
 * times m), so the rows are the images of the x, y and z axes. The two-vector rotation derives an
 * axis and an angle for the axis-angle builder. The camera-slot query looks up its camera and
 * screen, then leaves the geometry to the field-of-view version.
 */
#include "enemy/rotation_helpers.h"

#include <cmath>

#include "app/display_mode.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

constexpr float kRotationEpsilon = 1e-5f;
constexpr float kRotationPi = 3.14159265358979f;

float RotationLength(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

void RotationMatrixIdentity(RotationMatrix* out) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) out->m[row][column] = row == column ? 1.0f : 0.0f;
    }
}

// Rodrigues' formula laid out for row vectors: a quarter turn about z makes row 0 (0, 1, 0), so x
// goes to y. A zero axis leaves cos(angle) on the diagonal and zeros elsewhere.
void RotationMatrixFromAxisAngle(RotationMatrix* out, const float axis[3], float angle) {
    const float length = RotationLength(axis);
    const float x = length > 0.0f ? axis[0] / length : 0.0f;
    const float y = length > 0.0f ? axis[1] / length : 0.0f;
    const float z = length > 0.0f ? axis[2] / length : 0.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    out->m[0][0] = x * x * t + c;
    out->m[0][1] = x * y * t + z * s;
    out->m[0][2] = x * z * t - y * s;
    out->m[1][0] = x * y * t - z * s;
    out->m[1][1] = y * y * t + c;
    out->m[1][2] = y * z * t + x * s;
    out->m[2][0] = x * z * t + y * s;
    out->m[2][1] = y * z * t - x * s;
    out->m[2][2] = z * z * t + c;
}

void RotationMatrixFromVectors(RotationMatrix* out, const float a[3], const float b[3]) {
    const float lengthA = RotationLength(a);
    const float lengthB = RotationLength(b);
    // Written first, so each early return below leaves the identity in out.
    RotationMatrixIdentity(out);
    if (lengthA <= kRotationEpsilon || lengthB <= kRotationEpsilon) return;
    // The cosine in double: in single precision equal vectors can read a little below 1, which
    // would turn them by a visible fraction of a degree.
    const double dot = double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
    const double c = dot / (std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]) *
                            std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]));
    // Rounding can push the quotient just past 1 or -1, where acos gives NaN, so both ends are
    // answered directly.
    const float angle = c <= -1.0 ? kRotationPi : c >= 1.0 ? 0.0f : static_cast<float>(std::acos(c));
    float axis[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (RotationLength(axis) <= kRotationEpsilon) {
        if (std::fabs(angle) <= kRotationEpsilon) return;
        // Opposite vectors: an axis perpendicular to them, from the first positive component.
        const auto inXY = [&axis](const float v[3]) { axis[0] = v[1], axis[1] = -v[0], axis[2] = 0.0f; };
        const auto inYZ = [&axis](const float v[3]) { axis[0] = 0.0f, axis[1] = v[2], axis[2] = -v[1]; };
        // A non-zero component is positive in one of two opposite vectors, so both are tested. For
        // a = (0, -1, 0) and b = (0, 1, 0) the fourth test picks b, giving the axis (1, 0, 0).
        if (a[0] > 0.0f) {
            inXY(a);
        } else if (b[0] > 0.0f) {
            inXY(b);
        } else if (a[1] > 0.0f) {
            inXY(a);
        } else if (b[1] > 0.0f) {
            inXY(b);
        } else if (a[2] > 0.0f) {
            inYZ(a);
        } else if (b[2] > 0.0f) {
            inYZ(b);
        } else {
            return;
        }
    }
    RotationMatrixFromAxisAngle(out, axis, angle);
}

// Undoes turns applied in the order z, x, y, where m21 is -sin(x). At m21 = 1 only y + z can be
// recovered, at -1 only z - y; z takes that value.
void RotationMatrixToEuler(const RotationMatrix& m, float out[3]) {
    const float m21 = m.m[2][1];
    if (m21 >= 1.0f) {
        out[0] = -kRotationPi / 2.0f;
        out[1] = 0.0f;
        out[2] = -std::atan2(m.m[0][2], m.m[0][0]);
    } else if (m21 <= -1.0f) {
        out[0] = kRotationPi / 2.0f;
        out[1] = 0.0f;
        out[2] = std::atan2(m.m[0][2], m.m[0][0]);
    } else {
        out[0] = std::asin(-m21);
        out[1] = std::atan2(m.m[2][0], m.m[2][2]);
        out[2] = std::atan2(m.m[0][1], m.m[1][1]);
    }
}

// Undoes the order x, y, z, where m02 is -sin(y); at the two poles x takes x + z or x - z.
void RotationMatrixToEulerXYZ(const RotationMatrix& m, float out[3]) {
    const float m02 = m.m[0][2];
    if (m02 >= 1.0f) {
        out[0] = -std::atan2(m.m[1][0], m.m[1][1]);
        out[1] = -kRotationPi / 2.0f;
        out[2] = 0.0f;
    } else if (m02 <= -1.0f) {
        out[0] = std::atan2(m.m[1][0], m.m[1][1]);
        out[1] = kRotationPi / 2.0f;
        out[2] = 0.0f;
    } else {
        out[0] = std::atan2(m.m[1][2], m.m[2][2]);
        out[1] = ClampedAsin(-m02);
        out[2] = std::atan2(m.m[0][1], m.m[0][0]);
    }
}

float ClampedAsin(float v) {
    return std::asin(v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v);
}

float Asinf(float v) { return std::asin(v); }

float Atan2f(float y, float x) { return std::atan2(y, x); }

// t is not clamped: from 0 to 10 over 2, t = 1 gives about 7.07, t = 2 gives 10 and t = 4 is back
// near 0.
float EaseSine(float from, float to, float duration, float t) {
    const float d = std::fabs(duration) < 0.001f ? 1.0f : duration;
    return from + (to - from) * std::sin(1.570795f / d * t);
}

float Clamp01(float v) {
    if (!(v < 1.0f)) return 1.0f;
    return v > 0.0f ? v : 0.0f;
}

float SmoothStepBlend(const float* p, const float* q, float t) {
    if (!(t < 1.0f)) {
        t = 1.0f;
    } else if (!(t > 0.0f)) {
        t = 0.0f;
    }
    // At t = 0.25 the weight is 0.1875 - 0.03125 = 0.15625, so a blend from 10 to 20 gives
    // 11.5625.
    const float a = 3.0f * t * t - 2.0f * t * t * t;
    return (1.0f - a) * *p + a * *q;
}

bool ScreenPointToViewDir(int32_t cameraSlot, const float point[2], float out[3]) {
    KaCamera* camera = CameraTable_GetCamera(cameraSlot);
    if (camera == nullptr) return false;
    ViewDirThroughScreenPoint(camera->GetFovy(), CameraTable_GetScreen(cameraSlot), point, out);
    return true;
}

void ViewDirThroughScreenPoint(int32_t fovy, const KaScreen* screen, const float point[2], float out[3]) {
    float cx = 0.0f, cy = 0.0f, height = 0.0f;
    if (screen != nullptr) {
        screen->GetOffset(&cx, &cy);
        height = static_cast<float>(static_cast<int32_t>(screen->GetHeight()));
    } else {
        uint32_t width = 0, modeHeight = 0;
        App_GetDisplayModeSize(&width, &modeHeight);
        cx = static_cast<float>(width / 2);
        cy = static_cast<float>(modeHeight / 2);
        height = static_cast<float>(modeHeight);
    }
    // Screen y grows downwards and view y upwards, hence the swapped subtraction. With height 720
    // and a half-angle tangent of 1 the depth is -360, so a point 360 pixels right of the centre
    // gives about (0.707, 0, -0.707).
    float v[3] = {point[0] - cx, cy - point[1], -height / (2.0f * KaMathTanAng(fovy / 2))};
    const float length = RotationLength(v);
    for (int i = 0; i < 3; ++i) out[i] = length > 0.0f ? v[i] / length : 0.0f;
}
