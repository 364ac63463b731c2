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
#include "support/platform/d3d9/image_file_writer.h"
#include "support/scenegfx/xw_container_writer.h"
#include "support/vfx/effect_rig.h"

namespace bgtest {

using testsupport::Bytes;

// The bank the background tests place their models in.
inline constexpr int32_t kBgBank = 41;

// A 4x4 texture image as a bank's texture entry.
inline Bytes TextureEntry() {
    return testsupport::BankEntry("KTEX", imagefile::WriteDds(imagefile::DdsOptions{}));
}

// The cube model with a texture list of `count` entries ahead of the cube's own (the first list
// is the model's).
inline Bytes TextureListModel(int32_t count) {
    testsupport::XwContainerWriter w;
    w.BeginChunk("XZTL");
    w.I32(count);
    w.Ptr("entries");
    w.Label("entries");
    for (int32_t i = 0; i < count; ++i) {
        w.U32(0x200);
        w.U32(0);
        w.I16(7);
        w.I16(7);
        w.U32(0);
        w.U32(0);
    }
    w.EndChunk();
    testsupport::WriteCubeChunks(w, 0x3);
    return w.Build();
}

// A list holding one model whose texture list is the list's one image (count 1) or empty (0).
inline std::vector<Bytes> TexturedModelList(int32_t count) {
    const std::vector<uint32_t> refs(static_cast<size_t>(count), 0);
    return {TextureEntry(), testsupport::BankEntry("KMDL", TextureListModel(count)),
            testsupport::BankEntry("KTTB", testsupport::TablePayload(refs))};
}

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

    void LoadBank(int32_t bank, const testsupport::BankLists& lists) {
        rig->Folder().Write(bank, lists);
        JobMgr_RequestLoadBank(bank, 0, 1);
        // Texture entries wait for their textures, which the program's pump creates.
        for (int32_t frame = 0; frame < 1000 && JobMgr_GetPendingCount() > 0; ++frame) {
            rig->Folder().Frame();
            KaTextureSystemFinishAllPending();
        }
        ASSERT_TRUE(DataMgr_IsBankLoaded(bank)) << bank << " " << rig->Folder().Text();
    }
    void FreeBank(int32_t bank) {
        JobMgr_RequestFreeBank(bank, 0);
        rig->Folder().RunUntilIdle();
    }

    std::unique_ptr<testsupport::EffectRig> rig;
};

}  // namespace bgtest
