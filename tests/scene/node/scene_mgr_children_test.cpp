// The scene manager's construction: its tree, its child manager tasks and their order.
#include <gtest/gtest.h>

#include <memory>

#include "enemy/enemy_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "render/background/background_mgr.h"
#include "scene/mgr/scene_camera_obj.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "sound/engine_sound_mgr.h"
#include "vfx/objects/fragment_mgr.h"
#include "vfx/effect/plix_effect_mgr.h"

namespace {

// Checks what creating the scene manager builds: a row of child tasks, a root with two camera
// nodes, and the global pointers to them. The fixture supplies just a task system and a bare
// parent task, and each test creates the manager itself, so it can prepare the parent beforehand.
// Destroying the task system must take everything down and clear the globals.
class SceneMgrChildrenTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Tasks = std::make_unique<MlTaskSystem>();
        m_Parent = new MlTask(m_Tasks.get());
    }
    void TearDown() override { m_Tasks.reset(); }

    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Parent = nullptr;
};

TEST_F(SceneMgrChildrenTest, ChildManagersAreCreatedInOrderUnderTheSceneManager) {
    SceneMgr* mgr = SceneMgr_Create(m_Parent);
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(g_SceneMgr, mgr);
    std::vector<MlTask*> children;
    for (MlTask* t = mgr->GetFirstChild(); t != nullptr; t = t->GetNextSibling()) children.push_back(t);
    // The globals are read after creation, and the lists are compared in order, so a manager that
    // is missing, extra or out of place fails the test.
    const std::vector<MlTask*> expected = {g_EnemyMgr,     g_CBackgroundMgr,   g_BreakableObjMgr,
                                           g_FragmentMgr,  g_ArticleObjectMgr, g_EngineSoundMgr,
                                           g_PlixEffectMgr};
    EXPECT_EQ(children, expected);
    for (MlTask* child : children) EXPECT_NE(child, nullptr);

    SceneNode* root = SceneMgr_GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(SceneMgr_GetCameraNode()->GetParent(), root);
    EXPECT_EQ(SceneMgr_GetUICameraNode()->GetParent(), root);
    EXPECT_NE(dynamic_cast<CameraObj*>(SceneMgr_GetCameraNode()->GetObject()), nullptr);
    EXPECT_NE(dynamic_cast<UICameraObj*>(SceneMgr_GetUICameraNode()->GetObject()), nullptr);

    // Destroys the tree inside the test so that the cleared globals can be seen. The reset in
    // TearDown then finds an empty pointer and does nothing.
    m_Tasks.reset();
    EXPECT_EQ(g_SceneMgr, nullptr);
    EXPECT_EQ(g_EngineSoundMgr, nullptr);
    EXPECT_EQ(g_FragmentMgr, nullptr);
    EXPECT_EQ(SceneMgr_GetRootNode(), nullptr);
}

TEST_F(SceneMgrChildrenTest, AnExistingFragmentManagerIsKept) {
    FragmentMgr* existing = FragmentMgr_Create(m_Parent);
    ASSERT_NE(existing, nullptr);
    SceneMgr* mgr = SceneMgr_Create(m_Parent);
    EXPECT_EQ(g_FragmentMgr, existing);
    int32_t fragmentManagers = 0;
    for (MlTask* t = mgr->GetFirstChild(); t != nullptr; t = t->GetNextSibling())
        fragmentManagers += dynamic_cast<FragmentMgr*>(t) != nullptr ? 1 : 0;
    // The existing manager stays under m_Parent and is not moved, and no second one is made below
    // the scene manager.
    EXPECT_EQ(fragmentManagers, 0);
    // While one fragment manager exists, a further create call answers null.
    EXPECT_EQ(FragmentMgr_Create(m_Parent), nullptr);
}

}  // namespace
