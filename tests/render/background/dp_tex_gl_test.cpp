// The texture-variant registry on the GL device: an entity whose cube samples texture slot 2 is
// registered, then each scene change puts that scene's variant from bank 122 into the slot, and
// the entity draws in channel 11 with the variant's colour (opaque grey textures). Entity colours add to the material's
// diffuse colour (0.8, 0.6, 0.4); the entity's own colour is 0 here.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../scene/entity/entity_gl_fixture.h"
#include "game/data_mgr.h"
#include "render/background/dp_tex.h"
#include "render/background/dp_tex_registry.h"
#include "render/background/dp_tex_tables.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"

namespace {

constexpr int32_t kGlEntityBank = 40;
constexpr int32_t kGlVariantGroup = 19;  // slot 2: the scene's "_DP04" variant in scenes 0 and 1
constexpr int32_t kGlEntitySlots = 9;
constexpr uint8_t kGlOwnFill = 0x20, kGlOtherFill = 0x40;

struct GlVariant {
    int32_t scene;
    const char* name;
    uint8_t fill;
};
const GlVariant kGlVariants[] = {{0, "ZEZ2_T_St1_YM_town_DP04", 0xFF}, {1, "ZEZ2_T_St1_YM_hill_DP04", 0x80}};

class DPTexGl : public entitytest::EntityGlTest {
protected:
    void SetUp() override {
        EntityGlTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        // The bank folder runs over the fixture's layer session.
        m_Folder = std::make_unique<testsupport::BankFolder>();
        testsupport::LoadBankNow(*m_Folder, kGlEntityBank, {testsupport::TexturedModelList(1, kGlOwnFill, D3DFMT_X8R8G8B8)});
        testsupport::BankLists lists;
        for (const std::string& name : dptex::BuildNameList()) {
            uint8_t fill = kGlOtherFill;
            for (const GlVariant& v : kGlVariants)
                if (name == v.name) fill = v.fill;
            lists.push_back(testsupport::TexturedModelList(1, fill, D3DFMT_X8R8G8B8));
        }
        testsupport::LoadBankNow(*m_Folder, DPTEX_TEXTURE_BANK, lists);
    }
    void TearDown() override {
        if (m_Folder) {
            if (m_Entity != nullptr) m_Entity->Release();
            if (m_Node != nullptr) m_Node->Release();
            if (m_Root != nullptr) m_Root->Release();
            DPTex_Destroy();
            // Containers (models, cameras, screens) go before the folder, whose teardown sweeps the
            // object manager; the fixture's own teardown then finds them gone.
            for (KaContainer* c : m_Release) c->Release();
            m_Release.clear();
            m_Env->SetCamera(nullptr);
            m_Env->SetScreen(nullptr);
            CameraTable_Destroy();
            m_Folder.reset();
        }
        EntityGlTest::TearDown();
    }
    // The cube sampling slot 2, over nine surfaces of the entity bank's own texture.
    EntityObj* NewEntity() {
        KaModel* model = Cube(m_SlotTwoImage);
        KaTexture* own = DataMgr_GetModel(kGlEntityBank, 0)->GetTexture();
        std::vector<KaTextureSurface*> surfaces;
        for (int32_t i = 0; i < kGlEntitySlots; ++i) surfaces.push_back(new KaTextureSurface(own, 0));
        auto* textures = new KaTexture(surfaces.data(), kGlEntitySlots);
        for (KaTextureSurface* s : surfaces) s->Release();
        auto* object = new KaObject3D(model, textures);
        textures->Release();
        return new EntityObj(object, 1, "dp_gl");
    }
    // One frame of the entity drawn through channel 11's pass; the pixel in the middle.
    D3DCOLOR DrawnCentre() {
        m_Env->ResetFrame();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
        m_Entity->Main();
        m_Entity->PreDraw();
        m_Entity->Draw();
        m_Entity->PostDraw();
        EXPECT_EQ(m_Env->GetEntryCount(), 1);
        EXPECT_EQ(m_Env->Draw(1), 1);
        return Pixel(32, 32);
    }
    static ::testing::AssertionResult IsGrey(D3DCOLOR got, uint8_t fill) {
        const int want[3] = {int(0.8f * fill), int(0.6f * fill), int(0.4f * fill)};
        const int have[3] = {int((got >> 16) & 0xFF), int((got >> 8) & 0xFF), int(got & 0xFF)};
        for (int i = 0; i < 3; ++i)
            if (std::abs(want[i] - have[i]) > 4)
                return ::testing::AssertionFailure() << "got " << have[0] << "," << have[1] << "," << have[2]
                                                     << ", want the diffuse colour times " << int(fill);
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<testsupport::BankFolder> m_Folder;
    testsupport::XwImage m_SlotTwoImage{testsupport::MakeCubeModel(0x1, 2)};
    SceneNode* m_Root = nullptr;
    SceneNode* m_Node = nullptr;
    EntityObj* m_Entity = nullptr;
};

TEST_F(DPTexGl, AfterASceneChangeARegisteredEntityDrawsWithItsVariantsTexture) {
    if (IsSkipped()) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    m_Root = new SceneNode(nullptr, identity);
    m_Node = new SceneNode(m_Root, CentredNodeMatrix());
    m_Entity = NewEntity();
    m_Node->Attach(m_Entity);
    m_Entity->SetDrawFlags(0);
    m_Entity->SetPalette(0, 0);
    m_Entity->SetColor(0.0f, 0.0f, 0.0f);

    DPTex_Create();
    ASSERT_EQ(DPTex_Apply(m_Entity, kGlVariantGroup), 1);
    EXPECT_TRUE(IsGrey(DrawnCentre(), kGlOwnFill)) << "no scene set: the entity's own texture";
    for (const GlVariant& v : kGlVariants) {
        SCOPED_TRACE(v.name);
        DPTex_SetScene(v.scene);
        EXPECT_TRUE(IsGrey(DrawnCentre(), v.fill));
    }
    DPTex_SetScene(9);  // no entries: the last scene's variant stays
    EXPECT_TRUE(IsGrey(DrawnCentre(), kGlVariants[1].fill));
}

}  // namespace
