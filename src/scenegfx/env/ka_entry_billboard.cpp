/*
 * Rotates a matrix about its own translation by the shortest arc from one of its transformed axes
 * to a target direction. The mode picks the axis, the position component to ignore and an optional
 * fixed turn of the target. The arc becomes a quaternion and then a matrix, applied between two
 * opposite translations. Nearly opposite directions take a separate fixed-axis rotation instead.
 */
#include "scenegfx/env/ka_entry_billboard.h"

#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_quat.h"
#include "scenegfx/math/ka_vector.h"

namespace {

struct BillboardMode {
    KaVector axis;
    int zeroed;           // component of the position set to 0, -1 none
    const float* turn;    // rows of the fixed turn, or null
    void (*halfTurn)(KaMatrix*, const KaMatrix*, int32_t);
};

constexpr float kBillboardTurnX[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
constexpr float kBillboardTurnY[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};

BillboardMode ModeOf(uint32_t mode) {
    switch (mode) {
        case 0x1000: return {{1, 0, 0, 0}, 1, kBillboardTurnX, &KaMatrixRotateYAng};
        case 0x2000: return {{0, 1, 0, 0}, 0, kBillboardTurnY, &KaMatrixRotateZAng};
        default: return {{0, 0, -1, 0}, -1, nullptr, &KaMatrixRotateXAng};
    }
}

}  // namespace

void KaEntryBillboardFrom(KaMatrix* destination, const KaMatrix* source, uint32_t mode) {
    const BillboardMode b = ModeOf(mode);
    KaVector p;
    KaVecTransformNormal(&p, source, &b.axis);
    KaVecNormalize(&p, nullptr);
    KaVector q = {source->m[12], source->m[13], source->m[14], 0.0f};
    if (b.zeroed == 0) q.x = 0.0f;
    if (b.zeroed == 1) q.y = 0.0f;
    KaVecNormalize(&q, nullptr);
    // A quarter turn within the remaining plane: for 0x1000, (x, 0, z) becomes (z, 0, -x).
    if (b.turn != nullptr) {
        const float* s = b.turn;
        q = {s[0] * q.x + s[1] * q.y + s[2] * q.z, s[3] * q.x + s[4] * q.y + s[5] * q.z,
             s[6] * q.x + s[7] * q.y + s[8] * q.z, 0.0f};
    }
    const float d = p.x * q.x + p.y * q.y + p.z * q.z;
    const float s = KaMathSqrt((d + 1.0f) * 2.0f);
    // With d near -1 the cross product vanishes and gives no usable axis.
    if (s < 0.01f) {
        b.halfTurn(destination, source, 0x8000);
        return;
    }
    KaVector c;
    KaVecCross(&c, &p, &q);
    // Here s is twice the cosine of half the angle. At d = 0, s is 1.414 and w is 0.707, a 90
    // degree turn.
    const KaQuaternion turn = {c.x / s, c.y / s, c.z / s, s / 2.0f};
    KaMatrix r;
    KaQuatToMatrix(&r, &turn);
    const KaVector t = {source->m[12], source->m[13], source->m[14], 1.0f};
    const KaVector back = {-t.x, -t.y, -t.z, 1.0f};
    KaMatrix identity, move;
    KaMatrixIdentity(&identity);
    KaMatrixTranslate(&move, &identity, &t);
    KaMatrixMultiplyAffine(&move, &move, &r);
    KaMatrixTranslate(&move, &move, &back);
    KaMatrixMultiplyAffine(destination, &move, source);
}

void KaEntryBillboard(KaMatrix* m, uint32_t mode) { KaEntryBillboardFrom(m, m, mode); }
