/*
 * Stages one E08 enemy with its script globals, banks, stage numbers and a fixed random seed, so
 * that runs repeat. Script values and banks must be in place before the factory call, because the
 * form is built from them. After that a test drives the scene through Frame, calls script
 * procedures through Proc, or hands the enemy a path. The destructor undoes the setup, starting
 * with the enemy.
 */
#include "support/enemy/soldier/e08_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/frame_timer.h"
#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr.h"
#include "enemy/soldier/e08_form.h"
#include "game/data_mgr.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/enemy/soldier/ex_params.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {
// A bank of its own, apart from the placeholder's bank 0 and the E08's bank, so loading a path
// leaves both of those alone.
constexpr int32_t kPathBank = 1;
}  // namespace

std::vector<SoldierMotion> DefaultE08Motions() {
    std::vector<SoldierMotion> motions;
    // The length tells motions apart: item 8 lasts 20.8 frames and item 52 lasts 25.2.
    for (int32_t item : {8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 45, 47, 49, 50, 51, 52})
        motions.push_back(SoldierMotion{item, 2, 20.0f + static_cast<float>(item) / 10.0f, 1.0f, 0});
    motions.push_back(SoldierMotion{kE08MotionDie, 2, 40.0f, 1.0f, 0});
    return motions;
}

std::vector<int32_t> E08CommonEffects() {
    return {62, 63, 235, 238, 239, 256};
}

KaMotion* E08MotionAt(int32_t item) {
    return DataMgr_GetNodeMotion(kE08Bank, item);
}

E08Scene::E08Scene(const E08SceneOptions& options) {
    rig.SetDelta(1.0f);
    rig.Script(
        "ENEMY_HIT_EFFECT_DELAY_FRAME = 10 CHAIN_CREATE_SPARK_DIST = 20 ENEMY_MAX_DISTANCE_FOR_EXPLODE_SE = 77 "
        "ENEMY_E08_ROTATE_TO_CAMERA_MAX_FRAME = 30 ENEMY_E08_ENABLE_FEIGN_ATTACK_SE = true "
        "ENEMY_E08_EXPLODE_RADIUS = 12 ENEMY_E08_FALLING_DOWN_MOTION_SPEED = 1 "
        "ENEMY_E08_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL = 20 ENEMY_E08_FALLING_DOWN_IN_CAMERA = -3 "
        "ENEMY_E08_FALLING_DOWN_IN_WORLD = -5 BLAST_LIGHT_FRAME = 30 BLAST_LIGHT_COLOR = 16744448 "
        "BLAST_LIGHT_FALLOFF_START = 4 BLAST_LIGHT_FALLOFF_END = 8 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = 50 "
        "ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS = 9 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS = 3 "
        "WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER = 3 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME = 5 "
        "WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_E08 = 3 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_E08 = 5 EX_PARAM_NUM = 0");
    // Runs after the defaults, so a global named in both takes the value from the options.
    rig.Script(options.script);
    // Seeded before the enemy is created, so random draws made during its construction repeat as
    // well.
    rig.Seed(7);
    GameStatistics_Create();
    // Starts at the highest fixed model item, so the models fit even without motions. With the
    // default list the die motion 53 is the highest, which gives 54 entries.
    int32_t last = kE08Stage4Model;
    for (const SoldierMotion& m : options.motions) last = std::max(last, m.index);
    std::vector<Bytes> bank(static_cast<size_t>(last) + 1);
    bank[kE08Model] = BankEntry("KMDL", MakeManyNodeCubeModel(kE08SceneModelNodes));
    // Model items are counted among the models only: items 1 and 2 hold small ones.
    bank[1] = bank[2] = BankEntry("KMDL", MakeManyNodeCubeModel(3));
    bank[kE08Stage4Model] = BankEntry("KMDL", MakeManyNodeCubeModel(kE08SceneStage4ModelNodes));
    for (const SoldierMotion& m : options.motions)
        bank[static_cast<size_t>(m.index)] =
            BankEntry("KMOT", MakeTranslationMotion(m.node, m.length, m.distance, m.axis));
    LoadBankNow(rig.Effects().Folder(), 0, {{BankEntry("KMDL", MakeCubeModel())}});
    LoadBankNow(rig.Effects().Folder(), kE08Bank, {bank});
    // The banks did not load, so no enemy is made. Both pointers stay null, which the destructor,
    // Proc and GivePathMotion check for.
    if (::testing::Test::HasFatalFailure()) return;
    // Set before the factory call so that the form's construction already sees this stage and
    // scene.
    game.stage = options.stage;
    game.scene = options.scene;
    enemy = Enemy::Create(options.enemyId, ENEMY_FORM_TYPE_E08, SceneMgr_GetRootNode(), options.at,
                          SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    if (enemy == nullptr) return;
    if (g_EnemyMgr != nullptr) g_EnemyMgr->Register(enemy);
    form = dynamic_cast<EnemyForm_E08*>(enemy->GetForm());
    EXPECT_NE(form, nullptr) << "type 7 is not the E08 form";
    enemy->SetMaxHitPoints(100.0f);
    enemy->SetHitPoints(100.0f);
    Frame();
}

E08Scene::~E08Scene() {
    // Goes first, while the effects and statistics torn down below are still there for the enemy's
    // own clean-up.
    if (enemy != nullptr) enemy->Grabable::Release();
    rig.Effects().ShutDownScene();
    GameStatistics_Destroy();
}

// Unlike a fixed step of 1, a delta changed by the test reaches the physics too. It is read before
// the rig frame runs, so both halves of the frame use the value the test set.
void E08Scene::Frame() {
    // The physics step keeps the delta the test set.
    const float delta = FrameTimer_Get()->m_DeltaFrames;
    rig.Frame();
    world.Frame(delta);
}

// Arguments are passed through script globals, so they must be written before the call. Only the
// count is reset afterwards: the EX_PARAM values stay, but a later call without arguments reads a
// count of 0.
void E08Scene::Proc(int32_t proc, const std::vector<double>& values) {
    SetExParams(values);
    if (form != nullptr) form->CallProc(proc);
    SetScriptGlobalInt("EX_PARAM_NUM", 0);
}

// The bank is loaded first because the path's object (item 0) and motion (item 1) are both fetched
// from it. A second call loads the same bank again with the new length.
void E08Scene::GivePathMotion(float length) {
    LoadBankNow(rig.Effects().Folder(), kPathBank,
                {{BankEntry("KMDL", MakeCubeModel()), BankEntry("KMOT", MakeTranslationMotion(1, length, 4.0f, 0))}});
    if (enemy != nullptr)
        enemy->SetPath(DataMgr_CreateObject3D(kPathBank, 0), DataMgr_GetNodeMotion(kPathBank, 1), 1);
}

}  // namespace testsupport
