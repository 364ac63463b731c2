/*
 * Runs the tank's cannon and its two machine guns behind one weapon set. The set passes Attack to
 * the cannon only, and the feign calls to the machine guns only. A cannon attack either shoots at
 * once or starts a charge that Main counts up each frame until the shot falls due. A machine gun's
 * Main casts a ray on each frame with a shot and reports the hit to the object in its way. Scene
 * nodes own the set and the weapons, while the cannon holds its own reference to the charge
 * effect.
 */
#include "enemy/boss/tyrantor_weapons.h"

#include "app/frame_timer.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/enemy_collision.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "player/shot_hit_info.h"
#include "scene/collision_obj.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kTankCannonChargeEffect = 354;
constexpr int32_t kTankCannonChargeNode = 18;
constexpr float kTankCannonChargeScale = 0.2f;
constexpr int32_t kTankCannonShotSound = 0x1000B;
constexpr int32_t kTankCannonChargeSound = 0x1000A;
constexpr float kTankCannonSoundVolume = 2.0f;
constexpr uint32_t kTankMachineGunRayMask = 0x808000u;
// What the machine guns' rays hand to the hit objects: a boss machine-gun bullet of no player.
constexpr float kTankMachineGunRayDamage = 16.0f;

bool TankCannonFiresAtOnce(int32_t kind) {
    return kind == 3 || kind == 11;
}

}  // namespace

Cannon_Tyrantor::Cannon_Tyrantor(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : WeaponEnemyLightGunTyrantor(form, bodyPart, offset) {}

Cannon_Tyrantor::~Cannon_Tyrantor() {
    DropChargeEffect();
}

// Clearing the pointer after the release lets Attack, Main and the destructor all call this
// without releasing the effect twice.
void Cannon_Tyrantor::DropChargeEffect() {
    if (m_ChargeEffect == nullptr) return;
    m_ChargeEffect->Release();
    m_ChargeEffect = nullptr;
}

// A kind that fires at once leaves a running charge untouched, so that charge can still fire its
// own shot later.
void Cannon_Tyrantor::Attack(int32_t kind) {
    if (TankCannonFiresAtOnce(kind)) {
        WeaponEnemyLightGunTyrantor::Attack(0);
        SoundMgr_PlaySE(kTankCannonShotSound, kTankCannonSoundVolume);
        return;
    }
    if (auto* tank = dynamic_cast<EnemyForm_TYRANTOR*>(GetForm())) {
        // The old effect must go first, or the new pointer would overwrite it and its reference
        // would be lost.
        DropChargeEffect();
        const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kTankCannonChargeEffect);
        if (data != nullptr && tank->GetNode() != nullptr) {
            auto* effect = new PlixEffect(0, data);
            effect->Start();
            effect->m_TimeScale = kTyrantorCannonChargeRate;
            effect->SetScale(KaVector{kTankCannonChargeScale, kTankCannonChargeScale, kTankCannonChargeScale, 1.0f});
            effect->m_AutoRemove = 1;
            KaMatrix local;
            KaMatrixIdentity(&local);
            // Puts the effect one unit along the node's own z axis.
            const KaVector ahead{0.0f, 0.0f, 1.0f, 1.0f};
            KaMatrixSetTranslation(&local, &ahead);
            auto* binder = new EntityNodeBinder(tank, kTankCannonChargeNode, local);
            binder->Attach(effect);
            // Only the binder is released. The effect keeps its creator's reference in
            // m_ChargeEffect, so Main can still ask whether it has finished.
            binder->Release();
            m_ChargeEffect = effect;
        }
        m_Fired = false;
        m_ChargeTime = 0.0f;
    }
    SoundMgr_PlaySE(kTankCannonChargeSound, kTankCannonSoundVolume);
    m_Charging = true;
}

// The end of the effect is tested before the charge, so an effect that finishes early ends the
// charge without a shot.
void Cannon_Tyrantor::Main() {
    if (m_Charging) {
        if (m_ChargeEffect != nullptr && m_ChargeEffect->IsFinished()) {
            DropChargeEffect();
            m_Charging = false;
        } else {
            // The test comes before this frame's step. With a delta of 1 the charge grows by 1.4 a
            // call, stands at 49 on the 36th call and at 50.4 on the 37th, which fires. m_Fired
            // then prevents a second shot while the effect plays on.
            if (!m_Fired && m_ChargeTime >= kTyrantorCannonShotCharge) {
                WeaponEnemyLightGunTyrantor::Attack(0);
                m_Fired = true;
            }
            m_ChargeTime += kTyrantorCannonChargeRate * FrameTimer_GetDeltaGS();
        }
    }
    WeaponEnemyLightGunTyrantor::Main();
}

MachineGun_Tyrantor::MachineGun_Tyrantor(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : WeaponEnemyLightGun(form, bodyPart, offset) {
    const float interval = GetTuningNumber("TYRANTOR_MACHINEGUN_ATTACK_INTERVAL");
    // An interval of 60 gives a pause between 30 and 90. Each gun draws its own, so the two need
    // not burst in step.
    m_BurstInterval = KaMathRandFloat(interval) + interval / 2.0f;
}

void MachineGun_Tyrantor::Main() {
    if (HasShotThisFrame()) {
        const KaVector& start = GetMuzzlePosition();
        const KaVector& direction = GetMuzzleDirection();
        ContactFilterNotMe filter(kTankMachineGunRayMask, nullptr);
        Contact hit{};
        const D3DXVECTOR3 from(start.x, start.y, start.z);
        // The ray is the muzzle direction times the reach, so it spans 500 units only if that
        // direction has length 1.
        const D3DXVECTOR3 ray(direction.x * kTyrantorMachineGunReach, direction.y * kTyrantorMachineGunReach,
                              direction.z * kTyrantorMachineGunReach);
        if (PhysicsWorld_RayTest(from, ray, &filter, &hit)) {
            // A body whose owner is no CollisionObj, or that has none, stops the ray but gets no
            // hit call.
            if (auto* owner = dynamic_cast<CollisionObj*>(GetGrabableOwner(hit.secondBody))) {
                ShotHitInfo shot;
                shot.source = ShotSource::BossMachineGun;
                shot.direction[0] = direction.x;
                shot.direction[1] = direction.y;
                shot.direction[2] = direction.z;
                shot.damage = kTankMachineGunRayDamage;
                // The hit goes out under the player's raycast type; shot.source is what marks it
                // as the boss's bullet.
                owner->CallHitDelegates(RAYCAST_TYPE_PLAYER, hit, &shot);
            }
        }
    }
    WeaponEnemyLightGun::Main();
}

// Without an owner node the set stays outside the scene and the creator's reference is not given
// up, so the creator still owns it.
WeaponSet_Tyrantor::WeaponSet_Tyrantor(EnemyForm_TYRANTOR* owner) : SceneObj(""), m_Owner(owner) {
    if (owner == nullptr || owner->GetNode() == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(owner->GetNode(), identity);
    node->Attach(this);
    node->Release();
    // The node owns the set from now on.
    Grabable::Release();
}

// Each weapon hangs on its own binder node, which owns it.
Weapon* WeaponSet_Tyrantor::AddWeapon(int32_t part, const KaMatrix& offset) {
    // The set only borrows these pointers. Adding the same part again makes it forget the earlier
    // weapon, which then gets no more calls from here.
    switch (part) {
        case BODY_PART_TYRANTOR_CANNON_MUZZLE:
            m_Cannon = new Cannon_Tyrantor(m_Owner, part, offset);
            return m_Cannon;
        case BODY_PART_TYRANTOR_MACHINEGUN_L:
            m_LeftGun = new MachineGun_Tyrantor(m_Owner, part, offset);
            return m_LeftGun;
        case BODY_PART_TYRANTOR_MACHINEGUN_R:
            m_RightGun = new MachineGun_Tyrantor(m_Owner, part, offset);
            return m_RightGun;
        default:
            return nullptr;
    }
}

// Passes the release on to the weapons and drops no reference to the set. The constructor
// therefore has to write Grabable::Release in full, since the plain name would land here.
void WeaponSet_Tyrantor::Release() {
    if (m_Cannon != nullptr) m_Cannon->Release();
    if (m_LeftGun != nullptr) m_LeftGun->Release();
    if (m_RightGun != nullptr) m_RightGun->Release();
}

void WeaponSet_Tyrantor::StartFeignAttack() {
    if (m_LeftGun != nullptr) m_LeftGun->StartFeignAttack();
    if (m_RightGun != nullptr) m_RightGun->StartFeignAttack();
}

void WeaponSet_Tyrantor::StopFeignAttack() {
    if (m_LeftGun != nullptr) m_LeftGun->StopFeignAttack();
    if (m_RightGun != nullptr) m_RightGun->StopFeignAttack();
}

// In any other phase state the attack is dropped, not kept for later.
void WeaponSet_Tyrantor::Attack(int32_t kind) {
    if (m_Owner == nullptr || m_Cannon == nullptr) return;
    const int32_t state = m_Owner->GetPhaseState();
    if (state == enemy::MPS_PLANE || state == enemy::MPS_TANK) m_Cannon->Attack(kind);
}
