// The full-screen managers on the GL device: our shaders from data/fs/shader on a temporary
// "shader+" mount, the real channel table at display mode 0 (320 x 240) with every channel
// bound to its layout's camera slot, a task tree, and helpers to fill and read channel targets.
#pragma once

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

namespace testsupport {

inline constexpr int32_t kPostGlWidth = 320;
inline constexpr int32_t kPostGlHeight = 240;

struct PostRgba {
    int r, g, b, a;
};
inline PostRgba ToRgba(D3DCOLOR c) {
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)};
}

class PostGlTest : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        App_ResetDisplayModeForTest();
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_SetInvariableRate(60);
        m_Session = std::make_unique<LayerSession>(4, 16);
        ASSERT_TRUE(m_Session->Started());
        m_Sorter = std::make_unique<QmxQuimbelSortManager>(16);
        KaEnvSetSortManager(m_Sorter.get());
        if (VoFileServerGet() == nullptr) VoFileServerCreate();
        for (const char* name : ShaderFiles()) {
            std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            m_Dir.Write(name, text.str());
        }
        VoFileServerAssign("shader+", 1, (m_Dir.Path() + "/").c_str(), 0);
        RenderChannels_Create();
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        for (int32_t channel = 0; channel < kRenderChannelCount; ++channel)
            if (RenderChannel_GetLayout(channel)->cameraSlot >= 0)
                CameraTable_FillEnv(RenderChannel_GetEnv(channel), RenderChannel_GetLayout(channel)->cameraSlot);
        ASSERT_EQ(RenderChannel_CreateTarget(11, kPostGlWidth, kPostGlHeight, 0), 1);
        m_Root = new MlTask(&m_Tasks);
    }
    void TearDown() override {
        if (m_Session) {
            m_Tasks.KillRoots();
            FrameTimer_Term();
            m_Tasks.RunCleanUp();
            for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
                RenderChannel_GetEnv(channel)->SetCamera(nullptr);
                RenderChannel_GetEnv(channel)->SetScreen(nullptr);
            }
            CameraTable_Destroy();
            RenderChannels_Destroy();
            VoFileServerDestroy();
            KaEnvSetSortManager(nullptr);
            m_Sorter.reset();
            m_Session.reset();
        }
        GlLibraryTest::TearDown();
    }
    static std::vector<const char*> ShaderFiles() {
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
    // One frame from a fresh start: last frame's queued entries are dropped first.
    void RunFrame(std::initializer_list<int32_t> flushed) {
        KaEnvResetAllFrames();
        m_Tasks.RunPre();
        m_Tasks.RunMain();
        m_Tasks.RunDraw();
        for (int32_t channel : flushed) RenderChannel_Flush(channel);
    }
    // The channel's colour target as 8-bit colours; half-float targets (channel 11) are clamped.
    std::vector<D3DCOLOR> Pixels(int32_t channel) {
        IDirect3DSurface9* level = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(channel, 0));
        if (level == nullptr) return {};
        std::vector<D3DCOLOR> pixels =
            level->Desc().Format == D3DFMT_A16B16G16R16F ? ReadHalfFloatPixels(level) : ReadPixels(level);
        level->Release();
        return pixels;
    }
    std::vector<D3DCOLOR> ReadHalfFloatPixels(IDirect3DSurface9* level) {
        const D3DSURFACE_DESC& desc = level->Desc();
        std::vector<D3DCOLOR> pixels;
        IDirect3DSurface9* copy = nullptr;
        if (FAILED(m_Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                         nullptr))) {
            ADD_FAILURE() << "no system-memory surface";
            return pixels;
        }
        EXPECT_EQ(m_Device->GetRenderTargetData(level, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        auto byte = [](uint16_t h) {
            return uint32_t(std::lround(std::fmin(std::fmax(d3d9test::HalfToFloat(h), 0.0f), 1.0f) * 255.0f));
        };
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                uint16_t rgba[4];
                std::memcpy(rgba, static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + x * 8u,
                            sizeof rgba);
                pixels.push_back(byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]));
            }
        copy->UnlockRect();
        copy->Release();
        return pixels;
    }
    static D3DCOLOR Pixel(const std::vector<D3DCOLOR>& pixels, int x, int y, int width = kPostGlWidth) {
        const size_t at = size_t(y) * size_t(width) + size_t(x);
        return at < pixels.size() ? pixels[at] : 0xDEADBEEFu;
    }
    void Fill(int32_t channel, D3DCOLOR colour, const RECT* rect = nullptr) {
        KaFBOFrameBuffer* frameBuffer = RenderChannel_GetFrameBuffer(channel);
        ASSERT_NE(frameBuffer, nullptr) << channel;
        ASSERT_EQ(frameBuffer->Bind(), 1);
        m_Device->Clear(rect != nullptr ? 1 : 0, rect, D3DCLEAR_TARGET, colour, 1.0f, 0);
        frameBuffer->Unbind();
    }

    TempDir m_Dir;
    std::unique_ptr<LayerSession> m_Session;
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
};

}  // namespace testsupport
