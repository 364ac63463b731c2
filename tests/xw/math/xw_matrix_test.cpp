/*
 * Checks the matrix builders, products, inverses, in-place rotations, projections and the matrix
 * stack. Matrices hold sixteen floats with the translation in elements 12 to 14, and a product
 * applies its second operand first. That order is established against a reference product and
 * against D3DX, and the later tests then use xwMatrixMultiply to build the expected result for the
 * combined helpers. Many cases run a second time with the output overwriting an input, since
 * callers may pass the same matrix for both.
 */
#include "xw/math/xw_matrix.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/d3dx_math.h"
#include "xw/math/xw_angle.h"
#include "xw/math/xw_matrix_stack.h"
#include "xw/math/xw_vector.h"

namespace {

// The column-vector product a x b (b applied first) written out on the stored elements:
// stored row i of the result = sum over k of b's row i, element k, times a's row k.
XwMatrix ReferenceColumnProduct(const XwMatrix& a, const XwMatrix& b) {
    XwMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Summing in double and rounding once at the end keeps the reference's own error well
            // below the tolerances used with it.
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double{b.m[i * 4 + k]} * a.m[k * 4 + j];
            r.m[i * 4 + j] = static_cast<float>(s);
        }
    return r;
}

// A tolerance of 0 demands equal values, though 0 and -0 still count as equal; tests that need
// identical bits use memcmp instead.
void ExpectNear(const XwMatrix& a, const XwMatrix& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// An affine matrix whose first three rows are neither unit length nor perpendicular, so a helper
// that works only for pure rotations would show up.
XwMatrix Sample() {
    XwMatrix m = {{0.8f, 0.1f, -0.3f, 0, -0.2f, 0.9f, 0.4f, 0, 0.5f, -0.6f, 0.7f, 0, 3, -4, 5, 1}};
    return m;
}

XwVector3 Apply(const XwMatrix& m, XwVector3 v) {
    XwVector3 r;
    xwVec3Transform(&r, &m, &v);
    return r;
}

TEST(XwMatrix, MultiplyAppliesTheSecondOperandFirst) {
    XwMatrix t, s, out;
    xwMatrixTranslation(&t, 1, 0, 0);
    xwMatrixScaling(&s, 2, 2, 2);
    // The scale acts first: x = 1 becomes 2, then the translation makes it 3. The opposite order
    // would give (1 + 1) * 2 = 4.
    xwMatrixMultiply(&out, &t, &s);
    XwVector3 p = Apply(out, {1, 0, 0});
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);

    XwMatrix rz, rx;
    xwMatrixRotationZ(&rz, 5000);
    xwMatrixRotationX(&rx, -12000);
    const XwMatrix pairs[][2] = {{t, s}, {s, t}, {rz, t}, {rx, rz}, {Sample(), rz}};
    for (const auto& c : pairs) {
        xwMatrixMultiply(&out, &c[0], &c[1]);
        ExpectNear(out, ReferenceColumnProduct(c[0], c[1]), 1e-5f);
        XwVector3 v = {0.3f, -2, 1.5f};
        // Transforming by the product must equal transforming by the second operand and then by
        // the first, which ties the product's order to xwVec3Transform.
        XwVector3 composed = Apply(out, v), stepwise = Apply(c[0], Apply(c[1], v));
        EXPECT_NEAR(composed.x, stepwise.x, 1e-5f);
        EXPECT_NEAR(composed.y, stepwise.y, 1e-5f);
        EXPECT_NEAR(composed.z, stepwise.z, 1e-5f);
    }
}

// The product gives the Direct3D-side product's bits (the same sums in the same order), also when
// the result overwrites either operand.
TEST(XwMatrix, MultiplyMatchesTheDirect3DProductBitForBit) {
    XwMatrix rz;
    xwMatrixRotationZ(&rz, 5000);
    const XwMatrix awkward = {{1e-7f, 3.0e7f, -0.1f, 1.0f / 3, 7.5f, -1e-30f, 0.2f, 0, 1e30f, 0.3f, -0.7f, 2,
                               -123.456f, 0.001f, 9.87f, 1}};
    // Rows whose sum depends on its order: 1 + e rounds back to 1, so the first-to-last sum is 0
    // where any other order leaves a multiple of e.
    const float e = 0x1p-24f;
    const XwMatrix cancelling = {{1, 1, 1, 1, e, e, e, e, e, e, e, e, -1, -1, -1, -1}};
    const XwMatrix ones = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    const XwMatrix pairs[][2] = {{Sample(), rz}, {rz, Sample()}, {awkward, Sample()}, {Sample(), awkward},
                                 {awkward, awkward}, {cancelling, ones}};
    for (const auto& c : pairs) {
        D3DXMATRIX da, db, expected;
        std::memcpy(&da, c[0].m, sizeof da);
        std::memcpy(&db, c[1].m, sizeof db);
        // The operands are swapped because D3DX applies its left operand first, while
        // xwMatrixMultiply applies its right operand first.
        D3DXMatrixMultiply(&expected, &db, &da);
        XwMatrix out, intoA = c[0], intoB = c[1];
        xwMatrixMultiply(&out, &c[0], &c[1]);
        // Writing over an operand gives the right bits only if the product does not read elements
        // it has already replaced; each operand is tried in turn.
        xwMatrixMultiply(&intoA, &intoA, &c[1]);
        xwMatrixMultiply(&intoB, &c[0], &intoB);
        for (const XwMatrix* r : {&out, &intoA, &intoB}) EXPECT_EQ(std::memcmp(r->m, &expected, sizeof r->m), 0);
    }
}

// The matrix turns a quarter about z and then moves by (1, 2, 3). Its inverse undoes the move
// first, so the inverse's own translation is the negated one turned back: (-2, 1, -3).
TEST(XwMatrix, RigidInverseUndoesRotationAndTranslation) {
    XwMatrix m, inv, prod, id;
    xwMatrixRotationZ(&m, 16384);
    const float t[3] = {1, 2, 3};
    xwMatrixSetTranslation(&m, t);
    xwMatrixInverseRigid(&inv, &m);
    xwMatrixMultiply(&prod, &inv, &m);
    xwMatrixIdentity(&id);
    ExpectNear(prod, id, 1e-6f);
    // In place.
    XwMatrix same = m;
    xwMatrixInverseRigid(&same, &same);
    ExpectNear(same, inv, 0.0f);

    XwMatrix general;
    // For a rigid matrix the general inverse has to agree with the rigid one.
    EXPECT_EQ(xwMatrixInverse(&general, &m), 1);
    ExpectNear(general, inv, 1e-6f);
}

TEST(XwMatrix, SingularInverseStillReturnsOneAndLeavesOut) {
    // The second row is twice the first, so the determinant is zero. The result is 1 here as well,
    // so a caller cannot tell from it whether out was written.
    XwMatrix singular = {{1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    XwMatrix out = Sample();
    EXPECT_EQ(xwMatrixInverse(&out, &singular), 1);
    ExpectNear(out, Sample(), 0.0f);
}

// Rotating about an axis leaves that axis's stored row alone, because the matching row of the
// rotation is a unit row: row 0 for X, 1 for Y, 2 for Z. The other two rows are blended with the
// sine and cosine.
TEST(XwMatrix, InPlaceRotationsMixOnlyTheirRows) {
    using Rotate = void (*)(XwMatrix*, const XwMatrix*, int32_t);
    using Build = void (*)(XwMatrix*, float, float);
    const struct {
        Rotate rotate;
        Build build;
        int untouchedRow;
    } cases[] = {{xwMatrixRotateX, xwMatrixRotationXSinCos, 0},
                 {xwMatrixRotateY, xwMatrixRotationYSinCos, 1},
                 {xwMatrixRotateZ, xwMatrixRotationZSinCos, 2}};
    for (const auto& c : cases) {
        for (int32_t angle : {3000, 16384, -21000}) {
            XwMatrix m = Sample(), out, r, ref;
            float s, co;
            xwSinCos(angle, &s, &co);
            c.build(&r, s, co);
            xwMatrixMultiply(&ref, &m, &r);
            c.rotate(&out, &m, angle);
            ExpectNear(out, ref, 1e-6f);
            // Twelve bytes are the row's three leading floats; the fourth column has its own rules
            // and is tested separately.
            EXPECT_EQ(std::memcmp(&out.m[c.untouchedRow * 4], &m.m[c.untouchedRow * 4], 12), 0);
            c.rotate(&m, &m, angle);
            ExpectNear(m, out, 0.0f);
        }
    }
}

TEST(XwMatrix, ZeroAngleCopiesAndOtherOutputsGetAnAffineFourthColumn) {
    XwMatrix odd = Sample();
    // Values other than 0 and 1 in the fourth column reveal whether a call copies it, rewrites it
    // or leaves it alone.
    odd.m[3] = 5, odd.m[15] = 7;
    XwMatrix same = odd;
    xwMatrixRotateX(&same, &same, 0);
    ExpectNear(same, odd, 0.0f);
    XwMatrix copy;
    xwMatrixRotateX(&copy, &odd, 0);
    ExpectNear(copy, odd, 0.0f);

    XwMatrix out;
    // With a nonzero angle and a separate output, the fourth column is written as affine, so the 5
    // and 7 of the source are lost.
    xwMatrixRotateY(&out, &odd, 100);
    EXPECT_EQ(out.m[3], 0.0f);
    EXPECT_EQ(out.m[15], 1.0f);
    // In place, the same rotation leaves the fourth column as it was, so 5 and 7 survive.
    xwMatrixRotateY(&same, &same, 100);
    EXPECT_EQ(same.m[3], 5.0f);
    EXPECT_EQ(same.m[15], 7.0f);

    XwMatrix applied = odd;
    xwMatrixApplyZYX(&applied, &applied, 0, 0, 0);
    ExpectNear(applied, odd, 0.0f);
    xwMatrixApplyYZX(&applied, &odd, 0, 0, 0);
    ExpectNear(applied, odd, 0.0f);
}

// The letters name the product from left to right, so the last one is applied first: ZYX is rz x
// ry x rx and turns about x first. The angle arguments stay in x, y, z order whatever the name
// says.
TEST(XwMatrix, EulerCompositesFollowTheirOrder) {
    const int32_t x = 4000, y = -9000, z = 13000;
    XwMatrix rx, ry, rz, t1, ref, out;
    xwMatrixRotationX(&rx, x);
    xwMatrixRotationY(&ry, y);
    xwMatrixRotationZ(&rz, z);
    using Build = void (*)(XwMatrix*, int32_t, int32_t, int32_t);
    using Apply3 = void (*)(XwMatrix*, const XwMatrix*, int32_t, int32_t, int32_t);
    const struct {
        Build build;
        Apply3 apply;
        const XwMatrix *first, *second, *third;  // first x second x third
    } cases[] = {{xwMatrixRotateZYX, xwMatrixApplyZYX, &rz, &ry, &rx},
                 {xwMatrixRotateYZX, xwMatrixApplyYZX, &ry, &rz, &rx},
                 {xwMatrixRotateYXZ, xwMatrixApplyYXZ, &ry, &rx, &rz}};
    for (const auto& c : cases) {
        xwMatrixMultiply(&t1, c.first, c.second);
        xwMatrixMultiply(&ref, &t1, c.third);
        c.build(&out, x, y, z);
        ExpectNear(out, ref, 2e-5f);
        XwMatrix m = Sample(), expect;
        // The apply form multiplies the composite on the right of m, so the rotation acts before m
        // does.
        xwMatrixMultiply(&expect, &m, &ref);
        c.apply(&out, &m, x, y, z);
        ExpectNear(out, expect, 5e-5f);
    }
}

TEST(XwMatrix, ScaleTranslateAndCompositeHelpersAreRightProducts) {
    // Each helper must equal m times the plain matrix, which means the added scale, move or turn
    // acts in m's local space, before m.
    XwMatrix m = Sample(), s, t, ref, out;
    xwMatrixScaling(&s, 2, 3, -1);
    xwMatrixMultiply(&ref, &m, &s);
    xwMatrixScale(&out, &m, 2, 3, -1);
    ExpectNear(out, ref, 1e-6f);

    xwMatrixTranslation(&t, 1, -2, 0.5f);
    xwMatrixMultiply(&ref, &m, &t);
    xwMatrixTranslate(&out, &m, 1, -2, 0.5f);
    ExpectNear(out, ref, 1e-5f);

    // A quaternion holds the sine and cosine of half the angle: these are for 22.5 degrees, so the
    // turn is 45 degrees about z, or 8192 units.
    XwQuaternion q = {0, 0, 0.38268343f, 0.92387953f};
    XwMatrix rq;
    xwMatrixRotationQuaternion(&rq, &q);
    xwMatrixMultiply(&ref, &m, &rq);
    xwMatrixMultiplyQuaternion(&out, &m, &q);
    ExpectNear(out, ref, 1e-6f);

    XwMatrix ra, rz;
    // The axis has length 5, and the match with xwMatrixRotationZ shows that it is normalised
    // before use.
    xwMatrixRotationAxis(&ra, 0, 0, 5, 8192);
    xwMatrixRotationZ(&rz, 8192);
    ExpectNear(ra, rz, 1e-6f);
    ExpectNear(rq, rz, 1e-6f);
    xwMatrixMultiplyAxisRotation(&out, &m, 0, 0, 5, 8192);
    xwMatrixMultiply(&ref, &m, &rz);
    ExpectNear(out, ref, 1e-5f);
}

TEST(XwMatrix, ProjectionBuildersConvertAngleUnits) {
    XwMatrix p;
    // 16384 units are 90 degrees, and the scale is the cotangent of half of that: cot(45 degrees)
    // = 1. The -1 in element 11 makes w equal to -z, as in a right-handed projection.
    xwMatrixPerspectiveFov(&p, 16384, 1.0f, 1.0f, 10000.0f);
    EXPECT_NEAR(p.m[0], 1.0f, 1e-5f);
    EXPECT_NEAR(p.m[5], 1.0f, 1e-5f);
    EXPECT_EQ(p.m[11], -1.0f);
    // With x running from 0 to 2 the scale is 2 / (2 - 0) = 1 and the offset is -(2 + 0) / (2 - 0)
    // = -1.
    xwMatrixOrthoOffCenter(&p, 0, 2, 0, 2, 0, 1);
    EXPECT_FLOAT_EQ(p.m[0], 1.0f);
    EXPECT_FLOAT_EQ(p.m[12], -1.0f);
    xwMatrixPerspectiveOffCenter(&p, -1, 1, -1, 1, 1, 100);
    EXPECT_FLOAT_EQ(p.m[0], 1.0f);
}

// A buffer of four holds the base and three pushed matrices. The fourth push is dropped and the
// top stays at pushed[2]; of the five pops, the ones made at depth 0 do nothing.
TEST(XwMatrixStack, CapacityCountsTheBase) {
    XwMatrix buffer[4];
    XwMatrixStack st;
    xwMatrixStackInit(&st, buffer, 4);
    XwMatrix id, pushed[4];
    xwMatrixIdentity(&id);
    ExpectNear(*xwMatrixStackTop(&st), id, 0.0f);
    for (int i = 0; i < 4; ++i) {
        xwMatrixTranslation(&pushed[i], float(i + 1), 0, 0);
        xwMatrixStackPush(&st, &pushed[i]);
    }
    EXPECT_EQ(st.depth, 3);
    ExpectNear(*xwMatrixStackTop(&st), pushed[2], 0.0f);
    for (int i = 0; i < 5; ++i) xwMatrixStackPop(&st);
    EXPECT_EQ(st.depth, 0);
    EXPECT_EQ(xwMatrixStackTop(&st), &buffer[0]);

    // A null push duplicates the top; Load overwrites it.
    xwMatrixStackLoad(&st, &pushed[1]);
    xwMatrixStackPush(&st, nullptr);
    ExpectNear(*xwMatrixStackTop(&st), pushed[1], 0.0f);
    EXPECT_EQ(xwMatrixStackTop(&st), &buffer[1]);
    // Reset also writes the identity back into the base, which Load had overwritten, as well as
    // setting the depth to 0.
    xwMatrixStackReset(&st);
    EXPECT_EQ(st.depth, 0);
    ExpectNear(*xwMatrixStackTop(&st), id, 0.0f);
}

}  // namespace
