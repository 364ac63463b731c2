/*
 * Sets up the weapon rig, physics and one test humanoid with 100 of 100 hit points. Tuning,
 * statistics and the form's registration precede the enemy's creation, and teardown runs from the
 * enemy back to the statistics.
 */
#include "support/enemy/humanoid_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_type.h"
#include "game/game_statistics.h"
#include "scene/mgr/scene_mgr_services.h"

namespace testsupport {

HumanoidScene::HumanoidScene() {
    rig.SetDelta(1.0f);
    rig.Script("ENEMY_HIT_EFFECT_DELAY_FRAME = 10 CHAIN_CREATE_SPARK_DIST = 20 "
               "ENEMY_MAX_DISTANCE_FOR_EXPLODE_SE = 77 SPECIAL_ITEM_LIFE_TIME = 5");
    rig.Script(("ENEMY_" + std::string(EnemyTypeName(kHumanoidSceneType)) +
                "_SCORE = " + std::to_string(kHumanoidSceneScore))
                   .c_str());
    GameStatistics_Create();
    RegisterTestHumanoidForm(kHumanoidSceneType);
    enemy = Enemy::Create(1, kHumanoidSceneType, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    // Without an enemy the form stays null and no first frame is run.
    if (enemy == nullptr) return;
    form = LastTestHumanoidForm();
    enemy->SetMaxHitPoints(100.0f);
    enemy->SetHitPoints(100.0f);
    Frame();
}

HumanoidScene::~HumanoidScene() {
    if (enemy != nullptr) enemy->Grabable::Release();
    rig.Effects().ShutDownScene();
    UnregisterTestHumanoidForm(kHumanoidSceneType);
    GameStatistics_Destroy();
}

// Unlike FormBench::Frame, this leaves game.frames alone, so a test that needs that count to move
// must advance it itself.
void HumanoidScene::Frame() {
    rig.Frame();
    world.Frame(1.0f);
}

}  // namespace testsupport
