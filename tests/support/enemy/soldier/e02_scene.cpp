/*
 * Builds a complete scene around one motorbike rider and offers helpers to step it, bring it into
 * its stance and look at its charge path. The constructor prepares the form factory, the Lua keys,
 * the screen and the banks in that order, and only then creates the enemy, whose form comes from
 * the factory. Frames then advance the rig and the physics world together. The destructor releases
 * the enemy before the scene shuts down and puts the factory slot back last.
 */
#include "support/enemy/soldier/e02_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e02_attack_path.h"
#include "enemy/soldier/e02_form.h"
#include "game/data_mgr.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/system/ka_system.h"
#include "support/enemy/factory_slots.h"
#include "support/enemy/soldier/ex_params.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

std::vector<int32_t> E02MotionIndices() {
    return {1,  2,  5,  6,  13, 14, 15, 17, 18, 19, 22, 25, 26, 27, 28, 30, 32,
            35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};
}

KaMotion* E02MotionAt(int32_t index) {
    return DataMgr_GetNodeMotion(kE02Bank, index);
}

std::vector<PathKey> E02StraightPath(float startZ, float distance, float bank) {
    // Radians become 16-bit angle units: 0.5 gives 5215. The result must fit an int16_t, so `bank`
    // has to stay just under pi either way (3.14 gives 32751).
    const auto roll = static_cast<int16_t>(bank * 10430.378f);
    return {PathKey{0, {0.0f, 0.0f, startZ}, {0, 0, roll}},
            PathKey{600, {0.0f, 0.0f, startZ - distance}, {0, 0, roll}}};
}

E02SceneOptions E02StandingAt(float x) {
    E02SceneOptions options;
    // Two keys with the same position, 600 frames apart, make a path motion that runs without
    // moving the enemy.
    options.path = {PathKey{0, {x, 0.0f, -10.0f}, {0, 0, 0}}, PathKey{600, {x, 0.0f, -10.0f}, {0, 0, 0}}};
    return options;
}

// The adjacent literals join into one Lua text, so a piece needs its trailing space to keep its
// last value apart from the next key.
const char* const kE02Keys =
    "ENEMY_ST1_E02 = { AtkTiming = { [3] = { 30, 30 } }, Pow = { [3] = { 7.9, 7.9 } } } "
    "ENEMY_E02_SLOPE_RAD_MAX_X = 0.3 ENEMY_E02_SLOPE_START_VELOCITY = 2 "
    "ENEMY_E02_ATTACK_IN_START_X_VELOCITY = 4 ENEMY_E02_ATTACK_IN_START_Z_VELOCITY = -6 "
    "ENEMY_E02_ATTACK_IN_END_X_VELOCITY = 2 ENEMY_E02_ATTACK_IN_END_Z_VELOCITY = -3 "
    "ENEMY_E02_ATTACKING_X_VELOCITY = 0.01 ENEMY_E02_ATTACKING_Z_VELOCITY_FIRST = 0.02 "
    "ENEMY_E02_ATTACKING_Z_VELOCITY_SECOND = 0.05 ENEMY_E02_ATTACKING_SECOND_TIME = 10 "
    "ENEMY_E02_ATTACK_OUT_TIME = 20 ENEMY_E02_ATTACK_OUT_X_VELOCITY = 3 ENEMY_E02_ATTACK_OUT_Z_VELOCITY = 5 "
    "ENEMY_E02_ATTACK_IN_JUMP_HEIGHT_MAX = 2 ENEMY_E02_ATTACK_IN_JUMP_ATTACK_TIMING = 8 "
    "ENEMY_E02_ATTACK_IN_JUMP_RISING_TIME = 0.4 ENEMY_E02_ATTACKING_JUMP_LEAVE_TIME = 40 "
    "ENEMY_E02_ATTACK_OUT_JUMP_TOTAL_FRAME = 15 E02_1 = 1.5 "
    "ENEMY_E02_DAMAGE_IGNORE_AFTER_ATTACK = 25 "
    "ENEMY_E02_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL = 10 ENEMY_E02_EXPLODE_INIT_VERTICAL_VELOCITY = 3 "
    "ENEMY_E02_FALLING_DOWN_MOTION_SPEED = 1 ENEMY_E02_FALLING_DOWN_FADEIN_FRAME = 4 "
    "ENEMY_E02_RAGDOLL_FRICTION = 0.7 "
    "function EnemyIgnoreDamage(id, f) IGNORED_ID = id IGNORED_FRAMES = f end";

namespace {
EnemyForm* CreateE02Probe(Enemy* owner) {
    return new E02Probe(owner);
}
}  // namespace

E02Scene::E02Scene(const E02SceneOptions& options) {
    if (options.probe) {
        // Has to precede Enemy::Create, which gets its form from the factory. m_Swapped makes the
        // destructor restore the slot only if it was replaced here.
        SwapFormConstructor(ENEMY_FORM_TYPE_E02, &CreateE02Probe);
        m_Swapped = true;
    }
    rig.SetDelta(1.0f);
    rig.Script(
        "ENEMY_HIT_EFFECT_DELAY_FRAME = 10 CHAIN_CREATE_SPARK_DIST = 20 ENEMY_MAX_DISTANCE_FOR_EXPLODE_SE = 77 "
        "EX_PARAM_NUM = 0");
    rig.Script(kE02Keys);
    // Runs after the scene's keys, so a global assigned again here replaces the default.
    if (options.script != nullptr && options.script[0] != '\0') rig.Script(options.script);
    GameStatistics_Create();
    // The game screen as large as the scene layer's, centred.
    if (KaScreen* screen = CameraTable_GetScreen(9)) {
        screen->SetRect(0.0f, 0.0f, KaGetScreenWidth(), KaGetScreenHeight());
        screen->SetOffset(KaGetScreenWidth() / 2.0f, KaGetScreenHeight() / 2.0f);
    }
    CameraTable_FillEnv(RenderChannel_GetEnv(11), 9);
    // The placeholder's model and the path, then the rider's bank.
    LoadBankNow(rig.Effects().Folder(), 0,
                {{BankEntry("KMDL", MakeCubeModel()), BankEntry("KMOT", MakePathMotion(options.path))}});
    const std::vector<int32_t> indices = E02MotionIndices();
    // Sized by the highest index, 48, plus one, so each motion sits at its own index among 49
    // entries. Indices the list leaves out stay empty.
    std::vector<Bytes> bank(static_cast<size_t>(*std::max_element(indices.begin(), indices.end())) + 1);
    bank[0] = BankEntry("KMDL", MakeManyNodeCubeModel(kE02SceneModelNodes));
    for (int32_t index : indices)
        bank[static_cast<size_t>(index)] =
            BankEntry("KMOT", MakeTranslationMotion(2, E02SceneMotionLength(index), 1.0f, 0));
    LoadBankNow(rig.Effects().Folder(), kE02Bank, {bank});
    // A constructor cannot report a failed load by a return value; it stops here with `enemy`,
    // `form` and `probe` still null, which the helpers and the destructor check for.
    if (::testing::Test::HasFatalFailure()) return;
    enemy = Enemy::Create(1, ENEMY_FORM_TYPE_E02, SceneMgr_GetRootNode(), KaVector{0.0f, 0.0f, 0.0f, 1.0f},
                          SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    if (enemy == nullptr) return;
    if (g_EnemyMgr != nullptr) g_EnemyMgr->Register(enemy);
    form = dynamic_cast<EnemyForm_E02*>(enemy->GetForm());
    EXPECT_NE(form, nullptr) << "type 2 is not the motorbike rider";
    // Stays null when the factory built the real form, so tests that read the inner fields need
    // `probe` left on in the options.
    probe = dynamic_cast<E02Probe*>(form);
    enemy->SetMaxHitPoints(100.0f);
    enemy->SetHitPoints(100.0f);
    // Entry 1 of bank 0 is the motion made from options.path above.
    enemy->SetPathMotion(DataMgr_GetNodeMotion(0, 1));
    Frame();
}

E02Scene::~E02Scene() {
    if (enemy != nullptr) enemy->Grabable::Release();
    rig.Effects().ShutDownScene();
    GameStatistics_Destroy();
    if (m_Swapped) RestoreFormConstructor(ENEMY_FORM_TYPE_E02);
}

void E02Scene::Frame() {
    rig.Frame();
    world.Frame(1.0f);
}

void E02Scene::ExParams(const std::vector<double>& values) {
    SetExParams(values);
}

KaVector E02Scene::EnemyInCamera() const {
    // The w of 1 lets the view matrix's translation apply. Without an enemy the world origin is
    // transformed instead.
    KaVector world{0.0f, 0.0f, 0.0f, 1.0f};
    if (enemy != nullptr) enemy->GetWorldPosition(&world);
    KaMatrix view;
    CamCtrlMgr_GetViewMatrix(&view);
    KaVector out;
    KaVecTransformCoord(&out, &view, &world);
    return out;
}

bool E02Scene::EnterStance() {
    if (form == nullptr) return false;
    // Clears the parameter count an earlier ExParams call may have left, so the feign attack
    // starts without parameters.
    SetScriptGlobalNumber("EX_PARAM_NUM", 0.0);
    form->StartFeignAttack();
    for (int32_t i = 0; i < 200; ++i) {
        // Both conditions must hold in the same frame; the state alone does not yet mean the
        // stance is ready. Up to 200 frames are tried.
        if (form->GetState() == enemy::EFS_ATTACKING && form->IsAttackReady()) return true;
        Frame();
    }
    return false;
}

AttackPathModifier* E02Scene::FindAttackPath() const {
    ::SceneNode* node = form != nullptr ? form->GetNode() : nullptr;
    AttackPathModifier* found = nullptr;
    if (node == nullptr) return nullptr;
    // The walk has no early exit, so the `found` test keeps the first match and skips later ones.
    // Dead children are passed over, so a finished charge is not returned.
    node->ForEachLinkedChild([&found](::SceneNode* child) {
        if (found == nullptr && child != nullptr && !child->IsDead())
            found = dynamic_cast<AttackPathModifier*>(child->GetObject());
    });
    return found;
}

}  // namespace testsupport
