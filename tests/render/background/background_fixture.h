// Shared set-up of the background tests: the effect rig (scene, channels, script manager, banks)
// with helpers that write and load banks of small models.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "support/vfx/effect_rig.h"

namespace bgtest {

using testsupport::Bytes;

// The bank the background tests place their models in.
inline constexpr int32_t kBgBank = 41;

using testsupport::TexturedModelList;

// A new instance of the model over `count` texture surfaces of their own; the caller owns it.
inline KaObject3D* ObjectWithSurfaces(KaModel* model, int32_t count) {
    std::vector<KaTextureSurface*> surfaces;
    for (int32_t i = 0; i < count; ++i)
        surfaces.push_back(new KaTextureSurface(8, 8, KaTextureKind(KA_KIND_DYNAMIC), nullptr, 0));
    auto* textures = new KaTexture(surfaces.data(), count);
    for (KaTextureSurface* surface : surfaces) surface->Release();
    auto* object = new KaObject3D(model, textures);
    textures->Release();
    return object;
}

class BackgroundRigTest : public ::testing::Test {
protected:
    void SetUp() override { rig = std::make_unique<testsupport::EffectRig>(); }
    void TearDown() override { rig.reset(); }

    void LoadBank(int32_t bank, const testsupport::BankLists& lists) { testsupport::LoadBankNow(rig->Folder(), bank, lists); }
    void FreeBank(int32_t bank) {
        JobMgr_RequestFreeBank(bank, 0);
        rig->Folder().RunUntilIdle();
    }

    std::unique_ptr<testsupport::EffectRig> rig;
};

}  // namespace bgtest
