/*
 * Turns a start, a direction and the script's speed into a moving effect. Both constructors end in
 * Launch, which fixes velocity and life once; Main then counts the life down, places the node,
 * runs the effect and advances the position.
 */
#include "enemy/boss/tyrantor_bullet_light_gun.h"

#include <cmath>

#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

const PlixEffectData* BulletLightGunEffectData() {
    return DataMgr_GetCameraMotion(kCommonEffectBank, kBulletLightGunEffect);
}

float BulletLightGunLength(const KaVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

BulletLightGun::BulletLightGun(const KaVector& start, const KaVector& direction, const KaVector& target)
    : PlixEffect(0, BulletLightGunEffectData()), m_Position(start), m_Direction(direction), m_Target(target) {
    Launch(true);
}

BulletLightGun::BulletLightGun(const KaVector& start, const KaVector& direction)
    : PlixEffect(0, BulletLightGunEffectData()), m_Position(start), m_Direction(direction) {
    Launch(false);
}

void BulletLightGun::Launch(bool hasTarget) {
    SetScale(KaVector{1.0f, 1.0f, 1.0f, 1.0f});
    // Read during construction, so the bullet must be built while the firing request's parameters
    // are still current.
    float speed = GetExParamNumber(4);
    if (!std::isfinite(speed)) {
        VoPrintWarning("BulletLightGun: speed EX_PARAM4 is not a finite number; the bullet stands still\n");
        speed = 0.0f;
    }
    const float length = BulletLightGunLength(m_Direction);
    // Only the heading counts: direction (0, 0, 2) at speed 30 gives velocity (0, 0, 30). A zero
    // or non-finite direction leaves the velocity at zero.
    if (length > 0.0f && std::isfinite(length)) {
        m_Velocity = KaVector{m_Direction.x / length * speed, m_Direction.y / length * speed,
                              m_Direction.z / length * speed, 0.0f};
    }
    // Without a positive speed the flight to the target has no length: the bullet keeps the
    // plain life and stands still.
    if (hasTarget && speed > 0.0f) {
        const KaVector path{m_Target.x - m_Position.x, m_Target.y - m_Position.y, m_Target.z - m_Position.z, 0.0f};
        // The target sets only the life, not the course: 50 units at speed 100 give 30 frames. A
        // target at the start gives 0, and the first Main removes the bullet.
        m_Life = BulletLightGunLength(path) / speed * 60.0f;
        if (!std::isfinite(m_Life)) {
            VoPrintWarning("BulletLightGun: the flight to the target has no finite length; the bullet lives 60 frames\n");
            m_Life = kBulletLightGunLife;
        }
    }
    Start();
    m_AutoRemove = 1;
}

void BulletLightGun::Main() {
    const float delta = FrameTimer_GetDeltaGS();
    m_Life -= delta;
    if (m_Life <= 0.0f) {
        RemoveFromScene();
        // Removal may drop the last reference, so no member is touched afterwards.
        return;
    }
    if (SceneNode* node = GetNode()) {
        D3DXMATRIX placed;
        MatrixRotationFromTo(&placed, D3DXVECTOR3(0.0f, 0.0f, 1.0f),
                             D3DXVECTOR3(m_Direction.x, m_Direction.y, m_Direction.z));
        KaMatrix local;
        for (int32_t i = 0; i < 16; ++i) local.m[i] = placed.m[i / 4][i % 4];
        // Written after the copy, which fills these elements from the rotation.
        local.m[12] = m_Position.x;
        local.m[13] = m_Position.y;
        local.m[14] = m_Position.z;
        node->SetLocalMatrix(local);
    }
    PlixEffect::Main();
    // Moving after placement shows the bullet at its start first. At speed 120, a delta of 1 moves
    // it 2 units.
    m_Position.x += m_Velocity.x * delta / 60.0f;
    m_Position.y += m_Velocity.y * delta / 60.0f;
    m_Position.z += m_Velocity.z * delta / 60.0f;
}
