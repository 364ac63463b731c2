// HDR tone mapping, material glare, scar emission, weapon compose and water wave under the manager
// without a device: pass tables and inputs, computed constants, what the compositor's named
// constants and the script setters reach, and the ripples' slots, growth and projection.
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "compositor_test_rig.h"
#include "post_technique_inputs.h"
#include "post_technique_state.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/compositor_script.h"
#include "render/compositor/hdr_technique.h"
#include "render/compositor/material_glare_technique.h"
#include "render/compositor/scar_weapon_techniques.h"
#include "render/compositor/water_wave_technique.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"

namespace compositortest {
namespace {

// One entry for each target channel in the pass table below, so 17 to 25 and 43 to 54 make 21
// channels for 21 passes. A pass added with a new output channel needs its channel here too.
constexpr int32_t kPostOutputChannels[] = {17, 18, 19, 20, 21, 22, 23, 24, 25, 43, 44,
                                           45, 46, 47, 48, 49, 50, 51, 52, 53, 54};

// Shared fixture of the technique tests. Values such as the bloom Gaussian live outside the
// manager and survive from one technique to the next, so each test starts by resetting them and
// ends by putting the globals it may have touched back.
class PostTechniqueTest : public CompositorTest {
protected:
    // The base rig comes up first, then the process-wide technique values are reset, and the
    // camera table exists before a test builds a manager. A test that needs another display size
    // sets it before adding its technique.
    void SetUp() override {
        CompositorTest::SetUp();
        ResetPostTechniqueState();
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        // Without environments on the output channels a pass's Draw only gathers its inputs.
        for (int32_t channel : kPostOutputChannels) RenderChannel_RegisterEnv(channel, nullptr);
    }
    void TearDown() override {
        // Tests leave their manager for this line to delete. It goes while the camera table and
        // the rig still exist, in reverse order of set-up, and a test that created none passes
        // through.
        if (CompositorManager* manager = CompositorMgr_Get()) delete manager;
        CameraTable_Destroy();
        FrameTimer_Term();
        // The water wave tests raise the pause level and slow the game down, and both are globals,
        // so they are put back here even when an assertion ended the test early.
        g_CPauseMgr.Init();
        GameSpeed = 1.0f;
        CompositorTest::TearDown();
    }
    // The colour markers are never dereferenced; passes that size themselves from a texture get
    // none, so their sizes stay as they are.
    void WithoutColourTextures() {
        // The loop variable is a reference to the array element, so the assignment clears the
        // channel table itself and not a copy of the pointer.
        for (KaTextureSurface*& texture : m_Channels->textures) texture = nullptr;
    }
    static void UseFullHd() {
        const char* argv[] = {"game"};
        ParseDisplayModeOptions(1, argv);  // no mode option: 1920 x 1080
    }
    // Returns null both when the technique has not been added and when the pass at that index has
    // another class. The index is the position in the technique, which need not equal the pass id.
    // Callers assert on the result before they read fields through it.
    template <typename T>
    static T* PassOf(CompositorManager* manager, int32_t type, int32_t index) {
        CompositionTechnique* technique = manager->FindTechnique(type);
        return technique != nullptr ? dynamic_cast<T*>(technique->GetPass(index)) : nullptr;
    }
    static void ExpectInputs(CompositionPass* pass, const std::vector<PostInput>& expected,
                             const std::string& what) {
        ExpectPassInputs(pass, expected, what);
    }
};

// Water wave first, so that scar emission has a chained image it does not read.
TEST_F(PostTechniqueTest, PassTablesWithTheirInputsInSamplerOrder) {
    CompositorManager* manager = Create();
    // The order of adding sets the chain. Glare composes over scar emission's 18, HDR reads
    // glare's 23 and the weapon pass reads HDR's 54. Scar emission still reads 11 although the
    // wave before it writes 25.
    Add(manager, {4, 1, 2, 0, 3});
    m_Tasks.RunPre();
    struct Row {
        int32_t type, passId, channel, cameraSlot;
        uint32_t width, height;
        std::vector<PostInput> inputs;
    };
    // Rows of one technique stand in pass order, which is not always id order: glare's third pass
    // has id 3 and its fourth id 2. In each row the camera slot is the channel minus 5. The glare
    // blur works at a quarter of 320 x 240, and HDR's reductions divide by four per step from 256
    // down to 1. HDR's passes 6 and 7 form a loop: 6 reads 50 and writes 49, 7 reads 49 and writes
    // 50.
    const Row rows[] = {
        {4, 0, 25, 20, 320, 240, {Colour(11), Depth(11)}},
        {1, 0, 17, 12, 320, 240, {Colour(14), Depth(14), Depth(11)}},
        {1, 1, 18, 13, 320, 240, {Colour(17), Colour(11)}},
        {2, 0, 19, 14, 320, 240, {Depth(15), Depth(11), Colour(15)}},
        {2, 1, 20, 15, 80, 60, {Colour(19)}},
        {2, 3, 21, 16, 80, 60, {Colour(20)}},
        {2, 2, 22, 17, 80, 60, {Colour(21)}},
        {2, 4, 23, 18, 320, 240, {Colour(15), Colour(22), Colour(18), Depth(15), Depth(11)}},
        {0, 0, 43, 38, 1024, 1024, {Colour(11, 2)}},
        {0, 1, 44, 39, 256, 256, {Colour(23, 1)}},
        {0, 2, 45, 40, 64, 64, {Colour(44, 1)}},
        {0, 3, 46, 41, 16, 16, {Colour(45, 1)}},
        {0, 4, 47, 42, 4, 4, {Colour(46, 1)}},
        {0, 5, 48, 43, 1, 1, {Colour(47, 1)}},
        {0, 6, 49, 44, 1, 1, {Colour(48, 1), Colour(50, 1)}},
        {0, 7, 50, 45, 1, 1, {Colour(49, 1)}},
        {0, 8, 51, 46, 256, 256, {Colour(43, 2)}},
        {0, 9, 52, 47, 256, 256, {Colour(51, 2)}},
        {0, 10, 53, 48, 256, 256, {Colour(52, 2)}},
        {0, 11, 54, 49, 320, 240, {Colour(23, 2), Colour(49, 2), Colour(53, 2)}},
        {3, 0, 24, 19, 320, 240, {Colour(16), Colour(54)}},
    };
    // Indexed by technique type. The counts add up to 21, the number of rows, so together with the
    // running index below no pass goes unchecked.
    const int32_t passCounts[] = {12, 2, 5, 1, 1};
    for (int32_t type = 0; type < 5; ++type)
        EXPECT_EQ(manager->FindTechnique(type)->GetPassCount(), passCounts[type]) << type;
    // Position of the next pass within each technique. GetPass takes this position, so the row's
    // pass id cannot be used for the lookup.
    int32_t index[5] = {};
    for (const Row& row : rows) {
        const std::string what = std::string(manager->FindTechnique(row.type)->GetName()) + " pass " +
                                 std::to_string(index[row.type]);
        CompositionPass* pass = manager->FindTechnique(row.type)->GetPass(index[row.type]++);
        ASSERT_NE(pass, nullptr) << what;
        ExpectPassTarget(pass, {row.passId, row.channel, row.cameraSlot, row.width, row.height}, what);
        ExpectInputs(pass, row.inputs, what);
    }
}

// A disabled technique keeps its last link, so only the enabled ones are checked (-1: disabled).
TEST_F(PostTechniqueTest, ChainedInputsFollowTheEnabledTechniquesButFixedChannelsStay) {
    CompositorManager* manager = Create();
    Add(manager, {1, 2, 0, 3, 4});
    struct Case {
        std::vector<int32_t> enabled;
        int32_t hdrInput, weaponInput, waveInput;
    };
    // Each number is the output of the nearest enabled technique earlier in the chain. With only 1
    // and 3 on, the weapon pass reads scar emission's 18; with 3 alone nothing comes before it and
    // it falls back to 11. With 0 and 4 on, HDR reads 11 and the wave reads HDR's 54.
    const Case cases[] = {
        {{1, 2, 0, 3, 4}, 23, 54, 24}, {{1, 3}, -1, 18, -1}, {{3}, -1, 11, -1},
        {{0, 4}, 11, -1, 54},          {{2, 0}, 23, -1, -1},
    };
    for (const Case& c : cases) {
        manager->DisableAll();
        for (int32_t type : c.enabled) manager->FindTechnique(type)->SetEnabled(1);
        // The links are made in the pre tasks, so the checks have to follow this run; switching a
        // technique on or off is not enough by itself.
        m_Tasks.RunPre();
        std::string what = "enabled";
        for (int32_t type : c.enabled) what.append(" ").append(std::to_string(type));
        if (c.hdrInput >= 0) {
            CompositionTechnique* hdr = manager->FindTechnique(0);
            // The bright pass reads 11 whatever is enabled, while the log pass and the final pass
            // follow the chain. The final pass's other two inputs, 49 and 53, are HDR's own
            // channels and stay fixed.
            ExpectInputs(hdr->GetPass(0), {Colour(11)}, std::string("bright pass, ") + what);
            ExpectInputs(hdr->GetPass(1), {Colour(c.hdrInput, 1)}, std::string("log pass, ") + what);
            ExpectInputs(hdr->GetPass(11), {Colour(c.hdrInput), Colour(49), Colour(53)},
                         std::string("final pass, ") + what);
        }
        if (c.weaponInput >= 0)
            ExpectInputs(manager->FindTechnique(3)->GetPass(0), {Colour(16), Colour(c.weaponInput)},
                         std::string("weapon, ") + what);
        if (c.waveInput >= 0)
            ExpectInputs(manager->FindTechnique(4)->GetPass(0), {Colour(c.waveInput), Depth(11)},
                         std::string("wave, ") + what);
    }
}

// Number of representable floats between a and b, taken as the difference of their bit patterns.
// Neighbouring floats of the same sign have consecutive patterns, so the result is meaningful only
// for finite values of equal sign, as the positive weights compared here are.
float UlpDistance(float a, float b) {
    return std::fabs(static_cast<float>(std::bit_cast<int32_t>(a) - std::bit_cast<int32_t>(b)));
}

TEST_F(PostTechniqueTest, HdrBloomWeightsFollowTheProcessWideGaussianAtTheNextUpdate) {
    WithoutColourTextures();
    CompositorManager* manager = Create();
    Add(manager, {0});
    auto* horizontal = PassOf<HBloomPass>(manager, 0, 9);
    auto* vertical = PassOf<VBloomPass>(manager, 0, 10);
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    manager->FindTechnique(0)->Update();
    // These fit a normal density with mean 0 and deviation 1, scaled by 0.2 and sampled at x = (i
    // - 4) / 4. The centre is 0.2 * 0.398942 = 0.079788, and tap 0 at x = -1 is that times
    // exp(-0.5), or 0.048394.
    const float start[kHDRBloomTaps] = {0.048394f, 0.060227f, 0.070413f, 0.077334f, 0.079788f,
                                        0.077334f, 0.070413f, 0.060227f, 0.048394f};
    for (int32_t i = 0; i < kHDRBloomTaps; ++i) {
        EXPECT_NEAR(horizontal->weights[i], start[i], 1e-6) << i;
        EXPECT_EQ(horizontal->weights[i], vertical->weights[i]) << i;
        // Mirrored taps may differ in the last bit, so one step is allowed here, whereas the two
        // passes must agree exactly.
        EXPECT_LE(UlpDistance(horizontal->weights[i], horizontal->weights[8 - i]), 1.0f) << "symmetric " << i;
    }

    // A shifted mean moves the peak to the tap nearest x = mean; nothing changes before the update.
    CompositorMgr_SetGaussMean(0.5f);
    CompositorSetGaussMultiplier(0.4f);
    CompositorMgr_SetGaussStdDev(0.5f);
    // The centre tap still has its old value: the setters only store the parameters, and the
    // weights wait for the technique's update.
    EXPECT_NEAR(horizontal->weights[4], 0.079788f, 1e-6);
    manager->FindTechnique(0)->Update();
    int32_t peak = 0;
    for (int32_t i = 0; i < kHDRBloomTaps; ++i) {
        if (horizontal->weights[i] > horizontal->weights[peak]) peak = i;
        // Distance of the tap from the mean. With a deviation of 0.5 the variance is 0.25, so the
        // exponent divides by 2 * 0.25 = 0.5. Tap 6 sits at (6 - 4) * 0.25 - 0.5 = 0 and gets the
        // full 0.4 / sqrt(2 pi * 0.25), about 0.319.
        const double x = (i - 4) * 0.25 - 0.5;
        const double expected = 0.4 * std::exp(-x * x / 0.5) / std::sqrt(2.0 * M_PI * 0.25);
        EXPECT_NEAR(horizontal->weights[i], expected, 4e-7) << i;
        EXPECT_EQ(vertical->weights[i], horizontal->weights[i]) << i;
    }
    EXPECT_EQ(peak, 6);
    // The curve is no longer symmetric: tap 8 is 0.5 from the mean and tap 0 is 1.5 away.
    EXPECT_GT(horizontal->weights[8], horizontal->weights[0]);

    // The Gaussian outlives the technique.
    manager->RemoveTechnique(0);
    Add(manager, {0});
    manager->FindTechnique(0)->Update();
    EXPECT_EQ(HDR_GetBloomGaussian().mean, 0.5f);
    // The pass is looked up again because the earlier pointers belong to the removed technique.
    // Tap 6 has the peak value from the shifted Gaussian, not the starting weights.
    EXPECT_NEAR(PassOf<HBloomPass>(manager, 0, 9)->weights[6], 0.4 / std::sqrt(2.0 * M_PI * 0.25), 4e-7);
}

TEST_F(PostTechniqueTest, HdrNamedConstantsReachTheFirstPassThatHasTheName) {
    WithoutColourTextures();
    CompositorManager* manager = Create();
    Add(manager, {0});
    CompositionTechnique* hdr = manager->FindTechnique(0);
    auto* bright = PassOf<BrightPassPass>(manager, 0, 0);
    auto* log = PassOf<LogPass>(manager, 0, 1);
    auto* adapted = PassOf<AdaptedPass>(manager, 0, 6);
    auto* ldr = PassOf<LDRPass>(manager, 0, 11);
    ASSERT_TRUE(bright && log && adapted && ldr);
    hdr->Update();
    EXPECT_EQ(ldr->toneMap, 0.0f) << "no operation sets the tone-map switch";

    CompositorSetConstant(0, "g_size_x", 5.0);
    // The bright pass and the log pass both have a size field, and the name stops at the first
    // pass, so the log pass keeps 0.
    EXPECT_EQ(bright->sizeX, 5.0f);
    EXPECT_EQ(log->sizeX, 0.0f);
    struct Persisting {
        const char* name;
        const float* field;
        float start;
    };
    // Constants that the update leaves alone. Each start value is checked just before it is
    // overwritten, and 9.5 is exact in a float, so the comparisons after the update can be exact
    // too.
    const Persisting persisting[] = {
        {"fBrightPassThreshold", &bright->brightPassThreshold, 0.7f},
        {"g_adapted", &adapted->adapted, 3.0f},
        {"fExposure", &ldr->exposure, 0.27f},
        {"white", &ldr->white, 4.0f},
        {"fLuminanceUpper", &ldr->luminanceUpper, 1.5f},
        {"fLuminanceLower", &ldr->luminanceLower, 0.05f},
    };
    for (const Persisting& p : persisting) {
        EXPECT_EQ(*p.field, p.start) << p.name;
        CompositorSetConstant(0, p.name, 9.5);
    }
    CompositorSetConstant(0, "g_tone_map", 1.0);
    // The horizontal pass is number 9 and the vertical one number 10, so the horizontal one takes
    // the value. The next update computes the weights again and the 7 is lost.
    CompositorSetConstant(0, "BloomWeights[3]", 7.0);
    EXPECT_EQ(ldr->toneMap, 1.0f);
    EXPECT_EQ(PassOf<HBloomPass>(manager, 0, 9)->weights[3], 7.0f);
    EXPECT_NEAR(PassOf<VBloomPass>(manager, 0, 10)->weights[3], 0.077334f, 1e-6)
        << "only the first pass with the name";
    hdr->Update();
    for (const Persisting& p : persisting) EXPECT_EQ(*p.field, 9.5f) << p.name;
    EXPECT_EQ(ldr->toneMap, 0.0f) << "recomputed at the update";
    EXPECT_NEAR(PassOf<HBloomPass>(manager, 0, 9)->weights[3], 0.077334f, 1e-6);
    // A name that belongs to another technique, here scar emission, is refused with false.
    EXPECT_FALSE(hdr->SetConstant("RFactor", 0u));
}

TEST_F(PostTechniqueTest, HdrSwitchingOnWithoutFrameBuffersKeepsTheFlag) {
    CompositorManager* manager = Create();
    Add(manager, {0});
    CompositionTechnique* hdr = manager->FindTechnique(0);
    // The sequence covers switching off, switching on, switching on when already on, and off
    // again.
    for (int32_t flag : {0, 1, 1, 0}) {
        hdr->SetEnabled(flag);
        EXPECT_EQ(hdr->IsEnabled(), flag);
    }
}

TEST_F(PostTechniqueTest, MaterialGlareTablesFromTheDisplaySizeAndTheScriptParameters) {
    // The size is chosen before the technique is added. The pass sizes and the quarter size are
    // checked before any update, so they must already be right after adding: 1920 / 4 = 480 and
    // 1080 / 4 = 270.
    UseFullHd();
    CompositorManager* manager = Create();
    Add(manager, {2});
    CompositionTechnique* glare = manager->FindTechnique(2);
    EXPECT_EQ(glare->GetPass(1)->GetWidth(), 480u);
    EXPECT_EQ(glare->GetPass(1)->GetHeight(), 270u);
    EXPECT_EQ(glare->GetPass(0)->GetWidth(), 1920u);
    const MaterialGlareValues& v = MaterialGlare_Values();
    EXPECT_EQ(v.quarterWidth, 480.0f);
    EXPECT_EQ(v.quarterHeight, 270.0f);
    glare->Update();
    const float ix = 1.0f / 480.0f, iy = 1.0f / 270.0f;
    // Sixteen x, y pairs form a 4 x 4 grid around the pixel, in steps of one quarter-size texel. x
    // changes every fourth pair and y with each pair: pair 6 has x = 1 - 2 + 0.5 = -0.5 and y = 2
    // - 1.5 = 0.5 texels. The four checks after the loop pin the two outer corners at 1.5 texels.
    for (int32_t pair = 0; pair < 16; ++pair) {
        EXPECT_FLOAT_EQ(v.downSamplingOffsets[2 * pair], (static_cast<float>(pair / 4 - 2) + 0.5f) * ix)
            << pair;
        EXPECT_FLOAT_EQ(v.downSamplingOffsets[2 * pair + 1], (static_cast<float>(pair % 4) - 1.5f) * iy)
            << pair;
    }
    EXPECT_FLOAT_EQ(v.downSamplingOffsets[0], -1.5f / 480.0f);
    EXPECT_FLOAT_EQ(v.downSamplingOffsets[1], -1.5f / 270.0f);
    EXPECT_FLOAT_EQ(v.downSamplingOffsets[30], 1.5f / 480.0f);
    EXPECT_FLOAT_EQ(v.downSamplingOffsets[31], 1.5f / 270.0f);
    EXPECT_EQ(v.tapCount, 5.0f);
    // Gaussian fall-off from the middle tap: one step out is 0.2256 / 0.2743, about 0.822, and two
    // steps out is about 0.458, which is 0.822 to the fourth power.
    const float weights[5] = {0.1256f, 0.2256f, 0.2743f, 0.2256f, 0.1256f};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(v.hWeights[i], weights[i], 1e-4) << i;
        EXPECT_EQ(v.vWeights[i], v.hWeights[i]) << i;
        EXPECT_FLOAT_EQ(v.hOffsets[i], static_cast<float>(i - 2) * ix) << i;
        EXPECT_FLOAT_EQ(v.vOffsets[i], static_cast<float>(i - 2) * iy) << i;
    }
    EXPECT_EQ(v.hWeights[5], 0.0f) << "only tapCount entries are written";

    // v refers to the live tables, so the old weights have to be copied before the update
    // overwrites them.
    const float before[5] = {v.hWeights[0], v.hWeights[1], v.hWeights[2], v.hWeights[3], v.hWeights[4]};
    MaterialGlare_SetParam(0.2f, 1.1f, 0.6f);
    EXPECT_EQ(v.glareBright, 0.2f);
    EXPECT_EQ(v.gaussBlurFactor, 0.6f);
    EXPECT_EQ(v.hWeights[2], before[2]) << "until the next update";
    glare->Update();
    for (int32_t i = 0; i < 5; ++i) {
        // Doubling a float is exact, so the two steps of tolerance cover only rounding in the
        // recomputed weights.
        EXPECT_LE(UlpDistance(v.hWeights[i], 2.0f * before[i]), 2.0f) << i;
        EXPECT_LE(UlpDistance(v.vWeights[i], 2.0f * before[i]), 2.0f) << i;
    }

    // Names through the compositor: the compose pass's two persist, the tables are rewritten.
    struct Named {
        const char* name;
        const float* field;
        bool persists;
    };
    const Named named[] = {
        {"GlareBright", &v.glareBright, true},
        {"GaussBlurFactor", &v.gaussBlurFactor, true},
        {"DownSamplingOffsets[5]", &v.downSamplingOffsets[5], false},
        {"HBloomWeights[1]", &v.hWeights[1], false},
        {"VBloomOffsets[4]", &v.vOffsets[4], false},
        {"HBloomRadius", &v.tapCount, false},
    };
    for (const Named& n : named) {
        // Read anew for each name and not once before the loop. The persisting names stay at 42
        // from their turn on, and whatever later updates compute with them is already in this
        // value.
        const float computed = *n.field;
        CompositorSetConstant(2, n.name, 42.0);
        EXPECT_EQ(*n.field, 42.0f) << n.name;
        glare->Update();
        EXPECT_EQ(*n.field, n.persists ? 42.0f : computed) << n.name;
    }
    EXPECT_EQ(v.tapCount, 5.0f) << "\"VBloomRadius\" shares the tap count";
}

// The down-sampling pass registers its offset table again as it draws: a name taken elsewhere
// comes back to the table at the pass's next draw, and stays there.
TEST_F(PostTechniqueTest, MaterialGlareDownSamplingTakesItsOffsetsBackAtEachDraw) {
    CompositorManager* manager = Create();
    Add(manager, {2});
    CompositionTechnique* glare = manager->FindTechnique(2);
    CompositionPass* pass = glare->GetPass(1);
    MaterialGlareValues& v = MaterialGlare_Values();
    float stray = 0.0f;
    // Points the name at a local variable. The pass keeps the address, so the variable has to live
    // until the name is registered elsewhere, which the first draw below does.
    pass->RegisterPixelConstant("DownSamplingOffsets[3]", &stray);
    for (int32_t frame = 0; frame < 3; ++frame) {
        // Both places are cleared in each round, so the 42 shows which of them the name reached.
        // In round 0 it is the local variable; the draw at the end of that round takes the name
        // back, and rounds 1 and 2 write to the table.
        v.downSamplingOffsets[3] = 0.0f;
        stray = 0.0f;
        ASSERT_TRUE(pass->SetPixelConstant("DownSamplingOffsets[3]", std::bit_cast<uint32_t>(42.0f)));
        EXPECT_EQ(stray, frame == 0 ? 42.0f : 0.0f) << frame;
        EXPECT_EQ(v.downSamplingOffsets[3], frame == 0 ? 0.0f : 42.0f) << frame;
        glare->Draw();
    }
}

TEST_F(PostTechniqueTest, ScarFactorsKeepWhatWasSetLastThroughEveryFrame) {
    CompositorManager* manager = Create();
    Add(manager, {1});
    CompositionTechnique* scar = manager->FindTechnique(1);
    const ScarEmissionFactors& f = ScarEmission_Factors();
    EXPECT_EQ(f.r, 0.98f);
    EXPECT_EQ(f.g, 0.38f);
    EXPECT_EQ(f.b, 0.0f);
    // Only green and blue are set, so red has to keep its 0.98 while the other two persist through
    // the updates.
    CompositorSetConstant(1, "GFactor", 0.5);
    CompositorSetConstant(1, "BFactor", 0.25);
    for (int32_t frame = 0; frame < 2; ++frame) {
        scar->Update();
        ExpectInputs(scar->GetPass(1), {Colour(17), Colour(11)}, "compose");
        EXPECT_EQ(f.r, 0.98f);
        EXPECT_EQ(f.g, 0.5f);
        EXPECT_EQ(f.b, 0.25f);
    }
    // The program's pixel values are in name order: B, G, R.
    const KaPostShader& program = scar->GetPass(1)->GetProgram();
    EXPECT_EQ(program.pixelValues[0], 0.25f);
    EXPECT_EQ(program.pixelValues[1], 0.5f);
    EXPECT_EQ(program.pixelValues[2], 0.98f);
    EXPECT_FALSE(scar->GetPass(0)->SetPixelConstant("RFactor", 0u)) << "the filter has no constants";
}

// Adds a compositor that has only the water wave, with a known camera in slot 9, the one the
// ripple centres are projected with.
class WaterWaveTest : public PostTechniqueTest {
protected:
    void SetUp() override {
        PostTechniqueTest::SetUp();
        m_Manager = Create();
        Add(m_Manager, {4});
        m_Pass = PassOf<WaterWavePass>(m_Manager, 4, 0);
        ASSERT_NE(m_Pass, nullptr);
        // The free WaterWave functions have no pass argument and reach the pass through this
        // global, so it must be the pass the tests inspect.
        ASSERT_EQ(g_WaterWavePass, m_Pass);
        SetKnownCamera(CameraTable_GetCamera(9));
    }
    // One main step with the given number of real frames elapsed. The delta must be stored before
    // the tasks run, as the ripples scale their growth by it.
    void Frame(float realFrames = 1.0f) {
        FrameTimer_Get()->m_DeltaFrames = realFrames;
        m_Tasks.RunMain();
    }
    CompositorManager* m_Manager = nullptr;
    WaterWavePass* m_Pass = nullptr;
};

TEST_F(WaterWaveTest, SlotsFillInOrderRefuseAFourthAndReuseAFinishedOne) {
    EXPECT_EQ(m_Pass->GetRipple(0).free, 1);
    EXPECT_EQ(m_Pass->GetRipple(0).startSpeed, 0.03f);
    // Three ripples fill the three slots in order. Only the second has an end phase low enough to
    // finish within two frames.
    for (float endPhase : {10.0f, 0.025f, 10.0f})
        EXPECT_EQ(WaterWave_Add(0, 0, 0, endPhase, 0.02f, 0.004f, 3, 0.05f), 0);
    for (int32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(m_Pass->GetRipple(slot).free, 0) << slot;
    EXPECT_EQ(WaterWave_Build(1, 2, 3, 0.5f, 0.01f, 0.001f, 1, 0.04f), -1) << "all busy";
    // Slot 2 still has the position of its own ripple, so the refused call has not overwritten
    // anything.
    EXPECT_EQ(m_Pass->GetRipple(2).worldX, 0.0f) << "nothing queued";
    Frame();
    Frame();  // slot 1 reaches 0.044 >= 0.025
    const WaterWaveRipple& finished = m_Pass->GetRipple(1);
    EXPECT_EQ(finished.free, 1);
    EXPECT_EQ(finished.phase, 0.0f);
    EXPECT_EQ(finished.depth, 1.0f);
    EXPECT_EQ(finished.speed, 0.02f) << "back to its start speed";
    // Slot 1 is the only free one, so the new ripple must land there. All its values differ from
    // the old ones, which would expose any field left over from the finished ripple.
    WaterWaveBuild(1, 2, 3, 0.5f, 0.01f, 0.001f, 1.5f, 0.04f);
    const WaterWaveRipple& reused = m_Pass->GetRipple(1);
    EXPECT_EQ(reused.free, 0);
    EXPECT_EQ(reused.worldX, 1.0f);
    EXPECT_EQ(reused.worldY, 2.0f);
    EXPECT_EQ(reused.worldZ, 3.0f);
    EXPECT_EQ(reused.endPhase, 0.5f);
    EXPECT_EQ(reused.startSpeed, 0.01f);
    EXPECT_EQ(reused.speed, 0.01f) << "a new ripple starts at its own start speed";
    EXPECT_EQ(reused.acceleration, 0.001f);
    EXPECT_EQ(reused.paramA, 1.5f);
    EXPECT_EQ(reused.paramB, 0.04f);
}

TEST_F(WaterWaveTest, PhaseGrowsInRealTimeAndFreezesWhilePausedOrDisabled) {
    GameSpeed = 0.25f;  // real time ignores the game speed
    WaterWave_Add(0, 0, 0, 10.0f, 0.02f, 0.004f, 3, 0.05f);
    const WaterWaveRipple& r = m_Pass->GetRipple(0);
    Frame();
    // The phase advances by the speed as it was before the frame, and only then does the speed
    // grow: phase 0.02 with speed 0.024 afterwards, then 0.044 with speed 0.028.
    EXPECT_FLOAT_EQ(r.phase, 0.02f);
    EXPECT_FLOAT_EQ(r.speed, 0.024f);
    Frame();
    EXPECT_FLOAT_EQ(r.phase, 0.044f);
    // A double frame is one larger step, not two small ones: the phase gains 2 * 0.028 and the
    // speed 2 * 0.004. Two single frames would have added 0.028 + 0.032.
    Frame(2.0f);
    EXPECT_FLOAT_EQ(r.phase, 0.044f + 2.0f * 0.028f);
    EXPECT_FLOAT_EQ(r.speed, 0.036f);

    const float phase = r.phase, speed = r.speed;
    KaCamera* camera = CameraTable_GetCamera(9);
    for (uint16_t level : {1, 3}) {
        g_CPauseMgr.SetLevel(level);
        // The camera is moved sideways so that a new projection would shift the centre. A screenX
        // still at 160 shows that the projection is skipped along with the growth.
        camera->SetPositionXYZ(5.0f, 0.0f, 10.0f);
        Frame();
        EXPECT_EQ(r.phase, phase) << "paused at " << level;
        EXPECT_EQ(r.speed, speed);
        EXPECT_FLOAT_EQ(r.screenX, 160.0f) << "the position stays too";
    }
    g_CPauseMgr.Init();
    camera->SetPositionXYZ(0.0f, 0.0f, 10.0f);

    m_Manager->FindTechnique(4)->SetEnabled(0);
    Frame();
    EXPECT_EQ(r.phase, phase) << "not while the technique is off";
    m_Manager->FindTechnique(4)->SetEnabled(1);
    Frame();
    // Growth resumes with the stored speed, and the frames spent paused or disabled are not made
    // up: 0.1 + 0.036 = 0.136.
    EXPECT_FLOAT_EQ(r.phase, phase + speed);
}

TEST_F(WaterWaveTest, ARippleAddedWhileDisabledWaitsInItsSlot) {
    m_Manager->DisableAll();
    // Adding takes a slot even while the technique is off. The ripple then holds it with phase 0
    // until the technique is enabled and starts as if just added.
    EXPECT_EQ(WaterWave_Add(0, 0, 0, 0.5f, 0.02f, 0.004f, 3, 0.05f), 0);
    for (int32_t frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(m_Pass->GetRipple(0).phase, 0.0f);
    EXPECT_EQ(m_Pass->GetRipple(0).free, 0);
    m_Manager->FindTechnique(4)->SetEnabled(1);
    Frame();
    EXPECT_FLOAT_EQ(m_Pass->GetRipple(0).phase, 0.02f);
}

TEST_F(WaterWaveTest, CentresAreProjectedWithTheGameCameraEvenBehindIt) {
    struct Case {
        float x, y, z;
        float screenX, screenY, depth;
    };
    // Depth of a point at distance d: far (d - near) / (d (far - near)).
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 160.0f, 120.0f, 0.909f},
        {2.5f, 2.5f, 0.0f, 190.0f, 90.0f, 0.909f},
        {-2.5f, 0.0f, -10.0f, 145.0f, 120.0f, 101.0f * 19.0f / 2000.0f},
        {2.5f, 2.5f, 20.0f, 130.0f, 150.0f, 1.111f},  // behind the camera: mirrored, not culled
    };
    for (const Case& c : cases) {
        // The slow start and the distant end phase keep the ripple alive for the frame that is
        // measured.
        ASSERT_EQ(WaterWave_Add(c.x, c.y, c.z, 100.0f, 0.001f, 0.0f, 1, 0.02f), 0);
        Frame();
        const WaterWaveRipple& r = m_Pass->GetRipple(0);
        EXPECT_NEAR(r.screenX, c.screenX, 1e-3) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(r.screenY, c.screenY, 1e-3) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(r.depth, c.depth, 1e-3) << c.x << " " << c.y << " " << c.z;
        // The first data constant is slot 0's phase, and 1000 is past the end phase of 100.
        // Freeing the slot matters because each case reads slot 0, and a fourth ripple would be
        // refused if the first three stayed.
        CompositorSetConstant(4, "Data[0]", 1000.0);  // ends it at the next frame
        Frame();
        ASSERT_EQ(r.free, 1);
    }
}

TEST_F(WaterWaveTest, TheDataConstantsAreBoundToTheirSlotFields) {
    for (int32_t k = 0; k < kWaterWaveDataConstants; ++k) {
        const std::string name = "Data[" + std::to_string(k) + "]";
        CompositorSetConstant(4, name.c_str(), 100.0 + k);
        // Seven constants per slot, in the order of the array below. Data[9] is slot 9 / 7 = 1,
        // field 9 % 7 = 2, so 109 must appear in the second ripple's screenX.
        const WaterWaveRipple& r = m_Pass->GetRipple(k / 7);
        const float fields[7] = {r.phase, r.endPhase, r.screenX, r.screenY, r.depth, r.paramA, r.paramB};
        EXPECT_EQ(fields[k % 7], 100.0f + static_cast<float>(k)) << name;
    }
    EXPECT_EQ(m_Pass->GetRipple(0).speed, 0.03f) << "speed has no constant";
    EXPECT_EQ(WaterWave_GetScreen().width, 320.0f);
    EXPECT_EQ(WaterWave_GetScreen().height, 240.0f);
}

// A draw copies each constant's value to the location its name is registered to now, also after
// the names were looked up for an earlier draw.
TEST_F(WaterWaveTest, DrawsCopyTheValuesToWhereTheirNamesAreRegistered) {
    ASSERT_EQ(WaterWave_Add(0, 0, 0, 0.5f, 0.02f, 0.004f, 3, 0.05f), 0);
    // This first draw looks the names up while they still have their original registration. The
    // draws after it then show that a lookup made earlier does not hold on to an old location.
    m_Tasks.RunDraw();
    float width = -1.0f, endPhase = -1.0f, moved = -1.0f;
    m_Pass->RegisterPixelConstant("ScreenWidth", &width);
    m_Pass->RegisterPixelConstant("Data[1]", &endPhase);
    m_Tasks.RunDraw();
    EXPECT_EQ(width, 320.0f);
    EXPECT_EQ(endPhase, 0.5f);
    m_Pass->RegisterPixelConstant("Data[1]", &moved);
    // Cleared after the name has moved on, so a copy to the old location would show as 0.5.
    endPhase = -1.0f;
    m_Tasks.RunDraw();
    EXPECT_EQ(moved, 0.5f);
    EXPECT_EQ(endPhase, -1.0f) << "no longer registered";
    // Moving a name changes only where its value is copied to; the ripple and the screen size keep
    // their own values.
    EXPECT_EQ(m_Pass->GetRipple(0).endPhase, 0.5f);
    EXPECT_EQ(WaterWave_GetScreen().width, 320.0f);
}

TEST_F(WaterWaveTest, WithoutThePassAddingDoesNothingAndAnswersZero) {
    // The pass goes with its technique, so m_Pass must not be used from here on.
    m_Manager->RemoveTechnique(4);
    EXPECT_EQ(g_WaterWavePass, nullptr);
    // Zero is also the answer for a ripple that was queued, so a caller cannot tell the two apart;
    // -1 is the answer when the slots are full.
    EXPECT_EQ(WaterWave_Add(0, 0, 0, 0.5f, 0.02f, 0.004f, 3, 0.05f), 0);
    EXPECT_EQ(WaterWave_Build(0, 0, 0, 0.5f, 0.02f, 0.004f, 3, 0.05f), 0);
}

}  // namespace
}  // namespace compositortest
