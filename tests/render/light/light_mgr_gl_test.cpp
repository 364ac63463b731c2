// Light scenes on the GL device: a quad lit with channel 11's light set as each scene left it,
// drawn through the standard shader.
#include <memory>

#include "../../xw/prim/xw_gl_library_fixture.h"
#include "../../xw/shader/xw_shader_test_support.h"
#include "framework/task/ml_task_system.h"
#include "render/light/light_mgr.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/render/ka_render_state.h"
#include "support/scenegfx/layer_fixture.h"
#include "xw/math/xw_matrix.h"
#include "xw/prim/xw_prim.h"
#include "xw/transform/xw_transform.h"

namespace {

class LightSceneGl : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        XwShaderProfile profile;
        xwInitStdShaderProfile(&profile);
        profile.MAX_PARALLEL_LIGHT = 1;
        m_Shaders = std::make_unique<xwtest::StdShaderSession>(&profile);
        ASSERT_TRUE(m_Shaders->Loaded()) << "the build copies data/fs beside the tests";
        m_Session = std::make_unique<testsupport::LayerSession>(46, 16);
        ASSERT_TRUE(m_Session->Started());
        ASSERT_TRUE(RenderChannels_Create());
        m_Tasks = new MlTaskSystem();
        m_Root = new MlTask(m_Tasks);
        m_Mgr = static_cast<CLightMgr*>(LightMgr_Create(m_Root));
        ASSERT_NE(m_Mgr, nullptr);
    }
    void TearDown() override {
        if (m_Session) {
            delete m_Root;
            delete m_Tasks;
            KaResetRenderState();
            RenderChannels_Destroy();
            m_Session.reset();
        }
        m_Shaders.reset();
        GlLibraryTest::TearDown();
    }
    // A screen-filling quad facing -z, lit by the light set as a channel draw would load it.
    D3DCOLOR DrawLitQuad(const KaEnvLightSet* lights) {
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        xwTransformSetProjection(&identity);
        xwSetViewMatrix(nullptr);
        xwPrimSetMatrix(&identity);
        KaMatrix view;
        KaMatrixIdentity(&view);
        lights->Load(&view, KA_ENV_LIGHT_MASK_ALL);
        KaFlushRenderState();
        struct V {
            float p[3], n[3];
        } quad[4] = {{{-1, -1, 0.5f}, {0, 0, -1}},
                     {{-1, 1, 0.5f}, {0, 0, -1}},
                     {{1, -1, 0.5f}, {0, 0, -1}},
                     {{1, 1, 0.5f}, {0, 0, -1}}};
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
        xwPrimBeginVertexType(1, 0, 1, 0);
        xwPrimDrawVertexType(1, quad, 4);
        xwPrimEnd();
        return ReadBackBuffer()[32 * kSize + 32];
    }

    std::unique_ptr<xwtest::StdShaderSession> m_Shaders;
    std::unique_ptr<testsupport::LayerSession> m_Session;
    MlTaskSystem* m_Tasks = nullptr;
    MlTask* m_Root = nullptr;
    CLightMgr* m_Mgr = nullptr;
};

int LightGlChannel(D3DCOLOR c, int shift) { return int((c >> shift) & 0xFF); }

TEST_F(LightSceneGl, ALitQuadInChannelElevenChangesColourBetweenTwoLightScenes) {
    if (IsSkipped()) return;
    // Travelling into the screen, onto the quad that faces the viewer.
    const float intoTheScreen[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    m_Mgr->SetParallelLight(1, 0, 1.0f, 0.0f, 0.0f, intoTheScreen, 0.0f, -1, -1);
    m_Mgr->SetParallelLight(2, 0, 0.0f, 1.0f, 0.0f, intoTheScreen, 0.0f, -1, -1);
    for (int32_t scene : {1, 2}) m_Mgr->SetAmbient(scene, 0.0f, 0.0f, 0.0f, 0.0f);

    // Each captured light set keeps its scene after the channel switches on (copy on write).
    m_Mgr->SetLightScene(1);
    const KaEnvLightSet* background = RenderChannel_GetEnv(11)->GetLightSet();
    m_Mgr->SetLightScene(2);
    const KaEnvLightSet* characters = RenderChannel_GetEnv(11)->GetLightSet();
    ASSERT_NE(background, characters);

    const D3DCOLOR red = DrawLitQuad(background);
    const D3DCOLOR green = DrawLitQuad(characters);
    // Diffuse 0.8 of the default material under each light, nothing of the other colour.
    EXPECT_NEAR(LightGlChannel(red, 16), 204, 3) << std::hex << red;
    EXPECT_LE(LightGlChannel(red, 8), 3) << std::hex << red;
    EXPECT_NEAR(LightGlChannel(green, 8), 204, 3) << std::hex << green;
    EXPECT_LE(LightGlChannel(green, 16), 3) << std::hex << green;
    EXPECT_LE(LightGlChannel(green, 0), 3) << std::hex << green;
}

}  // namespace
