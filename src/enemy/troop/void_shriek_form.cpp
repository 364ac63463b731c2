/*
 * Runs one flying enemy form shared by three enemy types, which differ here in model bank and
 * registry slot. The constructor picks the model, enters the form in a per-type registry and takes
 * a sound port; Initialize then mounts the eye effects, and the destructor gives all of these
 * back. Body part queries and collision bodies read one body part table, so marks, mounts and hit
 * volumes agree on nodes and offsets. Hits on attack marks answer with sounds, a blast and a
 * script callback, while hiding switches drawing and collision together.
 */
#include "enemy/troop/void_shriek_form.h"

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/eye_effect.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/weapon/weapon_light_gun_void_shriek.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "render/background/dp_tex.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;

namespace {

constexpr int32_t kFlyerTextureSet = 29;
constexpr int32_t kFlyerMarkHitSound = 0x80087;
constexpr int32_t kFlyerDieBoomSound = 0x30000;
constexpr int32_t kFlyerEyeEffect = 92;
constexpr int32_t kFlyerEyeExtraSteps = 3;
// Two anchors on the head node 28, mirrored at x = 0.175 and x = -0.175; the index matches the eye
// mount and eye effect arrays.
constexpr int32_t kFlyerEyeParts[2] = {3, 4};
constexpr const char* kFlyerScriptName = "VoidShriek";
constexpr const char* kFlyerWaveKey = "ENEMY_VOIDSHRIEK_TYPE_HIT_BY_ENERGY_WAVE_PERCENT";
constexpr const char* kFlyerFeignCoolDownKey = "VOIDSHRIEK_FEIGN_ATTACK_CD_TIME";

// One slot per flyer type: 10, 21, 34.
EnemyForm_VOIDSHRIEK_TYPE* g_FlyerForms[3] = {nullptr, nullptr, nullptr};

// Gives -1 for any other type, so callers must test the slot before indexing the registry.
int32_t FlyerSlot(int32_t type) {
    switch (type) {
        case kVoidShriekTypeId: return 0;
        case kAerolisTypeId: return 1;
        case kTempestcrasherTypeId: return 2;
        default: return -1;
    }
}

const EnemyForm_Humanoid_BodyPart& FlyerTable() {
    return EnemyForm_VOIDSHRIEK_TYPE_BodyPart::Get();
}

}  // namespace

// The outputs are written only on success, and either pointer may be null. The model index is 0
// for all three types; only the bank differs.
bool FlyerModelForType(int32_t type, int32_t* bank, int32_t* model) {
    int32_t b = -1;
    switch (type) {
        case kVoidShriekTypeId: b = kVoidShriekBank; break;
        case kAerolisTypeId: b = kAerolisBank; break;
        case kTempestcrasherTypeId: b = kTempestcrasherBank; break;
        default: return false;
    }
    if (bank != nullptr) *bank = b;
    if (model != nullptr) *model = 0;
    return true;
}

// The pointer carries no reference and is valid only while the form lives; null means no form is
// registered for the type.
EnemyForm_VOIDSHRIEK_TYPE* FindFlyerForm(int32_t type) {
    const int32_t slot = FlyerSlot(type);
    return slot >= 0 ? g_FlyerForms[slot] : nullptr;
}

// A null owner gives type -1, which gets neither a model nor a registry slot.
EnemyForm* EnemyForm_VOIDSHRIEK_TYPE_Create(Enemy* owner) {
    return new EnemyForm_VOIDSHRIEK_TYPE(owner, owner != nullptr ? owner->GetTypeId() : -1);
}

EnemyForm_VOIDSHRIEK_TYPE::EnemyForm_VOIDSHRIEK_TYPE(Enemy* enemy, int32_t type)
    : EnemyForm_Humanoid(enemy), m_TypeId(type) {
    int32_t bank = 0;
    int32_t model = 0;
    if (FlyerModelForType(type, &bank, &model)) SetModel(CreateEnemyFormModel(this, bank, model), 1);
    // A newer flyer of the same type replaces the older one in the registry. This relies on
    // m_TypeId, already set in the initializer list.
    RegisterInstance();
    m_SePort = SoundMgr_AllocSEPort();
    if (enemy != nullptr) {
        enemy->SetKillable(0);
        enemy->SetEnergyWaveDamage(1);
    }
    DPTex_Apply(this, kFlyerTextureSet);
}

// The sound port is stopped before it is released, so no sound plays on from a port that has been
// given back. The saw entity leaves the scene before its reference is dropped.
EnemyForm_VOIDSHRIEK_TYPE::~EnemyForm_VOIDSHRIEK_TYPE() {
    DestroyHpGauge();
    SoundMgr_StopSEPort(m_SePort);
    SoundMgr_ReleaseSEPort(m_SePort);
    UnregisterInstance();
    for (int32_t k = 0; k < kFlyerWaterEffectCount; ++k) RemoveWaterEffect(k);
    if (m_SawEntity != nullptr) {
        m_SawEntity->RemoveFromScene();
        m_SawEntity->Release();
        m_SawEntity = nullptr;
    }
    UnbindEyeEffects();
}

void EnemyForm_VOIDSHRIEK_TYPE::RegisterInstance() {
    const int32_t slot = FlyerSlot(m_TypeId);
    if (slot >= 0) g_FlyerForms[slot] = this;
}

void EnemyForm_VOIDSHRIEK_TYPE::UnregisterInstance() {
    // Cleared even when a newer flyer of the type took the slot.
    const int32_t slot = FlyerSlot(m_TypeId);
    if (slot >= 0) g_FlyerForms[slot] = nullptr;
}

void EnemyForm_VOIDSHRIEK_TYPE::Initialize() {
    EnemyForm_Humanoid::Initialize();
    CreateEyeEffects();
}

// The saws turn before the base update, so it works with this step's angles; the gauge follows
// last, once the enemy's state for the step is settled.
void EnemyForm_VOIDSHRIEK_TYPE::Main() {
    SpinSaws();
    EnemyForm_Humanoid::Main();
    m_HpGauge.Sync(GetEnemy());
}

// Hiding skips only the drawing; Main keeps running.
void EnemyForm_VOIDSHRIEK_TYPE::Draw() {
    if (m_Hidden != 0) return;
    EnemyForm_Humanoid::Draw();
}

// There is no leaving motion to wait for, so the end state is set at once.
void EnemyForm_VOIDSHRIEK_TYPE::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_VOIDSHRIEK_TYPE::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&FlyerTable, out, bodyPart);
}

int32_t EnemyForm_VOIDSHRIEK_TYPE::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&FlyerTable, bodyPart);
}

void EnemyForm_VOIDSHRIEK_TYPE::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                    KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, FlyerTable(), bodyPart, entity, node, matrix);
}

// The boom sounds on every call, but the blast appears only when a wave reaction is recorded.
void EnemyForm_VOIDSHRIEK_TYPE::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kFlyerDieBoomSound, 1.0f);
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

// Passes the wave on to the attack marks; the player and the damage play no part.
void EnemyForm_VOIDSHRIEK_TYPE::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ,
                                                   int32_t kind, float /*damage*/, float energy, int32_t waveId,
                                                   int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kFlyerWaveKey, direction, kind, energy, waveId, reaction);
}

// The mask bits must be cleared on every enabling, after the base call, so Show goes through here
// instead of enabling the bodies itself.
void EnemyForm_VOIDSHRIEK_TYPE::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_VOIDSHRIEK_TYPE::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                                const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kFlyerMarkHitSound, 1.0f);
}

// Blast at the part first, then the script callback under the flyer's script name, then the hit
// sound.
void EnemyForm_VOIDSHRIEK_TYPE::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/,
                                                     const Contact& /*contact*/, const ShotHitInfo& /*shot*/) {
    SpawnBodyPartExplosion(part);
    RunAttackMarkDefeatedCallback(kFlyerScriptName, part);
    PlayNamedBodyHitSound();
}

// Offers every record, anchors included; a part for which no body is made is skipped.
void EnemyForm_VOIDSHRIEK_TYPE::CreateBodyPartCollisions() {
    for (const auto& [part, record] : FlyerTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

// Mounts the gun on the chosen side's gun anchor. It shares the form's sound port, which the
// destructor stops.
void EnemyForm_VOIDSHRIEK_TYPE::BindGun(bool right) {
    KaMatrix offset;
    KaMatrixIdentity(&offset);
    // In 16-bit angle units a full turn is 0x10000, so 0x8000 turns the gun half way round x.
    KaMatrixRotateXYZAng(&offset, &offset, 0x8000, 0, 0);
    auto* gun = new WeaponEnemyLightGunVoidShriek(
        this, right ? BODY_PART_TRIPLETS_RIGHT_GUN : BODY_PART_TRIPLETS_LEFT_GUN, offset);
    gun->m_SoundPort = m_SePort;
    gun->m_BurstInterval = GetScriptGlobalNumber(kFlyerFeignCoolDownKey);
    SetWeapon(gun);
}

// Expects both eye slots to be empty, since it overwrites ids and pointers without releasing them.
// Without effect data the slots stay as they are.
void EnemyForm_VOIDSHRIEK_TYPE::CreateEyeEffects() {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kFlyerEyeEffect);
    const float tailHideSpeed = GetTuningNumber("ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED");
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t i = 0; i < 2; ++i) {
        if (data == nullptr) continue;
        auto* eye = new EyeEffect(0, data, kFlyerEyeExtraSteps, tailHideSpeed);
        eye->Start();
        m_EyeMountId[i] = Mount(eye, kFlyerEyeParts[i], identity);
        // The mount table and this field each hold a reference; the creator's becomes the field's.
        m_EyeEffects[i] = eye;
    }
}

// Unbinding first empties the slots that CreateEyeEffects fills, so this can be called repeatedly.
void EnemyForm_VOIDSHRIEK_TYPE::BindEyeEffects(bool /*unused*/) {
    UnbindEyeEffects();
    CreateEyeEffects();
}

// Gives up both references to each eye, the mount's and the field's. Resetting each slot makes a
// second call harmless, as when the destructor follows an earlier unbind.
void EnemyForm_VOIDSHRIEK_TYPE::UnbindEyeEffects() {
    for (int32_t i = 0; i < 2; ++i) {
        if (m_EyeMountId[i] != -1) {
            Unmount(m_EyeMountId[i]);
            m_EyeMountId[i] = -1;
        }
        if (m_EyeEffects[i] != nullptr) {
            m_EyeEffects[i]->Release();
            m_EyeEffects[i] = nullptr;
        }
    }
}

// Touches only the eyes that exist now; eyes created by a later rebind do not take over this
// setting.
void EnemyForm_VOIDSHRIEK_TYPE::SetEyeEffectsVisible(int32_t visible) {
    for (EyeEffect* eye : m_EyeEffects)
        if (eye != nullptr) eye->m_Visible = visible;
}

// Draw reads the flag, and collision goes off with it, so an unseen flyer cannot be hit through
// its part bodies.
void EnemyForm_VOIDSHRIEK_TYPE::Hide() {
    m_Hidden = 1;
    SetEnableCollision(0);
}

void EnemyForm_VOIDSHRIEK_TYPE::Show() {
    m_Hidden = 0;
    SetEnableCollision(1);
}

// An index outside the saws gives -1, the same value the eye mounts use for nothing mounted.
int32_t EnemyForm_VOIDSHRIEK_TYPE::GetSawMountId(int32_t index) const {
    return IsSawIndex(index) ? m_SawMountId[index] : -1;
}

float EnemyForm_VOIDSHRIEK_TYPE::GetSawAngle(int32_t index) const {
    return IsSawIndex(index) ? m_SawAngle[index] : 0.0f;
}

// An index out of range and an empty slot both give null, so the caller needs a single test.
PlixEffect* EnemyForm_VOIDSHRIEK_TYPE::GetWaterEffect(int32_t k) const {
    return k >= 0 && k < kFlyerWaterEffectCount ? m_WaterEffects[k] : nullptr;
}
