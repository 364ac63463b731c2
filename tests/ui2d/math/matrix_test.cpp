/*
 * Checks the matrix, vector and quaternion functions of ui2d against results worked out by hand
 * and against each other. Matrices act on column vectors: the translation is the last column, and
 * in a product the right-hand factor meets the point first. The functions that change a matrix in
 * place multiply on the right, so the last call applies first. Results are compared within a
 * tolerance, except where a value must come through untouched or is exact. The quaternion tests
 * lean on the matrix functions, so a fault in the rotations shows up in both groups.
 */
#include "ui2d/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using ui2d::AxisAngle;
using ui2d::Mat3;
using ui2d::Mat34;
using ui2d::Mat4;
using ui2d::Quat;
using ui2d::Vec3;
using ui2d::Vec4;

const float kPi = static_cast<float>(M_PI);

// Works for any type with kSize and Data(). The lambda after the stream operator runs only when
// the check fails, and then lists each pair of elements as a/b.
template <class V>
void ExpectNear(const V& a, const V& b, float tolerance = 1e-5f) {
    EXPECT_TRUE(ui2d::NearlyEqual(a, b, tolerance)) << [&] {
        std::string s;
        for (int i = 0; i < V::kSize; ++i) s += std::to_string(a.Data()[i]) + "/" + std::to_string(b.Data()[i]) + " ";
        return s;
    }();
}

// An affine matrix filled row by row: the last column holds the translation (3, -2, 4) and the
// bottom row is 0, 0, 0, 1. Its 3 x 3 part is neither symmetric nor a rotation, so a swapped index
// or a transpose taken for an inverse shows up.
Mat4 Sample4() {
    Mat4 m;
    const float values[16] = {2, 0.5f, -1, 3, 0.25f, 1.5f, 0, -2, 1, -0.75f, 2.5f, 4, 0, 0, 0, 1};
    std::memcpy(m.m, values, sizeof values);
    return m;
}

TEST(Ui2dMatrix, PostMultipliedTransformsApplyLastFirst) {
    Mat4 m = Mat4::Identity();
    ui2d::Translate(&m, Vec3{1, 0, 0});
    ui2d::RotateZ(&m, kPi / 2);
    // The turn comes first and takes the point to (0, 1, 0), then the translation takes it to (1,
    // 1, 0). The other order would give (0, 2, 0).
    ExpectNear(ui2d::TransformPoint(m, Vec3{1, 0, 0}), Vec3{1, 1, 0});

    // Scale multiplies columns: it applies before the earlier translation.
    Mat4 s = ui2d::TranslationMatrix(Vec3{0, 0, 5});
    ui2d::Scale(&s, Vec3{2, 3, 4});
    ExpectNear(ui2d::TransformPoint(s, Vec3{1, 1, 1}), Vec3{2, 3, 9});
    Mat4 s4 = Mat4::Identity();
    // The fourth component acts as a divisor: 2/2, 4/2 and 6/2 give factors of 1, 2 and 3.
    // Translate treats its Vec4 the same way below.
    ui2d::Scale(&s4, Vec4{2, 4, 6, 2});
    ExpectNear(ui2d::TransformPoint(s4, Vec3{1, 1, 1}), Vec3{1, 2, 3});
    Mat4 t4 = Mat4::Identity();
    ui2d::Translate(&t4, Vec4{2, 4, 6, 2});
    ExpectNear(ui2d::GetTranslation(t4), Vec3{1, 2, 3});

    // Each rotation is right-handed.
    const struct {
        void (*rotate)(Mat4*, float);
        Vec3 in, out;
    } rotations[] = {
        {ui2d::RotateX, {0, 1, 0}, {0, 0, 1}},
        {ui2d::RotateY, {0, 0, 1}, {1, 0, 0}},
        {ui2d::RotateZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& r : rotations) {
        Mat4 a = Mat4::Identity();
        r.rotate(&a, kPi / 2);
        ExpectNear(ui2d::TransformPoint(a, r.in), r.out);
    }
}

TEST(Ui2dMatrix, EulerOrdersMatchTheirProducts) {
    const Vec3 r{0.3f, -0.7f, 1.1f};
    const Mat4 rx = ui2d::RotationX<Mat4>(r.x), ry = ui2d::RotationY<Mat4>(r.y), rz = ui2d::RotationZ<Mat4>(r.z);
    const struct {
        void (*rotate)(Mat4*, const Vec3&);
        Mat4 product;
    } orders[] = {
        {ui2d::RotateXYZ, rx * ry * rz},
        {ui2d::RotateYXZ, ry * rx * rz},
        {ui2d::RotateZXY, rz * rx * ry},
        {ui2d::RotateZYX, rz * ry * rx},
    };
    for (const auto& o : orders) {
        // Starting from a matrix other than the identity shows on which side the rotation is
        // multiplied.
        Mat4 m = Sample4();
        o.rotate(&m, r);
        ExpectNear(m, Sample4() * o.product);
    }
    // An axis-angle about z is the z rotation.
    Mat4 a = Mat4::Identity();
    // The axis has length 3 and is normalised first; otherwise the result would not be a pure
    // rotation.
    ui2d::Rotate(&a, AxisAngle{0, 0, 3, 0.4f});
    ExpectNear(a, ui2d::RotationZ<Mat4>(0.4f));
    // A zero axis stays zero: only the cosine on the diagonal is left.
    ExpectNear(ui2d::RotationFromAxisAngle<Mat3>(AxisAngle{0, 0, 0, 1}), Mat3::Identity() * std::cos(1.0f));
}

TEST(Ui2dMatrix, ProductsTransposesAndDeterminants) {
    const Mat4 a = Sample4();
    const Mat4 b = ui2d::RotationY<Mat4>(0.5f) * ui2d::TranslationMatrix(Vec3{1, 2, 3});
    const Vec3 p{0.5f, -1, 2};
    // In a * b the point meets b first.
    ExpectNear(ui2d::TransformPoint(a * b, p), ui2d::TransformPoint(a, ui2d::TransformPoint(b, p)));
    ExpectNear(ui2d::TransposeMul(a, b), ui2d::Transpose(a) * b);
    ExpectNear(ui2d::MulTranspose(a, b), a * ui2d::Transpose(b));
    EXPECT_EQ(ui2d::Transpose(a)(0, 1), a(1, 0));
    // Worked out along the first row: 7.5 - 0.3125 + 1.6875 = 8.875, far enough from 0 for the
    // sample to have a stable inverse.
    EXPECT_NEAR(ui2d::Determinant(ui2d::Part3(a)), 2 * (1.5f * 2.5f) - 0.5f * (0.25f * 2.5f) - 1 * (0.25f * -0.75f - 1.5f * 1), 1e-5f);
    // The 4 x 4 determinant of an affine matrix is that of its 3 x 3 part.
    EXPECT_NEAR(ui2d::Determinant(a), ui2d::Determinant(ui2d::Part3(a)), 1e-5f);
    Mat4 full = a;
    // The bottom row becomes 1, 0, 0, 2, so the expansion along it has two terms: twice the 3 x 3
    // determinant, and the minor of position (3, 0) with a negative sign.
    full(3, 0) = 1, full(3, 3) = 2;  // not affine: the minors of both row pairs count
    EXPECT_NEAR(ui2d::Determinant(full), 2 * ui2d::Determinant(ui2d::Part3(a)) - [&] {
        // Expansion along the bottom row's first element (sign of position (3, 0)).
        Mat3 minor;
        // Leaves out the bottom row and the first column, so the translation column becomes part
        // of the minor.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) minor(r, c) = a(r, c + 1);
        return ui2d::Determinant(minor);
    }(), 1e-4f);
    EXPECT_EQ(ui2d::AddScalar(Mat3::Identity(), 1.0f)(0, 1), 1.0f);
}

TEST(Ui2dMatrix, InversesUndoTheirMatrix) {
    Mat4 full = Sample4();
    // A bottom row other than 0, 0, 0, 1 defeats an inverse that takes the matrix to be affine.
    full(3, 0) = 0.5f, full(3, 2) = -1.0f, full(3, 3) = 3.0f;
    for (const Mat4& m : {Sample4(), full}) {
        ExpectNear(m * ui2d::Inverse(m), Mat4::Identity(), 1e-5f);
    }
    const Mat3 m3 = ui2d::Part3(Sample4());
    ExpectNear(m3 * ui2d::Inverse(m3), Mat3::Identity(), 1e-5f);

    // A singular matrix is left exactly as it was.
    Mat4 singular = Sample4();
    // A row that is twice another makes the determinant 0, and the sample values double exactly in
    // binary, so no rounding hides it.
    singular.SetRow(2, singular.GetRow(0) * 2.0f);
    const Mat4 before4 = singular;
    ui2d::Invert(&singular);
    // Compared byte by byte, since a tolerance would let small changes pass.
    EXPECT_EQ(std::memcmp(&singular, &before4, sizeof before4), 0);
    Mat3 flat = m3;
    flat.SetColumn(1, Vec3{});
    const Mat3 before3 = flat;
    ui2d::Invert(&flat);
    EXPECT_EQ(std::memcmp(&flat, &before3, sizeof before3), 0);

    // Rigid Mat34: transposed rotation, translation -(Rᵀ t).
    Mat34 rigid;
    // The transpose undoes only a pure rotation, so this part must carry no scale. The axis (1, 2,
    // 2) has length 3 and is normalised on the way.
    ui2d::SetPart3(&rigid, ui2d::RotationFromAxisAngle<Mat3>(AxisAngle{1, 2, 2, 0.8f}));
    ui2d::SetTranslation(&rigid, Vec3{3, -1, 2});
    const Mat34 inverse = ui2d::RigidInverse(rigid);
    const Vec3 p{0.25f, 4, -3};
    ExpectNear(ui2d::TransformPoint(inverse, ui2d::TransformPoint(rigid, p)), p);
    ExpectNear(ui2d::InverseTransformPoint(rigid, ui2d::TransformPoint(rigid, p)), p);
}

TEST(Ui2dMatrix, PointVectorAndArrayTransforms) {
    Mat4 m = ui2d::TranslationMatrix(Vec3{10, 20, 30});
    ui2d::Scale(&m, Vec3{2, 2, 2});
    // A vector takes the scale but not the translation; the point below takes both, so x becomes 2
    // + 10 = 12.
    ExpectNear(ui2d::TransformVector(m, Vec3{1, 2, 3}), Vec3{2, 4, 6});
    ExpectNear(ui2d::TransformPoint(m, Vec3{1, 2, 3}), Vec3{12, 24, 36});
    Mat4 projective = m;
    // With the bottom row 0, 0, 1, 0 the resulting w is the input's z, here 3, and Transform
    // returns it without dividing by it.
    projective(3, 2) = 1, projective(3, 3) = 0;
    ExpectNear(ui2d::Transform(projective, Vec4{1, 2, 3, 1}), Vec4{12, 24, 36, 3});
    float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 1};
    // Source and destination are the same array, so a point's three inputs must be read before its
    // first output is written.
    ui2d::TransformPoints(m, points, points, 3);
    const float expected[9] = {10, 20, 30, 12, 20, 30, 10, 22, 32};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(points[i], expected[i]) << i;
    const Mat3 r = ui2d::RotationZ<Mat3>(kPi / 2);
    ExpectNear(ui2d::TransformPoint(r, Vec3{1, 0, 0}), Vec3{0, 1, 0});  // no translation column
}

TEST(Ui2dMatrix, ConstructionsScaleAndSplit) {
    // The origin lands on (2, 4, 6) and not on (1, 2, 3), because the scale applies after the
    // translation.
    ExpectNear(ui2d::TransformPoint(ui2d::ScaleTranslationMatrix(2, Vec3{1, 2, 3}), Vec3{}), Vec3{2, 4, 6});
    // The 4 x 4 form keeps its corner at 1, or w would be scaled as well; the 3 x 3 form has no
    // such corner and scales its whole diagonal.
    EXPECT_EQ(ui2d::UniformScaleMatrix(3)(3, 3), 1.0f);
    EXPECT_EQ(ui2d::UniformScaleMatrix3(3)(2, 2), 3.0f);
    const Mat4 srt = ui2d::RotationScaleTranslation(ui2d::RotationX<Mat3>(0.6f), 2.5f, Vec3{1, 2, 3});
    EXPECT_NEAR(ui2d::UniformScale(srt), 2.5f, 1e-5f);
    Vec3 t;
    Mat3 rotation;
    float scale = 0;
    // Copies the upper three rows into the 3 x 4 form that Split takes; the bottom row holds
    // nothing more for an affine matrix.
    ui2d::Split(Mat34{[&] {
                    Mat34 out;
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 4; ++c) out(r, c) = srt(r, c);
                    return out;
                }()},
                &t, &rotation, &scale);
    ExpectNear(t, Vec3{1, 2, 3});
    ExpectNear(rotation, ui2d::RotationX<Mat3>(0.6f));
    EXPECT_NEAR(scale, 2.5f, 1e-5f);

    Mat4 keep = srt;
    // The scale of 2.5 is taken from the old matrix and put onto the new rotation.
    ui2d::SetRotationKeepScale(&keep, ui2d::RotationZ<Mat3>(0.2f));
    ExpectNear(ui2d::Part3(keep), ui2d::RotationZ<Mat3>(0.2f) * 2.5f);

    // A rotation with a scale of 4 and some shear, so both the lengths and the angles of the
    // columns need mending.
    Mat3 skewed = ui2d::RotationY<Mat3>(0.3f) * 4.0f;
    skewed(0, 1) += 0.5f;
    ui2d::Orthonormalize(&skewed);
    const Vec3 c0 = skewed.GetColumn(0), c1 = skewed.GetColumn(1), c2 = skewed.GetColumn(2);
    EXPECT_NEAR(ui2d::Length(c0), 1.0f, 1e-5f);
    EXPECT_NEAR(ui2d::Length(c1), 1.0f, 1e-5f);
    // The third column equals the cross product of the first two, so the result is right-handed as
    // well.
    ExpectNear(c2, ui2d::Cross(c0, c1));
}

TEST(Ui2dQuaternion, FromMatrixTakesEachBranch) {
    // Sine and cosine of 45 degrees, which is half of a quarter turn and therefore what its
    // quaternion holds.
    const float h = std::sqrt(0.5f);
    auto diag = [](float a, float b, float c) {
        Mat3 m;
        m(0, 0) = a, m(1, 1) = b, m(2, 2) = c;
        return m;
    };
    Mat3 swapXY;  // a half turn about (1, 1, 0): trace -1, m00 and m11 tie
    swapXY(0, 1) = swapXY(1, 0) = 1, swapXY(2, 2) = -1;
    // The last two cases are not rotations and serve only to force ties on the diagonal. For
    // diag(-1, 0, 0) the y branch gives sqrt(1 + 0 + 1 - 0) / 2 = h, and for diag(-1, -1, -1) the
    // x branch gives sqrt(1 - 1 + 1 + 1) / 2 = h.
    const struct {
        const char* name;
        Mat3 m;
        Quat q;
    } cases[] = {
        {"trace", ui2d::RotationZ<Mat3>(kPi / 2), {0, 0, h, h}},
        {"m00", ui2d::RotationX<Mat3>(kPi), {1, 0, 0, 0}},
        {"m11", ui2d::RotationY<Mat3>(kPi), {0, 1, 0, 0}},
        {"m22", ui2d::RotationZ<Mat3>(kPi), {0, 0, 1, 0}},
        {"tie m00 = m11 goes to m00", swapXY, {h, h, 0, 0}},
        {"tie m11 = m22 goes to m11", diag(-1, 0, 0), {0, h, 0, 0}},
        {"tie of all three goes to m00", diag(-1, -1, -1), {h, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(ui2d::QuatFromMatrix(c.m), c.q, 1e-4f);
    }
    // The Mat34 form normalises what the Mat3 form gives.
    const Mat3 scaled3 = ui2d::RotationZ<Mat3>(kPi / 2) * 4.0f;
    Mat34 scaled;
    ui2d::SetPart3(&scaled, scaled3);
    const Quat raw = ui2d::QuatFromMatrix(scaled3);
    // Makes sure that the scale really reaches the raw quaternion; if it were of unit length
    // already, the next check would prove nothing.
    EXPECT_GT(ui2d::NormSquared(raw), 1.5f);
    ExpectNear(ui2d::QuatFromMatrix(scaled), ui2d::Normalize(raw), 1e-6f);
    EXPECT_NEAR(ui2d::NormSquared(ui2d::QuatFromMatrix(scaled)), 1.0f, 1e-5f);
    // And back: the quaternion's matrix is the rotation.
    ExpectNear(ui2d::RotationFromQuat<Mat3>(Quat{0, 0, h, h}), ui2d::RotationZ<Mat3>(kPi / 2));
    ExpectNear(ui2d::RotationFromQuat<Mat3>(Quat{}), Mat3::Identity());
}

TEST(Ui2dQuaternion, AxisAngleRoundTripsAndArithmetic) {
    const Quat q = ui2d::QuatFromAxisAngle(AxisAngle{0, 0, 2, kPi / 2});  // axis normalised first
    ExpectNear(q, Quat{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)});
    const AxisAngle back = ui2d::ToAxisAngle(q);
    EXPECT_NEAR(back.angle, kPi / 2, 1e-5f);
    EXPECT_NEAR(back.z, 1.0f, 1e-5f);
    // No rotation: s = 0 leaves the axis as it is.
    const AxisAngle none = ui2d::ToAxisAngle(Quat{0, 0, 0, 1});
    EXPECT_EQ(none.angle, 0.0f);
    EXPECT_EQ(none.x, 0.0f);
    const AxisAngle fromMatrix = ui2d::AxisAngleFromMatrix(ui2d::RotationX<Mat3>(0.5f));
    EXPECT_NEAR(fromMatrix.x, 1.0f, 1e-5f);
    EXPECT_NEAR(fromMatrix.angle, 0.5f, 1e-5f);

    const Quat a = ui2d::QuatFromAxisAngle(AxisAngle{1, 0, 0, 0.4f});
    const Quat b = ui2d::QuatFromAxisAngle(AxisAngle{0, 1, 0, 0.9f});
    // The product composes like the matrices.
    ExpectNear(ui2d::RotationFromQuat<Mat3>(a * b),
               ui2d::RotationFromQuat<Mat3>(a) * ui2d::RotationFromQuat<Mat3>(b));
    // Dividing multiplies by the inverse on the right, so it takes off the factor that was applied
    // last in the product.
    ExpectNear((a * b) / b, a);
    ExpectNear(a * ui2d::Inverse(a), Quat{0, 0, 0, 1});
    EXPECT_EQ(ui2d::Inverse(Quat{}), Quat{});
    EXPECT_EQ(a / Quat{}, a);
}

TEST(Ui2dQuaternion, SlerpKeepsTheLongArc) {
    const Quat identity{0, 0, 0, 1};
    // A turn of 240 degrees about z: dot -0.5 with the identity.
    const Quat far = ui2d::QuatFromAxisAngle(AxisAngle{0, 0, 1, 4 * kPi / 3});
    // The test depends on this: with a dot product that is not negative, the long and the short
    // way would be the same.
    ASSERT_LT(ui2d::Dot(identity, far), 0.0f);
    // Halfway along the long way is a 120-degree turn (the short way would give -60 degrees).
    ExpectNear(ui2d::Slerp(identity, far, 0.5f), ui2d::QuatFromAxisAngle(AxisAngle{0, 0, 1, 2 * kPi / 3}), 1e-5f);
    ExpectNear(ui2d::Slerp(identity, far, 0.0f), identity);
    // The end must be far itself and not its negative, which is the same rotation but would mean
    // that the short way was taken.
    ExpectNear(ui2d::Slerp(identity, far, 1.0f), far, 1e-5f);
    // Both ends are normalised; equal ends give the first.
    ExpectNear(ui2d::Slerp(Quat{0, 0, 0, 2}, Quat{0, 0, 0, 3}, 0.3f), identity);
}

}  // namespace
