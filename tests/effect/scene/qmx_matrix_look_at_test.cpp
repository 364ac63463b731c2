#include <gtest/gtest.h>

#include <cmath>

#include "effect/scene/qmx_matrix_look_at.h"
#include "platform/d3d9/d3dx_math.h"

namespace {

TEST(QmxMatrixLookAt, EqualsTheRightHandedD3DXLookAtForOrdinaryInput) {
    struct Case {
        QmxVector eye, target, up;
    };
    const Case cases[] = {
        {{0, 0, 200, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}},
        {{10, -4, 3, 1}, {-2, 5, 1, 1}, {0, 1, 0, 0}},
        {{1, 2, 3, 1}, {4, 5, 6, 1}, {0.3f, 0.9f, -0.2f, 0}},
        {{-50, 80, -120, 1}, {7, 0, 9, 1}, {0, 0, 2, 0}},  // an up that is not of unit length
    };
    for (const Case& c : cases) {
        QmxMatrix ours;
        QmxMatrixLookAt(&ours, &c.eye, &c.target, &c.up);
        D3DXVECTOR3 eye(c.eye.x, c.eye.y, c.eye.z);
        D3DXVECTOR3 at(c.target.x, c.target.y, c.target.z);
        D3DXVECTOR3 up(c.up.x, c.up.y, c.up.z);
        D3DXMATRIX reference;
        D3DXMatrixLookAtRH(&reference, &eye, &at, &up);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                float tolerance = 1e-5f * (row == 3 ? 200.0f : 1.0f);
                EXPECT_NEAR(ours.m[row][col], reference.m[row][col], tolerance)
                    << "eye " << c.eye.x << " row " << row << " col " << col;
            }
    }
}

TEST(QmxMatrixLookAt, DegenerateInputSkipsTheNormalisationsInsteadOfDividingByZero) {
    // Eye on the target (z = 0, so x = 0) and an up along the view axis (x = 0): zero rows, no NaN.
    struct Case {
        QmxVector eye, target, up;
    };
    const Case cases[] = {
        {{3, 4, 5, 1}, {3, 4, 5, 1}, {0, 1, 0, 0}},
        {{0, 7, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        QmxMatrix m;
        QmxMatrixLookAt(&m, &c.eye, &c.target, &c.up);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) EXPECT_FALSE(std::isnan(m.m[row][col])) << row << col;
        for (int row = 0; row < 3; ++row) EXPECT_EQ(m.m[row][0], 0.0f);
        EXPECT_EQ(m.m[3][3], 1.0f);
    }
    // Squared length exactly 1 is used as it is: the unit axes come out exactly.
    QmxVector eye = {0, 0, 1, 1}, target = {0, 0, 0, 1}, up = {0, 1, 0, 0};
    QmxMatrix m;
    QmxMatrixLookAt(&m, &eye, &target, &up);
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 1}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(m.m[row][col], expected[row][col]);
}

}  // namespace
