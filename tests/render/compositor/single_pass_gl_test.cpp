// The single-pass techniques' output on the GL device: our shaders from data/fs/shader on a
// temporary "shader+" mount, the manager's targets at 320 x 240, input images made with clears.
#include "compositor_gl_rig.h"
#include "render/compositor/compositor_script.h"
#include "render/compositor/single_pass_techniques.h"

namespace compositortest {
namespace {

class SinglePassGl : public CompositorGlTest {
protected:
    std::vector<const char*> ShaderFiles() const override {
        return {"PostProcessing.vs", "Border.ps", "ColorFilter.ps", "RadialBlur.ps", "Refraction.ps", "Sepia.ps",
                "SoftParticles.ps"};
    }
    std::vector<int32_t> CameraChannels() const override { return {11, 13, 30, 55, 56, 57, 59, 60, 61, 62}; }
};

TEST_F(SinglePassGl, ColorFilterIsNeutralAtNeutralConstantsAndSaturationMovesTowardGrey) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(8), nullptr);
    FillBands(11);
    for (const char* name : {"Brightness", "Contrast", "Saturation"}) CompositorSetConstant(8, name, 0.0);
    RunFrame({57});
    ExpectBands(Pixels(57), "neutral");

    struct Case {
        double saturation;
        double spreadFactor;  // of max - min channel, relative to the input
    };
    for (const Case& c : {Case{-1.0, 0.0}, Case{-0.5, 0.5}}) {
        CompositorSetConstant(8, "Saturation", c.saturation);
        RunFrame({57});
        const std::vector<D3DCOLOR> pixels = Pixels(57);
        for (int band : {0, 3, 7}) {
            const Rgb in = BandColour(band), out = ToRgb(Pixel(pixels, band * 40 + 20, 120));
            const int inSpread = std::max({in.r, in.g, in.b}) - std::min({in.r, in.g, in.b});
            const int outSpread = std::max({out.r, out.g, out.b}) - std::min({out.r, out.g, out.b});
            EXPECT_NEAR(outSpread, inSpread * c.spreadFactor, 3.0) << c.saturation << " band " << band;
        }
    }
}

// A full-screen pass reads each pixel's own texel: after a neutral pass the edges of the input
// stay sharp and in place (half a texel off, every pass would blend and move them).
TEST_F(SinglePassGl, APassReadsEachPixelsOwnTexelSoEdgesStaySharpAndInPlace) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(8), nullptr);
    FillBands(11);
    const RECT lower{0, kCompositorGlHeight / 2, kCompositorGlWidth, kCompositorGlHeight};
    Fill(11, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, &lower);
    for (const char* name : {"Brightness", "Contrast", "Saturation"}) CompositorSetConstant(8, name, 0.0);
    RunFrame({57});
    const std::vector<D3DCOLOR> pixels = Pixels(57);
    const int above = kCompositorGlHeight / 2 - 1, below = kCompositorGlHeight / 2;
    for (int band = 1; band < 8; ++band) {
        const int edge = band * 40;
        for (auto [x, expected] : {std::pair{edge - 1, BandColour(band - 1)}, {edge, BandColour(band)}})
            EXPECT_TRUE(NearRgb(Pixel(pixels, x, above), expected, 2))
                << "x " << x << " got " << std::hex << Pixel(pixels, x, above);
        EXPECT_TRUE(NearRgb(Pixel(pixels, edge, below), Rgb{0, 0, 0}, 2))
            << "x " << edge << " below the edge got " << std::hex << Pixel(pixels, edge, below);
    }
}

TEST_F(SinglePassGl, RadialBlurWithZeroSampleDistanceCopiesItsInput) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(7), nullptr);
    FillBands(11);
    RadialBlurSetParam(0.3f, 0.6f, 0.0f, 2.2f);
    RunFrame({60});
    ExpectBands(Pixels(60), "zero distance", 2);
    RadialBlurSetParam(0.0f, 0.0f, 4.0f, 2.2f);
    RunFrame({60});
    const std::vector<D3DCOLOR> blurred = Pixels(60);
    EXPECT_FALSE(NearRgb(Pixel(blurred, 7 * 40 + 2, 220), BandColour(7), 3)) << "far from the centre it blurs";
}

TEST_F(SinglePassGl, SepiaTintsAGreyInput) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(6), nullptr);
    Fill(11, D3DCLEAR_TARGET, 0xFF808080u, 1.0f);
    RunFrame({59});
    const std::vector<D3DCOLOR> pixels = Pixels(59);
    // grey 0.502; red + 2 x 0.08, green + 0.08, blue - 0.12.
    for (auto [x, y] : {std::pair{10, 10}, {160, 120}, {310, 230}})
        EXPECT_TRUE(NearRgb(Pixel(pixels, x, y), Rgb{169, 148, 97})) << std::hex << Pixel(pixels, x, y);
    SepiaSetParam(0.12f, 0.08f, 1.0f);
    RunFrame({59});
    EXPECT_TRUE(NearRgb(Pixel(Pixels(59), 160, 120), Rgb{128, 128, 128})) << "rate 1 keeps the input";
}

TEST_F(SinglePassGl, SoftParticlesOverTheClearedLayerLeaveTheInput) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(9), nullptr);
    FillBands(11);
    Fill(13, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f);  // what an earlier frame left
    RunFrame({13, 30});
    ExpectBands(Pixels(30), "empty layer");

    // A particle drawn into the layer shows over the image (the layer is half size). The frame
    // ends as the game's do: the empty layer of the last one tells nothing about this one.
    KaEndFrame();
    RunFrame({});
    const RECT particle{40, 40, 80, 80};
    Fill(13, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, &particle);
    RunFrame({30});
    EXPECT_TRUE(NearRgb(Pixel(Pixels(30), 120, 120), Rgb{255, 255, 255})) << std::hex << Pixel(Pixels(30), 120, 120);
}

TEST_F(SinglePassGl, RefractionWithAnEmptyObjectLayerCopiesItsInput) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(13), nullptr);
    FillBands(11);
    Fill(61, D3DCLEAR_TARGET, 0x00000000u, 1.0f);
    RunFrame({62});
    ExpectBands(Pixels(62), "two inputs", 2);
    CompositorSetConstant(13, "EnableDepthWritting", 1.0);
    Fill(11, D3DCLEAR_ZBUFFER, 0, 0.5f);
    Fill(61, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f);
    RunFrame({62});
    ExpectBands(Pixels(62), "four inputs", 2);

    // An object in front with a full offset to the right shifts the image.
    Fill(61, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF8000u, 0.2f);
    RunFrame({62});
    // A shift of 0.05 x 320 = 16 pixels: x 30 shows band 1.
    EXPECT_TRUE(NearRgb(Pixel(Pixels(62), 30, 120), BandColour(1), 3)) << "refracted";
    Fill(61, D3DCLEAR_ZBUFFER, 0, 0.9f);
    RunFrame({62});
    ExpectBands(Pixels(62), "object behind the scene", 2);
}

TEST_F(SinglePassGl, BorderOutlinesOnlySilhouettesInFrontOfTheSceneDepth) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(11), nullptr);
    Fill(11, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 0.5f);
    Fill(55, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f);
    const RECT front{40, 40, 80, 80}, behind{200, 40, 240, 80};
    Fill(55, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000u, 0.2f, &front);
    Fill(55, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 0.8f, &behind);
    RunFrame({56});
    const std::vector<D3DCOLOR> pixels = Pixels(56);
    struct Probe {
        int x, y;
        Rgb expected;
        const char* what;
    };
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    const Probe probes[] = {
        {39, 60, red, "left edge"},    {81, 60, red, "right edge"}, {60, 38, red, "top edge"},
        {60, 60, blue, "inside"},      {20, 60, blue, "far"},       {199, 60, blue, "behind: no outline"},
        {241, 60, blue, "behind too"}, {220, 60, blue, "behind inside"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(NearRgb(Pixel(pixels, p.x, p.y), p.expected)) << p.what << " " << std::hex << Pixel(pixels, p.x, p.y);
}

// The mask and copy quads leave every pixel as the outline quad alone gives it: outlines of
// objects in front, none behind or where the border channel is transparent, a faint one-pixel
// line, a dot beside an object and objects at the image's edges.
TEST_F(SinglePassGl, BorderMaskedOutlineMatchesTheUnmaskedPass) {
    if (IsSkipped()) return;
    auto scene = [&] {
        FillBands(11);
        Fill(11, D3DCLEAR_ZBUFFER, 0, 0.5f);
        Fill(55, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f);
        struct Mark {
            RECT rect;
            D3DCOLOR colour;
            float depth;
        };
        const Mark marks[] = {
            {{40, 40, 80, 80}, 0xFFFF0000u, 0.2f},   {{200, 40, 240, 80}, 0xFF00FF00u, 0.8f},
            {{120, 10, 121, 230}, 0x01FFFF00u, 0.3f}, {{84, 60, 86, 62}, 0xFF00FFFFu, 0.1f},
            {{0, 150, 30, 240}, 0x80FF00FFu, 0.4f},   {{300, 0, 320, 20}, 0xFFFFFFFFu, 0.45f},
            {{150, 150, 190, 190}, 0x00FF8000u, 0.2f},
        };
        for (const Mark& m : marks) Fill(55, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, m.colour, m.depth, &m.rect);
    };
    struct Frame {
        std::vector<D3DCOLOR> outline, image;
    };
    auto run = [&](bool masked) {
        testsupport::PrintCapture quiet;
        m_Manager->AddTechnique(11, -1);
        m_Manager->DisableAll();
        CompositionTechnique* border = m_Manager->FindTechnique(11);
        EXPECT_NE(border, nullptr);
        if (border == nullptr) return Frame{};
        border->SetEnabled(1);
        const auto* pass = dynamic_cast<const BorderPass*>(border->GetPass(0));
        EXPECT_NE(pass, nullptr);
        if (pass != nullptr) {
            EXPECT_EQ(pass->GetMaskProgram().pixelShader != nullptr, masked);
        }
        scene();
        RunFrame({56});
        KaEndFrame();
        Frame frame{Pixels(56), Pixels(11)};
        m_Manager->RemoveTechnique(11);
        return frame;
    };
    const Frame masked = run(true);
    std::string source = testsupport::ReadDataShader("Border.ps");
    const size_t entry = source.find("float4 BorderMaskPS(");
    ASSERT_NE(entry, std::string::npos);
    source.replace(entry, std::string("float4 BorderMaskPS(").size(), "float4 BorderUnusedMaskPS(");
    m_Dir.Write("Border.ps", source);
    const Frame unmasked = run(false);
    ASSERT_EQ(masked.outline.size(), unmasked.outline.size());
    ASSERT_FALSE(masked.outline.empty());
    int outlined = 0, diffs = 0;
    for (size_t i = 0; i < masked.outline.size(); ++i) {
        outlined += NearRgb(unmasked.outline[i], ToRgb(unmasked.image[i]), 2) ? 0 : 1;
        diffs += masked.outline[i] != unmasked.outline[i] ? 1 : 0;
    }
    EXPECT_GT(outlined, 300) << "the scene has outlines";
    EXPECT_EQ(diffs, 0);
}

}  // namespace
}  // namespace compositortest
