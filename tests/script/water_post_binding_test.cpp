// The fog and post-processing functions as a stage script calls them, over the compositor with its
// real techniques (no device: the passes' stored values are read, not pixels) and the fog manager
// on recording channels: absent techniques, named values and their per-frame replacement, the
// depth-of-field ordering, the fog's equal distances, the ripple slots and the checking mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "binding_test_calls.h"
#include "render/compositor/compositor_test_rig.h"
#include "render/compositor/depth_of_field_technique.h"
#include "render/compositor/hdr_technique.h"
#include "render/compositor/post_technique_state.h"
#include "render/compositor/single_pass_techniques.h"
#include "render/compositor/water_wave_technique.h"
#include "render/light/fog_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"

namespace {

using testsupport::ScriptTestState;

// The techniques the loading screen gives the compositor, in its order (no Sepia among them).
constexpr int32_t kBootTechniques[] = {1, 2, 10, 9, 12, 13, 0, 11, 3, 4, 8, 7, 5, 14};

TEST(WaterPostBinding, EveryFunctionIsRegisteredAndAMismatchNamesIt) {
    const std::vector<const char*> names = {
        "CompositorDisable",
        "CompositorEnable",
        "CompositorSetConstant",
        "CompositorSetGaussMean",
        "CompositorSetGaussMultiplier",
        "CompositorSetGaussStdDev",
        "DepthOfFiledSetParam",
        "FogSetDisable",
        "FogSetEnable",
        "FogSetParam",
        "LensFlareCreate",
        "LensFlareDestroy",
        "OceanAltitudeSet",
        "OceanCenterSet",
        "OceanCreateOceanMesh",
        "OceanDestroyOceanMesh",
        "OceanSetEnable",
        "OceanSetEnableAvoidBlackBoarder",
        "OceanSetEnableDraw",
        "OceanSetEnableSpecialOcean",
        "OceanSetScale",
        "OceanSetUnderWaterDistortionFactor",
        "OceanSetWaveHeight",
        "OceanSetWaveSpeed",
        "OceanSetWaveSpeedRot",
        "OceanWaterColorSet",
        "RadialBlurSetParam",
        "SeaLightCreate",
        "SeaLightDestroy",
        "SeaLightSet",
        "SepiaSetParam",
        "VolumeLightMask_Create",
        "VolumeLightMask_Destroy",
        "VolumeLightMask_FadeIn",
        "VolumeLightMask_FadeOut",
        "WaterWaveBuild",
    };
    ScriptTestState lua;
    bindingtest::ExpectFunctions(lua, names);
    const std::vector<bindingtest::ArgumentFailure> failures = {
        {"CompositorSetConstant(0, {}, 1)", 2, "table", "string"},
        {"OceanSetEnable(1)", 1, "number", "boolean"},
        {"FogSetParam(1, 1, 1, 1)", 5, "[no object]", "number"},
        {"DepthOfFiledSetParam(1, 2, 3, 4, 5, 6, 7, 8)", 8, "number", "[no object]"},
    };
    bindingtest::ExpectArgumentFailures(lua, failures);
}

class PostBindingTest : public compositortest::CompositorTest {
protected:
    void SetUp() override {
        CompositorTest::SetUp();
        compositortest::ResetPostTechniqueState();
        DepthOfField_ResetParamsForTest();
        CameraTable_Create();
        for (KaTextureSurface*& texture : m_Channels->textures) texture = nullptr;
        for (int32_t channel = 17; channel < kRenderChannelCount; ++channel) {
            if (channel != 11) RenderChannel_RegisterEnv(channel, nullptr);
        }
        m_Fog = new CFogMgr(m_Root);
        m_Manager = Create();
        for (int32_t type : kBootTechniques) Add(m_Manager, {type});
        CompositorManager_Reset();
    }
    void TearDown() override {
        CheckStageScriptMgr_SetEnabled(false);
        if (CompositorManager* manager = CompositorMgr_Get()) delete manager;
        CameraTable_Destroy();
        DepthOfField_ResetParamsForTest();
        compositortest::ResetPostTechniqueState();
        FrameTimer_Term();
        g_CPauseMgr.Init();
        CompositorTest::TearDown();
    }
    void Run(const std::string& code) { bindingtest::Call(lua, code); }
    CompositionPass* Pass(int32_t type, int32_t index) const {
        CompositionTechnique* technique = m_Manager->FindTechnique(type);
        return technique != nullptr ? technique->GetPass(index) : nullptr;
    }
    static const KaAttr* Fog11() { return RenderChannel_GetEnv(11)->GetAttr(); }

    ScriptTestState lua;
    CompositorManager* m_Manager = nullptr;
    CFogMgr* m_Fog = nullptr;
};

TEST_F(PostBindingTest, AbsentTechniquesAreNoOpsAndPresentOnesSwitchWithTheirLastValues) {
    ASSERT_EQ(m_Manager->FindTechnique(6), nullptr);
    Run("CompositorEnable(TN_Sepia)\nSepiaSetParam(0.5, 0.6, 0.7)\nCompositorSetConstant(TN_Sepia, 'Rate', "
        "1)\n"
        "CompositorDisable(99)\nCompositorEnable(-1)");
    EXPECT_EQ(m_Manager->FindTechnique(6), nullptr);
    for (int32_t i = 0; i < m_Manager->GetTechniqueCount(); ++i)
        EXPECT_EQ(m_Manager->GetTechniqueAt(i)->IsEnabled(), 0) << m_Manager->GetTechniqueAt(i)->GetType();

    Run("RadialBlurSetParam(0.1, 0.2, 0.3, 0.4)\nCompositorEnable(TN_RadialBlur)");
    auto* blur = dynamic_cast<RadialBlurPass*>(Pass(7, 0));
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(m_Manager->FindTechnique(7)->IsEnabled(), 1);
    EXPECT_FLOAT_EQ(blur->centerX, 0.1f);
    EXPECT_FLOAT_EQ(blur->sampleStrength, 0.4f);
    Run("CompositorDisable(TN_RadialBlur)");
    EXPECT_EQ(m_Manager->FindTechnique(7)->IsEnabled(), 0);
}

TEST_F(PostBindingTest, SetConstantWritesTheFirstPassWithTheNameAndPerFrameValuesAreReplaced) {
    auto* bright = dynamic_cast<BrightPassPass*>(Pass(0, 0));
    auto* log = dynamic_cast<LogPass*>(Pass(0, 1));
    ASSERT_TRUE(bright != nullptr && log != nullptr);
    Run("CompositorSetConstant(TN_HDR, 'g_size_x', 5)");
    EXPECT_EQ(bright->sizeX, 5.0f);
    EXPECT_EQ(log->sizeX, 0.0f) << "only the first pass that has the name";

    // A value the technique keeps: the colour filter's saturation, number passed unchanged.
    CompositionTechnique* filter = m_Manager->FindTechnique(8);
    Run("CompositorSetConstant(TN_ColorFilter, 'Saturation', 0.625)\nCompositorSetConstant(TN_ColorFilter, "
        "'Nope', 9)");
    filter->Update();
    const KaPostShader& program = filter->GetPass(0)->GetProgram();
    EXPECT_EQ(program.pixelValues[6], 0.625f) << "Saturation, last in name order";
    EXPECT_EQ(program.pixelValues[0], 1.0f) << "Blue untouched by an unknown name";

    // A value the technique recomputes every frame.
    Run("DepthOfFiledSetParam(2, 4, 20, 50, 0.3)");
    DepthOfField_UpdateFocus(1.0f, 101.0f);
    const float computed = DepthOfField_GetFocus().focusDepthMin;
    Run("CompositorSetConstant(TN_DepthOfField, 'FocusDepthMin', 0.5)");
    EXPECT_EQ(DepthOfField_GetFocus().focusDepthMin, 0.5f);
    DepthOfField_UpdateFocus(1.0f, 101.0f);
    EXPECT_EQ(DepthOfField_GetFocus().focusDepthMin, computed) << "replaced at the next frame";
}

TEST_F(PostBindingTest, DepthOfFieldDistancesAreForcedApartAndTheOptionalGaussianDefaults) {
    const struct {
        const char* call;
        float d[4];
        float mean, multiplier;
    } cases[] = {
        {"DepthOfFiledSetParam(5, 2, 20, 50, 0.3)", {5.0f, 5.01f, 20.0f, 50.0f}, 0.1f, 0.26f},
        {"DepthOfFiledSetParam(0, 0, 0, 0, 0.3, 0.7, 0.9)", {0.01f, 0.02f, 0.03f, 0.04f}, 0.7f, 0.9f},
        {"DepthOfFiledSetParam(1, 2, 30, 3, 0.5)", {1.0f, 2.0f, 30.0f, 30.01f}, 0.1f, 0.26f},
    };
    for (const auto& c : cases) {
        Run(c.call);
        DepthOfField_UpdateFocus(1.0f, 101.0f);
        const DepthOfFieldParams p = DepthOfField_GetParams();
        const float got[4] = {p.d0, p.d1, p.d2, p.d3};
        for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.d[i], 1e-5f) << c.call << " d" << i;
        EXPECT_FLOAT_EQ(p.mean, c.mean) << c.call;
        EXPECT_FLOAT_EQ(p.multiplier, c.multiplier) << c.call;
    }
    Run("CompositorSetGaussMean(0.5)\nCompositorSetGaussMultiplier(0.4)\nCompositorSetGaussStdDev(2)");
    const HDRBloomGaussian g = HDR_GetBloomGaussian();
    EXPECT_FLOAT_EQ(g.mean, 0.5f);
    EXPECT_FLOAT_EQ(g.multiplier, 0.4f);
    EXPECT_FLOAT_EQ(g.stdDev, 2.0f);
}

TEST_F(PostBindingTest, FogWithEqualDistancesChangesOnlyTheColourAndSwitchesTheFogOn) {
    Run("FogSetParam(0, 0, 0, 10, 200, 0.75, 0.125)");
    ASSERT_NE(Fog11()->flags0 & KA_ATTR_FOG, 0u);
    Run("FogSetDisable()");
    EXPECT_EQ(Fog11()->flags0 & KA_ATTR_FOG, 0u);
    Run("FogSetParam(1, 1, 1, 50, 50, 9, 9)");
    for (int32_t channel : kFogChannels) {
        const KaAttr* a = RenderChannel_GetEnv(channel)->GetAttr();
        EXPECT_NE(a->flags0 & KA_ATTR_FOG, 0u) << channel;
        EXPECT_EQ(a->fogStart, 10.0f) << channel;
        EXPECT_EQ(a->fogEnd, 200.0f) << channel;
        EXPECT_EQ(a->fogValues[1], 0.75f) << channel;
        EXPECT_EQ(a->fogColour, 0x00FFFFFFu) << channel;
    }
    Run("FogSetDisable()\nFogSetEnable()");
    EXPECT_NE(Fog11()->flags0 & KA_ATTR_FOG, 0u);
}

TEST_F(PostBindingTest, AFourthRippleWhileThreeRunIsLostAndAFreedSlotTakesTheNext) {
    auto* ripples = dynamic_cast<WaterWavePass*>(Pass(4, 0));
    ASSERT_NE(ripples, nullptr);
    Run("CompositorEnable(TN_WaterWave)");
    Run("WaterWaveBuild(0, 0, 0, 10, 0.02, 0, 1, 0.05)\nWaterWaveBuild(0, 0, 0, 0.015, 0.02, 0, 1, 0.05)\n"
        "WaterWaveBuild(0, 0, 0, 10, 0.02, 0, 1, 0.05)\nWaterWaveBuild(7, 8, 9, 10, 0.02, 0, 1, 0.05)");
    for (int32_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(ripples->GetRipple(slot).free, 0) << slot;
        EXPECT_EQ(ripples->GetRipple(slot).worldX, 0.0f) << slot << ": the fourth went nowhere";
    }
    m_Tasks.RunMain();  // slot 1 grows past its limit of 0.015
    ASSERT_EQ(ripples->GetRipple(1).free, 1);
    Run("WaterWaveBuild(7, 8, 9, 10, 0.02, 0, 1.5, 0.04)");
    EXPECT_EQ(ripples->GetRipple(1).free, 0);
    EXPECT_EQ(ripples->GetRipple(1).worldX, 7.0f);
    EXPECT_EQ(ripples->GetRipple(1).paramA, 1.5f);
}

TEST_F(PostBindingTest, CheckingModeLeavesTheFogAndTheCompositorAlone) {
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    Run("FogSetParam(1, 1, 1, 10, 20)\nFogSetEnable()\nCompositorEnable(TN_RadialBlur)\n"
        "CompositorSetConstant(TN_HDR, 'g_size_x', 5)\nRadialBlurSetParam(0.9, 0.9, 0.9, 0.9)\n"
        "CompositorSetGaussMean(3)");
    EXPECT_EQ(Fog11()->flags0 & KA_ATTR_FOG, 0u);
    EXPECT_EQ(m_Manager->FindTechnique(7)->IsEnabled(), 0);
    EXPECT_EQ(dynamic_cast<BrightPassPass*>(Pass(0, 0))->sizeX, 0.0f);
    EXPECT_NE(dynamic_cast<RadialBlurPass*>(Pass(7, 0))->centerX, 0.9f);
    EXPECT_FLOAT_EQ(HDR_GetBloomGaussian().mean, 0.0f);
    EXPECT_TRUE(checker.Calls().empty()) << "these operations have nothing to report";
    CheckStageScriptMgr_SetEnabled(false);
    Run("FogSetEnable()");
    EXPECT_NE(Fog11()->flags0 & KA_ATTR_FOG, 0u) << "and work again once the mode is off";
}

}  // namespace
