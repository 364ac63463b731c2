/*
 * Checks the rotation helpers by their effect: a matrix built from two vectors must turn the first
 * onto the second, and one built from an axis and an angle must give the expected Euler angles
 * back. Vectors are rows multiplied from the left, which fixes the sign of the off-diagonal terms.
 * Inputs too short to have a direction must still give finite, exact results.
 */
#include "enemy/rotation_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The unit of a as a row vector times the matrix.
void RotateUnit(const RotationMatrix& m, const float a[3], float out[3]) {
    // The length is divided out here, so a must not be zero.
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int column = 0; column < 3; ++column) {
        out[column] = 0.0f;
        for (int row = 0; row < 3; ++row) out[column] += a[row] / length * m.m[row][column];
    }
}

// The inputs need not be unit vectors: {1, 2, 3} has length 3.742 and {-3, 1, 0.5} has 3.202, so
// the result is compared with b divided by its own length.
TEST(RotationHelpers, TheRotationTurnsTheFirstVectorOntoTheSecond) {
    struct Case {
        float a[3], b[3];
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {0.6f, 0, 0.8f}}, {{1, 2, 3}, {-3, 1, 0.5f}},
        // Opposite vectors, each reaching another rule for the perpendicular axis.
        {{1, 0, 0}, {-1, 0, 0}},  {{-1, 0, 0}, {1, 0, 0}},       {{0, 1, 0}, {0, -1, 0}},
        {{0, -2, 0}, {0, 3, 0}},  {{0, 0, 1}, {0, 0, -1}},       {{0, 0, -1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        RotationMatrix m;
        RotationMatrixFromVectors(&m, c.a, c.b);
        float turned[3];
        RotateUnit(m, c.a, turned);
        const float length = std::sqrt(c.b[0] * c.b[0] + c.b[1] * c.b[1] + c.b[2] * c.b[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(turned[i], c.b[i] / length, 1e-5f) << c.a[0] << "," << c.a[1] << "," << c.a[2] << " axis " << i;
        }
    }
}

TEST(RotationHelpers, DegenerateInputsGiveTheIdentity) {
    const float zero[3] = {0, 0, 0};
    // Not zero, but short enough to count as having no direction.
    const float tiny[3] = {1e-6f, 0, 0};
    const float x[3] = {1, 0, 0};
    for (const float* a : {zero, tiny}) {
        RotationMatrix m;
        RotationMatrixFromVectors(&m, a, x);
        for (int row = 0; row < 3; ++row) {
            // Compared exactly, because the identity has to be assigned and not reached by
            // rounding.
            for (int column = 0; column < 3; ++column) EXPECT_EQ(m.m[row][column], row == column ? 1.0f : 0.0f);
        }
    }
    // A zero axis stays zero: only the cosine terms remain.
    RotationMatrix m;
    // With the axis terms gone the diagonal is cos(1), about 0.5403, and the rest is 0, so the
    // result is finite but no rotation.
    RotationMatrixFromAxisAngle(&m, zero, 1.0f);
    EXPECT_FLOAT_EQ(m.m[0][0], std::cos(1.0f));
    EXPECT_FLOAT_EQ(m.m[0][1], 0.0f);
}

TEST(RotationHelpers, EulerAnglesIncludingTheFoldedCases) {
    struct Case {
        float axis[3];
        float angle;
        float x, y, z;
    };
    // A quarter turn about x brings m[2][1] to -1 or 1, where x and z rotations can no longer be
    // told apart; the whole turn must then be reported as x, with z 0.
    const float half = 1.57079633f;
    const Case cases[] = {
        {{0, 0, 1}, 0.5f, 0, 0, 0.5f},
        {{0, 1, 0}, 0.5f, 0, 0.5f, 0},
        {{1, 0, 0}, 0.5f, 0.5f, 0, 0},
        {{1, 0, 0}, half, half, 0, 0},  // m21 at -1
        {{1, 0, 0}, -half, -half, 0, 0},  // m21 at 1
    };
    for (const Case& c : cases) {
        RotationMatrix m;
        RotationMatrixFromAxisAngle(&m, c.axis, c.angle);
        float angles[3];
        RotationMatrixToEuler(m, angles);
        EXPECT_NEAR(angles[0], c.x, 1e-5f);
        EXPECT_NEAR(angles[1], c.y, 1e-5f);
        EXPECT_NEAR(angles[2], c.z, 1e-5f);
    }
}

}  // namespace
