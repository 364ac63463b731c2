// The post-effect manager's parameters, fades, ramps and output choice, without drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "render/posteffect/glare_mgr.h"
#include "render/posteffect/peffect_mgr.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/render/post_manager_fixture.h"

namespace {

// The tests drive the post-effect manager through its free functions and check the outcome mostly
// in the pixel constants of its programs, where fades, ramps and parameter setters leave their
// values. Calling Main advances a running fade or radial ramp by one frame. Starting either one
// also switches the manager on and selects its effect. The output channel depends on the glare
// manager too, so one test creates both.
class PEffectMgrTest : public testsupport::PostManagerTest {
protected:
    CPEffectMgr* Create() {
        testsupport::PrintCapture quiet;
        PEffectMgr_Create(m_Root);
        return PEffectMgr_Get();
    }
    // The weights start at pixel constant 4 of the horizontal program; the blur test checks that
    // the vertical program holds the same ones.
    static float Gauss(CPEffectMgr* m, int32_t i) { return m->GetProgram(PEFFECT_GAUSS_H).pixelValues[4 + i]; }
};

TEST_F(PEffectMgrTest, WithoutManagerItIsOffWithNoOutputChannel) {
    EXPECT_FALSE(PEffectMgr_IsOn());
    EXPECT_EQ(PEffectMgr_GetOutputChannel(), -1);
    PEffectMgr_On();
    PEffectMgr_FadeMonochrome(0.0f, 1.0f, 10);
    PEffectMgr_StartRadialBlur(1, 1, 1, 1, 1, 1);
    // The second value is d0. At 0.5 it is below the floor of 1.0 that a manager would apply, so a
    // write-back would be noticed.
    PEffectDofParams dof{1.0f, 0.5f, 0.8f, 0.9f, 1.0f};
    PEffectMgr_SetDepthOfField(&dof);
    EXPECT_EQ(dof.d0, 0.5f) << "untouched without a manager";
    EXPECT_FALSE(PEffectMgr_IsOn());
}

TEST_F(PEffectMgrTest, OutputChannelFollowsTheGlare) {
    Create();
    EXPECT_EQ(PEffectMgr_GetOutputChannel(), 37);
    {
        testsupport::PrintCapture quiet;
        GlareMgr_Create(m_Root);
    }
    // The existence of a glare manager is not enough; only switching it on moves the output from
    // 37 to 38, and switching it off moves it back.
    EXPECT_EQ(PEffectMgr_GetOutputChannel(), 37) << "a glare that is off";
    GlareMgr_On(nullptr);
    EXPECT_EQ(PEffectMgr_GetOutputChannel(), 38);
    GlareMgr_Off();
    EXPECT_EQ(PEffectMgr_GetOutputChannel(), 37);
}

TEST_F(PEffectMgrTest, BlurWeightsSumToHalfTheStrengthAndSigmaZeroTakesTheFloor) {
    CPEffectMgr* m = Create();
    struct Case {
        float sigma, strength;
    } cases[] = {{2.0f, 1.0f}, {4.0f, 3.0f}, {0.0f, 1.0f}, {-1.0f, 2.0f}};
    for (const Case& c : cases) {
        const PEffectBlurParams params{c.sigma, c.strength};
        PEffectMgr_SetBlur(&params);
        float sum = 0.0f;
        for (int32_t i = 0; i < 8; ++i) {
            // A Gaussian divides by sigma, so a sigma of 0 taken as it stands could give values
            // that are not finite.
            ASSERT_TRUE(std::isfinite(Gauss(m, i))) << c.sigma;
            EXPECT_EQ(m->GetProgram(PEFFECT_GAUSS_V).pixelValues[4 + i], Gauss(m, i));
            sum += Gauss(m, i);
        }
        EXPECT_NEAR(sum, c.strength * 0.5f, 1e-5f) << c.sigma;
    }
    float floor[8];
    // The last case, sigma -1 with strength 2, is still loaded, so its weights must equal those
    // computed for the floor at strength 2.
    GlareMgr_ComputeWeights(kGlareSigmaFloor, 2.0f, floor);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(Gauss(m, i), floor[i]);
}

TEST_F(PEffectMgrTest, DepthOfFieldFloorsAndOrdersTheDistancesAndWritesThemBack) {
    CPEffectMgr* m = Create();
    Bind(11, 9);
    KaCamera* camera = CameraTable_GetCamera(9);
    camera->SetNear(1.0f);
    camera->SetFar(1000.0f);
    // The distances 0.5, 0.8, 0.9, 0.9 become 1.0, 1.01, 1.02, 1.03: d0 is raised to its floor,
    // then each later one is moved 0.01 past the one before it.
    PEffectDofParams d{2.0f, 0.5f, 0.8f, 0.9f, 0.9f};
    PEffectMgr_SetDepthOfField(&d);
    EXPECT_EQ(d.d0, 1.0f);
    EXPECT_EQ(d.d1, 1.01f);
    // Written as a float sum because the comparison is exact, and a literal 1.02f could differ in
    // the last bit.
    EXPECT_EQ(d.d2, 1.01f + 0.01f);
    EXPECT_EQ(d.d3, d.d2 + 0.01f);
    const float* v = m->GetProgram(PEFFECT_DOF).pixelValues;
    // Perspective depth for near 1 and far 1000, as far / (far - near) * (1 - near / distance):
    // distance 1 gives 0 and distance 1000 gives 1.
    auto z = [](float distance) { return 1000.0f / 999.0f * (1.0f - 1.0f / distance); };
    EXPECT_NEAR(v[2], z(d.d1), 1e-5f);
    EXPECT_NEAR(v[3], z(d.d2), 1e-5f);
    EXPECT_GT(v[4], 0.0f);
    EXPECT_LT(v[4], 1e24f);

    PEffectDofParams equal{2.0f, 10.0f, 20.0f, 50.0f, 50.0f};
    PEffectMgr_SetDepthOfField(&equal);
    EXPECT_EQ(equal.d3, 50.0f) << "equal distances are in order";
    // Constant 5 belongs to the span from d2 to d3. With both at 50 the span is zero, and 1e24
    // stands in for its reciprocal.
    EXPECT_EQ(v[5], 1e24f);
    // The depths of 20 and 10 are about 0.951 and 0.901, so the reciprocal of their difference is
    // near 20.
    EXPECT_NEAR(v[4], 1.0f / (z(20.0f) - z(10.0f)), 1.0f);

    Bind(11, 0);
    m_Channels->Env(11)->SetCamera(nullptr);
    PEffectDofParams noCamera{2.0f, 10.0f, 20.0f, 50.0f, 60.0f};
    PEffectMgr_SetDepthOfField(&noCamera);
    // The fallback range gives about 0.95010 where the earlier camera would give 0.95095, a gap
    // well above the tolerance.
    EXPECT_NEAR(v[2], 10000.0f / 9999.0f * (1.0f - 1.0f / 20.0f), 1e-5f) << "near 1 and far 10000";
}

TEST_F(PEffectMgrTest, MonochromeFadeIsExactOnItsLastFrameAndSetEffectStopsIt) {
    CPEffectMgr* m = Create();
    // Held as a reference, so each later check reads the current constant.
    const float& rate = m->GetProgram(PEFFECT_MONOCHROME).pixelValues[0];
    PEffectMgr_FadeMonochrome(0.0f, 1.0f, 0);
    EXPECT_TRUE(PEffectMgr_IsOn());
    EXPECT_EQ(m->GetEffect(), 0);
    EXPECT_EQ(rate, 1.0f);
    EXPECT_FALSE(m->IsFading());

    PEffectMgr_FadeMonochrome(0.2f, 0.9f, 30);
    EXPECT_EQ(rate, 0.2f);
    for (int32_t frame = 1; frame < 30; ++frame) {
        m->Main();
        // The fade is linear from its start value: frame 15 of 30 gives 0.2 + 0.7 * 0.5 = 0.55.
        EXPECT_NEAR(rate, 0.2f + 0.7f * float(frame) / 30.0f, 1e-5f) << frame;
        ASSERT_TRUE(m->IsFading());
    }
    m->Main();
    EXPECT_EQ(rate, 0.9f) << "exact on the last frame";
    EXPECT_FALSE(m->IsFading());

    PEffectMgr_FadeMonochrome(0.0f, 1.0f, 30);
    for (int32_t frame = 0; frame < 10; ++frame) m->Main();
    const float held = rate;
    // The fade is a third of the way through here; choosing an effect freezes the rate where it
    // stands instead of jumping to the end.
    PEffectMgr_SetEffect(3);
    for (int32_t frame = 0; frame < 10; ++frame) m->Main();
    EXPECT_EQ(rate, held);
    EXPECT_FALSE(m->IsFading());
}

TEST_F(PEffectMgrTest, RadialBlurRampKeepsARunningRampAndZeroLengthsReachTheirTargetAtOnce) {
    CPEffectMgr* m = Create();
    const float* v = m->GetProgram(PEFFECT_RADIAL_BLUR).pixelValues;
    // The arguments are pairs of length and target. After one Main the first ramp stands at 2 / 10
    // and the second at 4 / 20, both 0.2.
    PEffectMgr_StartRadialBlur(10.0f, 2.0f, 20.0f, 4.0f, 0.0f, 0.5f);
    EXPECT_TRUE(PEffectMgr_IsOn());
    EXPECT_EQ(m->GetEffect(), 7);
    m->Main();
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_NEAR(v[2], 0.2f, 1e-6f);
    EXPECT_NEAR(v[3], 0.2f, 1e-6f);
    EXPECT_EQ(v[4], 0.5f) << "a rate ramp of no length stands at its target";

    PEffectMgr_SetEffect(2);
    PEffectMgr_Off();
    // Neither the other effect nor the switch-off ended the ramp, so this start switches back on
    // and reselects effect 7 but drops its new targets of 100.
    PEffectMgr_StartRadialBlur(1.0f, 100.0f, 1.0f, 100.0f, 1.0f, 100.0f);
    EXPECT_TRUE(PEffectMgr_IsOn());
    EXPECT_EQ(m->GetEffect(), 7);
    // With the earlier Main this makes 31 frames, past both lengths of 10 and 20, so the ramps
    // must hold at 2 and 4.
    for (int32_t frame = 0; frame < 30; ++frame) m->Main();
    EXPECT_NEAR(v[2], 2.0f, 1e-6f) << "the running ramp kept its target and holds its end";
    EXPECT_NEAR(v[3], 4.0f, 1e-6f);

    PEffectMgr_StopRadialBlur(0.0f, 0.0f);
    EXPECT_FALSE(PEffectMgr_IsOn());
    EXPECT_FALSE(m->IsRadialRunning());
    EXPECT_NEAR(v[2], 2.0f, 1e-6f) << "stopping keeps the last values";
    const PEffectRadialParams params{0.1f, 0.2f, 0.3f, 0.4f};
    PEffectMgr_SetRadialBlurParams(&params);
    EXPECT_EQ(v[0], 0.1f);
    EXPECT_EQ(v[3], 0.4f);
    EXPECT_EQ(v[4], 0.5f) << "Rate is not changed";
}

TEST_F(PEffectMgrTest, ConstructionMakesWorkDisplayAndMainSizedTargets) {
    Bind(11, 9);
    // Channel 38 takes its size from the screen bound to channel 11, so an unusual 200 x 100 tells
    // it apart from the display size used for channel 37.
    CameraTable_GetScreen(9)->SetRect(0.0f, 0.0f, 200.0f, 100.0f);
    Create();
    uint32_t w = 0, h = 0;
    App_GetDisplayModeSize(&w, &h);
    struct Case {
        int32_t channel, width, height;
    } cases[] = {{35, 512, 512}, {36, 512, 512}, {37, int32_t(w), int32_t(h)}, {38, 200, 100}};
    for (const Case& c : cases) {
        const auto call = LastTarget(c.channel);
        EXPECT_EQ(call.op, "create") << c.channel;
        EXPECT_EQ(call.width, c.width) << c.channel;
        EXPECT_EQ(call.height, c.height) << c.channel;
    }
    delete PEffectMgr_Get();
    for (const Case& c : cases) EXPECT_EQ(LastTarget(c.channel).op, "release") << c.channel;
}

}  // namespace
