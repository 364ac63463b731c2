#include "xw/cull/xw_cull.h"

#include <gtest/gtest.h>

#include <cmath>

#include "xw/device/xw_projection.h"
#include "xw/device/xw_screen.h"
#include "xw/math/xw_matrix.h"

namespace {

constexpr float kWidth = 640.0f, kHeight = 480.0f;

class XwCullTest : public ::testing::Test {
protected:
    void SetUp() override {
        xwInitScreen(640, 480);
        SetPerspective(16384);
        const float full[4] = {0.0f, 0.0f, kWidth, kHeight};
        xwSetCullRect(full);
        xwSetCullRange(1.0f, 100.0f);
        xwMatrixIdentity(&m_Identity);
    }
    void TearDown() override {
        xwInitScreen(640, 480);
        SetPerspective(16384);
    }
    static void SetPerspective(int32_t fov) {
        XwMatrix p;
        xwMatrixPerspectiveFov(&p, fov, kWidth / kHeight, 1.0f, 100.0f);
        xwSetProjection(&p, 0);
    }
    int32_t Sphere(float x, float y, float z, float r) {
        const XwVector3 c{x, y, z};
        return xwCullSphere(&c, r, &m_Identity);
    }
    XwMatrix m_Identity;
};

TEST_F(XwCullTest, RangeAndRectangleLiveInTheScreenRecord) {
    xwSetCullRange(2.0f, 500.0f);
    const float rect[4] = {10.0f, 20.0f, 330.0f, 260.0f};
    xwSetCullRect(rect);
    const XwScreen* s = xwGetScreen();
    EXPECT_EQ(s->m_CullNear, 2.0f);
    EXPECT_EQ(s->m_CullFar, 500.0f);
    EXPECT_EQ(s->m_CullLeft, 10.0f - 320.0f);
    EXPECT_EQ(s->m_CullTop, 20.0f - 240.0f);
    EXPECT_EQ(s->m_CullRight, 330.0f - 320.0f);
    EXPECT_EQ(s->m_CullBottom, 260.0f - 240.0f);
    EXPECT_EQ(s->m_RectLeft, 10.0f);
    EXPECT_EQ(s->m_RectBottom, 260.0f);
}

TEST_F(XwCullTest, SymmetricProjectionMirrorsTheSidePlanes) {
    const XwCullPlane* p = xwGetCullPlanes();
    EXPECT_FLOAT_EQ(p[XW_CULL_LEFT].a, -p[XW_CULL_RIGHT].a);
    EXPECT_FLOAT_EQ(p[XW_CULL_LEFT].b, p[XW_CULL_RIGHT].b);
    EXPECT_FLOAT_EQ(p[XW_CULL_BOTTOM].a, -p[XW_CULL_TOP].a);
    EXPECT_FLOAT_EQ(p[XW_CULL_BOTTOM].b, p[XW_CULL_TOP].b);
    for (int side = 0; side < 4; ++side) EXPECT_NEAR(std::hypot(p[side].a, p[side].b), 1.0f, 1e-6f);
    // A quarter-turn field of view: the top plane leans at 45 degrees.
    EXPECT_NEAR(p[XW_CULL_TOP].a, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(p[XW_CULL_TOP].b, std::sqrt(0.5f), 1e-4f);
}

TEST_F(XwCullTest, PlanesFollowTheProjectionAndTheRectangle) {
    // On the edge of a 90-degree view: 10 up at 10 deep.
    EXPECT_EQ(Sphere(0.0f, 9.0f, -10.0f, 0.5f), XW_CULL_INSIDE);
    SetPerspective(8192);
    EXPECT_EQ(Sphere(0.0f, 9.0f, -10.0f, 0.5f), XW_CULL_OUTSIDE);
    SetPerspective(16384);
    EXPECT_EQ(Sphere(5.0f, 0.0f, -10.0f, 1.0f), XW_CULL_INSIDE);
    // The left half of the screen: the right plane passes through the view axis.
    const float left[4] = {0.0f, 0.0f, kWidth / 2.0f, kHeight};
    xwSetCullRect(left);
    EXPECT_EQ(Sphere(5.0f, 0.0f, -10.0f, 1.0f), XW_CULL_OUTSIDE);
    EXPECT_EQ(Sphere(-5.0f, 0.0f, -10.0f, 1.0f), XW_CULL_INSIDE);
    EXPECT_EQ(Sphere(0.5f, 0.0f, -10.0f, 1.0f), 0);
}

TEST_F(XwCullTest, SphereCodes) {
    const struct {
        float x, y, z, r;
        int32_t code;
    } cases[] = {
        {0, 0, -0.5f, 1.0f, XW_CULL_NEAR},  // in front of the eye, across the near plane
        {0, 0, -50.0f, 1.0f, XW_CULL_INSIDE},
        {0, 0, -99.5f, 1.0f, XW_CULL_FAR},
        {0, 0, -150.0f, 1.0f, XW_CULL_OUTSIDE},
        {0, 0, 5.0f, 1.0f, XW_CULL_OUTSIDE},  // behind the eye
        {0, 0, -50.0f, 60.0f, XW_CULL_NEAR | XW_CULL_FAR},
        {66.0f, 0, -50.0f, 2.0f, 0},  // across the right plane only
        {0, -80.0f, -50.0f, 2.0f, XW_CULL_OUTSIDE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sphere(c.x, c.y, c.z, c.r), c.code) << c.x << " " << c.y << " " << c.z;
}

TEST_F(XwCullTest, BoxExtentsFollowTheMatrix) {
    const XwVector3 origin{0, 0, 0};
    XwMatrix place, turned;
    xwMatrixTranslation(&place, 0.0f, 0.0f, -2.2f);
    // A unit box square to the view stays behind the near plane; turned 45 degrees its corner
    // reaches across it.
    EXPECT_EQ(xwCullBox(&origin, 1.0f, 1.0f, 1.0f, &place), XW_CULL_INSIDE);
    xwMatrixRotateY(&turned, &place, 8192);
    EXPECT_EQ(xwCullBox(&origin, 1.0f, 1.0f, 1.0f, &turned), XW_CULL_NEAR);
    // A long thin box along x at the right edge crosses the side plane; the same box along z
    // does not reach it.
    XwMatrix edge;
    xwMatrixTranslation(&edge, 40.0f, 0.0f, -50.0f);
    EXPECT_EQ(xwCullBox(&origin, 40.0f, 0.1f, 0.1f, &edge), 0);
    EXPECT_EQ(xwCullBox(&origin, 0.1f, 0.1f, 5.0f, &edge), XW_CULL_INSIDE);
    xwMatrixTranslation(&edge, 200.0f, 0.0f, -50.0f);
    EXPECT_EQ(xwCullBox(&origin, 1.0f, 1.0f, 1.0f, &edge), XW_CULL_OUTSIDE);
}

TEST_F(XwCullTest, OrthographicPlanesAreCoordinates) {
    XwMatrix ortho;
    xwMatrixOrthoOffCenter(&ortho, -320.0f, 320.0f, -240.0f, 240.0f, 1.0f, 100.0f);
    xwSetProjection(&ortho, 1);
    const XwCullPlane* p = xwGetCullPlanes();
    EXPECT_NEAR(p[XW_CULL_RIGHT].a + p[XW_CULL_RIGHT].b, 320.0f, 1e-3f);
    EXPECT_NEAR(p[XW_CULL_LEFT].a + p[XW_CULL_LEFT].b, -320.0f, 1e-3f);
    EXPECT_NEAR(p[XW_CULL_TOP].a + p[XW_CULL_TOP].b, 240.0f, 1e-3f);
    const struct {
        float x, y, r;
        int32_t code;
    } cases[] = {{300.0f, 0, 5.0f, XW_CULL_INSIDE},
                 {330.0f, 0, 5.0f, XW_CULL_OUTSIDE},
                 {318.0f, 0, 5.0f, 0},
                 {0, -238.0f, 5.0f, 0},
                 {0, 250.0f, 5.0f, XW_CULL_OUTSIDE}};
    for (const auto& c : cases) EXPECT_EQ(Sphere(c.x, c.y, -50.0f, c.r), c.code) << c.x << " " << c.y;
    const XwVector3 origin{0, 0, 0};
    XwMatrix at;
    xwMatrixTranslation(&at, 300.0f, 0.0f, -50.0f);
    EXPECT_EQ(xwCullBox(&origin, 30.0f, 1.0f, 1.0f, &at), 0);
    EXPECT_EQ(xwCullBox(&origin, 1.0f, 30.0f, 1.0f, &at), XW_CULL_INSIDE);
}

TEST(XwCullMath, MaxScaleBoundsEveryAxis) {
    XwMatrix m;
    xwMatrixIdentity(&m);
    EXPECT_FLOAT_EQ(xwMatrixMaxScale(&m), 1.0f);
    xwMatrixScaling(&m, 2.0f, -3.0f, 4.0f);
    EXPECT_FLOAT_EQ(xwMatrixMaxScale(&m), 4.0f);
    // A shear: X = (1, 0, 0), Y = (1, 1, 0); the bound is sqrt(2 + 2).
    xwMatrixIdentity(&m);
    m.m[4] = 1.0f;
    EXPECT_FLOAT_EQ(xwMatrixMaxScale(&m), 2.0f);
    EXPECT_FLOAT_EQ(xwRsqrt(4.0f), 0.5f);
    EXPECT_FLOAT_EQ(xwSignedSqrt(9.0f), 3.0f);
    EXPECT_FLOAT_EQ(xwSignedSqrt(-9.0f), -3.0f);
}

}  // namespace
