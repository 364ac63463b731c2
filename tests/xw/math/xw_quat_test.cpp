/*
 * Checks quaternion building, products, inverse, logarithm, exponential and interpolation.
 * Rotations are compared through their matrices where the order of turns matters, which ties the
 * quaternion conventions to those of xwMatrixMultiply and the Euler builders. Since q and -q are
 * the same rotation, two comparisons are used: one by component, sign included, and one by the
 * absolute dot product. Degenerate input, such as a zero quaternion or a w just above 1, has its
 * own cases with exact expected results.
 */
#include "xw/math/xw_quat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3d9/d3dx_math.h"
#include "xw/math/xw_matrix.h"

namespace {

// Compares sign as well, so q and -q fail here; use ExpectSameRotation where the sign may differ.
void ExpectQuatNear(const XwQuaternion& a, const XwQuaternion& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

void ExpectMatrixNear(const XwMatrix& a, const XwMatrix& b, float tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

XwQuaternion Axis(float x, float y, float z, int32_t angle) {
    XwQuaternion q;
    xwQuatFromAxisAngle(&q, x, y, z, angle);
    return q;
}

// Same rotation up to sign.
void ExpectSameRotation(const XwQuaternion& a, const XwQuaternion& b, float tol = 1e-5f) {
    // For unit quaternions the dot product is the cosine of half the angle between them. It is
    // flat near 1, so this check is looser than it looks: a tolerance of 1e-5 still accepts about
    // 0.009 radians.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(d), 1.0f, tol);
}

TEST(XwQuat, EulerOfZeroIsExactlyIdentity) {
    // Starting from 5 shows that all four components are written.
    XwQuaternion q = {5, 5, 5, 5};
    xwQuatFromEuler(&q, 0, 0, 0);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
}

// Each quaternion builder is paired with the matrix builder of the same order and given the same
// x, y, z angles, so a changed order in either one breaks the match.
TEST(XwQuat, EulerOrdersMatchTheMatrixOrders) {
    using FromEuler = XwQuaternion* (*)(XwQuaternion*, int32_t, int32_t, int32_t);
    using Build = void (*)(XwMatrix*, int32_t, int32_t, int32_t);
    const struct {
        FromEuler quat;
        Build matrix;
    } cases[] = {{xwQuatFromEuler, xwMatrixRotateZYX},
                 {xwQuatFromEulerYZX, xwMatrixRotateYZX},
                 {xwQuatFromEulerYXZ, xwMatrixRotateYXZ}};
    for (const auto& c : cases) {
        XwQuaternion q;
        XwMatrix fromQuat, ref;
        c.quat(&q, 5000, -11000, 20000);
        xwMatrixRotationQuaternion(&fromQuat, &q);
        c.matrix(&ref, 5000, -11000, 20000);
        ExpectMatrixNear(fromQuat, ref, 5e-5f);
    }
}

TEST(XwQuat, AxisAngleNormalisesTheAxisAndHalvesByShift) {
    // Half of 16384 is 8192, an exact table entry, so the sine and cosine are both 0.707107 and
    // need no tolerance. The axis of length 10 must not affect them.
    XwQuaternion q = Axis(0, 0, 10, 16384);
    ExpectQuatNear(q, {0, 0, 0.707107f, 0.707107f}, 0.0f);
    // 3 >> 1 = 1: the lowest bit is dropped.
    XwQuaternion odd = Axis(1, 0, 0, 3), one = Axis(1, 0, 0, 2);
    ExpectQuatNear(odd, one, 0.0f);
    // A zero axis cannot be normalised; the vector part has to come out as zeros and not NaN.
    XwQuaternion zero = Axis(0, 0, 0, 16384);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

TEST(XwQuat, MultiplyIsTheHamiltonProductPQ) {
    XwQuaternion p = {0.1f, 0.7f, -0.2f, 0.5f}, q = {-0.4f, 0.3f, 0.8f, 0.2f}, r;
    xwQuatMultiply(&r, &p, &q);
    // i*j = k style reference in double.
    double x = double{p.w} * q.x + double{p.x} * q.w + double{p.y} * q.z - double{p.z} * q.y;
    double y = double{p.w} * q.y - double{p.x} * q.z + double{p.y} * q.w + double{p.z} * q.x;
    double z = double{p.w} * q.z + double{p.x} * q.y - double{p.y} * q.x + double{p.z} * q.w;
    double w = double{p.w} * q.w - double{p.x} * q.x - double{p.y} * q.y - double{p.z} * q.z;
    ExpectQuatNear(r, {float(x), float(y), float(z), float(w)}, 1e-6f);
    // D3DX multiplies the other way round.
    D3DXQUATERNION dp(p.x, p.y, p.z, p.w), dq(q.x, q.y, q.z, q.w), dr;
    D3DXQuaternionMultiply(&dr, &dq, &dp);
    ExpectQuatNear(r, {dr.x, dr.y, dr.z, dr.w}, 1e-6f);
    // The product's matrix applies q first.
    XwMatrix mp, mq, mr, ref;
    XwQuaternion a = Axis(1, 2, 3, 7000), b = Axis(-2, 0.5f, 1, -15000), ab;
    xwQuatMultiply(&ab, &a, &b);
    xwMatrixRotationQuaternion(&mp, &a);
    xwMatrixRotationQuaternion(&mq, &b);
    xwMatrixRotationQuaternion(&mr, &ab);
    // The matrices are multiplied in the same order as the quaternions, so the two kinds of
    // product can be exchanged freely.
    xwMatrixMultiply(&ref, &mp, &mq);
    ExpectMatrixNear(mr, ref, 1e-5f);
}

TEST(XwQuat, FromMatrixCoversEveryBranch) {
    // The trace of a rotation is 1 + 2 cos(angle): about 2.3 for the first case and -1 for the
    // half turns. With a negative trace the largest diagonal element decides, and the cases make
    // x, y and z the largest in turn.
    const XwQuaternion cases[] = {Axis(1, 1, 0, 9000), Axis(1, 0, 0, 32768), Axis(0, 1, 0, 32768),
                                  Axis(0, 0, 1, 32768), Axis(0.2f, 1, 0.1f, 30000), Axis(0.1f, 0.2f, 1, 31000)};
    for (const XwQuaternion& q : cases) {
        XwMatrix m;
        xwMatrixRotationQuaternion(&m, &q);
        XwQuaternion back;
        xwQuatFromMatrix(&back, &m);
        // A matrix does not record the quaternion's sign, so the result may come back as -q.
        ExpectSameRotation(back, q, 2e-5f);
    }
}

// A zero quaternion has no inverse or direction: both calls return 0 and write zeros over the old
// output.
TEST(XwQuat, InverseNormalizeOfZero) {
    XwQuaternion zero = {0, 0, 0, 0}, out = {1, 1, 1, 1};
    EXPECT_EQ(xwQuatInverse(&out, &zero), 0);
    ExpectQuatNear(out, zero, 0.0f);
    out = {1, 1, 1, 1};
    EXPECT_EQ(xwQuatNormalize(&out, &zero), 0);
    ExpectQuatNear(out, zero, 0.0f);

    // The squared length is 4.21, so the conjugate alone would give a product with w = 4.21;
    // reaching 1 requires dividing by that squared length.
    XwQuaternion q = {0.2f, -0.4f, 0.1f, 2.0f}, inv, prod;
    EXPECT_EQ(xwQuatInverse(&inv, &q), 1);
    xwQuatMultiply(&prod, &q, &inv);
    ExpectQuatNear(prod, {0, 0, 0, 1}, 1e-6f);
    EXPECT_EQ(xwQuatNormalize(&q, &q), 1);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
}

TEST(XwQuat, ExpInvertsLog) {
    // The half angles stay below a quarter turn, so w is positive and the exponential must restore
    // the same signs, not just the same rotation.
    for (const XwQuaternion& q : {Axis(1, 0, 0, 4000), Axis(1, 2, -1, 20000), Axis(0, 0, 1, -30000)}) {
        XwQuaternion l, e;
        xwQuatLog(&l, &q);
        EXPECT_EQ(l.w, 0.0f);
        xwQuatExp(&e, &l);
        ExpectQuatNear(e, q, 2e-4f);
    }
    // The identity, and a w a rounding step above 1, have a zero logarithm.
    for (float w : {1.0f, 1.0000001f}) {
        // The arc cosine of a value above 1 is NaN, so a w that rounding has pushed past 1 must be
        // handled before that.
        XwQuaternion q = {0, 0, 0, w}, l = {9, 9, 9, 9};
        xwQuatLog(&l, &q);
        ExpectQuatNear(l, {0, 0, 0, 0}, 0.0f);
    }
    XwQuaternion pure = {0, 0, 0, 0}, e;
    // The length of a zero vector part is 0, so dividing its sine by it would give NaN; the result
    // must be exactly the identity.
    xwQuatExp(&e, &pure);
    ExpectQuatNear(e, {0, 0, 0, 1}, 0.0f);
}

TEST(XwQuat, InterpolationsEndsAndShortArc) {
    const XwQuaternion a = Axis(0, 1, 0, 3000), b = Axis(1, 1, 0, 20000);
    const XwQuaternion nb = {-b.x, -b.y, -b.z, -b.w};
    XwQuaternion r;
    xwQuatSlerp(&r, &a, &b, 0.0f);
    ExpectQuatNear(r, a, 1e-6f);
    xwQuatSlerp(&r, &a, &b, 1.0f);
    ExpectQuatNear(r, b, 1e-5f);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        XwQuaternion q = Axis(1, 2, 3, 9000);
        XwQuaternion nq = {-q.x, -q.y, -q.z, -q.w};
        // q and -q are the same rotation, so blending them must stay there for any t; without a
        // sign flip the midpoint would collapse to zero.
        xwQuatSlerp(&r, &q, &nq, t);
        ExpectSameRotation(r, q, 1e-6f);
    }
    // Midway along the short arc whichever sign the target has.
    XwQuaternion m1, m2;
    xwQuatSlerp(&m1, &a, &b, 0.5f);
    xwQuatSlerp(&m2, &a, &nb, 0.5f);
    ExpectSameRotation(m1, m2, 1e-6f);
    XwQuaternion exact;
    xwQuatSlerpExact(&exact, &a, &b, 0.5f);
    ExpectQuatNear(exact, m1, 2e-3f);
    // The normalised linear blend meets the spherical one only at the ends and the middle, so t =
    // 0.5 is the place to compare them.
    EXPECT_EQ(xwQuatNlerp(&r, &a, &nb, 0.5f), 1);
    ExpectSameRotation(r, m1, 1e-5f);

    // Near-identical quaternions blend linearly.
    XwQuaternion c = {0, 0, 0.001f, 0.9999995f};
    XwQuaternion id = {0, 0, 0, 1};
    // The dot product is 0.9999995, where dividing by the sine of the angle would lose precision.
    // The weights are plainly 0.75 and 0.25, and the result is not normalised again.
    xwQuatSlerp(&r, &id, &c, 0.25f);
    EXPECT_EQ(r.z, c.z * 0.25f);
    EXPECT_EQ(r.w, 1.0f * 0.75f + c.w * 0.25f);
}

TEST(XwQuat, SquadHitsItsEndsAndControlOfAStillKeyIsTheKey) {
    XwQuaternion q = Axis(1, 0, 1, 12000), ctrl;
    xwQuatSquadControl(&ctrl, &q, &q, &q);
    ExpectSameRotation(ctrl, q, 1e-5f);
    XwQuaternion a = Axis(0, 1, 0, 1000), b = Axis(0, 1, 0, 9000), s1 = Axis(0, 1, 0, 3000),
                 s2 = Axis(0, 1, 0, 7000), r;
    // At t = 0 and t = 1 the curve passes through a and b whatever the inner control points are.
    xwQuatSquad(&r, &a, &s1, &s2, &b, 0.0f);
    ExpectQuatNear(r, a, 1e-6f);
    xwQuatSquad(&r, &a, &s1, &s2, &b, 1.0f);
    ExpectQuatNear(r, b, 1e-5f);
}

}  // namespace
