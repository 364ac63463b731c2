/*
 * Builds, combines and inverts 4x4 matrices stored as sixteen floats in Direct3D's row layout,
 * with the translation in elements 12 to 14. The builders and the general inverse pass through a
 * local D3DXMATRIX and copy the result out, while products, row mixing, scaling, translating and
 * the rigid inverse work on the floats directly. The RotateX, RotateY and RotateZ family funnels
 * into MixRows, and the three-angle routines chain those calls in place on out. Integer angles are
 * either turned into radians for D3DX or passed to xwSinCos. Some routines reset the fourth column
 * to 0, 0, 0, 1 and others carry it over, which matters once a projection matrix is passed in.
 */
#include "xw/math/xw_matrix.h"

#include <cstring>

#include <xmmintrin.h>

#include "platform/d3d9/d3dx_math.h"
#include "xw/math/xw_angle.h"

namespace {

// The library keeps two identical identity matrices; one is enough here.
constexpr XwMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

D3DXMATRIX ToD3DX(const XwMatrix* m) {
    D3DXMATRIX d;
    std::memcpy(&d._11, m->m, sizeof(m->m));
    return d;
}

void FromD3DX(XwMatrix* out, const D3DXMATRIX& d) { std::memcpy(out->m, &d._11, sizeof(out->m)); }

// Rows r0 and r1 of out := c * m.r0 + s * m.r1 and -s * m.r0 + c * m.r1 (three columns), which is
// m x R for the rotation whose Direct3D block sits on those rows.
void MixRows(XwMatrix* out, const XwMatrix* m, int r0, int r1, float s, float c) {
    // Both new rows go to locals first: when out is m, storing na early would corrupt the a values
    // that nb still needs. With m the identity, rows 0 and 1, s = 1 and c = 0, na is (0, 1, 0) and
    // nb is (-1, 0, 0).
    const float* a = &m->m[r0 * 4];
    const float* b = &m->m[r1 * 4];
    float na[3], nb[3];
    for (int k = 0; k < 3; ++k) {
        na[k] = c * a[k] + s * b[k];
        nb[k] = c * b[k] - s * a[k];
    }
    // In place, the untouched row, the translation and the fourth column already sit in out, so
    // only a separate out needs them filled in. The fourth column is then set to constants and not
    // taken from m.
    if (out != m) {
        // The row indices 0, 1 and 2 add up to 3, so this yields the row the rotation leaves
        // alone: rows 0 and 2 give 1.
        int keep = 3 - r0 - r1;
        std::memcpy(&out->m[keep * 4], &m->m[keep * 4], 3 * sizeof(float));
        std::memcpy(&out->m[12], &m->m[12], 3 * sizeof(float));
        out->m[3] = out->m[7] = out->m[11] = 0.0f;
        out->m[15] = 1.0f;
    }
    std::memcpy(&out->m[r0 * 4], na, sizeof(na));
    std::memcpy(&out->m[r1 * 4], nb, sizeof(nb));
}

void RotateByAngle(XwMatrix* out, const XwMatrix* m, int32_t angle, int r0, int r1, bool negate) {
    // A zero angle copies all sixteen elements, so m's fourth column survives here, whereas a
    // non-zero angle with a separate out resets it in MixRows.
    if (angle == 0) {
        if (out != m) xwMatrixCopy(out, m);
        return;
    }
    float s, c;
    xwSinCos(angle, &s, &c);
    MixRows(out, m, r0, r1, negate ? -s : s, c);
}

// Element r * 5 is the diagonal entry of row r. Plus s lands at row r0, column r1, so the order of
// the two indices picks the sign: the Y rotation passes (2, 0), which puts s in element 8 and -s
// in element 2.
void SetRotationBlock(XwMatrix* out, int r0, int r1, float s, float c) {
    xwMatrixIdentity(out);
    out->m[r0 * 5] = c;
    out->m[r0 * 4 + r1] = s;
    out->m[r1 * 4 + r0] = -s;
    out->m[r1 * 5] = c;
}

}  // namespace

void xwMatrixIdentity(XwMatrix* m) { *m = kIdentity; }

void xwMatrixCopy(XwMatrix* dst, const XwMatrix* src) {
    if (dst != src) std::memcpy(dst->m, src->m, sizeof(dst->m));
}

// Stored row i of the product is b's row i weighting a's four rows, summed first to last: the
// order of the Direct3D-side product, so that both give the same bits. Every row is formed before
// any is stored, since out may be a or b.
void xwMatrixMultiply(XwMatrix* out, const XwMatrix* a, const XwMatrix* b) {
    // The unaligned loads and stores put no 16-byte alignment demand on the caller's matrices.
    const __m128 a0 = _mm_loadu_ps(a->m), a1 = _mm_loadu_ps(a->m + 4);
    const __m128 a2 = _mm_loadu_ps(a->m + 8), a3 = _mm_loadu_ps(a->m + 12);
    __m128 rows[4];
    for (int i = 0; i < 4; ++i) {
        const float* w = b->m + 4 * i;
        const __m128 first = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(w[0]), a0), _mm_mul_ps(_mm_set1_ps(w[1]), a1));
        rows[i] = _mm_add_ps(_mm_add_ps(first, _mm_mul_ps(_mm_set1_ps(w[2]), a2)), _mm_mul_ps(_mm_set1_ps(w[3]), a3));
    }
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(out->m + 4 * i, rows[i]);
}

int32_t xwMatrixInverse(XwMatrix* out, const XwMatrix* m) {
    D3DXMATRIX dm = ToD3DX(m), r;
    // D3DXMatrixInverse returns null when no inverse exists, and r is copied only on success. The
    // null second argument means the determinant is not wanted.
    if (D3DXMatrixInverse(&r, nullptr, &dm)) FromD3DX(out, r);
    return 1;
}

// The inverse of a rotation is its transpose, and the new translation is the old one taken through
// that transpose and negated. This holds only while the 3x3 part is orthonormal: a scale of 2
// would come out as 2 again, not 0.5. With rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) and translation
// (5, 0, 0), the new translation is (0, 5, 0).
void xwMatrixInverseRigid(XwMatrix* out, const XwMatrix* m) {
    const float* s = m->m;
    // The translation and the 3x3 part are saved before the first store, because out may be m and
    // the transpose swaps elements across the diagonal.
    float t0 = s[12], t1 = s[13], t2 = s[14];
    float r[3][3];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[j][k] = s[j * 4 + k];
    float* o = out->m;
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) o[j * 4 + k] = r[k][j];
        o[12 + j] = -(t0 * r[j][0] + t1 * r[j][1] + t2 * r[j][2]);
    }
    o[3] = o[7] = o[11] = 0.0f;
    o[15] = 1.0f;
}

void xwMatrixTranspose(XwMatrix* out, const XwMatrix* m) {
    D3DXMATRIX d = ToD3DX(m);
    D3DXMatrixTranspose(&d, &d);
    FromD3DX(out, d);
}

void xwMatrixTranslation(XwMatrix* out, float x, float y, float z) {
    D3DXMATRIX d;
    // The D3DX builders return their first argument, so the dereference reads d after it has been
    // filled.
    FromD3DX(out, *D3DXMatrixTranslation(&d, x, y, z));
}

void xwMatrixScaling(XwMatrix* out, float sx, float sy, float sz) {
    D3DXMATRIX d;
    FromD3DX(out, *D3DXMatrixScaling(&d, sx, sy, sz));
}

void xwMatrixRotationX(XwMatrix* out, int32_t angle) {
    D3DXMATRIX d;
    // D3DX works out the sine and cosine from radians here, while xwMatrixRotateX gets them from
    // xwSinCos, so the two may differ slightly for the same angle.
    FromD3DX(out, *D3DXMatrixRotationX(&d, static_cast<float>(angle) * XW_ANGLE_TO_RAD));
}

void xwMatrixRotationY(XwMatrix* out, int32_t angle) {
    D3DXMATRIX d;
    FromD3DX(out, *D3DXMatrixRotationY(&d, static_cast<float>(angle) * XW_ANGLE_TO_RAD));
}

void xwMatrixRotationZ(XwMatrix* out, int32_t angle) {
    D3DXMATRIX d;
    FromD3DX(out, *D3DXMatrixRotationZ(&d, static_cast<float>(angle) * XW_ANGLE_TO_RAD));
}

void xwMatrixRotationAxis(XwMatrix* out, float x, float y, float z, int32_t angle) {
    D3DXMATRIX d;
    D3DXVECTOR3 axis(x, y, z);
    FromD3DX(out, *D3DXMatrixRotationAxis(&d, &axis, static_cast<float>(angle) * XW_ANGLE_TO_RAD));
}

// The D3DX conversion does not normalise, so q has to be of unit length for the result to be a
// pure rotation.
void xwMatrixRotationQuaternion(XwMatrix* out, const XwQuaternion* q) {
    D3DXMATRIX d;
    D3DXQUATERNION dq(q->x, q->y, q->z, q->w);
    FromD3DX(out, *D3DXMatrixRotationQuaternion(&d, &dq));
}

void xwMatrixRotationXSinCos(XwMatrix* out, float s, float c) { SetRotationBlock(out, 1, 2, s, c); }
void xwMatrixRotationYSinCos(XwMatrix* out, float s, float c) { SetRotationBlock(out, 2, 0, s, c); }
void xwMatrixRotationZSinCos(XwMatrix* out, float s, float c) { SetRotationBlock(out, 0, 1, s, c); }

// The Y rotation's Direct3D block has -sin on row 0: mixing rows (0, 2) takes the negated sine.
void xwMatrixRotateX(XwMatrix* out, const XwMatrix* m, int32_t angle) { RotateByAngle(out, m, angle, 1, 2, false); }
void xwMatrixRotateY(XwMatrix* out, const XwMatrix* m, int32_t angle) { RotateByAngle(out, m, angle, 0, 2, true); }
void xwMatrixRotateZ(XwMatrix* out, const XwMatrix* m, int32_t angle) { RotateByAngle(out, m, angle, 0, 1, false); }

// The caller's s and c are used as given, with no shortcut for a zero rotation and no check that s
// * s + c * c is 1.
void xwMatrixRotateXBySinCos(XwMatrix* out, const XwMatrix* m, float s, float c) { MixRows(out, m, 1, 2, s, c); }
void xwMatrixRotateYBySinCos(XwMatrix* out, const XwMatrix* m, float s, float c) { MixRows(out, m, 0, 2, -s, c); }
void xwMatrixRotateZBySinCos(XwMatrix* out, const XwMatrix* m, float s, float c) { MixRows(out, m, 0, 1, s, c); }

// Each later call multiplies on the right and so acts earlier on a vector: x turns it first, z
// last. Starting from a full Z matrix lets the other two run in place and touch two rows each.
void xwMatrixRotateZYX(XwMatrix* out, int32_t x, int32_t y, int32_t z) {
    xwMatrixRotationZ(out, z);
    xwMatrixRotateY(out, out, y);
    xwMatrixRotateX(out, out, x);
}

void xwMatrixRotateYZX(XwMatrix* out, int32_t x, int32_t y, int32_t z) {
    xwMatrixRotationY(out, y);
    xwMatrixRotateZ(out, out, z);
    xwMatrixRotateX(out, out, x);
}

void xwMatrixRotateYXZ(XwMatrix* out, int32_t x, int32_t y, int32_t z) {
    xwMatrixRotationY(out, y);
    xwMatrixRotateX(out, out, x);
    xwMatrixRotateZ(out, out, z);
}

void xwMatrixApplyZYX(XwMatrix* out, const XwMatrix* m, int32_t x, int32_t y, int32_t z) {
    // The first step also moves m into out, so it must run for a zero z when the two differ;
    // RotateByAngle then merely copies. The later steps work on out alone and can be skipped
    // freely.
    if (z != 0 || out != m) xwMatrixRotateZ(out, m, z);
    if (y != 0) xwMatrixRotateY(out, out, y);
    if (x != 0) xwMatrixRotateX(out, out, x);
}

void xwMatrixApplyYZX(XwMatrix* out, const XwMatrix* m, int32_t x, int32_t y, int32_t z) {
    if (y != 0 || out != m) xwMatrixRotateY(out, m, y);
    if (z != 0) xwMatrixRotateZ(out, out, z);
    if (x != 0) xwMatrixRotateX(out, out, x);
}

void xwMatrixApplyYXZ(XwMatrix* out, const XwMatrix* m, int32_t x, int32_t y, int32_t z) {
    if (y != 0 || out != m) xwMatrixRotateY(out, m, y);
    if (x != 0) xwMatrixRotateX(out, out, x);
    if (z != 0) xwMatrixRotateZ(out, out, z);
}

void xwMatrixMultiplyQuaternion(XwMatrix* out, const XwMatrix* m, const XwQuaternion* q) {
    // The rotation is built in a local, so m is still intact for the product when out is m.
    XwMatrix r;
    xwMatrixRotationQuaternion(&r, q);
    xwMatrixMultiply(out, m, &r);
}

void xwMatrixMultiplyAxisRotation(XwMatrix* out, const XwMatrix* m, float x, float y, float z, int32_t angle) {
    XwMatrix r;
    xwMatrixRotationAxis(&r, x, y, z, angle);
    xwMatrixMultiply(out, m, &r);
}

// Scaling on the right multiplies stored row r by scale[r] and leaves the translation alone: sx =
// 2 doubles elements 0 to 2. The fourth column is reset whatever m held.
void xwMatrixScale(XwMatrix* out, const XwMatrix* m, float sx, float sy, float sz) {
    const float scale[3] = {sx, sy, sz};
    const float* s = m->m;
    float* o = out->m;
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) o[r * 4 + k] = s[r * 4 + k] * scale[r];
        o[r * 4 + 3] = 0.0f;
    }
    o[12] = s[12], o[13] = s[13], o[14] = s[14];
    o[15] = 1.0f;
}

void xwMatrixTranslate(XwMatrix* out, const XwMatrix* m, float x, float y, float z) {
    const float* s = m->m;
    float t[3];
    // The new translation is m applied to the point (x, y, z). If m scales by 2 and has
    // translation (1, 0, 0), moving by x = 3 gives 3 * 2 + 1 = 7.
    for (int k = 0; k < 3; ++k) t[k] = x * s[k] + y * s[4 + k] + z * s[8 + k] + s[12 + k];
    xwMatrixCopy(out, m);
    out->m[12] = t[0], out->m[13] = t[1], out->m[14] = t[2];
    // Only element 15 is forced; elements 3, 7 and 11 stay as copied from m, unlike in
    // xwMatrixScale.
    out->m[15] = 1.0f;
}

void xwMatrixSetTranslation(XwMatrix* m, const float* xyz) { std::memcpy(&m->m[12], xyz, 3 * sizeof(float)); }

// The fourth float overwrites element 15, which xwMatrixSetTranslation leaves alone.
void xwMatrixSetTranslation4(XwMatrix* m, const float* xyzw) { std::memcpy(&m->m[12], xyzw, 4 * sizeof(float)); }

void xwMatrixOrthoOffCenter(XwMatrix* out, float left, float right, float bottom, float top, float zNear,
                            float zFar) {
    D3DXMATRIX d;
    // The right-handed form looks down negative z and maps z = -zNear to depth 0 and z = -zFar to
    // depth 1.
    FromD3DX(out, *D3DXMatrixOrthoOffCenterRH(&d, left, right, bottom, top, zNear, zFar));
}

void xwMatrixPerspectiveFov(XwMatrix* out, int32_t fovAngle, float aspect, float zNear, float zFar) {
    D3DXMATRIX d;
    // This is the full vertical angle. D3DX scales y by the cotangent of its half, so 90 degrees
    // gives a y scale of 1 and an x scale of 1 / aspect.
    float fov = static_cast<float>(fovAngle) * XW_ANGLE_TO_RAD;
    FromD3DX(out, *D3DXMatrixPerspectiveFovRH(&d, fov, aspect, zNear, zFar));
}

void xwMatrixPerspectiveOffCenter(XwMatrix* out, float left, float right, float bottom, float top,
                                  float zNear, float zFar) {
    D3DXMATRIX d;
    // The four side values are measured on the near plane, so changing zNear alone also changes
    // the field of view.
    FromD3DX(out, *D3DXMatrixPerspectiveOffCenterRH(&d, left, right, bottom, top, zNear, zFar));
}
