/*
 * Compares the in-place affine pre-multiply with a plain 4x4 product. Matrices are row-major and
 * points are row vectors, so the product a x m applies a first and m second. The inputs are small
 * integers, which lets the results be compared for exact equality.
 */
#include "scenegfx/math/ka_matrix_affine.h"

#include <gtest/gtest.h>

namespace {

// Full 4x4 product a x m in row-vector form, for affine matrices to compare with.
KaMatrix AffineReferenceProduct(const KaMatrix& a, const KaMatrix& m) {
    KaMatrix out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r * 4 + k] * m.m[k * 4 + c];
            out.m[r * 4 + c] = sum;
        }
    }
    return out;
}

// Small integers keep every product exact.
const KaMatrix kAffineTurnAndMove = {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 3, -4, 5, 1}};
const KaMatrix kAffineShear = {{1, 2, 0, 0, 0, 1, 3, 0, 1, 0, 1, 0, -2, 6, 1, 1}};

TEST(KaMatrixAffine, PreMultiplyComposesWithTheFirstMatrixApplyingFirst) {
    // Matrix products depend on order, so running the pair both ways round catches a routine that
    // multiplies from the wrong side.
    const struct {
        const char* name;
        KaMatrix a;
        KaMatrix m;
    } cases[] = {{"turn then shear", kAffineTurnAndMove, kAffineShear},
                 {"shear then turn", kAffineShear, kAffineTurnAndMove}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KaMatrix m = c.m;
        MatrixPreMultiplyAffine(&m, &c.a);
        const KaMatrix expected = AffineReferenceProduct(c.a, c.m);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], expected.m[i]) << i;
    }
    // A point through the result equals the point through a, then through m.
    KaMatrix m = kAffineShear;
    MatrixPreMultiplyAffine(&m, &kAffineTurnAndMove);
    // The point (1, 2, 3) goes to (1, -3, 11) through the turn and move, then to (10, 5, 3)
    // through the shear.
    const float p[4] = {1, 2, 3, 1};
    float viaA[4] = {};
    float viaBoth[4] = {};
    float viaResult[4] = {};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 4; ++k) viaA[c] += p[k] * kAffineTurnAndMove.m[k * 4 + c];
    }
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 4; ++k) {
            viaBoth[c] += viaA[k] * kAffineShear.m[k * 4 + c];
            viaResult[c] += p[k] * m.m[k * 4 + c];
        }
    }
    for (int c = 0; c < 4; ++c) EXPECT_EQ(viaResult[c], viaBoth[c]) << c;
}

TEST(KaMatrixAffine, ColumnThreeIsResetAndTheSameMatrixMayBeBothArguments) {
    KaMatrix m = kAffineTurnAndMove;
    m.m[3] = 7.0f;  // junk in the projective column is not carried
    m.m[15] = 9.0f;
    KaMatrix a = kAffineShear;
    // Junk goes into both inputs. A full product would carry the 7 into word 3, since a's first
    // row starts with 1, but the routine must write 0, 0, 0, 1 down that column.
    a.m[7] = 5.0f;
    MatrixPreMultiplyAffine(&m, &a);
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[7], 0.0f);
    EXPECT_EQ(m.m[11], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);

    KaMatrix self = kAffineTurnAndMove;
    // With the same matrix as input and output, each value must be read before its word is
    // overwritten, or later words would be built from finished results.
    MatrixPreMultiplyAffine(&self, &self);
    const KaMatrix expected = AffineReferenceProduct(kAffineTurnAndMove, kAffineTurnAndMove);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(self.m[i], expected.m[i]) << i;
}

}  // namespace
