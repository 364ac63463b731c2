// The entity GL fixture with a bank folder over its layer session: bank 40 holds a cube whose
// texture is opaque grey (kOwnFill), and helpers make entities of a cube that samples a chosen
// slot of nine surfaces of that texture and draw them through channel 11. Entity colours add to
// the material's diffuse colour (0.8, 0.6, 0.4); these entities' own colour is 0.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "../../scene/entity/entity_gl_fixture.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"

namespace bgtest {

class BankEntityGlTest : public entitytest::EntityGlTest {
protected:
    static constexpr int32_t kEntityBank = 40;
    static constexpr int32_t kSlots = 9;
    static constexpr uint8_t kOwnFill = 0x20;

    void SetUp() override {
        EntityGlTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Folder = std::make_unique<testsupport::BankFolder>();
        LoadGreyBank(kEntityBank, {kOwnFill});
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_Root = new SceneNode(nullptr, identity);
    }
    void TearDown() override {
        if (m_Folder) {
            for (EntityObj* entity : m_Entities) entity->Release();
            for (SceneNode* node : m_Nodes) node->Release();
            m_Root->Release();
            BeforeFolderGoes();
            // Containers (models, cameras, screens) go before the folder, whose teardown sweeps
            // the object manager; the entity fixture's own teardown then finds them gone.
            for (KaContainer* c : m_Release) c->Release();
            m_Release.clear();
            m_Env->SetCamera(nullptr);
            m_Env->SetScreen(nullptr);
            CameraTable_Destroy();
            m_Folder.reset();
        }
        EntityGlTest::TearDown();
    }
    virtual void BeforeFolderGoes() {}

    // Writes and loads a bank of one textured cube per fill, each texture opaque grey.
    void LoadGreyBank(int32_t bank, const std::vector<uint8_t>& fills) {
        testsupport::BankLists lists;
        for (uint8_t fill : fills) lists.push_back(testsupport::TexturedModelList(1, fill, D3DFMT_X8R8G8B8));
        testsupport::LoadBankNow(*m_Folder, bank, lists);
    }
    // The cube sampling `slot`, over nine surfaces of bank 40's texture.
    KaObject3D* CubeSampling(int32_t slot) {
        m_Images.push_back(std::make_unique<testsupport::XwImage>(testsupport::MakeCubeModel(0x1, slot)));
        KaModel* model = Cube(*m_Images.back());
        KaTexture* own = DataMgr_GetModel(kEntityBank, 0)->GetTexture();
        std::vector<KaTextureSurface*> surfaces;
        for (int32_t i = 0; i < kSlots; ++i) surfaces.push_back(new KaTextureSurface(own, 0));
        auto* textures = new KaTexture(surfaces.data(), kSlots);
        for (KaTextureSurface* s : surfaces) s->Release();
        auto* object = new KaObject3D(model, textures);
        textures->Release();
        return object;
    }
    // Hangs the entity (released by the fixture) on a node that centres the cube.
    void Place(EntityObj* entity) {
        auto* node = new SceneNode(m_Root, CentredNodeMatrix());
        node->Attach(entity);
        m_Nodes.push_back(node);
        m_Entities.push_back(entity);
        entity->SetDrawFlags(0);
        entity->SetPalette(0, 0);
        entity->SetColor(0.0f, 0.0f, 0.0f);
    }
    // One frame of the entity drawn through channel 11's pass; the pixel in the middle.
    D3DCOLOR DrawnCentre(EntityObj* entity) {
        m_Env->ResetFrame();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
        entity->Main();
        entity->PreDraw();
        entity->Draw();
        entity->PostDraw();
        EXPECT_EQ(m_Env->GetEntryCount(), 1);
        EXPECT_EQ(m_Env->Draw(1), 1);
        return Pixel(32, 32);
    }
    // The diffuse colour times the texel (r, g, b), within 4.
    static ::testing::AssertionResult IsLit(D3DCOLOR got, int r, int g, int b, int tolerance = 4) {
        const int want[3] = {int(0.8f * float(r)), int(0.6f * float(g)), int(0.4f * float(b))};
        const int have[3] = {int((got >> 16) & 0xFF), int((got >> 8) & 0xFF), int(got & 0xFF)};
        for (int i = 0; i < 3; ++i)
            if (std::abs(want[i] - have[i]) > tolerance)
                return ::testing::AssertionFailure() << "got " << have[0] << "," << have[1] << "," << have[2]
                                                     << ", want " << want[0] << "," << want[1] << "," << want[2];
        return ::testing::AssertionSuccess();
    }
    static ::testing::AssertionResult IsGrey(D3DCOLOR got, uint8_t fill) { return IsLit(got, fill, fill, fill); }

    std::unique_ptr<testsupport::BankFolder> m_Folder;
    std::vector<std::unique_ptr<testsupport::XwImage>> m_Images;
    SceneNode* m_Root = nullptr;
    std::vector<SceneNode*> m_Nodes;
    std::vector<EntityObj*> m_Entities;
};

}  // namespace bgtest
