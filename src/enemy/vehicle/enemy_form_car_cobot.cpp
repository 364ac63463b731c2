/*
 * Builds the cars of the partner robots and their hostile copies on one small base, which adds
 * wheels and a helper for box bodies. Each constructor loads its model and wheel radius, and all
 * but the VASK one then make the enemy unkillable and apply a texture variant. Effects and bodies
 * are not made there but in InitAttachments and CreateBodyCollision, which the car base calls from
 * Initialize. In each frame the forms with turning wheels run the common car step first and the
 * wheel step after it.
 */
#include "enemy/vehicle/enemy_form_car_cobot.h"

#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/vehicle/car_transform_entity.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "enemy/vehicle/vehicle_alloc.h"
#include "enemy/vehicle/vehicle_node_helpers.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "physics/collision_shape.h"
#include "render/background/dp_tex.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace {

// The box sizes are passed on as half extents, so this one is 2 wide, 1.2 high and 4.8 long.
// Centred 0.7 up by kCarBoxOffset, it spans heights 0.1 to 1.3.
constexpr float kZephyrkinBox[3] = {1.0f, 0.6f, 2.4f};
constexpr float kValorinBox[3] = {1.4f, 1.2f, 4.5f};
constexpr float kCragwheelBox[3] = {1.0f, 0.4f, 2.4f};
// The long box is shifted back: with half length 4.5 it runs from z -5.5 to 3.5 and so covers the
// generator positions at 2.8 and -4.95.
constexpr float kValorinBoxOffset[3] = {0.0f, 0.9f, -1.0f};
constexpr float kCarBoxOffset[3] = {0.0f, 0.7f, 0.0f};

constexpr StageTexture kValorinTextures[] = {{2, 1}, {5, 3}, {4, 4}};
constexpr StageTexture kCragwheelTextures[] = {{4, 1}, {1, 3}, {0, 4}};

constexpr int32_t kZephyrkinNormalObject = 2;
constexpr int32_t kZephyrkinEventObject = 3;

// One generator per corner: a pair at the front and a pair at the rear, mirrored in x.
constexpr KaVector kValorinGeneratorPositions[] = {
    {1.0f, 0.0f, 2.8f, 1.0f}, {-1.0f, 0.0f, 2.8f, 1.0f}, {1.0f, 0.0f, -4.95f, 1.0f}, {-1.0f, 0.0f, -4.95f, 1.0f}};
constexpr int32_t kEvilZephyrkinGeneratorNode = 1;
constexpr KaVector kEvilZephyrkinGeneratorPositions[] = {
    {-0.8f, 0.1f, 1.5f, 1.0f}, {0.8f, 0.1f, 1.5f, 1.0f}, {-0.8f, 0.1f, -1.4f, 1.0f}, {0.8f, 0.1f, -1.4f, 1.0f}};

float WheelRadius(const char* key) {
    return GetCarTuningNumber(key);
}

// Hangs a generator of the form on the node and lets the node keep both.
void HangGenerator(SceneNode* node, EnemyForm* form, bool alwaysEmit) {
    // Takes over the caller's reference to the node, which is why callers can pass a freshly made
    // node straight in. A null node is skipped.
    if (node == nullptr) return;
    if (GroundEffectGenerator_Car* generator = NewGroundEffectGeneratorCar(form)) {
        // Replaces the generator's own emit condition with one that always agrees.
        if (alwaysEmit) generator->m_ShouldEmit = K::UTILITY::Delegate0<bool>(&GroundEffectGenerator_Car::AlwaysEmit);
        node->Attach(generator);
        generator->Release();
    }
    // Released even when no generator could be made; the node then simply stays empty.
    node->Release();
}

}  // namespace

EnemyForm_CAR_COBOT::EnemyForm_CAR_COBOT(Enemy* enemy, KaObject3D* model, float wheelRadius)
    : EnemyForm_CAR(enemy, model) {
    m_Wheels.m_WheelRadius = wheelRadius;
}

void EnemyForm_CAR_COBOT::UpdateWheelNodes() {
    UpdateCarWheelNodes(this, GetEnemy(), m_PartNodes, m_Wheels, kCobotWheelCreep);
}

// Body parts have no offset of their own in these cars, so the answer is identity whichever part
// is asked for.
void EnemyForm_CAR_COBOT::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

void EnemyForm_CAR_COBOT::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    GetNodeMatrix(out, GetBodyPartNode(bodyPart), 1);
}

// Called at the end of the constructors, after the model is in place, because the texture variant
// is applied to that model.
void EnemyForm_CAR_COBOT::SetUpUnkillable(int32_t variantSet) {
    SetState(EFS_MOVING);
    if (Enemy* enemy = GetEnemy()) enemy->SetKillable(0);
    DPTex_Apply(this, variantSet);
}

// Two references are handled differently: the body's passes to SetBodyCollision and is not
// released here, while the shape's creation reference is given back at the end, once the body has
// been built with it. The offset gets a fourth component of 1 because it is a position.
void EnemyForm_CAR_COBOT::CreateBoxBody(const float halfExtents[3], const float offset[3]) {
    auto* shape = new BoxShape(halfExtents[0], halfExtents[1], halfExtents[2]);
    auto* body = new EnemyRigidBody(shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    SetBodyCollision(body);
    const float at[4] = {offset[0], offset[1], offset[2], 1.0f};
    AttachBodyPartCollision(GetEnemy(), kCarBodyNodePart, body, at, SceneNodeRotation{});
    body->SetContactDelegate(static_cast<EnemyForm_CAR*>(this), &EnemyForm_CAR::OnBodyContact, 0);
    shape->Release();
}

// The allied unit's car.
EnemyForm_CAR_VASK::EnemyForm_CAR_VASK(Enemy* enemy)
    : EnemyForm_CAR_COBOT(enemy, CreateEnemyModel(enemy, nullptr, BANK_Vask, 0), WheelRadius("CAR_VASK_WHEEL_RADIUS")) {}

// There is no motion to wait for, so the end state is set immediately. The inherited version does
// nothing and would leave the state unchanged.
void EnemyForm_CAR_VASK::TransformOut(int32_t /*kind*/) {
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_CAR_VASK::SetAimTarget(int32_t flag, AimTarget* target) {
    EnemyForm_CAR::SetAimTarget(flag, target);
    // The base has already stored the target, which may be null when aiming is being cleared.
    if (target != nullptr) target->SetJitter(kVaskAimScatter);
}

// Zephyrkin's car.
EnemyForm_CAR_ZEPHYRKIN::EnemyForm_CAR_ZEPHYRKIN(Enemy* enemy)
    : EnemyForm_CAR_COBOT(enemy, CreateEnemyModel(enemy, nullptr, BANK_Zephyrkin, kZephyrkinNormalObject),
                          WheelRadius("CAR_ZEPHYRKIN_WHEEL_RADIUS")) {
    SetUpUnkillable(1);
}

// Drops the body before the base destructor runs, which then finds a null pointer and does not
// release it again.
EnemyForm_CAR_ZEPHYRKIN::~EnemyForm_CAR_ZEPHYRKIN() {
    SetBodyCollision(nullptr);
}

void EnemyForm_CAR_ZEPHYRKIN::Main() {
    BeforeBaseUpdate();
    EnemyForm_CAR::Main();
    // Off while the event model is shown, so its nodes are not driven as wheels.
    if (m_WheelsActive != 0) UpdateWheelNodes();
}

void EnemyForm_CAR_ZEPHYRKIN::InitAttachments() {
    SetState(EFS_MOVING);
}

void EnemyForm_CAR_ZEPHYRKIN::CreateBodyCollision() {
    CreateBoxBody(kZephyrkinBox, kCarBoxOffset);
}

// Swaps the model while the form lives on. The texture variant was applied to the old model, so it
// is applied again, with the same set 1 as in the constructor; the two must stay equal. Motions
// are stopped, and the wheel flag tells Main whether the new model's wheels are to be driven.
void EnemyForm_CAR_ZEPHYRKIN::ChangeModel(int32_t object, int32_t wheelsActive) {
    SetModel(CreateEnemyFormModel(this, BANK_Zephyrkin, object), 1);
    DPTex_Apply(this, 1);
    ResetMotion();
    m_WheelsActive = wheelsActive;
}

// The normal object comes with driven wheels, the event object without. Other procedure numbers
// are ignored.
void EnemyForm_CAR_ZEPHYRKIN::CallProc(int32_t proc) {
    if (proc == ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL) ChangeModel(kZephyrkinNormalObject, 1);
    if (proc == ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT) ChangeModel(kZephyrkinEventObject, 0);
}

// Valorin's car.
EnemyForm_CAR_VALORIN::EnemyForm_CAR_VALORIN(Enemy* enemy)
    : EnemyForm_CAR_COBOT(enemy, CreateEnemyModel(enemy, nullptr, BANK_Valorin, 2), WheelRadius("CAR_VALORIN_WHEEL_RADIUS")) {
    // The 3 is the row count of the table and must change with it. The stage textures go on before
    // the variant set.
    ApplyStageTextures(this, kValorinTextures, 3);
    SetUpUnkillable(7);
}

void EnemyForm_CAR_VALORIN::Main() {
    BeforeBaseUpdate();
    EnemyForm_CAR::Main();
    UpdateWheelNodes();
}

void EnemyForm_CAR_VALORIN::InitAttachments() {
    // The generators hang on nodes created under the car's own scene node, so without one there
    // are none.
    if (GetNode() == nullptr) return;
    for (const KaVector& at : kValorinGeneratorPositions)
        HangGenerator(NewSceneNodeWithPosRot(GetNode(), at, SceneNodeRotation{}), this, false);
}

void EnemyForm_CAR_VALORIN::CreateBodyCollision() {
    CreateBoxBody(kValorinBox, kValorinBoxOffset);
}

// Cragwheel's car.
EnemyForm_CAR_CRAGWHEEL::EnemyForm_CAR_CRAGWHEEL(Enemy* enemy)
    : EnemyForm_CAR_COBOT(enemy, CreateEnemyModel(enemy, nullptr, BANK_Cragwheel, 1),
                          WheelRadius("CAR_CRAGWHEEL_WHEEL_RADIUS")) {
    ApplyStageTextures(this, kCragwheelTextures, 3);
    SetUpUnkillable(4);
}

void EnemyForm_CAR_CRAGWHEEL::Main() {
    BeforeBaseUpdate();
    EnemyForm_CAR::Main();
    UpdateWheelNodes();
}

// Same centre as Zephyrkin's box but flatter: a half height of 0.4 around 0.7 spans 0.3 to 1.1.
void EnemyForm_CAR_CRAGWHEEL::CreateBodyCollision() {
    CreateBoxBody(kCragwheelBox, kCarBoxOffset);
}

// The evil Zephyrkin's car.
EnemyForm_CAR_EVILZEPHYRKIN::EnemyForm_CAR_EVILZEPHYRKIN(Enemy* enemy)
    : EnemyForm_CAR_COBOT(enemy, CreateEnemyModel(enemy, nullptr, BANK_EvilZephyrkin, 1),
                          WheelRadius("CAR_EVILZEPHYRKIN_WHEEL_RADIUS")) {
    SetUpUnkillable(27);
}

void EnemyForm_CAR_EVILZEPHYRKIN::Main() {
    BeforeBaseUpdate();
    EnemyForm_CAR::Main();
    UpdateWheelNodes();
}

void EnemyForm_CAR_EVILZEPHYRKIN::InitAttachments() {
    SetState(EFS_MOVING);
    // Stage numbers count from 0 here, Stage2 being 1. In other stages this car has no ground
    // effects.
    if (GmMgr_GetStageNo() != kStage2) return;
    // These are bound to a node of the model rather than placed under the scene node, and they
    // emit unconditionally.
    for (const KaVector& at : kEvilZephyrkinGeneratorPositions)
        HangGenerator(NewEntityNodeBinderAt(this, kEvilZephyrkinGeneratorNode, at, SceneNodeRotation{}), this, true);
}

// Reuses the box of the partner car it copies, so a change to that box affects both.
void EnemyForm_CAR_EVILZEPHYRKIN::CreateBodyCollision() {
    CreateBoxBody(kZephyrkinBox, kCarBoxOffset);
}

// The evil Cragwheel's car.
EnemyForm_CAR_EVILCRAGWHEEL::EnemyForm_CAR_EVILCRAGWHEEL(Enemy* enemy)
    : EnemyForm_CAR_COBOT(enemy, CreateEnemyModel(enemy, nullptr, BANK_EvilCragwheel, 3),
                          WheelRadius("CAR_EVILCRAGWHEEL_WHEEL_RADIUS")) {
    SetUpUnkillable(30);
}

void EnemyForm_CAR_EVILCRAGWHEEL::Main() {
    BeforeBaseUpdate();
    EnemyForm_CAR::Main();
    UpdateWheelNodes();
}

void EnemyForm_CAR_EVILCRAGWHEEL::CreateBodyCollision() {
    CreateBoxBody(kCragwheelBox, kCarBoxOffset);
}

// The factories only construct. Attachments and the collision body are missing until Initialize is
// called on the result.
EnemyForm* EnemyForm_CAR_VASK_Create(Enemy* owner) {
    return new EnemyForm_CAR_VASK(owner);
}
EnemyForm* EnemyForm_CAR_ZEPHYRKIN_Create(Enemy* owner) {
    return new EnemyForm_CAR_ZEPHYRKIN(owner);
}
EnemyForm* EnemyForm_CAR_VALORIN_Create(Enemy* owner) {
    return new EnemyForm_CAR_VALORIN(owner);
}
EnemyForm* EnemyForm_CAR_CRAGWHEEL_Create(Enemy* owner) {
    return new EnemyForm_CAR_CRAGWHEEL(owner);
}
EnemyForm* EnemyForm_CAR_EVILZEPHYRKIN_Create(Enemy* owner) {
    return new EnemyForm_CAR_EVILZEPHYRKIN(owner);
}
EnemyForm* EnemyForm_CAR_EVILCRAGWHEEL_Create(Enemy* owner) {
    return new EnemyForm_CAR_EVILCRAGWHEEL(owner);
}
