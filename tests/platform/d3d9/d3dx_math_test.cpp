/*
 * Checks matrix, vector, plane and quaternion functions against worked values, algebraic
 * identities and an independent double precision product. A typical case builds its inputs, calls
 * the functions through output pointers and compares the elements within a tolerance, or exactly
 * where nothing may differ. Vectors are rows: a translation sits in the fourth row and the left
 * factor of a product applies first. The cases share no state.
 */
#include "platform/d3d9/d3dx_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace {

constexpr float kPi = 3.14159265358979f;

// A plain row-by-column product in double precision, the reference for D3DXMatrixMultiply.
D3DXMATRIX ReferenceProduct(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double{a.m[i][k]} * b.m[k][j];
            r.m[i][j] = static_cast<float>(s);
        }
    return r;
}

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "element " << i << "," << j;
}

void ExpectVecNear(const D3DXVECTOR3& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// k moves the diagonal: SampleMatrix(1) has 2, 2, 3, 2 on it. The fourth column is not 0, 0, 0, 1,
// so a shortcut for affine matrices would give wrong products and inverses.
D3DXMATRIX SampleMatrix(float k) {
    return D3DXMATRIX(1 + k, 2, -1, 0.5f, 0.25f, 3 - k, 1, -2, 4, -1, 2 + k, 1, 0.5f, 7, -3, 1 + k);
}

TEST(D3dxLayout, MatchesDirect3DMemoryLayout) {
    EXPECT_EQ(offsetof(D3DMATRIX, _11), 0u);
    EXPECT_EQ(offsetof(D3DMATRIX, _14), 12u);
    EXPECT_EQ(offsetof(D3DMATRIX, _41), 48u);
    EXPECT_EQ(offsetof(D3DMATRIX, _44), 60u);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 5, 6, 7);
    const float* f = m;
    // Element 12 is row 3, column 0 counted from zero: the translation fills the first three
    // places of the last row.
    EXPECT_EQ(f[12], 5.0f);
    EXPECT_EQ(f[13], 6.0f);
    EXPECT_EQ(f[14], 7.0f);
    EXPECT_EQ(m(3, 1), 6.0f);
}

TEST(D3dxMatrix, MultiplyMatchesReferenceRowVectorProduct) {
    D3DXMATRIX t, s, rz, rx;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationZ(&rz, 0.7f);
    D3DXMatrixRotationX(&rx, -1.1f);
    const D3DXMATRIX cases[][2] = {{t, s}, {s, t}, {rz, t}, {rx, rz}, {SampleMatrix(0), SampleMatrix(1)}};
    for (const auto& c : cases) {
        D3DXMATRIX out;
        D3DXMatrixMultiply(&out, &c[0], &c[1]);
        ExpectMatrixNear(out, ReferenceProduct(c[0], c[1]), 1e-4f);
        // Aliasing the output with an input reads the inputs first.
        D3DXMATRIX alias = c[0];
        D3DXMatrixMultiply(&alias, &alias, &c[1]);
        // No tolerance here: the aliased call and the operator must give the same floats as the
        // plain call.
        EXPECT_TRUE(alias == out);
        EXPECT_TRUE(c[0] * c[1] == out);
    }
    // Row vectors: the first operand applies first.
    D3DXMATRIX ts;
    D3DXMatrixMultiply(&ts, &t, &s);
    // The origin moves to (1, 2, 3) and is then scaled to (2, 6, 12); the other order would leave
    // it at (1, 2, 3).
    D3DXVECTOR3 p(0, 0, 0), q;
    D3DXVec3TransformCoord(&q, &p, &ts);
    ExpectVecNear(q, 2, 6, 12);
}

TEST(D3dxMatrix, InverseAndSingular) {
    for (float k : {0.0f, 0.5f, 3.0f}) {
        D3DXMATRIX m = SampleMatrix(k), inv, prod, id;
        float det = 0;
        ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
        EXPECT_NEAR(det, D3DXMatrixDeterminant(&m), 1e-3f);
        D3DXMatrixMultiply(&prod, &m, &inv);
        ExpectMatrixNear(prod, *D3DXMatrixIdentity(&id), 1e-4f);
    }
    // The second row is twice the first, so the determinant is zero. det starts at 5 and out at a
    // known matrix, to show that a failed inversion writes 0 to the one and leaves the other
    // alone.
    D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1);
    D3DXMATRIX out = SampleMatrix(9);
    const D3DXMATRIX before = out;
    float det = 5;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(out == before);
}

TEST(D3dxMatrix, RotationsTurnAxesCounterClockwise) {
    struct Case {
        D3DXMATRIX* (*build)(D3DXMATRIX*, float);
        D3DXVECTOR3 in, out;
    };
    const Case cases[] = {
        {D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        // A quarter turn takes y to z about X, z to x about Y and x to y about Z. kPi / 2 is
        // rounded, so its cosine is not exactly 0 and the comparison needs a tolerance.
        c.build(&m, kPi / 2);
        D3DXVECTOR3 r;
        D3DXVec3TransformNormal(&r, &c.in, &m);
        ExpectVecNear(r, c.out.x, c.out.y, c.out.z);
    }
}

TEST(D3dxMatrix, AxisRotationAgreesWithAxisBuildersAndNormalisesTheAxis) {
    const float angle = 0.83f;
    D3DXMATRIX ref, m;
    D3DXVECTOR3 x(3, 0, 0), y(0, 0.5f, 0), z(0, 0, 2);
    D3DXMatrixRotationAxis(&m, &x, angle);
    ExpectMatrixNear(m, *D3DXMatrixRotationX(&ref, angle));
    D3DXMatrixRotationAxis(&m, &y, angle);
    ExpectMatrixNear(m, *D3DXMatrixRotationY(&ref, angle));
    D3DXMatrixRotationAxis(&m, &z, angle);
    ExpectMatrixNear(m, *D3DXMatrixRotationZ(&ref, angle));
}

TEST(D3dxMatrix, YawPitchRollIsRollThenPitchThenYaw) {
    D3DXMATRIX m, rz, rx, ry, ref;
    // Arguments come as yaw, pitch, roll, about Y, X and Z, while the product runs Z, X, Y. The
    // quaternion builder takes the same argument order.
    D3DXMatrixRotationYawPitchRoll(&m, 0.4f, -0.9f, 1.3f);
    D3DXMatrixRotationZ(&rz, 1.3f);
    D3DXMatrixRotationX(&rx, -0.9f);
    D3DXMatrixRotationY(&ry, 0.4f);
    ref = ReferenceProduct(ReferenceProduct(rz, rx), ry);
    ExpectMatrixNear(m, ref);
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, 0.4f, -0.9f, 1.3f);
    ExpectMatrixNear(*D3DXMatrixRotationQuaternion(&ref, &q), m);
}

TEST(D3dxMatrix, ProjectionsMapTheirVolumeToClipSpace) {
    D3DXMATRIX p;
    // Half the field of view is 45 degrees with cotangent 1, giving _22 = 1 and _11 = 1 / 2 for
    // the aspect of 2. _34 = -1 makes w = -z, so the far point has w = 100 and lands at x = 2 *
    // 0.5 / 100 = 0.01 with depth 1.
    D3DXMatrixPerspectiveFovRH(&p, kPi / 2, 2.0f, 1.0f, 100.0f);
    EXPECT_FLOAT_EQ(p._11, 0.5f);
    EXPECT_FLOAT_EQ(p._22, 1.0f);
    EXPECT_EQ(p._34, -1.0f);
    EXPECT_EQ(p._44, 0.0f);
    D3DXVECTOR3 nearPt(0, 0, -1), farPt(2, 1, -100), r;
    D3DXVec3TransformCoord(&r, &nearPt, &p);
    EXPECT_NEAR(r.z, 0.0f, 1e-6f);
    D3DXVec3TransformCoord(&r, &farPt, &p);
    ExpectVecNear(r, 0.01f, 0.01f, 1.0f);

    D3DXMATRIX lh;
    D3DXMatrixPerspectiveFovLH(&lh, kPi / 2, 2.0f, 1.0f, 100.0f);
    D3DXVECTOR3 lhFar(0, 0, 100);
    D3DXVec3TransformCoord(&r, &lhFar, &lh);
    EXPECT_NEAR(r.z, 1.0f, 1e-6f);

    D3DXMATRIX oc;
    D3DXMatrixPerspectiveOffCenterRH(&oc, -1.0f, 1.0f, -0.5f, 0.5f, 0.5f, 100.0f);
    D3DXMatrixPerspectiveFovRH(&p, kPi / 2, 2.0f, 0.5f, 100.0f);
    ExpectMatrixNear(oc, p);

    D3DXMATRIX o;
    // Bottom 480 and top 0 make y grow downwards: (640, 480) goes to (1, -1) and (0, 0) to (-1,
    // 1).
    D3DXMatrixOrthoOffCenterRH(&o, 0, 640, 480, 0, 0, 10);
    D3DXVECTOR3 corner(640, 480, -10);
    D3DXVec3TransformCoord(&r, &corner, &o);
    ExpectVecNear(r, 1, -1, 1);
    D3DXMatrixOrthoOffCenterLH(&o, 0, 640, 480, 0, 0, 10);
    D3DXVECTOR3 lhCorner(0, 0, 10);
    D3DXVec3TransformCoord(&r, &lhCorner, &o);
    ExpectVecNear(r, -1, 1, 1);
    D3DXMatrixOrthoRH(&o, 4, 2, 1, 11);
    D3DXVECTOR3 edge(2, 1, -11);
    D3DXVec3TransformCoord(&r, &edge, &o);
    ExpectVecNear(r, 1, 1, 1);
}

TEST(D3dxMatrix, LookAtPutsTheEyeAtTheOriginFacingTheTarget) {
    // The target lies 10 units along -z from the eye, so it comes out at z = -10 in the
    // right-handed view and at z = 10 in the left-handed one.
    D3DXVECTOR3 eye(1, 2, 3), at(1, 2, -7), up(0, 1, 0), r;
    D3DXMATRIX v;
    D3DXMatrixLookAtRH(&v, &eye, &at, &up);
    ExpectVecNear(*D3DXVec3TransformCoord(&r, &eye, &v), 0, 0, 0);
    ExpectVecNear(*D3DXVec3TransformCoord(&r, &at, &v), 0, 0, -10);
    D3DXMatrixLookAtLH(&v, &eye, &at, &up);
    ExpectVecNear(*D3DXVec3TransformCoord(&r, &at, &v), 0, 0, 10);
}

TEST(D3dxVector, TransformsNormaliseAndPlanes) {
    D3DXMATRIX m(1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
    D3DXVECTOR3 v(1, 2, 3), r;
    // w = x * _14 + _44 = 2.
    ExpectVecNear(*D3DXVec3TransformCoord(&r, &v, &m), 2.5f, 3.5f, 4.5f);
    ExpectVecNear(*D3DXVec3TransformNormal(&r, &v, &m), 1, 2, 3);
    D3DXVECTOR4 r4;
    D3DXVec3Transform(&r4, &v, &m);
    EXPECT_FLOAT_EQ(r4.w, 2.0f);

    D3DXVECTOR3 zero(0, 0, 0);
    ExpectVecNear(*D3DXVec3Normalize(&r, &zero), 0, 0, 0);
    D3DXVECTOR3 v345(3, 0, 4);
    ExpectVecNear(*D3DXVec3Normalize(&r, &v345), 0.6f, 0, 0.8f);

    D3DXPLANE p;
    D3DXVECTOR3 point(0, 2, 0), normal(0, 4, 0);
    // d = -(normal . point) = -8 before normalising; dividing by the length 4 gives b = 1 and d =
    // -2. The dot product is then a true distance: 5 - 2 = 3.
    D3DXPlaneFromPointNormal(&p, &point, &normal);
    D3DXPlaneNormalize(&p, &p);
    EXPECT_FLOAT_EQ(p.b, 1.0f);
    EXPECT_FLOAT_EQ(p.d, -2.0f);
    D3DXVECTOR3 above(7, 5, 1);
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&p, &above), 3.0f);
    D3DXPLANE zp(0, 0, 0, 3);
    D3DXPlaneNormalize(&zp, &zp);
    EXPECT_EQ(zp.d, 0.0f);
}

TEST(D3dxQuaternion, MultiplyAppliesTheFirstOperandFirst) {
    D3DXQUATERNION a, b, ab;
    D3DXVECTOR3 ax(1, 2, 0.5f), bx(-1, 0.3f, 2);
    D3DXQuaternionRotationAxis(&a, &ax, 0.9f);
    D3DXQuaternionRotationAxis(&b, &bx, -1.7f);
    // D3DX multiplies quaternions in the reverse of the usual Hamilton order, so the result
    // matches the matrix product ma * mb.
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX ma, mb, mab;
    D3DXMatrixRotationQuaternion(&ma, &a);
    D3DXMatrixRotationQuaternion(&mb, &b);
    D3DXMatrixRotationQuaternion(&mab, &ab);
    ExpectMatrixNear(mab, ReferenceProduct(ma, mb));
    D3DXMATRIX axisM;
    D3DXMatrixRotationAxis(&axisM, &ax, 0.9f);
    ExpectMatrixNear(ma, axisM);
}

TEST(D3dxQuaternion, FromMatrixRoundTripsThroughEveryBranch) {
    // The cases make w, x, y and z the largest component in turn; the last has equal x, y and z
    // and a matrix trace of about -0.6.
    const struct {
        D3DXVECTOR3 axis;
        float angle;
    } cases[] = {{{0, 0, 1}, 0.3f}, {{1, 0, 0}, kPi}, {{0, 1, 0}, kPi * 0.95f}, {{0, 0, 1}, kPi}, {{1, 1, 1}, 2.5f}};
    for (const auto& c : cases) {
        D3DXQUATERNION q, back;
        D3DXQuaternionRotationAxis(&q, &c.axis, c.angle);
        D3DXMATRIX m, m2;
        D3DXMatrixRotationQuaternion(&m, &q);
        D3DXQuaternionRotationMatrix(&back, &m);
        // Matrices are compared because q and -q are the same rotation and either may come back.
        ExpectMatrixNear(*D3DXMatrixRotationQuaternion(&m2, &back), m);
    }
}

TEST(D3dxQuaternion, SlerpEndsShortArcAndMidpoint) {
    D3DXQUATERNION a, b, r;
    D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionIdentity(&a);
    D3DXQuaternionRotationAxis(&b, &z, kPi / 2);
    D3DXQuaternionSlerp(&r, &a, &b, 0.0f);
    EXPECT_NEAR(r.w, 1.0f, 1e-6f);
    D3DXQuaternionSlerp(&r, &a, &b, 1.0f);
    EXPECT_NEAR(r.z, b.z, 1e-6f);
    D3DXQuaternionSlerp(&r, &a, &b, 0.5f);
    // Halfway from 0 to 90 degrees is 45, and a quaternion holds the half angle: sin(22.5 degrees)
    // = 0.383.
    EXPECT_NEAR(r.z, std::sin(kPi / 8), 1e-6f);
    EXPECT_NEAR(D3DXQuaternionLength(&r), 1.0f, 1e-6f);
    // The negated target is the same rotation: the result stays on the short arc.
    D3DXQUATERNION nb = -b;
    // Along the long arc |z| would be about 0.924 and |w| 0.383, so the two checks tell the arcs
    // apart. fabs accepts both signs of the result.
    D3DXQuaternionSlerp(&r, &a, &nb, 0.5f);
    EXPECT_NEAR(std::fabs(r.z), std::sin(kPi / 8), 1e-6f);
    EXPECT_NEAR(std::fabs(r.w), std::cos(kPi / 8), 1e-6f);

    D3DXQUATERNION q(0, 0, 0, 0), n;
    D3DXQuaternionNormalize(&n, &q);
    EXPECT_EQ(n.w, 0.0f);
    D3DXQUATERNION inv;
    D3DXQuaternionInverse(&inv, &b);
    D3DXQuaternionMultiply(&r, &b, &inv);
    EXPECT_NEAR(r.w, 1.0f, 1e-6f);
}

}  // namespace
