/*
 * Checks the three- and four-component vector helpers, their matrix transforms and a word fill.
 * The four-component functions work on x, y and z only: w is ignored on input and set to 1 on
 * output, except that normalising a zero vector writes 0. The transforms must agree with the order
 * of xwMatrixMultiply.
 */
#include "xw/math/xw_vector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "xw/math/xw_matrix.h"

namespace {

TEST(XwVector, NormaliseOfZero) {
    XwVector3 z3 = {0, 0, 0}, o3 = {7, 7, 7};
    EXPECT_EQ(xwVec3Normalize(&o3, &z3), 0);
    EXPECT_EQ(o3.x, 0.0f);
    EXPECT_EQ(o3.z, 0.0f);
    // The w of 5 does not count towards the length, so this is still a zero vector. Below, (3, 0,
    // 4) has length 5 and gives 0.6 and 0.8.
    XwVector4 z4 = {0, 0, 0, 5}, o4 = {7, 7, 7, 7};
    EXPECT_EQ(xwVec4Normalize3(&o4, &z4), 0);
    EXPECT_EQ(o4.w, 0.0f);
    XwVector4 v = {3, 0, 4, 9};
    EXPECT_EQ(xwVec4Normalize3(&o4, &v), 1);
    EXPECT_FLOAT_EQ(o4.x, 0.6f);
    EXPECT_FLOAT_EQ(o4.z, 0.8f);
    EXPECT_EQ(o4.w, 1.0f);
}

TEST(XwVector, Vector4ResultsGetWOne) {
    const XwVector4 a = {1, 2, 3, 8}, b = {4, -5, 6, 9};
    XwVector4 r;
    xwVec4Add(&r, &a, &b);
    EXPECT_EQ(r.x, 5.0f);
    EXPECT_EQ(r.w, 1.0f);
    xwVec4Cross(&r, &a, &b);
    EXPECT_EQ(r.x, 2.0f * 6 - 3.0f * -5);
    EXPECT_EQ(r.y, 3.0f * 4 - 1.0f * 6);
    EXPECT_EQ(r.z, 1.0f * -5 - 2.0f * 4);
    EXPECT_EQ(r.w, 1.0f);
    xwVec4MulAdd(&r, &a, &b, 2.0f);
    EXPECT_EQ(r.y, -8.0f);
    EXPECT_EQ(r.w, 1.0f);
    EXPECT_EQ(xwVec4Dot3(&a, &b), 4.0f - 10.0f + 18.0f);
    EXPECT_EQ(xwVec4DistanceSq(&a, &b), 9.0f + 49.0f + 9.0f);
    // The components arrive as raw float bits, not as numbers; 0x80000000 is -0, which only
    // signbit can tell from 0.
    xwVec4Set(&r, std::bit_cast<uint32_t>(1.5f), 0x80000000u, std::bit_cast<uint32_t>(-2.0f));
    EXPECT_EQ(r.x, 1.5f);
    EXPECT_TRUE(std::signbit(r.y));
    EXPECT_EQ(r.w, 1.0f);
    XwVector3 v3 = {1, 2, 2}, w3 = {0, 0, 0}, o;
    // The return value is the first input's pointer, not the output's.
    EXPECT_EQ(xwVec3MulAdd(&o, &v3, &w3, 1.0f), &v3);
    EXPECT_EQ(xwVec3Distance(&v3, &w3), 3.0f);
    EXPECT_EQ(xwVec3Distance2(&v3, &w3), 3.0f);
}

TEST(XwVector, TransformsReadTheMatrixAsColumns) {
    XwMatrix r, t, m;
    xwMatrixRotationZ(&r, 16384);
    xwMatrixTranslation(&t, 10, 20, 30);
    // The turn comes first, taking (1, 0, 0) to (0, 1, 0), and the move then gives (10, 21, 30).
    // xwVec3Rotate leaves out the move.
    xwMatrixMultiply(&m, &t, &r);
    const XwVector3 v = {1, 0, 0};
    XwVector3 o;
    xwVec3Transform(&o, &m, &v);
    EXPECT_NEAR(o.x, 10.0f, 1e-5f);
    EXPECT_NEAR(o.y, 21.0f, 1e-5f);
    EXPECT_NEAR(o.z, 30.0f, 1e-5f);
    xwVec3Rotate(&o, &m, &v);
    EXPECT_NEAR(o.x, 0.0f, 1e-6f);
    EXPECT_NEAR(o.y, 1.0f, 1e-6f);
    XwVector4 v4 = {1, 0, 0, 3}, o4;
    xwVec4Transform3(&o4, &m, &v4);
    EXPECT_NEAR(o4.y, 21.0f, 1e-5f);
    EXPECT_EQ(o4.w, 1.0f);
    XwVector3 tr;
    xwMatrixGetTranslation(&tr, &m);
    EXPECT_EQ(tr.z, 30.0f);
}

TEST(XwVector, Fill32) {
    uint32_t words[5] = {1, 1, 1, 1, 1};
    // The count is in words and the fill value is returned; words[4] guards against writing one
    // too many.
    EXPECT_EQ(xwFill32(words, 4, 0xDEADBEEFu), 0xDEADBEEFu);
    EXPECT_EQ(words[3], 0xDEADBEEFu);
    EXPECT_EQ(words[4], 1u);
}

}  // namespace
