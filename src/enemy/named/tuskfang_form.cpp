/*
 * Ties the boss form to the enemy system: a factory entry creates it, and its constructor loads
 * the model and publishes the object through a global pointer for the script functions. Every
 * frame Main runs the humanoid update, then the eyes and the HP gauge. Questions about body parts
 * are answered from one shared table, which also supplies the records for the collision bodies.
 * Hits on attack marks and explosion waves go to helpers shared with other named robots, with this
 * boss's sounds, tuning keys and script name filled in.
 */
#include "enemy/named/tuskfang_form.h"

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_form_model.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "scene/node/entity_node_binder.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"

using namespace enemy;

EnemyForm_TUSKFANG* g_TuskfangForm = nullptr;

namespace {

constexpr int32_t kTuskfangTextureSet = 25;
constexpr int32_t kTuskfangMarkHitSound = 0x80087;
constexpr int32_t kTuskfangDieBoomSound = 0x30000;
constexpr const char* kTuskfangShakePrefix = "TUSKFANG";
constexpr const char* kTuskfangScriptName = "Tuskfang";
constexpr const char* kTuskfangWaveKey = "ENEMY_TUSKFANG_HIT_BY_ENERGY_WAVE_PERCENT";

// Some helpers take the address of this function instead of a table, so the table is fetched when
// they need it and not during static initialisation.
const EnemyForm_Humanoid_BodyPart& TuskfangTable() {
    return EnemyForm_TUSKFANG_BodyPart::Get();
}

}  // namespace

EnemyForm* EnemyForm_TUSKFANG_Create(Enemy* owner) {
    return new EnemyForm_TUSKFANG(owner);
}

// Has to run before the factory is asked for this type id, since the creator is only known to it
// from then on.
void EnemyForm_TUSKFANG_Register() {
    EnemyFormFactory::GetInstance()->Register(kTuskfangTypeId, &EnemyForm_TUSKFANG_Create);
}

// A null enemy skips the energy wave setting only; the model, the global pointer and the textures
// are still set up.
EnemyForm_TUSKFANG::EnemyForm_TUSKFANG(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kTuskfangBank, kTuskfangModelEntry), 1);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    g_TuskfangForm = this;
    // Read once per form, so later tuning changes do not reach a living boss. The decrement and
    // the end limit are read again at each blink.
    m_EyeChangeStep = GetTuningNumber("TUSKFANG_CHANGE_EYE_BASE_TIMER");
    DPTex_Apply(this, kTuskfangTextureSet);
}

EnemyForm_TUSKFANG::~EnemyForm_TUSKFANG() {
    DestroyHpGauge();
    g_TuskfangForm = nullptr;
}

void EnemyForm_TUSKFANG::Main() {
    EnemyForm_Humanoid::Main();
    if (m_AutoHideEyes != 0) {
        UpdateEyeVisibility();
    } else {
        SetEyeVisible(m_RightEye, 1);
    }
    // Runs after the visibility step so that, on a frame where a blink falls due, the blink writes
    // the eye visibility last.
    UpdateEyeChange();
    m_HpGauge.Sync(GetEnemy());
}

void EnemyForm_TUSKFANG::Draw() {
    // Hiding stops the drawing alone; Main goes on, so eyes, gauge and a running eye change still
    // advance.
    if (m_Hidden != 0) return;
    EnemyForm_Humanoid::Draw();
}

void EnemyForm_TUSKFANG::TransformOut(int32_t /*pose*/) {
    // There is no leaving motion to wait for, in line with the zero motion lengths, so the end
    // state is set at once.
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_TUSKFANG::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&TuskfangTable, out, bodyPart);
}

int32_t EnemyForm_TUSKFANG::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&TuskfangTable, bodyPart);
}

void EnemyForm_TUSKFANG::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, TuskfangTable(), bodyPart, entity, node, matrix);
}

void EnemyForm_TUSKFANG::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kTuskfangDieBoomSound, 1.0f);
    // The boom is heard in any case, while the explosion needs a non-zero wave reaction.
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

void EnemyForm_TUSKFANG::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ, int32_t kind,
                                            float /*damage*/, float energy, int32_t waveId, int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    // The player and the damage value are not used; the marks are given the wave's energy together
    // with the percentage key of this boss.
    ApplyExplosionWaveToMarks(this, kTuskfangWaveKey, direction, kind, energy, waveId, reaction);
}

void EnemyForm_TUSKFANG::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // The bits are cleared again at every switch-on, after the base class has done its part, so
    // Show gets the same masks as the first enabling.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_TUSKFANG::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                         const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kTuskfangMarkHitSound, 1.0f);
}

void EnemyForm_TUSKFANG::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                              const ShotHitInfo& /*shot*/) {
    ShakeCameraAtPart(part);
    SpawnBodyPartExplosion(part);
    // The callback receives the part id, which lets the script tell one defeated mark from
    // another.
    RunAttackMarkDefeatedCallback(kTuskfangScriptName, part);
    PlayNamedBodyHitSound();
}

void EnemyForm_TUSKFANG::ShakeCameraAtPart(int32_t part) {
    NamedShakeCameraAtPart(this, part, kTuskfangShakePrefix);
}

void EnemyForm_TUSKFANG::CreateBodyPartCollisions() {
    // A record for which no body is made is skipped, so a part of the table need not have a body.
    for (const auto& [part, record] : TuskfangTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

// Flag and collision change together: with the flag alone, an invisible boss would keep its
// collision.
void EnemyForm_TUSKFANG::Hide() {
    m_Hidden = 1;
    SetEnableCollision(0);
}

void EnemyForm_TUSKFANG::Show() {
    m_Hidden = 0;
    SetEnableCollision(1);
}

// Without a form node the result is the identity matrix, so callers get a usable value and need no
// null test.
KaMatrix EnemyForm_TUSKFANG::FormNodeWorld() const {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (const SceneNode* node = GetFormNode()) world = node->GetWorldMatrix();
    return world;
}
