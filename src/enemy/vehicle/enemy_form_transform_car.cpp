/*
 * Runs the changes between car and robot by playing motions from the form's asset table on a
 * separate transform entity. TransformIn, TransformOut and OnBrokenIntoFragments start a motion,
 * and UpdateTransform, called repeatedly, looks at the state and ends the motion once it has
 * finished. UpdateTransformSparks follows the same entity's motion frame and compares it with the
 * frame of its previous call.
 */
#include "enemy/vehicle/enemy_form_transform_car.h"

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "game/data_mgr.h"
#include "scenegfx/model/ka_model.h"

using namespace enemy;

namespace {
constexpr int32_t kTransformObject = 1;
}  // namespace

// Only a reference to the assets is kept, so the table must outlive the form.
EnemyForm_TransformCar::EnemyForm_TransformCar(Enemy* enemy, const Assets& assets)
    : EnemyForm_WheeledCar(enemy, assets.car), m_Assets(assets) {}

// A negative index such as kNoMotion gives null without a lookup in the bank.
KaMotion* EnemyForm_TransformCar::Motion(int32_t index) const {
    return index >= 0 ? DataMgr_GetNodeMotion(m_Assets.car.bank, index) : nullptr;
}

// Kind 2 reads entry 1; 0, 7 or a negative kind falls back to entry 3, so the index stays within
// the table.
int32_t EnemyForm_TransformCar::OutMotionOf(int32_t kind) const {
    return kind >= 1 && kind <= 3 ? m_Assets.outMotions[kind - 1] : m_Assets.outMotions[3];
}

void EnemyForm_TransformCar::TransformIn(int32_t /*kind*/) {
    StartTransformEntity(m_Assets.car.bank, kTransformObject, m_Assets.transformTextures,
                         m_Assets.transformTextureCount, m_Assets.variantSet, Motion(m_Assets.inMotion), false);
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_TransformCar::TransformOut(int32_t kind) {
    StartTransformEntity(m_Assets.car.bank, kTransformObject, m_Assets.transformTextures,
                         m_Assets.transformTextureCount, m_Assets.variantSet, Motion(OutMotionOf(kind)), false);
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_TransformCar::OnBrokenIntoFragments() {
    StartDeadTransform(m_Assets.car.bank, kTransformObject, Motion(m_Assets.deadMotion), m_Assets.deadTextures,
                       m_Assets.deadTextureCount, m_Assets.variantSet);
}

float EnemyForm_TransformCar::GetAttackInMotionLength() {
    return MotionLength(m_Assets.car.bank, m_Assets.inMotion);
}

// The enemy's pose serves as the transform kind; without an enemy, kind 0 selects the fallback
// motion.
float EnemyForm_TransformCar::GetAttackOutMotionLength() {
    const Enemy* enemy = GetEnemy();
    return MotionLength(m_Assets.car.bank, OutMotionOf(enemy != nullptr ? enemy->GetPose() : 0));
}

void EnemyForm_TransformCar::UpdateTransform() {
    switch (GetState()) {
        case EFS_TRANSFORM_IN:
            EndTransformInWhenFinished();
            break;
        // These cars have no separate motion for entering or leaving an attack, so both states
        // pass on at the next update.
        case EFS_ATTACK_IN:
            SetState(EFS_ATTACKING);
            break;
        case EFS_ATTACK_OUT:
            SetState(EFS_MOVING);
            break;
        case EFS_TRANSFORM_OUT:
            EndTransformOutWhenFinished();
            break;
        case EFS_TRANSFORM_DEAD:
            EndDeadTransformWhenFinished();
            break;
        default:
            break;
    }
}

void EnemyForm_TransformCar::UpdateTransformSparks() {
    float threshold = 0.0f;
    if (GetState() == EFS_TRANSFORM_IN) {
        threshold = kTransformInSparkFrame;
    } else if (GetState() == EFS_TRANSFORM_OUT) {
        threshold = kTransformOutSparkFrame;
    } else {
        // Back to -1, below both spark frames, so that the next transform can cross each of them
        // again.
        m_LastTransformFrame = -1.0f;
        return;
    }
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (const Enemy* enemy = GetEnemy()) enemy->GetMoveVelocity(&v);
    if (IsMotionEnd() || std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) <= kTransformSparkMinSpeed) {
        m_LastTransformFrame = -1.0f;
        return;
    }
    const float frame = m_TransformEntity != nullptr ? m_TransformEntity->GetMotionFrame() : -1.0f;
    // A spark falls on the update in which the motion passes a mark. With the mark at 16, going
    // from 15.2 to 16.1 sparks and going on to 17 does not. A jump over both marks in one update
    // gives a single spark.
    if ((threshold > m_LastTransformFrame && frame >= threshold) ||
        (kTransformSecondSparkFrame > m_LastTransformFrame && frame >= kTransformSecondSparkFrame))
        SpawnGroundSpark(GetNode());
    m_LastTransformFrame = frame;
}
