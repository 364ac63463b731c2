/*
 * Runs a boss vehicle that carries attack marks on its own parts and on tentacles it grows on
 * request. The part id is the common key: it selects the entity that carries the part, the node on
 * that entity and the mark in the map. CallProc starts the tentacles or the wounded reaction,
 * while hits arrive through the listeners set in CreatePartAttackMark and are passed on to the
 * tentacle with that part. The vehicle keeps a reference to each mark, tentacle and box, and the
 * destructor releases those still held.
 */
#include "enemy/boss/echopulse_car_form.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/boss/echopulse_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"

#include <limits>

using namespace enemy;

namespace {

constexpr int32_t kCarEchoPulseMarkHitSound = 0x80087;
constexpr int32_t kCarEchoPulseWoundedMode = 2;
constexpr float kCarEchoPulseWoundedSpeed = 1.25f;
constexpr KaVector kCarEchoPulseGlowOffset{0.0f, 0.0f, 0.12f, 1.0f};
constexpr float kCarEchoPulseSlopeScale = 15.0f;
constexpr float kCarEchoPulseDeadZone = 1e-5f;
constexpr float kCarEchoPulseRadiansToUnits = 10430.378f;
constexpr int32_t kCarEchoPulseWheelTurn = 65535;

struct CarEchoPulseBox {
    float halfExtents[3];
    float offset[4];
};

// The boxes are stacked along Y: the first spans 0.8 ± 0.5, so 0.3 to 1.3, and the second 1.6 ±
// 0.3, so 1.3 to 1.9. They meet without a gap.
constexpr CarEchoPulseBox kCarEchoPulseBoxes[2] = {
    {{1.0f, 0.5f, 2.3f}, {0.0f, 0.8f, 0.0f, 1.0f}},
    {{0.8f, 0.3f, 1.5f}, {0.0f, 1.6f, -0.5f, 1.0f}},
};

bool IsCarEchoPulsePart(int32_t part) {
    return part >= 0 && part < kCarEchoPulsePartCount;
}

// The test is written as a negation so that a NaN length also gives the zero vector.
KaVector CarEchoPulseUnit(const KaVector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return KaVector{0.0f, 0.0f, 0.0f, 0.0f};
    return KaVector{v.x / length, v.y / length, v.z / length, 0.0f};
}

}  // namespace

EnemyForm* EnemyForm_CAR_ECHOPULSE_Create(Enemy* owner) {
    return new EnemyForm_CAR_ECHOPULSE(owner);
}

EnemyForm_CAR_ECHOPULSE::EnemyForm_CAR_ECHOPULSE(Enemy* enemy)
    : EnemyForm_CAR(enemy, CreateEnemyModel(enemy, nullptr, kEchoPulseBank, kCarEchoPulseModel)),
      m_WheelRadius(GetTuningNumber("ENEMY_CAR_ECHOPULSE_WHEEL_RADIUS")) {
    SetState(EFS_MOVING);
}

EnemyForm_CAR_ECHOPULSE::~EnemyForm_CAR_ECHOPULSE() {
    for (auto& [part, mark] : m_Marks)
        if (mark != nullptr) mark->Release();
    m_Marks.clear();
    for (Tentacle*& tentacle : m_Tentacles) {
        if (tentacle != nullptr) tentacle->Release();
        tentacle = nullptr;
    }
    for (RigidBody*& box : m_Boxes) {
        if (box != nullptr) box->Release();
        box = nullptr;
    }
}

// A tentacle part whose tentacle does not exist falls back to the vehicle. The cast is needed
// because this method is const but hands out an entity that callers may change.
EntityObj* EnemyForm_CAR_ECHOPULSE::PartEntity(int32_t part) const {
    if (Tentacle* tentacle = GetTentacle(part)) return tentacle;
    return const_cast<EnemyForm_CAR_ECHOPULSE*>(this);
}

Tentacle* EnemyForm_CAR_ECHOPULSE::GetTentacle(int32_t part) const {
    return IsTentaclePart(part) ? m_Tentacles[part - kTentacleFirstPart] : nullptr;
}

AttackMark* EnemyForm_CAR_ECHOPULSE::GetPartMark(int32_t part) const {
    const auto found = m_Marks.find(part);
    return found != m_Marks.end() ? found->second : nullptr;
}

void EnemyForm_CAR_ECHOPULSE::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

// Raw ids carry the node number on top of 0x10000, so 0x10005 gives node 5. Parts 0 to 6 go
// through m_NodeIndex, and an unknown part gives node 0.
int32_t EnemyForm_CAR_ECHOPULSE::GetBodyPartNode(int32_t bodyPart) {
    if (IsRawNodePart(bodyPart)) return bodyPart - 0x10000;
    if (IsTentaclePart(bodyPart)) return kTentacleMarkNode;
    if (IsCarEchoPulsePart(bodyPart)) return m_NodeIndex[bodyPart];
    return 0;
}

void EnemyForm_CAR_ECHOPULSE::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    PartEntity(bodyPart)->GetNodeMatrix(out, GetBodyPartNode(bodyPart), 1);
}

void EnemyForm_CAR_ECHOPULSE::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                   KaMatrix* matrix) {
    if (entity != nullptr) *entity = PartEntity(bodyPart);
    if (node != nullptr) *node = GetBodyPartNode(bodyPart);
    if (matrix != nullptr) KaMatrixIdentity(matrix);
}

// Refuses bad parts before touching the map, so a refused request leaves an existing mark in
// place.
void EnemyForm_CAR_ECHOPULSE::CreatePartAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) {
    if (!IsRawNodePart(bodyPart) && !IsCarEchoPulsePart(bodyPart) && !IsTentaclePart(bodyPart)) {
        VoPrintf("[CarEchoPulse]no attack mark on part %d: the vehicle has no such part\n", bodyPart);
        return;
    }
    // Without this test PartEntity would fall back to the vehicle, and the mark would use the
    // tentacle's node number on the wrong entity.
    if (IsTentaclePart(bodyPart) && GetTentacle(bodyPart) == nullptr) {
        VoPrintf("[CarEchoPulse]no attack mark on part %d: its tentacle does not exist\n", bodyPart);
        return;
    }
    // Keeps one mark per part. Without it the assignment into m_Marks would overwrite the old
    // pointer and lose its reference.
    RemoveAttackMark(bodyPart);
    if (GetNode() == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(GetNode(), identity);
    EntityObj* anchor = nullptr;
    int32_t anchorNode = 0;
    KaMatrix anchorMatrix;
    GetAttackMarkAnchor(bodyPart, &anchor, &anchorNode, &anchorMatrix);
    AttackMarkInfo copy = info;
    auto* mark = new AttackMark(copy, anchor, anchorNode, anchorMatrix, copy.spare != 0, value);
    m_Marks[bodyPart] = mark;
    mark->m_PartId = bodyPart;
    mark->GetHitListeners().insert(AttackMark::HitListener(this, &EnemyForm_CAR_ECHOPULSE::OnPartMarkHit));
    mark->GetDefeatedListeners().insert(AttackMark::HitListener(this, &EnemyForm_CAR_ECHOPULSE::OnPartMarkDefeated));
    node->Attach(mark);
    // Drops only the local reference to the scene node. The mark's creating reference stays with
    // m_Marks until RemoveAttackMark or the destructor releases it.
    node->Release();
}

// Takes the entry out of the map first, so the part already counts as unmarked while the mark
// leaves the scene.
void EnemyForm_CAR_ECHOPULSE::RemoveAttackMark(int32_t bodyPart) {
    const auto found = m_Marks.find(bodyPart);
    if (found == m_Marks.end()) return;
    AttackMark* mark = found->second;
    m_Marks.erase(found);
    if (mark == nullptr) return;
    RemoveSceneObj(mark);
    mark->Release();
}

// A part without a mark counts as not defeated, so ask before RemoveAttackMark, which discards the
// answer.
bool EnemyForm_CAR_ECHOPULSE::IsAttackMarkDefeated(int32_t bodyPart) {
    const AttackMark* mark = GetPartMark(bodyPart);
    return mark != nullptr && mark->IsDefeated();
}

bool EnemyForm_CAR_ECHOPULSE::IsAttackMarkPlayEnded(int32_t bodyPart) {
    const AttackMark* mark = GetPartMark(bodyPart);
    return mark != nullptr && mark->IsTimeUp();
}

void EnemyForm_CAR_ECHOPULSE::OnPartMarkHit(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                            const ShotHitInfo& /*shot*/) {
    if (Tentacle* tentacle = GetTentacle(part)) tentacle->OnMarkHit();
    SoundMgr_PlaySE(kCarEchoPulseMarkHitSound, 1.0f);
}

void EnemyForm_CAR_ECHOPULSE::OnPartMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                                 const ShotHitInfo& /*shot*/) {
    if (Tentacle* tentacle = GetTentacle(part)) tentacle->Fall();
}

void EnemyForm_CAR_ECHOPULSE::CallProc(int32_t proc) {
    if (proc == ENEMY_PROC_START_TENTACLE_ATTACK) SpawnTentacles();
    if (proc == ENEMY_PROC_BIG_WOUNDED) BigWounded();
}

void EnemyForm_CAR_ECHOPULSE::InitAttachments() {
    for (const int32_t node : kCarEchoPulseGlowNodes) {
        auto* binder = new EntityNodeBinder(this, node, kCarEchoPulseGlowOffset, SceneNodeRotation{});
        CreateCommonEffect(kCarEchoPulseGlowEffect, binder, kPlixDefaultLayer, 0.0f);
        binder->Release();
    }
}

void EnemyForm_CAR_ECHOPULSE::CreateBodyCollision() {
    for (int32_t i = 0; i < 2; ++i) {
        const CarEchoPulseBox& box = kCarEchoPulseBoxes[i];
        auto* shape = new BoxShape(box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]);
        auto* body = new EnemyRigidBody(shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        shape->Release();
        AttachBodyPartCollision(GetEnemy(), kCarBodyNodePart, body, box.offset, SceneNodeRotation{});
        // A repeated call lets go of the earlier box before its pointer is overwritten. The new
        // body's creating reference is kept in m_Boxes, while the shape's was dropped above.
        if (m_Boxes[i] != nullptr) m_Boxes[i]->Release();
        m_Boxes[i] = body;
    }
}

// Grows at most one set in the life of the vehicle: the pointers stay set after a tentacle falls
// and only the destructor clears them, so a later request is ignored.
void EnemyForm_CAR_ECHOPULSE::SpawnTentacles() {
    for (const Tentacle* tentacle : m_Tentacles) {
        if (tentacle != nullptr) {
            VoPrintf("[CarEchoPulse]tentacle attack already started; the request is ignored\n");
            return;
        }
    }
    if (GetNode() == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t i = 0; i < kTentacleCount; ++i) {
        auto* node = new SceneNode(GetNode(), identity);
        // Part id and array index go up together, which GetTentacle relies on when it subtracts
        // kTentacleFirstPart.
        auto* tentacle = new Tentacle(this, kTentacleFirstPart + i);
        node->Attach(tentacle);
        tentacle->AddCollisions();
        auto* binder = new EntityNodeBinder(tentacle, kTentacleMarkNode, kCarEchoPulseGlowOffset, SceneNodeRotation{});
        CreateCommonEffect(kCarEchoPulseGlowEffect, binder, kPlixDefaultLayer, 0.0f);
        binder->Release();
        tentacle->PlayStartMotion();
        m_Tentacles[i] = tentacle;
        node->Release();
    }
}

// Tentacles that have already fallen, for example because their mark was shot down, are skipped so
// that Fall is not called on them again. A missing motion leaves out only the overlay; the sound
// still plays.
void EnemyForm_CAR_ECHOPULSE::BigWounded() {
    for (Tentacle* tentacle : m_Tentacles)
        if (tentacle != nullptr && !tentacle->IsFallen()) tentacle->Fall();
    if (KaMotion* motion = DataMgr_GetNodeMotion(kEchoPulseBank, kCarEchoPulseWoundedMotion)) {
        MotionSlot slot(motion, kCarEchoPulseWoundedMode);
        slot.fadeIn = 0.0f;
        slot.fadeOut = std::numeric_limits<float>::max();
        slot.speed = kCarEchoPulseWoundedSpeed;
        PlayOverlayMotion(slot);
    }
    SoundMgr_PlaySE(kCarEchoPulseWoundedSound, 1.0f);
}

float EnemyForm_CAR_ECHOPULSE::PathSlopeAngle() const {
    const Enemy* enemy = GetEnemy();
    const EntityObj* path = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    KaMotion* motion = path != nullptr ? path->GetMotion() : nullptr;
    if (motion == nullptr) return 0.0f;
    const float frame = enemy->GetPathFrame();
    KaMatrix now, next;
    path->GetMotionNodeMatrix(&now, motion, frame, enemy->GetPathNodeIndex());
    path->GetMotionNodeMatrix(&next, motion, frame + 1.0f, enemy->GetPathNodeIndex());
    const KaVector a = CarEchoPulseUnit(KaVector{now.m[8], now.m[9], now.m[10], 0.0f});
    const KaVector b = CarEchoPulseUnit(KaVector{next.m[8], next.m[9], next.m[10], 0.0f});
    const KaVector up{now.m[4], now.m[5], now.m[6], 0.0f};
    float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    const KaVector cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
    const float side = up.x * cross.x + up.y * cross.y + up.z * cross.z;
    // Nearly equal directions give sign 0 and so no tilt. A zero-length direction ends here as
    // well, because its cross product is 0.
    const float sign = side > kCarEchoPulseDeadZone ? 1.0f : (side < -kCarEchoPulseDeadZone ? -1.0f : 0.0f);
    float angle = sign * std::acos(dot) * kCarEchoPulseSlopeScale;
    if (angle > kCarEchoPulseTiltLimit) angle = kCarEchoPulseTiltLimit;
    if (angle < -kCarEchoPulseTiltLimit) angle = -kCarEchoPulseTiltLimit;
    return angle;
}

void EnemyForm_CAR_ECHOPULSE::UpdateTiltAndWheels() {
    const float goal = PathSlopeAngle();
    const float difference = goal - m_TiltAngle;
    // Lands on the goal once it is closer than one step, which stops the angle from swinging
    // around it: from 0, a goal of 0.12 is reached as 0.05, 0.10, 0.12.
    if (std::fabs(difference) < m_TiltStep) {
        m_TiltAngle = goal;
    } else {
        m_TiltAngle += difference > 0.0f ? m_TiltStep : -m_TiltStep;
    }
    KaVector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    if (const Enemy* enemy = GetEnemy()) enemy->GetMoveVelocity(&velocity);
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z) / 60.0f;
    // A zero or broken radius turns nothing rather than dividing by it.
    const double step = m_WheelRadius > 0.0f && std::isfinite(m_WheelRadius)
                            ? static_cast<double>(FrameTimer_GetDeltaGS() * speed / m_WheelRadius * -kCarEchoPulseRadiansToUnits)
                            : 0.0;
    // The range test must come before the cast, because converting a double that does not fit into
    // int64_t is undefined.
    const int64_t units = std::isfinite(step) && std::fabs(step) < 1.0e12 ? static_cast<int64_t>(step) : 0;
    // The step is negative when moving, so subtracting it raises the angle. With speed 1, radius
    // 0.5 and a frame delta of 1, units is -20860 and the angle goes 0, 20860, 41720, 62580, then
    // wraps to 17905. The added turn and second remainder keep the result from going negative,
    // since % takes the sign of its left operand.
    m_WheelAngle = static_cast<int32_t>(((m_WheelAngle - units) % kCarEchoPulseWheelTurn + kCarEchoPulseWheelTurn) % kCarEchoPulseWheelTurn);
    KaMatrix identity, turned;
    KaMatrixIdentity(&identity);
    KaMatrixRotateY(&turned, &identity, m_TiltAngle);
    // Both turns are built from the identity, so the stored angles are the complete rotation and
    // do not add up in the matrices from call to call.
    for (const int32_t part : {2, 4}) SetNodeMatrix(m_NodeIndex[part], &turned, 0);
    KaMatrixRotateXAng(&turned, &identity, m_WheelAngle);
    for (const int32_t part : {3, 5, 6}) SetNodeMatrix(m_NodeIndex[part], &turned, 0);
}
