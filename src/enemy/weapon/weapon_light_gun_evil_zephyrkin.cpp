/*
 * Drives a charged shot, a decoy's tracers and a boss cannon's immediate shot on top of the shared
 * light gun. For the charged gun, Attack only arms: it starts the glow and sets m_Charging, and
 * Main then counts from call to call until FireChargedShot launches the bullet. m_Fired keeps that
 * to one shot per charge, while m_Charging lasts until the glow finishes. Both real shots go
 * through PrepareFixedRealShot and LaunchRealShot, with aim and damage settled beforehand.
 */
#include "enemy/weapon/weapon_light_gun_evil_zephyrkin.h"

#include <cstdint>

#include "app/frame_timer.h"
#include "enemy/enemy_form.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "enemy/weapon/light_gun_aim.h"
#include "enemy/weapon/light_gun_variant_effects.h"
#include "enemy/weapon/weapon_power.h"
#include "enemy/weapon/weapon_real_shot.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {
constexpr int32_t kEvilZephyrkinChargeEffect = 354;
constexpr int32_t kEvilZephyrkinChargeNode = 35;
constexpr float kEvilZephyrkinChargeEffectRate = 4.0f;
constexpr int32_t kEvilZephyrkinChargeSound = 0x1000A;
constexpr int32_t kEvilZephyrkinVictims = 2;

// Looked up anew for each shot, so no data pointer is kept here between shots.
const PlixEffectData* EvilZephyrkinEffectData(int32_t entry) { return DataMgr_GetCameraMotion(kCommonEffectBank, entry); }
}  // namespace

// ---- EvilZephyrkin ----

WeaponEnemyLightGunEvilZephyrkin::WeaponEnemyLightGunEvilZephyrkin(EnemyForm* form, int32_t bodyPart,
                                                                   const KaMatrix& offset)
    : WeaponEnemyLightGun(form, bodyPart, offset) {}

WeaponEnemyLightGunEvilZephyrkin::~WeaponEnemyLightGunEvilZephyrkin() {
    // The gun holds one reference to the glow from Attack until Main sees it finish; a gun
    // destroyed in between must drop it here.
    if (m_ChargeEffect != nullptr) m_ChargeEffect->Release();
}

void WeaponEnemyLightGunEvilZephyrkin::Attack(int32_t /*kind*/) {
    EntityObj* entity = m_Form != nullptr ? m_Form->GetEntity(0) : nullptr;
    if (m_Form != nullptr && m_Form->GetTypeId() == kEvilZephyrkinTypeId && entity != nullptr &&
        entity->GetNode() != nullptr) {
        // An Attack during a running charge is about to overwrite m_ChargeEffect, so the old
        // reference has to go first.
        if (m_ChargeEffect != nullptr) m_ChargeEffect->Release();
        KaMatrix none;
        KaMatrixIdentity(&none);
        auto* binder = new EntityNodeBinder(entity, kEvilZephyrkinChargeNode, none);
        m_ChargeEffect = StartCommonEffect(binder, kEvilZephyrkinChargeEffect, KaVector{0.2f, 0.2f, 0.2f, 1.0f});
        if (m_ChargeEffect != nullptr) m_ChargeEffect->m_TimeScale = kEvilZephyrkinChargeEffectRate;
        // Drops the creating reference, which is possible only after the effect has been started
        // on the binder.
        binder->Release();
        // Timer and fired flag restart together: with m_Fired still set from the last charge, Main
        // would not launch the new shot.
        m_ChargeTimer = 0.0f;
        m_Fired = false;
    }
    SoundMgr_PlaySE(kEvilZephyrkinChargeSound, 2.0f);
    // Only a count of exactly one replaces the stored power; with none or several, the earlier
    // value stays in force.
    if (GetScriptExParamNum() == 1) m_AttackPower = GetExParamNumber(1);
    m_Charging = true;
}

void WeaponEnemyLightGunEvilZephyrkin::FireChargedShot() {
    m_Fired = true;
    const KaVector aim = IsTargetPointSet(m_TargetPoint) ? m_TargetPoint : PickRandomTargetPoint(LightGunSideCounters());
    // A negative power becomes 0 here instead of asking the difficulty tables as
    // GetWeaponAttackPower does, and a fraction is cut off, so 35.9 gives 35.
    const int32_t damage = m_AttackPower < 0.0f ? 0 : static_cast<int32_t>(m_AttackPower);
    RealShot shot = PrepareFixedRealShot(GetNode(), aim, kEvilZephyrkinVictims, damage);
    LaunchRealShot(shot, new BulletEnsureHitEvilZephyrkin(EvilZephyrkinEffectData(kEnsureHitBulletBossEffect),
                                                          RealShotStart(shot.cameraFrame), shot.aim, shot.player,
                                                          shot.damage, m_Form != nullptr ? m_Form->GetTypeId() : 0));
}

void WeaponEnemyLightGunEvilZephyrkin::Main() {
    if (m_Charging) {
        // The finish is tested before the timer, so the glow has to outlast the count to 16 for
        // the shot to leave. Keep this in mind when changing the effect or its rate.
        if (m_ChargeEffect != nullptr && m_ChargeEffect->IsFinished()) {
            m_ChargeEffect->Release();
            m_ChargeEffect = nullptr;
            m_Charging = false;
        } else {
            // The test comes before the increment: with a frame delta of 1, twelve calls bring the
            // timer to 16.8 and the thirteenth fires.
            if (!m_Fired && m_ChargeTimer >= kEvilZephyrkinShotCharge) {
                FireChargedShot();
                // Without a glow to wait for, the charge ends with the shot.
                if (m_ChargeEffect == nullptr) m_Charging = false;
            }
            m_ChargeTimer += FrameTimer_GetDeltaGS() * kEvilZephyrkinChargeRate;
        }
    }
    // The shared gun logic runs on every call, so a charge does not suspend it.
    WeaponEnemyLightGun::Main();
}

// ---- decoy ----

WeaponEnemyLightGunEvilZephyrkinDecoy::WeaponEnemyLightGunEvilZephyrkinDecoy(EnemyForm* form, int32_t bodyPart,
                                                                             const KaMatrix& offset)
    : WeaponEnemyLightGun(form, bodyPart, offset) {}

int32_t WeaponEnemyLightGunEvilZephyrkinDecoy::BurstLength() {
    return GetTuningInt("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_EVILZEPHYRKIN_DECOY");
}
float WeaponEnemyLightGunEvilZephyrkinDecoy::ShotCooldown() {
    return GetTuningNumber("WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_EVILZEPHYRKIN_DECOY");
}
// The random part makes the pause differ from burst to burst; m_BurstInterval is its fixed share.
float WeaponEnemyLightGunEvilZephyrkinDecoy::PauseAfterBurst() { return KaMathRandFloat(10.0f) + m_BurstInterval; }

void WeaponEnemyLightGunEvilZephyrkinDecoy::EmitFeignBullet() {
    if (IsHeld()) return;
    SceneNode* gunNode = GetNode();
    StartRealTimeFlash(gunNode, kMuzzleFlashEffect, KaVector{0.4f, 0.2f, 0.0f, 1.0f}, 1.0f);
    // Position and direction are stored first because the tracer below is built from these
    // members. The w of 1 marks a point, the w of 0 a direction, which the node's translation must
    // not shift.
    m_MuzzlePosition = GunPoint(gunNode, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    m_MuzzleDirection = GunDirection(gunNode, KaVector{0.0f, 1.0f, 0.0f, 0.0f});
    LaunchTracer(new BulletLightGunToCameraEvilZephyrkin(m_MuzzlePosition, m_MuzzleDirection,
                                                         KaVector{0.0f, 0.0f, 0.0f, 0.0f}, m_MissOffset));
    SoundMgr_PlaySE(kLightGunShotSound, 1.0f);
    m_BurstSoundFlag = 1;
    m_ShotFlag = 1;
}

// ---- boss cannon bases ----

void WeaponEnemyLightGunTyrantor::Attack(int32_t /*kind*/) {
    const KaVector aim = IsTargetPointSet(m_TargetPoint) ? m_TargetPoint : PickRandomTargetPoint(LightGunSideCounters());
    // A null enemy counts as special id -1, so a negative stored power is looked up without the
    // enemy's own id. The cast drops the fraction.
    const auto damage = static_cast<int32_t>(GetWeaponAttackPower(m_AttackPower, nullptr, m_Form));
    RealShot shot = PrepareFixedRealShot(GetNode(), aim, kEvilZephyrkinVictims, damage);
    LaunchRealShot(shot, new BulletEnsureHitTyrantor(EvilZephyrkinEffectData(kEnsureHitBulletBossEffect),
                                                     RealShotStart(shot.cameraFrame), shot.aim, shot.player,
                                                     shot.damage, m_Form != nullptr ? m_Form->GetTypeId() : 0));
}
