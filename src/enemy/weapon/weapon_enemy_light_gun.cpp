/*
 * Runs the feign-fire cycle of a light gun and fires its real shots. StartFeignAttack begins
 * firing and draws a miss offset; Main then counts the shot timer down, emits a tracer each time
 * it runs out, and pauses once the burst is spent, until EndPause starts the next one. Subclasses
 * vary the cycle by overriding the tuning getters, the offset and the emission. Attack stands
 * outside the cycle and leaves the burst state alone.
 */
#include "enemy/weapon/weapon_enemy_light_gun.h"

#include <cmath>
#include <cstdint>

#include "app/frame_timer.h"
#include "enemy/aim_target.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "enemy/weapon/light_gun_aim.h"
#include "enemy/weapon/light_gun_variant_effects.h"
#include "enemy/weapon/weapon_real_shot.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

// The muzzle is the node's origin and the barrel its local +Y axis. Without a node the identity
// matrix yields the world origin and world +Y.
void LightGunMuzzleOf(SceneNode* node, KaVector* position, KaVector* direction) {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (node != nullptr) world = node->GetWorldMatrix();
    const KaVector origin{0.0f, 0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f, 0.0f};
    KaVecTransformCoord(position, &world, &origin);
    KaVecTransformNormal(direction, &world, &up);
}

}  // namespace

KaVector ChooseLightGunMissOffset(float gunZ) {
    float x = 0.0f, y = 0.0f;
    if (gunZ < 0.0f) {
        // One coordinate is pinned to a side and r slides along it, so the offset never comes
        // closer than 0.5 to the centre. A draw of 0.7 gives r = 0.2, and case 0 then returns
        // (-0.5, 0.2).
        const float r = KaMathRandFloat(1.0f) - 0.5f;
        switch (KaMathRandInt(4)) {
            case 0: x = -0.5f, y = r; break;
            case 1: x = r, y = 0.5f; break;
            case 2: x = 0.5f, y = r; break;
            default: x = r, y = -0.5f; break;
        }
    } else {
        // Left and right get two draws in five each, above gets one. To the sides x lies 1.5 to 2
        // from the centre and y within 0.5 of it.
        switch (KaMathRandInt(5)) {
            case 0:
            case 1:
                x = -(KaMathRandFloat(0.5f) + 1.5f);
                y = KaMathRandFloat(1.0f) - 0.5f;
                break;
            case 2: {
                const float r = KaMathRandFloat(2.0f) - 1.0f;
                // Just the sign of r counts: r = 0.4 puts x at 0.75, r = -0.4 at -0.75.
                x = 1.5f * r > 0.0f ? 0.75f : -0.75f;
                y = KaMathRandFloat(0.25f) + 0.5f;
                break;
            }
            default:
                x = KaMathRandFloat(0.5f) + 1.5f;
                y = KaMathRandFloat(1.0f) - 0.5f;
                break;
        }
    }
    return KaVector{x, y, 0.0f, 1.0f};
}

// The first burst takes its length from the key read here, in subclasses too; an overridden
// BurstLength comes into play when EndPause refills the count.
WeaponEnemyLightGun::WeaponEnemyLightGun(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : SceneObj(""), m_Form(form), m_BodyPart(bodyPart), m_ShotsLeft(GetTuningInt("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER")) {
    AttachWeaponToBodyPart(this, form, bodyPart, offset);
}

int32_t WeaponEnemyLightGun::BurstLength() {
    return GetTuningInt("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER");
}

float WeaponEnemyLightGun::ShotCooldown() { return GetTuningNumber("WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME"); }

void WeaponEnemyLightGun::StartFeignAttack() {
    m_BurstState = kFiring;
    ChooseMissOffset();
}

bool WeaponEnemyLightGun::IsHeld() {
    if (m_Form == nullptr) return false;
    return m_Form->GetState() != enemy::EFS_NONE && m_Form->IsAimEnabled() && !IsFacingTarget();
}

void WeaponEnemyLightGun::Main() {
    // Cleared ahead of the early returns, so that a shot is reported until the next Main and no
    // longer.
    m_ShotFlag = 0;
    if (m_BurstState == kFiring) {
        m_ShotTimer -= FrameTimer_GetDeltaGS();
        if (m_ShotTimer > 0.0f) return;
        // A held gun keeps its expired timer and its shot count, so it fires in the very frame it
        // comes to face the target.
        if (IsHeld()) return;
        EmitFeignBullet();
        // The shot is counted even when an override of EmitFeignBullet decides to emit nothing.
        // With a burst of 3, two cooldowns separate the shots and the third leads straight into
        // the pause.
        m_ShotsLeft -= 1;
        if (m_ShotsLeft > 0) {
            m_ShotTimer = ShotCooldown();
        } else {
            m_BurstState = kPausing;
            m_PauseTimer = PauseAfterBurst();
        }
    } else if (m_BurstState == kPausing) {
        // The shot timer is still expired here, so the new burst can open on the next Main,
        // already with its fresh offset.
        if (EndPause(BurstLength())) ChooseMissOffset();
    }
}

bool WeaponEnemyLightGun::EndPause(int32_t shots) {
    m_PauseTimer -= FrameTimer_GetDeltaGS();
    if (m_PauseTimer > 0.0f) return false;
    m_BurstState = kFiring;
    m_ShotsLeft = shots;
    m_BurstSoundFlag = 0;
    return true;
}

void WeaponEnemyLightGun::EmitFeignBullet() {
    if (IsHeld()) return;
    SceneNode* gunNode = GetNode();
    StartRealTimeFlash(gunNode, kMuzzleFlashEffect, KaVector{0.0f, 0.3f, 0.0f, 1.0f}, 1.0f);
    LightGunMuzzleOf(gunNode, &m_MuzzlePosition, &m_MuzzleDirection);
    PlixEffect* bullet = nullptr;
    AimTarget* target = m_Form != nullptr ? m_Form->GetAimTarget() : nullptr;
    // An aiming gun sends its tracer past the camera by the miss offset, or at the position of
    // another target. A gun that is not aiming, or has no target, fires straight along the muzzle.
    if (m_Form != nullptr && m_Form->IsAimEnabled() && target == AimTargetCamera::GetInstance()) {
        bullet = new BulletLightGunToCamera(m_MuzzlePosition, m_MuzzleDirection, KaVector{0.0f, 0.0f, 0.0f, 0.0f},
                                            m_MissOffset);
    } else if (m_Form != nullptr && m_Form->IsAimEnabled() && target != nullptr) {
        float point[3];
        target->GetPosition(point);
        bullet = new BulletLightGunTarget(m_MuzzlePosition, m_MuzzleDirection, KaVector{point[0], point[1], point[2], 1.0f});
    } else {
        bullet = new BulletLightGunForward(m_MuzzlePosition, m_MuzzleDirection, KaVector{0.0f, 0.0f, 0.0f, 0.0f},
                                           DataMgr_GetCameraMotion(kCommonEffectBank, kTracerEffect), 0.0f,
                                           GetTuningNumber("WEAPON_LIGHT_GUN_BULLET_EFFECT_SPEED"));
    }
    LaunchTracer(bullet);
    SoundMgr_PlaySE(kLightGunShotSound, 1.0f);
    m_BurstSoundFlag = 1;
    m_ShotFlag = 1;
}

// With the facing check off, or a target other than the camera, the gun counts as facing without a
// test. No target counts as not facing, which holds an aiming gun.
bool WeaponEnemyLightGun::IsFacingTarget() {
    if (m_FacingCheck == 0) return true;
    AimTarget* target = m_Form != nullptr ? m_Form->GetAimTarget() : nullptr;
    if (target == nullptr) return false;
    if (target != AimTargetCamera::GetInstance()) return true;
    KaVector position, direction;
    LightGunMuzzleOf(GetNode(), &position, &direction);
    float camera[3];
    target->GetPosition(camera);
    const float dx = camera[0] - position.x, dy = camera[1] - position.y, dz = camera[2] - position.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A camera exactly at the muzzle has no direction; returning here avoids a division by zero.
    if (!(length > 0.0f)) return false;
    // The division normalises the offset alone, so the result is a cosine as long as the muzzle
    // direction has unit length. For a gun along +Y, a camera at offset (3, 10, 0) gives about
    // 0.958 and passes, while (6, 10, 0) gives about 0.857 and fails.
    const float cosine = (direction.x * dx + direction.y * dy + direction.z * dz) / length;
    return cosine > kLightGunFacingCosine;
}

void WeaponEnemyLightGun::ChooseMissOffset() {
    KaMatrix view;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    KaVector muzzle, direction, inCamera;
    LightGunMuzzleOf(GetNode(), &muzzle, &direction);
    KaVecTransformCoord(&inCamera, &view, &muzzle);
    // The sign of the camera-space depth picks the pattern: negative means in front of the camera.
    m_MissOffset = ChooseLightGunMissOffset(inCamera.z);
}

void WeaponEnemyLightGun::Attack(int32_t /*kind*/) {
    FireRealShot();
    SoundMgr_PlaySE(kLightGunShotSound, 1.0f);
}

void WeaponEnemyLightGun::FireRealShot() {
    RealShot shot = PrepareRealShot(GetNode(), m_Form, m_TargetPoint, m_TargetPlayer, m_AttackPower,
                                    LightGunSideCounters());
    LaunchRealShot(shot, new BulletEnsureHit(RealShotStart(shot.cameraFrame), shot.aim, shot.player, shot.damage,
                                             m_Form != nullptr ? m_Form->GetTypeId() : 0));
}
