// The rotation that turns one direction onto another.
#include "objects/common/object_math.h"

#include <gtest/gtest.h>

namespace {

TEST(MatrixRotationFromTo, TurnsOneDirectionOntoAnotherKeepingRowLengths) {
    struct Case {
        D3DXVECTOR3 from, to;
    };
    // The cases cover a quarter turn, exactly opposite directions, equal directions of different
    // length, a pair that is neither unit length nor axis aligned, and a target with no direction
    // at all.
    const Case cases[] = {{{0, 0, 1}, {1, 0, 0}},
                          {{0, 0, 1}, {0, 0, -1}},
                          {{0, 1, 0}, {0, 3, 0}},
                          {{1, 2, 3}, {-3, 0.5f, 2}},
                          {{0, 0, 1}, {0, 0, 0}}};
    for (const Case& c : cases) {
        D3DXMATRIX m;
        // Every row starts with length 2, so a function that wrote a plain rotation would give a
        // turned vector of length 1 and miss the expected 2.
        D3DXMatrixScaling(&m, 2.0f, 2.0f, 2.0f);
        MatrixSetRotationFromTo(&m, c.from, c.to);
        D3DXVECTOR3 from = c.from, to = c.to, turned;
        D3DXVec3Normalize(&from, &from);
        const bool degenerate = to.x == 0 && to.y == 0 && to.z == 0;
        // A zero target names no direction, so the expected result is no turn: (0, 0, 1) has to
        // come out as (0, 0, 2).
        if (degenerate) to = from;
        D3DXVec3Normalize(&to, &to);
        D3DXVec3TransformNormal(&turned, &from, &m);
        EXPECT_NEAR(turned.x, 2.0f * to.x, 1e-4f);
        EXPECT_NEAR(turned.y, 2.0f * to.y, 1e-4f);
        EXPECT_NEAR(turned.z, 2.0f * to.z, 1e-4f);
    }
}

}  // namespace

namespace {

TEST(ObjectMatrixHelpers, ScaleRowsAndClearRotationWorkOnRowLengths) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, 0.7f);
    const float scale[3] = {2, 3, 4};
    // The rows of a rotation have unit length, so after this step their lengths are exactly 2, 3
    // and 4, whatever the angle.
    MatrixScaleRows(&m, scale);
    m._41 = 5, m._42 = 6, m._43 = 7;
    float got[3];
    MatrixGetScale(m, got);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], scale[i], 1e-5f) << i;
    // Clearing keeps the row lengths on the diagonal and leaves the translation row alone.
    MatrixClearRotation(&m);
    const float want[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {5, 6, 7, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], want[r][c], 1e-5f) << r << c;
}

TEST(ObjectMatrixHelpers, FromToFollowsTheAxisRules) {
    // Opposite along x: a half turn about (0, -1, 0); equal: the pure scale with the translation.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    MatrixSetRotationFromTo(&m, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(-1, 0, 0));
    D3DXMATRIX want;
    const D3DXVECTOR3 axis(0, -1, 0);
    // A half turn about y flips x and z but keeps y. A turn about z would also carry x onto -x, so
    // the other two rows are what tell the chosen axis.
    D3DXMatrixRotationAxis(&want, &axis, 3.1415927f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], want.m[r][c], 1e-5f) << r << c;
    D3DXMatrixRotationZ(&m, 0.4f);
    const float two[3] = {2, 2, 2};
    MatrixScaleRows(&m, two);
    m._41 = 1, m._42 = 2, m._43 = 3;
    // Both vectors point along y and differ in length alone, so the earlier 0.4 turn is dropped
    // rather than kept or added to.
    MatrixSetRotationFromTo(&m, D3DXVECTOR3(0, 2, 0), D3DXVECTOR3(0, 5, 0));
    EXPECT_NEAR(m._11, 2.0f, 1e-5f);
    EXPECT_NEAR(m._12, 0.0f, 1e-5f);
    EXPECT_NEAR(m._22, 2.0f, 1e-5f);
    EXPECT_NEAR(m._33, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m._42, 2.0f);
}

TEST(ObjectMatrixHelpers, VectorRoutines) {
    // The 9s make sure that the zero result for a zero vector is really written.
    D3DXVECTOR3 out(9, 9, 9);
    VectorNormalized(D3DXVECTOR3(0, 0, 0), &out);
    EXPECT_EQ(out, D3DXVECTOR3(0, 0, 0));
    VectorNormalized(D3DXVECTOR3(0, 3, 4), &out);
    EXPECT_FLOAT_EQ(out.y, 0.6f);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
    EXPECT_FLOAT_EQ(VectorLength(D3DXVECTOR3(0, 3, 4)), 5.0f);
    EXPECT_FLOAT_EQ(VectorMagnitude(D3DXVECTOR3(2, 3, 6)), 7.0f);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    MatrixGetTranslation(m, &out);
    EXPECT_EQ(out, D3DXVECTOR3(1, 2, 3));
}

}  // namespace
