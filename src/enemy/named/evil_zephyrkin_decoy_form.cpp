/*
 * Runs a decoy from its model, gun and hit volumes to its end. The script's procedures all end it
 * through BeginEnding, which sets the end state and starts the fade that Main turns into alpha;
 * the break procedure also starts the ragdoll and then bursts it. While the ragdoll is on, Main
 * poses the model from its bodies before the base class update. Part offsets, nodes and hit
 * records come from the table shared with the evil Zephyrkin.
 */
#include "enemy/named/evil_zephyrkin_decoy_form.h"

#include <algorithm>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/weapon/weapon_light_gun_evil_zephyrkin.h"
#include "game/achievement/achievement_system.h"
#include "game/data_mgr.h"
#include "physics/rigid_body.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"

using namespace enemy;

namespace {

constexpr int32_t kDecoyGunPart = 18;
constexpr int32_t kDecoyDieBoomSound = 0x30000;
constexpr const char* kDecoyWaveKey = "ENEMY_EVILZEPHYRKIN_HIT_BY_ENERGY_WAVE_PERCENT";

// Kept as a function because the soldier helpers below take the address of a table getter, not a
// table.
const EnemyForm_Humanoid_BodyPart& DecoyTable() {
    return EnemyForm_EVILZEPHYRKIN_BodyPart::Get();
}

}  // namespace

EnemyForm* EnemyForm_EVILZEPHYRKIN_DECOY_Create(Enemy* owner) {
    return new EnemyForm_EVILZEPHYRKIN_DECOY(owner);
}

EnemyForm_EVILZEPHYRKIN_DECOY::EnemyForm_EVILZEPHYRKIN_DECOY(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kEvilZephyrkinBank, kEvilZephyrkinDecoyModel), 1);
    SetAlpha(1.0f);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
}

EnemyForm_EVILZEPHYRKIN_DECOY::~EnemyForm_EVILZEPHYRKIN_DECOY() {
    // Called directly and not through SetRagdoll(0), so it runs whatever the ragdoll flag says.
    TeardownRagdoll();
}

btTypedConstraint* EnemyForm_EVILZEPHYRKIN_DECOY::GetJoint(int32_t index) const {
    // Null for an index outside 0 to 9, and for each slot while no ragdoll has been built.
    return index >= 0 && index < kEvilZephyrkinDecoyJointCount ? m_Joints[index] : nullptr;
}

void EnemyForm_EVILZEPHYRKIN_DECOY::CreateParts() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    SetWeapon(new WeaponEnemyLightGunEvilZephyrkinDecoy(this, kDecoyGunPart, identity));
}

void EnemyForm_EVILZEPHYRKIN_DECOY::CreateBodyPartCollisions() {
    for (const auto& [part, record] : DecoyTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

void EnemyForm_EVILZEPHYRKIN_DECOY::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // Done after the base class call, so that call cannot put the cleared bits back.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_EVILZEPHYRKIN_DECOY::Main() {
    float alpha = 1.0f;
    if (m_Ending) {
        // With 15 of the 30 frames left the alpha is 15 / 30 = 0.5.
        if (m_FadeOutFrames > 0.0f)
            m_FadeOutFrames -= FrameTimer_GetDeltaGS();
        else
            m_FadeOutFrames = 0.0f;
        // The last step may overshoot below 0 before the next frame clamps the timer.
        alpha = std::max(0.0f, m_FadeOutFrames / kEvilZephyrkinDecoyFadeFrames);
    }
    SetAlpha(alpha);
    // Posed before the base class update, so that update already finds this frame's ragdoll
    // matrices.
    if (m_RagdollOn != 0) SyncRagdollPose();
    EnemyForm_Humanoid::Main();
}

void EnemyForm_EVILZEPHYRKIN_DECOY::TransformOut(int32_t /*pose*/) {
    // There is no leaving motion to wait for, so the state goes straight to its end.
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_EVILZEPHYRKIN_DECOY::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&DecoyTable, out, bodyPart);
}

int32_t EnemyForm_EVILZEPHYRKIN_DECOY::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&DecoyTable, bodyPart);
}

void EnemyForm_EVILZEPHYRKIN_DECOY::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kDecoyDieBoomSound, 1.0f);
    // The sound plays in either case; the explosion needs a wave reaction other than 0.
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

void EnemyForm_EVILZEPHYRKIN_DECOY::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ,
                                                       int32_t kind, float /*damage*/, float energy, int32_t waveId,
                                                       int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kDecoyWaveKey, direction, kind, energy, waveId, reaction);
}

void EnemyForm_EVILZEPHYRKIN_DECOY::BeginEnding() {
    // The state goes through the enemy when there is one, and straight to the form otherwise.
    if (Enemy* enemy = GetEnemy())
        enemy->SetState(EFS_EVILZEPHYRKIN_DECOY_END);
    else
        SetState(EFS_EVILZEPHYRKIN_DECOY_END);
    m_Ending = true;
    // A second ending procedure starts the fade again from 30 frames.
    m_FadeOutFrames = kEvilZephyrkinDecoyFadeFrames;
}

void EnemyForm_EVILZEPHYRKIN_DECOY::CallProc(int32_t proc) {
    if (proc == ENEMY_PROC_EVILZEPHYRKIN_DECOY_DISAPPEAR) {
        RaiseAchievementEvent(kEvilZephyrkinDecoyDisappearEvent, 0);
        BeginEnding();
    } else if (proc == ENEMY_PROC_EVILZEPHYRKIN_DECOY_SHOOTBREAK) {
        BeginEnding();
        // Must come before BurstRagdoll, which does nothing until the ragdoll is on. The fade
        // started above runs on while the pieces fly.
        SetRagdoll(1);
        BurstRagdoll();
    }
}
