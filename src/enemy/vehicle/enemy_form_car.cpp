/*
 * Implements what the vehicle forms share: how a car hangs in the scene, its frame step, its
 * motions, and the lifetime of its body, aim target and attack mark. The constructor ties the car
 * to the enemy's placeholder through a binder node, and Initialize later runs the hooks that build
 * attachments and body. Each frame Main advances the motions, works out roll and shake, writes
 * them into the body node and then updates the node matrices. Owned pointers follow one pattern: a
 * setter takes over a reference and releases the previous object, and the destructor releases what
 * is left.
 */
#include "enemy/vehicle/enemy_form_car.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/frame_timer.h"
#include "enemy/aim_target.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_type.h"
#include "enemy/special_weapon_module.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "game/data_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/rigid_body.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "sound/engine_sound_mgr.h"

using namespace enemy;

namespace {

constexpr int32_t kCarMotorcycleType = ENEMY_FORM_TYPE_C02;
constexpr int32_t kCarPlaceholderModelBank = 0;
constexpr int32_t kCarPlaceholderPathNode = 0;

// Joins type name and id, so id 7 of a type without a name gives "_7"; a null enemy gives "_0".
std::string CarEntityName(const Enemy* enemy) {
    if (enemy == nullptr) return "_0";
    const char* type = EnemyTypeName(enemy->GetTypeId());
    return std::string(type != nullptr ? type : "") + "_" + std::to_string(enemy->GetId());
}

// The constructor connects and the destructor disconnects with a delegate built here, so both name
// the same object and method.
K::UTILITY::Delegate0<void> CarPathListener(EnemyForm_CAR* form) {
    return K::UTILITY::Delegate0<void>(form, &EnemyForm_CAR::RebindToPath);
}

float CarDot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Row r of the matrix: where the unit axis r goes as a direction (row-vector convention).
void CarAxisOf(const KaMatrix& m, int32_t r, float out[3]) {
    out[0] = m.m[r * 4 + 0];
    out[1] = m.m[r * 4 + 1];
    out[2] = m.m[r * 4 + 2];
}

}  // namespace

EnemyForm_CAR::EnemyForm_CAR(Enemy* enemy, KaObject3D* model)
    : EntityObj(model, 1, CarEntityName(enemy).c_str()), CarShakeModule(), EnemyForm(enemy) {
    // Must start as identity: a form that overrides UpdateSlopeTilt with an empty body never
    // writes this matrix, yet Main still multiplies by it.
    KaMatrixIdentity(&m_TiltMatrix);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // Without a placeholder node no binder is made, and the car keeps its creation reference
    // instead of giving it up below.
    if (enemy != nullptr && enemy->GetPlaceholder() != nullptr &&
        enemy->GetPlaceholder()->GetNode() != nullptr) {
        m_BinderNode = new EntityNodeBinder(enemy->GetPlaceholder(), enemy->GetPathNodeIndex(), identity);
        m_BinderNode->Attach(this);
        // The placeholder's node keeps the binder and the binder keeps the car.
        m_BinderNode->Release();
        // The qualification matters: plain Release on this class is the form operation that
        // removes the car from the scene, while this drops the creation reference now that the
        // binder holds the car.
        Grabable::Release();
    }
    if (enemy != nullptr) enemy->GetPathSetSignal().Connect(CarPathListener(this));
    SetState(EFS_MOVING);
    SetSpecialWeaponModule(new SpecialWeaponModule(this));
    m_AllyShieldMark = new AllyShieldMark(this);
}

EnemyForm_CAR::~EnemyForm_CAR() {
    DisposeAimTarget();
    EngineSoundMgr_RemoveOwner(this);
    if (m_AttackMark != nullptr) m_AttackMark->Release();
    m_AttackMark = nullptr;
    if (m_BodyCollision != nullptr) m_BodyCollision->Release();
    m_BodyCollision = nullptr;
    // The signal must not keep a listener that points at a destroyed car.
    if (Enemy* enemy = GetEnemy()) enemy->GetPathSetSignal().Disconnect(CarPathListener(this));
    delete GetSpecialWeaponModule();
    SetSpecialWeaponModule(nullptr);
    delete m_AllyShieldMark;
    m_AllyShieldMark = nullptr;
}

// Follows a change of path by moving the existing binder to the new placeholder and node. It never
// creates one, so a car built without a binder stays unbound.
void EnemyForm_CAR::RebindToPath() {
    Enemy* enemy = GetEnemy();
    if (m_BinderNode == nullptr || enemy == nullptr) return;
    m_BinderNode->SetEntity(enemy->GetPlaceholder());
    m_BinderNode->SetNodeIndex(enemy->GetPathNodeIndex());
}

// Kept out of the constructor because it calls GetTypeId, InitAttachments and CreateBodyCollision,
// which are pure virtual here and reach the concrete form only once that is fully constructed. The
// shake limits are tuned in degrees and converted to radians.
void EnemyForm_CAR::Initialize() {
    EngineSoundMgr_AddOwner(this);
    const int32_t type = GetTypeId();
    SetMaxAngles(GetCarTypeTuning(type, kCarShakeXAngleSuffix) * kCarDegreesToRadians,
                 GetCarTypeTuning(type, kCarShakeYAngleSuffix) * kCarDegreesToRadians,
                 GetCarTypeTuning(type, kCarShakeZAngleSuffix) * kCarDegreesToRadians);
    m_SlopeMaxAngle = GetCarTypeTuning(type, kCarSlopeMaxAngleSuffix);
    InitAttachments();
    CreateBodyCollision();
}

void EnemyForm_CAR::Main() {
    AdvanceMotions();
    BlendMotions();
    UpdateSlopeTilt();
    CarShakeModule::Update();
    // The motorcycle still runs the tilt and shake steps above, but its body node is not written
    // here.
    if (GetTypeId() != kCarMotorcycleType) {
        // Rolled first, then shaken.
        KaMatrix body;
        KaMatrixMultiplyAffine(&body, &m_TiltMatrix, &GetShakeMatrix());
        SetNodeMatrix(GetBodyPartNode(kCarBodyNodePart), &body, 0);
    }
    // Comes after SetNodeMatrix so that this pass works with the current frame's roll and shake.
    UpdateNodeMatrices();
    if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->Update();
    if (m_AllyShieldMark != nullptr) m_AllyShieldMark->Tick();
}

void EnemyForm_CAR::Draw() {
    EntityObj::Draw();
    if (m_AllyShieldMark != nullptr) m_AllyShieldMark->Update();
}

void EnemyForm_CAR::PostDraw() {
    EntityObj::PostDraw();
}

// Rolls the body according to how sharply the path turns. It compares the path node's forward axis
// at the current motion frame and one frame later, scales the signed angle into a target roll, and
// lets m_TiltAngle chase that target with a limited, damped velocity. The angle and velocity carry
// over between calls, so each call is one step of the movement.
void EnemyForm_CAR::UpdateSlopeTilt() {
    KaMatrix now, next;
    KaMatrixIdentity(&now);
    KaMatrixIdentity(&next);
    const Enemy* enemy = GetEnemy();
    const EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    KaMotion* motion = placeholder != nullptr ? placeholder->GetMotion() : nullptr;
    const KaObject3D* object = DataMgr_GetModel(kCarPlaceholderModelBank, 0);
    KaModel* model = object != nullptr ? object->GetModel() : nullptr;
    // If either is missing, both matrices stay identity: the turn is 0, the target is 0 and the
    // car settles back to level.
    if (motion != nullptr && model != nullptr) {
        const float frame = placeholder->GetMotionFrame();
        motion->CalcNodeMatrix(&now, model, frame, kCarPlaceholderPathNode);
        motion->CalcNodeMatrix(&next, model, frame + 1.0f, kCarPlaceholderPathNode);
    }
    float f0[3], f1[3], up[3];
    CarAxisOf(now, 2, f0);
    CarAxisOf(next, 2, f1);
    CarAxisOf(next, 1, up);
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN;
    // that would then stay in the stored angle and velocity for good.
    const float turn = std::acos(std::clamp(CarDot(f0, f1), -1.0f, 1.0f));
    const float cross[3] = {f0[1] * f1[2] - f0[2] * f1[1], f0[2] * f1[0] - f0[0] * f1[2],
                            f0[0] * f1[1] - f0[1] * f1[0]};
    // acos gives only the size of the turn; the cross product measured against the up axis gives
    // its side. Turning from +z to +x with up +y yields cross (0, 1, 0) and sign +1, the opposite
    // turn yields -1.
    const float s = CarDot(up, cross);
    const float sign = s > 0.0f ? 1.0f : (s < 0.0f ? -1.0f : 0.0f);
    // The absolute value keeps the lower bound below the upper one, which std::clamp requires; the
    // acceleration limit gets the same treatment.
    const float limit = std::fabs(m_SlopeMaxAngle);
    const float target =
        std::clamp(GetCarTuningNumber("ENEMY_CAR_SLOPE_ANG_FACTOR") * turn * sign, -limit, limit);
    const float acc = std::fabs(GetCarTuningNumber("ENEMY_CAR_SLOPE_ANG_ACC"));
    // From rest with target 0.2, limit 0.05 and damping 0.1: the wanted change 0.1 is cut to 0.05,
    // damping leaves a velocity of 0.045, and the angle becomes 0.045. The next call again adds
    // 0.05, giving velocity 0.0855 and angle 0.1305.
    m_TiltVelocity += std::clamp(((target - m_TiltAngle) - m_TiltVelocity) * 0.5f, -acc, acc);
    m_TiltVelocity *= std::clamp(1.0f - GetCarTuningNumber("ENEMY_CAR_SLOPE_ANG_VEL_DAMP"), 0.0f, 1.0f);
    m_TiltAngle += m_TiltVelocity;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    KaMatrixRotateZ(&m_TiltMatrix, &identity, m_TiltAngle);
}

void EnemyForm_CAR::OnBrokenIntoFragments() {
    SetState(EFS_TRANSFORM_DEAD_END);
}

// Common path of SetMotion and SetMotionLoop, which differ only in the loop flag. The new motion
// goes into slot 0 at its own start frame and normal speed; a null motion clears the slot's motion
// and starts at frame 0. A blendFrames of zero or less leaves the blend length untouched.
void EnemyForm_CAR::StartMotion(KaMotion* motion, int32_t blendFrames, int32_t loop) {
    StartCrossFade(1);
    SetSlotMotion(0, motion);
    SetSlotFrame(0, motion != nullptr ? motion->GetStartFrame() : 0.0f);
    SetSlotSpeed(0, 1.0f);
    SetSlotSpeeder(0, SpeederGS::Instance());
    SetSlotWeight(0, 1.0f);
    SetSlotLoop(0, loop);
    if (blendFrames > 0) SetBlendFrames(static_cast<float>(blendFrames));
}

void EnemyForm_CAR::SetMotion(KaMotion* motion, int32_t blendFrames) {
    StartMotion(motion, blendFrames, 0);
}

void EnemyForm_CAR::SetMotionLoop(KaMotion* motion, int32_t blendFrames) {
    StartMotion(motion, blendFrames, 1);
}

void EnemyForm_CAR::CreateHighlightBorder(float r, float g, float b, float a) {
    SetChannel55Pass(1, r, g, b, a);
}

void EnemyForm_CAR::RemoveHighlightBorder() {
    const float* v = GetChannel55Vector();
    // Switches the pass off but hands the stored colour back, so the vector is kept.
    SetChannel55Pass(0, v[0], v[1], v[2], v[3]);
}

void EnemyForm_CAR::SetAimTarget(int32_t flag, AimTarget* target) {
    m_AimEnabled = flag;
    // Setting the same target again must not release it, since the pointer stays in use. Passing
    // null releases the old target and leaves none.
    if (m_AimTarget != nullptr && m_AimTarget != target) m_AimTarget->Release();
    m_AimTarget = target;
}

void EnemyForm_CAR::ForgetAimTarget() {
    m_AimEnabled = 0;
    m_AimTarget = nullptr;
}

void EnemyForm_CAR::ReleaseAimTarget() {
    DisposeAimTarget();
}

void EnemyForm_CAR::DisposeAimTarget() {
    m_AimEnabled = 0;
    if (m_AimTarget != nullptr) m_AimTarget->Release();
    m_AimTarget = nullptr;
}

void EnemyForm_CAR::SetBodyCollision(RigidBody* body) {
    // The comparison prevents releasing a body that is merely set again; null drops the current
    // body.
    if (m_BodyCollision != nullptr && m_BodyCollision != body) m_BodyCollision->Release();
    m_BodyCollision = body;
}

void EnemyForm_CAR::SetEnableCollision(int32_t on) {
    // Forms may have no body, and for them the switch does nothing.
    if (m_BodyCollision == nullptr) return;
    if (on != 0)
        m_BodyCollision->EnableContacts(kCarBodyGroup, kCarBodyMask);
    else
        m_BodyCollision->DisableContacts();
}

// Replaces the car's single mark, so a mark requested for another body part also removes the
// current one. The anchor comes from the virtual GetAttackMarkAnchor, which a form can override.
// The creation reference stays in m_AttackMark until RemoveAttackMark or the destructor gives it
// back.
void EnemyForm_CAR::CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) {
    RemoveAttackMark(bodyPart);
    EntityObj* anchor = nullptr;
    int32_t anchorNode = 0;
    KaMatrix anchorMatrix;
    KaMatrixIdentity(&anchorMatrix);
    GetAttackMarkAnchor(bodyPart, &anchor, &anchorNode, &anchorMatrix);
    auto* mark = new AttackMark(info, anchor, anchorNode, anchorMatrix, info.spare != 0, value);
    m_AttackMark = mark;
    mark->m_PartId = bodyPart;
    // A car without a scene node still records the mark, but the mark is not attached to the scene
    // here.
    if (GetNode() != nullptr) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(GetNode(), identity);
        node->Attach(mark);
        node->Release();
    }
}

void EnemyForm_CAR::RemoveAttackMark(int32_t /*bodyPart*/) {
    if (m_AttackMark == nullptr) return;
    AttackMark* mark = m_AttackMark;
    // Cleared before the mark leaves the scene, so the queries already report no mark during that
    // call.
    m_AttackMark = nullptr;
    RemoveSceneObj(mark);
    mark->Release();
}

// False also when there is no mark, as in IsAttackMarkPlayEnded; ask IsAttackMarkExist to tell a
// missing mark from a running one.
bool EnemyForm_CAR::IsAttackMarkDefeated(int32_t /*bodyPart*/) {
    return m_AttackMark != nullptr && m_AttackMark->IsDefeated();
}

bool EnemyForm_CAR::IsAttackMarkPlayEnded(int32_t /*bodyPart*/) {
    return m_AttackMark != nullptr && m_AttackMark->IsTimeUp();
}

void EnemyForm_CAR::GetAttackMarkAnchor(int32_t /*bodyPart*/, EntityObj** entity, int32_t* node,
                                        KaMatrix* matrix) {
    // Each output is optional, so callers may pass null for what they don't need.
    if (entity != nullptr) *entity = this;
    if (node != nullptr) *node = 0;
    if (matrix == nullptr) return;
    KaMatrixIdentity(matrix);
    // Element 13 is row 3, column 1: the y translation in the row-vector layout.
    matrix->m[13] = 0.5f;
}
