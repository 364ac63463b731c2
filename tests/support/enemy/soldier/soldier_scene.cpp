/*
 * Sets up a soldier of a chosen type in a small world, with generated models and motions in place
 * of game assets. The motion lists here feed the constructor, which turns them into a bank indexed
 * by motion number, loads it and creates the enemy through the factory. Tests then set a speed or
 * script globals and step frames. Teardown runs in the destructor, also after a setup that stopped
 * early.
 */
#include "support/enemy/soldier/soldier_scene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_pickers.h"
#include "game/data_mgr.h"
#include "game/game_statistics.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

std::vector<SoldierMotion> DefaultSoldierMotions() {
    std::vector<SoldierMotion> motions;
    for (int32_t index :
         {103, 104, 105, 119, 145, 146, 147, 150, 182, 183, 184, 185, 192, 205, 210, 214, 238})
        motions.push_back(SoldierMotion{index, 2, 20.0f + static_cast<float>(index) / 10.0f, 1.0f, 0});
    return motions;
}

std::vector<SoldierMotion> BehaviourSoldierMotions() {
    std::vector<SoldierMotion> motions = DefaultSoldierMotions();
    // Changes the default entry in place, from 38.5 frames to 100, so index 185 stays in the list
    // once.
    for (SoldierMotion& m : motions)
        if (m.index == 185) m.length = 100.0f;  // a transform-in long enough for both debut steps
    // The special motion 17 moves the root (node 1) along x: 2 over its length.
    motions.push_back(SoldierMotion{17, 1, 40.0f, 2.0f, 0});
    for (int32_t index :
         {3,  4,  5,  37, 53, 54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  67,  68,  69, 70,
          71, 86, 93, 94, 99, 100, 140, 142, 143, 144, 166, 168, 171, 172, 178, 180, 195, 236, 237})
        motions.push_back(SoldierMotion{index, 2, 20.0f + static_cast<float>(index) / 10.0f, 1.0f, 0});
    return motions;
}

std::vector<int32_t> SoldierCommonEffects() {
    return {96, 97, 155, 157, 158, 159, 160, 161, 162, 164, 192, 233, 293, 327, 328, 329};
}

KaMotion* SoldierMotionAt(int32_t index) {
    return DataMgr_GetNodeMotion(kE01MotionBank, index);
}

SoldierScene::SoldierScene(int32_t type, const std::vector<SoldierMotion>& motions, const KaVector& at,
                           const SceneNodeRotation& turn, const std::vector<uint8_t>& modelImage) {
    // Every scene starts the motion pickers as a new run does, whatever ran before.
    ResetE01Pickers();
    rig.SetDelta(1.0f);
    rig.Script(
        "ENEMY_HIT_EFFECT_DELAY_FRAME = 10 CHAIN_CREATE_SPARK_DIST = 20 ENEMY_MAX_DISTANCE_FOR_EXPLODE_SE = "
        "77 "
        "ENEMY_E01_HURT_MOTION_CD_BASE = 12 ENEMY_E01_RAGDOLL_MASS = 3 "
        "ENEMY_E01_RAGDOLL_BREAKING_IMPULSE_THRESHOLD = 400 ENEMY_E01_ATTACT_CD_TIME = 45 EX_PARAM_NUM = 0");
    GameStatistics_Create();
    // One image serves as the body, the detached head and the E03 model. A model passed by the
    // caller therefore replaces all three.
    const Bytes model =
        BankEntry("KMDL", modelImage.empty() ? MakeManyNodeCubeModel(kSoldierModelNodes) : modelImage);
    int32_t last = 0;
    for (const SoldierMotion& m : motions) last = std::max(last, m.index);
    // At least two entries, because the models fill 0 and 1 even when the motion list is empty.
    // The default list ends at 238 and gives 239 entries.
    std::vector<Bytes> motionBank(std::max<size_t>(static_cast<size_t>(last) + 1, 2));
    motionBank[0] = model;
    motionBank[1] = model;  // the detached head's model
    // Written in list order, so of two motions with the same index the later one stays. An index
    // of 0 or 1 would overwrite a model.
    for (const SoldierMotion& m : motions)
        motionBank[static_cast<size_t>(m.index)] =
            BankEntry("KMOT", MakeTranslationMotion(m.node, m.length, m.distance, m.axis));
    // The placeholder's model, then the soldier banks.
    LoadBankNow(rig.Effects().Folder(), 0, {{BankEntry("KMDL", MakeCubeModel())}});
    LoadBankNow(rig.Effects().Folder(), kE01MotionBank, {motionBank});
    // This bank gets only the model; the motions are loaded into the motion bank alone.
    LoadBankNow(rig.Effects().Folder(), kE03ModelBank, {{model}});
    // Creating an enemy without its banks would only hide the first error, so the scene stays
    // empty and the test reports the load failure.
    if (::testing::Test::HasFatalFailure()) return;
    enemy = Enemy::Create(1, type, SceneMgr_GetRootNode(), at, turn, -1);
    EXPECT_NE(enemy, nullptr);
    if (enemy == nullptr) return;
    if (g_EnemyMgr != nullptr) g_EnemyMgr->Register(enemy);
    // The cast gives null for a type whose form does not derive from EnemyForm_E01. The test then
    // fails, but the enemy is kept and released as usual.
    form = dynamic_cast<EnemyForm_E01*>(enemy->GetForm());
    EXPECT_NE(form, nullptr) << "type " << type << " is not a soldier form";
    enemy->SetMaxHitPoints(100.0f);
    enemy->SetHitPoints(100.0f);
    Frame();
}

SoldierScene::~SoldierScene() {
    // Released before the scene and statistics go, while the members it was built among are still
    // alive.
    if (enemy != nullptr) enemy->Grabable::Release();
    rig.Effects().ShutDownScene();
    GameStatistics_Destroy();
}

// The physics step is fixed at 1 to match the delta set in the constructor. A test that changes
// the rig's delta does not change this step.
void SoldierScene::Frame() {
    rig.Frame();
    world.Frame(1.0f);
}

void SoldierScene::SetSpeed(float speed) {
    if (enemy != nullptr) enemy->SetFixSpeed(1, KaVector{speed, 0.0f, 0.0f, 1.0f});
}

}  // namespace testsupport
