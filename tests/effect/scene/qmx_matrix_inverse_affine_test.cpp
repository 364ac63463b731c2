// The affine inverse: a matrix times its inverse is the identity; a singular one gives zeros
// with a last element of 1.
#include <gtest/gtest.h>

#include "effect/scene/qmx_matrix_inverse_affine.h"

namespace {

QmxMatrix Multiply(const QmxMatrix& a, const QmxMatrix& b) {
    QmxMatrix out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out.m[i][j] += a.m[i][k] * b.m[k][j];
    return out;
}

TEST(MatrixInverseAffine, ProductWithTheInverseIsTheIdentity) {
    const QmxMatrix cases[] = {
        {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, -5, 6, 1}}},
        {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}},
        {{{2, 0.5f, 0, 0}, {0, 3, 1, 0}, {1, 0, 4, 0}, {-7, 8, 0.25f, 1}}},
    };
    for (const QmxMatrix& m : cases) {
        QmxMatrix inverse = m;
        MatrixInverseAffine(&inverse);
        const QmxMatrix product = Multiply(m, inverse);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
        EXPECT_EQ(inverse.m[0][3], 0.0f);
        EXPECT_EQ(inverse.m[3][3], 1.0f);
    }
}

TEST(MatrixInverseAffine, ASingularMatrixBecomesZeroWithTheLastElementOne) {
    QmxMatrix m{{{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 1, 0, 0}, {9, 9, 9, 1}}};
    MatrixInverseAffine(&m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], i == 3 && j == 3 ? 1.0f : 0.0f) << i << j;
}

}  // namespace
