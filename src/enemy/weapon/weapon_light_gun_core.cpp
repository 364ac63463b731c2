/*
 * Plays a charge glow on the owner and fires one real shot when it finishes. Charge starts the
 * glow and Main polls it, so a non-null m_ChargeEffect means that a shot is still to come.
 */
#include "enemy/weapon/weapon_light_gun_core.h"

#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/light_gun_variant_effects.h"
#include "enemy/weapon/weapon_real_shot.h"
#include "game/script_globals.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/plix_effect.h"

WeaponEnemyLightGunCore::WeaponEnemyLightGunCore(EntityObj* owner) : SceneObj(""), m_Owner(owner) {}

WeaponEnemyLightGunCore::~WeaponEnemyLightGunCore() { StopRemoveAndDropEffect(m_ChargeEffect); }

void WeaponEnemyLightGunCore::Charge() {
    // A second call during a charge drops the old glow and its pending shot, and the wait starts
    // over.
    StopRemoveAndDropEffect(m_ChargeEffect);
    if (m_Owner == nullptr || m_Owner->GetNode() == nullptr) return;
    KaMatrix none;
    KaMatrixIdentity(&none);
    auto* binder = new EntityNodeBinder(m_Owner, 0, none);
    m_ChargeEffect = StartCommonEffect(binder, kCoreChargeEffect, KaVector{1.0f, 1.0f, 1.0f, 1.0f});
    // The glow holds the binder, so the local reference can go.
    binder->Release();
}

void WeaponEnemyLightGunCore::Main() {
    if (m_ChargeEffect == nullptr || !m_ChargeEffect->IsFinished()) return;
    m_ChargeEffect->Release();
    // Without this the next Main would take the charge as pending still.
    m_ChargeEffect = nullptr;
    const KaVector aim = RandomNearAimPoint();
    // Damage is 35 unless the script passed extra parameters.
    const int32_t damage = GetScriptExParamNum() > 0 ? ExParamShotDamage(kCoreShotDamage, "core gun") : kCoreShotDamage;
    RealShot shot = PrepareFixedRealShot(m_Owner != nullptr ? m_Owner->GetNode() : nullptr, aim, 2, damage);
    LaunchRealShot(shot, new BulletEnsureHit(RealShotStart(shot.cameraFrame), shot.aim, shot.player, shot.damage, 0));
}
