/*
 * Does the layer's vector arithmetic and its matrix transforms, writing each vector result through
 * dst. The single-vector operations take their inputs before they write, so dst may also be an
 * operand, and the array forms simply repeat the single form per element. Matrices are sixteen
 * floats with the translation in elements 12 to 14.
 */
#include "scenegfx/math/ka_vector.h"

#include "scenegfx/math/ka_math_scalar.h"

void KaVecAdd(KaVector* dst, const KaVector* a, const KaVector* b) {
    if (!b) b = dst;
    dst->Set(a->x + b->x, a->y + b->y, a->z + b->z);
}

void KaVecSub(KaVector* dst, const KaVector* a, const KaVector* b) {
    if (!b) {
        // Here dst is the left side, not a: dst.x = 5 and a.x = 2 give 3.
        dst->Set(dst->x - a->x, dst->y - a->y, dst->z - a->z);
        return;
    }
    dst->Set(a->x - b->x, a->y - b->y, a->z - b->z);
}

void KaVecScale(KaVector* dst, float s, const KaVector* src) {
    if (!src) src = dst;
    dst->Set(src->x * s, src->y * s, src->z * s);
}

void KaVecCross(KaVector* dst, const KaVector* a, const KaVector* b) {
    // Working on copies lets the operands change places when b is null: a moves to the right and
    // dst becomes the left. Swapping them back would negate the result.
    KaVector l = *a, r;
    if (b) {
        r = *b;
    } else {
        r = l;
        l = *dst;
    }
    dst->Set(l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x);
}

float KaVecDot(const KaVector* a, const KaVector* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float KaVecLength(const KaVector* v) { return KaMathSqrt(KaVecDot(v, v)); }

float KaVecLengthByDot(const KaVector* v) { return KaVecLength(v); }

void KaVecNormalize(KaVector* dst, const KaVector* src) {
    if (!src) src = dst;
    float q = KaVecDot(src, src);
    // The test for 0 keeps the division defined, and a squared length of exactly 1 needs no square
    // root.
    if (q != 0.0f && q != 1.0f) {
        float len = KaMathSqrt(q);
        dst->Set(src->x / len, src->y / len, src->z / len);
    } else if (dst != src) {
        *dst = *src;
    }
}

void KaVecLerp(KaVector* dst, const KaVector* a, const KaVector* b, float t) {
    // t is not clamped, so values outside 0 to 1 extrapolate: t = 2 gives 2b - a.
    float u = 1.0f - t;
    *dst = {a->x * u + b->x * t, a->y * u + b->y * t, a->z * u + b->z * t, a->w * u + b->w * t};
}

void KaVecCopy(KaVector* dst, const KaVector* src) { *dst = *src; }
void KaVecCopy4(KaVector* dst, const KaVector* src) { *dst = *src; }

void KaVec4Set(KaVector* dst, float x, float y, float z, float w) { *dst = {x, y, z, w}; }

void KaVec4Add(KaVector* dst, const KaVector* a, const KaVector* b) {
    *dst = {a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
}

void KaVec4Sub(KaVector* dst, const KaVector* a, const KaVector* b) {
    *dst = {a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
}

void KaVec4Scale(KaVector* dst, float s, const KaVector* src) {
    if (!src) src = dst;
    *dst = {src->x * s, src->y * s, src->z * s, src->w * s};
}

void KaVec2Set(KaVector2* dst, float x, float y) { *dst = {x, y}; }
void KaVec2Copy(KaVector2* dst, const KaVector2* src) { *dst = *src; }

void KaVecTransformCoord(KaVector* dst, const KaMatrix* mat, const KaVector* v) {
    const float* m = mat->m;
    float x = v->x, y = v->y, z = v->z;
    *dst = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14], 1.0f};
}

void KaVecTransformNormal(KaVector* dst, const KaMatrix* mat, const KaVector* v) {
    const float* m = mat->m;
    // Elements 12 to 14 are left out, so a direction is rotated and scaled but not moved.
    float x = v->x, y = v->y, z = v->z;
    *dst = {m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z,
            1.0f};
}

void KaVecTransformCoordArray(KaVector* dst, const KaMatrix* m, const KaVector* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i) KaVecTransformCoord(&dst[i], m, &src[i]);
}

void KaVecTransformNormalArray(KaVector* dst, const KaMatrix* m, const KaVector* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i) KaVecTransformNormal(&dst[i], m, &src[i]);
}

void KaVecProject(KaVector* dst, const KaMatrix* mat, const KaVector* v) {
    const float* m = mat->m;
    // In place, v->w is ignored, so a w left there by an earlier projection does not enter the
    // sum.
    float x = v->x, y = v->y, z = v->z, w = dst == v ? 1.0f : v->w;
    float px = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    float py = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    float pz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    float pw = m[3] * x + m[7] * y + m[11] * z + m[15] * w;
    // Both branches give 1 at pw = 1, so the scale has no jump there, and a pw of 0 is never
    // divided by: pw = 4 gives 0.25, pw = 0.5 gives 1.5, pw = 0 gives 2. Only x and y are scaled;
    // w keeps pw.
    float k = pw >= 1.0f ? 1.0f / pw : 2.0f - pw;
    *dst = {px * k, py * k, pz, pw};
}

void KaVecProjectArray(KaVector* dst, const KaMatrix* m, const KaVector* src, int32_t count) {
    // With dst equal to src, each element is projected with w = 1.
    for (int32_t i = 0; i < count; ++i) KaVecProject(&dst[i], m, &src[i]);
}
