/*
 * Compares the row-vector matrix routines with reference results built here in double: Product
 * multiplies two matrices, and Rot supplies a single-axis rotation to feed into it. Most tests
 * start from Sample, run one routine and check elements through ExpectNear, so a wrong factor
 * order shows up as a numeric difference. In-place forms are held to the result of the two-matrix
 * form with zero tolerance. Euler extraction is checked by round trip, starting from matrices that
 * the rotation routines built.
 */
#include "scenegfx/math/ka_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_vector.h"
#include "xw/math/xw_angle.h"

namespace {

// Row-vector product a x b (a applied first), in double.
KaMatrix Product(const KaMatrix& a, const KaMatrix& b) {
    KaMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            // Widening the first factor makes the product and the running sum double, so float
            // rounding enters only at the final store.
            for (int k = 0; k < 4; ++k) s += double{a.m[i * 4 + k]} * b.m[k * 4 + j];
            r.m[i * 4 + j] = static_cast<float>(s);
        }
    return r;
}

// The Direct3D rotation blocks with table sines.
KaMatrix Rot(char axis, int32_t angle) {
    float s, c;
    xwSinCos(angle, &s, &c);
    KaMatrix m;
    KaMatrixIdentity(&m);
    if (axis == 'x') m.m[5] = c, m.m[6] = s, m.m[9] = -s, m.m[10] = c;
    // The minus sign sits on m[2] here, not on the later row as in the x and z blocks. At 16384, s
    // is 1 and c is 0, so row 2 becomes (1, 0, 0) and Z turns into X.
    if (axis == 'y') m.m[0] = c, m.m[2] = -s, m.m[8] = s, m.m[10] = c;
    if (axis == 'z') m.m[0] = c, m.m[1] = s, m.m[4] = -s, m.m[5] = c;
    return m;
}

void ExpectNear(const KaMatrix& a, const KaMatrix& b, float tol = 1e-6f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

KaMatrix Sample() {
    // The upper rows are neither unit length nor perpendicular (row 0 has squared length 0.74), so
    // swapping the factors or transposing a rotation changes the result. The fourth column is 0,
    // 0, 0, 1, as an affine matrix needs.
    return {{0.8f, 0.1f, -0.3f, 0, -0.2f, 0.9f, 0.4f, 0, 0.5f, -0.6f, 0.7f, 0, 3, -4, 5, 1}};
}

TEST(KaMatrix, SingleAxisRotationsArePreMultiplied) {
    using Fn = void (*)(KaMatrix*, const KaMatrix*, int32_t);
    const struct {
        Fn fn;
        char axis;
    } cases[] = {{KaMatrixRotateXAng, 'x'}, {KaMatrixRotateYAng, 'y'}, {KaMatrixRotateZAng, 'z'}};
    for (const auto& c : cases) {
        // A full turn is 65536 units: 16384 is a quarter turn, and -20000 goes past a quarter turn
        // the other way.
        for (int32_t angle : {16384, 3000, -20000}) {
            KaMatrix src = Sample(), dst;
            c.fn(&dst, &src, angle);
            ExpectNear(dst, Product(Rot(c.axis, angle), src));
            // The rotation's own row 3 is (0, 0, 0, 1), so multiplying from the left must leave
            // the source translation exactly as it was.
            EXPECT_EQ(dst.m[12], src.m[12]);
        }
    }
    // With 16384 the Y axis row becomes Z.
    KaMatrix id, r;
    KaMatrixIdentity(&id);
    KaMatrixRotateXAng(&r, &id, 16384);
    EXPECT_EQ(r.m[4], 0.0f);
    EXPECT_EQ(r.m[5], 0.0f);
    EXPECT_EQ(r.m[6], 1.0f);
    KaMatrix same = Sample();
    KaMatrixRotateYAngSelf(&same, 0);
    // Zero tolerance requires a zero angle to give a sine of exactly 0 and a cosine of exactly 1.
    ExpectNear(same, Sample(), 0.0f);
}

TEST(KaMatrix, CompositeRotationOrders) {
    const int32_t x = 5000, y = -7000, z = 12000;
    KaMatrix src = Sample(), dst;
    KaMatrixRotateXYZAng(&dst, &src, x, y, z);
    // Reading the nested products from the inside gives X, then Y, then Z, then src. The tolerance
    // is wider than for one axis because rounding from three rotations adds up.
    ExpectNear(dst, Product(Product(Product(Rot('x', x), Rot('y', y)), Rot('z', z)), src), 1e-5f);
    KaMatrixRotateZXYAng(&dst, &src, x, y, z);
    ExpectNear(dst, Product(Product(Product(Rot('z', z), Rot('x', x)), Rot('y', y)), src), 1e-5f);
    KaMatrix self = src;
    KaMatrixRotateZXYAngSelf(&self, x, y, z);
    ExpectNear(self, dst, 0.0f);
    // Radian forms truncate to units.
    KaMatrixRotateXYZ(&dst, &src, 1.0f, 0.5f, -1.0f);
    KaMatrix ref;
    // One radian is 65536 / 2pi, about 10430.38 units, and half a radian about 5215.19. The cut is
    // toward zero, so -1 radian gives -10430 and not -10431.
    KaMatrixRotateXYZAng(&ref, &src, 10430, 5215, -10430);
    ExpectNear(dst, ref, 0.0f);
}

TEST(KaMatrix, TranslateMovesAlongTheMatrixAxes) {
    KaMatrix m = Sample(), out;
    // A source m[15] other than 1 shows that the routine writes 1 there instead of copying the
    // element.
    m.m[15] = 3;
    const KaVector v = {1, 2, -1, 0};
    KaMatrixTranslate(&out, &m, &v);
    // For k = 0 this is 0.8 - 0.4 - 0.5 + 3 = 2.9: v weights the three axis rows and the old
    // translation is added once.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(out.m[12 + k], m.m[k] + 2 * m.m[4 + k] - m.m[8 + k] + m.m[12 + k]);
    EXPECT_EQ(out.m[15], 1.0f);
    EXPECT_EQ(out.m[6], m.m[6]);
    KaMatrixTranslateSelf(&m, &v);
    ExpectNear(m, out, 0.0f);
    KaVector t = {0, 0, 0, 42};
    KaMatrixGetTranslation(&t, &out);
    EXPECT_EQ(t.x, out.m[12]);
    EXPECT_EQ(t.w, 42.0f);
}

TEST(KaMatrix, MultiplyAffineIgnoresTheFourthColumn) {
    KaMatrix a = Sample(), b = Sample(), out;
    KaMatrixRotateZAngSelf(&b, 4000);
    KaMatrix ref = Product(a, b);
    // ref is taken before these writes, so it stays the clean affine product. A full 4x4 product
    // would add nine times b's translation to row 0 and count b's translation four times in row 3.
    a.m[3] = 9, a.m[7] = -9, a.m[15] = 4;
    b.m[11] = 2;
    KaMatrixMultiplyAffine(&out, &a, &b);
    ExpectNear(out, ref, 1e-6f);
}

TEST(KaMatrix, RowsColumnsCopiesAndClears) {
    KaMatrix m = Sample(), c;
    KaVector v = {0, 0, 0, 5};
    KaMatrixGetRow(&v, &m, 2);
    EXPECT_EQ(v.y, -0.6f);
    EXPECT_EQ(v.w, 0.0f);
    KaMatrixGetColumn(&v, &m, 1);
    EXPECT_EQ(v.z, -0.6f);
    KaMatrixSetColumn(&m, 0, &v);
    EXPECT_EQ(m.m[8], -0.6f);
    // The fill value marks untouched elements: copying the rotation overwrites m[11] but must
    // leave row 3 at 2, until clearing the translation also sets m[15] to 1.
    KaMatrixFill(&c, 2.0f);
    KaMatrixCopyRotation(&c, &m);
    EXPECT_EQ(c.m[11], m.m[11]);
    EXPECT_EQ(c.m[12], 2.0f);
    KaMatrixClearTranslation(&c);
    EXPECT_EQ(c.m[12], 0.0f);
    EXPECT_EQ(c.m[15], 1.0f);
    KaMatrixClearRotation(&c);
    EXPECT_EQ(c.m[0], 1.0f);
    EXPECT_EQ(c.m[1], 0.0f);
    KaMatrixSub(&c, &m, &m);
    EXPECT_EQ(c.m[13], 0.0f);
}

TEST(KaMatrix, EulerExtractionInvertsTheRotationOrders) {
    // The middle angle of each order (Y for XYZ, X for ZXY) stays within a quarter turn, 16384
    // units. Beyond that, extraction could return a different but equivalent triple and the direct
    // comparison would fail.
    const int32_t angles[][3] = {{1000, 2000, 3000}, {-12000, 5000, 15000}, {0, -9000, 30000}};
    for (const auto& a : angles) {
        KaMatrix id, m;
        KaMatrixIdentity(&id);
        KaVector e;
        KaMatrixRotateXYZAng(&m, &id, a[0], a[1], a[2]);
        KaMatrixToEulerXYZ(&e, &m);
        EXPECT_LE(std::abs(KaMathRadToAng(e.x) - a[0]), 3);
        EXPECT_LE(std::abs(KaMathRadToAng(e.y) - a[1]), 3);
        EXPECT_LE(std::abs(KaMathRadToAng(e.z) - a[2]), 3);
        KaMatrixRotateZXYAng(&m, &id, a[0], a[1], a[2]);
        KaMatrixToEulerZXY(&e, &m);
        EXPECT_LE(std::abs(KaMathRadToAng(e.x) - a[0]), 3);
        EXPECT_LE(std::abs(KaMathRadToAng(e.y) - a[1]), 3);
        EXPECT_LE(std::abs(KaMathRadToAng(e.z) - a[2]), 3);
        // Quantised to whole units.
        float units = e.x / KA_ANGLE_TO_RAD;
        EXPECT_NEAR(units, std::round(units), 1e-2f);
    }
}

TEST(KaMatrix, EulerDegenerateBranchSetsZToZero) {
    // Row 0 is (0, 0, -1): a quarter turn about Y; t = 0.
    const KaMatrix m = {{0, 0, -1, 0, 0.6f, 0.8f, 0, 0, 0.8f, -0.6f, 0, 0, 0, 0, 0, 1}};
    KaVector e = {9, 9, 9, 9};
    KaMatrixToEulerXYZ(&e, &m);
    // With m[0] and m[1] both 0, Z has no direction to measure, so the remaining turn goes into X:
    // atan2(0.6, 0.8), about 36.9 degrees.
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_EQ(e.y, static_cast<float>(KaMathAtan2Ang(1.0f, 0.0f)) * KA_ANGLE_TO_RAD);
    EXPECT_EQ(e.x, static_cast<float>(KaMathAtan2Ang(0.6f, 0.8f)) * KA_ANGLE_TO_RAD);
    EXPECT_EQ(e.w, 9.0f);
}

}  // namespace
