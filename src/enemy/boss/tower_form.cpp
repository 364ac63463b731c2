/*
 * Runs the tower boss: a main model with separately animated pieces mounted on it, and attack
 * marks that slide up and down. The constructor mounts the pieces and copies the mark start table
 * into m_Marks; from then on each Main syncs the gauge and moves the marks one step. Scripts drive
 * the pieces through SetPartMotion, which finds them by the stored mount ids. A defeated mark
 * leads to a camera shake scaled by distance, an explosion and a script callback.
 */
#include "enemy/boss/tower_form.h"

#include <cmath>
#include <limits>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"

EnemyForm_TOWER* g_TowerForm = nullptr;

namespace {

constexpr int32_t kTowerPieceModels[kTowerPieceCount] = {1, 2, 3};
constexpr int32_t kTowerSecondPieceMotion = 4;
constexpr int32_t kTowerThirdPieceMotion = 5;
constexpr int32_t kTowerRawNode0 = 0x10000;
constexpr float kTowerShakeNearDistance = 10.0f;
constexpr int32_t kTowerShakeParameter = 512;
constexpr int32_t kTowerShakeKind = 6;
constexpr const char* kTowerScriptName = "VoidShriek";

// The bounds are offsets from the base height, not heights themselves. Part 41 starts at 20 with
// bounds -10 to 0 and part 44 at 10 with bounds 0 to 10, so both cover heights 10 to 20.
struct TowerMarkStart {
    int32_t n;  // BODY_PART_TOWER_n
    float base[3];
    float lower;
    float upper;
    int32_t moveDown;
    const char* speedKey;
};

// Pairs share a rail and start at its two ends moving towards each other.
const TowerMarkStart kTowerMarkStarts[kTowerMovingMarkCount] = {
    {41, {5.0f, 20.0f, 0.0f}, -10.0f, 0.0f, 1, "TOWER_ATTACKMARK1_MOVE_SPEED"},
    {44, {5.0f, 10.0f, 0.0f}, 0.0f, 10.0f, 0, "TOWER_ATTACKMARK2_MOVE_SPEED"},
    {45, {0.0f, 20.0f, -5.0f}, -10.0f, 0.0f, 1, "TOWER_ATTACKMARK3_MOVE_SPEED"},
    {48, {0.0f, 10.0f, -5.0f}, 0.0f, 10.0f, 0, "TOWER_ATTACKMARK4_MOVE_SPEED"},
    {49, {0.0f, 26.0f, 0.0f}, -16.0f, 0.0f, 1, "TOWER_ATTACKMARK5_MOVE_SPEED"},
    {50, {0.0f, 10.0f, 0.0f}, 0.0f, 16.0f, 0, "TOWER_ATTACKMARK6_MOVE_SPEED"},
};

const EnemyForm_Humanoid_BodyPart& TowerTable() {
    return EnemyForm_Tower_BodyPart::Get();
}

}  // namespace

EnemyForm* EnemyForm_TOWER_Create(Enemy* owner) {
    return new EnemyForm_TOWER(owner);
}

NamedCameraShake BuildTowerCameraShake(float distance) {
    NamedCameraShake shake;
    shake.vector.x = static_cast<float>(GetTuningInt("TOWER_CAM_SHAKE_FREQUENCY"));
    shake.vector.y = GetTuningNumber("TOWER_CAM_SHAKE_AMPLITUDE");
    shake.vector.z = GetTuningNumber("TOWER_CAM_SHAKE_ATTENUATION");
    shake.vector.w = 1.0f;
    shake.frames = GetTuningNumber("TOWER_CAM_SHAKE_FRAME");
    // Halves the vector but not the frame count, so a near shake is weaker yet lasts as long. At
    // distance 9 a frequency of 20 becomes 10; at exactly 10 it stays 20.
    if (distance < kTowerShakeNearDistance) {
        shake.vector.x *= 0.5f;
        shake.vector.y *= 0.5f;
        shake.vector.z *= 0.5f;
    }
    return shake;
}

EnemyForm_TOWER::EnemyForm_TOWER(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kTowerBank, 0), 1);
    g_TowerForm = this;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t i = 0; i < kTowerPieceCount; ++i) {
        KaObject3D* model = DataMgr_CreateObject3D(kTowerBank, kTowerPieceModels[i]);
        // A piece without a model is skipped and its mount id left untouched; the other pieces are
        // still mounted.
        if (model == nullptr) continue;
        EntityObj* piece = CreateEntityObj(model, 1);
        m_MountId[i] = Mount(piece, kTowerRawNode0, identity);
        // The mount keeps the piece from here on, so the local reference is given up; GetPiece
        // gets it back through the mount id.
        piece->Release();
    }
    for (int32_t i = 0; i < kTowerMovingMarkCount; ++i) {
        const TowerMarkStart& start = kTowerMarkStarts[i];
        TowerMovingMark& mark = m_Marks[i];
        mark.partId = TowerPart(start.n);
        mark.basePosition = KaVector{start.base[0], start.base[1], start.base[2], 1.0f};
        mark.lowerBound = start.lower;
        mark.upperBound = start.upper;
        mark.moveDown = start.moveDown;
        mark.offset = 0.0f;
        // Read once, at construction: the script has to set these globals before the tower is
        // created, and a later change does not reach the marks.
        mark.speed = GetScriptGlobalNumber(start.speedKey);
    }
}

EnemyForm_TOWER::~EnemyForm_TOWER() {
    DestroyHpGauge();
    // The comparison protects a newer tower: if one has already put itself in the pointer, the old
    // one's destruction leaves it registered.
    if (g_TowerForm == this) g_TowerForm = nullptr;
}

void EnemyForm_TOWER::Main() {
    EnemyForm_Humanoid::Main();
    m_HpGauge.Sync(GetEnemy());
    UpdateMovingMarks();
}

void EnemyForm_TOWER::UpdateMovingMarks() {
    for (TowerMovingMark& mark : m_Marks) {
        // The speed is in units per call, not per second. Part 41 at speed 3 goes through -3, -6
        // and -9; the next step, -12, is clamped to -10 and turns it round, so the call after that
        // gives -7.
        mark.offset += mark.moveDown != 0 ? -mark.speed : mark.speed;
        bool bounced = false;
        if (mark.offset < mark.lowerBound) {
            mark.offset = mark.lowerBound;
            bounced = true;
        }
        if (mark.offset > mark.upperBound) {
            mark.offset = mark.upperBound;
            bounced = true;
        }
        // Offset and direction advance even while the mark does not exist, so one that appears
        // later joins the sweep at its current point and the pairs stay in step.
        if (AttackMark* attackMark = GetAttackMark(mark.partId))
            attackMark->SetMarkPosition(mark.basePosition.x, mark.basePosition.y + mark.offset, mark.basePosition.z,
                                        mark.basePosition.w);
        // Flipped once after both clamps, so that the mark is shown at its bound before it heads
        // back.
        if (bounced) mark.moveDown = mark.moveDown != 0 ? 0 : 1;
    }
}

void EnemyForm_TOWER::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&TowerTable, out, bodyPart);
}

int32_t EnemyForm_TOWER::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&TowerTable, bodyPart);
}

void EnemyForm_TOWER::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    // The three outputs are independent; a caller passes null for those it does not want.
    if (entity != nullptr) *entity = this;
    if (node != nullptr) *node = GetBodyPartNode(bodyPart);
    if (matrix != nullptr) GetBodyPartOffsetMatrix(matrix, bodyPart);
}

void EnemyForm_TOWER::CreateBodyPartCollisions() {
    for (const auto& [part, record] : TowerTable().GetRecords()) {
        if (record.shape == nullptr) continue;
        // The extra reference keeps the shape alive while the body is being built and is given
        // back right after, leaving the table's own hold on the shape unchanged.
        record.shape->Grab();
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        record.shape->Release();
        SceneNodeRotation rotation{BodyPartAngleUnits(record.angles[0]), BodyPartAngleUnits(record.angles[1]),
                                   BodyPartAngleUnits(record.angles[2])};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        AddPartBody(part, body);
    }
}

void EnemyForm_TOWER::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                           const ShotHitInfo& /*shot*/) {
    ShakeCameraAtPart(part);
    SpawnBodyPartExplosion(part);
    // Runs last, when the shake and explosion have already been started. The script function goes
    // by the VoidShriek prefix, not by the tower's class name.
    RunAttackMarkDefeatedCallback(kTowerScriptName, part);
}

void EnemyForm_TOWER::ShakeCameraAtPart(int32_t part) {
    const KaVector at = NamedPartWorldPosition(this, part);
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    // Without a camera position the distance stays infinite, so the shake keeps its full strength.
    float distance = std::numeric_limits<float>::infinity();
    if (CamCtrlMgr_GetCameraPos(&eye) != 0) {
        const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const NamedCameraShake shake = BuildTowerCameraShake(distance);
    CamCtrlMgr_SetShake(&shake.vector, shake.frames, kTowerShakeParameter, kTowerShakeKind, 0.0f);
}

EntityObj* EnemyForm_TOWER::GetPiece(int32_t index) {
    // The range is tested before the array is read, and a negative mount id stands for no piece.
    // Callers must expect null, which also comes back when the mounted object is not an EntityObj.
    if (index < 0 || index >= kTowerPieceCount || m_MountId[index] < 0) return nullptr;
    return dynamic_cast<EntityObj*>(GetMountedObject(m_MountId[index]));
}

void EnemyForm_TOWER::SetPartMotion(int32_t kind) {
    switch (kind) {
        case kTowerMotionFirstEnd:
            // Jumps the first piece to the last frame of the motion it already has, instead of
            // starting a new one; without a motion there is no end frame to take and nothing
            // happens.
            if (EntityObj* piece = GetPiece(0); piece != nullptr && piece->GetMotion() != nullptr)
                piece->SetMotionFrame(piece->GetMotion()->GetEndFrame());
            break;
        case kTowerMotionSecondPiece:
            // Unlike the first piece, this one is given a new motion from the tower's bank, and
            // calling again requests it again.
            if (EntityObj* piece = GetPiece(1))
                piece->PlayMotion(DataMgr_GetNodeMotion(kTowerBank, kTowerSecondPieceMotion));
            break;
        case kTowerMotionThirdPiece:
            if (EntityObj* piece = GetPiece(2))
                piece->PlayMotion(DataMgr_GetNodeMotion(kTowerBank, kTowerThirdPieceMotion));
            break;
        default:
            break;
    }
}
