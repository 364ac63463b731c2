// The movie compositor, the glare and the post effects on the GL device.
#include <cmath>

#include "render/background/sofdec_mgr.h"
#include "render/posteffect/glare_mgr.h"
#include "render/posteffect/peffect_mgr.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "support/framework/print_capture.h"
#include "support/render/fake_sofdec_player.h"
#include "support/render/post_gl_fixture.h"

namespace {

using testsupport::PostRgba;
using testsupport::ToRgba;

// Both helpers look behind the pixels: CreateQuietly turns printed shader errors into test
// failures, and LastRun exposes the state of the newest batch queued on a channel, so a test can
// check which texture or shader a pass uses.
class PostManagersGl : public testsupport::PostGlTest {
protected:
    // Creates a manager with the shaders compiling cleanly.
    template <typename F>
    void CreateQuietly(F create) {
        // The capture must exist before create runs, since shader failures are detected only from
        // the text printed meanwhile.
        testsupport::PrintCapture capture;
        create();
        EXPECT_EQ(capture.Text().find("--Error"), std::string::npos) << capture.Text();
        EXPECT_EQ(capture.Text().find("ShaderProgram: no"), std::string::npos) << capture.Text();
    }
    // Returns the first run of the channel's last entry, or null if the channel has none. The cast
    // is unchecked, so the last entry must be a primitive batch.
    const KaPrimRun* LastRun(int32_t channel) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (env->GetEntryCount() == 0) return nullptr;
        return static_cast<const KaPrimBatchHeader*>(env->GetEntry(env->GetEntryCount() - 1)->GetData())->firstRun;
    }
};

// BT.601 video range, as the compose shader converts.
PostRgba ExpectedYuv(int y, int u, int v) {
    // Luma 16 maps to black, and chroma is centred on 0.5 after division by 255. The planes 180,
    // 100, 160 used below give l = 0.749, cu = -0.108, cv = 0.127, and so about (243, 175, 135).
    const double l = 1.164 * (y - 16) / 255.0, cu = u / 255.0 - 0.5, cv = v / 255.0 - 0.5;
    // Clamps before scaling, because extreme inputs leave 0..1: luma 255 with v at 255 would put
    // red well above 1.
    auto byte = [](double x) { return int(std::lround(std::fmin(std::fmax(x, 0.0), 1.0) * 255.0)); };
    return {byte(l + 1.596 * cv), byte(l - 0.392 * cu - 0.813 * cv), byte(l + 2.017 * cu), 255};
}

TEST_F(PostManagersGl, SyntheticYuvFrameComposesToItsColourAndAHalfWayFadeHalvesIt) {
    if (IsSkipped()) return;
    // Installed before SofdecMgr_Play, so that the player opened there is the fake one that Last()
    // returns.
    SofdecPlayer_SetFactory(&testsupport::FakeSofdecPlayer::Open);
    CreateQuietly([&] { NewSofdecMgr(m_Root); });
    CSofdecMgr* manager = SofdecMgr_Get();
    ASSERT_NE(manager, nullptr);
    const int planes[3] = {180, 100, 160};
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(RenderChannel_CreateTarget(20 + i, 16, 16, 0), 1);
        // Multiplying by 0x010101 copies the byte into red, green and blue (180 becomes 0xB4B4B4),
        // so the plane value reads the same from whichever of them is sampled.
        Fill(20 + i, D3DCOLOR(0xFF000000u | uint32_t(planes[i]) * 0x010101u));
    }
    ASSERT_EQ(RenderChannel_CreateTarget(kSofdecMovieChannel, testsupport::kPostGlWidth, testsupport::kPostGlHeight, 0), 1);
    ASSERT_EQ(SofdecMgr_Play(0, 0, 0, 0, 0), 1);
    testsupport::FakeSofdecPlayer* player = testsupport::FakeSofdecPlayer::Last();
    // The fake gets the three filled targets as its decoded planes, in the Y, U, V order that
    // ExpectedYuv takes.
    for (int32_t i = 0; i < 3; ++i) player->planes[i] = RenderChannel_GetTexture(20 + i, 0);
    player->SetBusy(false);
    player->SetFrameReady(true);
    SofdecMgr_Start(0);
    manager->GetSlot().noBackdrop = 1;
    // Black also matters for the fade below: at alpha 0.5 over black the result is exactly half
    // the movie colour, with no share from the background.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // the flush clears the target to it
    RenderChannel_GetEnv(kSofdecMovieChannel)->SetClearColorOverride(1, black);

    RunFrame({kSofdecMovieChannel});
    const PostRgba expected = ExpectedYuv(planes[0], planes[1], planes[2]);
    std::vector<D3DCOLOR> pixels = Pixels(kSofdecMovieChannel);
    for (auto [x, y] : {std::pair{10, 10}, std::pair{160, 120}, std::pair{310, 230}}) {
        const PostRgba got = ToRgba(Pixel(pixels, x, y));
        EXPECT_NEAR(got.r, expected.r, 3) << x << "," << y;
        EXPECT_NEAR(got.g, expected.g, 3) << x << "," << y;
        EXPECT_NEAR(got.b, expected.b, 3) << x << "," << y;
    }

    // Fade out over two movie frames: the first update computes 0.5, the next one hands it over.
    SofdecMgr_SetFade(0, 2, 0.0f, 2.0f);
    RunFrame({kSofdecMovieChannel});
    EXPECT_EQ(manager->GetSlot().alpha, 0.5f);
    RunFrame({kSofdecMovieChannel});
    pixels = Pixels(kSofdecMovieChannel);
    const PostRgba half = ToRgba(Pixel(pixels, 160, 120));
    // Integer halves of about (243, 175, 135) are (121, 87, 67); the tolerance covers this
    // truncation as well as the shader's rounding.
    EXPECT_NEAR(half.r, expected.r / 2, 4);
    EXPECT_NEAR(half.g, expected.g / 2, 4);
    EXPECT_NEAR(half.b, expected.b / 2, 4);
    // The factory outlives this test, so it is put back for the tests that follow.
    SofdecPlayer_SetFactory(nullptr);
}

TEST_F(PostManagersGl, GlareBrightensAroundABrightSquareAndReadsThePostEffectResultWhileItIsOn) {
    if (IsSkipped()) return;
    CreateQuietly([&] {
        GlareMgr_Create(m_Root);
        GlareMgr_BindConstants();
    });
    ASSERT_NE(GlareMgr_Get(), nullptr);
    GlareMgr_On(nullptr);
    ASSERT_EQ(RenderChannel_CreateTarget(34, testsupport::kPostGlWidth, testsupport::kPostGlHeight, 0), 1);
    Fill(11, 0xFF000000u);
    // The right edge is exclusive at x = 180, so the sample at 186 lies a few pixels outside the
    // square on what was black. Any brightness there comes from the glare, while (20, 20) is far
    // enough away to stay dark.
    const RECT square{140, 100, 180, 140};
    Fill(11, 0xFFFFFFFFu, &square);
    Fill(34, 0xFF000000u);
    // The channels run in ascending order because the later passes read earlier results: the last
    // one, on 34, samples the texture of 33.
    RunFrame({31, 32, 33, 34});
    const std::vector<D3DCOLOR> pixels = Pixels(34);
    const PostRgba inside = ToRgba(Pixel(pixels, 160, 120)), near = ToRgba(Pixel(pixels, 186, 120)),
                   far = ToRgba(Pixel(pixels, 20, 20));
    EXPECT_GE(inside.g, 250);
    EXPECT_LE(far.g, 3);
    EXPECT_GT(near.g, far.g + 20) << "the glare spreads past the square's edge";
    EXPECT_LT(near.g, inside.g);

    // No post effect manager has been created yet, so the first pass must read channel 11
    // directly.
    const KaPrimRun* pass0 = LastRun(31);
    ASSERT_NE(pass0, nullptr);
    EXPECT_EQ(pass0->state.texture, RenderChannel_GetTexture(11, 0)->GetUnit());
    CreateQuietly([&] { PEffectMgr_Create(m_Root); });
    PEffectMgr_On();
    // Called directly, without running a frame: it queues new batches behind the earlier ones, so
    // the runs have to be fetched again through LastRun.
    GlareMgr_Get()->Draw();
    pass0 = LastRun(31);
    const KaPrimRun* pass3 = LastRun(34);
    ASSERT_NE(RenderChannel_GetTexture(38, 0), nullptr);
    // With post effects on, both readers of the scene must switch to channel 38: the first pass
    // and stage 0 of the last one. The last pass still takes the glare itself from channel 33.
    KaTextureUnit* result = RenderChannel_GetTexture(38, 0)->GetUnit();
    EXPECT_EQ(pass0->state.texture, result);
    EXPECT_EQ(pass3->state.stageTextures[0], result);
    EXPECT_EQ(pass3->state.texture, RenderChannel_GetTexture(33, 0)->GetUnit());
}

TEST_F(PostManagersGl, PostEffectPassesPerEffectIndexAndMonochromeGreysAColouredFrame) {
    if (IsSkipped()) return;
    CreateQuietly([&] {
        PEffectMgr_Create(m_Root);
        PEffectMgr_BindConstants();
    });
    CPEffectMgr* m = PEffectMgr_Get();
    ASSERT_NE(m, nullptr);
    const KaPostShader& solar = m->GetProgram(PEFFECT_SOLARIZATION);
    // Checked first, because two null handles would satisfy the equality below.
    EXPECT_NE(solar.pixelHandles[1], nullptr);
    EXPECT_EQ(solar.pixelHandles[0], solar.pixelHandles[1]) << "the first value lands on ThresholdG";

    // The last argument is 0, so the single frame run below must already show the full effect and
    // not a step towards it.
    PEffectMgr_FadeMonochrome(0.0f, 1.0f, 0);
    const D3DCOLOR colour = 0xFFC83250u;  // (200, 50, 80)
    Fill(11, colour);
    RunFrame({37});
    const std::vector<D3DCOLOR> pixels = Pixels(37);
    // 59.8 + 29.35 + 9.12 = 98.27, so all three components should come out near 98.
    const int grey = int(std::lround(0.299 * 200 + 0.587 * 50 + 0.114 * 80));
    for (auto [x, y] : {std::pair{10, 10}, std::pair{160, 120}, std::pair{300, 220}}) {
        const PostRgba got = ToRgba(Pixel(pixels, x, y));
        EXPECT_NEAR(got.r, grey, 3) << x << "," << y;
        EXPECT_NEAR(got.g, grey, 3) << x << "," << y;
        EXPECT_NEAR(got.b, grey, 3) << x << "," << y;
    }

    // n35 to n37 are the entries one Draw adds to those channels, and outputProgram is the program
    // whose pixel shader the last run on channel 37 must use. Effects -1 and 8 lie just outside
    // the valid 0 to 7: they must add nothing, and their -1 program skips the shader check.
    struct Case {
        int32_t effect;
        int32_t n35, n36, n37;
        int32_t outputProgram;
    } cases[] = {
        {-1, 0, 0, 0, -1}, {8, 0, 0, 0, -1}, {0, 0, 0, 1, PEFFECT_MONOCHROME}, {1, 0, 0, 1, PEFFECT_SEPIA},
        {2, 0, 0, 1, PEFFECT_SOLARIZATION}, {3, 0, 0, 1, PEFFECT_POSTERIZATION}, {4, 0, 1, 1, PEFFECT_GAUSS_V},
        {5, 1, 1, 1, PEFFECT_DOF}, {6, 0, 0, 1, PEFFECT_LAPLACIAN}, {7, 0, 0, 1, PEFFECT_RADIAL_BLUR},
    };
    PEffectMgr_On();
    for (const Case& c : cases) {
        PEffectMgr_SetEffect(c.effect);
        // Entries from earlier draws may still be queued, so only the difference across this Draw
        // is compared.
        const int32_t before[3] = {RenderChannel_GetEnv(35)->GetEntryCount(), RenderChannel_GetEnv(36)->GetEntryCount(),
                                   RenderChannel_GetEnv(37)->GetEntryCount()};
        m->Draw();
        EXPECT_EQ(RenderChannel_GetEnv(35)->GetEntryCount() - before[0], c.n35) << c.effect;
        EXPECT_EQ(RenderChannel_GetEnv(36)->GetEntryCount() - before[1], c.n36) << c.effect;
        EXPECT_EQ(RenderChannel_GetEnv(37)->GetEntryCount() - before[2], c.n37) << c.effect;
        // An effect that draws nothing leaves an older batch last on channel 37, and LastRun would
        // return that one.
        if (c.outputProgram >= 0) {
            const KaPrimRun* run = LastRun(37);
            ASSERT_NE(run, nullptr);
            EXPECT_EQ(run->shader->pixelShader, m->GetProgram(c.outputProgram).pixelShader) << c.effect;
            // Rules out a match between two null shaders, which the comparison above would accept.
            ASSERT_NE(run->shader->pixelShader, nullptr) << c.effect;
        }
    }
}

// Frames of the depth of field (its four passes through channels 35 to 37) and then monochrome:
// each frame starts afresh, so the monochrome frame greys channel 37 as it does on its own.
TEST_F(PostManagersGl, MonochromeAfterDepthOfFieldFramesStillGreysTheFrame) {
    if (IsSkipped()) return;
    CreateQuietly([&] {
        PEffectMgr_Create(m_Root);
        PEffectMgr_BindConstants();
    });
    ASSERT_NE(PEffectMgr_Get(), nullptr);
    const D3DCOLOR colour = 0xFFC83250u;  // (200, 50, 80)
    Fill(11, colour);
    PEffectMgr_On();
    PEffectMgr_SetEffect(5);
    // Many frames in a row, so that anything carried over from one frame to the next has time to
    // build up before the switch.
    for (int frame = 0; frame < 40; ++frame) RunFrame({35, 36, 37});
    PEffectMgr_SetEffect(0);
    PEffectMgr_FadeMonochrome(0.0f, 1.0f, 0);
    // Effect 0 queues its pass on channel 37 alone, so 35 and 36 need not run. The fill of channel
    // 11 from before the loop is still the source.
    RunFrame({37});
    const std::vector<D3DCOLOR> pixels = Pixels(37);
    // The same 98 as in the test of monochrome on its own; a different grey here would mean the
    // depth of field frames left something behind.
    const int grey = int(std::lround(0.299 * 200 + 0.587 * 50 + 0.114 * 80));
    for (auto [x, y] : {std::pair{10, 10}, std::pair{160, 120}, std::pair{300, 220}}) {
        const PostRgba got = ToRgba(Pixel(pixels, x, y));
        EXPECT_NEAR(got.r, grey, 3) << x << "," << y;
        EXPECT_NEAR(got.g, grey, 3) << x << "," << y;
        EXPECT_NEAR(got.b, grey, 3) << x << "," << y;
    }
}

}  // namespace
