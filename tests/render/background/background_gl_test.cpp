// Backgrounds on the GL device: the fixture cube drawn by skies and backgrounds through the
// environments of their channels, rendered into the 64 x 64 back buffer in channel order. Entity
// colours add to the material's diffuse colour (0.8, 0.6, 0.4).
#include <cstdlib>
#include <utility>
#include <vector>

#include "../../scene/entity/entity_gl_fixture.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "render/background/background_mgr.h"
#include "render/background/sky.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"

namespace {

// Draws a sky and a background through two channel environments into one back buffer and reads
// pixels back. The fixture adds an environment for the sky channel beside the base fixture's
// m_Env. Place takes an entity through its frame calls, which only queue its draw. Pixels appear
// once the test calls Draw on each environment, so the order of those two calls decides what lies
// on top.
struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(D3DCOLOR got, Rgb want, int tolerance = 3) {
    const Rgb c{int((got >> 16) & 0xFF), int((got >> 8) & 0xFF), int(got & 0xFF)};
    // The tolerance counts for each component alone: a wanted 229 accepts 226 to 232 by default.
    if (std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
        std::abs(c.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << c.r << "," << c.g << "," << c.b << " want " << want.r << ","
                                         << want.g << "," << want.b;
}

class BackgroundGl : public entitytest::EntityGlTest {
protected:
    void SetUp() override {
        EntityGlTest::SetUp();
        // Leaving here keeps m_SkyEnv null, which is how TearDown knows that there is nothing to
        // undo.
        if (IsSkipped() || !m_Device) return;
        m_SkyEnv = new KaEnv(8);
        m_SkyEnv->CopyAttrOnWrite()->flags0 |= KA_ATTR_CULL_OFF | KA_ATTR_UNLIT;
        RenderChannel_RegisterEnv(kSkyChannel, m_SkyEnv);
        CameraTable_FillEnv(m_SkyEnv, 9);
        m_Root = new MlTask(&m_Tasks);
        m_Manager = NewBackgroundMgr(m_Root);
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_SceneRoot = new SceneNode(nullptr, identity);
    }
    void TearDown() override {
        if (m_SkyEnv != nullptr) {
            for (EntityObj* entity : m_Entities) entity->Release();
            for (SceneNode* node : m_Nodes) node->Release();
            m_SceneRoot->Release();
            delete m_Manager;
            m_Tasks.KillRoots();
            m_Tasks.RunCleanUp();
            // The environment is taken off its camera, its screen and the channel table before it
            // is deleted, so the channel keeps no pointer to it.
            m_SkyEnv->SetCamera(nullptr);
            m_SkyEnv->SetScreen(nullptr);
            RenderChannel_RegisterEnv(kSkyChannel, nullptr);
            RenderChannel_Select(0);
            delete m_SkyEnv;
        }
        EntityGlTest::TearDown();
    }
    // Hangs the entity on a new node with the matrix and runs its frame up to the queued draw.
    void Place(EntityObj* entity, const KaMatrix& matrix, float r, float g, float b) {
        // The node and the entity are both remembered, because TearDown releases them itself
        // before it releases the root node.
        auto* node = new SceneNode(m_SceneRoot, matrix);
        node->Attach(entity);
        m_Nodes.push_back(node);
        m_Entities.push_back(entity);
        entity->SetDrawFlags(0);
        entity->SetPalette(0, 0);
        entity->SetColor(r, g, b);
        entity->Main();
        entity->PreDraw();
        entity->Draw();
        entity->PostDraw();
    }
    // The centred cube ten times wider and taller: it covers the whole view.
    static KaMatrix WideMatrix() {
        const KaMatrix centred = CentredNodeMatrix();
        XwMatrix s;
        KaMatrix m;
        // The factor 1 for z leaves the depth of the cube as it was.
        xwMatrixScaling(&s, 10.0f, 10.0f, 1.0f);
        xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&m), &s, reinterpret_cast<const XwMatrix*>(&centred));
        return m;
    }

    KaEnv* m_SkyEnv = nullptr;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    CBackgroundMgr* m_Manager = nullptr;
    SceneNode* m_SceneRoot = nullptr;
    std::vector<SceneNode*> m_Nodes;
    std::vector<EntityObj*> m_Entities;
};

TEST_F(BackgroundGl, SkyInChannelTenShowsBeneathABackgroundInChannelEleven) {
    if (IsSkipped()) return;
    KaModel* model = WhiteCube();
    ASSERT_EQ(model->GetReadiness(), KA_CONTAINER_USABLE);
    auto* sky = new CSky(1, new KaObject3D(model), 1);
    sky->SetRenderChannel(kSkyChannel);
    Place(sky, WideMatrix(), 0.0f, 0.4f, 0.6f);
    Place(new CBackground(2, new KaObject3D(model), 1), CentredNodeMatrix(), 0.1f, 0.2f, 0.3f);
    ASSERT_EQ(m_SkyEnv->GetEntryCount(), 1) << "the sky queues into channel 10";
    ASSERT_EQ(m_Env->GetEntryCount(), 1) << "the background queues into channel 11";

    // The sky goes first, since the centre pixel is expected to show the background drawn over it.
    ASSERT_EQ(m_SkyEnv->Draw(1), 1);
    ASSERT_EQ(m_Env->Draw(1), 1);
    // Sums of material and entity colour times 255: the sky has 0.8 + 0 = 0.8, or 204, and 1.0, or
    // 255, twice. The background has 0.9, 0.8 and 0.7, or about 229, 204 and 178, and the
    // tolerance takes up the rounding.
    const Rgb skyColour{204, 255, 255}, backgroundColour{229, 204, 178};
    EXPECT_TRUE(Near(Pixel(32, 32), backgroundColour)) << "the background over the sky";
    // These corner pixels lie outside the centred cube but inside the widened one.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{61, 61}, std::pair{2, 61}})
        EXPECT_TRUE(Near(Pixel(x, y), skyColour)) << x << "," << y << ": the sky around it";
}

}  // namespace
