// The flyer's scripted actions: the break into physics pieces, the injured reaction of the right
// saw's teeth and the caught Zephyrkin robot.
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/stage_dp_texture.h"
#include "enemy/troop/void_shriek_form.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace {

constexpr int32_t kBreakModels[kFlyerBreakPieceCount] = {1, 2, 3, 4, 7};
constexpr float kBreakMass = 50.0f;
constexpr float kBreakStartGravity = 0.5f;
constexpr float kBreakGravity = 1.0f;
constexpr uint32_t kBreakMask = 0x808000u;
constexpr float kBreakDrop = 5.0f;
constexpr float kBreakTurnDegrees = 72.0f;
constexpr float kBreakLife = 60.0f;
constexpr float kBreakDarkenTime = 30.0f;
constexpr float kBreakFadeTime = 30.0f;
constexpr int32_t kInjuredStage = 2;
constexpr int32_t kInjuredScene = 4;
constexpr float kInjuredBlockFrames = 20.0f;
constexpr float kInjuredFadeIn = 5.0f;
constexpr float kInjuredFadeOut = 30.0f;

// Keeps a NaN or infinite tuning value out of the launch impulse, where it would spoil the body's
// velocity; the log names the key.
float FiniteOrZero(float value, const char* key) {
    if (std::isfinite(value)) return value;
    VoPrintf("[VoidShriek]%s is not a finite number; read as 0\n", key);
    return 0.0f;
}

}  // namespace

// Both ends count: nodes 2 and 73 pass, 1 and 74 do not. Injured uses it as the channel filter of
// its overlay motion.
int32_t IsFlyerInjuredNode(int32_t node) {
    return node >= 2 && node <= 73 ? 1 : 0;
}

// Throws the five pieces from one common start matrix; they differ in model, heading and random
// speed. The root node is checked here because SpawnBreakPiece uses it unchecked.
void EnemyForm_VOIDSHRIEK_TYPE::Break() {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr || SceneMgr_GetRootNode() == nullptr) return;
    KaMatrix pelvis, world, start;
    GetBodyPartWorldMatrix(0, &pelvis);
    enemy->GetWorldMatrix(&world);
    // The pelvis matrix is relative to the enemy, so the enemy's world matrix is applied after it.
    KaMatrixMultiplyAffine(&start, &pelvis, &world);
    // Element 13 is the y translation: a pelvis at height 20 starts the pieces at 15.
    start.m[13] -= kBreakDrop;
    const float minPower =
        FiniteOrZero(GetTuningNumber("ENEMY_M7R_BREAKING_IMPSULE_MIN_POWER"), "ENEMY_M7R_BREAKING_IMPSULE_MIN_POWER");
    const float maxPower =
        FiniteOrZero(GetTuningNumber("ENEMY_M7R_BREAKING_IMPSULE_MAX_POWER"), "ENEMY_M7R_BREAKING_IMPSULE_MAX_POWER");
    for (int32_t i = 0; i < kFlyerBreakPieceCount; ++i) SpawnBreakPiece(i, kBreakModels[i], start, minPower, maxPower);
}

// Builds one piece as a body node carrying the physics wrapper, with the model on a child node.
// Each local reference is released once the next owner has taken the object.
void EnemyForm_VOIDSHRIEK_TYPE::SpawnBreakPiece(int32_t i, int32_t model, const KaMatrix& start, float minPower,
                                                float maxPower) {
    SceneNode* root = SceneMgr_GetRootNode();
    auto* shape = new BoxShape(1.0f, 1.0f, 1.0f);
    auto* body = new FragmentRigidBody(kBreakMass, shape, *reinterpret_cast<const D3DXMATRIX*>(&start),
                                       kBreakStartGravity);
    shape->Release();
    body->SetGravityScale(kBreakGravity);
    body->SetCollisionCategories(body->GetGroup(), kBreakMask);
    // The normalized diagonal is about (0.577, 0.577, 0.577), which climbs at roughly 35 degrees.
    // Turning it about y keeps that climb and changes only the heading.
    D3DXVECTOR3 dir(1.0f, 1.0f, 1.0f);
    D3DXVec3Normalize(&dir, &dir);
    D3DXMATRIX turn;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    // Steps of 72 degrees spread five pieces over the full circle: indices 0 to 4 turn by 0, 72,
    // 144, 216 and 288 degrees.
    D3DXMatrixRotationAxis(&turn, &up, static_cast<float>(i) * kBreakTurnDegrees * 3.1415927f / 180.0f);
    D3DXVec3TransformCoord(&dir, &dir, &turn);
    // Equal minimum and maximum keys leave no random part, so the speed is then the minimum.
    const float speed = minPower + KaMathRandFloat(maxPower - minPower);
    if (btRigidBody* library = body->GetLibraryBody()) {
        library->setFriction(1.0f);
        library->setRestitution(0.0f);
        library->setCcdSweptSphereRadius(0.1f);
        library->setCcdMotionThreshold(0.05f);
        // An impulse is mass times velocity change, so multiplying by the mass makes the tuned
        // power a launch speed: power 4 gives impulse 200 on mass 50, hence speed 4.
        library->applyCentralImpulse(btVector3(dir.x, dir.y, dir.z) * (speed * kBreakMass));
    }

    EntityObj* piece = CreateEntityObj(DataMgr_CreateObject3D(kFlyerBreakBank, model), 1);
    if (piece != nullptr) ApplyStageDpTexture(piece, 2, 4);
    auto* collision = new FragmentCollsion(body, piece);
    // Released only now, because the wrapper above is built from the body.
    body->Release();
    // The life of 60 equals the darkening and fading times together, 30 + 30.
    collision->m_Life = kBreakLife;
    collision->m_DarkenTime = kBreakDarkenTime;
    collision->m_FadeTime = kBreakFadeTime;
    auto* bodyNode = new SceneNode(root, start);
    bodyNode->Attach(collision);
    collision->Release();
    if (piece != nullptr) {
        // A zero offset and default rotation keep the model exactly on the body's node. When the
        // model could not be created, the body still flies without one.
        auto* modelNode = new SceneNode(bodyNode, KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{});
        modelNode->Attach(piece);
        piece->Release();
        modelNode->Release();
    }
    bodyNode->Release();
}

// Plays the injured overlay only in scene 4 of stage 2, for saw parts A to G, and at most once per
// block of 20 time units.
void EnemyForm_VOIDSHRIEK_TYPE::Injured(int32_t part) {
    const double now = GmMgr_GetGameTimeNOGS();
    if (now < static_cast<double>(m_InjuredUntil)) return;
    if (GmMgr_GetStageNo() != kInjuredStage || GmMgr_GetSceneNo() != kInjuredScene) return;
    if (part < BODY_PART_TRIPLETS_RIGHT_SAW_A || part > BODY_PART_TRIPLETS_RIGHT_SAW_G) return;
    // Set before the motion lookup, so a missing motion also starts the block.
    m_InjuredUntil = static_cast<float>(now + kInjuredBlockFrames);
    KaMotion* motion = DataMgr_GetNodeMotion(kFlyerInjuredBank, kFlyerInjuredMotion);
    if (motion == nullptr) return;
    MotionSlot slot(motion, 0);
    // The overlay advances on the NOGS speeder, matching the NOGS clock read for the block.
    slot.timeSource = SpeederNOGS::GetInstance();
    slot.fadeIn = kInjuredFadeIn;
    slot.fadeOut = kInjuredFadeOut;
    slot.allChannelsFilter = &IsFlyerInjuredNode;
    PlayOverlayMotion(slot);
}

bool EnemyForm_VOIDSHRIEK_TYPE::IsInjuring() const {
    return static_cast<double>(m_InjuredUntil) - GmMgr_GetGameTimeGS() > 0.0;
}

// If the model cannot be created, the mount id keeps its old value. After mounting, the local
// reference is dropped and the mount keeps the robot alive.
void EnemyForm_VOIDSHRIEK_TYPE::CatchZephyrkin() {
    EntityObj* robot = CreateEntityObj(DataMgr_CreateObject3D(kZephyrkinBank, 0), 1);
    if (robot == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // A robot caught before stays mounted; the form refers to the new one.
    m_ZephyrkinMountId = Mount(robot, BODY_PART_TRIPLETS_LEFT_HAND, identity);
    robot->Release();
}

void EnemyForm_VOIDSHRIEK_TYPE::PlayZephyrkinStruggle(KaMotion* motion) {
    if (m_ZephyrkinMountId < 0) return;
    if (motion == nullptr) {
        VoPrintf("[VoidShriek]Zephyrkin struggle: the bank entry is not a motion; nothing played\n");
        return;
    }
    // The cast also covers an id that no longer yields an entity: nothing is played then.
    if (auto* robot = dynamic_cast<EntityObj*>(GetMountedObject(m_ZephyrkinMountId))) robot->PlayMotion(motion);
}

void EnemyForm_VOIDSHRIEK_TYPE::ReleaseZephyrkin() {
    if (m_ZephyrkinMountId < 0) return;
    Unmount(m_ZephyrkinMountId);
    // Back to -1, so a second release or a later struggle returns early.
    m_ZephyrkinMountId = -1;
}
