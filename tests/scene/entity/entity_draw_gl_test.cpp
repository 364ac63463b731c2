// An entity drawn on the GL device: the fixture cube on a node, prepared, drawn and restored in
// channel 11 with the game camera, then the channel's environment pass renders the 64 x 64
// target. The entity colour is added to the material's diffuse colour (0.8, 0.6, 0.4).
#include "entity_gl_fixture.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"

namespace {

using EntityDrawGl = entitytest::EntityGlTest;

TEST_F(EntityDrawGl, CubeEntityShowsWithItsColourAtTheGameCamera) {
    if (IsSkipped()) return;
    KaModel* model = WhiteCube();
    ASSERT_EQ(model->GetReadiness(), KA_CONTAINER_USABLE);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* root = new SceneNode(nullptr, identity);
    // Node 1 of the cube sits at x 2: the node's matrix brings it back to the middle.
    auto* node = new SceneNode(root, CentredNodeMatrix());
    auto* entity = new EntityObj(new KaObject3D(model), 1, "");
    node->Attach(entity);
    entity->SetDrawFlags(0);
    entity->SetPalette(0, 0);
    entity->SetColor(0.1f, 0.2f, 0.3f);
    entity->Main();
    entity->PreDraw();
    entity->Draw();
    entity->PostDraw();
    ASSERT_EQ(m_Env->GetEntryCount(), 1);
    ASSERT_EQ(m_Env->Draw(1), 1);

    const D3DCOLOR centre = Pixel(32, 32);
    // (0.9, 0.8, 0.7) times the white base map.
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 229, 3) << std::hex << centre;
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 204, 3) << std::hex << centre;
    EXPECT_NEAR(int(centre & 0xFF), 178, 3) << std::hex << centre;
    EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, 0x000080u) << "outside the cube the clear colour stays";
    EXPECT_EQ(Pixel(61, 61) & 0xFFFFFF, 0x000080u);
    EXPECT_EQ(m_Env->GetAttr()->flags0 & 0x2u, 0u) << "the channel is put back after the pass";

    entity->Release();
    node->Release();
    root->Release();
}

}  // namespace
