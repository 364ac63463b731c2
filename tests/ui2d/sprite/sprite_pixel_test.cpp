#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../../xw/prim/xw_gl_library_fixture.h"
#include "../../xw/shader/xw_shader_test_support.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "datakit/image_file_writer.h"
#include "support/scenegfx/layer_fixture.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/texture_cache.h"
#include "xw/math/xw_matrix.h"

namespace {

// The layer step's batch drawn on the GL device into its 64 x 64 back buffer, through the
// standard shaders with identity view and projection.
class SpritePixelTest : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        m_Session = std::make_unique<testsupport::LayerSession>();
        ASSERT_TRUE(m_Session->Started());
        GlLibraryTest::SetUp();
        if (IsSkipped() || m_Device == nullptr) return;
        m_Shaders = std::make_unique<xwtest::StdShaderSession>();
        ASSERT_TRUE(m_Shaders->Loaded());
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        xwTransformSetProjection(&identity);
        m_Env = new KaEnv(8);
        RenderChannel_RegisterEnv(69, m_Env);
        TextureCache_Create();
    }
    void TearDown() override {
        SprMgr_ClearQueues();
        TextureCache_Destroy();
        RenderChannel_RegisterEnv(69, nullptr);
        RenderChannel_Select(0);
        delete m_Env;
        m_Shaders.reset();
        GlLibraryTest::TearDown();
        m_Session.reset();
    }

    std::unique_ptr<testsupport::LayerSession> m_Session;
    std::unique_ptr<xwtest::StdShaderSession> m_Shaders;
    KaEnv* m_Env = nullptr;
};

TEST_F(SpritePixelTest, SpriteCoversItsSquareOfTheTarget) {
    if (IsSkipped()) return;
    imagefile::DdsOptions options;
    options.format = D3DFMT_X8R8G8B8;
    options.width = 16;
    options.height = 16;
    options.fill = 0xF0;
    const std::vector<uint8_t> dds = imagefile::WriteDds(options);
    TextureEntry* entry = TextureCache_LoadImage(0x77, dds.data(), static_cast<uint32_t>(dds.size()));
    ASSERT_NE(entry, nullptr);

    // 16 texture pixels to half the view: the sprite spans -0.5..0.5 of clip space.
    SpriteParam p;
    p.entry = entry;
    p.layout = kSprLayoutScreen;
    p.translation = {-0.5f, -0.5f, 0.0f};
    p.scale = {1.0f / 16, 1.0f / 16, 1.0f};
    p.colour = {255, 0, 0, 255};  // red vertices tint the grey texels
    SprMgr_DrawSpriteFromEntry(&p, 0, 0, 0);
    SprMgr_DrawLayer(0);
    ASSERT_EQ(m_Env->GetEntryCount(), 1);

    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    KaQmxEnvEntry* batch = m_Env->GetEntry(0);
    KaMatrixIdentity(batch->GetViewMatrix());
    KaSetDrawingEnv(m_Env);
    EXPECT_EQ(batch->GetCallback()(batch, m_Env, 2), 1);  // the translucent pass
    KaSetDrawingEnv(nullptr);

    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), size_t{kSize} * kSize);
    // Inside: the texel (0xF0 in each channel) times the red vertices, opaque; outside: the clear
    // colour. The edge rows and columns are left to the rasteriser.
    auto channelsNear = [](D3DCOLOR c, int red) {
        const int expected[3] = {0, 0, red};  // blue, green, red
        for (int i = 0; i < 3; ++i) {
            if (std::abs(static_cast<int>((c >> (8 * i)) & 0xFF) - expected[i]) > 2) return false;
        }
        return true;
    };
    int wrong = 0;
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x) {
            const bool inside = x >= 17 && x < 47 && y >= 17 && y < 47;
            const bool outside = x < 15 || x >= 49 || y < 15 || y >= 49;
            const D3DCOLOR c = pixels[y * kSize + x];
            if (inside && !channelsNear(c, 0xF0)) ++wrong;
            if (outside && (c & 0xFFFFFF) != 0) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << std::hex << "centre " << pixels[32 * kSize + 32] << " corner " << pixels[0];
}

}  // namespace
