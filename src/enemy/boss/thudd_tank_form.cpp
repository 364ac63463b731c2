/*
 * Implements the tank form by joining the shared boss helpers to its own body-part table.
 * Construction loads the model and publishes the form in g_ThuddTankForm, which is how script
 * calls reach it until the destructor clears it. CreateParts installs the cannon that StartCharge
 * and StopCharge later look up through GetCannon. Each Main runs the humanoid update, feeds the
 * shared gauge and then collapses the hidden nodes.
 */
#include "enemy/boss/thudd_tank_form.h"

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/weapon/cannon_thudd.h"
#include "game/data_mgr.h"
#include "physics/rigid_body.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"

using namespace enemy;

EnemyForm_THUDD_TANK* g_ThuddTankForm = nullptr;

namespace {

constexpr const char* kThuddTankScriptName = "ThuddTank";
constexpr int32_t kThuddTankHalfTurn = 32768;

const EnemyForm_Humanoid_BodyPart& ThuddTankTable() {
    return EnemyForm_THUDD_TANK_BodyPart::Get();
}

}  // namespace

EnemyForm* EnemyForm_THUDD_TANK_Create(Enemy* owner) {
    return new EnemyForm_THUDD_TANK(owner);
}

EnemyForm_THUDD_TANK::EnemyForm_THUDD_TANK(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kThuddTankBank, 0), 1);
    g_ThuddTankForm = this;
}

EnemyForm_THUDD_TANK::~EnemyForm_THUDD_TANK() {
    g_ThuddTankForm = nullptr;
}

void EnemyForm_THUDD_TANK::Main() {
    EnemyForm_Humanoid::Main();
    ThuddHpGauge_Feed(GetEnemy());
    // Comes after the base Main so that the collapsed matrices replace what the update gave these
    // nodes; a single call at creation would not hold against later poses.
    CollapseHiddenNodes();
}

void EnemyForm_THUDD_TANK::CollapseHiddenNodes() {
    KaMatrix zero;
    KaMatrixFill(&zero, 0.0f);
    // With all else zero, each vertex lands on one point and the geometry has no area: (3, 2, 1,
    // 1) becomes (0, 0, 0, 1). Keeping w at 1 leaves that point valid for a divide by w.
    zero.m[15] = 1.0f;
    for (const int32_t node : kThuddTankHiddenNodes) SetNodeMatrix(node, &zero, 0);
}

void EnemyForm_THUDD_TANK::TransformOut(int32_t /*pose*/) {
    // No motion is played; the end state is set at once, so the transform-out is over within this
    // call.
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_THUDD_TANK::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    ThuddBodyPartOffsetMatrix(ThuddTankTable(), out, bodyPart);
}

int32_t EnemyForm_THUDD_TANK::GetBodyPartNode(int32_t bodyPart) {
    return ThuddBodyPartNode(ThuddTankTable(), bodyPart);
}

void EnemyForm_THUDD_TANK::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                               KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, ThuddTankTable(), bodyPart, entity, node, matrix);
}

void EnemyForm_THUDD_TANK::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kThuddExplodeSound, kThuddExplodeVolume);
    SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

void EnemyForm_THUDD_TANK::CallProc(int32_t proc) {
    // The result is ignored, so a call with fewer than four script parameters simply fires
    // nothing. Other proc numbers have no effect on this form.
    if (proc == ENEMY_PROC_FEIGN_ATTACK_TO_COBOT) ThuddFeignAttackFromPart(this, kThuddTankMuzzlePart);
}

void EnemyForm_THUDD_TANK::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // Done after the base has switched collision on, so that the base call cannot undo it.
    // Switching off needs no such step.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_THUDD_TANK::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                           const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kThuddMarkHitSound, 1.0f);
}

void EnemyForm_THUDD_TANK::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                                const ShotHitInfo& /*shot*/) {
    // The name is the prefix of the script callback, here ThuddTank_OnAttackMarkDefeated.
    ThuddOnAttackMarkDefeated(this, part, kThuddTankScriptName);
}

void EnemyForm_THUDD_TANK::CreateParts() {
    KaMatrix identity, turned;
    KaMatrixIdentity(&identity);
    // A half turn about X keeps x and flips the other two axes: an offset of (0, 1, 2) ends up at
    // (0, -1, -2).
    KaMatrixRotateXAng(&turned, &identity, kThuddTankHalfTurn);
    SetWeapon(new Cannon_Thudd(this, kThuddTankMuzzlePart, turned));
}

void EnemyForm_THUDD_TANK::CreateBodyPartCollisions() {
    // A part for which no body is made is left out, so code using the part bodies must not expect
    // one for each table record.
    for (const auto& [part, record] : ThuddTankTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

Cannon_Thudd* EnemyForm_THUDD_TANK::GetCannon() {
    // The cast gives null both for a missing weapon and for one of another type, which turns the
    // charge calls into no-ops.
    return dynamic_cast<Cannon_Thudd*>(GetWeapon());
}

void EnemyForm_THUDD_TANK::StartCharge() {
    if (Cannon_Thudd* cannon = GetCannon()) cannon->AttachEffect();
}

void EnemyForm_THUDD_TANK::StopCharge() {
    if (Cannon_Thudd* cannon = GetCannon()) cannon->DetachEffect();
}
