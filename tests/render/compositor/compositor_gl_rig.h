// The compositor's GL tests: our shaders from data/fs/shader on a temporary "shader+" mount, the
// real channel table, the manager's targets at the display size (320 x 240), input images made
// with clears, and readback of a channel's colour target.
#pragma once

#include <bit>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../xw/prim/xw_gl_library_fixture.h"
#include "app/display_mode.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "framework/file/vo_file_server.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "render/channels/render_channel_layout.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"
#include "render/compositor/compositor_script.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/framework/print_capture.h"
#include "support/game/bank_fixture.h"
#include "support/platform/win32/temp_dir.h"
#include "support/scenegfx/layer_fixture.h"

namespace compositortest {

inline constexpr int32_t kCompositorGlWidth = 320;
inline constexpr int32_t kCompositorGlHeight = 240;

inline std::string ReadDataShader(const std::string& name) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rgb {
    int r, g, b;
};

inline Rgb ToRgb(D3DCOLOR colour) {
    return {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
}

inline bool NearRgb(D3DCOLOR colour, Rgb expected, int tolerance = 3) {
    const Rgb c = ToRgb(colour);
    return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
           std::abs(c.b - expected.b) <= tolerance;
}

// Eight vertical bands of different colours: band i spans x from 40 i to 40 i + 40.
inline Rgb BandColour(int band) {
    return {20 + band * 30, 230 - band * 25, 60 + (band % 3) * 70};
}
inline D3DCOLOR ToColour(Rgb c, int alpha = 255) {
    return D3DCOLOR(uint32_t(alpha) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
}

class CompositorGlTest : public xwtest::GlLibraryTest {
protected:
    // The shader sources copied onto the mount, and the channels whose environments get their
    // layout's camera and screen.
    virtual std::vector<const char*> ShaderFiles() const = 0;
    virtual std::vector<int32_t> CameraChannels() const = 0;

    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        App_ResetDisplayModeForTest();
        m_Session = std::make_unique<testsupport::LayerSession>(4, 16);
        ASSERT_TRUE(m_Session->Started());
        m_Sorter = std::make_unique<QmxQuimbelSortManager>(64);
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
        m_Manager = CompositorMgr_Create(m_Root);
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override {
        if (m_Session) {
            delete m_Manager;
            m_Tasks.KillRoots();
            m_Tasks.RunCleanUp();
            for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
                RenderChannel_GetEnv(channel)->SetCamera(nullptr);
                RenderChannel_GetEnv(channel)->SetScreen(nullptr);
            }
            CameraTable_Destroy();
            if (m_Folder) {
                testsupport::PrintCapture quiet;  // the folder takes the file server with it
                m_Folder.reset();
            } else {
                VoFileServerDestroy();
            }
            RenderChannels_Destroy();
            KaEnvSetSortManager(nullptr);
            m_Sorter.reset();
            m_Session.reset();
        }
        GlLibraryTest::TearDown();
    }

    // Adds the technique, enables it alone; the shaders must compile.
    CompositionTechnique* Use(int32_t type) {
        testsupport::PrintCapture capture;
        m_Manager->AddTechnique(type, -1);
        EXPECT_EQ(capture.Text().find("--Error"), std::string::npos) << capture.Text();
        m_Manager->DisableAll();
        CompositionTechnique* technique = m_Manager->FindTechnique(type);
        if (technique != nullptr) technique->SetEnabled(1);
        return technique;
    }
    // One frame of the compositor, then the flush of the given channels (in that order).
    void RunFrame(std::initializer_list<int32_t> flushed) {
        m_Tasks.RunPre();
        m_Tasks.RunMain();
        m_Tasks.RunDraw();
        for (int32_t channel : flushed) RenderChannel_Flush(channel);
    }
    std::vector<D3DCOLOR> Pixels(int32_t channel) {
        IDirect3DSurface9* level = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(channel, 0));
        if (level == nullptr) return {};
        std::vector<D3DCOLOR> pixels = ReadPixels(level);
        level->Release();
        return pixels;
    }
    D3DCOLOR Pixel(const std::vector<D3DCOLOR>& pixels, int x, int y, int width = kCompositorGlWidth) {
        const size_t at = size_t(y) * size_t(width) + size_t(x);
        return at < pixels.size() ? pixels[at] : 0xDEADBEEFu;
    }
    // Clears the rectangles of a channel's target (all of it without one); colour and/or depth.
    void Fill(int32_t channel, DWORD flags, D3DCOLOR colour, float depth, const RECT* rect = nullptr) {
        KaFBOFrameBuffer* frameBuffer = RenderChannel_GetFrameBuffer(channel);
        ASSERT_NE(frameBuffer, nullptr) << channel;
        ASSERT_EQ(frameBuffer->Bind(), 1);
        m_Device->Clear(rect != nullptr ? 1 : 0, rect, flags, colour, depth, 0);
        frameBuffer->Unbind();
    }
    void FillBands(int32_t channel) {
        for (int band = 0; band < 8; ++band) {
            const RECT rect{band * 40, 0, band * 40 + 40, kCompositorGlHeight};
            Fill(channel, D3DCLEAR_TARGET, ToColour(BandColour(band)), 1.0f, &rect);
        }
    }
    // The band centres at three heights: far from every band edge.
    void ExpectBands(const std::vector<D3DCOLOR>& pixels, const char* what, int tolerance = 3) {
        for (int band = 0; band < 8; ++band)
            for (int y : {20, 120, 220}) {
                const D3DCOLOR got = Pixel(pixels, band * 40 + 20, y);
                EXPECT_TRUE(NearRgb(got, BandColour(band), tolerance))
                    << what << ": band " << band << " y " << y << " got " << std::hex << got;
            }
    }

    testsupport::TempDir m_Dir;
    std::unique_ptr<testsupport::LayerSession> m_Session;
    // Set by the tests that load banks; goes after the cameras, before the session.
    std::unique_ptr<testsupport::BankFolder> m_Folder;
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    CompositorManager* m_Manager = nullptr;
};

}  // namespace compositortest
