/*
 * Checks the routines that multiply a transform onto the left of a matrix in place, by building
 * the same transform as a full matrix and taking the plain product. The reference rotations take
 * their sine and cosine from QmxSinCosAngle. The remaining tests cover what a plain product would
 * not show: skipped zero angles, the reset of the last word, and float to integer conversion.
 */
#include "scenegfx/math/ka_matrix_pre.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "effect/core/qmx_math.h"

namespace kamatrixpretest {

KaMatrix Product(const KaMatrix& a, const KaMatrix& b) {
    // The output has to start at zero because the loop adds into it.
    KaMatrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out.m[r * 4 + c] += a.m[r * 4 + k] * b.m[k * 4 + c];
    return out;
}

KaMatrix Identity() {
    KaMatrix m{};
    MatrixSetIdentity(&m);
    return m;
}

KaMatrix RotationX(int32_t angle) {
    float s = 0.0f, c = 0.0f;
    QmxSinCosAngle(angle, &s, &c);
    // In row-vector form a positive angle turns the y axis towards z, so the positive sine sits in
    // the second row.
    return {{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
}
KaMatrix RotationY(int32_t angle) {
    float s = 0.0f, c = 0.0f;
    QmxSinCosAngle(angle, &s, &c);
    // The signs are the other way round from the x and z matrices: the negative sine is in the
    // first row, so z turns towards x.
    return {{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}};
}
KaMatrix RotationZ(int32_t angle) {
    float s = 0.0f, c = 0.0f;
    QmxSinCosAngle(angle, &s, &c);
    return {{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

void ExpectNear(const KaMatrix& got, const KaMatrix& want) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 1e-5f) << "word " << i;
}

// Has both a translation and uneven axes, so multiplying on the wrong side gives a different
// result.
const KaMatrix kStart = {{0.5f, 1, 0, 0, -1, 0.25f, 2, 0, 0, 3, 1, 0, 4, -5, 6, 1}};

TEST(KaMatrixPre, EachRoutinePreMultipliesAsTheReferenceProduct) {
    const int32_t a = 0x1234;
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything. The
        // angle written inside them has to stay equal to a, which builds the expected matrices.
        void (*apply)(float*);
        KaMatrix x;
    };
    const Case cases[] = {
        {"rotate x", [](float* m) { MatrixPreRotateX(m, 0x1234); }, RotationX(a)},
        {"rotate y", [](float* m) { MatrixPreRotateY(m, 0x1234); }, RotationY(a)},
        {"rotate z", [](float* m) { MatrixPreRotateZ(m, 0x1234); }, RotationZ(a)},
        {"scale", [](float* m) { MatrixPreScale(m, 2.0f, -3.0f, 0.5f); }, {{2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}}},
        {"scale vector", [](float* m) { const float s[3] = {2.0f, -3.0f, 0.5f}; MatrixPreScale(m, s); },
         {{2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}}},
        {"translate", [](float* m) { MatrixPreTranslate(m, 1.0f, 2.0f, -3.0f); }, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, -3, 1}}},
        {"translate vector", [](float* m) { const float t[3] = {1.0f, 2.0f, -3.0f}; MatrixPreTranslate(m, t); },
         {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, -3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMatrix m = kStart;
        c.apply(m.m);
        ExpectNear(m, Product(c.x, kStart));
    }
}

TEST(KaMatrixPre, RotateXYZAppliesZToTheMatrixFirstAndSkipsZeroAngles) {
    KaMatrix m = kStart;
    MatrixPreRotateXYZ(&m, 0x2000, 0x0800, -0x1000);
    // The z rotation is multiplied on first and x last, so a point is turned about x, then y, then
    // z before kStart applies.
    ExpectNear(m, Product(RotationX(0x2000), Product(RotationY(0x0800), Product(RotationZ(-0x1000), kStart))));

    // Zero angles leave the matrix bit for bit, whatever the sine routine gives at 0.
    KaMatrix untouched = kStart;
    MatrixPreRotateXYZ(&untouched, 0, 0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(untouched.m[i], kStart.m[i]) << i;
    KaMatrix onlyY = kStart;
    MatrixPreRotateXYZ(onlyY.m, 0, 0x0800, 0);
    KaMatrix viaY = kStart;
    MatrixPreRotateY(viaY.m, 0x0800);
    // Exact equality holds because the zero x and z angles are skipped; multiplying by a nearly
    // exact identity could change the last bits.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(onlyY.m[i], viaY.m[i]) << i;
}

TEST(KaMatrixPre, TranslateSetsWordFifteenAndConversionsTruncate) {
    KaMatrix m = Identity();
    // A full product would keep the 7 in word 15, but translating writes 1 there.
    m.m[15] = 7.0f;
    MatrixPreTranslate(m.m, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(m.m[12], 1.0f);
    EXPECT_EQ(m.m[15], 1.0f);
    EXPECT_EQ(MatrixFloatToInt(-2.9f), -2);
    EXPECT_EQ(MatrixFloatToInt(2.9f), 2);
    // 3.0e10 does not fit in 32 bits, and the expected result is the smallest integer, not the
    // largest.
    EXPECT_EQ(MatrixFloatToInt(3.0e10f), INT32_MIN);
    EXPECT_EQ(MatrixIntToFloat(-7), -7.0f);
}

}  // namespace kamatrixpretest
