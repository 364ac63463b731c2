/*
 * Checks the vector and matrix helpers and the conversions to and from the physics library's
 * types. Most checks move a point through a result and compare where it lands, which catches a
 * wrong row order or handedness that single elements might hide. D3DX matrices multiply row
 * vectors and keep translation in the last row, while Bullet multiplies column vectors, so the
 * conversions have to transpose the rotation.
 */
#include "game/game_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/bt_convert.h"

namespace {

void ExpectVec3Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Drops the fourth element, which the basis test checks separately.
D3DXVECTOR3 Row(const D3DXMATRIX& m, int row) {
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

TEST(GameMath, WideningAndIdentityConversionsKeepTheLayout) {
    // Filled with nines so that a w left unwritten would show; a point needs w = 1 to be moved by
    // a translation.
    D3DXVECTOR4 point(9, 9, 9, 9);
    const D3DXVECTOR3 v(1, 2, 3);
    Vec3ToPoint4(&point, &v);
    EXPECT_EQ(point, D3DXVECTOR4(1, 2, 3, 1));
    D3DXVECTOR3 copy(0, 0, 0);
    EXPECT_EQ(*CopyVec3(&copy, &v), v);

    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 4, 5, 6);
    const XwMatrix* xw = ToXwMatrix(&m);
    // The conversion only views the same memory as another type, so the translation 4, 5, 6
    // appears at flat indexes 12 to 14.
    EXPECT_EQ(static_cast<const void*>(xw), static_cast<const void*>(&m));
    EXPECT_EQ(xw->m[12], 4.0f);
    EXPECT_EQ(xw->m[14], 6.0f);
    EXPECT_EQ(FromXwMatrix(xw), &m);
    XwVector3 xv{7, 8, 9};
    EXPECT_EQ(ToVector3(&xv)->y, 8.0f);
}

// Rows 0 to 2 are side, true up and forward. For forward (1, 0, 0) and up (0, 1, 1), up cross
// forward is (0, 1, -1), which scaled to length 1 gives the side row; true up is then
// perpendicular to both.
TEST(GameMath, BasisFromDirections) {
    struct Case {
        D3DXVECTOR3 forward, up, side, trueUp;
    } cases[] = {
        {{0, 0, 2}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 1}, {0, 0.70710678f, -0.70710678f}, {0, 0.70710678f, 0.70710678f}},
        {{0, 3, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},  // parallel: zero rows, no NaN
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        MakeBasisFromDirections(&m, &c.forward, &c.up);
        ExpectVec3Near(Row(m, 0), c.side, 1e-6f);
        ExpectVec3Near(Row(m, 1), c.trueUp, 1e-6f);
        EXPECT_EQ(Row(m, 2), c.forward);  // not normalised
        EXPECT_EQ(D3DXVECTOR4(m._14, m._24, m._34, m._44), D3DXVECTOR4(0, 0, 0, 1));
        EXPECT_EQ(D3DXVECTOR3(m._41, m._42, m._43), D3DXVECTOR3(0, 0, 0));
    }
}

TEST(GameMath, RightHandedCameraMatrices) {
    D3DXMATRIX view;
    EXPECT_EQ(MatrixLookAtRH(&view, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}), &view);
    D3DXVECTOR3 out;
    const D3DXVECTOR3 eye(0, 0, 10), at(0, 0, 0), above(0, 1, 0);
    D3DXVec3TransformCoord(&out, &eye, &view);
    ExpectVec3Near(out, {0, 0, 0}, 1e-5f);
    D3DXVec3TransformCoord(&out, &at, &view);  // right-handed: in front is -z
    ExpectVec3Near(out, {0, 0, -10}, 1e-5f);
    D3DXVec3TransformCoord(&out, &above, &view);
    ExpectVec3Near(out, {0, 1, -10}, 1e-5f);

    // Field of view 90 degrees, aspect 2: the near plane's corner (2, 1) maps to (1, 1, 0).
    D3DXMATRIX projection;
    EXPECT_EQ(MatrixPerspectiveFovRH(&projection, 1.5707963f, 2.0f, 1.0f, 100.0f), &projection);
    // The camera looks along -z, so points in front have negative z: near distance 1 is z = -1 and
    // maps to depth 0, far distance 100 is z = -100 and maps to depth 1.
    const D3DXVECTOR3 nearCorner(2, 1, -1), farCentre(0, 0, -100);
    D3DXVec3TransformCoord(&out, &nearCorner, &projection);
    ExpectVec3Near(out, {1, 1, 0}, 1e-5f);
    D3DXVec3TransformCoord(&out, &farCentre, &projection);
    ExpectVec3Near(out, {0, 0, 1}, 1e-5f);
}

TEST(BtConvert, TransformAndMatrixMoveAPointAlike) {
    btTransform transform;
    transform.setRotation(btQuaternion(btVector3(1, 2, 3).normalized(), 0.7f));
    transform.setOrigin(btVector3(4, -5, 6));
    D3DXMATRIX m;
    // Only the first row is filled, enough to show that its fourth element is really written as 0.
    for (float& f : m.m[0]) f = 99.0f;
    MatrixFromBtTransform(&m, &transform);
    const btMatrix3x3& basis = transform.getBasis();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) EXPECT_EQ(m.m[row][col], basis[col][row]) << row << col;
        EXPECT_EQ(m.m[row][3], 0.0f);
    }
    EXPECT_EQ(D3DXVECTOR4(m._41, m._42, m._43, m._44), D3DXVECTOR4(4, -5, 6, 1));

    const D3DXVECTOR3 point(0.5f, 2.0f, -3.0f);
    btVector3 btPoint(9, 9, 9);
    // The conversion must clear this unused fourth float, so it starts as something else.
    btPoint.m_floats[3] = 9;
    Vec3ToBtVector3(&btPoint, &point);
    EXPECT_EQ(btPoint.m_floats[3], 0.0f);
    D3DXVECTOR3 viaMatrix, viaTransform;
    D3DXVec3TransformCoord(&viaMatrix, &point, &m);
    const btVector3 moved = transform * btPoint;
    BtVector3ToVec3(&viaTransform, &moved);
    ExpectVec3Near(viaMatrix, viaTransform, 1e-5f);

    // Back again, from a matrix built on the game side.
    D3DXMATRIX rotation, translation, world;
    D3DXMatrixRotationYawPitchRoll(&rotation, 0.3f, -1.1f, 2.0f);
    D3DXMatrixTranslation(&translation, -2, 3, 7);
    // With row vectors the left matrix acts first, so the point is rotated and then moved.
    D3DXMatrixMultiply(&world, &rotation, &translation);
    btTransform back;
    BtTransformFromMatrix(&back, &world);
    const btVector3 movedBack = back * btVector3(point.x, point.y, point.z);
    D3DXVec3TransformCoord(&viaMatrix, &point, &world);
    BtVector3ToVec3(&viaTransform, &movedBack);
    ExpectVec3Near(viaMatrix, viaTransform, 1e-5f);
    D3DXMATRIX roundTrip;
    XwMatrixFromBtTransform(&roundTrip, &back);
    // Turns the flat index into row and column: i = 13 is row 3, column 1.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(roundTrip.m[i / 4][i % 4], world.m[i / 4][i % 4], 1e-6f) << i;
}

}  // namespace
