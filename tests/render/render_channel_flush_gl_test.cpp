// The channel flush on the GL device: 64 x 64 back buffer, targets of the display size (the back
// buffer shows their top-left 64 x 64 texels one to one), coloured screen quads queued into the
// channels, the compositor answered by a fake channel query.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../xw/prim/xw_gl_library_fixture.h"
#include "../xw/shader/xw_shader_test_support.h"
#include "app/display_mode.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "render/channels/render_channel_shares.h"
#include "render/channels/render_channel_still.h"
#include "render/channels/render_channel_table.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"
#include "render/compositor/compositor_query.h"
#include "render/compositor/hdr_technique.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/draw/ka_model_entries.h"
#include "scenegfx/draw/ka_prim_record.h"
#include "scenegfx/light/ka_env_light_set.h"
#include "scenegfx/light/ka_light.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model_draw_entry.h"
#include "scenegfx/object/ka_forester_entry.h"
#include "scenegfx/prim/ka_debug_shapes.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/scenegfx/report_recorder.h"

namespace {

constexpr D3DCOLOR kFlushGlBackground = 0xFF000080u;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

CompositorChannels g_FakeCompositor{11, -1};
bool FakeCompositorQuery(CompositorChannels* out) {
    *out = g_FakeCompositor;
    return true;
}

class RenderChannelFlushGl : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        App_ResetDisplayModeForTest();
        App_GetDisplayModeSize(&m_Width, &m_Height);
        ASSERT_GE(m_Width, kSize);
        ASSERT_GE(m_Height, kSize);
        m_Session = std::make_unique<testsupport::LayerSession>(4, 16);
        ASSERT_TRUE(m_Session->Started());
        m_Sorter = std::make_unique<QmxQuimbelSortManager>(16);
        KaEnvSetSortManager(m_Sorter.get());
        RenderChannels_Create();
        m_Camera = new KaCamera();
        m_Camera->SetNear(0.1f);
        m_Camera->SetFar(100.0f);
        m_Screen = new KaScreen();
        m_Screen->SetRect(0.0f, 0.0f, float(m_Width), float(m_Height));
        g_FakeCompositor = {11, -1};
        RenderChannel_SetScenePaused(false);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFlushGlBackground, 1.0f, 0);
    }
    void TearDown() override {
        if (m_Session) {
            Compositor_SetChannelQuery(nullptr);
            for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
                RenderChannel_GetEnv(channel)->SetCamera(nullptr);
                RenderChannel_GetEnv(channel)->SetScreen(nullptr);
            }
            RenderChannels_Destroy();
            m_Camera->Release();
            m_Screen->Release();
            KaEnvSetSortManager(nullptr);
            m_Sorter.reset();
            m_Session.reset();
        }
        GlLibraryTest::TearDown();
    }

    // Camera, screen and a target of the display size.
    void Prepare(int32_t channel) {
        RenderChannel_GetEnv(channel)->SetCamera(m_Camera);
        RenderChannel_GetEnv(channel)->SetScreen(m_Screen);
        ASSERT_EQ(RenderChannel_CreateTarget(channel, int32_t(m_Width), int32_t(m_Height), 0), 1);
    }
    // An opaque quad over x in [left, right) of the back buffer's part of the screen.
    static void Queue(int32_t channel, uint32_t colour, float left = 0.0f, float right = float(kSize)) {
        ASSERT_NE(RenderChannel_Select(channel), nullptr);
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        const float bottom = float(kSize);
        const KaPrimVertexPC quad[4] = {{left, 0.0f, -1.0f, colour},
                                        {right, 0.0f, -1.0f, colour},
                                        {left, bottom, -1.0f, colour},
                                        {right, bottom, -1.0f, colour}};
        ASSERT_EQ(KaPrimBegin(), 1);
        KaPrimSetType(4, 0);
        KaPrimAddVerticesPC(quad, 4, 4, &identity);
        KaPrimEnd();
    }
    static void NextFrame() { KaEnvResetAllFrames(); }
    D3DCOLOR Pixel(int x, int y) { return ReadBackBuffer()[size_t(y) * kSize + size_t(x)]; }
    D3DCOLOR TargetPixel(int32_t channel, int x, int y) {
        IDirect3DSurface9* level = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(channel, 0));
        if (level == nullptr) return 0xDEADBEEFu;
        const std::vector<D3DCOLOR> pixels = ReadPixels(level);
        level->Release();
        return pixels.empty() ? 0xDEADBEEFu : pixels[size_t(y) * m_Width + size_t(x)];
    }
    void FillTarget(int32_t channel, D3DCOLOR colour) {
        KaFBOFrameBuffer* frameBuffer = RenderChannel_GetFrameBuffer(channel);
        ASSERT_EQ(frameBuffer->Bind(), 1);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        frameBuffer->Unbind();
    }

    uint32_t m_Width = 0, m_Height = 0;
    std::unique_ptr<testsupport::LayerSession> m_Session;
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
    KaCamera* m_Camera = nullptr;
    KaScreen* m_Screen = nullptr;
};

TEST_F(RenderChannelFlushGl, BackgroundReachesChannel11AndTheBackBufferOnlyWithACompositor) {
    if (IsSkipped()) return;
    Prepare(10);
    Prepare(11);
    RenderChannel_GetEnv(11)->SetClearTarget(0);
    Queue(10, kRed);
    Queue(11, kGreen, 0.0f, 32.0f);
    RenderChannel_Flush(-1);
    EXPECT_EQ(Pixel(48, 20), kFlushGlBackground) << "no compositor manager: nothing is presented";

    Compositor_SetChannelQuery(FakeCompositorQuery);
    NextFrame();
    Queue(10, kRed);
    Queue(11, kGreen, 0.0f, 32.0f);
    RenderChannel_Flush(-1);
    EXPECT_EQ(Pixel(10, 20) & 0xFFFFFF, kGreen & 0xFFFFFF) << "channel 11's own draw on top";
    EXPECT_EQ(Pixel(48, 20) & 0xFFFFFF, kRed & 0xFFFFFF) << "channel 10's image under it";

    // Channel 10 queues nothing: channel 11 starts cleared (colour 0), so the back buffer shows
    // through where channel 11 draws nothing.
    NextFrame();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kFlushGlBackground, 1.0f, 0);
    Queue(11, kGreen, 0.0f, 32.0f);
    RenderChannel_Flush(-1);
    EXPECT_EQ(Pixel(10, 20) & 0xFFFFFF, kGreen & 0xFFFFFF);
    EXPECT_EQ(Pixel(48, 20), kFlushGlBackground);
}

TEST_F(RenderChannelFlushGl, AnUnreadyChannelIsStillCopiedOverlaidAndPresented) {
    if (IsSkipped()) return;
    Compositor_SetChannelQuery(FakeCompositorQuery);
    g_FakeCompositor = {11, 11};
    Prepare(10);
    ASSERT_EQ(RenderChannel_CreateTarget(11, int32_t(m_Width), int32_t(m_Height), 0), 1);  // no camera
    Prepare(7);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // the overlay's own clear colour
    RenderChannel_GetEnv(7)->SetClearColorOverride(1, transparent);
    Queue(10, kRed);
    Queue(11, kGreen, 0.0f, 32.0f);  // queued, never drawn: channel 11 is not ready
    Queue(7, kGreen, 0.0f, 16.0f);
    RenderChannel_Flush(-1);
    EXPECT_EQ(Pixel(8, 20) & 0xFFFFFF, kGreen & 0xFFFFFF) << "channel 7 over the anti-aliasing input";
    EXPECT_EQ(Pixel(24, 20) & 0xFFFFFF, kRed & 0xFFFFFF) << "channel 11 is only channel 10's copy";
    EXPECT_EQ(Pixel(48, 20) & 0xFFFFFF, kRed & 0xFFFFFF);

    // Without the anti-aliasing technique channel 7 is not composited.
    g_FakeCompositor = {11, -1};
    NextFrame();
    Queue(10, kRed);
    Queue(11, kGreen, 0.0f, 32.0f);
    Queue(7, kGreen, 0.0f, 16.0f);
    RenderChannel_Flush(-1);
    EXPECT_EQ(Pixel(8, 20) & 0xFFFFFF, kRed & 0xFFFFFF);
}

TEST_F(RenderChannelFlushGl, EmptyChannelsClearOnceUnlessForced) {
    if (IsSkipped()) return;
    for (int32_t channel : {3, 6, 13}) Prepare(channel);
    const D3DCOLOR painted = 0xFF123456u;
    struct {
        int32_t channel;
        bool forced;
    } cases[] = {{3, true}, {6, false}, {13, true}};
    for (const auto& c : cases) FillTarget(c.channel, painted);
    RenderChannel_Flush(-1);  // first empty frame: every channel is cleared
    const D3DCOLOR cleared = TargetPixel(6, 5, 5);
    EXPECT_NE(cleared, painted);
    for (const auto& c : cases) {
        EXPECT_EQ(TargetPixel(c.channel, 5, 5), cleared) << c.channel;
        FillTarget(c.channel, painted);
    }
    NextFrame();
    RenderChannel_Flush(-1);
    for (const auto& c : cases) EXPECT_EQ(TargetPixel(c.channel, 5, 5), c.forced ? cleared : painted) << c.channel;

    // Queued entries draw again (and clear first).
    NextFrame();
    Queue(6, kRed);
    RenderChannel_Flush(6);
    EXPECT_EQ(TargetPixel(6, 5, 5), kRed);
}

TEST_F(RenderChannelFlushGl, AFrameBufferThatCannotBeBoundReports94AndTheFrameGoesOn) {
    if (IsSkipped()) return;
    Compositor_SetChannelQuery(FakeCompositorQuery);
    Prepare(10);
    // A target of no size: its surfaces have no texture, so binding it fails.
    ASSERT_EQ(RenderChannel_CreateTarget(11, 0, 0, 0), 1);
    Queue(10, kRed);
    testsupport::ReportRecorder reports;
    EXPECT_EQ(RenderChannel_Flush(-1), 1);
    EXPECT_TRUE(reports.Has(3, 94));
    EXPECT_EQ(Pixel(48, 20), kFlushGlBackground);
}

TEST_F(RenderChannelFlushGl, TargetsTakeTheChannelsSurfacePairAndASecondCreationReplacesTheFirst) {
    if (IsSkipped()) return;
    const struct {
        int32_t channel;
        D3DFORMAT colour;
        bool d24s8Depth;
    } cases[] = {{3, D3DFMT_A8R8G8B8, true}, {11, D3DFMT_A16B16G16R16F, false}, {20, D3DFMT_A8R8G8B8, false},
                 {47, D3DFMT_A16B16G16R16F, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(RenderChannel_CreateTarget(c.channel, 32, 16, 7), 1) << c.channel;
        IDirect3DSurface9* colour = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(c.channel, 0));
        IDirect3DSurface9* depth = KaTextureSurfaceLevelZero(RenderChannel_GetDepthTexture(c.channel));
        ASSERT_NE(colour, nullptr) << c.channel;
        ASSERT_NE(depth, nullptr) << c.channel;
        EXPECT_EQ(colour->Desc().Format, c.colour) << c.channel;
        EXPECT_EQ(colour->Desc().Width, 32u) << c.channel;
        if (c.d24s8Depth) {
            EXPECT_EQ(depth->Desc().Format, D3DFMT_D24S8) << c.channel;
        } else {
            EXPECT_TRUE(depth->Desc().Format == D3DFMT_INTZ || depth->Desc().Format == D3DFMT_D24S8) << c.channel;
        }
        colour->Release();
        depth->Release();
        EXPECT_NE(RenderChannel_GetFrameBuffer(c.channel), nullptr);
    }
    KaTextureSurface* firstColour = RenderChannel_GetTexture(11, 0);
    KaTextureSurface* firstDepth = RenderChannel_GetDepthTexture(11);
    ASSERT_EQ(firstColour->GetListState(), KA_LIST_LIVE);
    ASSERT_EQ(RenderChannel_CreateTarget(11, 8, 8, 0), 1);
    EXPECT_NE(RenderChannel_GetTexture(11, 0), firstColour);
    // Released surfaces wait on the object manager's list until the frame-end sweep.
    EXPECT_EQ(firstColour->GetListState(), KA_LIST_RELEASED) << "the table let go of the first target";
    EXPECT_EQ(firstDepth->GetListState(), KA_LIST_RELEASED);
    EXPECT_EQ(RenderChannel_GetTexture(10, 1), RenderChannel_GetTexture(11, 0)) << "index plus offset";
    EXPECT_EQ(RenderChannel_DestroyTarget(11), 1);
    EXPECT_EQ(RenderChannel_GetTexture(11, 0), nullptr);
    EXPECT_EQ(RenderChannel_GetDepthTexture(11), nullptr);
    EXPECT_EQ(RenderChannel_GetFrameBuffer(11), nullptr);
}

// Targets of one size share one depth surface, which goes with its last user, except those whose
// depth is read after their draw (shadow maps, the scene layers passes read, the water's).
TEST_F(RenderChannelFlushGl, TargetsOfOneSizeShareADepthSurfaceUnlessTheirDepthIsReadLater) {
    if (IsSkipped()) return;
    for (const int32_t channel : {20, 26, 43, 10, 11, 14, 0}) ASSERT_EQ(RenderChannel_CreateTarget(channel, 32, 16, 0), 1);
    ASSERT_EQ(RenderChannel_CreateTarget(21, 8, 8, 0), 1);
    KaTextureSurface* shared = RenderChannel_GetDepthTexture(20);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(RenderChannel_GetDepthTexture(26), shared);
    EXPECT_EQ(RenderChannel_GetDepthTexture(43), shared) << "a float colour target has the same depth kind";
    EXPECT_EQ(RenderChannel_GetDepthTexture(10), shared) << "the background's depth lives through its draw";
    EXPECT_NE(RenderChannel_GetDepthTexture(21), shared) << "another size";
    for (const int32_t own : {11, 14, 0}) {
        EXPECT_NE(RenderChannel_GetDepthTexture(own), shared) << own;
        EXPECT_NE(RenderChannel_GetDepthTexture(own), RenderChannel_GetDepthTexture(own == 11 ? 14 : 11)) << own;
    }
    EXPECT_NE(RenderChannel_GetTexture(20, 0), RenderChannel_GetTexture(26, 0)) << "colour is never shared";

    EXPECT_EQ(RenderChannel_DestroyTarget(20), 1);
    ASSERT_EQ(RenderChannel_CreateTarget(26, 32, 16, 0), 1) << "a second creation replaces the first";
    EXPECT_EQ(RenderChannel_GetDepthTexture(26), shared);
    EXPECT_EQ(shared->GetListState(), KA_LIST_LIVE) << "channels 10, 26 and 43 still use it";
    EXPECT_EQ(RenderChannel_DestroyTarget(26), 1);
    EXPECT_EQ(RenderChannel_DestroyTarget(10), 1);
    EXPECT_EQ(shared->GetListState(), KA_LIST_LIVE);
    EXPECT_EQ(RenderChannel_DestroyTarget(43), 1);
    EXPECT_EQ(shared->GetListState(), KA_LIST_RELEASED) << "its last user let go";
    ASSERT_EQ(RenderChannel_CreateTarget(20, 32, 16, 0), 1);
    ASSERT_NE(RenderChannel_GetDepthTexture(20), nullptr);
    EXPECT_NE(RenderChannel_GetDepthTexture(20), shared) << "a new one (the released one waits for the sweep)";
    for (const int32_t channel : {20, 21, 11, 14, 0}) EXPECT_EQ(RenderChannel_DestroyTarget(channel), 1);
}

TEST_F(RenderChannelFlushGl, ReadyChannelsDropTheEntityBitExceptChannel14AndSpriteLayersDrawWithoutDepthTest) {
    if (IsSkipped()) return;
    for (int32_t channel : {6, 9, 14}) {
        Prepare(channel);
        RenderChannel_GetEnv(channel)->CopyAttrOnWrite()->userByte = 0x41u;
    }
    RenderChannel_GetEnv(20)->CopyAttrOnWrite()->userByte = 0x41u;  // not ready: untouched
    xwPrimSetDepthEnable3D(1);
    RenderChannel_Flush(-1);
    EXPECT_EQ(RenderChannel_GetEnv(6)->GetAttr()->userByte, 0x01u);
    EXPECT_EQ(RenderChannel_GetEnv(9)->GetAttr()->userByte, 0x01u);
    EXPECT_EQ(RenderChannel_GetEnv(14)->GetAttr()->userByte, 0x41u);
    EXPECT_EQ(RenderChannel_GetEnv(20)->GetAttr()->userByte, 0x41u);
    EXPECT_EQ(xwPrimGetDepthEnable3D(), 1u) << "the sprite layers' switch is put back";
}

// A copy that replaces a target's whole picture while a share of that picture is still to be read
// waits for the share's last read, instead of the share first taking a copy of its own; the new
// picture's readers come at the next frame. Whatever writes the source or the target, reads the
// target, ends the flush or takes the source's target away before then makes the copy at once,
// after the share kept its picture.
TEST_F(RenderChannelFlushGl, ACopyOverASharedPictureWaitsForTheSharesLastRead) {
    if (IsSkipped()) return;
    constexpr int32_t kTarget = 56, kShare = 25, kSource = 54;  // the source is a float target
    constexpr D3DCOLOR kOwn = 0xFF0000FFu;
    for (int32_t channel : {kTarget, kShare, kSource}) Prepare(channel);
    constexpr int64_t kFrame = 7;
    const auto at = [](int32_t channel) { return RenderChannelShare_Position(kFrame, channel); };
    const int64_t nextFrame = RenderChannelShare_Position(kFrame + 1, 0);
    const auto copies = [this] { return m_Device->CallCount(d3d9::Call::StretchRect); };
    const struct {
        const char* what;
        std::function<void()> meanwhile;  // after the deferral, before the share's last read
        bool waits;
    } cases[] = {
        {"nothing", [] {}, true},
        {"the source is written", [&] { RenderChannelShare_BeforeWrite(kSource, at(57)); }, false},
        {"the target is written", [&] { RenderChannelShare_BeforeWrite(kTarget, at(57)); }, false},
        {"the target is read", [&] { RenderChannelShare_BeforeRead(kTarget, at(57)); }, false},
        {"the flush ends", [&] { RenderChannelShare_SettleAll(at(57)); }, false},
        {"the source's target goes", [&] { RenderChannelShare_Forget(kSource); }, false},
    };
    for (const auto& c : cases) {
        FillTarget(kTarget, kRed);
        FillTarget(kShare, kOwn);
        FillTarget(kSource, kGreen);
        ASSERT_TRUE(RenderChannelShare_Begin(kShare, kTarget, at(25), at(57))) << c.what;
        ASSERT_EQ(TargetPixel(kShare, 3, 3), kRed) << c.what << ": the share shows the target";
        m_Device->ResetCallCounts();
        EXPECT_TRUE(RenderChannelShare_DeferCopy(kTarget, kSource, at(56), nextFrame)) << c.what;
        EXPECT_EQ(copies(), 0u) << c.what;
        c.meanwhile();
        EXPECT_EQ(copies(), c.waits ? 0u : 2u) << c.what << ": the share's own copy, then the source's";
        EXPECT_EQ(TargetPixel(kShare, 3, 3), kRed) << c.what << ": the share keeps its picture";
        RenderChannelShare_Expire(at(57));
        EXPECT_EQ(TargetPixel(kShare, 3, 3), kRed) << c.what << ": read at its last reader";
        RenderChannelShare_Expire(at(58));
        EXPECT_EQ(copies(), c.waits ? 1u : 2u) << c.what;
        EXPECT_EQ(TargetPixel(kTarget, 3, 3), kGreen) << c.what << ": the target has the source's picture";
        EXPECT_EQ(TargetPixel(kShare, 3, 3), c.waits ? kOwn : kRed) << c.what << ": the share has ended";
    }

    // No wait where no share is still to be read, where one is read as late as the new picture,
    // or where the source itself shows another channel's picture.
    const struct {
        const char* what;
        int32_t source;
        int64_t lastRead;
    } refusals[] = {
        {"a share already read", kSource, at(30)},
        {"a share read at the next frame", kSource, RenderChannelShare_Position(kFrame + 1, 24)},
        {"a shared source", kShare, at(57)},
    };
    for (const auto& r : refusals) {
        FillTarget(kTarget, kRed);
        ASSERT_TRUE(RenderChannelShare_Begin(kShare, kTarget, at(25), r.lastRead)) << r.what;
        m_Device->ResetCallCounts();
        EXPECT_FALSE(RenderChannelShare_DeferCopy(kTarget, r.source, at(56), nextFrame)) << r.what;
        RenderChannelShare_SettleAll(nextFrame);
        EXPECT_EQ(copies(), 0u) << r.what << ": nothing waits";
        RenderChannelShare_Forget(kShare);
    }
}

// An opaque picture said to cover the display hides what the channels before it would show: the
// final composite is left out of that flush only. A cover from a channel flushed before the final
// channel, or from no channel, hides nothing.
TEST_F(RenderChannelFlushGl, ACoveringPictureLeavesTheFinalCompositeOutOfThatFlushOnly) {
    if (IsSkipped()) return;
    Compositor_SetChannelQuery(FakeCompositorQuery);
    Prepare(11);
    const struct {
        int32_t cover;  // -1: no cover said
        bool composited;
    } cases[] = {{-1, true}, {68, false}, {12, false}, {5, true}, {74, true}};
    for (const auto& c : cases) {
        for (const bool coverSaid : {true, false}) {
            NextFrame();
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFlushGlBackground, 1.0f, 0);
            Queue(11, kGreen);
            if (coverSaid && c.cover >= 0) RenderChannel_CoverDisplay(c.cover);
            RenderChannel_Flush(-1);
            const bool shown = coverSaid ? c.composited : true;  // the next flush forgot the cover
            EXPECT_EQ(Pixel(10, 20) & 0xFFFFFF, (shown ? kGreen : kFlushGlBackground) & 0xFFFFFF)
                << "cover " << c.cover << (coverSaid ? "" : ", the flush after");
        }
    }
}

// With a compositor manager whose techniques are all off, channels 10 and 11 feed only the final
// composite: under a cover, or when channel 11 holds only markers drawn in colour 0 and channels 10
// and 7 (the overlay) queued nothing, neither is drawn and nothing is composited. Anything else
// that can show, or a debug view that may read them, draws them as before.
class RenderChannelFlushSceneGl : public RenderChannelFlushGl {
protected:
    void SetUp() override {
        RenderChannelFlushGl::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Shaders = std::make_unique<xwtest::StdShaderSession>();
        ASSERT_TRUE(m_Shaders->Loaded()) << "the build copies data/fs beside the tests";
        m_Manager = CompositorMgr_Create(new MlTask(&m_Tasks));
        ASSERT_NE(m_Manager, nullptr);
        ASSERT_LT(m_Manager->GetOutputChannel(), 0) << "no technique";
        for (int32_t channel : {7, 10, 11, 73}) {
            RenderChannel_GetEnv(channel)->SetCamera(m_Camera);
            RenderChannel_GetEnv(channel)->SetScreen(m_Screen);
        }
        // Channel 11 looks at the origin from 2.5 units away: a sphere of radius 2 there fills the view.
        m_SceneCamera = new KaCamera();
        m_SceneCamera->SetNear(0.1f);
        m_SceneCamera->SetFar(100.0f);
        m_SceneCamera->SetFovy(8192);
        m_SceneCamera->SetAspect(float(m_Width) / float(m_Height));
        m_SceneCamera->SetPositionXYZ(0.0f, 0.0f, -2.5f);
        m_SceneCamera->SetTargetXYZ(0.0f, 0.0f, 0.0f);
        m_SceneCamera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
        RenderChannel_GetEnv(11)->SetCamera(m_SceneCamera);
    }
    void TearDown() override {
        delete m_Manager;
        m_Manager = nullptr;
        if (m_SceneCamera != nullptr) {
            RenderChannel_GetEnv(11)->SetCamera(nullptr);
            m_SceneCamera->Release();
        }
        m_Shaders.reset();
        RenderChannelFlushGl::TearDown();
    }
    // A sphere of radius 2 at the origin, in channel 11.
    static void QueueSphere(uint32_t colour) {
        ASSERT_NE(RenderChannel_Select(11), nullptr);
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        RenderChannel_GetEnv(11)->LoadMatrix(&identity);
        ASSERT_EQ(KaPrimAddEllipsoid(2.0f, 2.0f, 2.0f, colour, 10, 10, 1), 1);
    }
    // Channel 11's target before the flush, then one frame from a cleared back buffer.
    void Frame(const std::function<void()>& queue) {
        NextFrame();
        FillTarget(11, kPainted);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFlushGlBackground, 1.0f, 0);
        queue();
        RenderChannel_Flush(-1);
    }

    static constexpr D3DCOLOR kPainted = 0xFF123456u;
    std::unique_ptr<xwtest::StdShaderSession> m_Shaders;
    MlTaskSystem m_Tasks;
    CompositorManager* m_Manager = nullptr;
    KaCamera* m_SceneCamera = nullptr;
};

TEST_F(RenderChannelFlushSceneGl, AHiddenOrTransparentMainSceneIsNeitherDrawnNorComposited) {
    if (IsSkipped()) return;
    // The sphere in colour shows; in colour 0 it leaves channel 11 transparent, so the back
    // buffer is unchanged even when it is drawn and composited.
    Frame([] { QueueSphere(0xFFFF0000u); });
    EXPECT_NE(TargetPixel(11, 10, 20), 0u) << "the sphere fills the view";
    EXPECT_NE(Pixel(10, 20), kFlushGlBackground) << "and is composited";
    Frame([] { QueueSphere(0); });
    EXPECT_EQ(TargetPixel(11, 10, 20), 0u) << "drawn: transparent black";
    EXPECT_EQ(Pixel(10, 20), kFlushGlBackground);

    const struct {
        const char* what;
        std::function<void()> queue;
        bool drawn;
    } cases[] = {
        {"a transparent marker said", [] { QueueSphere(0); RenderChannel_NoteTransparentEntries(11, 1); }, false},
        {"under a cover", [] { Queue(11, kGreen); RenderChannel_CoverDisplay(68); }, false},
        {"a cover before channel 11", [] { Queue(11, kGreen); RenderChannel_CoverDisplay(9); }, true},
        {"a marker beside a quad", [] { QueueSphere(0); RenderChannel_NoteTransparentEntries(11, 1); Queue(11, kGreen); }, true},
        {"a marker over channel 10's image",
         [] { Queue(10, kRed); QueueSphere(0); RenderChannel_NoteTransparentEntries(11, 1); }, true},
        {"a marker under an overlay", [] { Queue(7, kRed); QueueSphere(0); RenderChannel_NoteTransparentEntries(11, 1); }, true},
        {"a debug view", [] { Queue(73, kRed, 60.0f, 64.0f); QueueSphere(0); RenderChannel_NoteTransparentEntries(11, 1); }, true},
    };
    for (const auto& c : cases) {
        Frame(c.queue);
        EXPECT_EQ(TargetPixel(11, 0, 0) != kPainted, c.drawn) << c.what;
        if (!c.drawn) {
            EXPECT_EQ(Pixel(10, 20), kFlushGlBackground) << c.what << ": nothing composited";
        }
    }
    // A marker said once is forgotten by the next flush.
    Frame([] { QueueSphere(0); });
    EXPECT_NE(TargetPixel(11, 0, 0), kPainted);
}

// A still scene: immediate screen strips of one colour over x in [left, right) of channel 11,
// queued as records (the loading screen's kind of picture).
void QueueStrip(uint32_t colour, float left, float right) {
    ASSERT_NE(RenderChannel_Select(11), nullptr);
    const float bottom = 64.0f;  // the back buffer's height
    const KaPrimVertexPC quad[4] = {{left, 0.0f, -1.0f, colour},
                                    {right, 0.0f, -1.0f, colour},
                                    {left, bottom, -1.0f, colour},
                                    {right, bottom, -1.0f, colour}};
    ASSERT_EQ(KaDrawPolyStrips2D(quad, 4, 4, 0), 1);
}

// The still-scene check runs before the frame's channels draw, when the soft particles still
// count as drawing (their layer has not shown its clear yet). They compose their layer over this
// frame's scene and keep nothing: a scene under them can be still. A technique that may read
// its own last output (HDR's adaptation) cannot.
TEST_F(RenderChannelFlushSceneGl, SoftParticlesLeaveTheSceneComparableWhereATechniqueWithAHistoryDoesNot) {
    if (IsSkipped()) return;
    const struct {
        const char* what;
        int32_t type;
        bool comparable;
    } cases[] = {{"soft particles", 9, true}, {"HDR", 0, false}};
    for (const auto& c : cases) {
        CompositionTechnique* technique = m_Manager->AddTechnique(c.type, -1);
        ASSERT_NE(technique, nullptr) << c.what;
        CompositorMgr_EnableTechnique(c.type);
        ASSERT_NE(technique->IsEnabled(), 0) << c.what;
        ASSERT_FALSE(technique->IsIdle()) << c.what << " counts as drawing before the frame's channels";
        uint64_t digest = 0;
        EXPECT_EQ(RenderChannel_DigestScene(m_Manager->GetOutputChannel(), false, &digest), c.comparable) << c.what;
        m_Manager->RemoveAllTechniques();
    }
}

// A paused scene under HDR: its adapted luminance follows the still picture for the frames it
// takes to settle, and only then is the picture held; a pass constant changed (the exposure)
// draws it again and waits again. Unpaused, such a scene always draws.
TEST_F(RenderChannelFlushSceneGl, APausedSceneUnderATechniqueWithAHistoryIsHeldOnceItHasSettled) {
    if (IsSkipped()) return;
    CompositionTechnique* hdr = m_Manager->AddTechnique(0, -1);
    ASSERT_NE(hdr, nullptr);
    CompositorMgr_EnableTechnique(0);
    Prepare(10);
    Prepare(11);
    const int32_t settle = hdr->FramesToSettle();
    ASSERT_GT(settle, 1);
    // Frames until the first held one, at most `limit`; -1 when none was held.
    const auto drawnUntilStill = [this](int32_t limit) {
        for (int32_t frame = 0; frame < limit; ++frame) {
            const uint64_t stillBefore = RenderChannel_GetStillSceneCount();
            NextFrame();
            m_Manager->Main();  // the passes take this frame's constants
            QueueStrip(kGreen, 0.0f, 32.0f);
            RenderChannel_Flush(-1);
            if (RenderChannel_GetStillSceneCount() != stillBefore) return frame;
        }
        return -1;
    };
    RenderChannel_SetScenePaused(false);
    EXPECT_EQ(drawnUntilStill(settle + 4), -1) << "unpaused";
    RenderChannel_SetScenePaused(true);
    EXPECT_EQ(drawnUntilStill(settle + 4), settle) << "paused";
    EXPECT_EQ(drawnUntilStill(1), 0) << "and held after";
    ASSERT_TRUE(hdr->SetConstant("fExposure", 0x3F000000u));  // 0.5
    EXPECT_EQ(drawnUntilStill(settle + 4), settle) << "the exposure changed";
    RenderChannel_SetScenePaused(false);
    EXPECT_EQ(drawnUntilStill(2), -1) << "the pause over";
    m_Manager->RemoveAllTechniques();
}

// The HDR adaptation's settling time grows with its time constant; one too long to wait for, or
// none at all (not a number), holds no paused picture.
TEST_F(RenderChannelFlushSceneGl, TheHdrAdaptationSettlesInFramesByItsTimeConstant) {
    if (IsSkipped()) return;
    CompositionTechnique* hdr = m_Manager->AddTechnique(0, -1);
    ASSERT_NE(hdr, nullptr);
    const struct {
        uint32_t bits;
        int32_t frames;
    } cases[] = {{0x40400000u, 80},   // 3 frames
                 {0x00000000u, 8},    // 0: the measured value at once
                 {0x3F800000u, 32},   // 1
                 {0x4E6E6B28u, -1},   // 1e9
                 {0x7FC00000u, -1}};  // NaN
    for (const auto& c : cases) {
        ASSERT_TRUE(hdr->SetConstant("g_adapted", c.bits));
        EXPECT_EQ(hdr->FramesToSettle(), c.frames) << std::hex << c.bits;
    }
    m_Manager->RemoveAllTechniques();
}

class RenderChannelStillGl : public RenderChannelFlushGl {
protected:
    void SetUp() override {
        RenderChannelFlushGl::SetUp();
        if (IsSkipped() || !m_Device) return;
        Compositor_SetChannelQuery(FakeCompositorQuery);
        Prepare(10);
        Prepare(11);
        RenderChannel_ForgetStillScene();
    }
    // One frame: the back buffer cleared as a frame starts, the queue, the flush; the draws it made.
    uint32_t Frame(const std::function<void()>& queue) {
        NextFrame();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFlushGlBackground, 1.0f, 0);
        queue();
        m_Device->ResetCallCounts();
        RenderChannel_Flush(-1);
        return m_Device->CallCount(d3d9::Call::DrawPrimitive) + m_Device->CallCount(d3d9::Call::DrawIndexedPrimitive) +
               m_Device->CallCount(d3d9::Call::DrawPrimitiveUP);
    }
};

// After its first frame a scene that does not change costs the final composite alone, one
// screen; any change of what it shows draws it again.
TEST_F(RenderChannelStillGl, AStillSceneDrawsOnceAndShowsItsPictureUntilItChanges) {
    if (IsSkipped()) return;
    const struct {
        const char* what;
        uint32_t colour;
        float right;
        float screenLeft;
        bool drawn;
    } frames[] = {
        {"the first frame", kGreen, 32.0f, 0.0f, true},
        {"the same", kGreen, 32.0f, 0.0f, false},
        {"the same again", kGreen, 32.0f, 0.0f, false},
        {"another colour", kRed, 32.0f, 0.0f, true},
        {"a wider strip", kRed, 48.0f, 0.0f, true},
        {"the same", kRed, 48.0f, 0.0f, false},
        {"the screen moved", kRed, 48.0f, 8.0f, true},
        {"the same", kRed, 48.0f, 8.0f, false},
    };
    std::vector<D3DCOLOR> last;
    for (const auto& f : frames) {
        m_Screen->SetRect(f.screenLeft, 0.0f, f.screenLeft + float(m_Width), float(m_Height));
        const uint64_t stillBefore = RenderChannel_GetStillSceneCount();
        const uint32_t draws = Frame([&] { QueueStrip(f.colour, 0.0f, f.right); });
        EXPECT_EQ(RenderChannel_GetStillSceneCount() - stillBefore, f.drawn ? 0u : 1u) << f.what;
        const std::vector<D3DCOLOR> picture = ReadBackBuffer();
        if (f.drawn) {
            EXPECT_GT(draws, 1u) << f.what;
        } else {
            EXPECT_EQ(draws, 1u) << f.what << ": the final composite alone";
            EXPECT_EQ(picture, last) << f.what << ": the picture of the frame that drew it";
        }
        if (f.screenLeft == 0.0f) {
            EXPECT_EQ(Pixel(4, 20) & 0xFFFFFF, f.colour & 0xFFFFFF) << f.what;
            EXPECT_NE(Pixel(int(f.right) + 4, 20) & 0xFFFFFF, f.colour & 0xFFFFFF) << f.what;
        }
        last = picture;
    }
}

// What the digest cannot see, or a scene it cannot know by its data, draws the scene each frame.
TEST_F(RenderChannelStillGl, AScenePartNotKnownByItsDataDrawsEveryFrame) {
    if (IsSkipped()) return;
    const struct {
        const char* what;
        std::function<void()> between;  // after the first frame
        std::function<void()> queue;
    } cases[] = {
        {"a target drawn outside the flush", [this] { FillTarget(11, 0xFF0000FFu); },
         [] { QueueStrip(kGreen, 0.0f, 32.0f); }},
        {"a channel flushed alone", [] { RenderChannel_Flush(11); }, [] { QueueStrip(kGreen, 0.0f, 32.0f); }},
        {"a batch of primitives", [] {}, [] { Queue(11, kGreen, 0.0f, 32.0f); }},
        {"a channel drawing over its last picture", [] { RenderChannel_GetEnv(6)->SetClearTarget(0); },
         [] {
             QueueStrip(kGreen, 0.0f, 32.0f);
             ASSERT_NE(RenderChannel_Select(6), nullptr);
             const KaPrimVertexPC quad[4] = {{0, 0, -1, kRed}, {8, 0, -1, kRed}, {0, 8, -1, kRed}, {8, 8, -1, kRed}};
             ASSERT_EQ(KaDrawPolyStrips2D(quad, 4, 4, 0), 1);
         }},
    };
    Prepare(6);
    for (const auto& c : cases) {
        RenderChannel_GetEnv(6)->SetClearTarget(1);
        Frame(c.queue);
        c.between();
        const uint64_t stillBefore = RenderChannel_GetStillSceneCount();
        EXPECT_GT(Frame(c.queue), 1u) << c.what;
        EXPECT_EQ(RenderChannel_GetStillSceneCount(), stillBefore) << c.what;
        EXPECT_EQ(Pixel(10, 20) & 0xFFFFFF, kGreen & 0xFFFFFF) << c.what;
    }
}

// A model's draw record (a model the draw skips) and an effect whose forester is gone, queued into
// channel 11 beside a strip: a scene the digest knows only while the game is paused.
struct PausedScene {
    float modelFrame = 0.0f;
    float modelX = 0.0f;
    uint32_t colour = kGreen;
    float lightRed = 1.0f;  // of the light the model is lit by
};

void QueuePausedScene(const PausedScene& scene, KaLight* light) {
    QueueStrip(scene.colour, 0.0f, 32.0f);
    KaEnv* env = RenderChannel_Select(11);
    ASSERT_NE(env, nullptr);
    light->SetColorRGBA(scene.lightRed, 1.0f, 1.0f, 1.0f);
    env->CopyLightSetOnWrite()->SetLight(0, light);
    KaMatrix place;
    KaMatrixIdentity(&place);
    place.m[12] = scene.modelX;
    env->PushMatrix();
    env->LoadMatrix(&place);
    KaQmxEnvEntry* entry = env->AddObjectEntry();
    ASSERT_NE(entry, nullptr);
    auto* record = static_cast<KaModelDrawEntry*>(KaEntryAlloc(int32_t(sizeof(KaModelDrawEntry))));
    ASSERT_NE(record, nullptr);
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->block.frame = scene.modelFrame;
    record->block.textureIndex = -1;
    entry->SetCallback(KaDrawModelEntries, record);
    env->PopMatrix();
    ASSERT_NE(KaQueueForester(nullptr), nullptr);
}

// While the game is paused its models and effects stand still: the scene draws once and is held
// until what places or shows them changes, or the pause ends.
TEST_F(RenderChannelStillGl, APausedSceneOfModelsAndEffectsIsHeldUntilItChanges) {
    if (IsSkipped()) return;
    const struct {
        const char* what;
        bool paused;
        PausedScene scene;
        bool drawn;
    } frames[] = {
        {"unpaused", false, {}, true},
        {"unpaused, the same", false, {}, true},
        {"paused", true, {}, true},
        {"the same", true, {}, false},
        {"the same again", true, {}, false},
        {"the model's frame moved", true, {1.0f, 0.0f, kGreen}, true},
        {"the same", true, {1.0f, 0.0f, kGreen}, false},
        {"the model moved", true, {1.0f, 2.0f, kGreen}, true},
        {"the same", true, {1.0f, 2.0f, kGreen}, false},
        {"the strip's colour", true, {1.0f, 2.0f, kRed}, true},
        {"the same", true, {1.0f, 2.0f, kRed}, false},
        {"the model's light", true, {1.0f, 2.0f, kRed, 0.5f}, true},
        {"the same", true, {1.0f, 2.0f, kRed, 0.5f}, false},
        {"the pause over", false, {1.0f, 2.0f, kRed}, true},
        {"paused again", true, {1.0f, 2.0f, kRed}, true},
        {"the same", true, {1.0f, 2.0f, kRed}, false},
    };
    KaLight* light = new KaLight();
    std::vector<D3DCOLOR> last;
    for (const auto& f : frames) {
        RenderChannel_SetScenePaused(f.paused);
        const uint64_t stillBefore = RenderChannel_GetStillSceneCount();
        const uint32_t draws = Frame([&] { QueuePausedScene(f.scene, light); });
        EXPECT_EQ(RenderChannel_GetStillSceneCount() - stillBefore, f.drawn ? 0u : 1u) << f.what;
        const std::vector<D3DCOLOR> picture = ReadBackBuffer();
        if (f.drawn) {
            EXPECT_GT(draws, 1u) << f.what;
        } else {
            EXPECT_EQ(draws, 1u) << f.what << ": the final composite alone";
            EXPECT_EQ(picture, last) << f.what;
        }
        EXPECT_EQ(Pixel(4, 20) & 0xFFFFFF, f.scene.colour & 0xFFFFFF) << f.what;
        last = picture;
    }
    NextFrame();
    QueuePausedScene({}, light);
    uint64_t digest = 0;
    EXPECT_FALSE(RenderChannel_DigestScene(11, false, &digest)) << "models and effects need the pause";
    EXPECT_TRUE(RenderChannel_DigestPausedScene(11, false, &digest));
    RenderChannel_SetScenePaused(false);
    RenderChannel_GetEnv(11)->CopyLightSetOnWrite()->SetLight(0, nullptr);
    light->Release();
}

}  // namespace
