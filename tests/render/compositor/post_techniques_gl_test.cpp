// The HDR, material-glare, scar-emission, weapon-compose and water-wave passes on the GL device:
// adaptation and its restart, the luminance chain, glare and scar composition by depth, the
// weapon layer and the ripple displacement.
#include <array>
#include <cmath>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "compositor_gl_rig.h"
#include "post_technique_state.h"
#include "render/compositor/compositor_query.h"
#include "render/compositor/compositor_script.h"
#include "render/compositor/hdr_technique.h"
#include "render/compositor/material_glare_technique.h"
#include "render/compositor/scar_weapon_techniques.h"
#include "render/compositor/water_wave_technique.h"
#include "scenegfx/system/ka_system.h"

namespace compositortest {
namespace {

using Rgba = std::array<float, 4>;

constexpr int32_t kHdrChannels[] = {43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};

class PostTechniquesGl : public CompositorGlTest {
protected:
    std::vector<const char*> ShaderFiles() const override {
        return {"PostProcessing.vs", "PostProcessing.ps", "MGDepthFilter.ps", "MGDownSampling.ps",
                "MGBlurV.ps",        "MGBlurH.ps",        "MGCompose.ps",     "SEFilter.ps",
                "SECompose.ps",      "WeaponCompose.ps",  "WaterWave.ps",     "Border.ps",
                "SoftParticles.ps"};
    }
    std::vector<int32_t> CameraChannels() const override {
        std::vector<int32_t> channels{11, 13, 14, 15, 16, 30, 55, 56};
        for (int32_t channel = 17; channel <= 25; ++channel) channels.push_back(channel);
        for (int32_t channel : kHdrChannels) channels.push_back(channel);
        return channels;
    }

    void SetUp() override {
        ResetPostTechniqueState();
        CompositorGlTest::SetUp();
    }
    void TearDown() override {
        CompositorGlTest::TearDown();
        FrameTimer_Term();
    }
    // The float target of an HDR channel, decoded.
    std::vector<Rgba> HalfPixels(int32_t channel) {
        IDirect3DSurface9* level = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(channel, 0));
        if (level == nullptr) return {};
        EXPECT_EQ(level->Desc().Format, D3DFMT_A16B16G16R16F) << channel;
        std::vector<Rgba> pixels = ReadHalfTexels(level);
        level->Release();
        return pixels;
    }
    Rgba Texel(int32_t channel, size_t at = 0) {
        const std::vector<Rgba> pixels = HalfPixels(channel);
        return at < pixels.size() ? pixels[at] : Rgba{NAN, NAN, NAN, NAN};
    }
    // A compositor frame, then the end of the layer's frame, which frees its frame memory.
    void RunPostFrame(std::initializer_list<int32_t> flushed) {
        RunFrame(flushed);
        KaEndFrame();
    }
    void RunHdrFrame() { RunPostFrame({43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54}); }
    uint32_t DrawCalls() const {
        return m_Device->CallCount(d3d9::Call::DrawPrimitive) +
               m_Device->CallCount(d3d9::Call::DrawIndexedPrimitive) +
               m_Device->CallCount(d3d9::Call::DrawPrimitiveUP);
    }
};

constexpr float kAdaptationClearRed = 127.0f / 255.0f;

void ExpectClearValue(const Rgba& texel, const char* what) {
    EXPECT_NEAR(texel[0], kAdaptationClearRed, 2e-3) << what;
    EXPECT_NEAR(texel[1], 63.0f / 255.0f, 2e-3) << what;
    EXPECT_NEAR(texel[2], 0.0f, 1e-3) << what;
    EXPECT_NEAR(texel[3], 1.0f, 1e-3) << what;
}

TEST_F(PostTechniquesGl, HdrSwitchingOnClearsBothAdaptationTargetsAndRebindsTheEarlierFrameBuffer) {
    if (IsSkipped()) return;
    CompositionTechnique* hdr = Use(0);
    ASSERT_NE(hdr, nullptr);
    ExpectClearValue(Texel(49), "49 after the first switch");
    ExpectClearValue(Texel(50), "50 after the first switch");

    Fill(49, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f);
    Fill(50, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f);
    KaFBOFrameBuffer* earlier = RenderChannel_GetFrameBuffer(10);
    ASSERT_EQ(earlier->Bind(), 1);
    hdr->SetEnabled(1);  // already on
    EXPECT_EQ(KaFBOGetCurrent(), earlier);
    earlier->Unbind();
    ExpectClearValue(Texel(49), "49 switched on again");
    ExpectClearValue(Texel(50), "50 switched on again");

    Fill(50, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f);
    hdr->SetEnabled(0);
    EXPECT_EQ(hdr->IsEnabled(), 0);
    EXPECT_NEAR(Texel(50)[2], 1.0f, 1e-3) << "switching off keeps the content";
}

// Each step runs with the passes it does not look at switched off.
TEST_F(PostTechniquesGl, HdrAConstantGreyAdaptsFromTheClearValueToAStableOutput) {
    if (IsSkipped()) return;
    CompositionTechnique* hdr = Use(0);
    ASSERT_NE(hdr, nullptr);
    auto onlyPasses = [&](std::initializer_list<int32_t> on) {
        for (int32_t i = 0; i < hdr->GetPassCount(); ++i) hdr->GetPass(i)->SetEnabled(false);
        for (int32_t i : on) hdr->GetPass(i)->SetEnabled(true);
    };
    Fill(11, D3DCLEAR_TARGET, 0xFF202020u, 1.0f);
    const float grey = 32.0f / 255.0f;
    const float rate = 1.0f - std::exp(-1.0f / 3.0f);
    onlyPasses({1, 2, 3, 4, 5, 6, 7});
    RunHdrFrame();
    // The chain holds log(1e-4 + L) down to one texel.
    const float logLum = std::log(1e-4f + grey);
    for (int32_t channel : {44, 45, 46, 47, 48}) {
        const std::vector<Rgba> texels = HalfPixels(channel);
        ASSERT_FALSE(texels.empty()) << channel;
        for (const Rgba& texel : texels) ASSERT_NEAR(texel[0], logLum, 0.01f) << channel;
    }
    const float firstAdapted = kAdaptationClearRed + (grey - kAdaptationClearRed) * rate;
    EXPECT_NEAR(Texel(49)[0], firstAdapted, 0.004f) << "from the clear value";
    EXPECT_NEAR(Texel(50)[0], Texel(49)[0], 1e-6) << "kept for the next frame";
    for (int32_t frame = 0; frame < 40; ++frame) RunHdrFrame();
    EXPECT_NEAR(Texel(49)[0], grey, 0.003f);

    // Below the bright threshold nothing blooms.
    // (A flushed channel without entries is cleared: only the running passes' channels flush.)
    onlyPasses({0, 8, 9, 10});
    RunPostFrame({43, 51, 52, 53});
    for (int32_t channel : {43, 51, 52, 53}) EXPECT_NEAR(Texel(channel, 100)[0], 0.0f, 1e-3) << channel;

    // The final pass: exposure 0.27 over the adapted grey, the same frame after frame (the bloom
    // channel holds what the bloom passes left: black).
    onlyPasses({1, 2, 3, 4, 5, 6, 7, 11});
    Fill(53, D3DCLEAR_TARGET, 0xFF000000u, 1.0f);
    const std::initializer_list<int32_t> toneMapped = {44, 45, 46, 47, 48, 49, 50, 54};
    RunPostFrame(toneMapped);
    const std::vector<Rgba> before = HalfPixels(54);
    RunPostFrame(toneMapped);
    const std::vector<Rgba> after = HalfPixels(54);
    ASSERT_EQ(after.size(), size_t(kCompositorGlWidth) * kCompositorGlHeight);
    for (size_t at : {size_t(0), after.size() / 2 + 17, after.size() - 1}) {
        EXPECT_NEAR(after[at][0], before[at][0], 1e-3) << at;
        EXPECT_NEAR(after[at][0], 0.27f, 0.01f) << at;
        EXPECT_NEAR(after[at][2], 0.27f, 0.01f) << at;
    }

    // Off and on again: the first frame starts from the clear value once more.
    hdr->SetEnabled(0);
    hdr->SetEnabled(1);
    RunHdrFrame();
    EXPECT_NEAR(Texel(49)[0], firstAdapted, 0.004f);
}

// All twelve passes in one frame: the last ones draw too.
TEST_F(PostTechniquesGl, HdrTwelvePassesInOneFrameAllDraw) {
    if (IsSkipped()) return;
    CompositionTechnique* hdr = Use(0);
    ASSERT_NE(hdr, nullptr);
    ASSERT_EQ(hdr->GetPassCount(), 12);
    Fill(11, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f);
    RunHdrFrame();
    // White blooms grey; a pass that did not draw leaves the bluish clear colour.
    for (int32_t channel : {43, 51, 52, 53, 54}) {
        const Rgba texel = Texel(channel, 100);
        EXPECT_GT(texel[0], 0.01f) << channel;
        EXPECT_NEAR(texel[0], texel[2], 0.02f) << channel;
    }
}

TEST_F(PostTechniquesGl, HdrSizesComeFromTheTexturesAndOverwriteANamedValue) {
    if (IsSkipped()) return;
    CompositionTechnique* hdr = Use(0);
    ASSERT_NE(hdr, nullptr);
    CompositorSetConstant(0, "g_size_x", 5.0);
    auto* bright = dynamic_cast<BrightPassPass*>(hdr->GetPass(0));
    ASSERT_NE(bright, nullptr);
    EXPECT_EQ(bright->sizeX, 5.0f);
    m_Tasks.RunMain();
    struct Row {
        int32_t index;
        float sizeX, sizeY;
    };
    // Channel 11, the input image (11), then each source one step up the chain.
    const Row rows[] = {{0, 1 / 320.0f, 1 / 240.0f},  {1, 1 / 320.0f, 1 / 240.0f},
                        {2, 1 / 256.0f, 1 / 256.0f},  {3, 1 / 64.0f, 1 / 64.0f},
                        {4, 1 / 16.0f, 1 / 16.0f},    {5, 1 / 4.0f, 1 / 4.0f},
                        {8, 1 / 1024.0f, 1 / 1024.0f}};
    for (const Row& row : rows) {
        auto* pass = dynamic_cast<HDRSizedPass*>(hdr->GetPass(row.index));
        ASSERT_NE(pass, nullptr) << row.index;
        EXPECT_EQ(pass->sizeX, row.sizeX) << row.index;
        EXPECT_EQ(pass->sizeY, row.sizeY) << row.index;
    }
    EXPECT_EQ(dynamic_cast<BloomPass*>(hdr->GetPass(9))->size, 1 / 256.0f);
    EXPECT_EQ(dynamic_cast<BloomPass*>(hdr->GetPass(10))->size, 1 / 256.0f);
}

TEST_F(PostTechniquesGl, MaterialGlareLeavesAnEmptyLayerAloneAndGlowsAroundAVisibleSquare) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(2), nullptr);
    FillBands(11);
    Fill(11, D3DCLEAR_ZBUFFER, 0, 0.5f);
    Fill(15, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f);
    RunPostFrame({19, 20, 21, 22, 23});
    ExpectBands(Pixels(23), "nothing glares");

    const RECT front{140, 100, 180, 140}, behind{20, 100, 60, 140};
    Fill(15, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 0.2f, &front);
    Fill(15, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 0.8f, &behind);
    RunPostFrame({19, 20, 21, 22, 23});
    const std::vector<D3DCOLOR> filtered = Pixels(19);
    EXPECT_TRUE(NearRgb(Pixel(filtered, 160, 120), Rgb{255, 255, 255})) << "kept in front of the scene";
    EXPECT_TRUE(NearRgb(Pixel(filtered, 40, 120), Rgb{0, 0, 0})) << "dropped behind it";
    const std::vector<D3DCOLOR> pixels = Pixels(23);
    EXPECT_TRUE(NearRgb(Pixel(pixels, 30, 120), BandColour(0))) << "hidden glare: " << std::hex << Pixel(pixels, 30, 120);
    struct Probe {
        int x, y;
        bool brighter;
        const char* what;
    };
    const Probe probes[] = {
        {160, 120, true, "inside"},
        {186, 120, true, "just outside: the glow"},
        {100, 120, false, "beyond the glow"},
        {300, 20, false, "far away"},
    };
    for (const Probe& p : probes) {
        const Rgb in = BandColour(p.x / 40), out = ToRgb(Pixel(pixels, p.x, p.y));
        const int gain = (out.r - in.r) + (out.g - in.g) + (out.b - in.b);
        if (p.brighter)
            EXPECT_GT(gain, 9) << p.what;
        else
            EXPECT_LE(std::abs(gain), 3) << p.what;
    }
}

TEST_F(PostTechniquesGl, ScarComposeAddsTheEmissionWithTheFactorsWhereTheSceneDoesNotHideIt) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(1), nullptr);
    Fill(11, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020u, 0.5f);
    Fill(14, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f);
    RunPostFrame({17, 18});
    EXPECT_TRUE(NearRgb(Pixel(Pixels(18), 160, 120), Rgb{32, 32, 32})) << "nothing drawn: the scene";

    const RECT front{140, 100, 180, 140}, behind{20, 100, 60, 140};
    Fill(14, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080u, 0.2f, &front);
    Fill(14, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080u, 0.8f, &behind);
    RunPostFrame({17, 18});
    std::vector<D3DCOLOR> pixels = Pixels(18);
    // 32 + 128 x (0.98, 0.38, 0).
    EXPECT_TRUE(NearRgb(Pixel(pixels, 160, 120), Rgb{157, 81, 32})) << std::hex << Pixel(pixels, 160, 120);
    EXPECT_TRUE(NearRgb(Pixel(pixels, 40, 120), Rgb{32, 32, 32})) << "hidden";
    EXPECT_TRUE(NearRgb(Pixel(pixels, 300, 20), Rgb{32, 32, 32})) << "outside";

    CompositorSetConstant(1, "BFactor", 1.0);
    RunPostFrame({17, 18});
    pixels = Pixels(18);
    EXPECT_TRUE(NearRgb(Pixel(pixels, 160, 120), Rgb{157, 81, 160})) << std::hex << Pixel(pixels, 160, 120);
}

TEST_F(PostTechniquesGl, WeaponComposeLaysItsLayerOverTheInput) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(3), nullptr);
    FillBands(11);
    Fill(16, D3DCLEAR_TARGET, 0x00000000u, 1.0f);
    const RECT weapon{200, 160, 280, 220};
    Fill(16, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, &weapon);
    RunPostFrame({24});
    const std::vector<D3DCOLOR> pixels = Pixels(24);
    EXPECT_TRUE(NearRgb(Pixel(pixels, 240, 190), Rgb{255, 0, 0})) << std::hex << Pixel(pixels, 240, 190);
    for (int band : {0, 3, 7})
        EXPECT_TRUE(NearRgb(Pixel(pixels, band * 40 + 20, 60), BandColour(band))) << "band " << band;
}

// While it lives, the flush takes channel 11 as the final channel and no anti-aliasing input, so
// the images go on to no later channel and the flushes draw into the pass targets only; the scar,
// glare and weapon layers clear to the frame's clear colour, black, as the game sets it.
struct SceneOnlyCompositor {
    SceneOnlyCompositor() {
        Compositor_SetChannelQuery([](CompositorChannels* out) {
            *out = {kCompositionDefaultInputChannel, -1};
            return true;
        });
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        KaSetClearColorRGBA(black);
    }
    ~SceneOnlyCompositor() { Compositor_SetChannelQuery(nullptr); }
    SceneOnlyCompositor(const SceneOnlyCompositor&) = delete;
    SceneOnlyCompositor& operator=(const SceneOnlyCompositor&) = delete;
};

// A technique whose layer was flushed with nothing in it (water wave: with every slot free)
// would give back its input: its passes draw nothing and the last one's target takes a copy of
// the input. A layer that is not known to be empty this frame keeps the passes drawing.
TEST_F(PostTechniquesGl, AnIdleTechniqueCopiesItsInputInsteadOfDrawingItsPasses) {
    if (IsSkipped()) return;
    struct Case {
        int32_t type;
        int32_t layer;  // -1: none
        std::vector<int32_t> passes;
    };
    const SceneOnlyCompositor sceneOnly;
    const Case cases[] = {
        {1, 14, {17, 18}}, {2, 15, {19, 20, 21, 22, 23}}, {3, 16, {24}}, {4, -1, {25}}, {9, 13, {30}},
        {11, 55, {56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_NE(Use(c.type), nullptr);
        FillBands(11);
        Fill(11, D3DCLEAR_ZBUFFER, 0, 0.5f);
        const int32_t output = c.passes.back();
        Fill(output, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f);
        RunFrame({});
        if (c.layer >= 0) RenderChannel_Flush(c.layer);
        m_Device->ResetCallCounts();
        for (int32_t pass : c.passes) RenderChannel_Flush(pass);
        KaEndFrame();
        EXPECT_EQ(DrawCalls(), 0u) << "idle passes draw nothing";
        EXPECT_EQ(m_Device->CallCount(d3d9::Call::StretchRect), 1u) << "one copy into the last target";
        ExpectBands(Pixels(output), "the copy of the input", 0);

        if (c.layer < 0) continue;
        // The next frame does not flush the layer: nothing says it is empty.
        RunFrame({});
        m_Device->ResetCallCounts();
        for (int32_t pass : c.passes) RenderChannel_Flush(pass);
        KaEndFrame();
        EXPECT_GE(DrawCalls(), c.passes.size()) << "every pass draws";
        EXPECT_EQ(m_Device->CallCount(d3d9::Call::StretchRect), 0u);
    }
}

// Weapon compose and water wave, both idle: the weapon target takes a copy of the float scene,
// the water-wave target names that copy's texture instead of copying it again. When the copy is
// about to change while the water-wave image is still to be read, the water-wave target first
// takes a copy of its own.
TEST_F(PostTechniquesGl, AnIdleTechniqueBehindAnotherSharesItsImageUntilThatImageChanges) {
    if (IsSkipped()) return;
    const SceneOnlyCompositor sceneOnly;
    ASSERT_NE(Use(3), nullptr);
    auto addWaterWave = [&] {
        testsupport::PrintCapture quiet;
        m_Manager->AddTechnique(4, -1);
        m_Manager->FindTechnique(4)->SetEnabled(1);
        m_Manager->FindTechnique(4)->MakeTargets();
    };
    addWaterWave();
    FillBands(11);
    Fill(24, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f);
    Fill(25, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f);
    RunFrame({});
    RenderChannel_Flush(16);
    m_Device->ResetCallCounts();
    RenderChannel_Flush(24);
    RenderChannel_Flush(25);
    EXPECT_EQ(DrawCalls(), 0u) << "idle passes draw nothing";
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::StretchRect), 1u) << "the float scene is copied once";
    ExpectBands(Pixels(24), "the weapon target's copy", 0);
    ExpectBands(Pixels(25), "the water-wave target's share", 0);

    Fill(11, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f);
    m_Device->ResetCallCounts();
    RenderChannel_Flush(24);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::StretchRect), 2u) << "the share's own copy, then the new scene";
    EXPECT_TRUE(NearRgb(Pixel(Pixels(24), 20, 20), Rgb{0, 0, 255})) << std::hex << Pixel(Pixels(24), 20, 20);
    ExpectBands(Pixels(25), "the water-wave target after its source changed", 0);
    KaEndFrame();

    // Released targets end their shares: the next frame shows the new scene through both again.
    m_Manager->RemoveTechnique(4);
    addWaterWave();
    RunFrame({});
    RenderChannel_Flush(16);
    RenderChannel_Flush(24);
    RenderChannel_Flush(25);
    EXPECT_TRUE(NearRgb(Pixel(Pixels(25), 20, 20), Rgb{0, 0, 255})) << std::hex << Pixel(Pixels(25), 20, 20);
    KaEndFrame();
}

TEST_F(PostTechniquesGl, WaterWaveCopiesWithoutRipplesAndDisplacesAroundTheProjectedCentre) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(4), nullptr);
    FillBands(11);
    Fill(11, D3DCLEAR_ZBUFFER, 0, 1.0f);
    RunPostFrame({25});
    ExpectBands(Pixels(25), "no busy slot", 2);

    // The centre projects onto (160, 120); the ring has radius 0.1 screen heights (24 pixels) and
    // half a width of 36 pixels.
    SetKnownCamera(CameraTable_GetCamera(9));
    ASSERT_EQ(WaterWave_Add(0.0f, 0.0f, 0.0f, 10.0f, 0.1f, 0.0f, 3.0f, 0.05f), 0);
    RunPostFrame({25});
    ASSERT_NEAR(g_WaterWavePass->GetRipple(0).screenX, 160.0f, 1e-3);
    const std::vector<D3DCOLOR> pixels = Pixels(25);
    int displaced = 0;
    for (int x = 100; x < 220; ++x) {
        const D3DCOLOR got = Pixel(pixels, x, 120);
        if (!NearRgb(got, BandColour(x / 40), 2)) ++displaced;
    }
    EXPECT_GT(displaced, 4) << "band edges move near the ring";
    for (auto [x, y] : {std::pair{20, 20}, {300, 20}, {20, 220}, {300, 220}, {60, 120}, {260, 120}})
        EXPECT_TRUE(NearRgb(Pixel(pixels, x, y), BandColour(x / 40), 2))
            << x << " " << y << " far from the ring";
}

}  // namespace
}  // namespace compositortest
