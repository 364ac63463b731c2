/*
 * Converts between quaternions and axis-angle, Euler, vector-pair and matrix forms, and combines
 * and blends them. The Euler constructors reduce their input to half angles in whole units, and a
 * compose step for each axis order multiplies out the sines and cosines. The return trip goes
 * through a matrix: KaQuatToMatrix, then the matrix Euler extraction, then scaling back to units.
 * Rotation matrices come from D3DX, and slerp and matrix-to-quaternion conversion from the xw
 * routines, with values copied into their types and back.
 */
#include "scenegfx/math/ka_quat.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "xw/math/xw_quat.h"

namespace {

XwQuaternion ToXw(const KaQuaternion* q) { return {q->x, q->y, q->z, q->w}; }
KaQuaternion FromXw(const XwQuaternion& q) { return {q.x, q.y, q.z, q.w}; }

struct HalfAngles {
    float sx, cx, sy, cy, sz, cz;
};

// The arguments are already halved; halving again here would give half the intended turn.
HalfAngles FromHalfUnits(int32_t hx, int32_t hy, int32_t hz) {
    float rx = KaMathAngToRad(hx), ry = KaMathAngToRad(hy), rz = KaMathAngToRad(hz);
    return {KaMathSin(rx), KaMathCos(rx), KaMathSin(ry), KaMathCos(ry), KaMathSin(rz), KaMathCos(rz)};
}

// Expanded Hamilton product qz * qy * qx, so X turns first, matching Rx x Ry x Rz with row
// vectors.
void ComposeXYZ(KaQuaternion* dst, const HalfAngles& h) {
    *dst = {h.sx * h.cy * h.cz - h.cx * h.sy * h.sz, h.cx * h.sy * h.cz + h.sx * h.cy * h.sz,
            h.cx * h.cy * h.sz - h.sx * h.sy * h.cz, h.cx * h.cy * h.cz + h.sx * h.sy * h.sz};
}

// Expanded qy * qx * qz, so Z turns first. Only the signs of the second terms in x and y differ
// from the XYZ form.
void ComposeZXY(KaQuaternion* dst, const HalfAngles& h) {
    *dst = {h.sx * h.cy * h.cz + h.cx * h.sy * h.sz, h.cx * h.sy * h.cz - h.sx * h.cy * h.sz,
            h.cx * h.cy * h.sz - h.sx * h.sy * h.cz, h.cx * h.cy * h.cz + h.sx * h.sy * h.sz};
}

// Half of a radian angle as whole units.
int32_t HalfUnits(float radians) { return KaMathRadToAng(radians * 0.5f); }

int32_t ToUnits(float radians) { return xwmath::TruncToInt32(radians * KA_RAD_TO_ANGLE); }

}  // namespace

void KaQuatFromAxisAngle(KaQuaternion* dst, const KaVector* axis, int32_t angle) {
    // The shift rounds down, so -3 gives -2. Angles are not wrapped first: 65536 halves to 32768,
    // whose cosine is about -1, giving the same rotation as angle 0 with the quaternion's sign
    // reversed.
    float h = static_cast<float>(angle >> 1) * KA_ANGLE_TO_RAD;
    // Dividing by the length below means the axis need not be a unit vector.
    float s = KaMathSin(h), c = KaMathCos(h), len = KaVecLength(axis);
    // A zero axis would divide by zero; it gives no vector part instead.
    if (len == 0.0f) {
        *dst = {0.0f, 0.0f, 0.0f, c};
        return;
    }
    *dst = {axis->x * s / len, axis->y * s / len, axis->z * s / len, c};
}

void KaQuatFromRotationXYZ(KaQuaternion* dst, int32_t x, int32_t y, int32_t z) {
    ComposeXYZ(dst, FromHalfUnits(x >> 1, y >> 1, z >> 1));
}

void KaQuatFromRotationXYZ(KaQuaternion* dst, const KaRotation* r) { KaQuatFromRotationXYZ(dst, r->x, r->y, r->z); }

void KaQuatFromRotationZXY(KaQuaternion* dst, int32_t x, int32_t y, int32_t z) {
    ComposeZXY(dst, FromHalfUnits(x >> 1, y >> 1, z >> 1));
}

void KaQuatFromRotationZXY(KaQuaternion* dst, const KaRotation* r) { KaQuatFromRotationZXY(dst, r->x, r->y, r->z); }

void KaQuatFromEulerXYZ(KaQuaternion* dst, const KaVector* r) {
    // Halving comes before truncation: 1 radian becomes 0.5, then 5215 units.
    ComposeXYZ(dst, FromHalfUnits(HalfUnits(r->x), HalfUnits(r->y), HalfUnits(r->z)));
}

void KaQuatFromEulerZXY(KaQuaternion* dst, const KaVector* r) {
    ComposeZXY(dst, FromHalfUnits(HalfUnits(r->x), HalfUnits(r->y), HalfUnits(r->z)));
}

void KaQuatFromEulerVectorPart(KaQuaternion* dst, const KaVector* r) {
    // No rounding to units here, so tiny angles survive: 0.0001 radians halves to 0.00005, which
    // HalfUnits would truncate to 0.
    double hx = r->x * 0.5, hy = r->y * 0.5, hz = r->z * 0.5;
    double sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    dst->x = static_cast<float>(sx * cy * cz - cx * sy * sz);
    dst->y = static_cast<float>(cx * sy * cz + sx * cy * sz);
    dst->z = static_cast<float>(cx * cy * sz - sx * sy * cz);
}

void KaQuatFromVectors(KaQuaternion* dst, const KaVector* a, const KaVector* b) {
    float d = KaVecDot(a, b);
    if (d + 1.0f <= 0.0f) {
        // Opposite vectors: half a turn about any axis perpendicular to a (the formula divides by 0).
        KaVector axis = {0.0f, 0.0f, 0.0f, 0.0f};
        // The reference axis must not be nearly parallel to a, or the cross product would shrink
        // towards zero. A unit a with |x| of 0.9 or more has |y| below 0.44, so Y serves there.
        KaVector ref = std::fabs(a->x) < 0.9f ? KaVector{1.0f, 0.0f, 0.0f, 0.0f} : KaVector{0.0f, 1.0f, 0.0f, 0.0f};
        KaVecCross(&axis, a, &ref);
        KaVecNormalize(&axis, nullptr);
        *dst = {axis.x, axis.y, axis.z, 0.0f};
        return;
    }
    KaVector c;
    KaVecCross(&c, a, b);
    // For unit vectors s is twice the cosine of half the angle between them. Perpendicular vectors
    // give d = 0, s = 1.4142 and w = 0.7071, a quarter turn.
    float s = KaMathSqrt((d + 1.0f) * 2.0f);
    *dst = {c.x / s, c.y / s, c.z / s, s / 2.0f};
}

void KaQuatFromMatrix(KaQuaternion* dst, const KaMatrix* m) {
    XwMatrix xm;
    std::memcpy(xm.m, m->m, sizeof(xm.m));
    XwQuaternion q;
    xwQuatFromMatrix(&q, &xm);
    *dst = FromXw(q);
}

void KaQuatToMatrix(KaMatrix* m, const KaQuaternion* q) {
    D3DXMATRIX d;
    D3DXQUATERNION dq(q->x, q->y, q->z, q->w);
    D3DXMatrixRotationQuaternion(&d, &dq);
    std::memcpy(m->m, &d._11, sizeof(m->m));
}

void KaQuatRotateVector(KaVector* dst, const KaQuaternion* q, const KaVector* v) {
    KaMatrix r;
    KaQuatToMatrix(&r, q);
    KaVecTransformNormal(dst, &r, v);
}

void KaQuatMultiply(KaQuaternion* dst, const KaQuaternion* a, const KaQuaternion* b) {
    // The result is built in full before it is stored, so dst may be a or b.
    KaQuaternion r = {b->w * a->x + b->x * a->w + b->y * a->z - b->z * a->y,
                      b->w * a->y - b->x * a->z + b->y * a->w + b->z * a->x,
                      b->w * a->z + b->x * a->y - b->y * a->x + b->z * a->w,
                      b->w * a->w - b->x * a->x - b->y * a->y - b->z * a->z};
    *dst = r;
}

void KaQuatConjugate(KaQuaternion* dst, const KaQuaternion* q) { *dst = {-q->x, -q->y, -q->z, q->w}; }

int32_t KaQuatInverse(KaQuaternion* dst, const KaQuaternion* q) {
    // Dividing the conjugate by the squared length makes this hold for non-unit input too: w = 2
    // alone gives n = 4 and w = 0.5.
    float n = KaQuatDot(q, q);
    if (n == 0.0f) {
        *dst = {0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    }
    *dst = {-q->x / n, -q->y / n, -q->z / n, q->w / n};
    return 1;
}

int32_t KaQuatNormalize(KaQuaternion* dst, const KaQuaternion* q) {
    float len = KaQuatLength(q);
    if (len == 0.0f) {
        *dst = {0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    }
    *dst = {q->x / len, q->y / len, q->z / len, q->w / len};
    return 1;
}

float KaQuatLength(const KaQuaternion* q) { return KaMathSqrt(KaQuatDot(q, q)); }

float KaQuatDot(const KaQuaternion* a, const KaQuaternion* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

void KaQuatCopy(KaQuaternion* dst, const KaQuaternion* q) { *dst = *q; }

void KaQuatLerp(KaQuaternion* dst, const KaQuaternion* a, const KaQuaternion* b, float t) {
    KaQuaternion r = {a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t,
                      a->w + (b->w - a->w) * t};
    // Blending component by component shortens the result, so it is brought back to unit length.
    // If b is -a and t is 0.5 the blend is zero, and dst becomes all zeros.
    KaQuatNormalize(dst, &r);
}

void KaQuatSlerp(KaQuaternion* dst, const KaQuaternion* a, const KaQuaternion* b, float t) {
    XwQuaternion xa = ToXw(a), xb = ToXw(b), r;
    xwQuatSlerp(&r, &xa, &xb, t);
    *dst = FromXw(r);
}

void KaMatrixMultiplyQuat(KaMatrix* dst, const KaMatrix* m, const KaQuaternion* q) {
    KaQuaternion n;
    // The D3DX rotation formula assumes unit length. A zero q stays zero here and yields the
    // identity, leaving the product equal to m.
    KaQuatNormalize(&n, q);
    D3DXMATRIX a(m->m), r;
    D3DXQUATERNION dq(n.x, n.y, n.z, n.w);
    D3DXMatrixRotationQuaternion(&r, &dq);
    // The rotation is on the right, so it applies after m and turns m's translation as well.
    D3DXMatrixMultiply(&a, &a, &r);
    std::memcpy(dst->m, &a._11, sizeof(dst->m));
}

void KaQuatToRotationXYZ(KaRotation* out, const KaQuaternion* q) {
    KaMatrix m;
    KaVector e;
    KaQuatToMatrix(&m, q);
    KaMatrixToEulerXYZ(&e, &m);
    *out = {ToUnits(e.x), ToUnits(e.y), ToUnits(e.z), 0};
}

void KaQuatToRotationZXY(KaRotation* out, const KaQuaternion* q) {
    KaMatrix m;
    KaVector e;
    KaQuatToMatrix(&m, q);
    KaMatrixToEulerZXY(&e, &m);
    *out = {ToUnits(e.x), ToUnits(e.y), ToUnits(e.z), 0};
}
