/*
 * Checks the vector helpers against values worked out by hand, from clamping and distances to
 * projection, equality and the byte hash. Each test stands alone and keeps its own inputs. Exact
 * comparison is used where the arithmetic comes out exact or a result must be exactly zero, and a
 * tolerant one where square roots, trigonometry or division may round.
 */
#include "ui2d/math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui2d/math/quaternion.h"

namespace {

using ui2d::Vec2;
using ui2d::Vec3;
using ui2d::Vec4;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The first bound acts as an upper limit and the second is then applied as a lower one, so the
// second wins when they cross. With {0.5, 3} and bounds 1 and 2, lowering gives {0.5, 1} and
// raising gives {2, 2}.
TEST(Ui2dVector, ClampLowersThenRaises) {
    const struct {
        Vec2 in;
        float first, second;
        Vec2 out;
    } cases[] = {
        {{0.5f, 3.0f}, 1.0f, 2.0f, {2.0f, 2.0f}},  // first < second: everything ends at second
        {{0.5f, 3.0f}, 2.0f, 1.0f, {1.0f, 2.0f}},
        {{-4.0f, 1.5f}, 2.0f, -1.0f, {-1.0f, 1.5f}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui2d::Clamp(c.in, c.first, c.second), c.out) << c.first << " " << c.second;
    }
    EXPECT_EQ(ui2d::RaiseTo(Vec3{1, 5, -2}, 0.0f), (Vec3{1, 5, 0}));
    EXPECT_EQ(ui2d::LowerTo(Vec3{1, 5, -2}, 2.0f), (Vec3{1, 2, -2}));
    EXPECT_EQ(ui2d::Abs(Vec4{-1, 2, -0.5f, 0}), (Vec4{1, 2, 0.5f, 0}));
}

TEST(Ui2dVector, DistancesAnglesAndInterpolation) {
    const Vec3 a{1, 2, 3}, b{4, -2, 3};
    // b - a is (3, -4, 0): length 5, squared length 25, absolute components summing to 7, the
    // largest being 4.
    EXPECT_FLOAT_EQ(ui2d::Distance(a, b), 5.0f);
    EXPECT_FLOAT_EQ(ui2d::DistanceSquared(a, b), 25.0f);
    EXPECT_FLOAT_EQ(ui2d::DistanceSum(a, b), 7.0f);
    EXPECT_FLOAT_EQ(ui2d::DistanceMax(a, b), 4.0f);
    EXPECT_EQ(ui2d::Lerp(a, b, 0.25f), (Vec3{1.75f, 1.0f, 3.0f}));
    EXPECT_EQ(ui2d::MulAdd(a, 2.0f, b), (Vec3{6, 2, 9}));
    EXPECT_EQ(ui2d::Cross(Vec3{1, 0, 0}, Vec3{0, 1, 0}), (Vec3{0, 0, 1}));

    const float pi = static_cast<float>(M_PI);
    // The angle is unsigned for every size.
    EXPECT_FLOAT_EQ(ui2d::Angle(Vec2{1, 0}, Vec2{0, -1}), pi / 2);
    // Neither input has unit length, so the lengths must be divided out: -6 / (2 * sqrt(18)) is
    // about -0.707, the cosine of 135 degrees.
    EXPECT_FLOAT_EQ(ui2d::Angle(Vec3{0, 2, 0}, Vec3{-3, -3, 0}), 3 * pi / 4);
    EXPECT_FLOAT_EQ(ui2d::Angle(Vec4{1, 0, 0, 0}, Vec4{0, 0, 0, 5}), pi / 2);
}

TEST(Ui2dVector, NormaliseProjectAndRemove) {
    // A zero vector has no direction and comes back as zero, not as the NaN a plain division would
    // give.
    EXPECT_EQ(ui2d::Normalize(Vec3{}), Vec3{});
    EXPECT_EQ(ui2d::Normalize(Vec2{0, -4}), (Vec2{0, -1}));
    EXPECT_EQ(ui2d::Normalize(ui2d::Quat{}), ui2d::Quat{});

    const Vec3 v{3, 4, 5};
    // |n|^2 = 5e-7 is below the threshold: no direction, zero result.
    const float tiny = std::sqrt(5e-7f);
    EXPECT_EQ(ui2d::Project(v, Vec3{tiny, 0, 0}), Vec3{});
    // A direction just above it still projects, whatever its length.
    const Vec3 p = ui2d::Project(v, Vec3{0, 2e-3f, 0});
    // The dot product 0.008 over |n|^2 = 4e-6, times 0.002, gives 4: the length of n cancels out.
    EXPECT_NEAR(p.y, 4.0f, 1e-3f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(ui2d::Project(v, Vec3{0, 0, 2}), (Vec3{0, 0, 5}));
    EXPECT_EQ(ui2d::RemoveAlong(v, Vec3{0, 1, 0}), (Vec3{3, 0, 5}));

    EXPECT_EQ(ui2d::HomogeneousDivide(Vec4{2, 4, 6, 2}), (Vec3{1, 2, 3}));
    EXPECT_EQ(ui2d::HomogeneousDivide4(Vec4{2, 4, 6, 2}), (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(Vec4::Point(Vec3{1, 2, 3}).w, 1.0f);
    EXPECT_EQ(Vec4::Direction(Vec3{1, 2, 3}).w, 0.0f);
    EXPECT_EQ(Vec4::UnitZ(), (Vec4{0, 0, 1, 0}));
}

TEST(Ui2dVector, EqualityAndNearlyEqualFollowIeee) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares unequal to itself, so even identical operands differ.
    EXPECT_NE((Vec2{nan, 0}), (Vec2{nan, 0}));
    EXPECT_EQ((Vec2{kInf, 0}), (Vec2{kInf, 0}));
    // Tolerance 0 agrees with equality except for equal infinities (their difference is NaN).
    EXPECT_FALSE(ui2d::NearlyEqual(Vec2{kInf, 0}, Vec2{kInf, 0}, 0.0f));
    EXPECT_TRUE(ui2d::NearlyEqual(Vec3{1, 2, 3}, Vec3{1, 2, 3}, 0.0f));
    // Inclusive bound.
    EXPECT_TRUE(ui2d::NearlyEqual(Vec2{1.0f, 0}, Vec2{1.5f, 0}, 0.5f));
    EXPECT_FALSE(ui2d::NearlyEqual(Vec2{1.0f, 0}, Vec2{1.5f, 0}, 0.49f));
    EXPECT_EQ((ui2d::Color4{1, 2, 3, 4}), (ui2d::Color4{1, 2, 3, 4}));
    EXPECT_NE((ui2d::Color4{1, 2, 3, 4}), (ui2d::Color4{1, 2, 3, 5}));
}

TEST(Ui2dVector, HashSignExtendsEachByte) {
    // (0, 1.0) is the bytes 00 00 00 00 00 00 80 3F; 0x80 counts as -128.
    EXPECT_EQ(ui2d::Hash(Vec2{0.0f, 1.0f}), 0xFFFFFF3Fu);
    EXPECT_EQ(ui2d::Hash(Vec2{}), 0u);
    // 2.0f = 00 00 00 40: all below 0x80.
    EXPECT_EQ(ui2d::Hash(Vec3{0.0f, 0.0f, 2.0f}), 0x40u);
    // The same components in another order must hash differently.
    EXPECT_NE(ui2d::Hash(Vec3{1, 2, 3}), ui2d::Hash(Vec3{3, 2, 1}));
}

}  // namespace
