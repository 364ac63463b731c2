/*
 * Checks the bloom filter from its plain arithmetic up to the pixels it leaves in a frame. The GL
 * tests install a frame buffer just long enough to construct a filter, queue settings into a small
 * environment, draw entry 0 and read the frame back. The filter sizes its targets from the frame
 * buffer installed at construction, so that order matters. Queue copies the settings into a
 * record, and the later draw works from that record.
 */
#include "scenegfx/post/ka_bloom_filter.h"

#include <gtest/gtest.h>

#include "post_gl_fixture.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/post/ka_post_filter.h"
#include "scenegfx/post/ka_post_pass.h"
#include "scenegfx/system/ka_system.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/report_recorder.h"
#include "xw/prim/xw_prim.h"

namespace {

using posttest::Channel;
using posttest::PostGlTest;

TEST(BloomArithmetic, TapShiftsRoundHalvesAwayFromZeroUnlessTheScaleIsOne) {
    struct Case {
        float offset, scale, shift;
    };
    // The product is rounded only when the scale is not 1: 1.25 x 2 = 2.5 goes to 3 and -2.5 to
    // -3, while 1.2 x 2 = 2.4 goes to 2. With scale 1 the offset 1.5 passes through unrounded.
    const Case cases[] = {{1.5f, 2.0f, 3.0f},  {1.5f, 1.0f, 1.5f},    {-1.5f, 1.0f, -1.5f},
                          {1.25f, 2.0f, 3.0f}, {-1.25f, 2.0f, -3.0f}, {1.2f, 2.0f, 2.0f},
                          {-0.2f, 2.0f, 0.0f}, {0.0f, 3.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(KaBloomTapShift(c.offset, c.scale), c.shift) << c.offset << " x " << c.scale;
}

TEST(BloomArithmetic, ComposeAlphaIsLimitedTo96AndTheColourKept) {
    // Alpha is the low byte of these colours: 0xC8 is 200 and drops to 0x60, which is 96, while
    // the upper three bytes stay as they are.
    EXPECT_EQ(KaBloomComposeColour(0x102030C8u), 0x10203060u);  // alpha 200
    EXPECT_EQ(KaBloomComposeColour(0xFFFFFF32u), 0xFFFFFF32u);  // alpha 50 stays
    EXPECT_EQ(KaBloomComposeColour(0xABCDEF60u), 0xABCDEF60u);
}

using Bloom = PostGlTest;

TEST_F(Bloom, TargetsAreHalfAndQuarterSizesAndFailureIsReported) {
    KaFBOFrameBuffer* targets[3] = {};
    ASSERT_EQ(bxoCreateBloomTexture(targets, 640, 480, KaTextureKind(KA_KIND_RENDER_TARGET)), 1);
    // Target 0 halves both sides, target 1 has a quarter of the width but still half the height,
    // and target 2 has a quarter of both: 640 x 480 gives 320 x 240, 160 x 240 and 160 x 120.
    const int32_t sizes[3][2] = {{320, 240}, {160, 240}, {160, 120}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(targets[i], nullptr);
        EXPECT_EQ(kapost::SurfaceWidth(targets[i]->GetColourSurface()), sizes[i][0]) << i;
        EXPECT_EQ(kapost::SurfaceHeight(targets[i]->GetColourSurface()), sizes[i][1]) << i;
        EXPECT_EQ(kapost::SurfaceHeight(targets[i]->GetResolveSurface()), sizes[i][1]) << i;
    }
    KaDestroyBloomTargets(targets);
    EXPECT_EQ(targets[0], nullptr);

    // A frame of 3 x 3 leaves the quarter targets without pixels.
    testsupport::PrintCapture capture;
    // In whole numbers 3 / 2 is 1 but 3 / 4 is 0, so the half size alone would be possible. The
    // failure still has to leave all three pointers null, so a caller never holds a partial set.
    EXPECT_EQ(bxoCreateBloomTexture(targets, 3, 3, KaTextureKind(KA_KIND_RENDER_TARGET)), 0);
    EXPECT_NE(capture.Text().find("bxoCreateBloomTexture: Cannot CreateTexture().\n"), std::string::npos);
    for (KaFBOFrameBuffer* t : targets) EXPECT_EQ(t, nullptr);
}

TEST_F(Bloom, QueueCopiesTheRecordAndItsTapsAndRefusesWithoutTargets) {
    KaEnv env(4);
    const KaBloomTap taps[2] = {{1.0f, 0.5f}, {-1.0f, 0.5f}};
    // The vertical count is 0 although a tap pointer is given, which shows below that the count
    // decides and not the pointer.
    const KaBloomSettings settings{0, 0.5f, 0xFFFFFFFFu, 2, taps, 0, taps};

    KaBloomFilterXWGL noFrame(0);  // no installed frame buffer: construction fails
    EXPECT_NE(noFrame.GetFlags() & VO_FLAG_FAILED, 0u);
    EXPECT_EQ(noFrame.Queue(&settings, 0, &env, nullptr, nullptr), 0);

    ASSERT_NE(MakeFrame(), nullptr);
    KaSetFrameBuffer(m_Frame);
    KaBloomFilterXWGL filter(0);
    // The frame buffer can be removed at once, because the filter already has its targets and the
    // Queue calls below work without an installed one.
    KaSetFrameBuffer(nullptr);
    EXPECT_EQ(KaBloomFilterListHead(), &filter);
    // New filters go in at the head of the list. The one whose construction failed is linked too,
    // so it appears as the next element here.
    EXPECT_EQ(filter.GetParameters().next, &noFrame);
    // A quarter of the 64-pixel frame width.
    EXPECT_EQ(kapost::SurfaceWidth(filter.GetParameters().targets[1]->GetColourSurface()), 16);
    EXPECT_EQ(filter.Queue(nullptr, 0, &env, nullptr, nullptr), 0);
    const float scales[2] = {2.0f, 3.0f};
    ASSERT_EQ(filter.Queue(&settings, 4, &env, nullptr, scales), 1);
    const auto* record = static_cast<const KaPostFilterRecord*>(env.GetEntry(0)->GetData());
    ASSERT_EQ(record->type, 4);
    const auto* copy = static_cast<const KaBloomParameters*>(record->parameters);
    EXPECT_EQ(copy->horizontalCount, 2);
    EXPECT_NE(copy->horizontalTaps, taps);  // frame-memory copies
    EXPECT_EQ(copy->horizontalTaps[1].offset, -1.0f);
    EXPECT_EQ(copy->verticalCount, 0);  // a count below 1 copies no taps
    EXPECT_EQ(copy->verticalTaps, nullptr);
    EXPECT_EQ(copy->composeBlendMode, 4);
    EXPECT_EQ(copy->tapScales[1], 3.0f);
    EXPECT_EQ(copy->destRect[2], 1.0f);

    testsupport::ReportRecorder reports;
    EXPECT_EQ(filter.Queue(&settings, 0, &env, 1, nullptr), 1);  // the reserved switch
    EXPECT_TRUE(reports.Has(3, 119));
}

// A white square in the middle of a black frame: the bloom spreads light around it and leaves the
// far corners dark, the same above and below (so the image is not flipped on the way).
TEST_F(Bloom, BrightensAroundABrightSquare) {
    LoadOurShaders();
    ASSERT_NE(MakeFrame(), nullptr);
    KaSetFrameBuffer(m_Frame);
    KaBloomFilterXWGL filter(0);
    KaSetFrameBuffer(nullptr);
    m_Frame->Bind();
    Fill(0, 0, kSize, kSize, 0xFF000000);
    Fill(24, 16, 40, 32, 0xFFFFFFFF);  // upper middle square
    // The second numbers add up to 1 (0.4 + 3 x 0.2), and the offsets reach to both sides of the
    // centre.
    const KaBloomTap taps[4] = {{0.0f, 0.4f}, {2.0f, 0.2f}, {-2.0f, 0.2f}, {4.0f, 0.2f}};
    const KaBloomSettings settings{0, 0.5f, 0xFFFFFF60u, 4, taps, 4, taps};
    KaEnv env(4);
    ASSERT_EQ(filter.Queue(&settings, 4, &env, nullptr, nullptr), 1);
    // Read before the draw, so that the dark pixel beside the square proves the light found there
    // afterwards came from the filter.
    const std::vector<D3DCOLOR> before = FramePixels();
    EXPECT_EQ(KaDrawPostFilterEntry(env.GetEntry(0), &env, 0), 1);
    // The passes draw into the filter's own targets, so the caller's frame buffer has to be bound
    // again at the end.
    EXPECT_EQ(KaFBOGetCurrent(), m_Frame);
    const std::vector<D3DCOLOR> after = FramePixels();
    EXPECT_EQ(Channel(At(before, 22, 24), 1), 0);
    // The square covers x 24 to 39 and y 16 to 31, so the three samples lie two or three pixels
    // outside its edges. In a flipped image the light would centre on y 40 and leave row 14 dark.
    EXPECT_GT(Channel(At(after, 22, 24), 1), 8);  // left of the square
    EXPECT_GT(Channel(At(after, 32, 14), 1), 8);  // just above it
    EXPECT_GT(Channel(At(after, 32, 34), 1), 8);  // just below it
    EXPECT_EQ(Channel(At(after, 2, 2), 1), 0);
    EXPECT_EQ(Channel(At(after, 60, 60), 1), 0);
    EXPECT_EQ(Channel(At(after, 32, 56), 1), 0);  // far below: the light stayed at the top
    EXPECT_EQ(At(after, 32, 24) & 0xFFFFFF, 0xFFFFFFu);
}

// The additive compose leaves the primitives' normal blending as it found it: a half-alpha red
// square drawn after it mixes with the grey below instead of adding to it.
TEST_F(Bloom, APrimitiveAfterTheComposeBlendsAsBeforeIt) {
    LoadOurShaders();
    ASSERT_NE(MakeFrame(), nullptr);
    KaSetFrameBuffer(m_Frame);
    KaBloomFilterXWGL filter(0);
    KaSetFrameBuffer(nullptr);
    m_Frame->Bind();
    Fill(0, 0, kSize, kSize, 0xFF000000);
    const KaBloomSettings settings{0, 0.5f, 0xFFFFFF60u, 0, nullptr, 0, nullptr};
    KaEnv env(4);
    xwPrimSetAlphaBlend(1);
    ASSERT_EQ(filter.Queue(&settings, 4, &env, nullptr, nullptr), 1);
    EXPECT_EQ(KaDrawPostFilterEntry(env.GetEntry(0), &env, 0), 1);
    // The blend style set before the draw must still be in force after it; the drawn square below
    // then proves it on the device as well.
    EXPECT_EQ(xwPrimGetBlendState().style, 1);

    Fill(0, 0, kSize, kSize, 0xFF808080);
    struct V {
        float x, y;
        uint32_t colour;
    };
    // Red with alpha 0x80 in the low byte, the same byte order as the compose colour.
    const uint32_t halfRed = 0xFF000080u;
    const V quad[4] = {{8, 8, halfRed}, {24, 8, halfRed}, {8, 24, halfRed}, {24, 24, halfRed}};
    xwPrimSetDepthEnable(0);
    xwPrimBegin(kXwPrimModeColor, 1);
    xwPrimDraw(1, quad, 4, 0.0f);
    xwPrimEnd();
    const D3DCOLOR c = At(FramePixels(), 16, 16);
    // Normal blending gives red 255 / 2 + 128 / 2, about 192 or 0xC0, and green 0 + 128 / 2 = 64
    // or 0x40. An additive leftover would keep green at 128.
    EXPECT_NEAR(Channel(c, 2), 0xC0, 3) << "red: half of 255 over half of 128";
    EXPECT_NEAR(Channel(c, 1), 0x40, 3) << "green: half of the grey, not all of it";
}

TEST_F(Bloom, WithoutTapsTheQuarterTargetsAreNotDrawn) {
    LoadOurShaders();
    ASSERT_NE(MakeFrame(), nullptr);
    KaSetFrameBuffer(m_Frame);
    KaBloomFilterXWGL filter(0);
    KaSetFrameBuffer(nullptr);
    KaFBOFrameBuffer* last = filter.GetParameters().targets[2];
    last->Bind();
    // Target 2 is 16 x 16 for this frame, so the fill covers it whole.
    Fill(0, 0, 16, 16, 0xFF0000FF);  // previous content of target 2: blue
    m_Frame->Bind();
    Fill(0, 0, kSize, kSize, 0xFF000000);
    const KaBloomSettings settings{0, 0.5f, 0xFFFFFF60u, 0, nullptr, 0, nullptr};
    KaEnv env(4);
    ASSERT_EQ(filter.Queue(&settings, 4, &env, nullptr, nullptr), 1);
    KaDrawPostFilterEntry(env.GetEntry(0), &env, 0);
    // The blue survives in target 2 and is composed additively at alpha 96.
    const D3DCOLOR c = At(FramePixels(), 32, 32);
    // Blue 255 x 96 / 255 over black gives 96. Had a pass cleared or redrawn target 2 from the
    // black frame, blue would be 0.
    EXPECT_NEAR(Channel(c, 0), 96, 3);
    EXPECT_EQ(Channel(c, 2), 0);
}

}  // namespace
