/*
 * Runs the tank form of the final boss. The constructor builds the model and its tracks,
 * CreateParts adds eyes, weapons and ground effects, and Main then drives shake, phases, cannon
 * aim, lean and the boss gauge in a fixed order, because these steps share the model's node
 * matrices. The phase machine calls EnterPhase on a change, and its current phase also decides
 * whether the form is drawn. Shots feed the shake module, and downed marks cause explosions and
 * hurt motions. Scripts steer the form through AddPath and CallProc, which move the enemy's
 * placeholder rather than the form itself.
 */
#include "enemy/boss/tyrantor_form.h"

#include <cmath>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "enemy/boss/tyrantor_boss_gauge.h"
#include "enemy/boss/tyrantor_ground_effects.h"
#include "enemy/boss/tyrantor_weapons.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/eye_effect.h"
#include "enemy/named/named_robot_kit.h"
#include "ui/hud/ui_hp_gauge.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_for_auto_test.h"
#include "physics/rigid_body.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

EnemyForm_TYRANTOR* g_TyrantorForm = nullptr;
bool g_TyrantorObjectBroken = false;
int32_t g_TyrantorCameraTargetNode = 5;

namespace {

constexpr int32_t kTyrantorExplodeSound = 0x30000;
constexpr int32_t kTyrantorMarkHitSound = 0x80087;
constexpr float kTyrantorDegreesToRadians = 0.017453292f;
constexpr int32_t kTankFormHalfTurn = 0x8000;
constexpr int32_t kTyrantorEyeEffect = 277;

// Model and motion are indices in the Tyrantor bank; node is the tank node that carries the track.
// Flipped mounts get a half turn about X.
struct TankCaterpillarMount {
    int32_t model;
    int32_t motion;
    int32_t node;
    bool flipped;
};
// Left front, left back, right front, right back.
constexpr TankCaterpillarMount kTankCaterpillars[4] = {{4, 33, 25, false}, {3, 32, 28, false}, {6, 35, 33, true}, {5, 34, 36, true}};

const EnemyForm_Humanoid_BodyPart& TankFormTable() {
    return EnemyForm_TYRANTOR_BodyPart::Get();
}

}  // namespace

int32_t TyrantorExParamInt(int32_t n) {
    const double value = GetExParamNumber(n);
    // The cast drops the fraction, so the limits are exclusive and one step wide of the int32
    // range: -2147483648.5 still becomes -2147483648. Beyond them, or for NaN, the cast would be
    // undefined.
    if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) {
        VoPrintWarning("Tyrantor: EX_PARAM%d is not an integer in range; read as -1\n", n);
        return -1;
    }
    return static_cast<int32_t>(value);
}

EnemyForm* EnemyForm_TYRANTOR_Create(Enemy* owner) {
    return new EnemyForm_TYRANTOR(owner);
}

EnemyForm_TYRANTOR::EnemyForm_TYRANTOR(Enemy* enemy)
    : EnemyForm_Humanoid(enemy), m_Phases("Tyrantor", kTyrantorPhaseCount) {
    SetModel(CreateEnemyFormModel(this, kTyrantorBank, kTyrantorTankModel), 1);
    g_TyrantorForm = this;
    g_TyrantorObjectBroken = true;
    m_EngineEffects.reserve(8);
    m_Phases.SetEnterAction([this](int32_t phase) { EnterPhase(phase); });
    for (int32_t i = 0; i < 4; ++i) {
        const TankCaterpillarMount& mount = kTankCaterpillars[i];
        KaObject3D* model = DataMgr_CreateObject3D(kTyrantorBank, mount.model);
        EntityObj* track = model != nullptr ? CreateEntityObj(model, 1) : nullptr;
        // A track that could not be made leaves its slot null, which the destructor skips.
        if (track == nullptr) continue;
        track->PlayMotionLoop(DataMgr_GetNodeMotion(kTyrantorBank, mount.motion));
        // The motion is loaded and looping, but at speed 0 the track stands still until a speed is
        // set.
        track->SetMotionSpeed(0.0f);
        KaMatrix local;
        KaMatrixIdentity(&local);
        if (mount.flipped) KaMatrixRotateXAngSelf(&local, kTankFormHalfTurn);
        // The binder ties the track to the tank's node. Only the binder is released here; the
        // track's own reference stays in m_Caterpillars until the destructor.
        auto* binder = new EntityNodeBinder(this, mount.node, local);
        binder->Attach(track);
        binder->Release();
        m_Caterpillars[i] = track;
    }
}

EnemyForm_TYRANTOR::~EnemyForm_TYRANTOR() {
    // Destroy leaves the owner pointer alone, so Forget has to follow it. The bar goes whichever
    // form owns it.
    TyrantorBossGauge_Destroy();
    TyrantorBossGauge_Forget(this);
    // A newer form may have taken the global, and its entry must stay.
    if (g_TyrantorForm == this) g_TyrantorForm = nullptr;
    // The part bodies may outlive the form on their collision nodes for a pass.
    for (const auto& [part, body] : GetPartBodies())
        if (body != nullptr) body->SetContactCallback(ContactCallback());
    for (EntityObj*& track : m_Caterpillars) {
        if (track == nullptr) continue;
        track->RemoveFromScene();
        track->Release();
        track = nullptr;
    }
    RemoveEngineEffects();
}

void EnemyForm_TYRANTOR::Initialize() {
    EnemyForm_Humanoid::Initialize();
    // The tuning value is in degrees and the shake limit in radians: 10 becomes about 0.175, used
    // for all three axes.
    const float limit = GetTuningNumber("TYRANTOR_SHAKE_X_ANGLE") * kTyrantorDegreesToRadians;
    SetMaxAngles(limit, limit, limit);
}

void EnemyForm_TYRANTOR::Main() {
    // A pause stops everything below, including the phases and the hurt cooldown.
    if (!g_CPauseMgr.IsRunning(1)) return;
    UpdateCameraTarget();
    // The shake is brought up to date before its matrix goes on the root node, so the base update
    // that follows runs with this update's shake.
    CarShakeModule::Update();
    SetNodeMatrix(GetBodyPartNode(BODY_PART_TYRANTOR_ROOT), &GetShakeMatrix(), 0);
    EnemyForm_Humanoid::Main();
    m_Phases.Step(this);
    // The null matrix takes the override off the cannon node, and the refresh gives
    // UpdateCannonAim node matrices without it. The second refresh carries the new aim into the
    // nodes before UpdateLean runs.
    SetNodeMatrix(GetBodyPartNode(BODY_PART_TYRANTOR_CANNON_AXIS), nullptr, -1);
    UpdateNodeMatrices();
    UpdateCannonAim();
    UpdateNodeMatrices();
    UpdateLean();
    // The last step can go below zero, so test this for greater than 0, not for equality with 0.
    if (m_HurtCoolDown > 0.0f) m_HurtCoolDown -= FrameTimer_GetDeltaNOGS();
    const Enemy* enemy = GetEnemy();
    // While the enemy's node is disabled or another form owns the gauge, the bar keeps its last
    // value.
    if (enemy != nullptr && enemy->GetNode() != nullptr && enemy->GetNode()->IsEnabled() &&
        g_TyrantorBossGauge != nullptr && g_TyrantorBossGaugeOwner == this)
        g_TyrantorBossGauge->SetHp(NamedGaugeValue(enemy->GetHitPoints(), enemy->GetMaxHitPoints()));
    UpdateGroundTracks();
}

// The invisible phase skips only the three drawing steps. Main keeps running, so the phase machine
// can still leave that phase.
void EnemyForm_TYRANTOR::PreDraw() {
    if (m_Phases.GetPhase() != enemy::MAP_INVISIBLE) EnemyForm_Humanoid::PreDraw();
}

void EnemyForm_TYRANTOR::Draw() {
    if (m_Phases.GetPhase() != enemy::MAP_INVISIBLE) EnemyForm_Humanoid::Draw();
}

void EnemyForm_TYRANTOR::PostDraw() {
    if (m_Phases.GetPhase() != enemy::MAP_INVISIBLE) EnemyForm_Humanoid::PostDraw();
}

// There is no motion to wait for, so the end state is set at once.
void EnemyForm_TYRANTOR::TransformOut(int32_t /*pose*/) {
    SetState(enemy::EFS_TRANSFORM_OUT_END);
}

void EnemyForm_TYRANTOR::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&TankFormTable, out, bodyPart);
}

int32_t EnemyForm_TYRANTOR::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&TankFormTable, bodyPart);
}

void EnemyForm_TYRANTOR::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, TankFormTable(), bodyPart, entity, node, matrix);
    // The table's node replaces whatever the helper wrote. Callers that do not need the node may
    // pass null.
    if (node != nullptr) *node = GetBodyPartNode(bodyPart);
}

void EnemyForm_TYRANTOR::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kTyrantorExplodeSound, 1.0f);
}

void EnemyForm_TYRANTOR::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
    CarShakeModule::StartShake(rayType, contact);
}

void EnemyForm_TYRANTOR::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // Done after the base call so that this has the last word on the part bodies' masks; switching
    // off needs no such step.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

// Makes at most one body per table record and files it under its part, where GetPartBodies finds
// it. OnTrackContact is set on all of these bodies, not just the tracks', and the destructor takes
// it off again.
void EnemyForm_TYRANTOR::CreateBodyPartCollisions() {
    for (const auto& [part, record] : TankFormTable().GetRecords()) {
        RigidBody* body = NewNamedPartBody(GetEnemy(), part, record);
        if (body == nullptr) continue;
        body->SetContactCallback(ContactCallback(this, &EnemyForm_TYRANTOR::OnTrackContact));
        AddPartBody(part, body);
    }
}

AttackMark* EnemyForm_TYRANTOR::NewAttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t node,
                                              const KaMatrix& matrix, float value) {
    if (GmMgr_IsAutomatedTestMode()) return new AttackMarkForAutoTest(info, anchor, node, matrix, false, value);
    return new AttackMark(info, anchor, node, matrix, false, value);
}

void EnemyForm_TYRANTOR::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                         const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kTyrantorMarkHitSound, 1.0f);
}

void EnemyForm_TYRANTOR::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                              const ShotHitInfo& /*shot*/) {
    SpawnBodyPartExplosion(part);
    // A downed HEAD0 mark still explodes and plays the hurt motion, but leaves the camera still.
    if (part != BODY_PART_TYRANTOR_HEAD0) {
        const KaVector shake{GetTuningNumber("TYRANTOR_CAM_SHAKE_FREQUENCY"),
                             GetTuningNumber("TYRANTOR_CAM_SHAKE_AMPLITUDE"),
                             GetTuningNumber("TYRANTOR_CAM_SHAKE_ATTENUATION"), 1.0f};
        CamCtrlMgr_SetShake(&shake, GetTuningNumber("TYRANTOR_CAM_SHAKE_FRAME"), 512, 6, 0.0f);
    }
    PlayHurtMotion(part);
}

void EnemyForm_TYRANTOR::AddPath(int32_t bank, int32_t index, float speed) {
    Enemy* enemy = GetEnemy();
    EntityObj* path = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    if (path == nullptr) return;
    // Only -1 for both bank and index means no motion; a single -1 still goes to the lookup. The
    // motion loops here, unlike the one ENEMY_PROC_SET_PATH_LINK sets.
    KaMotion* motion = bank == -1 && index == -1 ? nullptr : DataMgr_GetNodeMotion(bank, index);
    MotionSlot slot(motion, 2);
    slot.loop = 1;
    slot.speed = speed;
    path->SetLayerSlot(0, slot);
}

void EnemyForm_TYRANTOR::CallProc(int32_t code) {
    // The parameters used here are numbered from 1, so a count of at least 3 means EX_PARAM1 to
    // EX_PARAM3 are present.
    const int32_t count = GetScriptExParamNum();
    Enemy* enemy = GetEnemy();
    EntityObj* path = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    switch (code) {
        case enemy::ENEMY_PROC_SET_WORLD_TRANS:
            if (count >= 3 && path != nullptr && path->GetNode() != nullptr) {
                const KaVector to{GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3), 1.0f};
                if (!std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(to.z)) {
                    VoPrintWarning("Tyrantor: ENEMY_PROC_SET_WORLD_TRANS with a position that is not finite; ignored\n");
                    break;
                }
                path->GetNode()->SetPosition(to);
                // Refreshed at once, so a reader later in the same update gets the new position.
                path->GetNode()->UpdateWorldMatrix();
            }
            break;
        case enemy::ENEMY_PROC_SET_PATH_LINK: {
            if (path == nullptr) break;
            // With fewer than two parameters both become -1 and the motion is null. That is only
            // logged: the null still goes into slot 0, replacing the path's motion.
            const int32_t bank = count >= 2 ? TyrantorExParamInt(1) : -1;
            const int32_t index = count >= 2 ? TyrantorExParamInt(2) : -1;
            KaMotion* motion = bank != -1 && index != -1 ? DataMgr_GetNodeMotion(bank, index) : nullptr;
            if (motion == nullptr) VoPrintInfo("error: [EnemySetMotion] Motion(%d,%d) is NULL.\n", bank, index);
            path->StartCrossFade(1);
            path->SetSlotMotion(0, motion);
            path->SetSlotSpeed(0, 1.0f);
            path->SetSlotSpeeder(0, SpeederGS::Instance());
            path->SetSlotWeight(0, 1.0f);
            path->SetSlotLoop(0, 0);
            // The third parameter is an optional blend length. Zero, negative, NaN or infinite
            // values leave the blend as StartCrossFade set it up.
            if (count >= 3 && GetExParamNumber(3) > 0.0f && std::isfinite(GetExParamNumber(3)))
                path->SetBlendFrames(GetExParamNumber(3));
            break;
        }
        case enemy::ENEMY_PROC_SET_MOT_BLEND: {
            if (count < 2) break;
            KaMotion* motion = DataMgr_GetNodeMotion(TyrantorExParamInt(1), TyrantorExParamInt(2));
            if (motion == nullptr) break;
            MotionSlot slot(motion, 2);
            slot.timeSource = SpeederGS::Instance();
            slot.fadeIn = 10.0f;
            slot.fadeOut = 60.0f;
            PlayOverlayMotion(slot);
            // Covers the motion and both fades: an end frame of 90 gives 90 + 10 + 60 = 160.
            m_HurtCoolDown = slot.EndFrame() + 10.0f + 60.0f;
            break;
        }
        case enemy::ENEMY_PROC_BIND_ENGINE_EFFECT:
            CreateEngineEffects();
            break;
        case enemy::ENEMY_PROC_UNBIND_ENGINE_EFFECT:
            RemoveEngineEffects();
            break;
        default:
            break;
    }
}

// Without a node the result is the identity, so callers need no check of their own.
KaMatrix EnemyForm_TYRANTOR::FormNodeWorld() const {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (const SceneNode* node = GetFormNode()) world = node->GetWorldMatrix();
    return world;
}

KaMatrix EnemyForm_TYRANTOR::EnemyWorld() const {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (const Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    return world;
}

// Takes any humanoid form, which must know parts 3 and 4. If the form or the effect data is null,
// nothing is mounted.
void MountTyrantorEyes(EnemyForm_Humanoid* form) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kTyrantorEyeEffect);
    if (form == nullptr || data == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (const int32_t part : {3, 4}) {
        auto* eye = new EyeEffect(0, data);
        eye->Start();
        form->Mount(eye, part, identity);
        // Drops the local reference once Mount has taken the eye.
        eye->Release();
    }
}

void EnemyForm_TYRANTOR::CreateParts() {
    MountTyrantorEyes(this);
    m_WeaponSet = new WeaponSet_Tyrantor(this);
    KaMatrix identity, turned;
    KaMatrixIdentity(&identity);
    KaMatrixIdentity(&turned);
    // A quarter turn, half of kTankFormHalfTurn; only the two machine guns use it, while the
    // muzzle weapon keeps the identity.
    KaMatrixRotateXAngSelf(&turned, 0x4000);
    m_WeaponSet->AddWeapon(BODY_PART_TYRANTOR_CANNON_MUZZLE, identity);
    m_WeaponSet->AddWeapon(BODY_PART_TYRANTOR_MACHINEGUN_L, turned);
    m_WeaponSet->AddWeapon(BODY_PART_TYRANTOR_MACHINEGUN_R, turned);
    // The set is handed over only after its three weapons are in.
    SetWeapon(m_WeaponSet);
    CreateTyrantorGroundEffects(this);
}
