// Clamp, Hermite blend, slerp, the matrix-quaternion-Euler conversions and the basis setters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemy/troop/geometry_helpers.h"

namespace {

// Half of this float is the same value as 1.5707964f, which is what lets the gimbal test compare
// pitch without a tolerance.
constexpr float kPi = 3.14159265f;

// Roll, then pitch, then yaw; rows scaled by (sx, sy, sz); translation kept.
D3DXMATRIX RollPitchYaw(float pitch, float yaw, float roll, float sx = 1.0f, float sy = 1.0f,
                        float sz = 1.0f) {
    D3DXMATRIX m;
    // D3DX takes yaw first, while this helper takes pitch first, so the arguments change places
    // here.
    D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
    const float scale[3] = {sx, sy, sz};
    // Scaling each row by its own factor sets that row's length to sx, sy or sz. The translation
    // is written afterwards so that no factor touches it.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) m.m[row][col] *= scale[row];
    }
    m._41 = 5.0f;
    m._42 = 6.0f;
    m._43 = 7.0f;
    return m;
}

// Each pitch stays inside (-pi/2, pi/2). Beyond that range another triple describes the same
// rotation, so the angles read back could not be compared with the ones put in.
TEST(MatrixGetYawPitchRoll, InvertsRollPitchYawRotations) {
    struct Case {
        float pitch, yaw, roll, sx, sy, sz;
    };
    // The scaled rows show that lengths are divided out. With pitch 0.25 and a third row scaled by
    // 4, the stored m21 is -4 sin(0.25), about -0.99, which still stays clear of the gimbal branch
    // at 1.
    const Case cases[] = {
        // Yaw just below pi: the range is (-pi, pi].
        {0.0f, 0.0f, 0.0f, 1, 1, 1},         {0.5f, 0.0f, 0.0f, 1, 1, 1},
        {0.0f, 1.2f, 0.0f, 1, 1, 1},         {0.0f, 0.0f, -2.0f, 1, 1, 1},
        {-1.1f, 2.9f, 0.7f, 1, 1, 1},        {1.4f, -3.0f, -1.5f, 1, 1, 1},
        {0.3f, 3.1415925f, 0.2f, 1, 1, 1},   {0.25f, -0.75f, 1.25f, 2, 3, 4},
        {-0.6f, 2.0f, -2.5f, 0.5f, 8, 0.5f},
    };
    for (const Case& c : cases) {
        const D3DXMATRIX m = RollPitchYaw(c.pitch, c.yaw, c.roll, c.sx, c.sy, c.sz);
        D3DXVECTOR3 e;
        EXPECT_EQ(MatrixGetYawPitchRoll(&e, &m), &e);
        const std::string label = std::to_string(c.pitch) + " " + std::to_string(c.yaw) + " " +
                                  std::to_string(c.roll) + " scale " + std::to_string(c.sx);
        EXPECT_NEAR(e.x, c.pitch, 2e-5f) << label;
        EXPECT_NEAR(e.y, c.yaw, 2e-5f) << label;
        EXPECT_NEAR(e.z, c.roll, 2e-5f) << label;
    }
}

TEST(MatrixGetYawPitchRoll, GimbalCasesFoldYawIntoRoll) {
    struct Case {
        float pitch, storedM21, yaw, roll, wantX, wantZ;
    };
    // The stored m21 is set to exactly -1 or +1: pitch +pi/2 gives roll - yaw, pitch -pi/2 roll + yaw.
    const Case cases[] = {
        {kPi / 2, -1.0f, 0.4f, 1.0f, 1.5707964f, 1.0f - 0.4f},
        {-kPi / 2, 1.0f, 0.4f, 1.0f, -1.5707964f, 1.0f + 0.4f},
        {kPi / 2, -1.0f, -1.3f, 0.2f, 1.5707964f, 0.2f + 1.3f},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m = RollPitchYaw(c.pitch, c.yaw, c.roll);
        // Written by hand because a sine computed from a rounded angle may miss 1 by a rounding
        // step and take the ordinary branch.
        m._32 = c.storedM21;
        D3DXVECTOR3 e;
        MatrixGetYawPitchRoll(&e, &m);
        // Pitch and yaw are fixed values in this branch and are compared exactly. Roll still comes
        // from rounded matrix elements, so it gets a tolerance.
        EXPECT_EQ(e.x, c.wantX);
        EXPECT_EQ(e.y, 0.0f);
        EXPECT_NEAR(e.z, c.wantZ, 2e-5f);
    }
}

TEST(MatrixGetYawPitchRoll, ScaledThirdRowIsTestedByItsStoredElement) {
    // Pitch -0.6 with the third row doubled: m21 = 2 sin(0.6) > 1 takes the gimbal branch.
    const D3DXMATRIX m = RollPitchYaw(-0.6f, 0.0f, 0.3f, 1.0f, 1.0f, 2.0f);
    // Guards the premise: 2 sin(0.6) is about 1.13. Below 1 the ordinary branch would run, and the
    // checks that follow would be about something else.
    ASSERT_GE(m._32, 1.0f);
    D3DXVECTOR3 e;
    MatrixGetYawPitchRoll(&e, &m);
    EXPECT_EQ(e.x, -1.5707964f);
    EXPECT_EQ(e.y, 0.0f);
}

// Compares component by component, so q and -q count as different and the caller must settle the
// sign first. A tolerance of 0 demands exact equality.
void ExpectQuat(const D3DXQUATERNION& q, float x, float y, float z, float w, float tol,
                const std::string& label) {
    EXPECT_NEAR(q.x, x, tol) << label;
    EXPECT_NEAR(q.y, y, tol) << label;
    EXPECT_NEAR(q.z, z, tol) << label;
    EXPECT_NEAR(q.w, w, tol) << label;
}

// Sums all four elements of a zero-based row, the same measure the rotation setters use. With a
// zero fourth element it equals the usual three-element length.
float RowLength(const D3DXMATRIX& m, int row) {
    const float* r = m.m[row];
    return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
}

// The two bounds may come in either order: 5 within 10..0 and within 0..10 both give 5. Equal
// bounds force that one value, so 3 and 1 within 2..2 both give 2.
TEST(ClampFloat, EitherBoundOrder) {
    struct Case {
        float v, a, b, want;
    };
    const Case cases[] = {
        {5, 10, 0, 5},   {-1, 10, 0, 0}, {11, 10, 0, 10}, {5, 0, 10, 5},         {-1, 0, 10, 0},
        {11, 0, 10, 10}, {3, 2, 2, 2},   {1, 2, 2, 2},    {-0.5f, -1, 1, -0.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampFloat(c.v, c.a, c.b), c.want) << c.v << " in " << c.a << ".." << c.b;
}

TEST(HermiteInterpolate, EndPointsWhateverTheTangentsAndMidpoint) {
    // The tangents are large on purpose: at s = 0 and s = 1 their weights must be exactly zero,
    // and even a small leftover weight would show in the exact comparisons.
    const D3DXVECTOR3 p0(1, 2, 3), t0(40, -7, 9), p1(-4, 5, 6), t1(-3, 80, 2);
    D3DXVECTOR3 out;
    EXPECT_EQ(HermiteInterpolate(&out, &p0, &t0, &p1, &t1, 0.0f), &out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
    HermiteInterpolate(&out, &p0, &t0, &p1, &t1, 1.0f);
    EXPECT_EQ(out.x, -4.0f);
    EXPECT_EQ(out.y, 5.0f);
    EXPECT_EQ(out.z, 6.0f);
    // s = 0.5: h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125.
    HermiteInterpolate(&out, &p0, &t0, &p1, &t1, 0.5f);
    // Worked through, x is -1.5 + 5.375 = 3.875, and y on the next line is 3.5 - 10.875 = -7.375.
    EXPECT_FLOAT_EQ(out.x, 0.5f * (1 - 4) + 0.125f * (40 + 3));
    EXPECT_FLOAT_EQ(out.y, 0.5f * (2 + 5) + 0.125f * (-7 - 80));
    // Not clamped: s = 2 leaves the segment.
    HermiteInterpolate(&out, &p0, &t0, &p1, &t1, 2.0f);
    // At s = 2 the weights are h00 = 5, h10 = 2, h01 = -4 and h11 = 4, so z is 15 + 18 - 24 + 8 =
    // 17.
    EXPECT_FLOAT_EQ(out.z, 3 * 5 + 9 * 2 + 6 * -4 + 2 * 4);
}

// Slerp divides by the sine of the angle between its inputs. That sine vanishes for parallel or
// opposite inputs, and a zero quaternion has no angle at all, so in these cases the first input
// must come back whatever t is.
TEST(QuaternionSlerp, DegenerateInputsReturnQ0) {
    const D3DXQUATERNION q(0.1f, 0.7f, -0.1f, 0.7f);
    const D3DXQUATERNION neg(-q.x, -q.y, -q.z, -q.w);
    const D3DXQUATERNION zero(0, 0, 0, 0);
    const D3DXQUATERNION scaled(0.2f, 1.4f, -0.2f, 1.4f);
    struct Case {
        const char* label;
        D3DXQUATERNION a, b;
    };
    const Case cases[] = {
        {"itself", q, q},
        {"negation", q, neg},
        {"zero second", q, zero},
        {"zero first", zero, q},
        {"same direction, longer", q, scaled},
    };
    for (const Case& c : cases) {
        // Filled with 9s so that an output left unwritten fails the comparison.
        D3DXQUATERNION out(9, 9, 9, 9);
        EXPECT_EQ(QuaternionSlerp(&out, &c.a, &c.b, 0.3f), &out);
        // Tolerance 0: the first input must come back unchanged, neither normalised nor blended.
        // For "zero first" that means the zero quaternion itself.
        ExpectQuat(out, c.a.x, c.a.y, c.a.z, c.a.w, 0.0f, c.label);
    }
}

TEST(QuaternionSlerp, HalfWayToAQuarterTurnTakesTheShorterArc) {
    const float h = std::sqrt(0.5f);
    const D3DXQUATERNION identity(0, 0, 0, 1);
    const D3DXQUATERNION quarterY(0, h, 0, h);
    const D3DXQUATERNION negated(0, -h, 0, -h);
    // A quaternion holds half the turn. Half of 90 degrees is 45, so the expected parts are the
    // sine and cosine of 22.5 degrees, about 0.383 and 0.924.
    const float c8 = std::cos(kPi / 8), s8 = std::sin(kPi / 8);
    D3DXQUATERNION out;
    QuaternionSlerp(&out, &identity, &quarterY, 0.5f);
    ExpectQuat(out, 0, s8, 0, c8, 1e-6f, "quarter");
    // The negated input is the same rotation, but its dot product with the identity is negative.
    // Without a sign flip the blend would go the long way round.
    QuaternionSlerp(&out, &identity, &negated, 0.5f);
    ExpectQuat(out, 0, s8, 0, c8, 1e-6f, "negated quarter");
    // Lengths are carried: a doubled q0 gives a longer result at t = 0.
    const D3DXQUATERNION doubled(0, 0, 0, 2);
    QuaternionSlerp(&out, &doubled, &quarterY, 0.0f);
    ExpectQuat(out, 0, 0, 0, 2, 1e-6f, "doubled");
}

// Puts a 3x3 basis into the upper left of an identity matrix, scaling its rows alike and leaving
// the translation at zero.
D3DXMATRIX FromBasis(const RotationMatrix& r, float scale) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = r.m[i][j] * scale;
    return m;
}

// The identity and the quarter turns have a positive trace. Each half turn has trace -1, so the
// largest diagonal element decides and the three axes reach the x, y and z cases. The scales must
// not alter the result.
TEST(MatrixGetRotationQuaternion, TraceCasesTiesAndScale) {
    const float h = std::sqrt(0.5f);
    RotationMatrix r;
    struct Case {
        const char* label;
        D3DXMATRIX m;
        D3DXQUATERNION want;
    };
    RotationMatrix rz90, ry90, rx90;
    Matrix3RotationZ(kPi / 2, &rz90);
    Matrix3RotationY(kPi / 2, &ry90);
    Matrix3RotationX(kPi / 2, &rx90);
    RotationMatrixIdentity(&r);
    // Braced initialisers run in order and FromBasis returns a copy. The identity rows therefore
    // read r before the half turns overwrite it one after another; moving an identity row below
    // them would change its matrix.
    const Case cases[] = {
        {"identity", FromBasis(r, 1), {0, 0, 0, 1}},
        {"identity scaled by 3", FromBasis(r, 3), {0, 0, 0, 1}},
        {"half turn about x", FromBasis(*Matrix3RotationX(kPi, &r), 1), {1, 0, 0, 0}},
        {"half turn about y", FromBasis(*Matrix3RotationY(kPi, &r), 1), {0, 1, 0, 0}},
        {"half turn about z", FromBasis(*Matrix3RotationZ(kPi, &r), 2.5f), {0, 0, 1, 0}},
        {"quarter about z scaled", FromBasis(rz90, 4), {0, 0, h, h}},
        {"quarter about y", FromBasis(ry90, 1), {0, h, 0, h}},
        {"quarter about x", FromBasis(rx90, 0.5f), {h, 0, 0, h}},
    };
    for (const Case& c : cases) {
        D3DXQUATERNION q;
        EXPECT_EQ(MatrixGetRotationQuaternion(&c.m, &q), &q);
        // q and -q are the same rotation.
        const float sign = QuaternionDot(&q, &c.want) < 0 ? -1.0f : 1.0f;
        ExpectQuat(q, sign * c.want.x, sign * c.want.y, sign * c.want.z, sign * c.want.w, 2e-6f, c.label);
    }
}

TEST(MatrixGetRotationQuaternion, ExactTiesGoToTheEarlierCase) {
    // A half turn about (1, 1, 0): trace -1 and r00 == r11 == 0 > r22, the x case.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // The elements are typed in because a matrix built from sines and cosines would carry rounding
    // errors, and the diagonal would no longer tie exactly.
    m._11 = 0.0f;
    m._12 = 1.0f;
    m._21 = 1.0f;
    m._22 = 0.0f;
    m._33 = -1.0f;
    D3DXQUATERNION q;
    MatrixGetRotationQuaternion(&m, &q);
    const float h = std::sqrt(0.5f);
    ExpectQuat(q, h, h, 0, 0, 1e-7f, "x before y");
    // A turn of 120 degrees about (1, 1, 1) has trace exactly 0 and an all-zero diagonal: it falls
    // through to the x case (s = 1, k = 0.5).
    D3DXMATRIX turn;
    D3DXMatrixIdentity(&turn);
    turn._11 = 0;
    turn._12 = 1;
    turn._13 = 0;
    turn._21 = 0;
    turn._22 = 0;
    turn._23 = 1;
    turn._31 = 1;
    turn._32 = 0;
    turn._33 = 0;
    MatrixGetRotationQuaternion(&turn, &q);
    // Each off-diagonal sum or difference is 1, and 1 x 0.5 has no rounding, so the tolerance can
    // be 0.
    ExpectQuat(q, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, "trace 0");
}

// The setter replaces the directions of the first three rows but keeps the length each one had,
// here 2, 3 and 4, so scale survives a new rotation.
TEST(MatrixSetRotationXYZ, KeepsRowLengthsAndTranslation) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = 2.0f;
    m._22 = 3.0f;
    m._33 = 4.0f;
    m._41 = 5.0f;
    m._42 = 6.0f;
    m._43 = 7.0f;
    EXPECT_EQ(MatrixSetRotationXYZ(&m, 0.4f, -1.1f, 2.3f), &m);
    EXPECT_NEAR(RowLength(m, 0), 2.0f, 1e-5f);
    EXPECT_NEAR(RowLength(m, 1), 3.0f, 1e-5f);
    EXPECT_NEAR(RowLength(m, 2), 4.0f, 1e-5f);
    EXPECT_EQ(m._41, 5.0f);
    EXPECT_EQ(m._42, 6.0f);
    EXPECT_EQ(m._43, 7.0f);
    EXPECT_EQ(m._44, 1.0f);
    // X first: the rows are those of Rx x Ry x Rz, each scaled.
    RotationMatrix rx, ry, rz, xy, r;
    // The rotation builders return the matrix they fill, so calls can be nested. Each one needs
    // its own output, or a later call would overwrite an operand before the multiply.
    Matrix3Multiply(Matrix3RotationX(0.4f, &rx), Matrix3RotationY(-1.1f, &ry), &xy);
    Matrix3Multiply(&xy, Matrix3RotationZ(2.3f, &rz), &r);
    const float scale[3] = {2, 3, 4};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], r.m[i][j] * scale[i], 1e-5f) << i << j;
}

TEST(MatrixSetRotationYawPitchRoll, RowLengthsCountTheFourthElement) {
    // Row 0 is (0, 0, 3, 4): length 5 over four elements, 3 over three.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = 0.0f;
    m._13 = 3.0f;
    m._14 = 4.0f;
    // Zero angles give the row direction (1, 0, 0), so the measured length lands in m11 alone,
    // while the fourth element stays as it was.
    MatrixSetRotationYawPitchRoll(&m, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(m._11, 5.0f);
    EXPECT_EQ(m._13, 0.0f);
    EXPECT_EQ(m._14, 4.0f);
}

// Pitches stay within a quarter turn, as the reading functions need. At pitch 1.5 the cosine is
// about 0.07, so an error in the sine grows some 14 times in the angle. The quaternion path rounds
// more often and gets the wider tolerance.
TEST(EulerRoundTrips, SetThenGetAndQuaternionPaths) {
    struct Case {
        float x, y, z;
    };
    const Case cases[] = {
        {0, 0, 0}, {0.5f, -2.0f, 1.0f}, {-1.2f, 3.0f, -2.9f}, {1.5f, 0.1f, 0.2f}, {-0.3f, -3.1f, 3.1f}};
    for (const Case& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        MatrixSetRotationYawPitchRoll(&m, c.x, c.y, c.z);
        D3DXVECTOR3 e;
        MatrixGetYawPitchRoll(&e, &m);
        const std::string label = std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z);
        EXPECT_NEAR(e.x, c.x, 2e-5f) << label;
        EXPECT_NEAR(e.y, c.y, 2e-5f) << label;
        EXPECT_NEAR(e.z, c.z, 2e-5f) << label;
        // The same angles through the quaternion of the matrix.
        D3DXQUATERNION q;
        MatrixGetRotationQuaternion(&m, &q);
        D3DXVECTOR3 fromQ;
        EXPECT_EQ(QuaternionToEuler(&q, &fromQ), &fromQ);
        EXPECT_NEAR(fromQ.x, c.x, 5e-5f) << label;
        EXPECT_NEAR(fromQ.y, c.y, 5e-5f) << label;
        EXPECT_NEAR(fromQ.z, c.z, 5e-5f) << label;
    }
}

TEST(QuaternionToRotationMatrix, NotNormalisedFirst) {
    const D3DXQUATERNION q(0, 0, 0, 2);
    RotationMatrix r;
    EXPECT_EQ(QuaternionToRotationMatrix(&q, &r), &r);
    // w alone never enters the diagonal: identity, whatever its length.
    EXPECT_EQ(r.m[0][0], 1.0f);
    const D3DXQUATERNION x2(2, 0, 0, 0);
    QuaternionToRotationMatrix(&x2, &r);
    // The element is 1 - 2(x x + z z) = 1 - 2 x 4 = -7. A function that normalised first would
    // give -1.
    EXPECT_EQ(r.m[1][1], 1.0f - 8.0f);
}

}  // namespace
