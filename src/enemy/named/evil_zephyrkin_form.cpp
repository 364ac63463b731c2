/*
 * Runs the boss form, which wears two looks at once: its own model and a decoy model hung under
 * the same node. Main sets both alphas through BlendLooks before the base class update, and the
 * motion overrides pass their calls to both looks so that the poses agree when the alphas swap.
 * Hits on attack marks lead to sounds, camera shake, explosions and a script callback. The
 * constructor publishes the form in g_EvilZephyrkinForm, and the destructor releases the decoy
 * look and the gauge.
 */
#include "enemy/named/evil_zephyrkin_form.h"

#include <algorithm>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/named/evil_valorin_form.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/weapon/weapon_light_gun_evil_zephyrkin.h"
#include "game/data_mgr.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"

using namespace enemy;

EnemyForm_EVILZEPHYRKIN* g_EvilZephyrkinForm = nullptr;

namespace {

constexpr int32_t kEvilZephyrkinTextureSet = 28;
constexpr int32_t kEvilZephyrkinGunPart = 18;
constexpr int32_t kEvilZephyrkinLauncherNode = 0x10003;
constexpr int32_t kEvilZephyrkinMarkHitSound = 0x80087;
constexpr int32_t kEvilZephyrkinDieBoomSound = 0x30000;
// The remaining flash frames are taken modulo 10, and remainders from 5 to 9 show the decoy look.
constexpr int32_t kEvilZephyrkinBlinkPeriod = 10;
constexpr int32_t kEvilZephyrkinBlinkHalf = 5;
constexpr const char* kEvilZephyrkinShakePrefix = "EVILZEPHYRKIN";
constexpr const char* kEvilZephyrkinWaveKey = "ENEMY_EVILZEPHYRKIN_HIT_BY_ENERGY_WAVE_PERCENT";

const EnemyForm_Humanoid_BodyPart& EvilZephyrkinTable() {
    return EnemyForm_EVILZEPHYRKIN_BodyPart::Get();
}

}  // namespace

EnemyForm* EnemyForm_EVILZEPHYRKIN_Create(Enemy* owner) {
    return new EnemyForm_EVILZEPHYRKIN(owner);
}

EnemyForm_EVILZEPHYRKIN::EnemyForm_EVILZEPHYRKIN(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kEvilZephyrkinBank, kEvilZephyrkinModel), 1);
    g_EvilZephyrkinForm = this;
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    SetAlpha(1.0f);
    // If the model cannot be created, m_DecoyLook stays null and the boss goes on with one look,
    // which is why later uses test the pointer.
    if (KaObject3D* look = DataMgr_CreateObject3D(kEvilZephyrkinBank, kEvilZephyrkinDecoyModel)) {
        m_DecoyLook = CreateEntityObj(look, 1);
        // Starts invisible; BlendLooks gives it an alpha above 0 only during a flash or a fade.
        m_DecoyLook->SetAlpha(0.0f);
        if (SceneNode* formNode = GetFormNode()) {
            KaMatrix identity;
            KaMatrixIdentity(&identity);
            // The identity matrix puts the decoy look exactly on the form's node, so it moves
            // along with the boss. The local node reference is dropped after the attach, while the
            // one to the look is kept until the destructor.
            auto* node = new SceneNode(formNode, identity);
            node->Attach(m_DecoyLook);
            node->Release();
        }
    }
    DPTex_Apply(this, kEvilZephyrkinTextureSet);
}

EnemyForm_EVILZEPHYRKIN::~EnemyForm_EVILZEPHYRKIN() {
    if (m_DecoyLook != nullptr) {
        // Detached first, then the reference held since the constructor is given up.
        m_DecoyLook->RemoveFromScene();
        m_DecoyLook->Release();
        m_DecoyLook = nullptr;
    }
    DestroyHpGauge();
    g_EvilZephyrkinForm = nullptr;
}

void EnemyForm_EVILZEPHYRKIN::CreateParts() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    SetWeapon(new WeaponEnemyLightGunEvilZephyrkin(this, kEvilZephyrkinGunPart, identity));
}

void EnemyForm_EVILZEPHYRKIN::CreateBodyPartCollisions() {
    // A part for which no body is made is skipped, so GetPartBodies may hold fewer parts than the
    // table.
    for (const auto& [part, record] : EvilZephyrkinTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

void EnemyForm_EVILZEPHYRKIN::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // Follows the base class call so that it has the last word on the masks. Show passes through
    // here as well.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_EVILZEPHYRKIN::Main() {
    BlendLooks();
    EnemyForm_Humanoid::Main();
    // Synced last, so the gauge reads the enemy after this frame's update.
    m_HpGauge.Sync(GetEnemy());
}

// The flash goes before the fade: while flash frames remain the fade timer stands still, and a
// fade set at the same time starts once the flash is over.
void EnemyForm_EVILZEPHYRKIN::BlendLooks() {
    const float delta = FrameTimer_GetDeltaNOGS();
    float mainAlpha = 1.0f;
    float decoyAlpha = 0.0f;
    if (m_FlashFrames > 0.0f) {
        m_FlashFrames -= delta;
        // Counting down from 30 with a delta of 1, frames 29 to 25 give remainders 9 to 5 and show
        // the decoy look, then 24 to 20 show the boss. That makes three blinks, and the last
        // frames, with any overshoot below 0, show the boss.
        const int32_t n = static_cast<int32_t>(m_FlashFrames);
        if (n % kEvilZephyrkinBlinkPeriod >= kEvilZephyrkinBlinkHalf) {
            mainAlpha = 0.0f;
            decoyAlpha = kEvilZephyrkinFlashDecoyAlpha;
        }
    } else if (m_FadeFrames > 0.0f) {
        m_FadeFrames -= delta;
        // Fades from the decoy look back to the boss: at 60 frames the decoy's alpha is 1, at 30
        // both are 0.5, and the clamp holds it at 0 when the last step overshoots.
        decoyAlpha = std::clamp(m_FadeFrames / kEvilZephyrkinFadeFrames, 0.0f, 1.0f);
        mainAlpha = 1.0f - decoyAlpha;
    } else {
        // Both timers are spent here, so what the last step left below 0 is cleared.
        m_FlashFrames = 0.0f;
        m_FadeFrames = 0.0f;
    }
    SetAlpha(mainAlpha);
    if (m_DecoyLook != nullptr) m_DecoyLook->SetAlpha(decoyAlpha);
}

void EnemyForm_EVILZEPHYRKIN::Draw() {
    // Hiding skips only the drawing; Main goes on, so the blend timers and the gauge still
    // advance.
    if (!m_Hidden) EnemyForm_Humanoid::Draw();
}

void EnemyForm_EVILZEPHYRKIN::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_EVILZEPHYRKIN::SetMotion(KaMotion* motion, int32_t blendFrames) {
    EnemyForm_Humanoid::SetMotion(motion, blendFrames);
    // The blend length goes to the base class only; the decoy look gets just the motion.
    if (m_DecoyLook != nullptr) m_DecoyLook->PlayMotion(motion);
}

void EnemyForm_EVILZEPHYRKIN::ResetMotion() {
    EnemyForm_Humanoid::ResetMotion();
    if (m_DecoyLook != nullptr) m_DecoyLook->StopAllMotions();
}

void EnemyForm_EVILZEPHYRKIN::SetMotionFrame(float frame) {
    EnemyForm_Humanoid::SetMotionFrame(frame);
    if (m_DecoyLook != nullptr) m_DecoyLook->SetSlotFrame(0, frame);
}

void EnemyForm_EVILZEPHYRKIN::SetMotionSpeed(float speed) {
    EnemyForm_Humanoid::SetMotionSpeed(speed);
    if (m_DecoyLook != nullptr) m_DecoyLook->SetSlotSpeed(0, speed);
}

void EnemyForm_EVILZEPHYRKIN::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    // The helper takes the getter's address, hence the wrapper function around the table.
    SoldierBodyPartOffsetMatrix(&EvilZephyrkinTable, out, bodyPart);
}

int32_t EnemyForm_EVILZEPHYRKIN::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&EvilZephyrkinTable, bodyPart);
}

void EnemyForm_EVILZEPHYRKIN::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                  KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, EvilZephyrkinTable(), bodyPart, entity, node, matrix);
}

void EnemyForm_EVILZEPHYRKIN::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kEvilZephyrkinDieBoomSound, 1.0f);
    // The boom is heard either way, but the explosion appears only after a wave reaction other
    // than 0.
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

void EnemyForm_EVILZEPHYRKIN::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ,
                                                 int32_t kind, float /*damage*/, float energy, int32_t waveId,
                                                 int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kEvilZephyrkinWaveKey, direction, kind, energy, waveId, reaction);
}

void EnemyForm_EVILZEPHYRKIN::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                              const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kEvilZephyrkinMarkHitSound, 1.0f);
}

void EnemyForm_EVILZEPHYRKIN::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/,
                                                   const Contact& /*contact*/, const ShotHitInfo& /*shot*/) {
    // Shake and explosion come before the callback, so whatever the script does in answer happens
    // after the effects at the part have started.
    ShakeCameraAtPart(part);
    SpawnBodyPartExplosion(part);
    RunAttackMarkDefeatedCallback(kEvilZephyrkinScriptName, part);
    PlayNamedBodyHitSound();
}

void EnemyForm_EVILZEPHYRKIN::ShakeCameraAtPart(int32_t part) {
    NamedShakeCameraAtPart(this, part, kEvilZephyrkinShakePrefix, NamedShakeRule::HalfWhenNear);
}

void EnemyForm_EVILZEPHYRKIN::BindMissileLauncher() {
    KaObject3D* model = DataMgr_CreateObject3D(kEvilZephyrkinBank, kEvilZephyrkinLauncherModel);
    // Without a model the mount handle is left as it was.
    if (model == nullptr) return;
    EntityObj* launcher = CreateEntityObj(model, 1);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The handle is kept because UnbindMissileLauncher needs it; the local reference to the
    // launcher is dropped once it is mounted.
    m_LauncherMount = Mount(launcher, kEvilZephyrkinLauncherNode, identity);
    launcher->Release();
}

void EnemyForm_EVILZEPHYRKIN::UnbindMissileLauncher() {
    // A negative handle means nothing is mounted, so unbinding twice, or before any bind, does
    // nothing.
    if (m_LauncherMount < 0) return;
    Unmount(m_LauncherMount);
    m_LauncherMount = -1;
}

// Drawing and collision are switched together here and in Show, so an unseen boss cannot be hit
// through its part bodies.
void EnemyForm_EVILZEPHYRKIN::Hide() {
    m_Hidden = true;
    SetEnableCollision(0);
}

void EnemyForm_EVILZEPHYRKIN::Show() {
    m_Hidden = false;
    SetEnableCollision(1);
}
