// D3DX matrix builders and products, in single precision as the library computes them.
#include "platform/d3d9/d3dx_math.h"

#include <cmath>
#include <cstring>

namespace {

// Builds, multiplies, transposes and inverts 4x4 float matrices for row vectors, so a point is
// transformed as v * M, translation sits in the fourth row, and in a * b the effect of a comes
// first. The builders start from an identity or all-zero matrix and then overwrite the entries
// that differ. Multiply, transpose and inverse finish reading their inputs before they write, so
// the output may be one of the inputs, and several functions here count on that. The projections
// map depth to 0 at the near plane and 1 at the far plane.
void SetIdentity(D3DXMATRIX* out) {
    std::memset(out, 0, sizeof(*out));
    out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
}

void SetZero(D3DXMATRIX* out) { std::memset(out, 0, sizeof(*out)); }

}  // namespace

// f must point to 16 floats, laid out row by row.
D3DXMATRIX::D3DXMATRIX(const float* f) { std::memcpy(&_11, f, sizeof(D3DMATRIX)); }

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43,
                       float f44) {
    _11 = f11, _12 = f12, _13 = f13, _14 = f14;
    _21 = f21, _22 = f22, _23 = f23, _24 = f24;
    _31 = f31, _32 = f32, _33 = f33, _34 = f34;
    _41 = f41, _42 = f42, _43 = f43, _44 = f44;
}

// Passes this as both output and left operand, which works because D3DXMatrixMultiply collects the
// product in a local first. For the same reason m *= m is fine.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& b) {
    D3DXMatrixMultiply(this, this, &b);
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, this, &b);
    return out;
}

// Exact comparison without a tolerance: 0.0f equals -0.0f, and a matrix holding a NaN is not equal
// even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != b.m[r][c]) return false;
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    SetIdentity(out);
    return out;
}

// Exact as well, so a matrix that is only nearly the identity, such as a rotation by a rounded
// full turn, can fail.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m->m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

namespace {

// Cofactors of the first row's expansion, shared by the determinant and the inverse.
struct Cofactors {
    // The adjugate, that is the cofactors already transposed, in row order: inv[4] belongs to
    // m[1]. Dividing by the determinant gives the inverse with no further transpose.
    float inv[16];
};

// Reads m as 16 floats with row r, column c at r * 4 + c. Each entry is the signed 3x3 determinant
// left after striking one row and one column. For a diagonal of 1, 2, 3, 4, inv[0] is 2 * 3 * 4 =
// 24 and inv[5] is 1 * 3 * 4 = 12.
Cofactors ComputeCofactors(const float* m) {
    Cofactors c;
    float* inv = c.inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    return c;
}

// Expands along the first row of m. Its cofactors are in the first column of the adjugate, hence
// the indices 0, 4, 8 and 12. The diagonal 1, 2, 3, 4 gives 1 * 24 = 24.
float DeterminantFrom(const float* m, const Cofactors& c) {
    return m[0] * c.inv[0] + m[1] * c.inv[4] + m[2] * c.inv[8] + m[3] * c.inv[12];
}

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    const float* f = &m->_11;
    return DeterminantFrom(f, ComputeCofactors(f));
}

// Returns null for a determinant of exactly zero and then leaves out untouched, though
// determinant, which may be null, has been written. A nearly singular matrix still goes through,
// with very large entries. For the diagonal 1, 2, 3, 4, entry _22 becomes 12 / 24 = 0.5.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    const float* f = &m->_11;
    // All cofactors are computed before out is written, so out may be m itself.
    Cofactors c = ComputeCofactors(f);
    float det = DeterminantFrom(f, c);
    if (determinant) *determinant = det;
    if (det == 0.0f) return nullptr;
    float inv = 1.0f / det;
    float* o = &out->_11;
    for (int i = 0; i < 16; ++i) o[i] = c.inv[i] * inv;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // Gathers the product apart from out: writing straight into it would spoil rows or columns
    // still to be read when out is a or b.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *static_cast<D3DMATRIX*>(out) = r;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMatrixMultiply(out, a, b);
    // Transposes in place, which relies on the local copy in D3DXMatrixTranspose.
    return D3DXMatrixTranspose(out, out);
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // Without the local, an in-place call would overwrite an entry above the diagonal before its
    // mirror had been read.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *static_cast<D3DMATRIX*>(out) = r;
    return out;
}

// The offsets go into the fourth row, where the w of 1 of a point picks them up: (1, 2, 3, 1)
// moved by (10, 0, 0) gives (11, 2, 3, 1).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    SetIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    SetIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

// Angles are in radians here and in the other rotations. Row 2 is where +Y goes, so a quarter turn
// takes +Y to +Z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    SetIdentity(out);
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

// The signs sit the other way round than for X and Z: row 3 is (s, 0, c), so a quarter turn takes
// +Z to +X.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    SetIdentity(out);
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// A quarter turn takes +X to +Y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    SetIdentity(out);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// The axis may have a length other than 1, as it is normalized into a local and the caller's
// vector is left alone. With the axis (0, 0, 1) the terms reduce to D3DXMatrixRotationZ: _12 is s
// and _21 is -s.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    float s = std::sin(angle), c = std::cos(angle), d = 1.0f - c;
    SetIdentity(out);
    out->_11 = d * v.x * v.x + c;
    out->_12 = d * v.y * v.x + s * v.z;
    out->_13 = d * v.z * v.x - s * v.y;
    out->_21 = d * v.x * v.y - s * v.z;
    out->_22 = d * v.y * v.y + c;
    out->_23 = d * v.z * v.y + s * v.x;
    out->_31 = d * v.x * v.z + s * v.y;
    out->_32 = d * v.y * v.z - s * v.x;
    out->_33 = d * v.z * v.z + c;
    return out;
}

// Expects a unit quaternion and does not normalize it; another length would bring scale and skew
// into the matrix. For z = w = 0.7071, _11 is 1 - 2 * 0.5 = 0 and _12 is 2 * 0.5 = 1, the quarter
// turn of D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    float x = q->x, y = q->y, z = q->z, w = q->w;
    SetIdentity(out);
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

// Applies roll about Z first, then pitch about X, then yaw about Y. The order matters, as
// rotations about different axes do not commute.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    D3DXMatrixMultiply(out, &rz, &rx);
    return D3DXMatrixMultiply(out, out, &ry);
}

namespace {

// Rows hold the camera axes as columns; translation moves the eye to the origin.
D3DXMATRIX* LookAtFromAxes(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3& zaxis,
                           const D3DXVECTOR3* up) {
    D3DXVECTOR3 xaxis, yaxis;
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    // The cross product of two perpendicular unit vectors has length 1, so yaxis needs no
    // normalizing.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    SetIdentity(out);
    out->_11 = xaxis.x, out->_12 = yaxis.x, out->_13 = zaxis.x;
    out->_21 = xaxis.y, out->_22 = yaxis.y, out->_23 = zaxis.y;
    out->_31 = xaxis.z, out->_32 = yaxis.z, out->_33 = zaxis.z;
    // The eye is projected on each axis because the move happens after the turn. In the
    // right-handed view from (0, 0, 5) to the origin, zaxis is (0, 0, 1) and _43 is -5, so the
    // origin lands at z = -5.
    out->_41 = -D3DXVec3Dot(&xaxis, eye);
    out->_42 = -D3DXVec3Dot(&yaxis, eye);
    out->_43 = -D3DXVec3Dot(&zaxis, eye);
    return out;
}

}  // namespace

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    // Points from the target back to the eye, so what the camera sees has negative z. eye and at
    // must differ, or there is no direction.
    D3DXVECTOR3 z = *eye - *at;
    D3DXVec3Normalize(&z, &z);
    return LookAtFromAxes(out, eye, z, up);
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    // Points from the eye to the target, so what the camera sees has positive z.
    D3DXVECTOR3 z = *at - *eye;
    D3DXVec3Normalize(&z, &z);
    return LookAtFromAxes(out, eye, z, up);
}

// fovy is the full vertical angle in radians; 90 degrees gives ys = 1. aspect must not be zero,
// nor zn equal to zf. With zn = 1 and zf = 101, _33 and _43 are both -1.01: z = -1 gives 1.01 -
// 1.01 = 0, and z = -101 gives 101, which over w = 101 is 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    float ys = 1.0f / std::tan(fovy / 2.0f);
    // Starts from zero rather than identity because _44 must be 0: w is then -z alone, and the
    // divide by it makes the perspective.
    SetZero(out);
    out->_11 = ys / aspect;
    out->_22 = ys;
    out->_33 = zf / (zn - zf);
    out->_34 = -1.0f;
    out->_43 = zn * zf / (zn - zf);
    return out;
}

// Here w is +z, so the signs of _33 and _34 change while _43 keeps its value: 1 and 101 give _33 =
// 1.01 and _43 = -1.01.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    float ys = 1.0f / std::tan(fovy / 2.0f);
    SetZero(out);
    out->_11 = ys / aspect;
    out->_22 = ys;
    out->_33 = zf / (zf - zn);
    out->_34 = 1.0f;
    out->_43 = -zn * zf / (zf - zn);
    return out;
}

// l, r, b and t are the window's edges on the near plane. _31 and _32 shift an uneven window to
// the centre and vanish when l = -r and b = -t. At x = l, z = -zn the result is -zn over w = zn,
// the left edge at -1.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf) {
    SetZero(out);
    out->_11 = 2.0f * zn / (r - l);
    out->_22 = 2.0f * zn / (t - b);
    out->_31 = (l + r) / (r - l);
    out->_32 = (t + b) / (t - b);
    out->_33 = zf / (zn - zf);
    out->_34 = -1.0f;
    out->_43 = zn * zf / (zn - zf);
    return out;
}

// Keeps the identity's fourth column, so w stays 1 and size does not change with distance. x = w /
// 2 lands on 1, z = -zn on 0 and z = -zf on 1.
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    SetIdentity(out);
    out->_11 = 2.0f / w;
    out->_22 = 2.0f / h;
    out->_33 = 1.0f / (zn - zf);
    out->_43 = zn / (zn - zf);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    SetIdentity(out);
    out->_11 = 2.0f / w;
    out->_22 = 2.0f / h;
    out->_33 = 1.0f / (zf - zn);
    // Same value as in the right-handed form: only _33 changes sign, because z now grows away from
    // the viewer.
    out->_43 = zn / (zn - zf);
    return out;
}

// Edges may run either way, but opposite ones must differ. For l = 0, r = 800, b = 600, t = 0, _11
// is 0.0025 and _41 is -1, so x runs from -1 to 1; _42 is 1, so y = 0 is at the top and y = 600 at
// -1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf) {
    SetIdentity(out);
    out->_11 = 2.0f / (r - l);
    out->_22 = 2.0f / (t - b);
    out->_33 = 1.0f / (zn - zf);
    out->_41 = (l + r) / (l - r);
    out->_42 = (t + b) / (b - t);
    out->_43 = zn / (zn - zf);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf) {
    D3DXMatrixOrthoOffCenterRH(out, l, r, b, t, zn, zf);
    // Depth direction is the only difference between the two hands; the offset _43 is the same in
    // both.
    out->_33 = -out->_33;
    return out;
}
