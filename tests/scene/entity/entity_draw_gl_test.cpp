// An entity drawn on the GL device: the fixture cube on a node, prepared, drawn and restored in
// channel 11 with the game camera, then the channel's environment pass renders the 64 x 64
// target. The entity colour is added to the material's diffuse colour (0.8, 0.6, 0.4).
#include "../../scenegfx/env/ka_env_gl_fixture.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/screen/ka_screen.h"
#include "xw/texture/xw_texture.h"

namespace {

class EntityDrawGl : public kaenvtest::EnvGlTest {
protected:
    void SetUp() override {
        EnvGlTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Env->CopyAttrOnWrite()->flags0 |= KA_ATTR_UNLIT;
        RenderChannel_RegisterEnv(11, m_Env);
        CameraTable_Create();
        KaCamera* camera = CameraTable_GetCamera(9);
        camera->SetPositionXYZ(0.0f, 0.0f, 3.0f);
        camera->SetTargetXYZ(0.0f, 0.0f, 0.0f);
        camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
        camera->SetFovy(16384);
        camera->SetAspect(1.0f);
        camera->SetNear(0.1f);
        camera->SetFar(100.0f);
        KaScreen* screen = CameraTable_GetScreen(9);
        screen->SetRect(0.0f, 0.0f, float(kSize), float(kSize));
        screen->SetOffset(float(kSize) * 0.5f, float(kSize) * 0.5f);
        CameraTable_FillEnv(m_Env, 9);
    }
    void TearDown() override {
        if (m_Texel != nullptr) {
            xwSetCurrentTextureList(nullptr);
            xwReleaseTexture(m_Texel);
        }
        if (m_Session) {
            m_Env->SetCamera(nullptr);
            m_Env->SetScreen(nullptr);
            RenderChannel_RegisterEnv(11, nullptr);
            RenderChannel_Select(0);
            CameraTable_Destroy();
        }
        EnvGlTest::TearDown();
    }
    // The cube with a white 2 x 2 base map as texture 0 of its runtime list.
    KaModel* WhiteCube() {
        KaModel* model = Cube();
        m_Texel = model->GetWrapper()->textureList->m_Entries.get();
        EXPECT_EQ(xwCreateTexture(m_Texel, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, 0, 0, 0, 0), 1);
        IDirect3DTexture9* texture = xwGetRecordTexture(m_Texel);
        D3DLOCKED_RECT rect{};
        if (texture != nullptr && texture->LockRect(0, &rect, nullptr, 0) == D3D_OK) {
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch)[x] = 0xFFFFFFFFu;
            texture->UnlockRect(0);
        }
        return model;
    }

    XwTexture* m_Texel = nullptr;
};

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
