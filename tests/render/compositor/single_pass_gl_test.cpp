// The single-pass techniques' output on the GL device: our shaders from data/fs/shader on a
// temporary "shader+" mount, the manager's targets at 320 x 240, input images made with clears.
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
#include "support/platform/win32/temp_dir.h"
#include "support/scenegfx/layer_fixture.h"

namespace {

constexpr int32_t kSinglePassGlWidth = 320;
constexpr int32_t kSinglePassGlHeight = 240;

std::string ReadDataShader(const std::string& name) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/shader/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rgb {
    int r, g, b;
};

Rgb ToRgb(D3DCOLOR colour) {
    return {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
}

bool NearRgb(D3DCOLOR colour, Rgb expected, int tolerance = 3) {
    const Rgb c = ToRgb(colour);
    return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
           std::abs(c.b - expected.b) <= tolerance;
}

// Eight vertical bands of different colours: band i spans x from 40 i to 40 i + 40.
Rgb BandColour(int band) { return {20 + band * 30, 230 - band * 25, 60 + (band % 3) * 70}; }
D3DCOLOR ToColour(Rgb c, int alpha = 255) {
    return D3DCOLOR(uint32_t(alpha) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
}

class SinglePassGl : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        App_ResetDisplayModeForTest();
        m_Session = std::make_unique<testsupport::LayerSession>(4, 16);
        ASSERT_TRUE(m_Session->Started());
        m_Sorter = std::make_unique<QmxQuimbelSortManager>(16);
        KaEnvSetSortManager(m_Sorter.get());
        if (VoFileServerGet() == nullptr) VoFileServerCreate();
        for (const char* name : {"PostProcessing.vs", "Border.ps", "ColorFilter.ps", "RadialBlur.ps", "Refraction.ps",
                                 "Sepia.ps", "SoftParticles.ps"})
            m_Dir.Write(name, ReadDataShader(name));
        VoFileServerAssign("shader+", 1, (m_Dir.Path() + "/").c_str(), 0);
        RenderChannels_Create();
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        for (int32_t channel : {11, 13, 30, 55, 56, 57, 59, 60, 61, 62})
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
            RenderChannels_Destroy();
            VoFileServerDestroy();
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
    D3DCOLOR Pixel(const std::vector<D3DCOLOR>& pixels, int x, int y, int width = kSinglePassGlWidth) {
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
            const RECT rect{band * 40, 0, band * 40 + 40, kSinglePassGlHeight};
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
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    CompositorManager* m_Manager = nullptr;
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

    // A particle drawn into the layer shows over the image (the layer is half size).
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

}  // namespace
