/*
 * Runs three loose saws as enemies through one shared actor; they differ in type, model bank and,
 * for one of them, in how they react to waves and attack marks. Each frame the actor turns the
 * blade node and then lets the humanoid base run its own frame. One body part table supplies the
 * hit volumes and also answers the node and offset queries for a part. A shot leads straight to a
 * spark at the contact point and does not reach the base class's shot handling.
 */
#include "enemy/troop/chainsaw_form.h"

#include <cmath>
#include <numbers>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr float kChainsawTwoPi = 2.0f * std::numbers::pi_v<float>;
// This is about 242 degrees per frame, so the angle passes a full turn within two frames and Main
// has to wrap it.
constexpr float kChainsawBladeSpinRate = 4.2236967f;  // radians per 60 Hz frame
constexpr int32_t kChainsawBladeNode = 2;
constexpr float kChainsawSparkScale = 1.5f;
constexpr float kChainsawSmallSparkDistance = 6.5f;
constexpr int32_t kChainsawSparkSmall = 251;
constexpr int32_t kChainsawSpark = 244;
constexpr int32_t kChainsawSparkRandom = 250;
constexpr int32_t kChainsawSparkHalf = 252;
constexpr const char* kChainsawWaveKey = "ENEMY_TEMPESTCRASHER_CHAINSAW_HIT_BY_ENERGY_WAVE_PERCENT";
// Sound constants of the stage scripts (package << 16 | cue).
constexpr const char* kChainsawSoundKey = "SND_SE_BCEV_ZEZ2_ST3_CB_03_P3R_CHAINSAW";
constexpr const char* kAttackSoundKey = "SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_01_P1R_ATTACK_03";

constexpr ChainsawMember kVoidShriekChainsaw{kVoidShriekChainsawTypeId, 46, 1};
constexpr ChainsawMember kAerolisChainsaw{kAerolisChainsawTypeId, 51, 1};
constexpr ChainsawMember kTempestcrasherChainsaw{kTempestcrasherChainsawTypeId, 48, 10};

// The soldier helpers take the address of this function and look the part up through it.
const EnemyForm_Humanoid_BodyPart& ChainsawTable() {
    return EnemyForm_CHAINSAW_BodyPart::Get();
}

// The script's sound constant, when it names a cue id.
void PlayChainsawScriptSound(const char* key, float volume) {
    if (IsScriptGlobalNil(key)) return;
    const float id = GetScriptGlobalNumber(key);
    // The checks must precede the cast, because converting NaN, infinity or an oversized float to
    // int32_t is undefined. The upper bound is package 16 with cue 65535, or 16 x 65536 + 65535 =
    // 1114111. An id outside the range plays nothing.
    if (!std::isfinite(id) || id < 0.0f || id > 16.0f * 65536.0f + 65535.0f) return;
    SoundMgr_PlaySE(static_cast<int32_t>(id), volume);
}

}  // namespace

EnemyForm_CHAINSAW_BodyPart::EnemyForm_CHAINSAW_BodyPart() {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float rootOffset[3] = {0.0f, 2.8f, 0.0f};
    Add(524, 1, NewCylinderShape(1, 0.38f, 1.4f), rootOffset, zero);
    Add(526, 2, NewCylinderShape(0, 1.4f, 0.1f), zero, zero);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_CHAINSAW_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_CHAINSAW_BodyPart>::Get();
}

// Distance decides first: below 6.5 the draw is ignored. From 6.5 on, r splits into near thirds: 0
// to 33, 34 to 66, and 67 upwards.
int32_t ChainsawSparkEffect(float distance, int32_t r) {
    if (distance < kChainsawSmallSparkDistance) return kChainsawSparkSmall;
    if (r <= 33) return kChainsawSpark;
    if (r <= 66) return kChainsawSparkRandom;
    return kChainsawSparkHalf;
}

// The null test lets the form be built without an enemy; the model is set either way.
EnemyForm_ChainsawActor::EnemyForm_ChainsawActor(Enemy* enemy, const ChainsawMember& member)
    : EnemyForm_Humanoid(enemy), m_Member(member) {
    SetModel(CreateEnemyFormModel(this, member.bank, member.model), 1);
    if (enemy != nullptr) enemy->SetKillable(0);
}

void EnemyForm_ChainsawActor::Main() {
    // The angle is kept in [0, 2 pi) so that it does not lose float precision over time. From 5.0
    // with a delta of 1 it becomes 9.2237 - 6.2832 = 2.9405. std::fmod keeps the sign of its first
    // argument, so a negative delta needs the correction that follows.
    m_BladeAngle = std::fmod(m_BladeAngle + FrameTimer_GetDeltaGS() * kChainsawBladeSpinRate, kChainsawTwoPi);
    if (m_BladeAngle < 0.0f) m_BladeAngle += kChainsawTwoPi;
    KaMatrix spin;
    D3DXMatrixRotationX(reinterpret_cast<D3DXMATRIX*>(&spin), m_BladeAngle);
    SetNodeMatrix(kChainsawBladeNode, &spin, 0);
    EnemyForm_Humanoid::Main();
}

void EnemyForm_ChainsawActor::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&ChainsawTable, out, bodyPart);
}

int32_t EnemyForm_ChainsawActor::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&ChainsawTable, bodyPart);
}

// The base OnShot is deliberately not called; forwarding to it would bring in the base class's
// reaction to shots.
void EnemyForm_ChainsawActor::OnShot(int32_t rayType, const Contact& contact, void* /*shot*/) {
    SpawnHitEffect(rayType, contact);
}

void EnemyForm_ChainsawActor::CreateBodyPartCollisions() {
    for (const auto& [part, record] : ChainsawTable().GetRecords()) {
        if (record.shape == nullptr) continue;
        // The extra reference covers the body's construction and is given back right after it, so
        // the table's own count ends up unchanged.
        record.shape->Grab();
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        record.shape->Release();
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, SceneNodeRotation{});
        AddPartBody(part, body);
    }
}

void EnemyForm_ChainsawActor::SpawnHitEffect(int32_t /*type*/, const Contact& contact) {
    SceneNode* node = NewHitContactNode(contact, true);
    if (node == nullptr) return;
    const float distance = DistanceFromCamera(contact.point.x, contact.point.y, contact.point.z);
    // The delay grows linearly with distance: at 50 units it equals the tuning value, at 25 units
    // it is half of that.
    const float delay = GetTuningNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * distance / 50.0f;
    const int32_t r = KaMathRandInt(100);
    if (PlixEffect* effect = CreateCommonEffect(ChainsawSparkEffect(distance, r), node, delay)) {
        effect->SetScale(KaVector{kChainsawSparkScale, kChainsawSparkScale, kChainsawSparkScale, 1.0f});
        effect->m_TimeScaler = SpeederNOGS::GetInstance();
    }
    // This gives back the local reference whether or not an effect was created.
    node->Release();
}

EnemyForm_VOIDSHRIEK_CHAINSAW::EnemyForm_VOIDSHRIEK_CHAINSAW(Enemy* enemy)
    : EnemyForm_ChainsawActor(enemy, kVoidShriekChainsaw) {}

EnemyForm_AEROLIS_CHAINSAW::EnemyForm_AEROLIS_CHAINSAW(Enemy* enemy)
    : EnemyForm_ChainsawActor(enemy, kAerolisChainsaw) {}

EnemyForm_TEMPESTCRASHER_CHAINSAW::EnemyForm_TEMPESTCRASHER_CHAINSAW(Enemy* enemy)
    : EnemyForm_ChainsawActor(enemy, kTempestcrasherChainsaw) {
    if (enemy == nullptr) return;
    // Explosion waves reach it, and the players' shock wave even outside the camera view.
    enemy->SetEnergyWaveDamage(1);
    enemy->SetViewCheck(0);
}

// The two sounds are looked up separately, so a missing constant for one does not silence the
// other.
void EnemyForm_TEMPESTCRASHER_CHAINSAW::OnAttackMarkDefeated(int32_t /*part*/, E_RAYCAST_TYPE /*type*/,
                                                             const Contact& /*contact*/,
                                                             const ShotHitInfo& /*shot*/) {
    PlayChainsawScriptSound(kChainsawSoundKey, 1.6f);
    PlayChainsawScriptSound(kAttackSoundKey, 1.0f);
}

// The direction is packed into an array for the shared helper, which also gets the script key of
// this form's wave percentage. The player and the damage value play no part here.
void EnemyForm_TEMPESTCRASHER_CHAINSAW::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ,
                                                           int32_t kind, float /*damage*/, float energy,
                                                           int32_t waveId, int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kChainsawWaveKey, direction, kind, energy, waveId, reaction);
}

EnemyForm* EnemyForm_VOIDSHRIEK_CHAINSAW_Create(Enemy* owner) {
    return new EnemyForm_VOIDSHRIEK_CHAINSAW(owner);
}

EnemyForm* EnemyForm_AEROLIS_CHAINSAW_Create(Enemy* owner) {
    return new EnemyForm_AEROLIS_CHAINSAW(owner);
}

EnemyForm* EnemyForm_TEMPESTCRASHER_CHAINSAW_Create(Enemy* owner) {
    return new EnemyForm_TEMPESTCRASHER_CHAINSAW(owner);
}
