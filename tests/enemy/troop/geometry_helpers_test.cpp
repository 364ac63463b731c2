// Euler angles read back from rotation matrices, including scaled rows and the two gimbal cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemy/troop/geometry_helpers.h"

namespace {

constexpr float kPi = 3.14159265f;

// Roll, then pitch, then yaw; rows scaled by (sx, sy, sz); translation kept.
D3DXMATRIX RollPitchYaw(float pitch, float yaw, float roll, float sx = 1.0f, float sy = 1.0f,
                        float sz = 1.0f) {
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
    const float scale[3] = {sx, sy, sz};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) m.m[row][col] *= scale[row];
    }
    m._41 = 5.0f;
    m._42 = 6.0f;
    m._43 = 7.0f;
    return m;
}

TEST(MatrixGetYawPitchRoll, InvertsRollPitchYawRotations) {
    struct Case {
        float pitch, yaw, roll, sx, sy, sz;
    };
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
        m._32 = c.storedM21;
        D3DXVECTOR3 e;
        MatrixGetYawPitchRoll(&e, &m);
        EXPECT_EQ(e.x, c.wantX);
        EXPECT_EQ(e.y, 0.0f);
        EXPECT_NEAR(e.z, c.wantZ, 2e-5f);
    }
}

TEST(MatrixGetYawPitchRoll, ScaledThirdRowIsTestedByItsStoredElement) {
    // Pitch -0.6 with the third row doubled: m21 = 2 sin(0.6) > 1 takes the gimbal branch.
    const D3DXMATRIX m = RollPitchYaw(-0.6f, 0.0f, 0.3f, 1.0f, 1.0f, 2.0f);
    ASSERT_GE(m._32, 1.0f);
    D3DXVECTOR3 e;
    MatrixGetYawPitchRoll(&e, &m);
    EXPECT_EQ(e.x, -1.5707964f);
    EXPECT_EQ(e.y, 0.0f);
}

}  // namespace
