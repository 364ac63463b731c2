// Mounts, the impactor and the aim switches of the enemy record.
#include "enemy/enemy_mount.h"

#include <new>

#include "app/frame_timer.h"
#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_mgr_services.h"
#include "enemy/eye_effect.h"
#include "enemy/weapon/bullet.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/objects/cobot_collision_checker.h"
#include "vfx/objects/light_updaters.h"
#include "xw/math/xw_matrix.h"

namespace {

constexpr int32_t kMountedBulletEffect = 400;
// Both sounds have 6 in the upper half and differ only in the lower, so this one is 393216 + 18 =
// 393234. MountEffect picks one of the two at random.
constexpr int32_t kMountedBulletSoundA = (6 << 16) | 18;
constexpr int32_t kMountedBulletSoundB = (6 << 16) | 17;

bool IsEyeBodyPart(int32_t bodyPart) {
    return bodyPart == 3 || bodyPart == 4 || bodyPart == 27 || bodyPart == 28;
}

// Turned about x, then y, then z, then moved to the position.
KaMatrix MountMatrix(float x, float y, float z, const SceneNodeRotation& angles) {
    KaMatrix move;
    KaMatrixIdentity(&move);
    move.m[12] = x;
    move.m[13] = y;
    move.m[14] = z;
    KaMatrix out;
    // The turn comes before the move, so m[12] to m[14] remain x, y and z whatever the angles.
    // MountEffect relies on this when it reads a bullet's start from them.
    KaMatrixRotateXYZAng(&out, &move, angles.x, angles.y, angles.z);
    return out;
}

void ApplyEffectSettings(PlixEffect* effect, float scale, float speed, int32_t sortGroup) {
    effect->SetScale(KaVector{scale, scale, scale, 1.0f});
    effect->m_TimeScale = speed;
    // A sort group of -1 leaves the effect's own sorting untouched.
    if (sortGroup != -1) {
        effect->m_SortGroupOn = 1;
        effect->m_SortGroup = sortGroup;
    }
}

// Mounts the object and drops the creator's reference.
int32_t MountAndRelease(EnemyForm* form, SceneObj* object, int32_t bodyPart, const KaMatrix& matrix) {
    // The id has to be fetched before the release, and callers must not touch the object
    // afterwards, since they have given up their reference to it.
    const int32_t id = form->Mount(object, bodyPart, matrix);
    object->Release();
    return id;
}

}  // namespace

void SetEffectBlastLight(PlixEffect* effect, int32_t bank, int32_t index, float scale) {
    if (effect == nullptr || bank != kCommonEffectBank) return;
    for (const EffectBlastLightEntry& entry : kEffectBlastLights) {
        if (entry.index != index) continue;
        // Only the falloff distances follow the scale; the life stays fixed. Effect 254 at scale 2
        // gets 3.0 * 2 = 6 and 7.5 * 2 = 15.
        effect->SetBlastLight(1, kEffectBlastLightLife, entry.rgb, entry.falloffStart * scale,
                              entry.falloffEnd * scale);
        return;
    }
}

// Returns the form's mount id, or -1 when there is no form, the object could not be created or the
// bullet mode is unknown. The matrix is relative to the body part, and the branches below differ
// only in the kind of object they mount.
int32_t Enemy::MountEffect(int32_t bank, int32_t index, int32_t bodyPart, float x, float y, float z,
                           const SceneNodeRotation& angles, float scale, int32_t realTime, float speed,
                           int32_t sortGroup, int32_t bulletMode, int32_t eye) {
    if (m_Form == nullptr) return -1;
    const KaMatrix matrix = MountMatrix(x, y, z, angles);
    const PlixEffectData* data = DataMgr_GetCameraMotion(bank, index);
    // The eye case is decided first and overrides bulletMode. Such an effect also gets no blast
    // light and ignores realTime.
    if (IsEyeBodyPart(bodyPart) || eye != 0) {
        EyeEffect* effect = NewEyeEffect(3, data);
        if (effect == nullptr) return -1;
        effect->Start();
        ApplyEffectSettings(effect, scale, speed, sortGroup);
        return MountAndRelease(m_Form, effect, bodyPart, matrix);
    }
    if (bulletMode == kMountEffectPlain) {
        auto* effect = new (std::nothrow) PlixEffect(0, data);
        if (effect == nullptr) return -1;
        effect->Start();
        ApplyEffectSettings(effect, scale, speed, sortGroup);
        SetEffectBlastLight(effect, bank, index, scale);
        // realTime chooses which shared speeder drives the effect. This is separate from speed,
        // which ApplyEffectSettings has already stored in m_TimeScale.
        effect->m_TimeScaler = realTime != 0 ? static_cast<const Speeder*>(SpeederNOGS::GetInstance())
                                             : static_cast<const Speeder*>(SpeederGS::Instance());
        return MountAndRelease(m_Form, effect, bodyPart, matrix);
    }
    if (bulletMode == kMountEffectBullet) {
        const KaVector start{matrix.m[12], matrix.m[13], matrix.m[14], 1.0f};
        // The bullet flies along the z axis of the mount frame, towards a point 100 units ahead.
        // With no angles and position (1, 2, 3), it starts there and its target is (1, 2, 103).
        const KaVector ahead{0.0f, 0.0f, 100.0f, 1.0f};
        KaVector target;
        KaVecTransformCoord(&target, &matrix, &ahead);
        target.w = 1.0f;
        Bullet* bullet =
            NewBullet(DataMgr_GetCameraMotion(kCommonEffectBank, kMountedBulletEffect), start, target);
        if (bullet == nullptr) return -1;
        const int32_t id = MountAndRelease(m_Form, bullet, bodyPart, matrix);
        SoundMgr_PlaySE(KaMathRandInt(2) != 0 ? kMountedBulletSoundA : kMountedBulletSoundB, 1.0f);
        return id;
    }
    return -1;
}

int32_t Enemy::MountLight(int32_t light, int32_t bodyPart, float x, float y, float z,
                          const SceneNodeRotation& angles) {
    // Checked before anything is created, so no updater is left without a form to take it.
    if (m_Form == nullptr) return -1;
    LightUpdaterObj* updater = LightUpdaterObj_New(light);
    if (updater == nullptr) return -1;
    return MountAndRelease(m_Form, updater, bodyPart, MountMatrix(x, y, z, angles));
}

int32_t Enemy::MountModel(int32_t bank, int32_t index, int32_t bodyPart, float x, float y, float z,
                          const SceneNodeRotation& angles, const KaVector& scale) {
    if (m_Form == nullptr) return -1;
    EntityObj* entity = CreateEntityObj(DataMgr_CreateObject3D(bank, index), 1);
    if (entity == nullptr) return -1;
    // The model is scaled in its own frame, before it is turned and moved.
    const KaMatrix turned = MountMatrix(x, y, z, angles);
    KaMatrix matrix;
    // Because scaling comes first, it does not stretch the offset: a scale of 2 with x at 10
    // leaves the model's origin at 10, not 20.
    xwMatrixScale(reinterpret_cast<XwMatrix*>(&matrix), reinterpret_cast<const XwMatrix*>(&turned), scale.x,
                  scale.y, scale.z);
    return MountAndRelease(m_Form, entity, bodyPart, matrix);
}

void Enemy::BindImpactor(const float halfExtents[3], const float offset[3]) {
    // The old impactor goes first, so a failed creation leaves the enemy with none rather than
    // with the previous box.
    RemoveImpactor();
    CobotCollisionChecker* checker =
        CobotCollisionChecker_Create(this, D3DXVECTOR3(halfExtents[0], halfExtents[1], halfExtents[2]),
                                     D3DXVECTOR3(offset[0], offset[1], offset[2]));
    if (checker == nullptr) return;
    // This is the enemy's own reference, which RemoveImpactor gives back.
    checker->Grab();
    m_Impactor = checker;
}

void Enemy::RemoveImpactor() {
    if (m_Impactor == nullptr) return;
    // The checker leaves the scene while the reference still keeps it alive. Clearing the pointer
    // afterwards makes a second call do nothing.
    m_Impactor->RemoveFromScene();
    m_Impactor->Release();
    m_Impactor = nullptr;
}

// Uses the shared camera target, which is therefore not released here, unlike the target that
// SetAimAtEnemy creates for itself.
void Enemy::SetAimAtPlayer(int32_t on) {
    if (m_Form == nullptr) return;
    if (on != 0)
        m_Form->SetAimTarget(1, AimTargetCamera::GetInstance());
    else
        m_Form->SetAimTarget(0, nullptr);
}

void Enemy::SetAimAtEnemy(int32_t on, int32_t enemyId, int32_t bodyPart) {
    if (m_Form == nullptr) return;
    Enemy* target = on != 0 ? EnemyMgr_FindEnemy(enemyId) : nullptr;
    // An id that finds no enemy switches aiming off, just as on == 0 does, so an earlier target
    // does not linger.
    if (target == nullptr) {
        m_Form->SetAimTarget(0, nullptr);
        return;
    }
    // The entity and node are looked up once, at this call. If the target's body part later moves
    // to another entity, the aim has to be set again.
    auto* aim = new AimTargetEntity(target->GetEntity(bodyPart), target->GetBodyPartNode(bodyPart));
    m_Form->SetAimTarget(1, aim);
    // A form without aiming does not take the target over.
    if (m_Form->GetAimTarget() != aim) aim->Release();
}

EntityObj* AttachModelToBodyPart(Enemy* enemy, int32_t bodyPart, KaObject3D* model, const KaVector& position,
                                 const SceneNodeRotation& rotation) {
    if (enemy == nullptr || model == nullptr) return nullptr;
    EntityObj* partEntity = enemy->GetEntity(bodyPart);
    // The part must already be in the scene; this is tested before the model's entity is created,
    // so a refusal leaves nothing to clean up.
    if (partEntity == nullptr || partEntity->GetNode() == nullptr) return nullptr;
    EntityObj* entity = CreateEntityObj(model, 1);
    if (entity == nullptr) return nullptr;
    auto* binder = new EntityNodeBinder(partEntity, enemy->GetBodyPartNode(bodyPart), position, rotation);
    binder->Attach(entity);
    binder->Release();
    // Both creation references are dropped, leaving the entity to the scene links made above. The
    // returned pointer carries no reference for the caller, who must not release it.
    entity->Release();
    return entity;
}
