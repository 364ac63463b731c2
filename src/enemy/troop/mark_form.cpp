/*
 * Defines an enemy form whose body is a box and two lamps, and which answers hits on attack marks
 * with sound, camera shake, explosions and a script callback. One part table drives it: the
 * collision bodies, part nodes, offset matrices and mark anchors are all looked up there by part
 * number. Most of the work is passed to helpers shared with other forms, with this form supplying
 * its table and keys.
 */
#include "enemy/troop/mark_form.h"

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_form_model.h"
#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "sound/sound_mgr.h"

namespace {

constexpr int32_t kMarkFormHitSound = 0x80087;
constexpr const char* kMarkShakePrefix = "EVILCRAGWHEEL";
constexpr const char* kMarkWaveKey = "ENEMY_EVILCRAGWHEEL_HIT_BY_ENERGY_WAVE_PERCENT";

// A plain function, so that its address can be passed to the soldier helpers, while other callers
// use the returned table directly.
const EnemyForm_Humanoid_BodyPart& MarkTable() {
    return EnemyForm_MARK_BodyPart::Get();
}

}  // namespace

EnemyForm_MARK_BodyPart::EnemyForm_MARK_BodyPart() {
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const float box[3] = {0.0f, 0.8f, 0.0f};
    // The lamps mirror each other: same height and depth, opposite x.
    const float leftLamp[3] = {0.7f, 0.7f, 2.2f};
    const float rightLamp[3] = {-0.7f, 0.7f, 2.2f};
    Add(0, 1, new BoxShape(0.8f, 0.8f, 0.8f), box, none);
    Add(BODY_PART_EVILCRAGWHEEL_CAR_MARK_LEFT_LAMP, 1, NewCapsuleShape(1, 0.0f, 0.0f), leftLamp, none);
    Add(BODY_PART_EVILCRAGWHEEL_CAR_MARK_RIGHT_LAMP, 1, NewCapsuleShape(1, 0.0f, 0.0f), rightLamp, none);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_MARK_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_MARK_BodyPart>::Get();
}

EnemyForm* EnemyForm_MARK_Create(Enemy* owner) {
    return new EnemyForm_MARK(owner);
}

// The factory can create this form by kMarkTypeId only once this has run.
void EnemyForm_MARK_Register() {
    EnemyFormFactory::GetInstance()->Register(kMarkTypeId, &EnemyForm_MARK_Create);
}

EnemyForm_MARK::EnemyForm_MARK(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, 0, 0), 1);
    // The enemy is set not killable from the start; the null check covers only this call.
    if (enemy != nullptr) enemy->SetKillable(0);
}

void EnemyForm_MARK::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&MarkTable, out, bodyPart);
}

int32_t EnemyForm_MARK::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&MarkTable, bodyPart);
}

void EnemyForm_MARK::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, MarkTable(), bodyPart, entity, node, matrix);
}

// Player and damage are dropped here, so the marks react to energy, kind and direction, along with
// the wave id and reaction.
void EnemyForm_MARK::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ, int32_t kind,
                                        float /*damage*/, float energy, int32_t waveId, int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kMarkWaveKey, direction, kind, energy, waveId, reaction);
}

void EnemyForm_MARK::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // Must follow the base call, so that the bits are cleared on the bodies as that call leaves
    // them. Switching collision off needs no clearing.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

// A hit that does not defeat the mark only plays a sound, whatever the part or ray type.
void EnemyForm_MARK::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                     const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kMarkFormHitSound, 1.0f);
}

// The part number selects where the camera shake and explosion happen and is also handed to the
// script callback, so the script can tell the lamps apart.
void EnemyForm_MARK::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                          const ShotHitInfo& /*shot*/) {
    NamedShakeCameraAtPart(this, part, kMarkShakePrefix);
    SpawnBodyPartExplosion(part);
    RunAttackMarkDefeatedCallback(EvilCragwheelScriptName(false), part);
    PlayNamedBodyHitSound();
}

// The value argument is ignored; each mark is built with the same fixed last two arguments.
AttackMark* EnemyForm_MARK::NewAttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t node,
                                          const KaMatrix& matrix, float /*value*/) {
    return new AttackMark(info, anchor, node, matrix, false, 0.0f);
}

void EnemyForm_MARK::CreateBodyPartCollisions() {
    // A record for which no body is made is skipped, so a part in the table may have no entry
    // among the part bodies.
    for (const auto& [part, record] : MarkTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}
