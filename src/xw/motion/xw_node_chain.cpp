#include "xw/motion/xw_node_chain.h"

#include <cmath>

#include "xw/math/xw_matrix.h"
#include "xw/motion/xw_node_motion.h"

namespace xwchain {
namespace {

XwVector3 Translation(const XwMatrix& m) {
    return {m.m[12], m.m[13], m.m[14]};
}

// The point p in the space of m (m's inverse applied).
XwVector3 IntoSpace(const XwMatrix& m, const XwVector3& p) {
    XwMatrix inv;
    xwMatrixIdentity(&inv);
    xwMatrixInverse(&inv, &m);
    const float* e = inv.m;
    return {e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12], e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
            e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]};
}

// Turns w's x axis toward v (given in w's space): w = w . Rz . Ry. A target on the axis or at the
// origin leaves the turn it cannot define out instead of filling w with NaNs.
float Aim(XwMatrix* w, const XwVector3& v) {
    const float lengthXY = std::sqrt(v.x * v.x + v.y * v.y);
    const float length = std::sqrt(lengthXY * lengthXY + v.z * v.z);
    if (lengthXY > 0.0f) xwMatrixRotateZBySinCos(w, w, v.y / lengthXY, v.x / lengthXY);
    if (length > 0.0f) xwMatrixRotateYBySinCos(w, w, -v.z / length, lengthXY / length);
    return length;
}

// m's 3x3 part alone (translation zero).
XwMatrix RotationPart(const XwMatrix& m) {
    XwMatrix r;
    xwMatrixIdentity(&r);
    xwnode::Copy3x3(&r, &m);
    return r;
}

void SinCosFromCos(float c, float* sine, float* cosine) {
    if (c > 1.0f || c < -1.0f) {
        *sine = 0.0f;
        *cosine = c > 1.0f ? 1.0f : -1.0f;
    } else {
        *sine = std::sqrt(1.0f - c * c);
        *cosine = c;
    }
}

}  // namespace

void MoveTranslationToModel(XwMatrix* m, const XwMatrix* base) {
    const XwVector3 t = Translation(*m);
    const float* b = base->m;
    for (int r = 0; r < 3; ++r) m->m[12 + r] = b[r] * t.x + b[4 + r] * t.y + b[8 + r] * t.z + b[12 + r];
}

void SolveAim(XwMatrix* w, XwMatrix l, XwMatrix* k, float length) {
    Aim(w, IntoSpace(*w, Translation(*k)));
    const float s = l.m[0];
    xwMatrixScale(&l, &l, 1.0f / s, 1.0f, 1.0f);
    xwMatrixMultiply(w, w, &l);
    const XwMatrix s0 = RotationPart(*k);
    xwnode::Copy3x3(k, w);
    const float* e = w->m;
    const float x = s * length;
    for (int r = 0; r < 3; ++r) k->m[12 + r] = e[r] * x + e[12 + r];
    xwMatrixMultiply(k, k, &s0);
    xwMatrixScale(w, w, s, 1.0f, 1.0f);
    xwMatrixScale(k, k, s, 1.0f, 1.0f);
}

void SolveThree(XwMatrix* w, XwMatrix* o, XwMatrix la, XwMatrix lb, XwMatrix* e, float lengthA, float lengthB,
                bool bend) {
    const float d = Aim(w, IntoSpace(*w, Translation(*e)));
    const float s1 = la.m[0], s2 = lb.m[0];
    xwMatrixScale(&la, &la, 1.0f / s1, 1.0f, 1.0f);
    xwMatrixScale(&lb, &lb, 1.0f / s2, 1.0f, 1.0f);
    const float a = s1 * lengthA, b = s1 * s2 * lengthB;
    float sinA, cosA, sinB, cosB;
    SinCosFromCos((d * d + a * a - b * b) / (2.0f * a * d), &sinA, &cosA);
    SinCosFromCos((a * a + b * b - d * d) / (2.0f * a * b), &sinB, &cosB);
    xwMatrixMultiply(w, w, &la);
    xwMatrixRotateZBySinCos(w, w, bend ? sinA : -sinA, cosA);
    xwMatrixTranslate(o, w, a, 0.0f, 0.0f);
    xwMatrixRotateZBySinCos(o, o, bend ? -sinB : sinB, -cosB);
    lb.m[12] = lb.m[13] = lb.m[14] = 0.0f;
    xwMatrixMultiply(o, o, &lb);
    const XwMatrix s0 = RotationPart(*e);
    xwnode::Copy3x3(e, o);
    if (d > a + b) {
        const XwVector3 pw = Translation(*w), po = Translation(*o);
        e->m[12] = ((a + b) * po.x - b * pw.x) / a;
        e->m[13] = ((a + b) * po.y - b * pw.y) / a;
        e->m[14] = ((a + b) * po.z - b * pw.z) / a;
    }
    xwMatrixMultiply(e, e, &s0);
    xwMatrixScale(w, w, s1, 1.0f, 1.0f);
    xwMatrixScale(o, o, s1 * s2, 1.0f, 1.0f);
    xwMatrixScale(e, e, s1 * s2, 1.0f, 1.0f);
}

}  // namespace xwchain
