/*
 * Ties the boss's model, weapon, collision bodies, gauge and attack phases together into one enemy
 * form. Main drives it each frame: it enters requested phases, and a phase in turn decides which
 * cannon side is in use, whether the ground emitter runs, whether the model is drawn and which
 * desert effects start. Hits on attack marks come in from outside and lead to sounds, camera shake
 * and hurt motions, with a lock that keeps hurt motions from piling up. The cannon set holds no
 * open flags itself but writes them into the form, so the two depend on each other.
 */
#include "enemy/boss/sand_tyrannus_form.h"

#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <limits>

#include "app/frame_timer.h"
#include "enemy/boss/sand_tyrannus_ground_effect.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "render/light/shadow_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

EnemyForm_SANDTYRANNUS* g_SandTyrannusForm = nullptr;

namespace {

constexpr int32_t kSandTyrannusExplodeSound = 0x30000;
constexpr int32_t kSandTyrannusMarkHitSound = 0x80087;
constexpr int32_t kSandTyrannusGaugeShown = 0;
constexpr int32_t kSandTyrannusGaugeHidden = 1;
constexpr int32_t kSandTyrannusShakeParameter = 512;
constexpr int32_t kSandTyrannusShakeKind = 6;
// Compared with m_PhaseState; 3 is the value of PS_PINCER in SandTyrannusPhaseState.
constexpr int32_t kSandTyrannusHalfShakeState = 3;
constexpr int32_t kSandTyrannusCannonHitEffect = 256;
constexpr int32_t kSandTyrannusNearSparks[2] = {222, 223};
constexpr int32_t kSandTyrannusMiddleSparks[2] = {220, 221};
constexpr int32_t kSandTyrannusFarSparks[2] = {218, 219};
constexpr int32_t kSandTyrannusGroundNode = 2;
// Part numbers in this range carry a node number directly: 0x10000 plus the node.
constexpr int32_t kSandTyrannusRawFirst = 0x10000;
constexpr int32_t kSandTyrannusRawLast = 0x1FFFF;
constexpr int32_t kSandTyrannusDesertEffect = 331;

const EnemyForm_Humanoid_BodyPart& SandTyrannusTable() {
    return EnemyForm_SandTyrannus_BodyPart::Get();
}

bool SandTyrannusIsIn(int32_t value, std::initializer_list<int32_t> list) {
    for (int32_t v : list)
        if (v == value) return true;
    return false;
}

// The phases that keep the ground emitter running.
bool SandTyrannusGroundPhase(int32_t phase) {
    // These are SandTyrannusAttackPhase values: 3 is the normal walk, 4 to 6 and 25 to 27 the
    // ready and attack phases of the two tail fights, 12 and 14 the side phases, 18 and 22 the
    // pincer attacks. Inserting an enumerator before any of them shifts its meaning, so this list
    // has to change with the enum.
    return SandTyrannusIsIn(phase, {3, 4, 5, 6, 12, 14, 18, 22, 25, 26, 27});
}

uint32_t SandTyrannusGaugeValue(float hp) {
    // Written as a negation so that NaN gives 0 as well, along with zero and negative points.
    if (!(hp > 0.0f)) return 0u;
    if (hp >= 4294967295.0f) return std::numeric_limits<uint32_t>::max();
    // Rounds to nearest: 2.5 shows as 3, and 0.4 shows as 0 although the enemy still has points
    // left.
    return static_cast<uint32_t>(std::lround(static_cast<double>(hp)));
}

}  // namespace

EnemyForm* EnemyForm_SANDTYRANNUS_Create(Enemy* owner) {
    return new EnemyForm_SANDTYRANNUS(owner);
}

EnemyForm_SANDTYRANNUS::EnemyForm_SANDTYRANNUS(Enemy* enemy)
    : EnemyForm_Humanoid(enemy),
      m_CameraTrace(std::make_unique<SandTyrannusCameraTrace>()),
      m_Phases("SandTyrannus", kSandTyrannusPhaseCount) {
    SetModel(CreateEnemyFormModel(this, kSandTyrannusBank, 0), 1);
    m_CameraTrace->owner = this;
    // An identity rotation leaves a mount unturned; a quaternion of four zeros would not be a
    // rotation at all.
    for (D3DXQUATERNION& aim : m_CannonAim) aim = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    g_SandTyrannusForm = this;
}

EnemyForm_SANDTYRANNUS::~EnemyForm_SANDTYRANNUS() {
    // Cleared only if it still points here, so destroying an older form does not wipe out the
    // pointer to a newer one.
    if (g_SandTyrannusForm == this) g_SandTyrannusForm = nullptr;
    m_CameraTrace.reset();
    // The pieces hang under the scene root, so they do not go away with the form's node and have
    // to be taken out one by one. Those that already finished falling are null.
    for (SandTyrannusDropPattern& pattern : m_DropPatterns) {
        if (pattern.entity == nullptr) continue;
        pattern.entity->RemoveFromScene();
        pattern.entity->Release();
        pattern.entity = nullptr;
    }
    DestroyHpGauge();
}

void EnemyForm_SANDTYRANNUS::Initialize() {
    EnemyForm_Humanoid::Initialize();
    for (int32_t& counter : m_FootCounters) counter = 0;
}

void EnemyForm_SANDTYRANNUS::CreateParts() {
    // The form goes in twice: as the humanoid that carries the cannons and as the owner of their
    // open flags.
    auto* set = new CannonSet_SandTyrannus(this, this);
    KaMatrix identity, left, right;
    KaMatrixIdentity(&identity);
    // Angles here have 65536 units to a full turn, so 16384 is 90 degrees; left and right cannons
    // are turned in opposite directions.
    KaMatrixRotateYAng(&left, &identity, 16384);
    KaMatrixRotateYAng(&right, &identity, -16384);
    for (const SandTyrannusCannonSlot& slot : kSandTyrannusCannonSlots)
        set->AddCannon(slot.barrelPart, slot.side == kSandTyrannusLeftSide ? left : right);
    m_CannonSet = set;
    SetWeapon(set);

    // The weapon above is set up in any case; only the ground effect needs a node.
    if (GetNode() == nullptr) return;
    auto* binder = new EntityNodeBinder(this, kSandTyrannusGroundNode, KaVector{0.0f, -6.0f, 12.0f, 1.0f},
                                        SceneNodeRotation{});
    auto* generator = new GroundEffectGenerator_SandTyrannus(this);
    generator->SetKindData(1, DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusGroundEffect));
    // The generator asks the form through these two delegates, so phase changes reach it without
    // the form having to switch it on or off.
    generator->m_ShouldEmit = K::UTILITY::Delegate0<bool>(this, &EnemyForm_SANDTYRANNUS::IsGroundEffectPhase);
    generator->m_Kind = K::UTILITY::Delegate0<int32_t>(this, &EnemyForm_SANDTYRANNUS::GetGroundEffectKind);
    binder->Attach(generator);
    // Attaching is what keeps the generator alive after this, so the release must not come
    // earlier.
    generator->Release();
    binder->Release();
    m_Generator = generator;
}

bool EnemyForm_SANDTYRANNUS::IsGroundEffectPhase() {
    return SandTyrannusGroundPhase(GetAttackPhase());
}

void EnemyForm_SANDTYRANNUS::CreateBodyPartCollisions() {
    // Parts for which no body could be made are left out rather than stored as null.
    for (const auto& [part, record] : SandTyrannusTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

void EnemyForm_SANDTYRANNUS::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_SANDTYRANNUS::TransformOut(int32_t /*pose*/) {
    // The form has no transform-out motion: it goes straight to the end state, whatever pose is
    // asked for.
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_SANDTYRANNUS::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&SandTyrannusTable, out, bodyPart);
}

int32_t EnemyForm_SANDTYRANNUS::GetBodyPartNode(int32_t bodyPart) {
    // A raw number skips the table: 0x10005 gives node 5.
    if (bodyPart >= kSandTyrannusRawFirst && bodyPart <= kSandTyrannusRawLast) return bodyPart - kSandTyrannusRawFirst;
    return SoldierBodyPartNode(&SandTyrannusTable, bodyPart);
}

void EnemyForm_SANDTYRANNUS::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                 KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, SandTyrannusTable(), bodyPart, entity, node, matrix);
    // Replaces the node the helper filled in, so that raw part numbers resolve in the same way as
    // everywhere else in the form.
    if (node != nullptr) *node = GetBodyPartNode(bodyPart);
}

void EnemyForm_SANDTYRANNUS::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kSandTyrannusExplodeSound, 1.0f);
}

void EnemyForm_SANDTYRANNUS::Main() {
    // Phase 0 is AP_UNDEFINED: while the form is in it, neither the ground probe nor the falling
    // pieces advance.
    if (m_CameraTrace != nullptr && GetAttackPhase() != 0) {
        UpdateGroundProbe();
        UpdateDropPatterns();
    }
    EnemyForm_Humanoid::Main();
    // Comes before the foot dust and the cannon aim, so both run with this frame's phase already
    // entered.
    UpdateAttackPhase();
    UpdateFootDust();
    UpdateCannonAim();
    if (m_HpGauge != nullptr && GetEnemy() != nullptr) m_HpGauge->SetHp(SandTyrannusGaugeValue(GetEnemy()->GetHitPoints()));
    // May end slightly below zero, which is why the lock is tested with > 0 and not against 0.
    if (m_HurtLock > 0.0f) m_HurtLock -= FrameTimer_GetDeltaNOGS();
}

void EnemyForm_SANDTYRANNUS::PreDraw() {
    // The invisible phase skips just the three drawing steps; Main keeps updating the form, so
    // phases can still change.
    if (GetAttackPhase() == AP_INVISIBLE) return;
    EnemyForm_Humanoid::PreDraw();
}

void EnemyForm_SANDTYRANNUS::Draw() {
    if (GetAttackPhase() == AP_INVISIBLE) return;
    EnemyForm_Humanoid::Draw();
}

void EnemyForm_SANDTYRANNUS::PostDraw() {
    if (GetAttackPhase() == AP_INVISIBLE) return;
    EnemyForm_Humanoid::PostDraw();
}

// Returns the identity when there is no form node, so callers can multiply by the result without a
// check.
KaMatrix EnemyForm_SANDTYRANNUS::BossNodeWorld() const {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (const SceneNode* node = GetFormNode()) world = node->GetWorldMatrix();
    return world;
}

KaMatrix EnemyForm_SANDTYRANNUS::BossNodeLocal() const {
    KaMatrix local;
    KaMatrixIdentity(&local);
    if (SceneNode* node = GetFormNode()) local = node->GetLocalMatrix();
    return local;
}

void EnemyForm_SANDTYRANNUS::SetBossNodeLocal(const KaMatrix& local) {
    if (SceneNode* node = GetFormNode()) node->SetLocalMatrix(local);
}

void EnemyForm_SANDTYRANNUS::SetCannonOpen(int32_t index, int32_t open) {
    // The index is a slot of kSandTyrannusCannonSlots, 0 to 5; any other is ignored.
    if (index >= 0 && index < kSandTyrannusCannonCount) m_CannonOpen[index] = open;
}

// Only fills the slot of one phase. What the phase plays is taken up when it is entered, so set
// the slots before requesting it.
void EnemyForm_SANDTYRANNUS::SetAttackPhaseMotionInfo(int32_t phase, bool interruptible, int32_t bank, int32_t motion,
                                                      bool loop, float startFrame, float speed) {
    enemy::AttackPhaseSlot slot;
    slot.interrupt = interruptible;
    slot.bank = bank;
    slot.index = motion;
    slot.loop = loop;
    slot.startFrame = startFrame;
    slot.speed = speed;
    m_Phases.SetMotionInfo(phase, slot);
}

void EnemyForm_SANDTYRANNUS::SetMotionBlendInfo(int32_t key, int32_t bank, int32_t motion, float fadeIn,
                                                float fadeOut) {
    SandTyrannusHurtMotion record;
    record.key = key;
    // The motion is looked up once here. It may be null, and PlayHurtMotion then does nothing for
    // the part.
    record.motion = DataMgr_GetNodeMotion(bank, motion);
    record.fadeIn = fadeIn;
    record.fadeOut = fadeOut;
    // Records are searched from the front, so a second one with the same key has no effect.
    m_HurtMotions.push_back(record);
}

void EnemyForm_SANDTYRANNUS::CreateHpGauge() {
    // A second call keeps the existing gauge. Without a form node there is nothing to hang it on,
    // and none is made.
    if (m_HpGauge != nullptr || GetFormNode() == nullptr) return;
    const float maxHp = GetEnemy() != nullptr ? GetEnemy()->GetMaxHitPoints() : 0.0f;
    // Starts full, with the maximum as both values; Main brings it to the real points from the
    // next frame on.
    m_HpGauge = NewUIHPGauge(maxHp, maxHp);
    if (m_HpGauge == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(GetFormNode(), identity);
    node->Attach(m_HpGauge);
    node->Release();
}

void EnemyForm_SANDTYRANNUS::DestroyHpGauge() {
    if (m_HpGauge == nullptr) return;
    UIHPGauge* gauge = m_HpGauge;
    // The member is cleared first, so a second call, such as the one from the destructor, finds
    // nothing to do.
    m_HpGauge = nullptr;
    gauge->RemoveFromScene();
    gauge->Release();
}

void EnemyForm_SANDTYRANNUS::ShowHpGauge() {
    if (m_HpGauge != nullptr) m_HpGauge->SetState(kSandTyrannusGaugeShown);
}

void EnemyForm_SANDTYRANNUS::HideHpGauge() {
    if (m_HpGauge != nullptr) m_HpGauge->SetState(kSandTyrannusGaugeHidden);
}

int32_t SandTyrannusTurnAngle(int32_t degrees) {
    // Multiplies in 64 bits, so large angles do not overflow. The division cuts off the fraction:
    // 1 degree gives 182 units.
    const int64_t units = static_cast<int64_t>(degrees) * 65536 / 360;
    // Keeps the low 16 bits and reads them as signed: 90 gives 16384, 270 gives -16384, 180 gives
    // -32768, and 450 wraps round to 16384 again.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(units) & 0xFFFFu));
}

// Turns from the current local matrix, so repeated calls add up.
void EnemyForm_SANDTYRANNUS::Turn(int32_t degrees) {
    const KaMatrix local = BossNodeLocal();
    KaMatrix turned;
    KaMatrixRotateYAng(&turned, &local, SandTyrannusTurnAngle(degrees));
    SetBossNodeLocal(turned);
}

void EnemyForm_SANDTYRANNUS::UpdateAttackPhase() {
    if (m_Phases.FollowLink(this)) ShadowMgr_SetOrthoProjection(96.0f, 48.0f, 0);
    ChangeAttackPhase(m_Phases.GetRequest());
    if (m_CannonSet != nullptr) {
        // The names cross over: AP_SIDE_RIGHT uses the left cannons and AP_SIDE_LEFT the right
        // ones. Other phases leave the last side in place.
        if (GetAttackPhase() == AP_SIDE_RIGHT) m_CannonSet->SetSide(kSandTyrannusLeftSide);
        if (GetAttackPhase() == AP_SIDE_LEFT) m_CannonSet->SetSide(kSandTyrannusRightSide);
    }
}

void EnemyForm_SANDTYRANNUS::ChangeAttackPhase(int32_t phase) {
    // The request is passed in on every frame; the effects run only when TryEnter reports that the
    // phase was really entered, so they start once per entry.
    if (m_Phases.TryEnter(this, phase)) RunPhaseEnterEffects(phase);
}

// Resets the boss when the phase becomes undefined and starts the ground effects of the four
// desert phases. Other phases return at once.
void EnemyForm_SANDTYRANNUS::RunPhaseEnterEffects(int32_t phase) {
    struct Emitter {
        KaVector at;
        float delay;
    };
    std::vector<Emitter> emitters;
    switch (phase) {
        case AP_UNDEFINED: {
            KaMatrix identity;
            KaMatrixIdentity(&identity);
            // Drops any turns made with Turn, so the next sequence starts from a straight node.
            SetBossNodeLocal(identity);
            if (GetEnemy() != nullptr && GetEnemy()->GetPlaceholder() != nullptr)
                GetEnemy()->GetPlaceholder()->StopAllMotions();
            return;
        }
        case AP_DESERT_IN1:
            emitters.push_back({KaVector{0, 0, 0, 1}, 35.0f});
            break;
        case AP_DESERT_OUT1:
        case AP_DESERT_OUT2:
            emitters.push_back({KaVector{0, 0, 0, 1}, 0.0f});
            break;
        case AP_DESERT_IN2:
            // Two places with their own delays: the one at z 25 starts first, after 25, and the
            // one at z 35 and 10 lower follows after 65.
            emitters.push_back({KaVector{0, -10, 35, 1}, 65.0f});
            emitters.push_back({KaVector{0, 0, 25, 1}, 25.0f});
            break;
        default:
            return;
    }
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr || GetEnemy() == nullptr) return;
    KaMatrix world;
    GetEnemy()->GetWorldMatrix(&world);
    for (const Emitter& e : emitters) {
        KaMatrix placed;
        // The offset is applied to the enemy's matrix at the moment of entry and the node hangs
        // under the root, so a delayed emitter starts where the boss was, even if it has moved on.
        KaMatrixTranslate(&placed, &world, &e.at);
        auto* node = new SceneNode(root, placed);
        PlixEmitter_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusDesertEffect), 300.0f,
                           node, kPlixDefaultLayer, KaVector{1, 1, 1, 1}, e.delay);
        node->Release();
    }
}

// Type 1 gets a single effect and type 0 a pair of sparks chosen by camera distance. Other types
// do nothing, and each path releases the node it created.
void EnemyForm_SANDTYRANNUS::SpawnHitEffect(int32_t type, const Contact& contact) {
    if (type != 0 && type != 1) return;
    SceneNode* node = NewHitContactNode(contact, type == 0);
    if (node == nullptr) return;
    if (type == 1) {
        CreateCommonEffect(kSandTyrannusCannonHitEffect, node, 0.0f);
        node->Release();
        return;
    }
    const float d = DistanceFromCamera(contact.point.x, contact.point.y, contact.point.z);
    const int32_t* pair = kSandTyrannusFarSparks;
    // Tested from near to far. With middle 100 and big 200, a hit at 50 takes 222 and 223, one at
    // 150 takes 220 and 221, and one at 250 keeps 218 and 219. The middle pair needs the big
    // distance to be the larger value.
    if (GetTuningNumber("SANDTYRANNUS_HIT_SPARK_MIDDLE_DISTANCE") > d) {
        pair = kSandTyrannusNearSparks;
    } else if (GetTuningNumber("SANDTYRANNUS_HIT_SPARK_BIG_DISTANCE") > d) {
        pair = kSandTyrannusMiddleSparks;
    }
    for (int32_t i = 0; i < 2; ++i)
        if (PlixEffect* effect = CreateCommonEffect(pair[i], node, 0.0f)) effect->m_TimeScaler = SpeederNOGS::GetInstance();
    StartTimer(node, 0.0f);
    node->Release();
}

void EnemyForm_SANDTYRANNUS::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                             const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kSandTyrannusMarkHitSound, 1.0f);
}

void EnemyForm_SANDTYRANNUS::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                                  const ShotHitInfo& /*shot*/) {
    // The shake and the explosion come with every defeated mark, while the hurt motion may be
    // dropped if an earlier one still holds the lock.
    SpawnBodyPartExplosion(part);
    ShakeCamera();
    PlayHurtMotion(part);
}

void EnemyForm_SANDTYRANNUS::ShakeCamera() {
    // Only the amplitude is divided; frequency, attenuation and length stay the same in that phase
    // state.
    const float k = m_PhaseState == kSandTyrannusHalfShakeState ? 2.0f : 1.0f;
    const KaVector shake{GetTuningNumber("SANDTYRANNUS_CAM_SHAKE_FREQUENCY"),
                         GetTuningNumber("SANDTYRANNUS_CAM_SHAKE_AMPLITUDE") / k,
                         GetTuningNumber("SANDTYRANNUS_CAM_SHAKE_ATTENUATION"), 1.0f};
    CamCtrlMgr_SetShake(&shake, GetTuningNumber("SANDTYRANNUS_CAM_SHAKE_FRAME"), kSandTyrannusShakeParameter,
                        kSandTyrannusShakeKind, 0.0f);
}

void EnemyForm_SANDTYRANNUS::PlayHurtMotion(int32_t part) {
    const SandTyrannusHurtMotion* record = nullptr;
    for (const SandTyrannusHurtMotion& candidate : m_HurtMotions) {
        if (candidate.key == part) {
            record = &candidate;
            break;
        }
    }
    // While an earlier hurt motion holds the lock a new one is dropped, not queued.
    if (record == nullptr || m_HurtLock > 0.0f || record->motion == nullptr) return;
    MotionSlot slot(record->motion, 0);
    // Starts with no influence and lets the fade-in bring it up, so the pose does not jump.
    slot.weight = 0.0f;
    slot.timeSource = SpeederGS::Instance();
    slot.fadeIn = record->fadeIn;
    slot.fadeOut = record->fadeOut;
    // Limits the overlay to the bones that belong to the part, so the rest of the body goes on
    // with its phase motion.
    slot.allChannelsFilter = SandTyrannusHurtFilter(part);
    PlayOverlayMotion(slot);
    const float end = slot.EndFrame();
    const bool armOnly = part == 230 || (part >= 253 && part <= 256);
    // With an end frame of 40 and fades of 10 each, the lock is 60. For part 230 and parts 253 to
    // 256 it is 40, so the next hurt motion can start sooner. Parts 231 to 237 share the arm
    // filter but get the full lock.
    m_HurtLock = armOnly ? end : end + record->fadeIn + record->fadeOut;
}
