// Render tests on the GL device: our shaders from data/fs/shader on a temporary "shader+" mount,
// the real channel table at display mode 0 (320 x 240) with the chosen channels bound to their
// layout's camera slot, a task tree, and helpers to fill and read channel targets.
// ChannelGlTest is that set-up; PostGlTest adds the full-screen managers' shaders, a frame timer
// and the scene target of channel 11.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../xw/prim/xw_gl_library_fixture.h"
#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "framework/file/vo_file_server.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "render/channels/render_channel_layout.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/platform/win32/temp_dir.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/data_fs_dir.h"

namespace testsupport {

inline constexpr int32_t kPostGlWidth = 320;
inline constexpr int32_t kPostGlHeight = 240;

struct PostRgba {
    int r, g, b, a;
};
inline PostRgba ToRgba(D3DCOLOR c) {
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)};
}

inline std::string ReadDataShader(const std::string& name) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChannelGlTest : public xwtest::GlLibraryTest {
protected:
    using HalfTexel = std::array<float, 4>;

    // The shader sources copied onto the mount.
    virtual std::vector<const char*> ShaderFiles() const = 0;
    // The channels whose environments get their layout's camera and screen: every channel with a
    // camera slot unless a fixture lists its own.
    virtual std::vector<int32_t> CameraChannels() const {
        std::vector<int32_t> channels;
        for (int32_t channel = 0; channel < kRenderChannelCount; ++channel)
            if (RenderChannel_GetLayout(channel)->cameraSlot >= 0) channels.push_back(channel);
        return channels;
    }
    // The file server (and whatever owns it) goes after the cameras, before the channel table.
    virtual void ReleaseFileServer() { VoFileServerDestroy(); }
    // False when skipped or when the set-up failed: a derived SetUp stops there.
    bool Started() const { return !IsSkipped() && m_Device != nullptr && m_Session != nullptr && !HasFatalFailure(); }

    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        App_ResetDisplayModeForTest();
        m_Session = std::make_unique<LayerSession>(4, 16);
        ASSERT_TRUE(m_Session->Started());
        m_Sorter = std::make_unique<QmxQuimbelSortManager>(m_SortCapacity);
        KaEnvSetSortManager(m_Sorter.get());
        if (VoFileServerGet() == nullptr) VoFileServerCreate();
        for (const char* name : ShaderFiles()) m_Dir.Write(name, ReadDataShader(name));
        VoFileServerAssign("shader+", 1, (m_Dir.Path() + "/").c_str(), 0);
        RenderChannels_Create();
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        for (int32_t channel : CameraChannels())
            CameraTable_FillEnv(RenderChannel_GetEnv(channel), RenderChannel_GetLayout(channel)->cameraSlot);
        m_Root = new MlTask(&m_Tasks);
    }
    void TearDown() override {
        if (m_Session) {
            m_Tasks.KillRoots();
            m_Tasks.RunCleanUp();
            for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
                RenderChannel_GetEnv(channel)->SetCamera(nullptr);
                RenderChannel_GetEnv(channel)->SetScreen(nullptr);
            }
            CameraTable_Destroy();
            ReleaseFileServer();
            RenderChannels_Destroy();
            KaEnvSetSortManager(nullptr);
            m_Sorter.reset();
            m_Session.reset();
        }
        GlLibraryTest::TearDown();
    }

    // One frame of the task tree, then the flush of the given channels (in that order).
    void RunFrame(std::initializer_list<int32_t> flushed) {
        m_Tasks.RunPre();
        m_Tasks.RunMain();
        m_Tasks.RunDraw();
        for (int32_t channel : flushed) RenderChannel_Flush(channel);
    }
    // The channel's colour target as 8-bit colours; half-float targets are clamped.
    std::vector<D3DCOLOR> Pixels(int32_t channel) {
        IDirect3DSurface9* level = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(channel, 0));
        if (level == nullptr) return {};
        std::vector<D3DCOLOR> pixels = ReadPixels(level);
        level->Release();
        return pixels;
    }
    // A half-float target's texels (red, green, blue, alpha), row by row.
    std::vector<HalfTexel> ReadHalfTexels(IDirect3DSurface9* level) {
        const D3DSURFACE_DESC& desc = level->Desc();
        std::vector<HalfTexel> texels;
        IDirect3DSurface9* copy = nullptr;
        if (FAILED(m_Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                         nullptr))) {
            ADD_FAILURE() << "no system-memory surface";
            return texels;
        }
        EXPECT_EQ(m_Device->GetRenderTargetData(level, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                uint16_t h[4];
                std::memcpy(h, static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + x * 8u,
                            sizeof h);
                texels.push_back({d3d9test::HalfToFloat(h[0]), d3d9test::HalfToFloat(h[1]),
                                  d3d9test::HalfToFloat(h[2]), d3d9test::HalfToFloat(h[3])});
            }
        copy->UnlockRect();
        copy->Release();
        return texels;
    }
    static D3DCOLOR Pixel(const std::vector<D3DCOLOR>& pixels, int x, int y, int width = kPostGlWidth) {
        const size_t at = size_t(y) * size_t(width) + size_t(x);
        return at < pixels.size() ? pixels[at] : 0xDEADBEEFu;
    }
    // Clears the rectangle of a channel's target (all of it without one); colour and/or depth.
    void Fill(int32_t channel, DWORD flags, D3DCOLOR colour, float depth, const RECT* rect = nullptr) {
        KaFBOFrameBuffer* frameBuffer = RenderChannel_GetFrameBuffer(channel);
        ASSERT_NE(frameBuffer, nullptr) << channel;
        ASSERT_EQ(frameBuffer->Bind(), 1);
        m_Device->Clear(rect != nullptr ? 1 : 0, rect, flags, colour, depth, 0);
        frameBuffer->Unbind();
    }
    void Fill(int32_t channel, D3DCOLOR colour, const RECT* rect = nullptr) {
        Fill(channel, D3DCLEAR_TARGET, colour, 1.0f, rect);
    }

    // Read by SetUp: a derived fixture's constructor may raise it.
    int32_t m_SortCapacity = 16;
    TempDir m_Dir;
    std::unique_ptr<LayerSession> m_Session;
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
};

class PostGlTest : public ChannelGlTest {
protected:
    void SetUp() override {
        ChannelGlTest::SetUp();
        if (!Started()) return;
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_SetInvariableRate(60);
        ASSERT_EQ(RenderChannel_CreateTarget(11, kPostGlWidth, kPostGlHeight, 0), 1);
    }
    void TearDown() override {
        const bool started = m_Session != nullptr;
        ChannelGlTest::TearDown();
        if (started) FrameTimer_Term();
    }
    std::vector<const char*> ShaderFiles() const override {
        std::vector<const char*> files = {"YUVCompose.vs", "YUVCompose.ps", "YUVComposeAlphFull.ps",
                                          "YUVComposeLumiBlack.ps", "Sepia.ps", "RadialBlur.ps"};
        static const std::string pairs[] = {"GetBrightArea", "GaussH", "GaussV", "GlareCompose", "Monochrome",
                                            "Solarization", "Posterization", "DoF", "Laplacian", "Sepia",
                                            "RadialBlur"};
        static std::vector<std::string> names;
        if (names.empty())
            for (const std::string& p : pairs) {
                names.push_back(p + ".vs");
                if (p != "Sepia" && p != "RadialBlur") names.push_back(p + ".ps");
            }
        for (const std::string& n : names) files.push_back(n.c_str());
        return files;
    }
    // One frame from a fresh start: the last frame ends first, as the program's does, taking its
    // queued entries and the layer's frame memory (entry records, primitive vertices) with it.
    void RunFrame(std::initializer_list<int32_t> flushed) {
        KaEndFrame();
        ChannelGlTest::RunFrame(flushed);
    }
};

}  // namespace testsupport
