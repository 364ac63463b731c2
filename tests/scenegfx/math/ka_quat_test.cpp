/*
 * Checks the quaternion routines against the xw and D3DX versions, and against the matrix routines
 * by turning quaternions into matrices. FromAxis builds most of the rotations, with angles in the
 * same integer units as the matrix code. Multiplication order is settled first, and later tests
 * use KaQuatMultiply and KaQuatToMatrix as tools. Degenerate input is covered too: zero
 * quaternions, a zero axis and opposite vectors.
 */
#include "scenegfx/math/ka_quat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "xw/math/xw_quat.h"

namespace {

void ExpectQuatNear(const KaQuaternion& a, const KaQuaternion& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

void ExpectMatrixNear(const KaMatrix& a, const KaMatrix& b, float tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// The axis need not have unit length; callers pass (1, 2, 3) and (0, 0, 2).
KaQuaternion FromAxis(float x, float y, float z, int32_t angle) {
    KaVector axis = {x, y, z, 0};
    KaQuaternion q;
    KaQuatFromAxisAngle(&q, &axis, angle);
    return q;
}

TEST(KaQuat, MultiplyIsBTimesA) {
    // The first pair is not of unit length (squared lengths 0.79 and 0.93), so it compares the
    // plain product and would expose any hidden normalising.
    const KaQuaternion pairs[][2] = {{{0.1f, 0.7f, -0.2f, 0.5f}, {-0.4f, 0.3f, 0.8f, 0.2f}},
                                     {FromAxis(1, 0, 0, 9000), FromAxis(0, 0, 1, -4000)}};
    for (const auto& p : pairs) {
        KaQuaternion r;
        KaQuatMultiply(&r, &p[0], &p[1]);
        XwQuaternion a = {p[0].x, p[0].y, p[0].z, p[0].w}, b = {p[1].x, p[1].y, p[1].z, p[1].w}, ba;
        xwQuatMultiply(&ba, &b, &a);
        ExpectQuatNear(r, {ba.x, ba.y, ba.z, ba.w}, 0.0f);
        D3DXQUATERNION da(a.x, a.y, a.z, a.w), db(b.x, b.y, b.z, b.w), dr;
        // D3DX takes its operands in the same order as KaQuatMultiply, whereas the xw call needs
        // them swapped.
        D3DXQuaternionMultiply(&dr, &da, &db);
        ExpectQuatNear(r, {dr.x, dr.y, dr.z, dr.w}, 1e-7f);
    }
    // a's rotation first, in row-vector matrices: M(r) = M(a) x M(b).
    KaQuaternion a = FromAxis(1, 2, 3, 7000), b = FromAxis(0, 1, 0, 12000), r;
    KaQuatMultiply(&r, &a, &b);
    KaMatrix ma, mb, mr, ref;
    KaQuatToMatrix(&ma, &a);
    KaQuatToMatrix(&mb, &b);
    KaQuatToMatrix(&mr, &r);
    KaMatrixMultiplyAffine(&ref, &ma, &mb);
    ExpectMatrixNear(mr, ref, 1e-6f);
}

TEST(KaQuat, RotationFormsMatchTheMatrixRotations) {
    // All three angles are even, so halving them for the quaternion loses no unit against the
    // matrix form.
    const int32_t x = 4000, y = -6000, z = 11000;
    KaMatrix id, ref, fromQuat;
    KaMatrixIdentity(&id);
    KaQuaternion q;
    KaQuatFromRotationXYZ(&q, x, y, z);
    KaQuatToMatrix(&fromQuat, &q);
    KaMatrixRotateXYZAng(&ref, &id, x, y, z);
    ExpectMatrixNear(fromQuat, ref, 2e-5f);
    KaQuatFromRotationZXY(&q, x, y, z);
    KaQuatToMatrix(&fromQuat, &q);
    KaMatrixRotateZXYAng(&ref, &id, x, y, z);
    ExpectMatrixNear(fromQuat, ref, 2e-5f);
    // The 7 in pad must have no effect on the quaternion.
    KaRotation rot = {x, y, z, 7};
    KaQuaternion viaRecord;
    KaQuatFromRotationZXY(&viaRecord, &rot);
    ExpectQuatNear(viaRecord, q, 0.0f);
}

TEST(KaQuat, EulerRadianFormsQuantiseTheHalfAngles) {
    const KaVector r = {0.3f, -1.2f, 2.0f, 0};
    KaQuaternion q, ref;
    KaQuatFromEulerXYZ(&q, &r);
    // The half angle is what gets rounded to whole units, so the reference doubles it and the
    // integer halving restores it. For r.z the half is 1 radian, 10430 units; 20860 goes in and
    // 10430 comes back.
    KaQuatFromRotationXYZ(&ref, 2 * KaMathRadToAng(r.x * 0.5f), 2 * KaMathRadToAng(r.y * 0.5f),
                          2 * KaMathRadToAng(r.z * 0.5f));
    ExpectQuatNear(q, ref, 0.0f);
    // The 42 marks w, which this form must leave alone.
    KaQuaternion part = {0, 0, 0, 42};
    KaQuatFromEulerVectorPart(&part, &r);
    ExpectQuatNear(part, {q.x, q.y, q.z, 42}, 1e-4f);
    EXPECT_EQ(part.w, 42.0f);
}

TEST(KaQuat, AxisAngleDropsTheLowestBitAndSurvivesAZeroAxis) {
    // 16385 / 2 and 16384 / 2 are both 8192 in integers, so the two quaternions match exactly once
    // the axis of length 2 is normalised.
    KaQuaternion odd = FromAxis(0, 0, 2, 16385), even = FromAxis(0, 0, 1, 16384);
    ExpectQuatNear(odd, even, 0.0f);
    EXPECT_NEAR(even.z, std::sqrt(0.5f), 1e-6f);
    // A zero axis must not lead to a division by zero. The vector part stays 0 while w is still
    // the cosine of 45 degrees, so the result is not a unit quaternion.
    KaQuaternion zero = FromAxis(0, 0, 0, 16384);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    EXPECT_NEAR(zero.w, std::sqrt(0.5f), 1e-6f);
}

TEST(KaQuat, FromVectorsTurnsAOntoB) {
    // The last two pairs are exact opposites, whose cross product is zero, so an axis has to be
    // chosen. Having both Y and X here means that a fallback fixed on either one would fail. Many
    // axes are valid, so the test checks the turned vector and not the quaternion.
    const KaVector cases[][2] = {{{1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 0, 1, 0}, {0.6f, 0, 0.8f, 0}},
                                 {{0, 1, 0, 0}, {0, -1, 0, 0}}, {{1, 0, 0, 0}, {-1, 0, 0, 0}}};
    for (const auto& c : cases) {
        KaQuaternion q;
        KaQuatFromVectors(&q, &c[0], &c[1]);
        EXPECT_NEAR(KaQuatLength(&q), 1.0f, 1e-6f);
        KaVector r;
        KaQuatRotateVector(&r, &q, &c[0]);
        EXPECT_NEAR(r.x, c[1].x, 1e-5f);
        EXPECT_NEAR(r.y, c[1].y, 1e-5f);
        EXPECT_NEAR(r.z, c[1].z, 1e-5f);
        EXPECT_EQ(r.w, 1.0f);
    }
}

TEST(KaQuat, InverseNormalizeLerpSlerp) {
    // out starts at ones to show that the zero case writes zeros as well as returning 0.
    KaQuaternion zero = {0, 0, 0, 0}, out = {1, 1, 1, 1};
    EXPECT_EQ(KaQuatInverse(&out, &zero), 0);
    ExpectQuatNear(out, zero, 0.0f);
    out = {1, 1, 1, 1};
    EXPECT_EQ(KaQuatNormalize(&out, &zero), 0);
    ExpectQuatNear(out, zero, 0.0f);
    // The squared length is 25, so the inverse is (0, 0, -0.12, 0.16) and the product's w is 0.36
    // + 0.64 = 1. The conjugate skips that division and gives z = -3.
    KaQuaternion q = {0, 0, 3, 4}, inv, prod;
    EXPECT_EQ(KaQuatInverse(&inv, &q), 1);
    KaQuatMultiply(&prod, &q, &inv);
    ExpectQuatNear(prod, {0, 0, 0, 1}, 1e-6f);
    KaQuatConjugate(&inv, &q);
    EXPECT_EQ(inv.z, -3.0f);
    EXPECT_EQ(KaQuatNormalize(&q, &q), 1);
    ExpectQuatNear(q, {0, 0, 0.6f, 0.8f}, 1e-6f);

    KaQuaternion a = {0, 0, 0, 1}, b = FromAxis(0, 1, 0, 16384), r;
    // The straight midpoint of these two has length of about 0.924, so a length of 1 shows that
    // the blend is renormalised.
    KaQuatLerp(&r, &a, &b, 0.5f);
    EXPECT_NEAR(KaQuatLength(&r), 1.0f, 1e-6f);
    KaQuatSlerp(&r, &a, &b, 1.0f);
    ExpectQuatNear(r, b, 1e-5f);
}

TEST(KaQuat, MatrixMultiplyQuatNormalisesAndEulerRoundTrips) {
    KaMatrix m, viaUnit, viaScaled;
    KaMatrixIdentity(&m);
    m.m[12] = 5;
    KaQuaternion unit = FromAxis(1, 1, 0, 9000), scaled = {unit.x * 3, unit.y * 3, unit.z * 3, unit.w * 3};
    KaMatrixMultiplyQuat(&viaUnit, &m, &unit);
    KaMatrixMultiplyQuat(&viaScaled, &m, &scaled);
    ExpectMatrixNear(viaScaled, viaUnit, 1e-6f);
    // m applies first: the translation is turned too.
    KaMatrix rot, ref;
    KaQuatToMatrix(&rot, &unit);
    KaMatrixMultiplyAffine(&ref, &m, &rot);
    ExpectMatrixNear(viaUnit, ref, 1e-6f);
    // The axis (1, 1, 0) is not parallel to X, so turning the translation (5, 0, 0) must change
    // its x; this rules out both matrices wrongly keeping it.
    EXPECT_NE(viaUnit.m[12], 5.0f);

    const int32_t angles[][3] = {{1000, 2000, 3000}, {-9000, 4000, 20000}};
    for (const auto& a : angles) {
        KaQuaternion q;
        // pad starts at 9 to show that the conversion writes 0 into it.
        KaRotation r = {0, 0, 0, 9};
        KaQuatFromRotationXYZ(&q, a[0], a[1], a[2]);
        KaQuatToRotationXYZ(&r, &q);
        EXPECT_LE(std::abs(r.x - a[0]), 3);
        EXPECT_LE(std::abs(r.y - a[1]), 3);
        EXPECT_LE(std::abs(r.z - a[2]), 3);
        EXPECT_EQ(r.pad, 0);
        KaQuatFromRotationZXY(&q, a[0], a[1], a[2]);
        KaQuatToRotationZXY(&r, &q);
        EXPECT_LE(std::abs(r.x - a[0]), 3);
        EXPECT_LE(std::abs(r.y - a[1]), 3);
        EXPECT_LE(std::abs(r.z - a[2]), 3);
    }
    KaMatrix rm;
    KaQuatToMatrix(&rm, &unit);
    KaQuaternion back;
    KaQuatFromMatrix(&back, &rm);
    // q and -q stand for the same rotation, so the extracted sign is free and only the size of the
    // dot product counts.
    EXPECT_NEAR(std::fabs(KaQuatDot(&back, &unit)), 1.0f, 1e-5f);
}

}  // namespace
