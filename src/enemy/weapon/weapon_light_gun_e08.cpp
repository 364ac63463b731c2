/*
 * Adapts the base light gun's burst cycle to the E01 and E08 forms by overriding single steps of
 * it. The E01 gun puts a gate in front of Main and ties a glow to the feign attack, while the E08
 * guns replace the burst tuning and the tracers. Enemy E08 guns also share one miss offset: the
 * lead gun writes it and the others derive theirs from the value last written, so the order of the
 * draws matters.
 */
#include "enemy/weapon/weapon_light_gun_e08.h"

#include <algorithm>
#include <cstdint>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/soldier/e01_fire_enable.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "enemy/weapon/light_gun_aim.h"
#include "enemy/weapon/light_gun_variant_effects.h"
#include "enemy/weapon/weapon_real_shot.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "objects/breakables/breakable_sounds.h"
#include "objects/object_helpers.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kE01ChargeEffect = 294;
constexpr int32_t kE01ChargeBodyPart = 16;
constexpr int32_t kE01AttackFlashEffect = 49;
constexpr int32_t kE08FlashEffect = 374;
constexpr int32_t kE08RealShotSound = 0x20002;
constexpr int32_t kE08FeignSounds[4] = {0x20014, 0x20015, 0x20016, 0x20017};
constexpr int32_t kFriendlyBarrelSounds[4] = {0x20003, 0x20004, 0x20005, 0x20006};
constexpr float kE08InitialShotTimer = 15.0f;
constexpr int32_t kStageOfFeignDistanceLimit = 3;
constexpr int32_t kE08SparkEffect = 30;

float E08Distance(const KaVector& a, const KaVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

KaVector E08CameraPosition() {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    return eye;
}

// Adds up to 10 frames to the interval, so an interval of 60 gives a pause between 60 and 70 and
// guns with equal intervals drift out of step.
float E08RandomPause(float interval) { return KaMathRandFloat(10.0f) + interval; }

}  // namespace

// ---- E01 ----

WeaponEnemyLightGunE01::WeaponEnemyLightGunE01(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : WeaponEnemyLightGun(form, bodyPart, offset) {}

// The glow hangs on the form's body part, not on the gun, so the gun has to drop it itself.
WeaponEnemyLightGunE01::~WeaponEnemyLightGunE01() { StopAndDropEffect(m_ChargeEffect); }

void WeaponEnemyLightGunE01::Main() {
    // A type-1 form holds its burst, timer and all, while its fire-enable flag is cleared.
    if (m_BurstState == kFiring && !E01_IsFireEnabled(m_Form)) {
        // The base Main, skipped here, is what normally clears the flag; left set, it would report
        // a shot all through the hold. A pause is not gated and goes on counting.
        m_ShotFlag = 0;
        return;
    }
    WeaponEnemyLightGun::Main();
}

float WeaponEnemyLightGunE01::PauseAfterBurst() { return E08RandomPause(m_BurstInterval); }

void WeaponEnemyLightGunE01::StartFeignAttack() {
    WeaponEnemyLightGun::StartFeignAttack();
    m_ChargeFrames = GetTuningNumber("WEAPON_LIGHT_GUN_CHARGE_FRAME");
    // A restart without a stop in between would otherwise lose the handle of the glow still
    // playing.
    StopAndDropEffect(m_ChargeEffect);
    const bool lifted = m_Form != nullptr && m_Form->GetTypeId() == 3;
    KaMatrix local;
    KaMatrixIdentity(&local);
    // Element 13 is the matrix's Y translation, so the glow of a type-3 form sits 0.15 higher than
    // that of the others.
    local.m[13] = lifted ? 0.15f : 0.0f;
    m_ChargeEffect = StartCommonEffectAtBodyPart(m_Form, kE01ChargeBodyPart, local, kE01ChargeEffect,
                                                 KaVector{1.0f, 1.0f, 1.0f, 1.0f});
}

void WeaponEnemyLightGunE01::StopFeignAttack() {
    WeaponEnemyLightGun::StopFeignAttack();
    StopAndDropEffect(m_ChargeEffect);
}

// Follows the base real shot, but its bullet receives the form itself instead of a type id.
void WeaponEnemyLightGunE01::Attack(int32_t /*kind*/) {
    RealShot shot = PrepareRealShot(GetNode(), m_Form, m_TargetPoint, m_TargetPlayer, m_AttackPower,
                                    LightGunSideCounters());
    LaunchRealShot(shot, new BulletEnsureHitE01(RealShotStart(shot.cameraFrame), shot.aim, shot.player, shot.damage,
                                                m_Form));
    SoundMgr_PlaySE(kLightGunShotSound, 1.0f);
    KaMatrix none;
    KaMatrixIdentity(&none);
    PlixEffect* flash =
        StartCommonEffectAtBodyPart(m_Form, m_BodyPart, none, kE01AttackFlashEffect, KaVector{1.0f, 1.0f, 1.0f, 1.0f});
    // Nothing here follows the flash any further, so the reference is given up at once.
    if (flash != nullptr) flash->Release();
}

// ---- E08 ----

KaVector& WeaponEnemyLightGunE08::SharedMissOffset() {
    static KaVector shared{0.0f, 0.0f, 0.0f, 1.0f};
    return shared;
}

KaVector WeaponEnemyLightGunE08::DrawLeadMissOffset(float gunZ) {
    float x = 0.0f, y = 0.0f;
    if (gunZ < 0.0f) {
        // The same border pattern as the base gun's, on a square reaching 8.5 each way. A draw of
        // 12 gives r = 3.5, and case 1 then returns (3.5, 8.5).
        const float r = KaMathRandFloat(17.0f) - 8.5f;
        switch (KaMathRandInt(4)) {
            case 0: x = -8.5f, y = r; break;
            case 1: x = r, y = 8.5f; break;
            case 2: x = 8.5f, y = r; break;
            default: x = r, y = -8.5f; break;
        }
    } else {
        // Left and right again get two draws in five each, with x 8.5 to 11 from the centre and y
        // within 6.5. The remaining draw goes above, at x = 4.25 or -4.25 and y from 6.5 to 6.75.
        switch (KaMathRandInt(5)) {
            case 0:
            case 1:
                x = -(KaMathRandFloat(2.5f) + 8.5f);
                y = KaMathRandFloat(13.0f) - 6.5f;
                break;
            case 2:
                x = 1.5f * (KaMathRandFloat(10.0f) - 5.0f) > 0.0f ? 4.25f : -4.25f;
                y = KaMathRandFloat(0.25f) + 6.5f;
                break;
            default:
                x = KaMathRandFloat(2.5f) + 8.5f;
                y = KaMathRandFloat(13.0f) - 6.5f;
                break;
        }
    }
    return KaVector{x, y, 0.0f, 1.0f};
}

float WeaponEnemyLightGunE08::FeignShotVolume(float distance) {
    if (distance <= 20.0f) return 1.0f;
    // At 30 units the volume is 1 - 10/50 = 0.8. The slope reaches 0.5 at 45 units and the max
    // holds it there, so there is no jump at 50.
    if (distance <= 50.0f) return std::max(0.5f, 1.0f - (distance - 20.0f) / 50.0f);
    return 0.5f;
}

WeaponEnemyLightGunE08::WeaponEnemyLightGunE08(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : WeaponEnemyLightGun(form, bodyPart, offset),
      m_FeignSound(GetScriptGlobalBool("ENEMY_E08_ENABLE_FEIGN_ATTACK_SE")) {
    // The timer runs down while the gun is firing, so the first tracer follows the first start by
    // about 15 frames instead of leaving at once.
    m_ShotTimer = kE08InitialShotTimer;
    // The base constructor has run the attachment by now, which the lead gun's draw relies on for
    // its muzzle position.
    WeaponEnemyLightGunE08::ChooseMissOffset();
}

int32_t WeaponEnemyLightGunE08::BurstLength() {
    return GetTuningInt("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_E08");
}
float WeaponEnemyLightGunE08::ShotCooldown() { return GetTuningNumber("WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_E08"); }
float WeaponEnemyLightGunE08::PauseAfterBurst() { return E08RandomPause(m_BurstInterval); }

void WeaponEnemyLightGunE08::ChooseMissOffset() {
    KaVector& shared = SharedMissOffset();
    if (m_BodyPart == kE08LeadGunBodyPart) {
        KaMatrix view;
        KaMatrixIdentity(&view);
        CamCtrlMgr_GetViewMatrix(&view);
        const KaVector muzzle = GunPoint(GetNode(), KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        KaVector inCamera;
        KaVecTransformCoord(&inCamera, &view, &muzzle);
        // The draw is stored for the other guns as well as for this one; they see it the next time
        // they choose.
        shared = DrawLeadMissOffset(inCamera.z);
        m_MissOffset = shared;
        return;
    }
    m_MissOffset = shared;
    // The shift is at least 2 to the left and never passes x = -13.5: a shared x of 8.5 gives a
    // result between -13.5 and 6.5. The lead draw goes no lower than -11, which keeps the random
    // range at 0.5 or more; a wider lead pattern would need a larger constant here. The shared y
    // is kept.
    m_MissOffset.x = shared.x - (KaMathRandFloat(shared.x + 11.5f) + 2.0f);
}

void WeaponEnemyLightGunE08::EmitFeignBullet() {
    if (IsHeld()) return;
    // Without an enemy the distance below is measured from the world origin.
    KaVector enemyAt{0.0f, 0.0f, 0.0f, 1.0f};
    if (Enemy* enemy = m_Form != nullptr ? m_Form->GetEnemy() : nullptr) {
        KaMatrix world;
        enemy->GetWorldMatrix(&world);
        enemyAt = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
    }
    const KaVector eye = E08CameraPosition();
    const float distance = E08Distance(eye, enemyAt);
    // Past the limit the shot has no flash, tracer or sound, yet Main still counts it, so the
    // burst runs its normal course.
    if (GmMgr_GetStageNo() == kStageOfFeignDistanceLimit &&
        distance > GetTuningNumber("E08_FEIGN_ATTACK_DISTANCE_FOR_STAGE4"))
        return;
    SceneNode* gunNode = GetNode();
    StartRealTimeFlash(gunNode, kE08FlashEffect, KaVector{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
    m_MuzzlePosition = GunPoint(gunNode, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    m_MuzzleDirection = GunDirection(gunNode, KaVector{0.0f, 0.0f, 1.0f, 0.0f});
    AimTarget* target = m_Form != nullptr ? m_Form->GetAimTarget() : nullptr;
    const bool aiming = m_Form != nullptr && m_Form->IsAimEnabled();
    SceneObj* bullet = nullptr;
    if (aiming && target == AimTargetCamera::GetInstance()) {
        // This distance is taken from the muzzle, whereas the stage limit and the volume use the
        // enemy's position.
        const bool far = E08Distance(eye, m_MuzzlePosition) > GetTuningNumber("ENEMY_E08_FAR_FROM_PLAYER_DIST");
        bullet = new BulletLightGunToCameraE08(m_MuzzlePosition, m_MuzzleDirection, KaVector{0.0f, 0.0f, 0.0f, 0.0f},
                                               m_MissOffset, far);
    } else if (aiming && target != nullptr) {
        float point[3];
        target->GetPosition(point);
        bullet = new BulletLightGunTargetE08(m_MuzzlePosition, m_MuzzleDirection,
                                             KaVector{point[0], point[1], point[2], 1.0f});
    } else {
        // A gun that is not aiming spreads its fire: s stays within 0.02 to either side, and t
        // tilts the lead gun toward local -Y and the others 0.02 to 0.06 toward +Y.
        const float s = KaMathRandFloat(0.04f) - 0.02f;
        const float t = m_BodyPart == kE08LeadGunBodyPart ? KaMathRandFloat(-0.04f) - 0.02f : KaMathRandFloat(0.04f) + 0.02f;
        // Overwrites the straight direction, so that the tracer and the impact sweep below follow
        // the same line.
        m_MuzzleDirection = GunDirection(gunNode, KaVector{s, t, 1.0f, 0.0f});
        bullet = new BulletLightGunForwardE08(m_MuzzlePosition, m_MuzzleDirection);
        SpawnImpactSpark(m_MuzzlePosition, m_MuzzleDirection, 100.0f, kE08SparkEffect, 50.0f);
    }
    LaunchTracer(bullet);
    // With the sound switched off the burst sound flag is not raised either, so the flag stands
    // for a sound actually requested.
    if (m_FeignSound) {
        PlaySoundRandomOf4(kE08FeignSounds, FeignShotVolume(distance));
        m_BurstSoundFlag = 1;
    }
}

void WeaponEnemyLightGunE08::Attack(int32_t /*kind*/) {
    RealShot shot = PrepareRealShot(GetNode(), m_Form, m_TargetPoint, m_TargetPlayer, m_AttackPower,
                                    LightGunSideCounters());
    Enemy* enemy = m_Form != nullptr ? m_Form->GetEnemy() : nullptr;
    // The bullet is also given the firing enemy, which is null when the gun has no form or the
    // form no enemy.
    LaunchRealShot(shot, new BulletEnsureHitE08(DataMgr_GetCameraMotion(kCommonEffectBank, kEnsureHitBulletE08Effect),
                                                RealShotStart(shot.cameraFrame), shot.aim, shot.player, shot.damage,
                                                m_Form != nullptr ? m_Form->GetTypeId() : 0, enemy));
    SoundMgr_PlaySE(kE08RealShotSound, 1.0f);
}

// ---- friendly E08 ----

WeaponFriendlyLightGunE08::WeaponFriendlyLightGunE08(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : WeaponEnemyLightGun(form, bodyPart, offset) {
    // Delays the first shot as in the enemy E08 gun; no miss offset is drawn here, since the
    // tracers of this gun do not use one.
    m_ShotTimer = kE08InitialShotTimer;
}

int32_t WeaponFriendlyLightGunE08::BurstLength() {
    return GetTuningInt("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_FRIENDLY_E08");
}
float WeaponFriendlyLightGunE08::ShotCooldown() {
    return GetTuningNumber("WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_FRIENDLY_E08");
}
float WeaponFriendlyLightGunE08::PauseAfterBurst() { return E08RandomPause(m_BurstInterval); }

// Each shot of the burst fires both barrels, so a burst of 4 makes up to 8 tracers. They fly
// straight ahead; the aim target matters only to the hold test.
void WeaponFriendlyLightGunE08::EmitFeignBullet() {
    if (IsHeld()) return;
    FireBarrel(0);
    FireBarrel(1);
}

void WeaponFriendlyLightGunE08::FireBarrel(int32_t barrel) {
    const int32_t part = barrel == 0 ? kE08LeadGunBodyPart : kE08SecondBarrelBodyPart;
    KaMatrix identity, moved, turned, partOffset, local;
    KaMatrixIdentity(&identity);
    // The barrels are set 10 units apart from the origin in opposite directions along local Z, and
    // the second is also turned about Y.
    const KaVector move{0.0f, 0.0f, barrel == 0 ? 10.0f : -10.0f, 1.0f};
    KaMatrixTranslate(&moved, &identity, &move);
    if (barrel == 0) turned = moved;
    else KaMatrixRotateYAng(&turned, &moved, 0x8000);
    KaMatrixIdentity(&partOffset);
    if (m_Form != nullptr) m_Form->GetBodyPartOffsetMatrix(&partOffset, part);
    // The barrel's move and turn come first in the product and the part's offset after them, the
    // same order in which the base gun is hung on its part.
    KaMatrixMultiplyAffine(&local, &turned, &partOffset);
    EntityNodeBinder* binder = NewBodyPartBinder(m_Form, part, local);
    // Without a binder this barrel stays silent, and the muzzle fields keep their earlier values.
    if (binder == nullptr) return;
    // The flash holds the binder: both leave the scene when the flash has played.
    if (PlixEffect* flash = StartCommonEffect(binder, kE08FlashEffect, KaVector{0.5f, 0.5f, 0.5f, 1.0f})) {
        flash->m_TimeScaler = SpeederNOGS::GetInstance();
        flash->Release();
    }
    // The muzzle has to be read before the release below: if no flash was started, that reference
    // may be the last one on the binder. After a full shot the fields describe the second barrel,
    // which fires last.
    m_MuzzlePosition = GunPoint(binder, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    m_MuzzleDirection = GunDirection(binder, KaVector{0.0f, 0.0f, 1.0f, 0.0f});
    binder->Release();
    LaunchTracer(new BulletLightGunForwardE08(m_MuzzlePosition, m_MuzzleDirection));
    // Sweeps 30 units along the tracer's own line, against 100 for the enemy gun.
    SpawnImpactSpark(m_MuzzlePosition, m_MuzzleDirection, 30.0f, kE08SparkEffect, 50.0f);
    SoundMgr_PlaySE(kFriendlyBarrelSounds[KaMathRandInt(4)], 1.5f);
    m_BurstSoundFlag = 1;
}
