/*
 * Creates, multiplies and interpolates quaternions that stand for rotations. Euler and axis-angle
 * input is turned into half-angle sines and cosines, and the Euler orders differ only in how
 * Product3 chains the per-axis parts. Log and exp convert between a unit quaternion and a rotation
 * vector of half its angle, which xwQuatSquadControl uses to derive control points for
 * xwQuatSquad. The interpolators share Blend and differ in how they choose its two weights and in
 * whether they take the shorter arc. Most routines assume unit inputs and do not check them.
 */
#include "xw/math/xw_quat.h"

#include <cmath>

#include "xw/math/xw_angle.h"
#include "xw/math/xw_vector.h"

namespace {

// Half-angle sine and cosine; an angle of exactly 0 skips the table.
void HalfSinCos(int32_t angle, float* s, float* c) {
    if (angle == 0) {
        *s = 0.0f;
        *c = 1.0f;
        return;
    }
    // The shift rounds down, so odd angles lose half a unit: 3 gives 1 and -3 gives -2.
    xwSinCos(angle >> 1, s, c);
}

// For unit inputs this is the cosine of the angle between them; with the same quaternion twice it
// is the squared length.
float Dot4(const XwQuaternion* a, const XwQuaternion* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// A plain weighted sum, not normalised: the result has unit length only if the weights see to it.
XwQuaternion Blend(const XwQuaternion* a, float wa, const XwQuaternion* b, float wb) {
    return {a->x * wa + b->x * wb, a->y * wa + b->y * wb, a->z * wa + b->z * wb, a->w * wa + b->w * wb};
}

struct EulerParts {
    XwQuaternion qx, qy, qz;
};

EulerParts MakeEulerParts(int32_t ax, int32_t ay, int32_t az) {
    float s, c;
    EulerParts p;
    HalfSinCos(ax, &s, &c);
    p.qx = {s, 0.0f, 0.0f, c};
    HalfSinCos(ay, &s, &c);
    p.qy = {0.0f, s, 0.0f, c};
    HalfSinCos(az, &s, &c);
    p.qz = {0.0f, 0.0f, s, c};
    return p;
}

// The right-hand factor acts first on a vector, so c is the first rotation and a the last.
XwQuaternion* Product3(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* b, const XwQuaternion* c) {
    XwQuaternion t;
    xwQuatMultiply(&t, a, b);
    return xwQuatMultiply(out, &t, c);
}

}  // namespace

XwQuaternion* xwQuatIdentity(XwQuaternion* out) {
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

XwQuaternion* xwQuatCopy(XwQuaternion* out, const XwQuaternion* q) {
    *out = *q;
    return out;
}

XwQuaternion* xwQuatFromEuler(XwQuaternion* out, int32_t ax, int32_t ay, int32_t az) {
    EulerParts p = MakeEulerParts(ax, ay, az);
    return Product3(out, &p.qz, &p.qy, &p.qx);
}

XwQuaternion* xwQuatFromEulerYZX(XwQuaternion* out, int32_t ax, int32_t ay, int32_t az) {
    EulerParts p = MakeEulerParts(ax, ay, az);
    return Product3(out, &p.qy, &p.qz, &p.qx);
}

XwQuaternion* xwQuatFromEulerYXZ(XwQuaternion* out, int32_t ax, int32_t ay, int32_t az) {
    EulerParts p = MakeEulerParts(ax, ay, az);
    return Product3(out, &p.qy, &p.qx, &p.qz);
}

XwQuaternion* xwQuatFromAxisAngle(XwQuaternion* out, float x, float y, float z, int32_t angle) {
    XwVector3 axis = {x, y, z};
    xwVec3Normalize(&axis, &axis);
    float s, c;
    // Angle 0 goes through xwSinCos here too, without the shortcut in HalfSinCos. For a zero axis
    // w is still c, so the result is then of unit length only if c is 1 or -1.
    xwSinCos(angle >> 1, &s, &c);
    *out = {axis.x * s, axis.y * s, axis.z * s, c};
    return out;
}

XwQuaternion* xwQuatFromMatrix(XwQuaternion* out, const XwMatrix* mat) {
    const float* m = mat->m;
    // For a rotation matrix the trace is 4w² - 1, so the root of t + 1 is 2w. The identity has t =
    // 3, which gives s = 2 and w = 1.
    float t = m[0] + m[5] + m[10];
    if (t > 0.0f) {
        float s = std::sqrt(t + 1.0f);
        float w = s / 2.0f;
        // Each difference of mirrored elements equals 4w times a vector component, and 0.5 / s is
        // 1 / (4w).
        s = 0.5f / s;
        *out = {(m[6] - m[9]) * s, (m[8] - m[2]) * s, (m[1] - m[4]) * s, w};
        return out;
    }
    // With a small or negative trace w is a poor divisor, so the largest diagonal entry picks the
    // component to solve for first. A half turn about y has diagonal (-1, 1, -1): i is 1, s is 2
    // and q[1] is 1.
    int i = m[0] < m[5] ? 1 : 0;
    if (m[10] > m[i * 5]) i = 2;
    int j = (i + 1) % 3, k = (j + 1) % 3;
    auto e = [m](int r, int c) { return m[r * 4 + c]; };
    float s = std::sqrt(e(i, i) - (e(j, j) + e(k, k)) + 1.0f);
    float q[3];
    q[i] = s / 2.0f;
    // A zero s stays zero, which avoids the division and makes the remaining components 0.
    if (s != 0.0f) s = 0.5f / s;
    float w = (e(j, k) - e(k, j)) * s;
    q[j] = (e(i, j) + e(j, i)) * s;
    q[k] = (e(i, k) + e(k, i)) * s;
    *out = {q[0], q[1], q[2], w};
    return out;
}

XwQuaternion* xwQuatMultiply(XwQuaternion* out, const XwQuaternion* p, const XwQuaternion* q) {
    // All four components are formed before the store, since out may be p or q. The order matters:
    // (1, 0, 0, 0) times (0, 1, 0, 0) has z = 1, and the swapped product has z = -1.
    XwQuaternion r = {p->w * q->x + p->x * q->w + p->y * q->z - p->z * q->y,
                      p->w * q->y - p->x * q->z + p->y * q->w + p->z * q->x,
                      p->w * q->z + p->x * q->y - p->y * q->x + p->z * q->w,
                      p->w * q->w - p->x * q->x - p->y * q->y - p->z * q->z};
    *out = r;
    return out;
}

int32_t xwQuatInverse(XwQuaternion* out, const XwQuaternion* q) {
    // The inverse is the conjugate over the squared length: (0, 0, 0, 2) has n = 4 and gives w =
    // 0.5. At unit length it is just the conjugate.
    float n = Dot4(q, q);
    if (n == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    }
    *out = {-q->x / n, -q->y / n, -q->z / n, q->w / n};
    return 1;
}

int32_t xwQuatNormalize(XwQuaternion* out, const XwQuaternion* q) {
    float n = Dot4(q, q);
    if (n == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    }
    float r = 1.0f / std::sqrt(n);
    *out = {q->x * r, q->y * r, q->z * r, q->w * r};
    return 1;
}

XwQuaternion* xwQuatExp(XwQuaternion* out, const XwQuaternion* v) {
    float d = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    float s, c;
    // The length of v, in radians, is half the rotation angle. It becomes a whole number of angle
    // units before the lookup, so very small vectors give the sine and cosine of 0.
    xwSinCos(xwmath::TruncToInt32(d * XW_RAD_TO_ANGLE), &s, &c);
    // Dividing by d turns v into a unit axis, which a zero vector does not have.
    if (d > 0.0f) {
        *out = {v->x * s / d, v->y * s / d, v->z * s / d, c};
    } else {
        *out = {0.0f, 0.0f, 0.0f, c};
    }
    return out;
}

XwQuaternion* xwQuatLog(XwQuaternion* out, const XwQuaternion* q) {
    // acos of a w just outside [-1, 1] is NaN, which truncates to INT32_MIN: sine 0, result 0.
    int32_t theta = xwmath::TruncToInt32(std::acos(q->w) * XW_RAD_TO_ANGLE);
    float s = xwSin(theta);
    if (s > 0.0f) {
        // The vector part is the axis times sin(theta), so theta / sin(theta) in radians rescales
        // it to axis times theta. For w = 0 that factor is about 1.5708.
        float k = static_cast<float>(theta) * XW_ANGLE_TO_RAD / s;
        *out = {q->x * k, q->y * k, q->z * k, 0.0f};
    } else {
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return out;
}

int32_t xwQuatNlerp(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* b, float t) {
    // q and -q are the same rotation, so a non-positive dot product flips b to the nearer one.
    // Between w = 1 and w = -1 at t = 0.5 the weights are 0.5 and -0.5, and the blend is w = 1.
    float wb = Dot4(a, b) > 0.0f ? t : -t;
    XwQuaternion r = Blend(a, 1.0f - t, b, wb);
    return xwQuatNormalize(out, &r);
}

XwQuaternion* xwQuatSlerpExact(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* b, float t) {
    float d = Dot4(a, b);
    float wa = 1.0f - t, wb = t;
    // Near d = 1 or -1 the sine used as divisor approaches 0, so the linear weights stay in force
    // there and the result is not renormalised. At d = 0 and t = 0.5 both weights are about 0.707.
    if (d >= -0.98f && d <= 0.98f) {
        int32_t theta = xwmath::TruncToInt32(std::acos(d) * XW_RAD_TO_ANGLE);
        float s = xwSin(theta);
        float th = static_cast<float>(theta);
        wa = xwSin(xwmath::TruncToInt32((1.0f - t) * th)) / s;
        wb = xwSin(xwmath::TruncToInt32(t * th)) / s;
    }
    *out = Blend(a, wa, b, wb);
    return out;
}

XwQuaternion* xwQuatSlerp(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* b, float t) {
    float d = Dot4(a, b);
    float sign = 1.0f;
    // Flipping b's sign through its weight keeps the blend on the shorter arc.
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    float wa, wb;
    if (d < 0.99999f) {
        // The correction k bends the linear weights towards the spherical ones without any
        // trigonometry. At d = 0 and t = 0.5, k is about -0.414 and A and B are both about 0.707,
        // as in the exact form; at t = 0 and t = 1 the weights are exactly those of one end.
        float k = (2.0f - 2.828427f / std::sqrt(1.0f + d)) * t;
        float A = t - k * (1.0f - t);
        float B = (1.0f - k) * (1.0f - t);
        // The root is the length of the blend for unit inputs, so n brings the result back to unit
        // length.
        float n = 1.0f / std::sqrt(A * A + B * B + 2.0f * A * B * d);
        wb = n * sign * A;
        wa = n * B;
    } else {
        wb = sign * t;
        wa = 1.0f - t;
    }
    *out = Blend(a, wa, b, wb);
    return out;
}

XwQuaternion* xwQuatSquadControl(XwQuaternion* out, const XwQuaternion* q0, const XwQuaternion* q1,
                                 const XwQuaternion* q2) {
    XwQuaternion p, t0, t2;
    xwQuatInverse(&p, q1);
    // The inner product fills t0 before xwQuatLog reads it and overwrites it in place. t0 and t2
    // are the steps from q1 to its neighbours in q1's own frame.
    xwQuatLog(&t0, xwQuatMultiply(&t0, &p, q0));
    xwQuatLog(&t2, xwQuatMultiply(&t2, &p, q2));
    // The negated quarter sum is the offset from q1. If all three keys are equal, both logarithms
    // are 0 and the control point is q1 itself.
    XwQuaternion e = {-(t0.x + t2.x) / 4.0f, -(t0.y + t2.y) / 4.0f, -(t0.z + t2.z) / 4.0f, 0.0f};
    xwQuatExp(&e, &e);
    return xwQuatMultiply(out, q1, &e);
}

XwQuaternion* xwQuatSquad(XwQuaternion* out, const XwQuaternion* a, const XwQuaternion* s1,
                          const XwQuaternion* s2, const XwQuaternion* b, float t) {
    XwQuaternion p, q;
    xwQuatSlerp(&p, a, b, t);
    xwQuatSlerp(&q, s1, s2, t);
    // This weight is 0 at both ends and 0.5 in the middle, so the curve meets a and b, up to sign,
    // and s1 and s2 only bend it in between.
    return xwQuatSlerp(out, &p, &q, 2.0f * t * (1.0f - t));
}
