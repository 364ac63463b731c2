// Vector, matrix, scalar and random helpers of the gameplay objects.
#include "objects/common/object_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/win32/msvc_rand.h"

namespace {

// The tolerance applies to each component separately and includes the limit. A NaN fails the
// check, while 0 and -0 count as equal.
bool SameVector(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

TEST(ObjectVectorHelpers, NormalisersTreatZeroAndNonZeroVectors) {
    struct Case {
        D3DXVECTOR3 in, normalised, inPlace;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        // The output starts at (9, 9, 9), so a normaliser that leaves it unwritten for the zero
        // vector fails the first case.
        D3DXVECTOR3 out(9, 9, 9);
        VectorNormalized(c.in, &out);
        EXPECT_TRUE(SameVector(out, c.normalised)) << c.in.x << "," << c.in.y << "," << c.in.z;
        D3DXVECTOR3 v = c.in;
        VectorNormalize(&v);
        EXPECT_TRUE(SameVector(v, c.inPlace));
    }
}

TEST(ObjectVectorHelpers, ArithmeticAndNegationFlipTheSignBit) {
    D3DXVECTOR3 v(1, 2, 3), out;
    VectorAddAssign(&v, D3DXVECTOR3(1, 1, 1));
    EXPECT_TRUE(SameVector(v, {2, 3, 4}));
    // This takes v from (2, 3, 4) to (0, 1, 2), and the scale by 3 then makes it (0, 3, 6).
    VectorSubAssign(&v, D3DXVECTOR3(2, 2, 2));
    VectorScaleAssign(&v, 3.0f);
    EXPECT_TRUE(SameVector(v, {0, 3, 6}));
    EXPECT_TRUE(SameVector(*VectorDivided(v, 3.0f, &out), {0, 1, 2}));
    EXPECT_TRUE(SameVector(*VectorLerp({0, 0, 0}, {10, 20, -10}, 0.25f, &out), {2.5f, 5, -2.5f}));
    VectorNegated(D3DXVECTOR3(0.0f, -1.0f, 2.0f), &out);
    // The sign bit is read directly because -0 == 0 holds, so a plain comparison could not tell
    // whether the zero was negated.
    EXPECT_TRUE(std::signbit(out.x)) << "0 becomes -0";
    EXPECT_EQ(out.y, 1.0f);
    EXPECT_EQ(out.z, -2.0f);
    EXPECT_TRUE(NearlyEqual(1.0f, 1.05f, 0.05f));
    // The gap of 0.2 is tried in both argument orders, so a comparison without the absolute value
    // would fail one of them.
    EXPECT_FALSE(NearlyEqual(1.0f, 1.2f, 0.05f));
    EXPECT_FALSE(NearlyEqual(1.2f, 1.0f, 0.05f));
}

// Uniform scale s with three different offsets, so that a swapped or lost translation component
// shows up in the tests below.
D3DXMATRIX ScaledTranslated(float s) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, s, s, s);
    MatrixSetTranslationXYZ(&m, 4, 5, 6);
    return m;
}

TEST(ObjectMatrixHelpers, RotationFromToKeepsScaleAndTranslationForEveryCaseKind) {
    struct Case {
        const char* what;
        D3DXVECTOR3 from, to;
    };
    // Inputs need not have unit length: (0, 0, 1) and (0, 0, 2) count as equal. Opposite
    // directions have a zero cross product and so no unique rotation axis, hence one pair for each
    // axis and sign.
    const Case cases[] = {
        {"equal", {0, 0, 1}, {0, 0, 2}},
        {"general", {1, 2, 3}, {-3, 0.5f, 2}},
        {"opposite along +x (from.x > 0)", {1, 0, 0}, {-1, 0, 0}},
        {"opposite with to.x > 0", {-1, 0, 0}, {1, 0, 0}},
        {"opposite with from.y > 0", {0, 1, 0}, {0, -1, 0}},
        {"opposite with to.y > 0", {0, -1, 0}, {0, 1, 0}},
        {"opposite with from.z > 0", {0, 0, 1}, {0, 0, -1}},
        {"opposite with to.z > 0", {0, 0, -1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m = ScaledTranslated(2.0f);
        MatrixSetRotationFromTo(&m, c.from, c.to);
        D3DXVECTOR3 from, to, turned;
        VectorNormalized(c.from, &from);
        VectorNormalized(c.to, &to);
        // Transforming as a normal leaves the translation out, so the unit vector comes back with
        // length 2, the scale of the matrix.
        D3DXVec3TransformNormal(&turned, &from, &m);
        EXPECT_TRUE(SameVector(turned, {2 * to.x, 2 * to.y, 2 * to.z}, 1e-4f)) << c.what;
        float scale[3];
        MatrixGetScale(m, scale);
        for (float s : scale) EXPECT_NEAR(s, 2.0f, 1e-4f) << c.what;
        EXPECT_EQ(m.m[3][0], 4.0f) << c.what;
        EXPECT_EQ(m.m[3][1], 5.0f) << c.what;
        EXPECT_EQ(m.m[3][2], 6.0f) << c.what;
        EXPECT_EQ(m.m[3][3], 1.0f) << c.what;
    }
}

// A zero vector, one of length 1e-6 and two equal directions give no axis to turn about. The upper
// 3x3 is first filled with a 0.7 radian turn times 3, so the test also proves that the old
// rotation is overwritten and its scale of 3 kept, not that the matrix is merely left alone.
TEST(ObjectMatrixHelpers, DegenerateDirectionsLeaveThePureScale) {
    const D3DXVECTOR3 zero(0, 0, 0), tiny(0, 1e-6f, 0), x(1, 0, 0);
    const D3DXVECTOR3* pairs[][2] = {{&zero, &x}, {&x, &zero}, {&tiny, &x}, {&x, &x}};
    for (const auto& pair : pairs) {
        D3DXMATRIX m = ScaledTranslated(3.0f);
        D3DXMATRIX turned;
        D3DXMatrixRotationY(&turned, 0.7f);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) m.m[r][col] = 3.0f * turned.m[r][col];
        MatrixSetRotationFromTo(&m, *pair[0], *pair[1]);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_NEAR(m.m[r][col], r == col ? 3.0f : 0.0f, 1e-5f);
        EXPECT_EQ(m.m[3][0], 4.0f);
    }
    D3DXMATRIX out;
    MatrixRotationFromTo(&out, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(-1, 0, 0));
    // A half turn about (0, -1, 0).
    EXPECT_NEAR(out.m[0][0], -1.0f, 1e-5f);
    // X and Z change sign while Y is kept. A half turn about Z would also carry +x to -x but would
    // negate Y, so these two checks pin the axis chosen for opposite vectors.
    EXPECT_NEAR(out.m[2][2], -1.0f, 1e-5f);
    EXPECT_NEAR(out.m[1][1], 1.0f, 1e-5f);
}

TEST(ObjectMatrixHelpers, TranslationAndProductHelpers) {
    D3DXMATRIX m;
    MatrixSetIdentity(&m);
    MatrixSetTranslation(&m, D3DXVECTOR3(1, 2, 3));
    MatrixTranslate(&m, D3DXVECTOR3(1, 1, 1));
    D3DXVECTOR3 t;
    EXPECT_TRUE(SameVector(*MatrixGetTranslation(m, &t), {2, 3, 4}));
    D3DXMATRIX inverse, product;
    MatrixInverse(&inverse, m);
    MatrixMultiply(&product, m, inverse);
    // In the flat 4x4 layout the diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR((&product.m[0][0])[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f);
    D3DXMATRIX a;
    MatrixTranslationFromVector(&a, D3DXVECTOR3(5, 0, 0));
    // The destination is also the left operand: (5, 0, 0) plus (2, 3, 4) gives (7, 3, 4).
    MatrixMultiply(&a, m);  // a = a x m: translations add
    EXPECT_TRUE(SameVector(*MatrixGetTranslation(a, &t), {7, 3, 4}));
}

// A full turn is 65536 units, so one degree is 182.04. Truncation makes -1 degree -182 where
// rounding down would give -183, and 360 degrees stays 65536 instead of wrapping to 0.
TEST(ObjectScalarHelpers, DegreesTruncateTowardZero) {
    const struct {
        int32_t degrees, units;
    } cases[] = {{-90, -16384}, {1, 182}, {-1, -182}, {360, 65536}, {0, 0}, {45, 8192}};
    for (const auto& c : cases) EXPECT_EQ(DegreesToAngle16(c.degrees), c.units) << c.degrees;
}

TEST(ObjectScalarHelpers, EaseOutSineTreatsNearZeroDurationsAsOne) {
    const D3DXVECTOR3 start(0, 0, 0), end(10, -20, 4);
    D3DXVECTOR3 a, b;
    for (float duration : {0.0f, 0.0005f, -0.0009f}) {
        EaseOutSineVec3(start, end, duration, 0.5f, &a);
        EaseOutSineVec3(start, end, 1.0f, 0.5f, &b);
        EXPECT_TRUE(SameVector(a, b)) << duration;
    }
    EaseOutSineVec3(start, end, 30.0f, 30.0f, &a);
    EXPECT_TRUE(SameVector(a, end, 1e-4f));
    EaseOutSineVec3(start, end, 30.0f, 0.0f, &a);
    EXPECT_TRUE(SameVector(a, start));
    // A sine ease-out gives 10 * sin(45 degrees), about 7.07, at half time; the check asks for no
    // more than beating the linear 5.
    EaseOutSineVec3(start, end, 30.0f, 15.0f, &a);
    EXPECT_GT(a.x, 5.0f) << "eases out: past half way at half time";
}

TEST(ObjectRandomHelpers, RandomFloatReachesBothEndsAndRandomIntStaysInRange) {
    // The generator yields every value 0..32767 over its period, so both ends are reached.
    msvc::srand(7);
    // The loop stops once both exact ends have been seen. The cap turns an end that is never
    // reached into a failure instead of a hang.
    bool low = false, high = false;
    for (int i = 0; i < 200000 && !(low && high); ++i) {
        const float f = RandomFloat(-2.0f, 6.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 6.0f);
        low |= f == -2.0f;
        high |= f == 6.0f;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);

    msvc::srand(3);
    int32_t seen[4] = {};
    for (int i = 0; i < 400; ++i) {
        const int32_t v = RandomInt(2, 5);
        // These range checks also guard the index v - 2 into the four counters.
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 5);
        ++seen[v - 2];
    }
    for (int32_t n : seen) EXPECT_GT(n, 0);
    // A range of one value and a reversed range both return the first argument.
    EXPECT_EQ(RandomInt(4, 4), 4);
    EXPECT_EQ(RandomInt(5, 1), 5) << "an empty range takes no modulo by zero";
}

TEST(ObjectCameraHelpers, WithoutAGameCameraBothTransformsAreTheIdentity) {
    D3DXVECTOR3 out;
    EXPECT_TRUE(SameVector(*CameraToWorldPoint(D3DXVECTOR3(1, 2, 3), &out), {1, 2, 3}));
    EXPECT_TRUE(SameVector(*WorldToCameraPoint(D3DXVECTOR3(-4, 0, 9), &out), {-4, 0, 9}));
}

}  // namespace
