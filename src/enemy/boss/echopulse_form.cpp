/*
 * Drives a robot boss whose body parts come from a table function, and adds the pulse effect of
 * one such boss. Main runs the state changes, then the motions, then the node matrices. The pulse
 * passes through three methods that share m_PulseActive: PlayPulseEffect builds the object and
 * starts it, UpdatePulseEffect advances it and turns the refraction on, and DrawPulseEffect draws
 * it after the body. EndPulse turns the refraction off again.
 */
#include "enemy/boss/echopulse_form.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "render/compositor/compositor_mgr.h"
#include "render/render_channel_services.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "sound/sound_mgr.h"

using namespace enemy;

namespace {

constexpr int32_t kNamedBossMarkHitSound = 0x80087;
constexpr int32_t kNamedBossFirstVoice = 0x40001;
// The voices are consecutive ids counted from the first, so ten of them cover 0x40001 to 0x4000A.
constexpr int32_t kNamedBossVoiceCount = 10;
constexpr int32_t kNamedBossBothPlayers = 2;
constexpr float kNamedBossAttackPoint[4] = {640.0f, 300.0f, 0.0f, 1.0f};
// Largest |damage| passed on; beyond it the parameter is refused.
constexpr double kNamedBossLargestDamage = 2147483647.0;

}  // namespace

EnemyForm_NamedBoss::EnemyForm_NamedBoss(Enemy* enemy, KaObject3D* model,
                                         const EnemyForm_Humanoid_BodyPart& (*table)(), float defeatVoiceVolume)
    : EnemyForm_Humanoid(enemy), m_Table(table), m_DefeatVoiceVolume(defeatVoiceVolume) {
    SetModel(model, 1);
}

// UpdateBehaviour comes before AdvanceMotions, so it judges the end of a motion by where the
// previous frame left it.
void EnemyForm_NamedBoss::Main() {
    UpdateBehaviour();
    AdvanceMotions();
    BlendMotions();
    UpdateNodeMatrices();
    AfterMotionUpdate();
}

// Transform-in lasts only until the next call, while transform-out waits for the motion to end.
void EnemyForm_NamedBoss::UpdateBehaviour() {
    const int32_t state = GetState();
    if (state == EFS_TRANSFORM_IN) {
        SetState(EFS_MOVING);
    } else if (state == EFS_TRANSFORM_OUT && IsMotionEnd()) {
        SetState(EFS_TRANSFORM_OUT_END);
    }
}

void EnemyForm_NamedBoss::TransformIn(int32_t /*pose*/) {
    SetVisible(1);
    SetState(EFS_TRANSFORM_IN);
}

// Hides the boss at once, although the state moves on to EFS_TRANSFORM_OUT_END only after the
// motion has ended.
void EnemyForm_NamedBoss::TransformOut(int32_t /*pose*/) {
    SetVisible(0);
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_NamedBoss::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(m_Table, out, bodyPart);
}

int32_t EnemyForm_NamedBoss::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(m_Table, bodyPart);
}

void EnemyForm_NamedBoss::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                              KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, m_Table(), bodyPart, entity, node, matrix);
}

// Takes the damage from the first script parameter, or 0 when there is none. The fraction is cut
// off toward zero, so 12.9 gives 12.
void EnemyForm_NamedBoss::Attack(int32_t kind) {
    int32_t damage = 0;
    if (GetScriptExParamNum() >= 1) {
        const double value = std::trunc(static_cast<double>(GetExParamNumber(1)));
        // Casting NaN, infinity or a value beyond int32_t is undefined, so such a parameter ends
        // the attack before any damage is passed on.
        if (!std::isfinite(value) || std::fabs(value) > kNamedBossLargestDamage) {
            VoPrintf("[Enemy]attack of type %d refused: EX_PARAM1 is not a usable damage\n", GetTypeId());
            return;
        }
        damage = static_cast<int32_t>(value);
    }
    PlayerMgr_DamagePlayer(kNamedBossBothPlayers, GetTypeId(), AttackDamageKind(kind), damage, 0, kNamedBossAttackPoint, 0, 1.0f);
}

void EnemyForm_NamedBoss::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                          const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kNamedBossMarkHitSound, 1.0f);
}

void EnemyForm_NamedBoss::OnAttackMarkDefeated(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                               const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kNamedBossFirstVoice + KaMathRandInt(kNamedBossVoiceCount), m_DefeatVoiceVolume);
}

void EnemyForm_NamedBoss::CreateBodyPartCollisions() {
    for (const auto& [part, record] : m_Table().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

EnemyForm* EnemyForm_ECHOPULSE_Create(Enemy* owner) {
    return new EnemyForm_ECHOPULSE(owner);
}

EnemyForm_ECHOPULSE::EnemyForm_ECHOPULSE(Enemy* enemy)
    : EnemyForm_NamedBoss(enemy, CreateEnemyModel(enemy, nullptr, kEchoPulseBank, kEchoPulseModel),
                          &EnemyForm_ECHOPULSE_BodyPart::Get, 1.0f) {}

// The object and the model were created in PlayPulseEffect and each hold a reference; the motion
// is a plain pointer from the data manager and gets no Release here.
EnemyForm_ECHOPULSE::~EnemyForm_ECHOPULSE() {
    if (m_PulseObject != nullptr) m_PulseObject->Release();
    if (m_PulseModel != nullptr) m_PulseModel->Release();
}

void EnemyForm_ECHOPULSE::Draw() {
    EnemyForm_NamedBoss::Draw();
    DrawPulseEffect();
}

void EnemyForm_ECHOPULSE::CallProc(int32_t proc) {
    if (proc == ENEMY_PROC_PLAY_ECHO_PULSE_EFFECT) PlayPulseEffect();
}

// Reads the flag before clearing it, so the refraction is switched off only when a pulse was
// running. A call without one leaves it alone.
void EnemyForm_ECHOPULSE::EndPulse() {
    const bool wasActive = m_PulseActive != 0;
    m_PulseActive = 0;
    if (m_PulseMotion != nullptr) m_PulseFrame = m_PulseMotion->GetStartFrame();
    if (wasActive) CompositorMgr_DisableTechnique(kRefractionTechnique);
}

// A second request while a pulse runs replaces its object and model and starts again from the
// first frame.
void EnemyForm_ECHOPULSE::PlayPulseEffect() {
    if (m_PulseObject != nullptr) m_PulseObject->Release();
    m_PulseObject = DataMgr_CreateObject3D(kEchoPulseBank, kEchoPulseEffectModel);
    m_PulseMotion = DataMgr_GetNodeMotion(kEchoPulseBank, kEchoPulseEffectMotion);
    if (m_PulseObject == nullptr || m_PulseMotion == nullptr || m_PulseObject->GetModel() == nullptr) {
        // The old pulse went with its object: it must not leave the refraction on.
        EndPulse();
        return;
    }
    if (m_PulseModel != nullptr) m_PulseModel->Release();
    // Built from the object's own model and the motion, then given back to the object, so that the
    // model posed in UpdatePulseEffect is the one drawn.
    m_PulseModel = new KaModel(m_PulseObject->GetModel(), m_PulseMotion);
    m_PulseObject->SetModel(m_PulseModel);
    m_PulseActive = 1;
    m_PulseFrame = m_PulseMotion->GetStartFrame();
}

void EnemyForm_ECHOPULSE::UpdatePulseEffect() {
    if (m_PulseActive == 0 || m_PulseObject == nullptr || m_PulseMotion == nullptr || m_PulseModel == nullptr) return;
    m_PulseFrame += FrameTimer_GetDeltaGS();
    m_PulseModel->ApplyMotion(m_PulseMotion, m_PulseFrame);
    // Must come before the end test, so that on the last frame the disable in EndPulse has the
    // final word. With a motion from 0 to 30 and a delta of 1, the thirtieth call ends the pulse.
    CompositorMgr_EnableTechnique(kRefractionTechnique);
    if (m_PulseFrame >= m_PulseMotion->GetEndFrame()) EndPulse();
}

void EnemyForm_ECHOPULSE::DrawPulseEffect() {
    if (m_PulseActive == 0 || m_PulseObject == nullptr) return;
    // Remembers the current channel so that later draws go where they did before; with a negative
    // index there is none to restore.
    const int32_t previous = RenderChannel_GetCurrentIndex();
    if (RenderChannel_Select(kEchoPulseEffectChannel) == nullptr) return;
    m_PulseObject->Draw();
    if (previous >= 0) RenderChannel_Select(previous);
}
