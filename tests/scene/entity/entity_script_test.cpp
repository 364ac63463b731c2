// The stage scripts' entity functions over a loaded bank: motion lengths, motion starts, scales,
// alphas and world positions of named entities, and what they do for missing targets.
#include <gtest/gtest.h>

#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/entity/entity_script.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/game/bank_fixture.h"
#include "support/scene/entity_fixture.h"

namespace {

// Calls the name-based entity functions and reads their effect back from the entity objects. The
// fixture writes a bank with two motions of 10 and 24 frames, requests its load and runs the
// folder until idle, so a test body can use motion indices 0 and 1 at once. Each test that needs
// an entity builds its own under a name, and the script calls reach it by that name alone.
// Teardown frees the bank first, then the model, then the folder.
constexpr int32_t kEntityScriptBank = 40;

class EntityScriptTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        m_Folder = std::make_unique<testsupport::BankFolder>();
        testsupport::BankLists lists(1);
        lists[0].push_back(testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 10, 10)));
        lists[0].push_back(testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 24, 10)));
        m_Folder->Write(kEntityScriptBank, lists);
        JobMgr_RequestLoadBank(kEntityScriptBank, 0, 1);
        m_Folder->RunUntilIdle();
        ASSERT_TRUE(DataMgr_IsBankLoaded(kEntityScriptBank));
    }
    void TearDown() override {
        // The free is a request like the load, so the folder must run once more before the objects
        // it works on are torn down.
        JobMgr_RequestFreeBank(kEntityScriptBank, 0);
        m_Folder->RunUntilIdle();
        // The folder's object manager holds the model: release it while that manager lives.
        ReleaseResources();
        m_Folder.reset();
        EntityTest::TearDown();
    }
    std::unique_ptr<testsupport::BankFolder> m_Folder;
};

TEST_F(EntityScriptTest, MotionLengthsOfTheBankAndZeroForMissingMotions) {
    EXPECT_FLOAT_EQ(Entity_GetMotionFrameNum(kEntityScriptBank, 0), 10.0f);
    EXPECT_FLOAT_EQ(Entity_GetMotionFrameNum(kEntityScriptBank, 1), 24.0f);
    // Index 2 is one past the two motions written, and bank 41 was not loaded by the fixture. Both
    // answer 0 rather than fail.
    EXPECT_FLOAT_EQ(Entity_GetMotionFrameNum(kEntityScriptBank, 2), 0.0f);
    EXPECT_FLOAT_EQ(Entity_GetMotionFrameNum(kEntityScriptBank + 1, 0), 0.0f);
}

TEST_F(EntityScriptTest, SetMotionPlaysOnceByDefaultAndFadesOverTheBlendFrames) {
    EntityObj* entity = new EntityObj(new KaObject3D(m_Model), 1, "runner");
    // The bank's own motion pointers, kept so that the checks below compare identity and not just
    // length.
    auto* first = static_cast<KaMotion*>(DataMgr_GetCameraMotion(kEntityScriptBank, 0));
    auto* second = static_cast<KaMotion*>(DataMgr_GetCameraMotion(kEntityScriptBank, 1));
    // Loop and blend are left to their defaults, which show as loop 0 and a cross fade of length
    // 0.
    Entity_SetMotion("runner", kEntityScriptBank, 0);
    EXPECT_EQ(entity->GetMotion(), first);
    EXPECT_EQ(entity->GetBaseSlot(0).loop, 0);
    EXPECT_FLOAT_EQ(entity->GetCrossFadeLength(), 0.0f);
    Entity_SetMotion("runner", kEntityScriptBank, 1, true, 6.0f);
    EXPECT_EQ(entity->GetMotion(), second);
    EXPECT_EQ(entity->GetBaseSlot(0).loop, 1);
    // During a fade the new motion takes base slot 0 and the outgoing one goes on in slot 2.
    EXPECT_EQ(entity->GetBaseSlot(2).motion, first);
    EXPECT_FLOAT_EQ(entity->GetCrossFadeLength(), 6.0f);
    // Unknown names change nothing.
    Entity_SetMotion("walker", kEntityScriptBank, 0);
    Entity_SetAlpha("walker", 0.25f);
    Entity_SetScl("walker", 2, 2, 2);
    Entity_SetLightParam("walker", 1);
    EXPECT_EQ(entity->GetLightParamsFlag(), 0);
    Entity_SetLightParam("runner", 1);
    EXPECT_EQ(entity->GetLightParamsFlag(), 1);
    Entity_SetTexture("walker", 0, kEntityScriptBank, 0);
    EXPECT_EQ(entity->GetMotion(), second);
    EXPECT_FLOAT_EQ(entity->GetAlpha(), 1.0f);
    Entity_SetAlpha("runner", 0.25f);
    EXPECT_FLOAT_EQ(entity->GetAlpha(), 0.25f);
    Entity_SetScl("runner", 2, 3, 4);
    // Element 5 is the y scale on the diagonal. Three different factors are used so that swapped
    // axes would show: y must read 3, not 2 or 4.
    EXPECT_FLOAT_EQ(entity->GetOffsetMatrix().m[5], 3.0f);
    // No model in the bank: the texture swap does nothing.
    Entity_SetTexture("runner", 0, kEntityScriptBank, 0);
    EXPECT_EQ(entity->GetPrivateTextures(), nullptr);
    entity->Release();
}

TEST_F(EntityScriptTest, WorldPositionIsTheModelNodeThenTheEntityNode) {
    KaMatrix local;
    KaMatrixIdentity(&local);
    local.m[13] = 5.0f;
    SceneNode* node = new SceneNode(nullptr, local);
    EntityObj* entity = new EntityObj(new KaObject3D(m_Model), 1, "tower");
    node->Attach(entity);
    // The node holds its own reference after Attach, so the entity pointer stays usable until the
    // node is released at the end.
    entity->Release();
    node->UpdateWorldMatrix();
    entity->Main();
    // The cube's node 2 rests at x -2.
    EXPECT_FLOAT_EQ(Entity_GetWorldPosX("tower", 2), -2.0f);
    // The bone adds nothing in y, so the 5 comes from the node's translation alone, while the x of
    // -2 above comes from the bone alone.
    EXPECT_FLOAT_EQ(Entity_GetWorldPosY("tower", 2), 5.0f);
    EXPECT_FLOAT_EQ(Entity_GetWorldPosZ("tower", 2), 0.0f);
    EXPECT_FLOAT_EQ(Entity_GetWorldPosY("nobody", 2), 0.0f);
    // Without a node the node's world matrix is the identity.
    EntityObj* loose = new EntityObj(new KaObject3D(m_Model), 1, "loose");
    loose->Main();
    EXPECT_FLOAT_EQ(Entity_GetWorldPosX("loose", 2), -2.0f);
    EXPECT_FLOAT_EQ(Entity_GetWorldPosY("loose", 2), 0.0f);
    loose->Release();
    node->Release();
}

}  // namespace
