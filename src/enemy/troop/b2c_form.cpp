/*
 * Runs the tank form from its creation by the factory to its burst. Main, once per frame, handles
 * the cannon lock and then calls the movement and shake updates, whose on/off flags and timers are
 * set by script requests arriving through CallProc and SetSubState. Hits enter by OnShot, which
 * remembers the kind of the last shot, starts shakes and plays the two low-health blasts. Defeat
 * goes through OnDefeated and Explode, which arm m_DeadTimer; UpdateBehaviour then counts it down
 * in RunDeathBurst until the wreck breaks apart and the enemy changes form. The same timer also
 * drives the darkening and fading of a fallen tank, so only one of these endings can use it at a
 * time.
 */
#include "enemy/troop/b2c_form.h"

#include <lua.h>

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/rotation_helpers.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/troop/b2c_enums.h"
#include "enemy/troop/b2r_form.h"
#include "enemy/troop/ground_effect_generator_b2c.h"
#include "enemy/weapon/cannon_thudd.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/enemy_hit_services.h"
#include "player/weapon_mgr_services.h"
#include "render/background/dp_tex.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/marks/track_mgr.h"

using namespace enemy;

namespace b2c_form {

constexpr int32_t kDpTexGroup = 19;
constexpr float kDegreesToRadians = 0.017453292f;
// Two collision mask bits that CreateBodyPartCollisions clears from each part body.
constexpr uint32_t kPartMaskDropped = 0x800000u | 0x8000u;
constexpr int32_t kProcSetSubState = 6;
constexpr int32_t kAllyCannonWeaponKind = 4;
constexpr int32_t kMissileShot = 1;
constexpr int32_t kBurningSmokeEffect = 5;
constexpr float kBurningSmokeLife = 180.0f;
constexpr int32_t kHurtBlastEffect = 155;
constexpr int32_t kHitSparkRandomEffect = 239;
constexpr int32_t kHitSparkEffect = 238;
constexpr int32_t kCannonHitSparkEffect = 256;
constexpr int32_t kMuzzleFlashEffect = 66;
constexpr int32_t kEffectLayer = 11;
constexpr int32_t kHurtBlastSe = 0x30023;
constexpr int32_t kBurstSeA = 0x30022;
constexpr int32_t kBurstSeB = 0x30023;
constexpr int32_t kFireSe = 0x10008;
// Nodes 20 and 29 are also the nodes of parts 200 and 202 in kRows, so keep the two places in step
// when the model changes.
constexpr int32_t kTrackLeftNode = 20;
constexpr int32_t kTrackRightNode = 29;
// The fallen state darkens first and fades during the last kFadeFrames. The darkening formula also
// divides by kFadeFrames, so it starts at once only because this is exactly twice that length; a
// longer time would hold the normal colour first.
constexpr float kFallenFrames = 120.0f;
constexpr float kFadeFrames = 60.0f;

// One body part: its id, the model node that carries it, an optional collision shape and the
// offset from the node. A box uses the three sizes, a capsule only the first two, and 'n' ignores
// them.
struct Row {
    int32_t part;
    int32_t node;
    char shape;  // 'n' none, 'b' box, 'c' capsule along Z
    float size[3];
    float offset[3];
};

// Parts 203 to 206 have shapes and so get collision bodies; the other rows only give a node and an
// offset. The muzzle (196) and the barrel (205) share node 4, with the muzzle 5.8 along Z from it.
constexpr Row kRows[] = {
    {193, 1, 'n', {0, 0, 0}, {0, 0, 0}},
    {194, 7, 'n', {0, 0, 0}, {0, 0, 4.0f}},
    {195, 8, 'n', {0, 0, 0}, {0, 0, 4.0f}},
    {196, 4, 'n', {0, 0, 0}, {0, 0, 5.8f}},
    {197, 17, 'n', {0, 0, 0}, {0, 0, 0}},
    {198, 26, 'n', {0, 0, 0}, {0, 0, 0}},
    {203, 1, 'b', {3.3f, 0.65f, 5.0f}, {0, 1.1f, 0}},
    {204, 3, 'b', {2.8f, 0.45f, 3.6f}, {0, 0.45f, 0}},
    {205, 4, 'c', {0.18f, 5.0f, 0}, {0, 0, 3.2f}},
    {206, 5, 'b', {2.1f, 0.3f, 2.0f}, {0, 0.3f, 0}},
    {199, 14, 'n', {0, 0, 0}, {0, 0, 0}},
    {200, 20, 'n', {0, 0, 0}, {0, 0, 0}},
    {201, 23, 'n', {0, 0, 0}, {0, 0, 0}},
    {202, 29, 'n', {0, 0, 0}, {0, 0, 0}},
};

constexpr int32_t kAxisZ = 2;

// Fills the body part table from kRows. A row marked 'n' is added with a null shape, which
// CreateBodyPartCollisions relies on to skip it. No part has a turn of its own relative to its
// node.
class Table : public EnemyForm_Humanoid_BodyPart {
public:
    Table() {
        const float noTurn[3] = {0.0f, 0.0f, 0.0f};
        for (const Row& row : kRows) {
            CollisionShape* shape = nullptr;
            if (row.shape == 'b') shape = new BoxShape(row.size[0], row.size[1], row.size[2]);
            if (row.shape == 'c') shape = NewCapsuleShape(kAxisZ, row.size[0], row.size[1]);
            Add(row.part, row.node, shape, row.offset, noTurn);
        }
    }
};

using TableOf = SoldierBodyPartTable<Table>;

void SetLuaBool(const char* name, bool value) {
    SetScriptGlobalBool(name, value);
}

KaMatrix Identity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

}  // namespace b2c_form

EnemyForm* EnemyForm_B2C_Create(Enemy* owner) {
    return new EnemyForm_B2C(owner);
}

// Has to run before the factory is asked for a form of this type.
void EnemyForm_B2C_Register() {
    EnemyFormFactory::GetInstance()->Register(ENEMY_FORM_TYPE_B2C, &EnemyForm_B2C_Create);
}

// Reads the tuning numbers once, so later changes to these values do not reach a living tank.
// m_BodyShakeCoolDownElapsed is computed from m_BodyShakeCoolDownTime, which must therefore stay
// declared before it in the class; it starts one short of the full cool-down. A null enemy is
// accepted.
EnemyForm_B2C::EnemyForm_B2C(Enemy* enemy)
    : EnemyForm_Humanoid(enemy),
      m_CannonRotateTime(GetTuningNumber("CANNON_BARBETTE_DOWN_ROTATE_TOTAL_FRAME_DEFAULT")),
      m_DeadTime(GetTuningNumber("ENEMY_B2C_TRANFORM_DEAD_FRAME")),
      m_WheelRadius(GetTuningNumber("ENEMY_B2C_WHEEL_RADIUS")),
      m_BodyShakeTime(GetTuningNumber("ENEMY_B2C_BODY_SHAKE_TOTAL_FRAME_DEFAULT")),
      m_BodyShakeAngle(GetTuningNumber("ENEMY_B2C_BODY_SHAKE_MAX_ANGLE_DEFALUT")),
      m_BodyShakeCoolDownTime(GetTuningNumber("ENEMY_B2C_BODY_SHAKE_CD_TIME")),
      m_BodyShakeCoolDownElapsed(m_BodyShakeCoolDownTime - 1.0f),
      m_InjuredShakeCoolDown(GetTuningNumber("ENEMY_B2C_INJURED_SHAKE_CD_TIME")),
      m_CameraNear(GetTuningNumber("ENEMY_B2C_TO_CAMERA_DISTANCE_NEAR")),
      m_CameraMiddle(GetTuningNumber("ENEMY_B2C_TO_CAMERA_DISTANCE_MIDDLE")),
      m_CameraFar(GetTuningNumber("ENEMY_B2C_TO_CAMERA_DISTANCE_FAR")) {
    SetModel(CreateEnemyFormModel(this, kB2CModelBank, 0), 1);
    SetState(EFS_NONE);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    // The tuning gives degrees, while the shake limits are passed in radians: 90 would become
    // about 1.57.
    SetMaxAngles(GetTuningNumber("ENEMY_B2C_INJURED_SHAKE_X_ANGLE") * b2c_form::kDegreesToRadians,
                 GetTuningNumber("ENEMY_B2C_INJURED_SHAKE_Y_ANGLE") * b2c_form::kDegreesToRadians,
                 GetTuningNumber("ENEMY_B2C_INJURED_SHAKE_Z_ANGLE") * b2c_form::kDegreesToRadians);
    DPTex_Apply(this, b2c_form::kDpTexGroup);
}

EnemyForm_B2C::~EnemyForm_B2C() {
    StopGroundSmoke();
}

// Gives back the reference kept since CreateGroundSmoke. Clearing the pointer makes a second call
// harmless, which is needed because both OnDefeated and the destructor come here.
void EnemyForm_B2C::StopGroundSmoke() {
    if (m_GroundSmoke == nullptr) return;
    m_GroundSmoke->Stop();
    m_GroundSmoke->Release();
    m_GroundSmoke = nullptr;
}

// There is no leaving motion to play, so the state jumps straight to the end of the
// transformation.
void EnemyForm_B2C::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT_END);
}

int32_t EnemyForm_B2C::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&b2c_form::TableOf::Get, bodyPart);
}

void EnemyForm_B2C::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&b2c_form::TableOf::Get, out, bodyPart);
}

void EnemyForm_B2C::CreateParts() {
    KaMatrix identity = b2c_form::Identity();
    KaMatrix offset;
    // Angles are in 65536ths of a turn, so 0x8000 is half a turn about X, applied to the muzzle
    // offset the cannon is built with.
    KaMatrixRotateXAng(&offset, &identity, 0x8000);
    SetWeapon(new Cannon_Thudd(this, BODY_PART_THUDD_TANK_MUZZLE, offset));
    CreateGroundSmoke();
}

// Without a root node no smoke is made and m_GroundSmoke stays null. Otherwise the scene node is
// released once the generator is attached, while the generator's own reference is kept in
// m_GroundSmoke for StopGroundSmoke.
void EnemyForm_B2C::CreateGroundSmoke() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    auto* node = new SceneNode(root, b2c_form::Identity());
    m_GroundSmoke = new GroundEffectGenerator_B2C(this);
    node->Attach(m_GroundSmoke);
    node->Release();
}

// Builds a body for each table record that has a shape, placed by the record's offset and angles.
// The shape comes from the table and is not created per tank.
void EnemyForm_B2C::CreateBodyPartCollisions() {
    for (const auto& [part, record] : b2c_form::TableOf::Get().GetRecords()) {
        if (record.shape == nullptr) continue;
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        // Keeps the body's own group and only removes bits from its mask, so the remaining
        // collision pairs stay as EnemyRigidBody set them.
        body->SetCollisionCategories(body->GetGroup(), body->GetMask() & ~b2c_form::kPartMaskDropped);
        Angle16 angles;
        RadiansToAngle16(&angles, record.angles[0], record.angles[1], record.angles[2]);
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset,
                                SceneNodeRotation{angles.x, angles.y, angles.z});
        AddPartBody(part, body);
    }
}

// The cast yields null when there is no weapon or it is another kind, and then nothing happens.
void EnemyForm_B2C::DisableCannonFeignFlash() {
    if (auto* cannon = dynamic_cast<Cannon_Thudd*>(GetWeapon())) cannon->DisableVolleyBlast();
}

// The base update runs first, then the tank's own effects. The lock is tested before the muzzle
// mark can set it, so the out-of-view rule starts on the frame after locking.
void EnemyForm_B2C::Main() {
    EnemyForm_Humanoid::Main();
    Enemy* enemy = GetEnemy();
    if (m_CannonLocked != 0 && !IsInView()) DisableCannonFeignFlash();
    if (IsAttackMarkExist(BODY_PART_THUDD_TANK_MUZZLE)) {
        // Adds up the time an attack mark has been on the muzzle, up to m_MuzzleMarkLimit (180).
        // Main does not reset the sum when the mark goes away, so separate marks add together.
        // Once the limit is reached, the cannon locks and the blast is disabled on each frame the
        // mark remains.
        if (m_MuzzleMarkTime < m_MuzzleMarkLimit) {
            m_MuzzleMarkTime += FrameTimer_GetDeltaNOGS();
        } else {
            DisableCannonFeignFlash();
            m_CannonLocked = 1;
        }
    }
    UpdateTracks();
    if (m_CannonAiming != 0) UpdateCannonAim();
    UpdateBulletLine();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    // The body rocks only while the placeholder has a motion, that is, while something moves the
    // tank along.
    if (placeholder != nullptr && placeholder->GetMotion() != nullptr) UpdateBodyShake();
    UpdateInjuredShake();
}

void EnemyForm_B2C::Draw() {
    // Called on every draw, so the gauge call must tolerate being repeated.
    if (Enemy* enemy = GetEnemy()) enemy->CreateB2CHpGauge();
    EnemyForm_Humanoid::Draw();
}

// Handles only the dying states; in other states the tank is driven by Main and by script
// requests.
void EnemyForm_B2C::UpdateBehaviour() {
    switch (GetState()) {
        case EFS_FALLING_DOWN:
            m_CannonAiming = 0;
            m_DeadTimer = b2c_form::kFallenFrames;
            SetState(EFS_FALLEN);
            break;
        case EFS_FALLEN:
            m_DeadTimer -= FrameTimer_GetDeltaGS();
            if (m_DeadTimer <= 0.0f) {
                if (Enemy* enemy = GetEnemy()) {
                    enemy->SetFinished();
                    enemy->RemoveFromScene();
                }
            } else if (m_DeadTimer < b2c_form::kFadeFrames) {
                SetAlpha(m_DeadTimer / b2c_form::kFadeFrames);
            } else if (m_DeadTimer <= b2c_form::kFallenFrames) {
                // From 120 down to 60 the colour goes from normal to -4 per channel: at 90, c is 1
                // - 30/60 = 0.5 and the colour is -2. Below 60 the branch above lowers the alpha
                // instead, so 30 gives 0.5.
                const float c = Clamp01(1.0f - (m_DeadTimer - b2c_form::kFadeFrames) / b2c_form::kFadeFrames);
                SetColor(-4.0f * c, -4.0f * c, -4.0f * c);
            }
            break;
        case EFS_EXPLOSION_WAVE:
            // Unless the last shot was a missile, the countdown is skipped: a timer of -1 makes
            // RunDeathBurst burst in this same call. After a missile the timer keeps its value and
            // runs out first.
            if (m_LastShotKind != b2c_form::kMissileShot) m_DeadTimer = -1.0f;
            RunDeathBurst();
            break;
        case EFS_TRANSFORM_DEAD:
            RunDeathBurst();
            break;
        default:
            break;
    }
}

// Counts calls rather than elapsed time and bursts on the first call that finds the timer below
// zero. From 2, the calls see 2, 1 and 0 and return, and the fourth sees -1 and bursts.
void EnemyForm_B2C::RunDeathBurst() {
    m_CannonAiming = 0;
    const float t = m_DeadTimer;
    m_DeadTimer = t - 1.0f;
    if (t >= 0.0f) return;
    SoundMgr_PlaySE(KaMathRandInt(2) == 0 ? b2c_form::kBurstSeA : b2c_form::kBurstSeB, 1.3f);
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    if (Enemy* enemy = GetEnemy()) enemy->TransformDead(ENEMY_FORM_TYPE_B2R);
    // UpdateBehaviour has no case for this state, so the burst cannot run a second time.
    ForceState(EFS_TRANSFORM_DEAD_END);
    BreakApart();
    const float c = m_DeadTime > 0.0f ? Clamp01(1.0f - m_DeadTimer / m_DeadTime) : 1.0f;
    SetColor(-4.0f * c, -4.0f * c, -4.0f * c);
}

// Halts the tank and arms the countdown that RunDeathBurst consumes. The state is forced, and the
// timer must be set with it, since a leftover value would change when the burst comes.
void EnemyForm_B2C::Explode(int32_t /*kind*/) {
    Enemy* enemy = GetEnemy();
    if (enemy != nullptr) enemy->SetFixSpeed(0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    ForceState(EFS_TRANSFORM_DEAD);
    m_DeadTimer = m_DeadTime;
    KaMatrix barbette, world, at;
    GetBodyPartWorldMatrix(BODY_PART_THUDD_TANK_CANNON_BARBETTE_DOWN, &barbette);
    KaMatrixIdentity(&world);
    if (enemy != nullptr) enemy->GetWorldMatrix(&world);
    // Brings the barbette's matrix into the world through the enemy's matrix, or leaves it as it
    // is without an enemy. The result is taken once, so the smoke stays where the tank stood at
    // this moment.
    KaMatrixMultiplyAffine(&at, &barbette, &world);
    PlayRealTimeEffect(b2c_form::kBurningSmokeEffect, at, false, b2c_form::kBurningSmokeLife);
}

// Starts an effect under the scene root on the SpeederNOGS time scaler. A life of 0 leaves the
// effect's own length in place. It quietly does nothing when the root or the effect data is
// absent.
void EnemyForm_B2C::PlayRealTimeEffect(int32_t index, const KaMatrix& at, bool removeWhenFinished,
                                       float life) {
    SceneNode* root = SceneMgr_GetRootNode();
    // Despite its name, this call supplies the effect data here.
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, index);
    if (root == nullptr || data == nullptr) return;
    auto* node = new SceneNode(root, at);
    PlixEffect* effect = nullptr;
    PlixEffect_Create(&effect, 0, data, node, b2c_form::kEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    // Released before the null check so that the local node reference is dropped on both paths.
    node->Release();
    if (effect == nullptr) return;
    effect->m_TimeScaler = SpeederNOGS::GetInstance();
    effect->m_TimeScale = 1.0f;
    effect->m_AutoRemove = removeWhenFinished ? 1 : 0;
    if (life > 0.0f) effect->SetLifeTime(life);
    effect->Release();
}

void EnemyForm_B2C::OnDefeated() {
    EnemyForm_Humanoid::OnDefeated();
    if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
    StopGroundSmoke();
}

// Runs the base handling first, so the health read below is the value after it. Only ray type 0
// with a shot record can spawn a jump bullet, start the hit shake or change m_LastShotKind; the
// health blasts apply to any ray type.
void EnemyForm_B2C::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    if (rayType == 0 && shot != nullptr) {
        const ShotRecord& record = *static_cast<const ShotRecord*>(shot);
        const int32_t player = record.player;
        if (enemy->GetHitPoints() > 0.0f && (player == 0 || player == 1) &&
            WeaponMgr_GetWeaponKind(player) == b2c_form::kAllyCannonWeaponKind) {
            JumpBulletSpawn jump{};
            jump.player = player;
            // Each source is read as three consecutive floats, and the fourth component of each
            // target is set to 1.
            const float* values[3] = {&contact.point.x, record.direction, &contact.normal.x};
            float* targets[3] = {jump.point, jump.direction, jump.normal};
            for (int i = 0; i < 3; ++i) {
                for (int k = 0; k < 3; ++k) targets[i][k] = values[i][k];
                targets[i][3] = 1.0f;
            }
            JumpBullet_Spawn(jump);
            // The first such hit always shakes the tank. Later ones need the cool-down window to
            // have run out and a random draw out of 100 to fall below the tuned rate, so the rate
            // works as a percentage. Either way the window starts again.
            if (m_InjuredShakeStarted == 0) {
                StartShake(rayType, contact);
                m_InjuredShakeStarted = 1;
                m_InjuredShakeWindow = m_InjuredShakeCoolDown;
            } else if (m_InjuredShakeWindow <= 0.0f &&
                       static_cast<float>(KaMathRandInt(100)) <
                           GetTuningNumber("ENEMY_B2C_INJURED_SHAKE_RATE")) {
                StartShake(rayType, contact);
                m_InjuredShakeWindow = m_InjuredShakeCoolDown;
            }
        }
        // Recorded whatever the player, weapon or remaining health, because the fatal shot must be
        // known later to the explosion wave state and to the script query.
        m_LastShotKind = record.mode;
    }
    const float maxHp = enemy->GetMaxHitPoints();
    const float ratio = maxHp > 0.0f ? enemy->GetHitPoints() / maxHp : 0.0f;
    if (maxHp > 0.0f && ratio > 0.0f) {
        // Each threshold fires once, guarded by its flag, and neither fires at zero health. The
        // checks are independent: a hit that takes a fresh tank of 100 points down to 20 meets
        // both limits and plays two blasts in one call.
        if (m_Blast30Done == 0 && ratio <= 0.3f) {
            m_Blast30Done = 1;
            PlayHurtBlast(rayType, contact);
            SoundMgr_PlaySE(b2c_form::kHurtBlastSe, 0.9f);
        }
        if (m_Blast60Done == 0 && ratio <= 0.6f) {
            m_Blast60Done = 1;
            PlayHurtBlast(rayType, contact);
            SoundMgr_PlaySE(b2c_form::kHurtBlastSe, 0.9f);
        }
    }
}

void EnemyForm_B2C::OnAttackMarkDefeated(int32_t /*part*/, E_RAYCAST_TYPE type, const Contact& contact,
                                         const ShotHitInfo& /*shot*/) {
    PlayHurtBlast(static_cast<int32_t>(type), contact);
}

// Shakes the tank as if struck from above and shows the blast at the real contact point. Only the
// copy handed to the shake is altered. The shake window restarts too, which holds back the random
// shakes of OnShot.
void EnemyForm_B2C::PlayHurtBlast(int32_t mode, const Contact& contact) {
    Contact fromAbove = contact;
    if (contact.secondBody != nullptr) {
        const D3DXMATRIX world = contact.secondBody->GetWorldMatrix();
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &world);
        D3DXVECTOR3 local;
        D3DXVec3TransformCoord(&local, &contact.point, &inverse);
        // For a body without rotation, this moves the point to the body's origin plus (1, 0, 1).
        // With a contact at (10, 2, 5) and a body at (9, 0, 5), the local point is (1, 2, 0) and
        // the result (10, 0, 6).
        fromAbove.point = contact.point - local + D3DXVECTOR3(1.0f, 0.0f, 1.0f);
    }
    fromAbove.normal.y = 2.0f;
    StartShake(mode, fromAbove);
    m_InjuredShakeWindow = m_InjuredShakeCoolDown;
    KaMatrix at = b2c_form::Identity();
    const KaVector point{contact.point.x, contact.point.y, contact.point.z, 1.0f};
    KaMatrixSetTranslation(&at, &point);
    PlayRealTimeEffect(b2c_form::kHurtBlastEffect, at, true, 0.0f);
}

// Type 1 has a fixed spark, type 0 picks one of two at random and also starts a timer on the node.
// Other types show nothing.
void EnemyForm_B2C::SpawnHitEffect(int32_t type, const Contact& contact) {
    if (type != 0 && type != 1) return;
    SceneNode* node = NewHitContactNode(contact, type == 0);
    if (node == nullptr) return;
    const int32_t index = type == 1                  ? b2c_form::kCannonHitSparkEffect
                          : KaMathRandInt(100) <= 50 ? b2c_form::kHitSparkRandomEffect
                                                     : b2c_form::kHitSparkEffect;
    if (PlixEffect* effect = CreateCommonEffect(index, node, 0.0f))
        effect->m_TimeScaler = SpeederNOGS::GetInstance();
    if (type == 0) StartTimer(node, 0.0f);
    node->Release();
}

// Only flag 0 fires. The pretended attack and its effect are ended before the real one starts, so
// the two do not overlap.
void EnemyForm_B2C::Attack(int32_t flag) {
    Weapon* weapon = GetWeapon();
    if (flag != 0 || weapon == nullptr) return;
    if (auto* cannon = dynamic_cast<Cannon_Thudd*>(weapon)) cannon->DetachEffect();
    weapon->StopFeignAttack();
    weapon->Attack(0);
    PlayMuzzleFlash();
    PlayFireSe();
}

void EnemyForm_B2C::PlayMuzzleFlash() {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, b2c_form::kMuzzleFlashEffect);
    if (data == nullptr) return;
    KaMatrix offset;
    GetBodyPartOffsetMatrix(&offset, BODY_PART_THUDD_TANK_MUZZLE);
    // The binder ties the flash to the muzzle's node with the muzzle's offset, so it follows the
    // barrel as the barbette turns.
    auto* binder = new EntityNodeBinder(this, GetBodyPartNode(BODY_PART_THUDD_TANK_MUZZLE), offset);
    auto* effect = new PlixEffect(0, data);
    effect->Start();
    effect->m_AutoRemove = 1;
    effect->m_TimeScaler = SpeederNOGS::GetInstance();
    effect->m_TimeScale = 2.0f;
    effect->SetScale(KaVector{GetTuningNumber("ENEMY_B2C_ATTACK_EFFECT_SCALE_X"),
                              GetTuningNumber("ENEMY_B2C_ATTACK_EFFECT_SCALE_Y"),
                              GetTuningNumber("ENEMY_B2C_ATTACK_EFFECT_SCALE_Z"), 1.0f});
    effect->SetLifeTime(GetTuningNumber("ENEMY_B2C_ATTACK_EFFECT_TIME"));
    binder->Attach(effect);
    // Both local references are dropped only after the effect has been attached to the binder.
    effect->Release();
    binder->Release();
}

// Elements 12 to 14 of the matrix hold the camera's translation. Without a camera or an enemy the
// distance is 0.
float EnemyForm_B2C::GetCameraDistance() const {
    SceneNode* camera = SceneMgr_GetCameraNode();
    const Enemy* enemy = GetEnemy();
    if (camera == nullptr || enemy == nullptr) return 0.0f;
    const KaMatrix& c = camera->GetWorldMatrix();
    KaVector at;
    enemy->GetWorldPosition(&at);
    const float dx = at.x - c.m[12], dy = at.y - c.m[13], dz = at.z - c.m[14];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Each limit belongs to the nearer band. With limits of 50, 100 and 200, a distance of 100 gives
// the middle volume, 200 the far one and 201 silence. The beyond-far test comes first so the last
// return needs no check.
float EnemyForm_B2C::FireSeVolume(float d) const {
    if (d > m_CameraFar) return 0.0f;
    if (d <= m_CameraNear) return GetTuningNumber("ENEMY_B2C_FIRE_SE_VOLUM_NEAR");
    if (d <= m_CameraMiddle) return GetTuningNumber("ENEMY_B2C_FIRE_SE_VOLUM_MIDDLE");
    return GetTuningNumber("ENEMY_B2C_FIRE_SE_VOLUM_FAR");
}

void EnemyForm_B2C::PlayFireSe() {
    SoundMgr_PlaySE(b2c_form::kFireSe, FireSeVolume(GetCameraDistance()));
}

// Replaces the node's matrix with a pure turn about Y, so the yaw is absolute and does not add to
// the previous one.
void EnemyForm_B2C::SetBarbetteYaw(int32_t units) {
    KaMatrix identity = b2c_form::Identity();
    KaMatrix turn;
    KaMatrixRotateYAng(&turn, &identity, units);
    SetNodeMatrix(GetBodyPartNode(BODY_PART_THUDD_TANK_CANNON_BARBETTE_DOWN), &turn, 0);
}

void EnemyForm_B2C::CallProc(int32_t proc) {
    if (proc != b2c_form::kProcSetSubState) return;
    SetSubState(GetScriptExParam(1));
}

// Parameter 1 is the sub-state itself and its arguments start at 2, so a request with one argument
// needs a count of 2. Requests with too few parameters are ignored and change nothing.
void EnemyForm_B2C::SetSubState(int32_t substate) {
    const int32_t count = GetScriptExParamNum();
    switch (substate) {
        case B2C_SUBSTATE_CANNON_ROTATE_BEGIN:
            m_CannonAiming = 1;
            break;
        case B2C_SUBSTATE_CANNON_ANGLE:
            if (count < 2) return;
            m_CannonStartAngle = GetScriptExParam(2);
            // Converts whole degrees to 65536ths of a turn: 90 becomes 16384, and 1 becomes 182
            // after truncation. The 64-bit product keeps large script angles from overflowing
            // before the division.
            SetBarbetteYaw(static_cast<int32_t>(static_cast<int64_t>(m_CannonStartAngle) * 65536 / 360));
            break;
        case B2C_SUBSTATE_CANNON_ROTATE_FRAME:
            if (count < 2) return;
            m_CannonRotateTime = GetExParamNumber(2);
            m_CannonRotateElapsed = 0.0f;
            break;
        case B2C_SUBSTATE_ENABLE_TRACK:
            m_TracksOn = m_LeftTrackOn = m_RightTrackOn = 1;
            break;
        case B2C_SUBSTATE_ENABLE_TRACK_LEFT:
            // Leaves the right flag alone, so a left request followed by a right one turns on both
            // sides.
            m_TracksOn = m_LeftTrackOn = 1;
            break;
        case B2C_SUBSTATE_ENABLE_TRACK_RIGHT:
            m_TracksOn = m_RightTrackOn = 1;
            break;
        case B2C_SUBSTATE_DISABLE_TRACK:
            m_TracksOn = m_LeftTrackOn = m_RightTrackOn = 0;
            break;
        case B2C_SUBSTATE_CLEAR_TRACK:
            // Removes the marks already laid by this enemy; the track flags are unchanged, so new
            // marks can still follow.
            if (const Enemy* enemy = GetEnemy()) {
                TrackMgr_RemoveTracks(enemy->GetId(), b2c_form::kTrackLeftNode);
                TrackMgr_RemoveTracks(enemy->GetId(), b2c_form::kTrackRightNode);
            }
            break;
        case B2C_SUBSTATE_EMIT_BULLET_EFFECT:
            // Takes the count (2), the interval (3) and six numbers (4 to 9), hence the minimum of
            // 9. Count and timer restart together with their reference values, replacing any line
            // still in progress.
            if (count < 9) return;
            m_LineCount = m_LineTotal = GetScriptExParam(2);
            m_LineTimer = m_LineInterval = GetExParamNumber(3);
            for (int32_t i = 0; i < 6; ++i) m_LineParams[i] = GetExParamNumber(4 + i);
            break;
        case B2C_SUBSTATE_IS_KILLED_BY_MISSILE:
            // The answer goes back to the script in a global. m_LastShotKind starts at 2, so the
            // result is false until a missile shot has been recorded, and a later shot of another
            // kind makes it false again.
            b2c_form::SetLuaBool("RETURN_VALUE", m_LastShotKind == b2c_form::kMissileShot);
            break;
        default:
            break;
    }
}
