/*
 * Adds a hit-driven body shake and a two-effect explosion to the common missile. A hit runs the
 * base handling and then StartShake, which asks CanStartShake, takes the first matrix from
 * BeginShake and puts it on the model node. Update then advances the time and takes later matrices
 * from GetShakeMatrix until the duration is over. BeginShake has to run first, since it fills the
 * angles, offsets and steps that GetShakeMatrix uses up.
 */
#include "objects/articles/missile_torpedo.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

// 65536 / 360: angles are passed as integers with 65536 units to the full turn, so 90 degrees
// become 16384.
constexpr float kTorpedoDegreesToAngle = 182.04445f;
constexpr float kShakeOffsetLimit = 0.25f;
constexpr int32_t kWakeBlastEffect = 125;
constexpr float kBlastLife = 60.0f;

// Identity moved by `offset`, then turned by `degrees` about X, then Y, then Z.
KaMatrix ShakeMatrix(const KaVector& offset, const KaVector& degrees) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    const KaVector move{offset.x, offset.y, offset.z, 1.0f};
    KaMatrixTranslate(&m, &m, &move);
    KaMatrixRotateXAng(&m, &m, ArticleTruncateToInt(degrees.x * kTorpedoDegreesToAngle));
    KaMatrixRotateYAng(&m, &m, ArticleTruncateToInt(degrees.y * kTorpedoDegreesToAngle));
    KaMatrixRotateZAng(&m, &m, ArticleTruncateToInt(degrees.z * kTorpedoDegreesToAngle));
    return m;
}

}  // namespace

MissileTorpedo::MissileTorpedo(int32_t scriptId, KaMotion* path)
    : Article_Missile(scriptId, objects::ARTICLE_TYPE_TORPEDO, path) {
    KaMatrixIdentity(&m_ShakeRecord.matrix);
}

// An idle torpedo may start at once. A running shake refuses at time 10 and is replaced at time
// 20.
bool MissileTorpedo::CanStartShake() const {
    return !(m_Shake->active != 0 && m_Shake->time < kNoRestartFrames);
}

// Picks up to 5 degrees of tilt per axis and a random offset step of up to 0.25, added to the
// offset left by the last shake and clamped. The returned matrix still uses the old offset, so the
// body does not jump; the step-in values then move it.
KaMatrix MissileTorpedo::BeginShake() {
    m_ShakeAngles = KaVector{KaMathRandFloat(10.0f) - 5.0f, KaMathRandFloat(10.0f) - 5.0f,
                             KaMathRandFloat(10.0f) - 5.0f, 0.0f};
    m_ShakePrevOffset = m_ShakeOffset;
    const KaVector step{KaMathRandFloat(0.5f) - 0.25f, KaMathRandFloat(0.5f) - 0.25f,
                        KaMathRandFloat(0.5f) - 0.25f, 0.0f};
    m_ShakeOffset.x = std::clamp(m_ShakeOffset.x + step.x, -kShakeOffsetLimit, kShakeOffsetLimit);
    m_ShakeOffset.y = std::clamp(m_ShakeOffset.y + step.y, -kShakeOffsetLimit, kShakeOffsetLimit);
    m_ShakeOffset.z = std::clamp(m_ShakeOffset.z + step.z, -kShakeOffsetLimit, kShakeOffsetLimit);
    const KaMatrix result = ShakeMatrix(m_ShakePrevOffset, m_ShakeAngles);
    const float duration = m_Shake->duration;
    m_ShakeAngleStep =
        KaVector{m_ShakeAngles.x / duration, m_ShakeAngles.y / duration, m_ShakeAngles.z / duration, 0.0f};
    const float outFrames = duration + kShakeInFrames;
    m_ShakeOffsetStepOut =
        KaVector{m_ShakeOffset.x / outFrames, m_ShakeOffset.y / outFrames, m_ShakeOffset.z / outFrames, 0.0f};
    m_ShakeOffsetStepIn =
        KaVector{step.x / kShakeInFrames, step.y / kShakeInFrames, step.z / kShakeInFrames, 0.0f};
    return result;
}

// Not a plain lookup: each call moves the stored offsets and angles by one step, so it must be
// called once per update. Up to time 5 the old offset moves by the step-in values, after that the
// new offset shrinks.
KaMatrix MissileTorpedo::GetShakeMatrix(float time) {
    KaVector offset;
    if (time <= kShakeInFrames) {
        m_ShakePrevOffset.x += m_ShakeOffsetStepIn.x;
        m_ShakePrevOffset.y += m_ShakeOffsetStepIn.y;
        m_ShakePrevOffset.z += m_ShakeOffsetStepIn.z;
        offset = m_ShakePrevOffset;
    } else {
        m_ShakeOffset.x -= m_ShakeOffsetStepOut.x;
        m_ShakeOffset.y -= m_ShakeOffsetStepOut.y;
        m_ShakeOffset.z -= m_ShakeOffsetStepOut.z;
        offset = m_ShakeOffset;
    }
    m_ShakeAngles.x -= m_ShakeAngleStep.x;
    m_ShakeAngles.y -= m_ShakeAngleStep.y;
    m_ShakeAngles.z -= m_ShakeAngleStep.z;
    // The sine repeats about every 25 frames and starts at 0, while the exponential has fallen to
    // about 0.61 at time 50. At time 6 the factor is roughly 0.94.
    const float k = std::sin(0.25f * time) * std::exp(-0.01f * time);
    return ShakeMatrix(offset, KaVector{m_ShakeAngles.x * k, m_ShakeAngles.y * k, m_ShakeAngles.z * k, 0.0f});
}

void MissileTorpedo::StartShake() {
    if (!CanStartShake()) return;
    m_Shake->time = 0.0f;
    KaMatrixIdentity(&m_Shake->matrix);
    m_Shake->active = 1;
    m_Shake->matrix = BeginShake();
    SetNodeMatrix(kShakeNode, &m_Shake->matrix, 0);
}

void MissileTorpedo::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) {
    Article_Missile::OnHit(kind, contact, shot);
    StartShake();
}

void MissileTorpedo::Update() {
    Article_Missile::Update();
    // The base update can end the missile, so the test has to follow it.
    if (IsDestroyed() || m_Shake->active == 0) return;
    m_Shake->time += FrameTimer_GetDeltaGS();
    m_Shake->matrix = GetShakeMatrix(m_Shake->time);
    SetNodeMatrix(kShakeNode, &m_Shake->matrix, 0);
    // Tested after the matrix is set, so the step that passes the duration is still shown.
    if (m_Shake->time > m_Shake->duration) m_Shake->active = 0;
}

void MissileTorpedo::Explode() {
    if (IsDestroyed()) return;
    // Without an explode type or an energy wave source both effects are skipped, but the sound and
    // Vanish still follow.
    if (GetExplodeType() != objects::ARTICLE_EXPLODE_TYPE_NULL && GetEnergyWaveSource() != 0) {
        if (PlixEffect* blast =
                SpawnBlastEffect(DataMgr_GetCameraMotion(kCommonEffectBank, Spec().blastEffect)))
            blast->SetLifeTime(kBlastLife);
        if (PlixEffect* wake = SpawnBlastEffect(DataMgr_GetCameraMotion(kCommonEffectBank, kWakeBlastEffect)))
            wake->SetLifeTime(kBlastLife);
    }
    PlayBlastSound();
    Vanish();
}
