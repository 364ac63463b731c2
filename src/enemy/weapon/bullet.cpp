/*
 * Flies an effect in a straight line and ends it when its life in frames runs out. The setters
 * keep velocity and life consistent with the path once an impact effect is set; without one, each
 * changes just its own value. Update moves the bullet and counts the life down, and End leaves the
 * impact at the target and removes the bullet.
 */
#include "enemy/weapon/bullet.h"

#include <cmath>

#include "app/frame_timer.h"
#include "objects/common/object_math.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr float kDefaultBulletSpeed = 2.0f;

float BulletVectorLength(const KaVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

Bullet::Bullet(const PlixEffectData* data, const KaVector& start, const KaVector& target)
    : PlixEffect(0, data), m_Start(start), m_Target(target), m_Position(start) {
    const KaVector path{target.x - start.x, target.y - start.y, target.z - start.z, 0.0f};
    const float length = BulletVectorLength(path);
    // A bullet aimed at its own start point stays put instead of flying along a NaN direction.
    m_Direction = length > 0.0f ? KaVector{path.x / length, path.y / length, path.z / length, 0.0f}
                                : KaVector{0.0f, 0.0f, 0.0f, 0.0f};
    // Without an impact effect the target gives only the direction: the default life covers 240
    // units, however near the target is.
    m_VelocityPerFrame = {m_Direction.x * kDefaultBulletSpeed, m_Direction.y * kDefaultBulletSpeed,
                          m_Direction.z * kDefaultBulletSpeed, 0.0f};
    Start();
    m_AutoRemove = 1;
}

float Bullet::PathLength() const {
    // Measured from the start point, not the current position, so the setters that use it fit a
    // bullet that has not flown yet.
    return BulletVectorLength(KaVector{m_Target.x - m_Start.x, m_Target.y - m_Start.y, m_Target.z - m_Start.z, 0.0f});
}

// Call this before SetFlightFrames, as it overwrites the life: a path of 100 at speed 2 gives 50
// frames. SetFlightFrames(25) afterwards raises the speed to 4.
void Bullet::SetImpactEffect(const PlixEffectData* data) {
    m_ImpactEffect = data;
    if (data == nullptr) return;
    const float speed = BulletVectorLength(m_VelocityPerFrame);
    // A bullet that does not move would never reach the target: it ends there at once.
    m_Life = speed > 0.0f ? PathLength() / speed : 0.0f;
}

void Bullet::SetFlightFrames(float frames) {
    m_Life = frames;
    if (m_ImpactEffect == nullptr) return;
    if (frames == 0.0f) {
        // Ends in its first update; a division by 0 would fly it along an infinite velocity.
        m_VelocityPerFrame = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    m_VelocityPerFrame = {(m_Target.x - m_Start.x) / frames, (m_Target.y - m_Start.y) / frames,
                          (m_Target.z - m_Start.z) / frames, 0.0f};
}

void Bullet::SetSpeed(float speed) {
    m_VelocityPerFrame = {m_Direction.x * speed, m_Direction.y * speed, m_Direction.z * speed, 0.0f};
    if (m_ImpactEffect == nullptr) return;
    // Speed 0 would divide by zero, so the life becomes 0 and the next update ends the bullet.
    m_Life = speed != 0.0f ? PathLength() / speed : 0.0f;
}

void Bullet::Update() {
    // The node gets the position from before this step, so the first update shows the bullet at
    // its start point.
    if (SceneNode* node = GetNode()) node->SetPosition(KaVector{m_Position.x, m_Position.y, m_Position.z, 1.0f});
    PlixEffect::Main();
    const float dt = FrameTimer_GetDeltaGS();
    m_Position.x += m_VelocityPerFrame.x * dt;
    m_Position.y += m_VelocityPerFrame.y * dt;
    m_Position.z += m_VelocityPerFrame.z * dt;
    m_Life -= FrameTimer_GetDeltaGS();
    if (m_Life > 0.0f) return;
    End();
}

void Bullet::End() {
    if (m_ImpactEffect != nullptr) {
        if (SceneNode* root = SceneMgr_GetRootNode()) {
            // Placed at the target itself, so the overshoot of the last step does not shift the
            // impact.
            auto* node = new SceneNode(root, KaVector{m_Target.x, m_Target.y, m_Target.z, 1.0f}, SceneNodeRotation{});
            PlixEffect* effect = nullptr;
            PlixEffect_Create(&effect, 0, m_ImpactEffect, node, kPlixDefaultLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f},
                              0.0f);
            // The local references to effect and node are dropped; the bullet keeps no hold on the
            // impact.
            if (effect != nullptr) effect->Release();
            node->Release();
        }
        if (m_ImpactSound >= 0) {
            SoundMgr_PlaySE(m_ImpactSound, 1.0f);
            // Cleared so that another End would not play the sound again.
            m_ImpactSound = -1;
        }
    }
    RemoveFromScene();
}

void MakeOrientedMatrix(KaMatrix* out, const KaVector& point, const KaVector& direction) {
    KaMatrixIdentity(out);
    MatrixSetRotationFromTo(reinterpret_cast<D3DXMATRIX*>(out), D3DXVECTOR3(0.0f, 0.0f, 1.0f),
                            D3DXVECTOR3(direction.x, direction.y, direction.z));
    // The translation is written after the rotation, so that setting the rotation cannot overwrite
    // it.
    out->m[12] = point.x;
    out->m[13] = point.y;
    out->m[14] = point.z;
}
