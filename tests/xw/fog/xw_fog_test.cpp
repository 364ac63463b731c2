#include "xw/fog/xw_fog.h"

#include <gtest/gtest.h>

#include "xw/device/xw_screen.h"

namespace {

class Fog : public ::testing::Test {
protected:
    void SetUp() override {
        xwResetFog();
        xwInitScreen(640, 480);
    }
};

TEST_F(Fog, DefaultsAndActiveCopiesTheConfiguredFog) {
    EXPECT_EQ(xwGetFogEnable(), 0);
    EXPECT_EQ(xwGetFogActive(), 0);
    EXPECT_EQ(xwSetFogEnable(1), 1);
    EXPECT_EQ(xwIsFogEnabled(), 1);
    xwSetFogActive(1);
    EXPECT_FLOAT_EQ(xwGetFogDensity(), 1.0f);
    EXPECT_FLOAT_EQ(xwGetFogStart(), 0.0f);
    EXPECT_FLOAT_EQ(xwGetFogEnd(), 1.0f);
    EXPECT_FLOAT_EQ(xwGetFogScale(), 1.0f);
    EXPECT_FLOAT_EQ(xwGetFogColor()[3], 1.0f);

    xwSetFogColor(0.25f, 0.5f, 0.75f);
    xwSetFogDensity3(0.125f);
    xwSetFogRange(100.0f, 300.0f);
    EXPECT_FLOAT_EQ(xwGetFogStart(), 0.0f);  // effective only on the next switch
    EXPECT_EQ(xwSetFogActive(1), 1);
    EXPECT_FLOAT_EQ(xwGetFogScale(), 0.005f);
    EXPECT_FLOAT_EQ(xwGetFogStart(), 100.0f);
    EXPECT_FLOAT_EQ(xwGetFogEnd(), 300.0f);
    EXPECT_FLOAT_EQ(xwGetFogDensity(), 0.125f);
    EXPECT_FLOAT_EQ(xwGetFogColor()[2], 0.75f);
    EXPECT_FLOAT_EQ(xwGetFogColor()[3], 1.0f);
}

TEST_F(Fog, OffPutsTheFogBeyondTheFarCullingDistance) {
    xwSetFogColor(0.5f, 0.5f, 0.5f);
    xwSetFogRange2(10.0f, 20.0f);
    EXPECT_EQ(xwSetFogActive(0), 0);
    EXPECT_FLOAT_EQ(xwGetFogStart(), 10000.0f);
    EXPECT_FLOAT_EQ(xwGetFogEnd(), 10001.0f);
    EXPECT_FLOAT_EQ(xwGetFogDensity(), 0.0f);
    EXPECT_FLOAT_EQ(xwGetFogScale(), 1.0f);
    EXPECT_FLOAT_EQ(xwGetFogColor()[0], 0.5f);  // the colour follows either way
    xwGetScreen()->m_CullFar = 2500.0f;
    xwSetFogActive(0);
    EXPECT_FLOAT_EQ(xwGetFogEnd(), 2501.0f);
}

}  // namespace
