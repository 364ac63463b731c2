#include "enemy/vehicle/enemy_form_wheeled_car.h"

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"

using namespace enemy;

namespace {

// A transform entity that has played its motion, or one that has none to play.
bool TransformMotionDone(const EntityObj* entity) {
    // A null entity counts as done, so a transform whose entity could not be created still moves
    // on to its next state instead of waiting forever.
    return entity == nullptr || entity->GetMotion() == nullptr || entity->IsMotionFinished();
}

}  // namespace

// The result tells whether the bank is gone, not whether an enemy was removed: it is true for a
// null enemy too.
bool RemoveEnemyWhenBankGone(Enemy* enemy, int32_t bank) {
    if (DataMgr_IsBankLoaded(bank)) return false;
    if (enemy != nullptr) {
        enemy->SetFinished();
        enemy->RemoveFromScene();
    }
    return true;
}

// The model is created from the parameter, not from m_Traits, because the base class is built
// before the members.
EnemyForm_WheeledCar::EnemyForm_WheeledCar(Enemy* enemy, const Traits& traits)
    : EnemyForm_CAR(enemy, CreateEnemyModel(enemy, nullptr, traits.bank, 0)), m_Traits(traits) {
    m_Wheels.m_WheelRadius = GetCarTuningNumber(traits.wheelRadiusKey);
}

EnemyForm_WheeledCar::~EnemyForm_WheeledCar() {
    ReleaseTransformEntity(m_TransformEntity);
}

void EnemyForm_WheeledCar::Main() {
    // Nothing else may run after a removal, since the later steps work on a model from that bank.
    if (RemoveEnemyWhenBankGone(GetEnemy(), m_Traits.bank)) return;
    UpdateTransform();
    EnemyForm_CAR::Main();
    UpdateWheelNodes();
    UpdateTransformSparks();
    UpdateDeadFall();
}

float EnemyForm_WheeledCar::UpdateWheelNodes() {
    return UpdateCarWheelNodes(this, GetEnemy(), m_PartNodes, m_Wheels, 0.0f);
}

void EnemyForm_WheeledCar::UpdateDeadFall() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    if (GetState() == EFS_TRANSFORM_DEAD) {
        // Velocity is kept per second and the delta counts frames, hence the division by 60. A
        // delta of 1 from rest gives a velocity of -20 / 60 = -0.33, which then moves the node by
        // about -0.0056.
        const float dt = FrameTimer_GetDeltaGS() / 60.0f;
        m_DeadFallVelocity[1] += -kCarDeadFallGravity * dt;
        KaVector at = node->GetPosition();
        at.x += m_DeadFallVelocity[0] * dt;
        at.y += m_DeadFallVelocity[1] * dt;
        at.z += m_DeadFallVelocity[2] * dt;
        // Mirroring the height puts the node back above zero, and the negative factor turns the
        // fall into a weaker rise: at height -0.1 and velocity -6 it goes on from 0.1 with 1.8.
        if (at.y <= 0.0f) {
            at.y = -at.y;
            m_DeadFallVelocity[1] *= kCarDeadBounce;
        }
        node->SetPosition(at);
    } else if (GetState() == EFS_TRANSFORM_DEAD_END) {
        // Drops the offset gathered while falling, and is repeated in each update that the end
        // state lasts.
        node->SetPosition(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    }
}

void EnemyForm_WheeledCar::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

void EnemyForm_WheeledCar::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    GetNodeMatrix(out, GetBodyPartNode(bodyPart), 1);
}

void EnemyForm_WheeledCar::StartTransformEntity(int32_t bank, int32_t object, const StageTexture* textures,
                                                int32_t textureCount, int32_t variantSet, KaMotion* motion,
                                                bool dead) {
    // The previous entity is released first, as the member holds just one.
    ReleaseTransformEntity(m_TransformEntity);
    m_TransformEntity = NewTransformEntity(this, bank, object);
    if (m_TransformEntity == nullptr) return;
    ApplyStageTextures(m_TransformEntity, textures, textureCount);
    // A negative variant set leaves the stage textures as they are.
    if (variantSet >= 0) DPTex_Apply(m_TransformEntity, variantSet);
    ShowTransformEntity(this, m_TransformEntity, motion);
    if (dead) {
        // Picks the time source of the dead motion only. The fall in UpdateDeadFall reads
        // FrameTimer_GetDeltaGS whichever speeder is chosen.
        if (GmMgr_GetSpeedAffectsHurtDeadMotion())
            m_TransformEntity->SetMotionSpeeder(SpeederGS::Instance());
        else
            m_TransformEntity->SetMotionSpeeder(SpeederNOGS::GetInstance());
    }
}

void EnemyForm_WheeledCar::StartDeadTransform(int32_t bank, int32_t object, KaMotion* motion,
                                              const StageTexture* textures, int32_t textureCount,
                                              int32_t variantSet) {
    StartTransformEntity(bank, object, textures, textureCount, variantSet, motion, true);
    // The state is set even when no entity was created; EndDeadTransformWhenFinished then finishes
    // at its first check.
    SetState(EFS_TRANSFORM_DEAD);
    m_DeadFallVelocity[0] = m_DeadFallVelocity[1] = m_DeadFallVelocity[2] = 0.0f;
}

void EnemyForm_WheeledCar::HideTransformEntity() {
    // Hidden while the pointer is still held, before the reference is given up.
    if (m_TransformEntity != nullptr) m_TransformEntity->SetVisible(0);
    ReleaseTransformEntity(m_TransformEntity);
}

void EnemyForm_WheeledCar::EndTransformInWhenFinished() {
    if (!TransformMotionDone(m_TransformEntity)) return;
    HideTransformEntity();
    SetVisible(1);
    SetState(EFS_MOVING);
}

void EnemyForm_WheeledCar::EndDeadTransformWhenFinished() {
    if (!TransformMotionDone(m_TransformEntity)) return;
    HideTransformEntity();
    SetState(EFS_TRANSFORM_DEAD_END);
}

void EnemyForm_WheeledCar::EndTransformOutWhenFinished() {
    if (!TransformMotionDone(m_TransformEntity)) return;
    HideTransformEntity();
    SetState(EFS_TRANSFORM_OUT_END);
}

float EnemyForm_WheeledCar::MotionLength(int32_t bank, int32_t motion) const {
    // A negative index means no motion and skips the lookup. A motion from frame 10 to 70 gives
    // 60, and a missing one gives 0.
    const KaMotion* m = motion >= 0 ? DataMgr_GetNodeMotion(bank, motion) : nullptr;
    return m != nullptr ? m->GetEndFrame() - m->GetStartFrame() : 0.0f;
}

void EnemyForm_WheeledCar::Explode(int32_t /*kind*/) {
    if (m_Traits.clearsBodyMask && GetBodyCollision() != nullptr)
        GetBodyCollision()->SetCollisionCategories(GetBodyCollision()->GetGroup(), 0);
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_DIE_BOOM, m_Traits.boomVolume);
    if (GetWaveReaction() != 0) SpawnExplosionEffect();
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    // Stops the enemy before it changes into the dead type. No member of the form is used after
    // TransformDead.
    enemy->SetFixSpeed(0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    enemy->TransformDead(m_Traits.deadType);
}
