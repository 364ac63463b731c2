/*
 * Checks the vector functions and members on small hand-computed values, with special attention to
 * w, which some operations keep, some blend and some overwrite. The free functions accept a null
 * operand, which makes them work on the destination. Transforms treat a vector as a row multiplied
 * from the left, and projection has its own rule for small w.
 */
#include "scenegfx/math/ka_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Comparing bytes includes w and tells -0 from 0, which a float comparison would not.
bool SameWords(const KaVector& a, const KaVector& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

TEST(KaVector, NormalizeLeavesZeroAndUnitVectorsAlone) {
    const KaVector cases[] = {{0, 0, 0, 7}, {1, 0, 0, 3}, {0, -1, 0, -2}};
    for (const KaVector& c : cases) {
        KaVector v = c;
        KaVecNormalize(&v, nullptr);
        EXPECT_TRUE(SameWords(v, c));
        KaVector dst = {5, 5, 5, 5};
        KaVecNormalize(&dst, &c);
        EXPECT_TRUE(SameWords(dst, c));  // a four-word copy
    }
    // For any other length only x, y and z are written, so dst keeps its w of 2, unlike the whole
    // copy above.
    KaVector v = {3, 0, 4, 9}, dst = {0, 0, 0, 2};
    KaVecNormalize(&dst, &v);
    EXPECT_FLOAT_EQ(dst.x, 0.6f);
    EXPECT_FLOAT_EQ(dst.z, 0.8f);
    EXPECT_EQ(dst.w, 2.0f);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.Length(), 1.0f);
    EXPECT_EQ(v.w, 9.0f);
}

TEST(KaVector, NullSecondOperandWorksInPlace) {
    const KaVector a = {1, 2, 3, 4}, b = {-2, 5, 1, 8};
    KaVector d = b;
    KaVecAdd(&d, &a, nullptr);
    EXPECT_EQ(d.x, -1.0f);
    EXPECT_EQ(d.w, 8.0f);
    d = b;
    KaVecSub(&d, &a, nullptr);
    EXPECT_EQ(d.y, 3.0f);  // dst - a
    d = b;
    KaVecScale(&d, 2.0f, nullptr);
    EXPECT_EQ(d.z, 2.0f);
    EXPECT_EQ(d.w, 8.0f);
    // Cross with the old dst first.
    KaVector x = {1, 0, 0, 0}, y = {0, 1, 0, 0};
    d = x;
    // The old dst is the left operand: X cross Y is +Z, while the reverse order gives -Z.
    KaVecCross(&d, &y, nullptr);
    EXPECT_EQ(d.z, 1.0f);
    KaVecCross(&d, &x, &y);
    EXPECT_EQ(d.z, 1.0f);
    KaVecCross(&d, &y, &x);
    EXPECT_EQ(d.z, -1.0f);
}

TEST(KaVector, MembersKeepW) {
    KaVector a = {1, 2, 3, 7}, b = {4, 5, 6, 9};
    EXPECT_EQ(a.Add(b).w, 7.0f);
    EXPECT_EQ(a.Sub(b).x, -3.0f);
    KaVector n = a.Negated();
    EXPECT_EQ(n.y, -2.0f);
    EXPECT_EQ(n.w, 7.0f);
    KaVector z = {0, 0, 0, 1};
    // Negating 0 must flip the sign bit; subtracting from 0 would give +0.
    EXPECT_TRUE(std::signbit(z.Negated().x));
    EXPECT_EQ(a.DivScalar(2).z, 1.5f);
    EXPECT_EQ(a.MulComponents(b).y, 10.0f);
    // AddAssign returns the object itself, so the scaling acts on a: (1 + 4) * 2 = 10.
    a.AddAssign(b).MulAssign(2);
    EXPECT_EQ(a.x, 10.0f);
    EXPECT_EQ(a.w, 7.0f);
    a.Clear();
    EXPECT_EQ(a.w, 0.0f);
    KaVector l;
    l.Lerp({0, 0, 0, 0}, {2, 4, 6, 8}, 0.25f);
    EXPECT_EQ(l.y, 1.0f);
    EXPECT_EQ(l.w, 2.0f);  // KaVecLerp blends all four
    KaRotation r = {10, 20, 30, 0}, q = {1, 2, INT32_MIN, 0};
    KaRotation s = r.Sub(q);
    EXPECT_EQ(s.x, 9);
    // 30 - INT32_MIN does not fit in 32 bits, so the expected value is worked out unsigned and
    // wraps to -2147483618.
    EXPECT_EQ(s.z, static_cast<int32_t>(30u + 0x80000000u));
    EXPECT_EQ(r.Negated().y, -20);
}

TEST(KaVector, TransformsUseRowVectors) {
    // Rotation about Z by 90 degrees (D3D layout) then translation (10, 20, 30).
    const KaMatrix m = {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}};
    // The w of 5 must not scale the translation: x is -2 + 10 = 8.
    const KaVector v = {1, 2, 3, 5};
    KaVector r;
    KaVecTransformCoord(&r, &m, &v);
    EXPECT_EQ(r.x, 8.0f);
    EXPECT_EQ(r.y, 21.0f);
    EXPECT_EQ(r.z, 33.0f);
    EXPECT_EQ(r.w, 1.0f);
    KaVecTransformNormal(&r, &m, &v);
    EXPECT_EQ(r.x, -2.0f);
    EXPECT_EQ(r.w, 1.0f);
    KaVector arr[2] = {v, {0, 0, 0, 0}}, out[2];
    KaVecTransformCoordArray(out, &m, arr, 2);
    EXPECT_EQ(out[1].y, 20.0f);
}

TEST(KaVector, ProjectDividesOrScalesByTwoMinusW) {
    KaMatrix m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 0}};  // w' = 0.5 z
    const struct {
        float z, expectXScale;
    } cases[] = {{4.0f, 0.5f}, {2.0f, 1.0f}, {1.0f, 1.5f}, {0.0f, 2.0f}};
    // At z = 4, w' is 2 and the scale is 1 / 2; at z = 1, w' is 0.5 and the scale is 2 - 0.5 =
    // 1.5. Both rules give 1 at w' = 1, so the scale does not jump there, and w' = 0 gives 2
    // without a division.
    for (const auto& c : cases) {
        KaVector v = {2, 4, c.z, 1}, r;
        KaVecProject(&r, &m, &v);
        EXPECT_FLOAT_EQ(r.x, 2 * c.expectXScale) << c.z;
        EXPECT_FLOAT_EQ(r.y, 4 * c.expectXScale) << c.z;
        EXPECT_EQ(r.z, c.z);
        EXPECT_EQ(r.w, 0.5f * c.z);
    }
    // The source's own w is used, except in place where it counts as 1.
    m.m[15] = 1.0f;
    KaVector v = {2, 0, 0, 3}, r;
    // With z at 0, w' equals the w that is used: 3 gives 2 / 3 here, and 1 gives 2 in the in-place
    // call.
    KaVecProject(&r, &m, &v);
    EXPECT_FLOAT_EQ(r.x, 2.0f / 3.0f);
    KaVecProject(&v, &m, &v);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
}

}  // namespace
