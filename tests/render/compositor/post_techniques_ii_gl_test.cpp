// Anti-aliasing, depth of field, depth view and volume light on the GL device: what each chain
// makes of a flat image, an aliased edge, a depth ramp and a fed beam.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "compositor_gl_rig.h"
#include "light_bank_fixture.h"
#include "post_technique_state.h"
#include "render/compositor/depth_of_field_technique.h"
#include "render/compositor/smaa_technique.h"
#include "render/compositor/volume_light_technique.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/system/ka_system.h"

namespace compositortest {
namespace {

class PostTechniquesIIGl : public CompositorGlTest {
protected:
    std::vector<const char*> ShaderFiles() const override {
        return {"PostProcessing.vs", "PostProcessing.ps", "DOFSelect.ps", "DOFCompose.vs", "DOFCompose.ps",
                "Depth.ps",          "SMAA.vs",           "SMAA.ps",      "VLDrawLight.ps", "VolumeLight.ps",
                "VLCompose.ps"};
    }
    std::vector<int32_t> CameraChannels() const override {
        return {11, 26, 27, 28, 29, 39, 40, 41, 42, 58, 63, 64, 65};
    }
    void SetUp() override {
        ResetPostTechniqueState();
        DepthOfField_ResetParamsForTest();
        CompositorGlTest::SetUp();
    }
    void TearDown() override {
        CompositorGlTest::TearDown();
        DepthOfField_ResetParamsForTest();
        FrameTimer_Term();
    }
    void RunPostFrame(std::initializer_list<int32_t> flushed) {
        RunFrame(flushed);
        KaEndFrame();
    }
    static int Grey(D3DCOLOR colour) { return ToRgb(colour).g; }
};

constexpr D3DCOLOR kIIDark = 0xFF202020u;
constexpr D3DCOLOR kIILight = 0xFFE0E0E0u;

TEST_F(PostTechniquesIIGl, DepthViewMapsNearToBlackAndFarToWhite) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(14), nullptr);
    const RECT nearHalf{0, 0, 160, 240}, band{160, 0, 240, 240}, farPart{240, 0, 320, 240};
    Fill(11, D3DCLEAR_ZBUFFER, 0, 0.0f, &nearHalf);
    Fill(11, D3DCLEAR_ZBUFFER, 0, 0.97f, &band);
    Fill(11, D3DCLEAR_ZBUFFER, 0, 1.0f, &farPart);
    RunPostFrame({58});
    const std::vector<D3DCOLOR> pixels = Pixels(58);
    EXPECT_TRUE(NearRgb(Pixel(pixels, 80, 120), {0, 0, 0}, 2)) << std::hex << Pixel(pixels, 80, 120);
    EXPECT_TRUE(NearRgb(Pixel(pixels, 280, 120), {255, 255, 255}, 2)) << std::hex << Pixel(pixels, 280, 120);
    const int expected = int(std::pow(0.97, 64.0) * 255.0 + 0.5);
    EXPECT_NEAR(Grey(Pixel(pixels, 200, 120)), expected, 4) << "depth 0.97 to the power 64";

    CompositorSetConstant(14, "Exponent", 1.0);
    RunPostFrame({58});
    EXPECT_NEAR(Grey(Pixel(Pixels(58), 200, 120)), int(0.97 * 255.0 + 0.5), 3) << "a persisting exponent";
}

// Depth 0.5 (distance about 2 with near 1 and far 101) lies in the focus range 1..5, depth 1.0
// beyond the far-blur distance 6.
TEST_F(PostTechniquesIIGl, DepthOfFieldKeepsTheFocusBandSharpAndBlursBeyondIt) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(10), nullptr);
    SetKnownCamera(CameraTable_GetCamera(9));
    DepthOfFiledSetParam(0.01f, 1.0f, 5.0f, 6.0f, 0.3f);
    FillBands(11);
    const RECT top{0, 0, 320, 120}, bottom{0, 120, 320, 240};
    Fill(11, D3DCLEAR_ZBUFFER, 0, 0.5f, &top);
    Fill(11, D3DCLEAR_ZBUFFER, 0, 1.0f, &bottom);
    RunPostFrame({26, 27, 28, 29});
    const std::vector<D3DCOLOR> pixels = Pixels(29);
    int sharpChanged = 0, blurred = 0;
    for (int band = 1; band < 8; ++band)
        for (int dx : {-2, -1, 1, 2}) {
            const int x = band * 40 + dx;
            const Rgb own = BandColour(x / 40);
            if (!NearRgb(Pixel(pixels, x, 60), own, 2)) {
                ++sharpChanged;
                ADD_FAILURE() << "sharp " << x << " " << std::hex << Pixel(pixels, x, 60);
            }
            if (!NearRgb(Pixel(pixels, x, 180), own, 6)) ++blurred;
        }
    EXPECT_EQ(sharpChanged, 0) << "the focus band keeps its edges";
    EXPECT_GT(blurred, 14) << "the far part mixes across the band edges";
    for (int band = 0; band < 8; ++band)
        EXPECT_TRUE(NearRgb(Pixel(pixels, band * 40 + 20, 180), BandColour(band), 3))
            << "band centre " << band << " got " << std::hex << Pixel(pixels, band * 40 + 20, 180);
}

TEST_F(PostTechniquesIIGl, SmaaLeavesAFlatImageAndSoftensAnAliasedEdge) {
    if (IsSkipped()) return;
    CompositionTechnique* smaa = Use(5);
    ASSERT_NE(smaa, nullptr);
    const auto* technique = dynamic_cast<SMAATechnique*>(smaa);
    ASSERT_NE(technique->GetAreaTexture(), nullptr);
    ASSERT_NE(technique->GetSearchTexture(), nullptr);
    Fill(11, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF608040u, 1.0f);
    RunPostFrame({63, 64, 65});
    const std::vector<D3DCOLOR> flat = Pixels(65);
    int changed = 0;
    for (size_t i = 0; i < flat.size(); i += 7)
        if (!NearRgb(flat[i], {0x60, 0x80, 0x40}, 1)) ++changed;
    EXPECT_EQ(changed, 0) << "a flat image stays as it is";
    const KaAttr* attr = RenderChannel_GetEnv(63)->GetAttr();
    ASSERT_NE(attr, nullptr);
    EXPECT_NE(attr->flags0 & KA_ATTR_POST_AA, 0u);

    // Dark left of x = 100 + y / 4, light right of it: steps of four rows.
    Fill(11, D3DCLEAR_TARGET, kIILight, 1.0f);
    for (int y = 0; y < 240; ++y) {
        const RECT row{0, y, 100 + y / 4, y + 1};
        Fill(11, D3DCLEAR_TARGET, kIIDark, 1.0f, &row);
    }
    RunPostFrame({63, 64, 65});
    const std::vector<D3DCOLOR> pixels = Pixels(65);
    int intermediate = 0, farChanged = 0;
    for (int y = 8; y < 232; ++y) {
        const int edge = 100 + y / 4;
        for (int x = edge - 2; x <= edge + 1; ++x) {
            const int g = Grey(Pixel(pixels, x, y));
            if (g > 0x30 && g < 0xD0) ++intermediate;
        }
        if (!NearRgb(Pixel(pixels, edge - 10, y), {0x20, 0x20, 0x20}, 1)) ++farChanged;
        if (!NearRgb(Pixel(pixels, edge + 10, y), {0xE0, 0xE0, 0xE0}, 1)) ++farChanged;
    }
    EXPECT_GT(intermediate, 100) << "intermediate colours along the edge";
    EXPECT_EQ(farChanged, 0) << "away from the edge nothing changes";
    // Pixels without an edge carry no blend weight at all, alpha included (the neighbourhood pass
    // reads a right neighbour's weight from alpha).
    const std::vector<D3DCOLOR> weights = Pixels(64);
    int weighted = 0, stray = 0;
    for (int y = 8; y < 232; ++y) {
        const int edge = 100 + y / 4;
        for (int x : {edge - 10, edge + 10, 10, 300}) stray += Pixel(weights, x, y) != 0 ? 1 : 0;
        for (int x = edge - 2; x <= edge + 1; ++x) weighted += Pixel(weights, x, y) != 0 ? 1 : 0;
    }
    EXPECT_EQ(stray, 0) << "weights away from the edge";
    EXPECT_GT(weighted, 100) << "weights along the edge";
}

// Local contrast adaptation in the edge target: a weak step (white to 0xBF) one pixel right of a
// strong one (0x20 to white) marks fewer edge pixels than the two steps do apart, and on its own
// it stays marked.
TEST_F(PostTechniquesIIGl, SmaaDropsAWeakEdgeBesideAStrongOne) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(5), nullptr);
    constexpr D3DCOLOR kWhite = 0xFFFFFFFFu, kWeak = 0xFFBFBFBFu;
    auto marked = [&](int y) {
        const std::vector<D3DCOLOR> edges = Pixels(63);
        int n = 0;
        for (int x = 90; x < 112; ++x) n += ToRgb(Pixel(edges, x, y)).r > 0x80 ? 1 : 0;
        return n;
    };
    auto frame = [&](const std::vector<std::pair<RECT, D3DCOLOR>>& fills, const int (&rows)[3], int* out) {
        Fill(11, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWeak, 1.0f);
        for (const auto& [rect, colour] : fills) Fill(11, D3DCLEAR_TARGET, colour, 1.0f, &rect);
        RunPostFrame({63, 64, 65});
        for (int i = 0; i < 3; ++i) out[i] = marked(rows[i]);
    };
    const int rows[3] = {20, 120, 220};
    int both[3], strongAlone[3], weakAlone[3];
    frame({{RECT{0, 0, 100, 240}, kIIDark}, {RECT{100, 0, 101, 240}, kWhite}}, rows, both);
    frame({{RECT{0, 0, 100, 240}, kIIDark}, {RECT{100, 0, 320, 240}, kWhite}}, rows, strongAlone);
    frame({{RECT{0, 0, 101, 240}, kWhite}}, rows, weakAlone);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(strongAlone[i], 0) << i;
        EXPECT_GT(weakAlone[i], 0) << "row " << rows[i] << ": a weak edge on its own stays";
        EXPECT_LT(both[i], strongAlone[i] + weakAlone[i]) << "row " << rows[i] << ": beside the strong edge it is dropped";
        EXPECT_GE(both[i], strongAlone[i]) << "row " << rows[i] << ": the strong edge stays";
    }
}

// The all-in-one edge detection (one quad into the edge target, the weights under its stencil
// marks) leaves the edges, weights and image that the three detections and the unmasked weights
// leave, bit for bit (the three-pass order: an SMAA source without the all-in-one entry). The
// scene has edges that only one detection finds: a step in blue alone (colour, not luma), a grey
// step beside it (luma; colour drops it beside the stronger blue step), a square in depth alone,
// and straight, stepped, diagonal and corner edges that several find.
TEST_F(PostTechniquesIIGl, SmaaAllInOneEdgeDetectionMatchesTheThreePasses) {
    if (IsSkipped()) return;
    constexpr D3DCOLOR kGrey = 0xFF606060u, kLighter = 0xFF868686u, kLessBlue = 0xFF868606u;
    auto greyStep = [](int y) { return 160 + y / 4; };
    auto scene = [&] {
        Fill(11, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kIILight, 1.0f);
        for (int y = 0; y < 240; ++y) {
            const RECT stairs{0, y, 60 + y / 4, y + 1}, diagonal{100 + y % 40, y, 102 + y % 40, y + 1};
            Fill(11, D3DCLEAR_TARGET, kIIDark, 1.0f, &stairs);
            Fill(11, D3DCLEAR_TARGET, 0xFF4080C0u, 1.0f, &diagonal);
            const int e = greyStep(y);
            const RECT grey{e - 10, y, e, y + 1}, lighter{e, y, e + 1, y + 1}, lessBlue{e + 1, y, 260, y + 1};
            Fill(11, D3DCLEAR_TARGET, kGrey, 1.0f, &grey);
            Fill(11, D3DCLEAR_TARGET, kLighter, 1.0f, &lighter);
            Fill(11, D3DCLEAR_TARGET, kLessBlue, 1.0f, &lessBlue);
        }
        // In front in depth only: the colour stays the background's.
        for (int y = 30; y < 110; ++y) {
            const RECT near{270 + (y - 30) / 5, y, 310, y + 1};
            Fill(11, D3DCLEAR_ZBUFFER, 0, 0.5f, &near);
        }
        const RECT square{270, 150, 310, 200}, dot{250, 220, 251, 221};
        Fill(11, D3DCLEAR_TARGET, kIIDark, 0.5f, &square);
        Fill(11, D3DCLEAR_TARGET, kIIDark, 1.0f, &dot);
    };
    struct Frame {
        std::vector<D3DCOLOR> edges, weights, image;
    };
    auto run = [&](bool allInOne) {
        testsupport::PrintCapture quiet;
        m_Manager->AddTechnique(5, -1);
        m_Manager->DisableAll();
        auto* smaa = dynamic_cast<SMAATechnique*>(m_Manager->FindTechnique(5));
        EXPECT_NE(smaa, nullptr);
        if (smaa == nullptr) return Frame{};
        smaa->SetEnabled(1);
        EXPECT_EQ(SMAA_FindAllInOneDetection(smaa) != nullptr, allInOne);
        scene();
        RunPostFrame({63, 64, 65});
        Frame frame{Pixels(63), Pixels(64), Pixels(65)};
        m_Manager->RemoveTechnique(5);
        return frame;
    };
    const Frame merged = run(true);
    std::string source = testsupport::ReadDataShader("SMAA.ps");
    const std::string declaration = "float4 SMAAEdgeDetectionPS(";
    const size_t entry = source.find(declaration);
    ASSERT_NE(entry, std::string::npos);
    source.replace(entry, declaration.size(), "float4 UnusedSMAAEdgeDetectionPS(");
    m_Dir.Write("SMAA.ps", source);
    const Frame threePass = run(false);
    ASSERT_EQ(merged.edges.size(), threePass.edges.size());
    ASSERT_EQ(merged.weights.size(), threePass.weights.size());
    ASSERT_EQ(merged.image.size(), threePass.image.size());

    // The scene has what it is meant to have, in the three-pass edges: the red of a left edge.
    auto leftEdge = [&](int x, int y) { return ToRgb(Pixel(threePass.edges, x, y)).r > 0x80; };
    int lumaOnly = 0, colourOnly = 0, depthOnly = 0;
    for (int y = 2; y < 238; ++y) {
        lumaOnly += leftEdge(greyStep(y), y) ? 1 : 0;
        colourOnly += leftEdge(greyStep(y) + 1, y) ? 1 : 0;
    }
    for (int y = 32; y < 108; ++y) depthOnly += leftEdge(270 + (y - 30) / 5, y) ? 1 : 0;
    EXPECT_GT(lumaOnly, 150) << "the grey step (luma only)";
    EXPECT_GT(colourOnly, 200) << "the blue step (colour only)";
    EXPECT_GT(depthOnly, 70) << "the square in depth only";

    int edgeDiffs = 0, weighted = 0, weightDiffs = 0, imageDiffs = 0;
    for (size_t i = 0; i < merged.edges.size(); ++i) edgeDiffs += merged.edges[i] != threePass.edges[i] ? 1 : 0;
    for (size_t i = 0; i < merged.weights.size(); ++i) {
        weighted += threePass.weights[i] != 0 ? 1 : 0;
        weightDiffs += merged.weights[i] != threePass.weights[i] ? 1 : 0;
        imageDiffs += merged.image[i] != threePass.image[i] ? 1 : 0;
    }
    EXPECT_GT(weighted, 1000) << "the scene has weighted edges";
    EXPECT_EQ(edgeDiffs, 0);
    EXPECT_EQ(weightDiffs, 0);
    EXPECT_EQ(imageDiffs, 0);
}

// The top-left corner of a dark square on light: both of its edges end there with the other going
// on, so the corner pixels take little of the light side (without corner detection they come out
// half way, about 0x7F).
TEST_F(PostTechniquesIIGl, SmaaKeepsTheCornerOfASquare) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(5), nullptr);
    Fill(11, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kIILight, 1.0f);
    const RECT square{100, 100, 320, 240};
    Fill(11, D3DCLEAR_TARGET, kIIDark, 1.0f, &square);
    RunPostFrame({63, 64, 65});
    const std::vector<D3DCOLOR> out = Pixels(65);
    for (auto [x, y] : {std::pair{100, 100}, std::pair{100, 101}}) {
        EXPECT_LT(Grey(Pixel(out, x, y)), 0x50) << x << "," << y;
        EXPECT_GE(Grey(Pixel(out, x, y)), 0x20) << x << "," << y;
    }
    EXPECT_EQ(Grey(Pixel(out, 98, 100)), 0xE0) << "the light side stays";
    EXPECT_EQ(Grey(Pixel(out, 110, 110)), 0x20) << "inside the square nothing changes";
}

// Two 45-degree staircases of one-pixel stairs under a dark band: rising to the right on the left
// (dark left of x = 150 - (y - 60)), falling to the right on the right (dark from x = 170 + (y - 60)
// on); both bend into the band's long horizontal edge at row 60. Along the diagonals the
// silhouette is the line through the stairs' edge midpoints, so every stair pixel, the top ones
// at the bend included, takes 1/8 of the dark pixel above it; the top ones give the band nothing.
// Without the diagonal search the top stairs belong to the horizontal run and come out about half
// way (the run's long slope from the crossing edge). Stairs must be found pixel for pixel, so the
// edge target must mark a straight edge in one row.
TEST_F(PostTechniquesIIGl, SmaaBlendsADiagonalStaircaseUpToItsBend) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(5), nullptr);
    Fill(11, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kIILight, 1.0f);
    const RECT band{0, 0, 320, 60};
    Fill(11, D3DCLEAR_TARGET, kIIDark, 1.0f, &band);
    for (int y = 60; y < 200; ++y) {
        const RECT left{0, y, 150 - (y - 60), y + 1}, right{170 + (y - 60), y, 320, y + 1};
        Fill(11, D3DCLEAR_TARGET, kIIDark, 1.0f, &left);
        Fill(11, D3DCLEAR_TARGET, kIIDark, 1.0f, &right);
    }
    RunPostFrame({63, 64, 65});
    const std::vector<D3DCOLOR> out = Pixels(65), weights = Pixels(64), edges = Pixels(63);
    // Each pass reads its own texel: the band's edge marks row 60 only.
    EXPECT_GT(ToRgb(Pixel(edges, 160, 60)).g, 0x80) << std::hex << Pixel(edges, 160, 60);
    EXPECT_LT(ToRgb(Pixel(edges, 160, 61)).g, 0x80) << std::hex << Pixel(edges, 160, 61);
    constexpr int kEighthBlended = 0xE0 - (0xE0 - 0x20) / 8;  // a light stair pixel, 1/8 dark
    for (auto [x, y] : {std::pair{150, 60}, std::pair{169, 60}}) {
        EXPECT_NEAR(Grey(Pixel(out, x, y)), kEighthBlended, 3) << "top stair at " << x;
        const D3DCOLOR w = Pixel(weights, x, y);
        EXPECT_NEAR(int((w >> 16) & 0xFF), 32, 2) << "share taken from above at " << x << ": " << std::hex << w;
        EXPECT_EQ((w >> 8) & 0xFF, 0u) << "share given to the band at " << x << ": " << std::hex << w;
        EXPECT_EQ(Grey(Pixel(out, x, y - 1)), 0x20) << "the band above the bend stays at " << x;
    }
    for (int y = 70; y < 190; y += 7) {
        const int rising = 150 - (y - 60), falling = 169 + (y - 60);
        EXPECT_NEAR(Grey(Pixel(out, rising, y)), kEighthBlended, 3) << "rising stair, row " << y;
        EXPECT_NEAR(Grey(Pixel(out, falling, y)), kEighthBlended, 3) << "falling stair, row " << y;
        EXPECT_EQ(Grey(Pixel(out, rising + 5, y)), 0xE0) << "light side, row " << y;
        EXPECT_EQ(Grey(Pixel(out, rising - 5, y)), 0x20) << "dark side, row " << y;
    }
}

TEST_F(PostTechniquesIIGl, VolumeLightAddsAFedBeamInFrontOfTheSourceOnly) {
    if (IsSkipped()) return;
    ASSERT_NE(Use(12), nullptr);
    FillBands(11);
    {
        testsupport::PrintCapture quiet;  // bank 12 is not loaded: the light is drawn untextured
        RunPostFrame({39, 40, 41, 42});
    }
    ExpectBands(Pixels(42), "no beam", 1);

    // The light image gets a white spot at the source; player 1's beam points right.
    VolumeLight_SetPlayerPoint(0, 0.25f, 0.5f);
    VolumeLight_SetPlayerDirection(0, 1.0f, 0.0f);
    VolumeLight_SetPlayerLength(0, 150.0f);
    RunFrame({39});
    const RECT spot{36, 56, 44, 64};
    Fill(39, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, &spot);
    for (int32_t channel : {40, 41, 42}) RenderChannel_Flush(channel);
    KaEndFrame();
    std::vector<D3DCOLOR> pixels = Pixels(42);
    auto brighter = [&](int x, int y) {
        const Rgb got = ToRgb(Pixel(pixels, x, y)), own = BandColour(x / 40);
        return got.r + got.g + got.b > own.r + own.g + own.b + 30;
    };
    for (int x : {100, 140, 180}) EXPECT_TRUE(brighter(x, 120)) << "in front at " << x;
    for (int x : {20, 60}) EXPECT_FALSE(brighter(x, 120)) << "behind the source at " << x;
    EXPECT_FALSE(brighter(260, 120)) << "beyond the radius";
    EXPECT_TRUE(brighter(140, 20)) << "no angle limit at 0";

    // With a maximum angle of 0.2 radians only a narrow cone is lit.
    CompositorSetConstant(12, "gSpotLightMaxAngle", 0.2);
    RunFrame({39});
    Fill(39, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, &spot);
    for (int32_t channel : {40, 41, 42}) RenderChannel_Flush(channel);
    KaEndFrame();
    pixels = Pixels(42);
    EXPECT_TRUE(brighter(140, 120)) << "on the axis";
    EXPECT_TRUE(NearRgb(Pixel(pixels, 140, 20), BandColour(3), 1)) << "outside the cone";

    // Switched off: the radius is 0 again whatever is fed.
    VolumeLight_SetPlayerOn(0, 0);
    VolumeLight_SetPlayerLength(0, 150.0f);
    RunFrame({39});
    Fill(39, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, &spot);
    for (int32_t channel : {40, 41, 42}) RenderChannel_Flush(channel);
    KaEndFrame();
    ExpectBands(Pixels(42), "beam switched off", 1);
}

// The light image shows the banked texture's colour in a spot around each source, black elsewhere.
TEST_F(PostTechniquesIIGl, VolumeLightDrawsTheBankedTextureAtTheSource) {
    if (IsSkipped()) return;
    {
        testsupport::PrintCapture quiet;  // the file server exists already
        m_Folder = std::make_unique<testsupport::BankFolder>();
    }
    LoadVolumeLightBank(*m_Folder, true, 0x60);
    ASSERT_NE(LightModelUnit(), nullptr);
    ASSERT_NE(Use(12), nullptr);
    FillBands(11);
    VolumeLight_SetPlayerPoint(0, 0.25f, 0.5f);
    VolumeLight_SetPlayerPoint(1, 0.75f, 0.5f);
    RunPostFrame({39});
    const std::vector<D3DCOLOR> pixels = Pixels(39);
    ASSERT_FALSE(pixels.empty());
    const int width = 160;  // the half-size light image
    for (int x : {40, 120})
        EXPECT_TRUE(NearRgb(Pixel(pixels, x, 60, width), {0x60, 0x60, 0x60}, 3)) << std::hex << Pixel(pixels, x, 60, width);
    for (int x : {5, 80, 155})
        EXPECT_TRUE(NearRgb(Pixel(pixels, x, 60, width), {0, 0, 0}, 1)) << x << " " << std::hex << Pixel(pixels, x, 60, width);
}

}  // namespace
}  // namespace compositortest
