#include "enemy/weapon/bullet_light_gun.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/rotation_helpers.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr float kTracerAxis[3] = {0.0f, 0.0f, 1.0f};

const PlixEffectData* TracerCommonEffect(int32_t index) { return DataMgr_GetCameraMotion(kCommonEffectBank, index); }

KaVector TracerNormalized(const KaVector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return KaVector{0.0f, 0.0f, 0.0f, 0.0f};
    return KaVector{v.x / length, v.y / length, v.z / length, 0.0f};
}

KaVector TracerDifference(const KaVector& a, const KaVector& b) { return KaVector{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

}  // namespace

LightGunTracer::LightGunTracer(const PlixEffectData* data, const TracerKeys& keys, const KaVector& position,
                               float length)
    : PlixEffect(0, data), m_Position(position), m_Keys(keys) {
    const float streak = length < 0.01f ? GetScriptGlobalNumber(keys.length) : length;
    const float thickness = GetScriptGlobalNumber(keys.thickness);
    SetScale(KaVector{thickness, thickness, streak, 1.0f});
}

float LightGunTracer::Speed() const { return GetScriptGlobalNumber(m_Keys.velocity); }

void LightGunTracer::Launch(const KaVector& toward, float rate) {
    const KaVector unit = TracerNormalized(toward);
    const float speed = Speed();
    m_Velocity = {unit.x * speed, unit.y * speed, unit.z * speed, 0.0f};
    m_Direction = TracerNormalized(m_Velocity);
    Start();
    m_AutoRemove = 1;
    m_TimeScaler = SpeederNOGS::GetInstance();
    m_TimeScale = rate;
}

void LightGunTracer::Main() {
    m_Life -= FrameTimer_GetDeltaGS();
    if (m_Life <= 0.0f) RemoveFromScene();
    if (SceneNode* node = GetNode()) {
        node->SetPosition(KaVector{m_Position.x, m_Position.y, m_Position.z, 1.0f});
        FaceNodeAlong(node, kTracerAxis, m_Direction, RotationMatrixToEuler);
    }
    PlixEffect::Main();
}

BulletLightGunForward::BulletLightGunForward(const KaVector& position, const KaVector& direction,
                                             const KaVector& /*unused*/, const PlixEffectData* data, float length,
                                             float rate)
    : BulletLightGunForward(data, kLightGunTracerKeys, position, direction, length, rate) {}

BulletLightGunForward::BulletLightGunForward(const PlixEffectData* data, const TracerKeys& keys,
                                             const KaVector& position, const KaVector& direction, float length,
                                             float rate)
    : LightGunTracer(data, keys, position, length) {
    Launch(direction, rate);
}

BulletLightGunForwardB2C::BulletLightGunForwardB2C(const KaVector& position, const KaVector& direction)
    : BulletLightGunForward(TracerCommonEffect(kTracerEffect), kB2CTracerKeys, position, direction, 0.0f,
                            GetTuningNumber("ENEMY_B2C_FEIGN_ATTACK_BULLET_SPEED")) {}

BulletLightGunForwardE08::BulletLightGunForwardE08(const KaVector& position, const KaVector& direction)
    : BulletLightGunForward(TracerCommonEffect(kTracerE08Effect), kE08TracerKeys, position, direction, 0.0f, 1.0f) {}

BulletLightGunForwardEvilValorin::BulletLightGunForwardEvilValorin(const KaVector& position,
                                                                   const KaVector& direction,
                                                                   const PlixEffectData* data)
    : BulletLightGunForward(data, kEvilValorinTracerKeys, position, direction, 0.0f,
                            GetTuningNumber("EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED")) {}

BulletLightGunTarget::BulletLightGunTarget(const KaVector& position, const KaVector& /*direction*/,
                                           const KaVector& target)
    : BulletLightGunTarget(TracerCommonEffect(kTracerEffect), kLightGunTracerKeys,
                           GetTuningNumber("WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED"), position, target) {}

BulletLightGunTarget::BulletLightGunTarget(const PlixEffectData* data, const TracerKeys& keys, float rate,
                                           const KaVector& position, const KaVector& target)
    : LightGunTracer(data, keys, position, 0.0f), m_TargetPoint(target) {
    Launch(TracerDifference(target, position), rate);
}

BulletLightGunTargetE08::BulletLightGunTargetE08(const KaVector& position, const KaVector& /*direction*/,
                                                 const KaVector& target)
    : BulletLightGunTarget(TracerCommonEffect(kTracerE08Effect), kE08TracerKeys, 1.0f, position, target) {}

BulletLightGunTargetEvilValorin::BulletLightGunTargetEvilValorin(const KaVector& position,
                                                                 const KaVector& /*direction*/,
                                                                 const KaVector& target)
    : BulletLightGunTarget(TracerCommonEffect(kTracerFarEffect), kEvilValorinTracerKeys, 1.0f, position, target) {}

BulletLightGunToCamera::BulletLightGunToCamera(const KaVector& position, const KaVector& /*direction*/,
                                               const KaVector& carriedVelocity, const KaVector& aimOffset)
    : BulletLightGunToCamera(TracerCommonEffect(kTracerEffect), kLightGunTracerKeys,
                             GetTuningNumber("WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED"), position, carriedVelocity,
                             aimOffset) {}

BulletLightGunToCamera::BulletLightGunToCamera(const PlixEffectData* data, const TracerKeys& keys, float rate,
                                               const KaVector& position, const KaVector& carriedVelocity,
                                               const KaVector& aimOffset)
    : LightGunTracer(data, keys, position, 0.0f), m_AimOffset(aimOffset) {
    KaMatrix view, inverse;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    D3DXMatrixInverse(reinterpret_cast<D3DXMATRIX*>(&inverse), nullptr, reinterpret_cast<const D3DXMATRIX*>(&view));
    const KaVector offset{aimOffset.x, aimOffset.y, aimOffset.z, 1.0f};
    KaVector aimed;
    KaVecTransformCoord(&aimed, &inverse, &offset);
    const float speed = Speed();
    // The lead is 10 units of flight; without a speed there is nothing to lead by.
    const float lead = speed != 0.0f ? 10.0f / speed : 0.0f;
    const KaVector toward{aimed.x + lead * carriedVelocity.x - position.x, aimed.y + lead * carriedVelocity.y - position.y,
                          aimed.z + lead * carriedVelocity.z - position.z, 0.0f};
    const float step = FrameTimer_GetDeltaGS() / 60.0f;
    m_Position.x += carriedVelocity.x * step;
    m_Position.y += carriedVelocity.y * step;
    m_Position.z += carriedVelocity.z * step;
    Launch(toward, rate);
}

BulletLightGunToCameraE08::BulletLightGunToCameraE08(const KaVector& position, const KaVector& /*direction*/,
                                                     const KaVector& carriedVelocity, const KaVector& aimOffset,
                                                     bool far)
    : BulletLightGunToCamera(TracerCommonEffect(far ? kTracerFarEffect : kTracerE08Effect), kE08TracerKeys,
                             GetTuningNumber("WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED_E08"), position,
                             carriedVelocity, aimOffset) {}

BulletLightGunToCameraEvilZephyrkin::BulletLightGunToCameraEvilZephyrkin(const KaVector& position,
                                                                         const KaVector& /*direction*/,
                                                                         const KaVector& carriedVelocity,
                                                                         const KaVector& aimOffset)
    : BulletLightGunToCamera(TracerCommonEffect(kTracerEffect), kLightGunTracerKeys, 1.0f, position, carriedVelocity,
                             aimOffset) {}
