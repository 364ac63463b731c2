/*
 * Sets up the Valorin form and routes its combat events. The constructor loads the model and marks
 * the enemy, CreateParts adds the eye effects and the paired guns, and CreateBodyPartCollisions
 * makes rigid bodies from the body part table. Part lookups and mark anchors read that same table,
 * so marks and collisions agree on where a part is. Explosion waves are passed on to the marks,
 * and a defeated mark ends in a shake, an explosion, a script callback and a sound.
 */
#include "enemy/named/evil_valorin_form.h"

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/eye_effect.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/weapon/weapon_compound.h"
#include "enemy/weapon/weapon_light_gun_void_shriek.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "render/background/dp_tex.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kEvilValorinTextureSet = 24;
constexpr int32_t kEvilValorinEyeEffect = 90;
constexpr int32_t kEvilValorinEyeExtraSteps = 3;
constexpr int32_t kEvilValorinLeftEyePart = 3;
constexpr int32_t kEvilValorinRightEyePart = 4;
constexpr int32_t kEvilValorinLeftGunPart = 15;
constexpr int32_t kEvilValorinRightGunPart = 16;
constexpr int32_t kEvilValorinMarkHitSound = 0x80087;
constexpr const char* kEvilValorinShakePrefix = "EVILVALORIN";
constexpr const char* kEvilValorinWaveKey = "ENEMY_EVILVALORIN_HIT_BY_ENERGY_WAVE_PERCENT";

// A plain function because the Soldier helpers take its address, while the collision loop and the
// anchor helper call it for the table itself.
const EnemyForm_Humanoid_BodyPart& EvilValorinTable() {
    return EnemyForm_EVILVALORIN_BodyPart::Get();
}

}  // namespace

EnemyForm* EnemyForm_EVILVALORIN_Create(Enemy* owner) {
    return new EnemyForm_EVILVALORIN(owner);
}

EnemyForm_EVILVALORIN::EnemyForm_EVILVALORIN(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kEvilValorinBank, kEvilValorinModel), 1);
    // The form can be constructed without an enemy; it then gets its model and textures but skips
    // the enemy settings.
    if (enemy != nullptr) {
        enemy->SetKillable(0);
        enemy->SetEnergyWaveDamage(1);
    }
    DPTex_Apply(this, kEvilValorinTextureSet);
}

// Makes the compound the form's weapon first and then fills it with one gun for each arm part. The
// cooldown is read once, so both guns get the same burst interval.
void EnemyForm_EVILVALORIN::CreateParts() {
    AttachEyeEffects();
    // The member keeps the concrete type that AddWeapon and GetCompound need; SetWeapon receives
    // the same object, not a second one.
    m_Compound = new WeaponCompound(GetFormNode(), true);
    SetWeapon(m_Compound);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    const float cooldown = GetTuningNumber("VOIDSHRIEK_FEIGN_ATTACK_CD_TIME");
    for (const int32_t part : {kEvilValorinLeftGunPart, kEvilValorinRightGunPart}) {
        auto* gun = new WeaponEnemyLightGunEvilValorin(this, part, identity);
        gun->m_BurstInterval = cooldown;
        m_Compound->AddWeapon(gun);
    }
}

void EnemyForm_EVILVALORIN::AttachEyeEffects() {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kEvilValorinEyeEffect);
    const float tailHideSpeed = GetTuningNumber("ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED");
    KaMatrix offset;
    KaMatrixIdentity(&offset);
    // Moves each eye effect 0.03 along z from the placement of its eye part.
    const KaVector ahead{0.0f, 0.0f, 0.03f, 1.0f};
    KaMatrixSetTranslation(&offset, &ahead);
    const int32_t parts[2] = {kEvilValorinLeftEyePart, kEvilValorinRightEyePart};
    for (int32_t i = 0; i < 2; ++i) {
        // Without effect data nothing is mounted and the entry stays -1, the value GetEyeMount
        // also returns for an index other than 0 or 1.
        if (data == nullptr) continue;
        auto* eye = new EyeEffect(0, data, kEvilValorinEyeExtraSteps, tailHideSpeed);
        eye->Start();
        m_EyeMounts[i] = Mount(eye, parts[i], offset);
        // Gives up the local reference after mounting; from here on the eye is reached through its
        // mount index, not this pointer.
        eye->Release();
    }
}

// Makes one rigid body for each table record that has a shape and files it under the record's part
// number. The body itself is created with zero vectors, because the record's offset and rotation
// are applied when it is attached to the enemy.
void EnemyForm_EVILVALORIN::CreateBodyPartCollisions() {
    for (const auto& [part, record] : EvilValorinTable().GetRecords()) {
        if (record.shape == nullptr) continue;
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        // Table angles are in radians and must pass through BodyPartAngleUnits before they go into
        // a SceneNodeRotation. For part 3 only the last one is nonzero, 0.05236.
        const SceneNodeRotation rotation{BodyPartAngleUnits(record.angles[0]), BodyPartAngleUnits(record.angles[1]),
                                         BodyPartAngleUnits(record.angles[2])};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        AddPartBody(part, body);
    }
}

void EnemyForm_EVILVALORIN::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&EvilValorinTable, out, bodyPart);
}

int32_t EnemyForm_EVILVALORIN::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&EvilValorinTable, bodyPart);
}

void EnemyForm_EVILVALORIN::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, EvilValorinTable(), bodyPart, entity, node, matrix);
}

// Player and damage are ignored; the marks receive the energy, direction, kind, wave id and
// reaction, together with the tuning key for this enemy's wave percentage.
void EnemyForm_EVILVALORIN::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ, int32_t kind,
                                               float /*damage*/, float energy, int32_t waveId, int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kEvilValorinWaveKey, direction, kind, energy, waveId, reaction);
}

// Plays the same sound whichever part was hit; the part, contact and shot data do not matter here.
void EnemyForm_EVILVALORIN::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                            const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kEvilValorinMarkHitSound, 1.0f);
}

// Shake and explosion are both requested before the callback runs, so they do not depend on what
// the script does with the defeat.
void EnemyForm_EVILVALORIN::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                                 const ShotHitInfo& /*shot*/) {
    ShakeCameraAtPart(part);
    SpawnBodyPartExplosion(part);
    // Scripts must listen under the shared Zephyrkin name here, although the camera shake and wave
    // settings use this enemy's own prefix and key.
    RunAttackMarkDefeatedCallback(kEvilZephyrkinScriptName, part);
    PlayNamedBodyHitSound();
}

void EnemyForm_EVILVALORIN::ShakeCameraAtPart(int32_t part) {
    NamedShakeCameraAtPart(this, part, kEvilValorinShakePrefix, NamedShakeRule::QuarterWhenFar);
}
