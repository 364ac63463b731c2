// The rotation that turns one direction onto another.
#include "objects/math/object_matrix.h"

#include <gtest/gtest.h>

namespace {

TEST(MatrixRotationFromTo, TurnsOneDirectionOntoAnotherKeepingRowLengths) {
    struct Case {
        D3DXVECTOR3 from, to;
    };
    const Case cases[] = {{{0, 0, 1}, {1, 0, 0}},
                          {{0, 0, 1}, {0, 0, -1}},
                          {{0, 1, 0}, {0, 3, 0}},
                          {{1, 2, 3}, {-3, 0.5f, 2}},
                          {{0, 0, 1}, {0, 0, 0}}};
    for (const Case& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixScaling(&m, 2.0f, 2.0f, 2.0f);
        MatrixSetRotationFromTo(&m, c.from, c.to);
        D3DXVECTOR3 from = c.from, to = c.to, turned;
        D3DXVec3Normalize(&from, &from);
        const bool degenerate = to.x == 0 && to.y == 0 && to.z == 0;
        if (degenerate) to = from;
        D3DXVec3Normalize(&to, &to);
        D3DXVec3TransformNormal(&turned, &from, &m);
        EXPECT_NEAR(turned.x, 2.0f * to.x, 1e-4f);
        EXPECT_NEAR(turned.y, 2.0f * to.y, 1e-4f);
        EXPECT_NEAR(turned.z, 2.0f * to.z, 1e-4f);
    }
}

}  // namespace
