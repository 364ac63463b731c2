// The glare manager's parameters, transitions, switch-off and set-up, without drawing.
#include <gtest/gtest.h>

#include <numeric>

#include "render/posteffect/glare_mgr.h"
#include "render/posteffect/peffect_mgr.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/render/post_manager_fixture.h"

namespace {

// Each test starts with no glare manager, builds one through Create where it needs one, and drives
// it through the free GlareMgr functions. Results are read back from the manager's weights, its
// programs' pixel constants and the render target calls recorded by the fixture. Main stands for
// one frame: it advances a running transition and acts on an intensity of zero. Transitions
// therefore need the manager switched on first, and a switch-off by intensity shows only after the
// next Main.
class GlareMgrTest : public testsupport::PostManagerTest {
protected:
    CGlareMgr* Create() {
        testsupport::PrintCapture quiet;  // no shader sources here
        GlareMgr_Create(m_Root);
        return GlareMgr_Get();
    }
};

TEST_F(GlareMgrTest, WithoutManagerNothingHappensAndTheRecordStaysUntouched) {
    GlareParams params{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(GlareMgr_IsOn(), 0);
    EXPECT_EQ(GlareMgr_GetParams(&params), 0);
    EXPECT_EQ(params.sigma, 1.0f);
    EXPECT_EQ(params.intensity, 2.0f);
    // This sigma lies below the 0.05 floor, so a floor applied without a manager would show as a
    // changed record.
    GlareParams tiny{0.01f, 1.0f, 0.5f};
    GlareMgr_SetParams(&tiny);
    EXPECT_EQ(tiny.sigma, 0.01f);
    GlareMgr_On(nullptr);
    EXPECT_TRUE(m_Channels->targetCalls.empty());
    EXPECT_EQ(GlareMgr_IsTransitioning(), 0);
}

TEST_F(GlareMgrTest, SigmaFloorIsWrittenBackAndWeightsSumToHalfTheIntensity) {
    CGlareMgr* glare = Create();
    ASSERT_NE(glare, nullptr);
    struct Case {
        float sigma, intensity, expectedSigma;
    } cases[] = {{0.01f, 1.0f, 0.05f}, {-3.0f, 2.0f, 0.05f}, {5.0f, 1.0f, 5.0f}, {1.5f, 3.0f, 1.5f}, {2.0f, 0.0f, 2.0f}};
    for (const Case& c : cases) {
        GlareParams params{c.sigma, c.intensity, 0.25f};
        GlareMgr_SetParams(&params);
        EXPECT_EQ(params.sigma, c.expectedSigma) << c.sigma;
        GlareParams out{};
        GlareMgr_GetParams(&out);
        EXPECT_EQ(out.sigma, c.expectedSigma);
        const float* w = glare->GetWeights();
        // The eight weights carry half the intensity whatever the sigma: intensity 3.0 must sum to
        // 1.5, and intensity 0.0 to 0.
        EXPECT_NEAR(std::accumulate(w, w + 8, 0.0f), c.intensity * 0.5f, 1e-5f) << c.sigma;
        // Equal neighbours are allowed because an intensity of zero makes all eight weights zero.
        for (int32_t i = 1; i < 8; ++i) EXPECT_LE(w[i], w[i - 1]) << "the kernel falls off";
        for (int32_t i = 0; i < 8; ++i) {
            // Pixel constants 4 to 11 of programs 1 and 2 are compared exactly, since both must
            // hold the very weights that GetWeights returns.
            EXPECT_EQ(glare->GetProgram(1).pixelValues[4 + i], w[i]);
            EXPECT_EQ(glare->GetProgram(2).pixelValues[4 + i], w[i]);
        }
        EXPECT_EQ(glare->GetProgram(0).pixelValues[0], 0.25f) << "SpecThreshold";
    }
}

TEST_F(GlareMgrTest, IntensityZeroSwitchesOffOnTheNextMainWithoutTouchingChannel11) {
    CGlareMgr* glare = Create();
    GlareMgr_On(nullptr);
    EXPECT_EQ(GlareMgr_IsOn(), 1);
    EXPECT_EQ(LastTarget(11).op, "create");
    GlareParams off{5.0f, 0.0f, 0.5f};
    GlareMgr_SetParams(&off);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(glare->GetWeights()[i], 0.0f);
    // Counted after On and SetParams, so the comparison below covers only what Main does.
    const size_t calls = m_Channels->targetCalls.size();
    glare->Main();
    EXPECT_EQ(GlareMgr_IsOn(), 0);
    EXPECT_EQ(m_Channels->targetCalls.size(), calls);
}

TEST_F(GlareMgrTest, TransitionsRunOnlyWhileOnAndEndExactlyOnTheirLastFrame) {
    CGlareMgr* glare = Create();
    // The target's intensity of zero makes the end of the transition a switch-off as well.
    GlareParams target{9.0f, 0.0f, 0.9f};
    GlareMgr_StartTransition(&target, 60.0f);
    EXPECT_EQ(GlareMgr_IsTransitioning(), 0) << "off: nothing";
    EXPECT_EQ(glare->GetCurrent().intensity, 1.0f);

    GlareMgr_On(nullptr);
    GlareParams at_once{2.0f, 0.7f, 0.3f};
    // A length under one frame applies the target at once and leaves no transition running.
    GlareMgr_StartTransition(&at_once, 0.5f);
    EXPECT_EQ(GlareMgr_IsTransitioning(), 0);
    EXPECT_EQ(glare->GetCurrent().intensity, 0.7f);

    GlareParams from{5.0f, 1.0f, 0.5f};
    GlareMgr_SetParams(&from);
    GlareMgr_StartTransition(&target, 60.0f);
    ASSERT_EQ(GlareMgr_IsTransitioning(), 1);
    // These 59 calls leave one step of the fall from 1.0 to 0.0, so the intensity is 1 - 59/60 =
    // 1/60 and the glare is still on.
    for (int32_t frame = 1; frame < 60; ++frame) {
        glare->Main();
        ASSERT_EQ(GlareMgr_IsOn(), 1) << "frame " << frame;
    }
    EXPECT_NEAR(glare->GetCurrent().intensity, 1.0f / 60.0f, 1e-5f);
    glare->Main();
    EXPECT_EQ(GlareMgr_IsTransitioning(), 0);
    EXPECT_EQ(GlareMgr_IsOn(), 0) << "switched off on the frame the transition ends";
    GlareParams out{};
    // A result of 0 does not tell whether the record was filled: without a manager it stays as it
    // was, here it receives the final values.
    EXPECT_EQ(GlareMgr_GetParams(&out), 0) << "off, but the record is filled";
    EXPECT_NEAR(out.sigma, 9.0f, 1e-5f);
    EXPECT_NEAR(out.threshold, 0.9f, 1e-5f);
    EXPECT_NEAR(out.intensity, 0.0f, 1e-6f);
}

TEST_F(GlareMgrTest, ConstructionSizesItsChannelsAndSetsTheAspectOnTheBoundCamera) {
    // Channel and camera slot numbers differ on purpose, so a lookup by channel number would
    // change slot 31 instead of slot 26.
    Bind(31, 26);
    Bind(34, 29);
    KaCamera* numbered = CameraTable_GetCamera(31);
    const float untouched = numbered->GetAspect();
    Create();
    for (int32_t channel : {31, 32, 33}) {
        const auto call = LastTarget(channel);
        EXPECT_EQ(call.op, "create") << channel;
        EXPECT_EQ(call.width, 256);
        EXPECT_EQ(call.height, 256);
    }
    // Unlike the three 256 x 256 channels, channel 34 ends construction with its target released,
    // yet its camera still gets the display's aspect.
    EXPECT_EQ(LastTarget(34).op, "release");
    EXPECT_EQ(CameraTable_GetCamera(26)->GetAspect(), 1.0f);
    EXPECT_EQ(numbered->GetAspect(), untouched) << "the slot numbered like the channel is left alone";
    uint32_t w = 0, h = 0;
    App_GetDisplayModeSize(&w, &h);
    EXPECT_NEAR(CameraTable_GetCamera(29)->GetAspect(), float(w) / float(h), 1e-6f);
    float left = 0, top = 0, right = 0, bottom = 0;
    CameraTable_GetScreen(26)->GetRect(&left, &top, &right, &bottom);
    EXPECT_EQ(right, 256.0f);
    EXPECT_EQ(bottom, 256.0f);
    delete GlareMgr_Get();
    EXPECT_EQ(GlareMgr_Get(), nullptr);
    for (int32_t channel : {31, 32, 33}) EXPECT_EQ(LastTarget(channel).op, "release") << channel;
}

}  // namespace
