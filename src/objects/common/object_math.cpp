/*
 * Vector, matrix, random and scalar helpers for gameplay code. Matrices follow the row-vector
 * convention: rows 0 to 2 hold the axes and row 3 the translation. The rotation setters measure
 * the row lengths first and put them back afterwards, so an object keeps its scale. Turning one
 * direction onto another is reduced to an axis and an angle, with special cases for parallel and
 * zero vectors. The camera conversions read the view matrix of one camera slot on each call.
 */
#include "objects/common/object_math.h"

#include <cmath>
#include <cstring>

#include "platform/win32/msvc_rand.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

constexpr float kRotationEpsilon = 1e-5f;

bool NearZero(float value) {
    // Tests both signs, limit included: -0.000005 passes and 0.001 does not. NaN fails both
    // comparisons and so does not count as zero.
    return value - 0.0f <= kRotationEpsilon && 0.0f - value <= kRotationEpsilon;
}

}  // namespace

float VectorLength(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

D3DXVECTOR3* VectorNormalized(const D3DXVECTOR3& v, D3DXVECTOR3* out) {
    const float length = VectorLength(v);
    // A zero vector comes back as zero instead of being divided by its length.
    if (length > 0.0f) {
        const float inverse = 1.0f / length;
        *out = D3DXVECTOR3(v.x * inverse, v.y * inverse, v.z * inverse);
    } else {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    return out;
}

D3DXVECTOR3* MatrixGetTranslation(const D3DXMATRIX& matrix, D3DXVECTOR3* out) {
    *out = D3DXVECTOR3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
    return out;
}

void MatrixGetScale(const D3DXMATRIX& matrix, float out[3]) {
    for (int r = 0; r < 3; ++r) {
        const float* row = matrix.m[r];
        // The scale of an axis is the length of its row: (0, 3, 4, 0) gives 5. The result is never
        // negative, so mirroring is lost.
        out[r] = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
    }
}

void MatrixScaleRows(D3DXMATRIX* matrix, const float scale[3]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) matrix->m[r][c] *= scale[r];
    }
}

void MatrixClearRotation(D3DXMATRIX* matrix) {
    float scale[3];
    MatrixGetScale(*matrix, scale);
    for (int r = 0; r < 3; ++r) {
        // Leaves each axis straight at its old length and does not touch row 3, so the position
        // stays.
        for (int c = 0; c < 3; ++c) matrix->m[r][c] = r == c ? scale[r] : 0.0f;
    }
}

// The axis must have length 1 and the angle is in radians. For axis (0, 0, 1) and a quarter turn,
// c is 0, s is 1 and row 0 becomes (0, 1, 0), so x turns onto y.
void MatrixSetRotationAxisAngle(D3DXMATRIX* matrix, const D3DXVECTOR3& axis, float angle) {
    float scale[3];
    // Read before the rows are overwritten below, or the old scale would be gone.
    MatrixGetScale(*matrix, scale);
    const float x = axis.x, y = axis.y, z = axis.z;
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    const float rows[3][3] = {{x * x * k + c, x * y * k + z * s, x * z * k - y * s},
                              {x * y * k - z * s, y * y * k + c, y * z * k + x * s},
                              {x * z * k + y * s, y * z * k - x * s, z * z * k + c}};
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) matrix->m[r][col] = rows[r][col];
    }
    MatrixScaleRows(matrix, scale);
}

// The angle comes from the dot product of the unit vectors and the axis from the cross product. A
// null matrix is ignored, and a vector of almost no length clears the rotation.
void MatrixSetRotationFromTo(D3DXMATRIX* matrix, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    if (matrix == nullptr) return;
    if (NearZero(VectorLength(from)) || NearZero(VectorLength(to))) {
        MatrixClearRotation(matrix);
        return;
    }
    D3DXVECTOR3 nf, nt;
    VectorNormalized(from, &nf);
    VectorNormalized(to, &nt);
    const float d = nf.x * nt.x + nf.y * nt.y + nf.z * nt.z;
    // Rounding can push the dot product slightly past 1 or -1, where acos would return NaN.
    const float angle = d <= -1.0f ? 3.1415927f : d >= 1.0f ? 0.0f : std::acos(d);
    D3DXVECTOR3 axis(from.y * to.z - from.z * to.y, from.z * to.x - from.x * to.z, from.x * to.y - from.y * to.x);
    if (NearZero(VectorLength(axis))) {
        // No axis means the vectors are parallel; an angle near 0 then means they already agree
        // and no turn is needed.
        if (NearZero(angle)) {
            MatrixClearRotation(matrix);
            return;
        }
        // For opposite vectors any perpendicular axis will do, so one is made by swapping two
        // components and negating one. From (0, 1, 0) to (0, -1, 0) the third test picks (1, 0,
        // 0), and the half turn about it maps one onto the other.
        if (from.x > 0.0f) {
            axis = D3DXVECTOR3(from.y, -from.x, 0.0f);
        } else if (to.x > 0.0f) {
            axis = D3DXVECTOR3(to.y, -to.x, 0.0f);
        } else if (from.y > 0.0f) {
            axis = D3DXVECTOR3(from.y, -from.x, 0.0f);
        } else if (to.y > 0.0f) {
            axis = D3DXVECTOR3(to.y, -to.x, 0.0f);
        } else if (from.z > 0.0f) {
            axis = D3DXVECTOR3(0.0f, from.z, -from.y);
        } else if (to.z > 0.0f) {
            axis = D3DXVECTOR3(0.0f, to.z, -to.y);
        } else {
            MatrixClearRotation(matrix);
            return;
        }
    }
    D3DXVECTOR3 unit;
    MatrixSetRotationAxisAngle(matrix, *VectorNormalized(axis, &unit), angle);
}

D3DXVECTOR3* VectorNormalize(D3DXVECTOR3* v) {
    const float length = VectorLength(*v);
    if (length > 0.0f) {
        v->x /= length;
        v->y /= length;
        v->z /= length;
    }
    return v;
}

D3DXVECTOR3* VectorAddAssign(D3DXVECTOR3* v, const D3DXVECTOR3& a) {
    *v = D3DXVECTOR3(v->x + a.x, v->y + a.y, v->z + a.z);
    return v;
}

D3DXVECTOR3* VectorSubAssign(D3DXVECTOR3* v, const D3DXVECTOR3& a) {
    *v = D3DXVECTOR3(v->x - a.x, v->y - a.y, v->z - a.z);
    return v;
}

D3DXVECTOR3* VectorScaleAssign(D3DXVECTOR3* v, float s) {
    *v = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
    return v;
}

D3DXVECTOR3* VectorSum(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3* out) {
    *out = D3DXVECTOR3(a.x + b.x, a.y + b.y, a.z + b.z);
    return out;
}

D3DXVECTOR3* VectorScaled(const D3DXVECTOR3& v, float s, D3DXVECTOR3* out) {
    *out = D3DXVECTOR3(v.x * s, v.y * s, v.z * s);
    return out;
}

D3DXVECTOR3* VectorDivided(const D3DXVECTOR3& v, float s, D3DXVECTOR3* out) {
    // Multiplies by the reciprocal, so the last bit can differ from a direct division; s must not
    // be 0.
    return VectorScaled(v, 1.0f / s, out);
}

D3DXVECTOR3* VectorLerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t, D3DXVECTOR3* out) {
    // t is not clamped, so values outside 0 to 1 go past the ends. For 2 and 6 with t at 0.25, the
    // result is 1.5 + 1.5 = 3.
    const float u = 1.0f - t;
    *out = D3DXVECTOR3(a.x * u + b.x * t, a.y * u + b.y * t, a.z * u + b.z * t);
    return out;
}

D3DXVECTOR3* VectorNegated(const D3DXVECTOR3& v, D3DXVECTOR3* out) {
    // Unary minus flips the IEEE sign bit only (no subtraction from 0).
    *out = D3DXVECTOR3(-v.x, -v.y, -v.z);
    return out;
}

float Vector4Dot(const D3DXVECTOR4& a, const D3DXVECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

D3DXVECTOR4* Vector4ScaleInPlace(D3DXVECTOR4* v, float s) {
    v->x *= s;
    v->y *= s;
    v->z *= s;
    v->w *= s;
    return v;
}

bool NearlyEqual(float a, float b, float eps) {
    // The limit itself counts as equal. NaN never does, nor do two equal infinities, as their
    // difference is NaN.
    return a - b <= eps && b - a <= eps;
}

D3DXMATRIX* MatrixSetIdentity(D3DXMATRIX* matrix) {
    return D3DXMatrixIdentity(matrix);
}

void MatrixSetTranslation(D3DXMATRIX* matrix, const D3DXVECTOR3& t) {
    MatrixSetTranslationXYZ(matrix, t.x, t.y, t.z);
}

void MatrixSetTranslationXYZ(D3DXMATRIX* matrix, float x, float y, float z) {
    matrix->m[3][0] = x;
    matrix->m[3][1] = y;
    matrix->m[3][2] = z;
}

void MatrixTranslate(D3DXMATRIX* matrix, const D3DXVECTOR3& t) {
    matrix->m[3][0] += t.x;
    matrix->m[3][1] += t.y;
    matrix->m[3][2] += t.z;
}

D3DXMATRIX* MatrixTranslationFromVector(D3DXMATRIX* out, const D3DXVECTOR3& t) {
    return D3DXMatrixTranslation(out, t.x, t.y, t.z);
}

D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, const D3DXMATRIX& m) {
    return D3DXMatrixInverse(out, nullptr, &m);
}

D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX& a, const D3DXMATRIX& b) {
    const D3DXMATRIX left = a, right = b;  // out may alias either input
    return D3DXMatrixMultiply(out, &left, &right);
}

D3DXMATRIX* MatrixMultiply(D3DXMATRIX* a, const D3DXMATRIX& b) {
    // Uses a as output and left input at once, which the copies in the other overload permit.
    return MatrixMultiply(a, *a, b);
}

void MatrixRotateZXYAng16(D3DXMATRIX* matrix, int32_t x, int32_t y, int32_t z) {
    static_assert(sizeof(D3DXMATRIX) == sizeof(KaMatrix));
    KaMatrix m;
    // The two matrix types are bridged by copying the elements; the assertion above stops the
    // build if their sizes drift apart.
    std::memcpy(m.m, matrix->m, sizeof m.m);
    KaMatrixRotateZXYAngSelf(&m, x, y, z);
    std::memcpy(matrix->m, m.m, sizeof m.m);
}

D3DXMATRIX* MatrixRotationFromTo(D3DXMATRIX* out, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    // The next call keeps whatever scale it finds, so starting from the identity gives a pure
    // rotation and no translation.
    D3DXMatrixIdentity(out);
    MatrixSetRotationFromTo(out, from, to);
    return out;
}

namespace {

constexpr int32_t kGameCameraSlot = 9;

// The game camera's view matrix, or the identity without a camera in the slot.
D3DXMATRIX GameCameraView() {
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    if (KaCamera* camera = CameraTable_GetCamera(kGameCameraSlot)) {
        if (const KaMatrix* m = camera->GetViewMatrixPtr()) std::memcpy(view.m, m->m, sizeof view.m);
    }
    return view;
}

}  // namespace

D3DXVECTOR3* CameraToWorldPoint(const D3DXVECTOR3& point, D3DXVECTOR3* out) {
    // With no camera in the slot the view is the identity, and the point comes back unchanged.
    const D3DXMATRIX view = GameCameraView();
    D3DXMATRIX inverse;
    MatrixInverse(&inverse, view);
    const D3DXVECTOR3 in = point;
    return D3DXVec3TransformCoord(out, &in, &inverse);
}

D3DXVECTOR3* WorldToCameraPoint(const D3DXVECTOR3& point, D3DXVECTOR3* out) {
    const D3DXMATRIX view = GameCameraView();
    const D3DXVECTOR3 in = point;
    return D3DXVec3TransformCoord(out, &in, &view);
}

D3DXVECTOR3* EaseOutSineVec3(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float duration, float t,
                             D3DXVECTOR3* out) {
    // A duration near 0 is replaced by 1 to avoid dividing by it.
    if (std::fabs(duration) < 0.001f) duration = 1.0f;
    const float k = static_cast<float>(1.570795 / static_cast<double>(duration));
    // The sine runs through a quarter wave over the duration: halfway it is about 0.707, so from 0
    // to 10 gives about 7.07. t is not clamped, and past the duration the value turns back towards
    // the start.
    const float s = static_cast<float>(std::sin(static_cast<double>(k * t)));
    *out = D3DXVECTOR3(start.x + s * (end.x - start.x), start.y + s * (end.y - start.y),
                       start.z + s * (end.z - start.z));
    return out;
}

int32_t DegreesToAngle16(int32_t degrees) {
    // A full turn is 65536, so 90 gives 16384 and 1 gives 182, cut towards zero. The product is
    // 64-bit because it would overflow 32 bits from 32768 degrees on. Angles beyond a turn are not
    // wrapped.
    return static_cast<int32_t>(static_cast<int64_t>(degrees) * 65536 / 360);
}

float RandomFloat(float lo, float hi) {
    // A draw of 0 gives lo and a draw of 32767 gives hi, so both ends can occur.
    return static_cast<float>(msvc::rand()) / 32767.0f * (hi - lo) + lo;
}

int32_t RandomInt(int32_t lo, int32_t hi) {
    // Both ends are included: for 1 to 6 the span is 6, and a draw of 20 gives 1 + 2 = 3. The
    // 64-bit type keeps the span of the full integer range from overflowing.
    const int64_t span = static_cast<int64_t>(hi) - lo + 1;
    // A reversed range returns lo without using up a draw, and a span of 0 never reaches the
    // modulo.
    if (span <= 0) return lo;
    return static_cast<int32_t>(lo + msvc::rand() % span);
}

float Square(float x) {
    // Multiplies in double and rounds to float once, at the end.
    return static_cast<float>(static_cast<double>(x) * x);
}
float SquareRoot(float x) {
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}
float AbsValue(float x) {
    return static_cast<float>(std::fabs(static_cast<double>(x)));
}
float Sine(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float Cosine(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
float ExpF(float x) {
    return static_cast<float>(std::exp(static_cast<double>(x)));
}
float PowF(float x, float y) {
    // A negative base with a fractional exponent gives NaN.
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
