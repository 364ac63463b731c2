// The texture-variant registry over a loaded texture bank: entities take their group's textures
// for the current scene, keep them for scenes without entries, and leave when they die.
#include "render/background/dp_tex_registry.h"

#include <algorithm>

#include "background_fixture.h"
#include "render/background/dp_tex.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"

namespace {

// Runs the registry's free functions against two texture banks: bank 40 supplies the one model the
// test entities are built on, bank 122 the variant textures. The checks compare texture unit
// pointers, so a slot counts as swapped when it holds the very unit that UnitOf finds in bank 122.
// A scene change re-textures entities already registered, while registering applies the current
// scene at once, and the tests cover both orders.
constexpr int32_t kEntityBank = 40;

class DPTexRegistryTest : public bgtest::BackgroundRigTest {
protected:
    void SetUp() override {
        BackgroundRigTest::SetUp();
        LoadBank(kEntityBank, {bgtest::TexturedModelList(1)});
    }
    void TearDown() override {
        // A registry that a test created goes before the base fixture is torn down, also when a
        // failed ASSERT ended the test early.
        DPTex_Destroy();
        BackgroundRigTest::TearDown();
    }
    // Bank 122 with one textured model per name, except the models of the names in `without`.
    void LoadVariantBank(const std::vector<std::string>& without = {}) {
        testsupport::BankLists lists;
        // The position in the name list is the model's index in the bank, and UnitOf relies on
        // that. A missing name therefore still gets a model, only without a texture, so the names
        // after it keep their indices.
        for (const std::string& name : dptex::BuildNameList()) {
            const bool missing = std::find(without.begin(), without.end(), name) != without.end();
            lists.push_back(bgtest::TexturedModelList(missing ? 0 : 1));
        }
        LoadBank(DPTEX_TEXTURE_BANK, lists);
    }
    // Gives null when the model or its texture is absent, so a comparison against it proves
    // something only where the unit is known to exist.
    static KaTextureUnit* UnitOf(const std::string& name) {
        const std::vector<std::string> names = dptex::BuildNameList();
        const auto index = static_cast<int32_t>(std::find(names.begin(), names.end(), name) - names.begin());
        KaObject3D* model = DataMgr_GetModel(DPTEX_TEXTURE_BANK, index);
        return model != nullptr && model->GetTexture() != nullptr ? model->GetTexture()->GetUnit(0) : nullptr;
    }
    static KaTextureUnit* Slot(EntityObj* entity, int32_t slot) { return entity->GetObject3D()->GetTexture()->GetUnit(slot); }
    // The caller owns the entity and ends it with Release.
    static EntityObj* NewEntity(const char* name) {
        return new EntityObj(bgtest::ObjectWithSurfaces(DataMgr_GetModel(kEntityBank, 0)->GetModel(), 9), 1, name);
    }
};

TEST_F(DPTexRegistryTest, WithoutTheRegistryNothingIsRegisteredOrSwapped) {
    LoadVariantBank();
    EntityObj* entity = NewEntity("dp_plain");
    EXPECT_EQ(DPTex_Apply(entity, 0), 0);
    DPTex_SetScene(0);
    DPTex_Unregister(entity);
    EXPECT_EQ(DPTex_Get(), nullptr);
    EXPECT_EQ(entity->GetPrivateTextures(), nullptr);
    entity->Release();
}

TEST_F(DPTexRegistryTest, EntitiesTakeTheirSceneTexturesOnceASceneIsSet) {
    LoadVariantBank();
    DPTex_Create();
    ASSERT_NE(DPTex_Get(), nullptr);
    // Scene 13 lies past the last scene with entries, 12, so registering alone leaves the entity's
    // own textures in place.
    EXPECT_EQ(DPTex_Get()->GetScene(), 13);
    EntityObj* car = NewEntity("dp_car");
    KaTextureUnit* original = Slot(car, 0);
    EXPECT_EQ(DPTex_Apply(car, 1), 1);
    EXPECT_EQ(car->GetPrivateTextures(), nullptr) << "no entry for scene 13";

    DPTex_ForceSetSenen(0);
    // Without this check the comparisons below could pass with null on both sides.
    ASSERT_NE(UnitOf("ZEZ2_T_St1_YM_town_DP05"), nullptr);
    EXPECT_EQ(Slot(car, 2), UnitOf("ZEZ2_T_St1_YM_town_DP05"));
    EXPECT_EQ(Slot(car, 3), UnitOf("ZEZ2_T_St1_YM_town_DP04"));
    EXPECT_EQ(Slot(car, 4), UnitOf("ZEZ2_T_St1_YM_town_DP03"));
    EXPECT_EQ(Slot(car, 0), original);
    // Scenes without entries keep the previous scene's textures.
    for (int32_t scene : {9, 13, 40, -1}) {
        // 9 is a gap within the scene range, 13 and 40 lie past it and -1 before it.
        DPTex_SetScene(scene);
        EXPECT_EQ(Slot(car, 2), UnitOf("ZEZ2_T_St1_YM_town_DP05")) << scene;
    }
    DPTex_SetScene(7);
    EXPECT_EQ(Slot(car, 3), UnitOf("ZEZ2_T_B_St3_YZ_C3_DP04"));
    // One registering later is textured for the current scene at once; group 23 has only scene 0.
    EntityObj* gun = NewEntity("dp_gun");
    DPTex_Apply(gun, 0);
    EXPECT_EQ(Slot(gun, 2), UnitOf("ZEZ2_T_B_St3_YZ_C3_DP05"));
    EntityObj* bird = NewEntity("dp_bird");
    DPTex_Apply(bird, 23);
    EXPECT_EQ(bird->GetPrivateTextures(), nullptr);
    // The bird counts too, although its group gave it no texture in scene 7.
    EXPECT_EQ(DPTex_Get()->GetCount(), 3u);
    for (EntityObj* e : {car, gun, bird}) e->Release();
}

TEST_F(DPTexRegistryTest, RegisteringAgainReplacesTheGroupAndTheDeadLeave) {
    LoadVariantBank();
    DPTex_Create();
    DPTex_SetScene(0);
    EntityObj* entity = NewEntity("dp_twice");
    DPTex_Apply(entity, 1);
    DPTex_Apply(entity, 19);
    EXPECT_EQ(DPTex_Get()->GetGroup(entity), 19);
    EXPECT_EQ(DPTex_Get()->GetCount(), 1u);
    EXPECT_EQ(Slot(entity, 2), UnitOf("ZEZ2_T_St1_YM_town_DP04"));
    DPTex_SetScene(1);
    EXPECT_EQ(Slot(entity, 2), UnitOf("ZEZ2_T_St1_YM_hill_DP04"));
    // Group 1 put this texture there in scene 0. Replacing the group does not restore the slots
    // that only the old group filled.
    EXPECT_EQ(Slot(entity, 3), UnitOf("ZEZ2_T_St1_YM_town_DP04")) << "group 1 is no longer applied";

    EntityObj* other = NewEntity("dp_other");
    DPTex_Apply(other, 0);
    EXPECT_EQ(DPTex_Get()->GetCount(), 2u);
    // The release ends the entity, which takes it out of the registry without a call to
    // DPTex_Unregister.
    entity->Release();
    EXPECT_EQ(DPTex_Get()->GetCount(), 1u);
    EXPECT_EQ(DPTex_Get()->GetGroup(entity), -1);
    DPTex_SetScene(2);  // would touch the dead entity if it stayed
    EXPECT_EQ(Slot(other, 2), UnitOf("ZEZ2_T_St2_YM_c01_02B_DP05"));
    other->Release();
}

TEST_F(DPTexRegistryTest, AMissingTextureStopsTheEntryAndALateBankIsFound) {
    DPTex_Create();
    DPTex_SetScene(0);
    EntityObj* entity = NewEntity("dp_late");
    KaTextureUnit* originalThree = Slot(entity, 3);
    KaTextureUnit* originalFour = Slot(entity, 4);
    DPTex_Apply(entity, 1);
    EXPECT_EQ(entity->GetPrivateTextures(), nullptr) << "bank 122 is not loaded yet";

    LoadVariantBank({"ZEZ2_T_St1_YM_town_DP04"});
    // The scene is 0 already, yet setting it again applies the entries once more, and this time
    // bank 122 is there.
    DPTex_SetScene(0);
    EXPECT_EQ(Slot(entity, 2), UnitOf("ZEZ2_T_St1_YM_town_DP05"));
    // Group 1 fills slots 2, 3 and 4 in that order. Slot 2 is done before the missing name is met,
    // and slot 4 is not reached although its texture exists.
    EXPECT_EQ(Slot(entity, 3), originalThree) << "the missing name stops the entry";
    EXPECT_EQ(Slot(entity, 4), originalFour);
    EXPECT_NE(UnitOf("ZEZ2_T_St1_YM_town_DP03"), nullptr);
    entity->Release();
    // The bank goes after the entity, whose slot 2 still held one of its texture units.
    FreeBank(DPTEX_TEXTURE_BANK);
}

}  // namespace
