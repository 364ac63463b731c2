/*
 * Runs the evil Cragwheel as an enemy form that can exist as two variants, A and B. The
 * constructor reads the variant from the script parameters, picks the model and enters the form in
 * one of two global pointers; the destructor empties that pointer again. In between, Main keeps
 * the hit point gauge in step with the enemy, and the mark, wave, collision and gun overrides pass
 * the work to helpers shared with other forms. The body part table feeds the offsets, the mark
 * anchors and the collision bodies alike, so they stay consistent.
 */
#include "enemy/named/evil_cragwheel_form.h"

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"

using namespace enemy;

// The live form of each variant, null before one is built and after it is destroyed. These
// pointers do not own the form.
EnemyForm_EVILCRAGWHEEL* g_EvilCragwheelFormA = nullptr;
EnemyForm_EVILCRAGWHEEL* g_EvilCragwheelFormB = nullptr;

namespace {

constexpr int32_t kEvilCragwheelTextureSet = 32;
constexpr int32_t kEvilCragwheelMarkHitSound = 0x80087;
constexpr int32_t kEvilCragwheelDieBoomSound = 0x30000;
constexpr const char* kEvilCragwheelShakePrefix = "EVILCRAGWHEEL";
constexpr const char* kEvilCragwheelWaveKey = "ENEMY_EVILCRAGWHEEL_HIT_BY_ENERGY_WAVE_PERCENT";

const EnemyForm_Humanoid_BodyPart& EvilCragwheelTable() {
    return EnemyForm_EVILCRAGWHEEL_BodyPart::Get();
}

// Model 11 for variant 2, else model 7, when the script gave one parameter; the common model when
// it gave none or the bank lacks the model.
KaObject3D* ChooseEvilCragwheelModel() {
    KaObject3D* model = nullptr;
    if (GetScriptExParamNum() == 1) {
        const int32_t entry = GetScriptExParam(1) == kEvilCragwheelVariantB ? kEvilCragwheelModelB : kEvilCragwheelModelA;
        model = DataMgr_CreateObject3D(kEvilCragwheelBank, entry);
    }
    return model != nullptr ? model : DataMgr_CreateObject3D(0, 0);
}

}  // namespace

EnemyForm* EnemyForm_EVILCRAGWHEEL_Create(Enemy* owner) {
    return new EnemyForm_EVILCRAGWHEEL(owner);
}

void EnemyForm_EVILCRAGWHEEL_Register() {
    EnemyFormFactory::GetInstance()->Register(kEvilCragwheelTypeId, &EnemyForm_EVILCRAGWHEEL_Create);
}

// The script parameters are read during construction, so they must still be those of the creating
// call. The model is set before the texture set is applied to the form.
EnemyForm_EVILCRAGWHEEL::EnemyForm_EVILCRAGWHEEL(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(ChooseEvilCragwheelModel(), 1);
    // With any other number of parameters m_Variant keeps its initial value.
    if (GetScriptExParamNum() == 1) m_Variant = GetScriptExParam(1);
    (IsInstanceB() ? g_EvilCragwheelFormB : g_EvilCragwheelFormA) = this;
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    DPTex_Apply(this, kEvilCragwheelTextureSet);
}

// IsInstanceB() has to answer here as it did in the constructor; otherwise the other variant's
// pointer would be cleared and this one left pointing at a destroyed form.
EnemyForm_EVILCRAGWHEEL::~EnemyForm_EVILCRAGWHEEL() {
    DestroyHpGauge();
    (IsInstanceB() ? g_EvilCragwheelFormB : g_EvilCragwheelFormA) = nullptr;
}

// The name under which defeated marks are reported to the script, so each variant can have its own
// callback.
const char* EvilCragwheelScriptName(bool instanceB) {
    return instanceB ? "EvilCragwheelB" : "EvilCragwheelA";
}

void EnemyForm_EVILCRAGWHEEL::Main() {
    EnemyForm_Humanoid::Main();
    // Comes after the base update, so the gauge shows the enemy as this frame left it.
    m_HpGauge.Sync(GetEnemy());
}

// Ends at once, since no transform motion is played.
void EnemyForm_EVILCRAGWHEEL::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_EVILCRAGWHEEL::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&EvilCragwheelTable, out, bodyPart);
}

int32_t EnemyForm_EVILCRAGWHEEL::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&EvilCragwheelTable, bodyPart);
}

void EnemyForm_EVILCRAGWHEEL::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                  KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, EvilCragwheelTable(), bodyPart, entity, node, matrix);
}

void EnemyForm_EVILCRAGWHEEL::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kEvilCragwheelDieBoomSound, 1.0f);
    // Without a wave reaction the death is heard but no explosion is spawned.
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

// The player and the damage are not used; marks respond to direction, kind, energy and reaction,
// with the percentage taken from this form's own key.
void EnemyForm_EVILCRAGWHEEL::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ,
                                                 int32_t kind, float /*damage*/, float energy, int32_t waveId,
                                                 int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kEvilCragwheelWaveKey, direction, kind, energy, waveId, reaction);
}

void EnemyForm_EVILCRAGWHEEL::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // Needed on each enabling, after the base call has acted on the part bodies; disabling leaves
    // the bits alone.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_EVILCRAGWHEEL::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                              const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kEvilCragwheelMarkHitSound, 1.0f);
}

// Shake and explosion are started before the script callback runs, so they do not depend on what
// the script does to the form. Unlike a plain hit, this uses the part, to place both effects and
// to tell the script which mark fell.
void EnemyForm_EVILCRAGWHEEL::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/,
                                                   const Contact& /*contact*/, const ShotHitInfo& /*shot*/) {
    ShakeCameraAtPart(part);
    SpawnBodyPartExplosion(part);
    RunAttackMarkDefeatedCallback(EvilCragwheelScriptName(IsInstanceB()), part);
    PlayNamedBodyHitSound();
}

void EnemyForm_EVILCRAGWHEEL::ShakeCameraAtPart(int32_t part) {
    NamedShakeCameraAtPart(this, part, kEvilCragwheelShakePrefix);
}

void EnemyForm_EVILCRAGWHEEL::CreateBodyPartCollisions() {
    // Walks the same records that give the offsets and nodes, and registers a body only where one
    // was made.
    for (const auto& [part, record] : EvilCragwheelTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

// Both procedures fire through one function, which is given the procedure number to tell them
// apart and the name prefix for this form. Other numbers are ignored.
void EnemyForm_EVILCRAGWHEEL::CallProc(int32_t proc) {
    if (proc == ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION || proc == ENEMY_PROC_CUSTOM_FEIGN_ATTACK)
        FireCragwheelGunBullet(this, proc, "EvilCragwheel");
}
