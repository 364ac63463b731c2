/*
 * Builds, combines and takes apart sixteen-float matrices stored as four rows, with the
 * translation in words 12 to 14. The rotations meet in RotateAng, which fetches a sine and cosine
 * and has MixRows blend two rows, so a turn goes in front of the source matrix without a full
 * product. Radian forms convert to whole angle units and then follow the same path. Going the
 * other way, EulerFromAxes recovers angles for both Euler orders.
 */
#include "scenegfx/math/ka_matrix.h"

#include <cmath>
#include <cstring>

#include "scenegfx/math/ka_math_scalar.h"
#include "xw/math/xw_angle.h"

namespace {

const KaMatrix& Identity() {
    static const KaMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return kIdentity;
}

// Rows r0, r1 of dst := c * r0 + s * r1 and c * r1 - s * r0 (all four words), which is R x src for
// the rotation whose Direct3D block sits on those rows; the other rows are copied.
void MixRows(KaMatrix* dst, const KaMatrix* src, int r0, int r1, float s, float c) {
    // Both new rows are finished before dst is touched, because each needs the old values of both
    // and dst may be src. With s = 1 and c = 0 on the identity, rows 0 and 1 become (0, 1, 0, 0)
    // and (-1, 0, 0, 0).
    float na[4], nb[4];
    const float* a = &src->m[r0 * 4];
    const float* b = &src->m[r1 * 4];
    for (int k = 0; k < 4; ++k) {
        na[k] = c * a[k] + s * b[k];
        nb[k] = c * b[k] - s * a[k];
    }
    if (dst != src) *dst = *src;
    std::memcpy(&dst->m[r0 * 4], na, sizeof(na));
    std::memcpy(&dst->m[r1 * 4], nb, sizeof(nb));
}

void RotateAng(KaMatrix* dst, const KaMatrix* src, int32_t angle, int r0, int r1, bool negate) {
    // Zero skips the sine lookup and row mixing, so the words pass through unchanged. A full turn
    // of 65536 is not zero and does get mixed.
    if (angle == 0) {
        if (dst != src) *dst = *src;
        return;
    }
    float s, c;
    xwSinCos(angle, &s, &c);
    MixRows(dst, src, r0, r1, negate ? -s : s, c);
}

// atan2 in whole angle units, back to radians.
float QuantisedAtan2(float y, float x) { return static_cast<float>(KaMathAtan2Ang(y, x)) * KA_ANGLE_TO_RAD; }

// Splits Ri x Rj x Rk into its turns, returned in x, y, z in the order i, j, k rather than by axis
// name. Row i holds cos j cos k, cos j sin k and -sin j in columns i, j and k, so t is |cos j| and
// the middle angle stays within a quarter turn of zero. The signs hold for cyclic axis orders such
// as the two used below.
KaVector EulerFromAxes(const KaMatrix* mat, int i, int j, int k) {
    auto e = [mat](int r, int c) { return mat->m[r * 4 + c]; };
    float t = KaMathSqrt(e(i, i) * e(i, i) + e(i, j) * e(i, j));
    KaVector r = {0.0f, 0.0f, 0.0f, 0.0f};
    if (t > 0x1p-19f) {
        r.x = QuantisedAtan2(e(j, k), e(k, k));
        r.y = QuantisedAtan2(-e(i, k), t);
        r.z = QuantisedAtan2(e(i, j), e(i, i));
    } else {
        // With the middle angle at a quarter turn, the first and last turns act about the same
        // line and cannot be told apart. The last is fixed at 0 and the first carries the whole
        // turn.
        r.x = QuantisedAtan2(-e(k, j), e(j, j));
        r.y = QuantisedAtan2(-e(i, k), t);
        r.z = 0.0f;
    }
    return r;
}

}  // namespace

void KaMatrixSet(KaMatrix* dst, float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                 float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15) {
    *dst = {{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}};
}

void KaMatrixAdd(KaMatrix* dst, const KaMatrix* a, const KaMatrix* b) {
    for (int i = 0; i < 16; ++i) dst->m[i] = a->m[i] + b->m[i];
}

void KaMatrixSub(KaMatrix* dst, const KaMatrix* a, const KaMatrix* b) {
    for (int i = 0; i < 16; ++i) dst->m[i] = a->m[i] - b->m[i];
}

void KaMatrixFill(KaMatrix* dst, float value) {
    for (float& f : dst->m) f = value;
}

void KaMatrixIdentity(KaMatrix* dst) { *dst = Identity(); }
void KaMatrixInitIdentity(KaMatrix* dst) { KaMatrixIdentity(dst); }
void KaMatrixCopy(KaMatrix* dst, const KaMatrix* src) { *dst = *src; }

// These are three whole rows, so words 3, 7 and 11 travel with the 3x3 part.
void KaMatrixCopyRotation(KaMatrix* dst, const KaMatrix* src) { std::memmove(dst->m, src->m, 12 * sizeof(float)); }

void KaMatrixCopyTranslation(KaMatrix* dst, const KaMatrix* src) {
    std::memmove(&dst->m[12], &src->m[12], 4 * sizeof(float));
}

void KaMatrixClearRotation(KaMatrix* m) { KaMatrixCopyRotation(m, &Identity()); }
void KaMatrixClearTranslation(KaMatrix* m) { KaMatrixCopyTranslation(m, &Identity()); }

void KaMatrixGetRow(KaVector* dst, const KaMatrix* m, int32_t i) {
    *dst = {m->m[4 * i], m->m[4 * i + 1], m->m[4 * i + 2], 0.0f};
}

void KaMatrixGetColumn(KaVector* dst, const KaMatrix* m, int32_t i) {
    *dst = {m->m[i], m->m[i + 4], m->m[i + 8], 0.0f};
}

void KaMatrixSetRow(KaMatrix* m, int32_t i, const KaVector* v) {
    m->m[4 * i] = v->x, m->m[4 * i + 1] = v->y, m->m[4 * i + 2] = v->z;
}

void KaMatrixSetColumn(KaMatrix* m, int32_t i, const KaVector* v) {
    m->m[i] = v->x, m->m[i + 4] = v->y, m->m[i + 8] = v->z;
}

// Unlike the row and column reads, this leaves dst->w as it was.
void KaMatrixGetTranslation(KaVector* dst, const KaMatrix* m) { dst->Set(m->m[12], m->m[13], m->m[14]); }

void KaMatrixSetTranslation(KaMatrix* m, const KaVector* v) {
    m->m[12] = v->x, m->m[13] = v->y, m->m[14] = v->z;
    m->m[15] = 1.0f;
}

void KaMatrixTranslate(KaMatrix* dst, const KaMatrix* src, const KaVector* v) {
    const float* s = src->m;
    float t[3];
    // v is carried through the 3x3 rows of src before being added: if row 0 is (0, 1, 0), v = (5,
    // 0, 0) moves the translation by (0, 5, 0).
    for (int k = 0; k < 3; ++k) t[k] = v->x * s[k] + v->y * s[4 + k] + v->z * s[8 + k] + s[12 + k];
    KaMatrixCopyRotation(dst, src);
    dst->m[12] = t[0], dst->m[13] = t[1], dst->m[14] = t[2];
    dst->m[15] = 1.0f;
}

void KaMatrixTranslateSelf(KaMatrix* m, const KaVector* v) { KaMatrixTranslate(m, m, v); }

void KaMatrixMultiplyAffine(KaMatrix* dst, const KaMatrix* a, const KaMatrix* b) {
    // Working on copies lets dst be a or b, and lets the fourth column be forced without altering
    // the inputs.
    KaMatrix x = *a, y = *b;
    x.m[3] = x.m[7] = x.m[11] = 0.0f, x.m[15] = 1.0f;
    y.m[3] = y.m[7] = y.m[11] = 0.0f, y.m[15] = 1.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            dst->m[i * 4 + j] = x.m[i * 4] * y.m[j] + x.m[i * 4 + 1] * y.m[4 + j] + x.m[i * 4 + 2] * y.m[8 + j] +
                                x.m[i * 4 + 3] * y.m[12 + j];
}

// The Y rotation's Direct3D block has -sin on row 0: mixing rows (0, 2) takes the negated sine.
void KaMatrixRotateXAng(KaMatrix* dst, const KaMatrix* src, int32_t angle) { RotateAng(dst, src, angle, 1, 2, false); }
void KaMatrixRotateYAng(KaMatrix* dst, const KaMatrix* src, int32_t angle) { RotateAng(dst, src, angle, 0, 2, true); }
void KaMatrixRotateZAng(KaMatrix* dst, const KaMatrix* src, int32_t angle) { RotateAng(dst, src, angle, 0, 1, false); }

// Each call puts its matrix on the left of what is already there, so the turn that applies first,
// X, must be made last. Only the first call reads src; the others continue in dst.
void KaMatrixRotateXYZAng(KaMatrix* dst, const KaMatrix* src, int32_t x, int32_t y, int32_t z) {
    KaMatrixRotateZAng(dst, src, z);
    KaMatrixRotateYAng(dst, dst, y);
    KaMatrixRotateXAng(dst, dst, x);
}

void KaMatrixRotateZXYAng(KaMatrix* dst, const KaMatrix* src, int32_t x, int32_t y, int32_t z) {
    KaMatrixRotateYAng(dst, src, y);
    KaMatrixRotateXAng(dst, dst, x);
    KaMatrixRotateZAng(dst, dst, z);
}

void KaMatrixRotateXAngSelf(KaMatrix* m, int32_t angle) { KaMatrixRotateXAng(m, m, angle); }
void KaMatrixRotateYAngSelf(KaMatrix* m, int32_t angle) { KaMatrixRotateYAng(m, m, angle); }
void KaMatrixRotateZAngSelf(KaMatrix* m, int32_t angle) { KaMatrixRotateZAng(m, m, angle); }
void KaMatrixRotateXYZAngSelf(KaMatrix* m, int32_t x, int32_t y, int32_t z) { KaMatrixRotateXYZAng(m, m, x, y, z); }
void KaMatrixRotateZXYAngSelf(KaMatrix* m, int32_t x, int32_t y, int32_t z) { KaMatrixRotateZXYAng(m, m, x, y, z); }

void KaMatrixRotateX(KaMatrix* dst, const KaMatrix* src, float r) { KaMatrixRotateXAng(dst, src, KaMathRadToAng(r)); }
void KaMatrixRotateY(KaMatrix* dst, const KaMatrix* src, float r) { KaMatrixRotateYAng(dst, src, KaMathRadToAng(r)); }
void KaMatrixRotateZ(KaMatrix* dst, const KaMatrix* src, float r) { KaMatrixRotateZAng(dst, src, KaMathRadToAng(r)); }

void KaMatrixRotateXYZ(KaMatrix* dst, const KaMatrix* src, float x, float y, float z) {
    KaMatrixRotateXYZAng(dst, src, KaMathRadToAng(x), KaMathRadToAng(y), KaMathRadToAng(z));
}

void KaMatrixRotateZXYSelf(KaMatrix* m, float x, float y, float z) {
    KaMatrixRotateZXYAng(m, m, KaMathRadToAng(x), KaMathRadToAng(y), KaMathRadToAng(z));
}

void KaMatrixToEulerXYZ(KaVector* out, const KaMatrix* m) {
    KaVector r = EulerFromAxes(m, 0, 1, 2);
    out->Set(r.x, r.y, r.z);
}

// Axis order 2, 0, 1 returns the Z, X and Y turns in that order, so they are reshuffled to put
// each angle in its own component. out->w is kept.
void KaMatrixToEulerZXY(KaVector* out, const KaMatrix* m) {
    KaVector r = EulerFromAxes(m, 2, 0, 1);
    out->Set(r.y, r.z, r.x);
}
