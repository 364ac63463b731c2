/*
 * Brings up the managers that the enemy script entries need, creates enemies through those entries
 * and takes everything down again. SetUp loads the motion bank, then starts the script manager,
 * the scene manager and the recording forms; TearDown first lets go of the enemies, then of the
 * scene and the scripts. Create keeps a reference to each enemy in m_Kept, which is what TearDown
 * and DropManagers release.
 */
#include "support/enemy/script_scene.h"

#include <gtest/gtest.h>

#include "app/pause_mgr.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_mgr.h"
#include "enemy/script/enemy_script.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_model.h"
#include "support/enemy/factory_slots.h"

namespace testsupport {

void EnemyScriptTest::SetUp() {
    EntityTest::SetUp();
    g_CPauseMgr.Init();
    m_Folder = std::make_unique<BankFolder>();
    BankLists lists(1);
    lists[0].push_back(BankEntry("KMOT", MakeTranslationMotion(0, 10, 10)));
    lists[0].push_back(BankEntry("KMOT", MakeTranslationMotion(0, 24, 10)));
    m_Folder->Write(kMotionBank, lists);
    JobMgr_RequestLoadBank(kMotionBank, 0, 1);
    // The load is only requested above; it has to run to the end before the bank can be checked.
    m_Folder->RunUntilIdle();
    ASSERT_TRUE(DataMgr_IsBankLoaded(kMotionBank));
    ASSERT_TRUE(ScriptMgr_Init());
    m_Tasks = std::make_unique<MlTaskSystem>();
    ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
    ASSERT_NE(g_EnemyMgr, nullptr);
    RegisterScriptForm(kFormType);
    RegisterScriptForm(kOtherFormType);
    // Drops text printed during set-up, so Printed starts empty for the test.
    m_Folder->ClearText();
}

void EnemyScriptTest::TearDown() {
    RestoreFormConstructor(kFormType);
    RestoreFormConstructor(kOtherFormType);
    for (Enemy* enemy : m_Kept) enemy->Grabable::Release();
    m_Kept.clear();
    m_Tasks.reset();
    ScriptMgr_Release();
    JobMgr_RequestFreeBank(kMotionBank, 0);
    m_Folder->RunUntilIdle();
    ReleaseResources();
    m_Folder.reset();
    EntityTest::TearDown();
}

// Empties the same members as TearDown, which then finds no enemies and no tasks left to release.
void EnemyScriptTest::DropManagers() {
    for (Enemy* enemy : m_Kept) enemy->Grabable::Release();
    m_Kept.clear();
    m_Tasks.reset();
}

Enemy* EnemyScriptTest::Create(int32_t id, int32_t type) {
    // Ids may repeat, so success is measured as exactly one more live enemy with this id, and the
    // last in the list is taken as the new one.
    const size_t before = g_EnemyMgr->FindAllLive(id).size();
    EnemyMgr_CreateEnemyWithoutPath(id, type);
    const std::vector<Enemy*> live = g_EnemyMgr->FindAllLive(id);
    EXPECT_EQ(live.size(), before + 1) << "no enemy created for id " << id;
    if (live.size() != before + 1) return nullptr;
    Enemy* enemy = live.back();
    enemy->Grab();
    m_Kept.push_back(enemy);
    return enemy;
}

ScriptForm* EnemyScriptTest::Form(Enemy* enemy) {
    return static_cast<ScriptForm*>(enemy->GetForm());
}

KaMotion* EnemyScriptTest::BankMotionAt(int32_t index) {
    return static_cast<KaMotion*>(DataMgr_GetCameraMotion(kMotionBank, index));
}

void EnemyScriptTest::Frame() {
    ::SceneNode* root = SceneMgr_GetRootNode();
    root->Main();
    root->LateMain();
}

}  // namespace testsupport
