#include "scenegfx/post/ka_post_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>

#include "post_gl_fixture.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/post/ka_post_pass.h"
#include "scenegfx/post/ka_post_shader.h"
#include "support/framework/print_capture.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_projection.h"

namespace {

using posttest::Channel;
using posttest::PostGlTest;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The pixel shader register a record's slot feeds.
float PixelConstant(IDirect3DDevice9* device, const KaPostShader* record, int32_t slot) {
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    EXPECT_EQ(record->pixelConstants->GetConstantDesc(record->pixelHandles[slot], &desc, &count), D3D_OK);
    float value[4] = {};
    device->GetPixelShaderConstantF(desc.RegisterIndex, value, 1);
    return value[0];
}

constexpr float kNearGauss[8] = {1.0f / 3, 1.0f / 3, 0, 0, 0, 0, 0, 0};

using PostDepth = PostGlTest;

// With near 2 (or 0.5) the element (3, 2) gives the depth buffer's value; the element that is
// -1 for perspective matrices would give -p22 - 1/s instead.
TEST_F(PostDepth, TheDepthConversionMatchesTheProjectedDepthWithNearNotOne) {
    for (float zNear : {2.0f, 0.5f}) {
        SetProjectionNear(zNear);
        for (float s : {2.5f, 3.0f, 10.0f, 60.0f}) {
            EXPECT_NEAR(KaPostDepthOfDistance(s, 1.0f), xwProjectDepth(-s), 1e-5f) << s;
            const float* p = xwGetProjection()->m;
            EXPECT_NEAR(KaPostDepthOfDistance(s, 5.0f), -p[10] + 5.0f * p[14] / s, 1e-5f) << s;
            EXPECT_GT(std::fabs(KaPostDepthOfDistance(s, 1.0f) - (-p[10] - 1.0f / s)), 1e-3f) << s;
        }
    }
}

TEST(PostFocusRange, EncodesTheLowDepthAndTheRangeScale) {
    float out[4];
    KaPostEncodeFocusRange(0.75f, 0.25f, out);  // ordered first
    EXPECT_FLOAT_EQ(out[0], 64.0f / 255);       // q = 16384: high byte 64, low 0
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 2.0f / 16);
    EXPECT_FLOAT_EQ(out[3], 2.0f / 255);
    // A narrow range is widened to 1/16 around its middle.
    KaPostEncodeFocusRange(0.5f, 0.51f, out);
    EXPECT_NEAR(out[2], 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(out[0], float(int32_t((0.505f - 1.0f / 32) * 65536) >> 8) / 255);
    // An empty range at the edge stays inside 0..1.
    KaPostEncodeFocusRange(0.0f, 0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[2], 1.0f, 1e-3f);
}

using DepthOfField = PostGlTest;

TEST_F(DepthOfField, RemakesItsTargetsWhenTheFrameSizeChanges) {
    const uint32_t kind = KaTextureKind(KA_KIND_RENDER_TARGET);
    auto* small = new KaTextureSurface(640, 480, kind, nullptr, 0);
    auto* large = new KaTextureSurface(800, 600, kind, nullptr, 0);
    testsupport::PrintCapture capture;
    ASSERT_EQ(KaMakeDofTargets(small), 1);
    EXPECT_EQ(kapost::SurfaceWidth(KaGetDofTarget(2)->GetColourSurface()), 320);
    EXPECT_EQ(kapost::SurfaceWidth(KaGetDofDepthTexture()), 640);
    ASSERT_EQ(KaMakeDofTargets(large), 1);
    ASSERT_EQ(KaMakeDofTargets(large), 1);
    EXPECT_EQ(Count(capture.Text(), "Remake Dof Texture!!"), 1u);
    for (int32_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(kapost::SurfaceWidth(KaGetDofTarget(slot)->GetColourSurface()), 400) << slot;
        EXPECT_EQ(kapost::SurfaceHeight(KaGetDofTarget(slot)->GetResolveSurface()), 300) << slot;
    }
    EXPECT_EQ(kapost::SurfaceHeight(KaGetDofDepthTexture()), 600);
    KaReleaseDofTargets();
    EXPECT_EQ(KaGetDofTarget(0), nullptr);
    small->Release();
    large->Release();
}

TEST_F(DepthOfField, FailuresPrintTheirMessages) {
    KaDofParameters p{};
    {
        testsupport::PrintCapture capture;
        KaDrawDof(&p);
        const std::string text = capture.Text();
        const size_t first = text.find("KaFBOGetCurrent() failed.");
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(text.find("Dof draw failed!!", first), std::string::npos);
    }
    {
        // A frame whose colour surface has no texture cannot have targets made for it.
        auto* empty = new KaTextureSurface(64, 64, KaTextureKind(KA_KIND_EXTERNAL), nullptr, 0);
        KaFBOFrameBuffer broken(empty, nullptr, 0, nullptr);
        broken.Bind();
        testsupport::PrintCapture capture;
        KaDrawDof(&p);
        EXPECT_NE(capture.Text().find("Can't create Dof Texture."), std::string::npos);
        EXPECT_NE(capture.Text().find("Dof draw failed!!"), std::string::npos);
        broken.Unbind();
        empty->Release();
    }
}

// Stripes everywhere; the top half at a depth inside the focus range, the bottom half at the
// far plane. The far half comes out blurred, the near half sharp, whatever the near distance
// (the passes' quads lie on the near plane).
TEST_F(DepthOfField, BlursTheFarHalfAndKeepsTheFocusedHalfSharp) {
    LoadOurShaders();
    struct Case {
        float zNear, focused;
        KaDofParameters p;
    };
    const Case cases[] = {{0.5f, 3.0f, {0, 2.5f, 2.8f, 5.0f, 10.0f, {}}},
                          {10.0f, 30.0f, {0, 25.0f, 28.0f, 50.0f, 100.0f, {}}}};
    ASSERT_NE(MakeDepthFrame(), nullptr);
    for (Case c : cases) {
        SCOPED_TRACE(c.zNear);
        SetProjectionNear(c.zNear);
        Fill(0, 0, kSize, kSize, 0xFF000000);
        for (int32_t x = 0; x < int32_t(kSize); x += 8) Fill(x, 0, x + 4, kSize, 0xFFFFFFFF);
        FillDepth(0, 0, kSize, kSize, 1.0f);
        FillDepth(0, 0, kSize, kSize / 2, KaPostDepthOfDistance(c.focused, 1.0f));
        KaEnv env(4);
        std::copy(kNearGauss, kNearGauss + 8, c.p.gaussFactors);
        ASSERT_EQ(KaAddDofEntry(&env, &c.p), 1);
        EXPECT_EQ(KaDrawDofEntry(env.GetEntry(0), &env, 1), 0);
        EXPECT_EQ(KaDrawDofEntry(env.GetEntry(0), &env, 0), 1);
        EXPECT_EQ(KaFBOGetCurrent(), m_Frame);
        const std::vector<D3DCOLOR> pixels = FramePixels();
        auto contrast = [&](int32_t y) {
            int lo = 255, hi = 0;
            for (int32_t x = 0; x < 16; ++x) {
                lo = std::min(lo, Channel(At(pixels, x, y), 1));
                hi = std::max(hi, Channel(At(pixels, x, y), 1));
            }
            return hi - lo;
        };
        EXPECT_GE(contrast(10), 250);          // focused: sharp
        EXPECT_LE(contrast(kSize - 10), 200);  // far: the stripes run together
        EXPECT_NEAR(Channel(At(pixels, 1, 10), 1), 255, 2);
        EXPECT_NEAR(Channel(At(pixels, 5, 10), 1), 0, 2);
    }
}

TEST_F(DepthOfField, ANearStartAtTheFocusStartGivesAnEndlessRate) {
    LoadOurShaders();
    SetProjectionNear(0.5f);
    ASSERT_NE(MakeDepthFrame(), nullptr);
    KaDofParameters p{0, 3.0f, 3.0f, 5.0f, 10.0f, {}};
    std::copy(kNearGauss, kNearGauss + 8, p.gaussFactors);
    KaDrawDof(&p);
    const KaPostShader* dof = KaGetPostShader(20);
    EXPECT_EQ(PixelConstant(m_Device, dof, 4), 1.0e24f);
    EXPECT_NEAR(PixelConstant(m_Device, dof, 5),
                1.0f / (KaPostDepthOfDistance(10.0f, 1.0f) - KaPostDepthOfDistance(5.0f, 1.0f)), 1e-2f);
    EXPECT_NEAR(PixelConstant(m_Device, dof, 2), KaPostDepthOfDistance(3.0f, 1.0f), 1e-6f);
}

using Aura = PostGlTest;

// A near square in the upper left on a grey scene: it and its rim take the aura colour, the rest
// and the mirrored place below stay grey. The compose is depth-tested on the near plane, in front
// of everything.
TEST_F(Aura, TintsTheNearObjectAndAlternatesItsAccumulationSlots) {
    LoadOurShaders();
    SetProjectionNear(1.0f);
    ASSERT_NE(MakeDepthFrame(), nullptr);
    Fill(0, 0, kSize, kSize, 0xFF808080);
    FillDepth(0, 0, kSize, kSize, 1.0f);
    FillDepth(12, 8, 28, 24, 0.2f);
    KaAuraParameters p{20.0f, 1.0f, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f}, {}};
    std::copy(kNearGauss, kNearGauss + 8, p.gaussFactors);
    KaEnv env(4);
    ASSERT_EQ(KaAddAuraEntry(&env, &p), 1);
    EXPECT_EQ(KaGetAuraNextSlot(), 4);
    EXPECT_EQ(KaDrawAuraEntry(env.GetEntry(0), &env, 0), 1);
    EXPECT_EQ(KaGetAuraNextSlot(), 5);
    std::vector<D3DCOLOR> pixels = FramePixels();
    const D3DCOLOR centre = At(pixels, 20, 16);
    EXPECT_GT(Channel(centre, 2), 0xA0);
    EXPECT_LT(Channel(centre, 1), 0x60);
    EXPECT_EQ(At(pixels, 20, 48) & 0xFFFFFF, 0x808080u);  // mirrored below: untouched
    EXPECT_EQ(At(pixels, 56, 56) & 0xFFFFFF, 0x808080u);

    // Next frame: nothing near, only the previous frame's glow composed.
    Fill(0, 0, kSize, kSize, 0xFF808080);
    FillDepth(0, 0, kSize, kSize, 1.0f);
    KaAuraParameters old = p;
    old.rateCurrent = 0.0f;
    old.rateOld = 1.0f;
    KaDrawAura(&old);
    EXPECT_EQ(KaGetAuraNextSlot(), 4);
    pixels = FramePixels();
    EXPECT_GT(Channel(At(pixels, 20, 16), 2), 0xE0);  // the remembered glow, the mask gone
    EXPECT_LT(Channel(At(pixels, 20, 16), 1), 0x20);
    EXPECT_EQ(At(pixels, 20, 48) & 0xFFFFFF, 0x808080u);

    // A third frame with neither: the glow of frame two's empty mask is all there is.
    Fill(0, 0, kSize, kSize, 0xFF808080);
    KaDrawAura(&old);
    EXPECT_EQ(At(FramePixels(), 20, 16) & 0xFFFFFF, 0x808080u);
}

// The same with the near plane at 10: the passes' quads are not clipped away.
TEST_F(Aura, TintsTheNearObjectWithTheNearPlaneAtTen) {
    LoadOurShaders();
    SetProjectionNear(10.0f);
    ASSERT_NE(MakeDepthFrame(), nullptr);
    Fill(0, 0, kSize, kSize, 0xFF808080);
    FillDepth(0, 0, kSize, kSize, 1.0f);
    FillDepth(12, 8, 28, 24, KaPostDepthOfDistance(12.0f, 1.0f));
    // The border converts with the depth scale 5: 80 lands between the square and the far plane.
    KaAuraParameters p{80.0f, 1.0f, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f}, {}};
    std::copy(kNearGauss, kNearGauss + 8, p.gaussFactors);
    KaDrawAura(&p);
    const std::vector<D3DCOLOR> pixels = FramePixels();
    const D3DCOLOR centre = At(pixels, 20, 16);
    EXPECT_GT(Channel(centre, 2), 0xA0);
    EXPECT_LT(Channel(centre, 1), 0x60);
    EXPECT_EQ(At(pixels, 20, 48) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(At(pixels, 56, 56) & 0xFFFFFF, 0x808080u);
}

TEST_F(Aura, WithoutADepthSurfaceItFails) {
    LoadOurShaders();
    ASSERT_NE(MakeFrame(), nullptr);
    KaAuraParameters p{};
    testsupport::PrintCapture capture;
    KaDrawAura(&p);
    EXPECT_NE(capture.Text().find("Aura draw failed!!"), std::string::npos);
    EXPECT_EQ(KaGetAuraTarget(1), nullptr);
}

TEST_F(Aura, EnvironmentEntriesGoThroughTheEnvironment) {
    KaEnv env(4);
    KaAuraParameters aura{};
    KaDofParameters dof{};
    EXPECT_EQ(env.AddAura(&aura), 1);
    EXPECT_EQ(env.AddDepthOfField(&dof), 1);
    EXPECT_EQ(env.GetEntry(0)->GetCallback(), &KaDrawAuraEntry);
    EXPECT_EQ(env.GetEntry(1)->GetCallback(), &KaDrawDofEntry);
    EXPECT_EQ(env.GetEntry(1)->GetGroup(), 8);
    EXPECT_EQ(env.GetEntry(1)->GetSubgroup(), 1);
    EXPECT_EQ(env.AddAura(nullptr), 0);
}

}  // namespace
