#include <gtest/gtest.h>

#include <cmath>

#include "xw/math/xw_angle.h"
#include "xw/math/xw_matrix.h"
#include "xw/shader/xw_lights.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};

class Lights : public ::testing::Test {
protected:
    void SetUp() override {
        xwInitLights();
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        xwSetLightViewMatrix(&identity);
    }
    void Parallel(int32_t slot, float x, float y, float z, float intensity = 1.0f, const float* colour = kWhite) {
        uint8_t desc[68] = {};
        const float direction[3] = {x, y, z};
        xwInitParallelLight(desc, colour, intensity, direction);
        xwSetLight(slot, desc, 1);
        xwEnableLight(slot, 1);
    }
    void Point(int32_t slot, float start, float end) {
        uint8_t desc[68] = {};
        const float position[3] = {1, 2, 3};
        xwInitPointLight(desc, kWhite, 1.0f, position, start, end);
        xwSetLight(slot, desc, 2);
        xwEnableLight(slot, 1);
    }
    void Spot(int32_t slot, int32_t inner, int32_t outer) {
        uint8_t desc[68] = {};
        const float position[3] = {0, 0, 0}, target[3] = {0, 0, -5};
        xwInitSpotLight(desc, kWhite, 1.0f, position, target, inner, outer, 1.0f, 10.0f);
        xwSetLight(slot, desc, 4);
        xwEnableLight(slot, 1);
    }
};

TEST_F(Lights, ClassesHoldFourEachInSlotOrder) {
    for (int32_t slot = 0; slot < 5; ++slot) Parallel(slot, 0, 0, -1, 1.0f + slot);
    Point(5, 1, 2);
    Spot(6, 100, 200);
    xwSetLight(7, nullptr, 0);
    xwEnableLight(7, 1);
    xwSetLightType(7, 64);  // an unknown kind takes no place
    xwUpdateLights();
    const XwEyeLightTable& t = *xwGetEyeLights();
    EXPECT_EQ(t.m_ParallelCount, 4);
    EXPECT_EQ(t.m_PointCount, 1);
    EXPECT_EQ(t.m_SpotCount, 1);
    // Entries 0..3 are slots 0..3 (intensity 1..4), then the point, then the spot.
    for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(t.m_Lights[i].m_Diffuse[0], 1.0f + i) << i;
    EXPECT_FLOAT_EQ(t.m_Lights[4].m_Position[0], 1.0f);
    EXPECT_FLOAT_EQ(t.m_Lights[5].m_SpotDirection[2], -1.0f);
    xwEnableLight(0, 0);
    xwUpdateLights();
    EXPECT_FLOAT_EQ(t.m_Lights[0].m_Diffuse[0], 2.0f) << "slot 1 ranks first once slot 0 is off";
    EXPECT_FLOAT_EQ(t.m_Lights[3].m_Diffuse[0], 5.0f) << "slot 4 takes the freed place";
}

// The shader uploads are made again only when the table changes: a rebuild to the same table and a
// slot change not yet converted leave the generation alone.
TEST_F(Lights, TheGenerationCountsChangesOfTheTableOnly) {
    Parallel(0, 0, 0, -1);
    xwUpdateLights();
    const uint64_t first = xwGetEyeLightsGeneration();
    xwUpdateLights();
    EXPECT_EQ(xwGetEyeLightsGeneration(), first) << "the same table again";
    xwSetLightIntensity(0, 2.0f);
    EXPECT_EQ(xwGetEyeLightsGeneration(), first) << "slots reach the table at the update";
    xwUpdateLights();
    const uint64_t second = xwGetEyeLightsGeneration();
    EXPECT_NE(second, first);
    XwMatrix identity;
    xwMatrixIdentity(&identity);
    XwMatrix turned;
    xwMatrixRotateY(&turned, &identity, 0x4000);
    xwSetLightViewMatrix(&turned);
    xwUpdateLights();
    EXPECT_NE(xwGetEyeLightsGeneration(), second) << "the view turns the light's eye direction";
    xwInitLights();
    EXPECT_NE(xwGetEyeLightsGeneration(), second);
}

TEST_F(Lights, IntensityScalesColoursButNotAlpha) {
    const float colour[4] = {0.25f, 0.5f, 0.125f, 0.75f};
    Parallel(0, 0, 0, -1, 2.0f, colour);
    xwSetLightAmbient(0, 0.1f, 0.2f, 0.3f, 0.4f);
    xwUpdateLights();
    const XwEyeLight& e = xwGetEyeLights()->m_Lights[0];
    const float expected[4] = {0.5f, 1.0f, 0.25f, 0.75f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(e.m_Diffuse[k], expected[k]) << k;
        EXPECT_FLOAT_EQ(e.m_Specular[k], expected[k]) << k;
    }
    EXPECT_FLOAT_EQ(e.m_Ambient[1], 0.4f);
    EXPECT_FLOAT_EQ(e.m_Ambient[3], 0.4f);
}

TEST_F(Lights, ParallelPositionIsTheNegatedEyeDirection) {
    // A view turning a quarter about y: world -z becomes eye +x or -x.
    XwMatrix view;
    xwMatrixRotationY(&view, XW_ANGLE_RIGHT);
    xwSetLightViewMatrix(&view);
    Parallel(0, 0, 0, -2);
    xwUpdateLights();
    const XwLightSlot& s = *xwGetLightSlot(0);
    const XwEyeLight& e = xwGetEyeLights()->m_Lights[0];
    const float length = std::sqrt(s.m_EyeDirection[0] * s.m_EyeDirection[0] + s.m_EyeDirection[2] * s.m_EyeDirection[2]);
    EXPECT_NEAR(length, 1.0f, 1e-5f) << "normalised";
    EXPECT_NEAR(std::fabs(s.m_EyeDirection[0]), 1.0f, 1e-5f);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(e.m_Position[k], -s.m_EyeDirection[k]) << k;
    EXPECT_EQ(e.m_Position[3], 0.0f);
}

TEST_F(Lights, PointPositionGoesToEyeSpace) {
    XwMatrix view;
    xwMatrixTranslation(&view, 10, 0, 0);
    xwSetLightViewMatrix(&view);
    Point(0, 1, 2);
    xwUpdateLights();
    const XwEyeLight& e = xwGetEyeLights()->m_Lights[0];
    EXPECT_FLOAT_EQ(e.m_Position[0], 11.0f);
    EXPECT_FLOAT_EQ(e.m_Position[1], 2.0f);
    EXPECT_EQ(e.m_Position[3], 0.0f);
    EXPECT_FLOAT_EQ(e.m_ConstantAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(e.m_LinearAttenuation, 0.020833f) << "the point light's fixed attenuation";
}

TEST_F(Lights, FallOffScales) {
    struct Case {
        float start, end, scale;
    } cases[] = {{2, 6, 0.25f}, {3, 3, 1e12f}, {5, 4, 1e12f}};
    for (const Case& c : cases) {
        xwInitLights();
        Point(0, c.start, c.end);
        xwUpdateLights();
        EXPECT_FLOAT_EQ(xwGetEyeLights()->m_PointFallOffScale[0], c.scale) << c.start << " " << c.end;
        EXPECT_FLOAT_EQ(xwGetEyeLights()->m_PointFallOffEnd[0], c.end);
    }
}

TEST_F(Lights, SpotAngleScaleSigns) {
    auto cosine = [](int32_t angle) {
        return xwCos(static_cast<int32_t>(static_cast<float>(angle) * XW_ANGLE_TO_RAD * XW_RAD_TO_ANGLE));
    };
    struct Case {
        int32_t inner, outer;
        float scale;
    } cases[] = {{2000, 4000, 1.0f / (cosine(4000) - cosine(2000))}, {4000, 2000, -1e12f}, {3000, 3000, -1e12f}};
    for (const Case& c : cases) {
        xwInitLights();
        Spot(0, c.inner, c.outer);
        xwUpdateLights();
        const XwEyeLightTable& t = *xwGetEyeLights();
        EXPECT_FLOAT_EQ(t.m_SpotAngleScale[0], c.scale) << c.inner << " " << c.outer;
        EXPECT_LT(t.m_SpotAngleScale[0], 0.0f);
        EXPECT_FLOAT_EQ(t.m_Lights[0].m_SpotCosCutoff, cosine(c.outer));
    }
}

TEST_F(Lights, FallOffDerivesAttenuationUnlessTheKindFixesIt) {
    uint8_t desc[68] = {};
    const float position[3] = {0, 0, 0}, target[3] = {1, 0, 0};
    xwInitTargetParallelLight(desc, kWhite, 1.0f, position, target, 7.0f, 8.0f, 2.0f, 9.0f);
    xwSetLight(0, desc, 16);
    const XwLightSlot& s = *xwGetLightSlot(0);
    EXPECT_FLOAT_EQ(s.m_Attenuation[2], 0.25f) << "1 / start squared";
    EXPECT_FLOAT_EQ(s.m_Extra[1], 8.0f);
    EXPECT_FLOAT_EQ(s.m_EyeDirection[3], 9.0f) << "the fall-off end rides in the fourth word";
    xwSetLightFallOff(1, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(xwGetLightSlot(1)->m_Attenuation[2], 1e12f);
    Spot(2, 10, 20);
    EXPECT_FLOAT_EQ(xwGetLightSlot(2)->m_Attenuation[1], 0.1137f);
    EXPECT_EQ(xwGetLightSlot(2)->m_AttenuationMode, 2);
    xwSetLightSpotHalfAngles(3, 100, 200);
    EXPECT_FLOAT_EQ(xwGetLightSlot(3)->m_OuterAngle, 400 * XW_ANGLE_TO_RAD);
    xwSetLightPosition(8, 1, 2, 3);  // out of range: ignored
}

}  // namespace
