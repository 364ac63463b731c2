/*
 * Does vector arithmetic on xyz and applies matrices to points and directions. The entry points
 * load their operands with Xyz into V3 values, run a shared kernel and write back with Put, which
 * also sets w to 1 for a Vector4. Because the kernels work on copies, out may be one of the
 * inputs. The w of a Vector4 operand takes no part in the arithmetic; only xwVec4Copy carries it
 * over.
 */
#include "xw/math/xw_vector.h"

#include <bit>
#include <cmath>

namespace {

// Shared xyz kernels; the Vector3 and Vector4 entry points differ only in what they do with w.
struct V3 {
    float x, y, z;
};

V3 Xyz(const XwVector3* v) { return {v->x, v->y, v->z}; }
V3 Xyz(const XwVector4* v) { return {v->x, v->y, v->z}; }
void Put(XwVector3* o, V3 v) { *o = {v.x, v.y, v.z}; }
// Sums, differences and cross products get w = 1 as well, so w does not tell a point from a
// direction.
void Put(XwVector4* o, V3 v) { *o = {v.x, v.y, v.z, 1.0f}; }

V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Right-handed in the usual sense: x cross y gives z, and swapping the operands negates the
// result.
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Each output component gathers a stored column, which makes the stored rows the images of the
// axes: v = (1, 0, 0) returns elements 0 to 2.
V3 Rotate(const XwMatrix* m, V3 v) {
    const float* e = m->m;
    return {e[0] * v.x + e[4] * v.y + e[8] * v.z, e[1] * v.x + e[5] * v.y + e[9] * v.z,
            e[2] * v.x + e[6] * v.y + e[10] * v.z};
}

// The input counts as a point with w = 1, so the translation is added in full, and there is no
// divide by a resulting w.
V3 Transform(const XwMatrix* m, V3 v) {
    V3 r = Rotate(m, v);
    return {r.x + m->m[12], r.y + m->m[13], r.z + m->m[14]};
}

}  // namespace

void xwVec3Add(XwVector3* out, const XwVector3* a, const XwVector3* b) { Put(out, Add(Xyz(a), Xyz(b))); }
void xwVec4Add(XwVector4* out, const XwVector4* a, const XwVector4* b) { Put(out, Add(Xyz(a), Xyz(b))); }

void xwMatrixGetTranslation(XwVector3* out, const XwMatrix* m) { *out = {m->m[12], m->m[13], m->m[14]}; }
void xwMatrixGetTranslation4(XwVector4* out, const XwMatrix* m) { *out = {m->m[12], m->m[13], m->m[14], 1.0f}; }

void xwVec3Copy(XwVector3* out, const XwVector3* a) { *out = *a; }

XwVector4* xwVec4Copy(XwVector4* out, const XwVector4* a) {
    *out = *a;
    return out;
}

void xwVec3Cross(XwVector3* out, const XwVector3* a, const XwVector3* b) { Put(out, Cross(Xyz(a), Xyz(b))); }
void xwVec4Cross(XwVector4* out, const XwVector4* a, const XwVector4* b) { Put(out, Cross(Xyz(a), Xyz(b))); }

float xwVec4DistanceSq(const XwVector4* a, const XwVector4* b) {
    V3 d = Sub(Xyz(a), Xyz(b));
    // Squared distance avoids the root and is enough for comparing distances, provided the limit
    // is squared too.
    return Dot(d, d);
}

float xwVec3DistanceSq(const XwVector3* a, const XwVector3* b) {
    V3 d = Sub(Xyz(a), Xyz(b));
    return Dot(d, d);
}

float xwVec3Distance(const XwVector3* a, const XwVector3* b) { return std::sqrt(xwVec3DistanceSq(a, b)); }
float xwVec3Distance2(const XwVector3* a, const XwVector3* b) { return std::sqrt(xwVec3DistanceSq(a, b)); }

float xwVec3Dot(const XwVector3* a, const XwVector3* b) { return Dot(Xyz(a), Xyz(b)); }
float xwVec4Dot3(const XwVector4* a, const XwVector4* b) { return Dot(Xyz(a), Xyz(b)); }
float xwVec3LengthSq(const XwVector3* a) { return Dot(Xyz(a), Xyz(a)); }
float xwVec4LengthSq3(const XwVector4* a) { return Dot(Xyz(a), Xyz(a)); }
float xwVec3Length(const XwVector3* a) { return std::sqrt(xwVec3LengthSq(a)); }
float xwVec4Length3(const XwVector4* a) { return std::sqrt(xwVec4LengthSq3(a)); }

int32_t xwVec3Normalize(XwVector3* out, const XwVector3* a) {
    float len = xwVec3Length(a);
    // Only a length of exactly 0 is caught, including one whose squares underflow to 0; any other
    // short vector is still scaled up. For example (3, 0, 4) has length 5 and becomes about (0.6,
    // 0, 0.8).
    if (len == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f};
        return 0;
    }
    Put(out, Scale(Xyz(a), 1.0f / len));
    return 1;
}

int32_t xwVec4Normalize3(XwVector4* out, const XwVector4* a) {
    float len = xwVec4Length3(a);
    if (len == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    }
    Put(out, Scale(Xyz(a), 1.0f / len));
    return 1;
}

const XwVector3* xwVec3MulAdd(XwVector3* out, const XwVector3* a, const XwVector3* v, float s) {
    Put(out, Add(Xyz(a), Scale(Xyz(v), s)));
    // The result is the input pointer, not out; it shows the new value only when the two are the
    // same vector.
    return a;
}

void xwVec4MulAdd(XwVector4* out, const XwVector4* a, const XwVector4* v, float s) {
    Put(out, Add(Xyz(a), Scale(Xyz(v), s)));
}

void xwVec3Scale(XwVector3* out, const XwVector3* a, float s) { Put(out, Scale(Xyz(a), s)); }
void xwVec4Scale3(XwVector4* out, const XwVector4* a, float s) { Put(out, Scale(Xyz(a), s)); }

// The words are reinterpreted, not converted: 0x3F800000 becomes 1.0, while the integer 1 becomes
// a tiny denormal.
void xwVec4Set(XwVector4* out, uint32_t x, uint32_t y, uint32_t z) {
    *out = {std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z), 1.0f};
}

void xwVec4SetF(XwVector4* out, float x, float y, float z) { *out = {x, y, z, 1.0f}; }

void xwVec3Sub(XwVector3* out, const XwVector3* a, const XwVector3* b) { Put(out, Sub(Xyz(a), Xyz(b))); }
void xwVec4Sub3(XwVector4* out, const XwVector4* a, const XwVector4* b) { Put(out, Sub(Xyz(a), Xyz(b))); }

// The translation is left out, which suits directions; positions go through xwVec3Transform.
void xwVec3Rotate(XwVector3* out, const XwMatrix* m, const XwVector3* v) { Put(out, Rotate(m, Xyz(v))); }
void xwVec3Rotate2(XwVector3* out, const XwMatrix* m, const XwVector3* v) { Put(out, Rotate(m, Xyz(v))); }
void xwVec4Rotate3(XwVector4* out, const XwMatrix* m, const XwVector4* v) { Put(out, Rotate(m, Xyz(v))); }

void xwVec3Transform(XwVector3* out, const XwMatrix* m, const XwVector3* v) { Put(out, Transform(m, Xyz(v))); }
void xwVec3Transform2(XwVector3* out, const XwMatrix* m, const XwVector3* v) { Put(out, Transform(m, Xyz(v))); }
void xwVec4Transform3(XwVector4* out, const XwMatrix* m, const XwVector4* v) { Put(out, Transform(m, Xyz(v))); }

uint32_t xwFill32(uint32_t* words, int32_t n, uint32_t value) {
    // n counts 32-bit words, not bytes, and a zero or negative n writes nothing.
    for (int32_t i = 0; i < n; ++i) words[i] = value;
    return value;
}
