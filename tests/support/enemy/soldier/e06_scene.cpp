/*
 * Builds a running world around one E06 enemy and steps it frame by frame. The constructor writes
 * the script globals, loads the model and motion banks and only then creates the enemy, so the
 * form finds its settings and assets in place. Frame advances the rig and then the physics, and
 * the destructor takes the scene down again, enemy first.
 */
#include "support/enemy/soldier/e06_scene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr.h"
#include "enemy/soldier/e06_form.h"
#include "game/data_mgr.h"
#include "game/game_statistics.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

std::vector<SoldierMotion> E06Motions() {
    std::vector<SoldierMotion> motions;
    for (int32_t index : {4,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 32, 33,
                          34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 49})
        motions.push_back(SoldierMotion{index, 2, 20.0f, 1.0f, 0});
    // Falls 10 units in 20 frames, 0.5 a frame, which is 30 units a second at 60 frames a second.
    motions.push_back(SoldierMotion{kE06FootDownMotion, 7, 20.0f, -10.0f, 1});
    return motions;
}

KaMotion* E06MotionAt(int32_t index) {
    return DataMgr_GetNodeMotion(kE06Bank, index);
}

E06Scene::E06Scene(const std::vector<SoldierMotion>& motions, const KaVector& at, const SceneNodeRotation& turn,
                   int32_t specialId) {
    rig.SetDelta(1.0f);
    rig.Script(
        "ENEMY_HIT_EFFECT_DELAY_FRAME = 10 CHAIN_CREATE_SPARK_DIST = 20 ENEMY_MAX_DISTANCE_FOR_EXPLODE_SE = 77 "
        "ENEMY_HURT_PROBABILITY_PERCENTAGE = 100 ENEMY_E06_DAMAGE_IGNORE_AFTER_ATTACK = 12 "
        "BLAST_LIGHT_FRAME = 10 BLAST_LIGHT_COLOR = 16777215 BLAST_LIGHT_FALLOFF_START_SMALL = 1 "
        "BLAST_LIGHT_FALLOFF_END_SMALL = 2 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = 20 "
        "ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS = 1 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS = 5 "
        "EX_PARAM_NUM = 0");
    GameStatistics_Create();
    // Starting at 1 keeps room for both models even when no motions are given. The default list
    // ends at 49, so its bank gets 50 entries.
    int32_t last = 1;
    for (const SoldierMotion& m : motions) last = std::max(last, m.index);
    std::vector<Bytes> bank(static_cast<size_t>(last) + 1);
    bank[0] = BankEntry("KMDL", MakeManyNodeCubeModel(kE06SceneNodes));
    bank[1] = BankEntry("KMDL", MakeCubeModel());
    // Motions go in after the models, so one with index 0 or 1 would replace a model. Indices that
    // no motion names stay empty.
    for (const SoldierMotion& m : motions)
        bank[static_cast<size_t>(m.index)] = BankEntry("KMOT", MakeTranslationMotion(m.node, m.length, m.distance, m.axis));
    LoadBankNow(rig.Effects().Folder(), 0, {{BankEntry("KMDL", MakeCubeModel())}});
    LoadBankNow(rig.Effects().Folder(), kE06Bank, {bank});
    // A fatal assertion in a helper returns only from that helper, so the constructor has to check
    // for itself. Leaving here keeps enemy and form null.
    if (::testing::Test::HasFatalFailure()) return;
    enemy = Enemy::Create(1, ENEMY_FORM_TYPE_E06, SceneMgr_GetRootNode(), at, turn, specialId);
    EXPECT_NE(enemy, nullptr);
    if (enemy == nullptr) return;
    if (g_EnemyMgr != nullptr) g_EnemyMgr->Register(enemy);
    form = dynamic_cast<EnemyForm_E06*>(enemy->GetForm());
    EXPECT_NE(form, nullptr);
    enemy->SetMaxHitPoints(100.0f);
    enemy->SetHitPoints(100.0f);
    Frame();
}

E06Scene::~E06Scene() {
    // The enemy is null after an early return from the constructor. It is released while the rig
    // and world members still exist, since members are destroyed after this body.
    if (enemy != nullptr) enemy->Grabable::Release();
    rig.Effects().ShutDownScene();
    GameStatistics_Destroy();
}

void E06Scene::Frame() {
    rig.Frame();
    world.Frame(1.0f);
}

::SceneNode* E06Scene::Placeholder() const {
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    return placeholder != nullptr ? placeholder->GetNode() : nullptr;
}

}  // namespace testsupport
