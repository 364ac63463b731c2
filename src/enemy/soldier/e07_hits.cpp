// The E07 shot and killed: the hurt overlays, the damage factors of its states, the laser-sight
// kill, the blast with its body-bound copy, the torn-off arm and the fall.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "app/frame_timer.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/rotation_helpers.h"
#include "enemy/shot_record.h"
#include "enemy/soldier/e07_flight_math.h"
#include "enemy/soldier/e07_form.h"
#include "enemy/soldier/soldier_blast.h"
#include "enemy/soldier/soldier_physics.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/troop/unrotatable_plix_effect.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "player/player_tables.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

namespace e07_hits {

// Compared with a strict greater-than against the game time of the last hurt: after one at time
// 100, a hit at 125 is still refused and one just past it plays.
constexpr float kHurtGapFrames = 25.0f;
constexpr float kHurtFadeOut = 15.0f;
// Indexed by the hurt kind. Entry 0 is a filler that is not looked up, because PlayHurtMotion
// turns away kinds outside 1 to 3.
constexpr int32_t kHurtMotions[4] = {-1, 24, 25, 26};
constexpr float kFadeFrames = 15.0f;
// Alpha that the final fade runs down to; the enemy is removed from there, so it does not reach
// full transparency first.
constexpr float kFadeFloor = 0.2f;
constexpr float kArmSideStep = 0.1f;
constexpr int32_t kFallBlend = 10;
constexpr float kExplodeVolume = 0.42f;
constexpr int32_t kBlastEffect = 233;
constexpr int32_t kLaserSightBlastEffect = 135;
constexpr int32_t kLaserSightSpineEffect = 97;
constexpr int32_t kBlastLayer = 13;
constexpr float kCopyRate = 2.0f;
constexpr float kLaserSightScale = 0.55f;
constexpr float kLaserSightLife = 60.0f;
constexpr float kArmMass = 50.0f;
constexpr float kArmGravity = 0.5f;
constexpr uint32_t kArmMaskCleared = 1u << 24;
constexpr float kArmThrowSide = 3.0f;
constexpr float kArmThrowSpeed = 10.0f;

// Reads the struck part through the owner of the contact's second body. A missing body, or an
// owner that is no EnemyCollision, gives -1.
int32_t HitPart(const Contact& contact) {
    const RigidBody* body = contact.secondBody;
    const auto* collision = body != nullptr ? dynamic_cast<const EnemyCollision*>(body->GetOwner()) : nullptr;
    return collision != nullptr ? collision->GetBodyPart() : -1;
}

bool IsLeftArm(int32_t part) {
    return part == kE07PartLeftUpperArm || part == kE07PartLeftLowerArm;
}

bool IsRightArm(int32_t part) {
    return part == kE07PartRightUpperArm || part == kE07PartRightLowerArm;
}

// Base slot 0 stops animating the torn-off arm's model nodes.
int32_t KeepAllButLeftArm(int32_t node) {
    // Returns 0 for nodes 2 to 5 and 1 for the rest, so node 1 and node 6 keep animating.
    return node < 2 || node > 5 ? 1 : 0;
}

// The same test for the other arm: nodes 14 to 17 are held back.
int32_t KeepAllButRightArm(int32_t node) {
    return node < 14 || node > 17 ? 1 : 0;
}

}  // namespace e07_hits

// Records who shot, where and from which direction before the base handles the hit.
// PlayHurtMotion's kind, the fall impulse, the torn-off arm and the laser-sight effects are all
// chosen later from these fields. Ray types other than 0 and 1, and hits on a dead or unkillable
// enemy, leave them as they were and go straight to the base.
void EnemyForm_E07::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    using namespace e07_hits;
    Enemy* enemy = GetEnemy();
    auto* record = static_cast<ShotRecord*>(shot);
    if ((rayType == 0 || rayType == 1) && enemy != nullptr && enemy->GetHitPoints() > 0.0f && enemy->IsKillable()) {
        m_LastShooterKind = rayType;
        m_LastShotPart = HitPart(contact);
        // A shot without a record stores a zero direction. That leaves the fall without a push and
        // lets a torn-off arm drop instead of being thrown.
        m_LastShotDir = record != nullptr
                            ? D3DXVECTOR3(record->direction[0], record->direction[1], record->direction[2])
                            : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        const int32_t state = GetState();
        // Overlays start in these three states; a hit in another state is still recorded, but
        // plays no hurt motion from here.
        if (state == EFS_TRANSFORM_IN || state == EFS_MOVING || state == EFS_ATTACK_IN) {
            int32_t hurt = 0;
            if (m_LastShotPart == kE07PartSpine || m_LastShotPart == kE07PartHead)
                hurt = 1;
            else if (IsLeftArm(m_LastShotPart))
                hurt = 2;
            else if (IsRightArm(m_LastShotPart))
                hurt = 3;
            // The tuning value is a whole percentage, so 30 becomes a chance of 0.3.
            const float chance = static_cast<float>(GetTuningInt("ENEMY_HURT_PROBABILITY_PERCENTAGE")) / 100.0f;
            if (ShouldPlayHurt(chance)) PlayHurtMotion(hurt);
        }
        // Must come before the base call below, which receives the same record: a head hit raises
        // its damage to the enemy's full hit points. The flag is set by a laser-sight hit on
        // whichever part, lethal or not, and is read when the blast effects are picked.
        if (record != nullptr && PlayerMgr_GetPowerUpWeapon(record->player) == player::kPowerUpLaserSight) {
            if (m_LastShotPart == kE07PartHead) record->damage = enemy->GetMaxHitPoints();
            if (enemy->IsKillable()) m_LaserSightKill = 1;
        }
    }
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
}

// Plays one hurt overlay: 1 for spine or head, 2 for the left arm, 3 for the right. Kind 0, which
// OnShot passes for other parts, returns before the time stamp is touched, so such a hit does not
// delay the next real overlay.
void EnemyForm_E07::PlayHurtMotion(int32_t kind) {
    using namespace e07_hits;
    if (kind < 1 || kind > 3) return;
    const float now = static_cast<float>(GmMgr_GetGameTimeGS());
    if (!(now - m_LastHurtTime > kHurtGapFrames)) return;
    m_LastHurtTime = now;
    MotionSlot slot(DataMgr_GetNodeMotion(kE07Bank, kHurtMotions[kind]), 0);
    slot.weight = 0.0f;
    // Picks the clock of the overlay: one that follows the game speed or one that does not, as the
    // game-wide setting says.
    slot.timeSource = GmMgr_GetSpeedAffectsHurtDeadMotion() ? static_cast<Speeder*>(SpeederGS::Instance())
                                                            : static_cast<Speeder*>(SpeederNOGS::GetInstance());
    slot.fadeOut = kHurtFadeOut;
    PlayOverlayMotion(slot);
    MarkHurtTime();
}

// Corrects a hit by state. While transforming in, half the damage is handed back, so 10 returns 5;
// while attacking, half is added, so 10 costs a further 5. Other states leave the damage alone.
void EnemyForm_E07::OnDamaged(float damage) {
    Enemy* enemy = GetEnemy();
    if (m_InOnDamaged != 0 || enemy == nullptr) return;
    // Guards against re-entry: should ApplyDamage below lead back here, the added half would
    // otherwise add a half of its own, and so on. It is cleared at the end, past the switch, so
    // the cases must break and not return.
    m_InOnDamaged = 1;
    switch (GetState()) {
        case EFS_TRANSFORM_IN:
            enemy->SetHitPoints(enemy->GetHitPoints() + damage * 0.5f);
            break;
        case EFS_ATTACKING:
            enemy->ApplyDamage(damage * 0.5f);
            break;
        default:
            break;
    }
    m_InOnDamaged = 0;
}

// Starts the fall that UpdateFall carries out. The blast comes first, then the countdown, speed
// and push are set, and the state changes last, when the values the fall reads are in place.
void EnemyForm_E07::OnDefeated() {
    EnemyForm_Humanoid::OnDefeated();
    if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
    // The attack timer is reused as the countdown of the fall. With a tuned length of 60 it starts
    // at 75: 60 frames of darkening followed by 15 of fading.
    m_AttackTimer = GetTuningNumber("ENEMY_E07_FALLING_FRAME_NUM") + e07_hits::kFadeFrames;
    m_FallSpeed = GetTuningNumber("ENEMY_E07_FALLING_INIT_SPEED");
    const float f = GetTuningNumber("ENEMY_E07_FALLING_SHOT_IMPULSE_FACTOR");
    // The vertical part of the shot is dropped, so the push acts along the ground plane and the
    // descent is left to the fall speed.
    m_FallImpulse = D3DXVECTOR3(m_LastShotDir.x * f, 0.0f, m_LastShotDir.z * f);
    SetMotion(GetActionMotion(EFS_FALLING_DOWN, -1.0f, -1, -1), e07_hits::kFallBlend);
    SetState(EFS_FALLING_DOWN);
}

void EnemyForm_E07::Explode(int32_t /*kind*/) {
    // The blast depends on the wave reaction, while the laser-sight effect, the arm and the sound
    // below do not.
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    AttachLaserSightEffect();
    SetArmDetached(1);
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_DIE_BOOM, e07_hits::kExplodeVolume);
}

// Starts the same effect twice: once on a scene node left standing where the spine was, and once
// on a binder that follows the spine node of the falling body. Scale and offset shape the standing
// one alone.
void EnemyForm_E07::SpawnExplosion(float scale, const KaVector& offset) {
    using namespace e07_hits;
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    const PlixEffectData* data = DataMgr_GetCameraMotion(
        kCommonEffectBank, m_LaserSightKill != 0 ? kLaserSightBlastEffect : kBlastEffect);
    // Checked before the first allocation, so an early return has nothing to release.
    if (enemy == nullptr || root == nullptr || data == nullptr) return;
    KaMatrix part, moved, world, placed;
    GetBodyPartWorldMatrix(kE07PartSpine, &part);
    const KaVector shift{offset.x, offset.y, offset.z, 1.0f};
    KaMatrixTranslate(&moved, &part, &shift);
    enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &moved, &world);

    auto* node = new SceneNode(root, placed);
    const D3DXVECTOR3 at(placed.m[12], placed.m[13], placed.m[14]);
    if (PlixEffect* blast = PlixEffect_Create(nullptr, 0, data, node, kBlastLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f)) {
        blast->SetScale(KaVector{scale, scale, scale, 1.0f});
        SoldierSetBlastLight(blast);
    }
    // Gives up this function's own reference, whether or not the effect was created. The binder
    // and the copy below are released in the same way after they are attached.
    node->Release();

    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* binder = new EntityNodeBinder(this, GetBodyPartNode(kE07PartSpine), identity);
    // The non-throwing new yields null on failure, so the copy is skipped while the binder is
    // still released and the ripple still added.
    if (auto* copy = new (std::nothrow) UnrotatablePlixEffect(0, data)) {
        copy->Start();
        copy->SetDrawLayer(kBlastLayer);
        copy->m_TimeScale = kCopyRate;
        copy->m_AutoRemove = 1;
        binder->Attach(copy);
        SoldierSetBlastLight(copy);
        copy->Release();
    }
    binder->Release();
    SoldierAddBlastRipple(at, RippleClamp::Ordered);
}

void EnemyForm_E07::AttachLaserSightEffect() {
    using namespace e07_hits;
    if (m_LaserSightKill == 0) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kLaserSightSpineEffect);
    if (data == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* binder = new EntityNodeBinder(this, GetBodyPartNode(kE07PartSpine), identity);
    if (auto* effect = new (std::nothrow) PlixEffect(0, data)) {
        effect->Start();
        effect->SetScale(KaVector{kLaserSightScale, kLaserSightScale, kLaserSightScale, 1.0f});
        effect->SetLifeTime(kLaserSightLife);
        binder->Attach(effect);
        effect->Release();
    }
    binder->Release();
}

// Acts on a change of the flag alone. Explode and UpdateExplosionWave both ask for the arm to come
// off, and the second request does nothing. The flag is also set when no arm was hit, so it does
// not prove that a loose body exists.
void EnemyForm_E07::SetArmDetached(int32_t on) {
    const int32_t value = on != 0 ? 1 : 0;
    if (value == m_ArmDetached) return;
    m_ArmDetached = value;
    if (value != 0)
        DetachShotArm();
    else
        ReleaseDetachedArm();
}

// Turns the arm that was hit last into a free rigid body. A hit on the lower arm counts for the
// whole arm, because both parts map to the upper one. A last hit elsewhere leaves the body whole.
void EnemyForm_E07::DetachShotArm() {
    using namespace e07_hits;
    int32_t part = -1;
    if (IsLeftArm(m_LastShotPart))
        part = kE07PartLeftUpperArm;
    else if (IsRightArm(m_LastShotPart))
        part = kE07PartRightUpperArm;
    if (part < 0) return;
    // Without this filter the base motion would go on posing the nodes that SyncDetachedArm places
    // from the physics body.
    SetSlotFilter(0, part == kE07PartLeftUpperArm ? &KeepAllButLeftArm : &KeepAllButRightArm);
    const auto found = GetPartBodies().find(part);
    RigidBody* volume = found != GetPartBodies().end() ? found->second : nullptr;
    const BodyPartRecord* record = E07BodyPartTable().FindPart(part);
    if (volume == nullptr || record == nullptr || record->shape == nullptr) return;
    SoldierSwitchOffHitVolume(volume, 0, HitVolumeActivation::Force);

    // Starting from the hit volume's world matrix makes the loose arm appear exactly where the
    // attached one was.
    auto* arm = new FragmentRigidBody(kArmMass, record->shape, volume->GetWorldMatrix(), kArmGravity);
    arm->SetCollisionCategories(arm->GetGroup(), arm->GetMask() & ~kArmMaskCleared);
    // The reference drops an earlier body of this part before the entry is overwritten, so that it
    // does not leak.
    if (RigidBody*& slot = m_DetachedBodies[part]; slot != nullptr) slot->Release();
    m_DetachedBodies[part] = arm;
    SoldierBodySettings settings = SoldierRagdollBodySettings();
    // Mixes the shot direction with its horizontal perpendicular, weighted three to one. For a
    // shot along (0, 0, 1) the left arm gets (-3, 0, 1), which at speed 10 is about (-9.5, 0,
    // 3.2); the right arm gets the mirrored x.
    const float k = part == kE07PartLeftUpperArm ? kArmThrowSide : -kArmThrowSide;
    const D3DXVECTOR3& d = m_LastShotDir;
    D3DXVECTOR3 throwDir;
    // Without a horizontal shot direction the arm just drops.
    if (NormalizeChecked(&throwDir, D3DXVECTOR3(d.x - k * d.z, 0.0f, d.z + k * d.x)))
        settings.linearVelocity = throwDir * kArmThrowSpeed;
    SoldierApplyBodySettings(arm, settings);
    PhysicsWorld_AddBody(arm);
}

void EnemyForm_E07::ReleaseDetachedArm() {
    SoldierDestroyRagdoll(m_Joints, kE07JointSlots, m_DetachedBodies);
}

// Carries the pose of the loose body back to the model: the body's world pose, with the part
// offset undone, is expressed relative to the form's node and set as the node's matrix. With no
// arm torn off the map is empty and nothing happens.
void EnemyForm_E07::SyncDetachedArm() {
    if (m_ArmDetached == 0 || m_DetachedBodies.empty()) return;
    KaMatrix formWorld;
    KaMatrixIdentity(&formWorld);
    if (SceneNode* node = GetNode()) formWorld = node->GetWorldMatrix();
    for (const auto& [part, body] : m_DetachedBodies) {
        if (body == nullptr) continue;
        const KaMatrix node =
            SoldierNodeOverride(SoldierBodyNodeWorld(SoldierPartUnoffset(E07BodyPartTable(), part), *body), formWorld);
        SetNodeMatrix(GetBodyPartNode(part), &node, 1);
    }
}

// Advances the fall by gs frames: moves the enemy, then darkens, fades and finally removes it by
// the countdown set in OnDefeated.
void EnemyForm_E07::UpdateFall(float gs) {
    using namespace e07_hits;
    Enemy* enemy = GetEnemy();
    m_AttackTimer -= gs;
    // Copied before the damping, so this step uses the present push and the next one the reduced
    // push. With a damping of 0.1, a push of 10 is followed by 9 and then 8.1.
    D3DXVECTOR3 v = m_FallImpulse;
    m_FallImpulse *= Clamp01(1.0f - GetTuningNumber("ENEMY_E07_FALLING_SHOT_IMPULSE_DAMPING"));
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (enemy != nullptr) enemy->GetWorldMatrix(&world);
    D3DXMATRIX inverse;
    D3DXVECTOR3 local(0.0f, 0.0f, 0.0f);
    if (D3DXMatrixInverse(&inverse, nullptr, reinterpret_cast<const D3DXMATRIX*>(&world)) != nullptr)
        D3DXVec3TransformNormal(&local, &v, &inverse);
    // The push is turned into the enemy's own frame to remove its sideways part; sideways drift
    // comes from the arm steps below. A matrix that cannot be inverted leaves the push at zero.
    local.x = 0.0f;
    // gs counts sixtieths of a second, so dividing by 60 makes the tuned acceleration a per-second
    // value.
    m_FallSpeed += GetTuningNumber("ENEMY_E07_FALLING_GRAVITY_ACCELERATION") * gs / 60.0f;
    m_FallSpeed = ClampFloat(m_FallSpeed, GetTuningNumber("ENEMY_E07_FALLING_SPEED_MIN"),
                             GetTuningNumber("ENEMY_E07_FALLING_SPEED_MAX"));
    m_FallOffset += D3DXVECTOR3(0.0f, gs / 60.0f * m_FallSpeed, 0.0f);
    D3DXVECTOR3 step = m_FallOffset + local;
    if (IsLeftArm(m_LastShotPart)) step.x -= kArmSideStep;
    if (IsRightArm(m_LastShotPart)) step.x += kArmSideStep;
    SetEnemyPosition(GetEnemyPosition() + step);

    const float frames = GetTuningNumber("ENEMY_E07_FALLING_FRAME_NUM");
    const float t = m_AttackTimer;
    // The order of the tests splits the countdown. For 60 frames, t = 45 gives a darkening of 0.5,
    // and t = 7.5 an alpha of 0.5 * 0.2 + 0.5 = 0.6. A tuned length of 0 cannot divide by zero,
    // since t would have to be both above 15 and at most 15.
    if (t <= 0.0f) {
        RemoveEnemy();
    } else if (t <= kFadeFrames) {
        SetAlpha((1.0f - t / kFadeFrames) * kFadeFloor + t / kFadeFrames);
    } else if (t <= frames + kFadeFrames) {
        const float c = Clamp01(1.0f - (t - kFadeFrames) / frames);
        SetColor(-c, -c, -c);
    }
}

// The arm has to come off before the push, which acts on the detached bodies; with no arm hit that
// map holds nothing to push.
void EnemyForm_E07::UpdateExplosionWave() {
    SetArmDetached(1);
    ApplyExplosionPush(m_DetachedBodies);
    SetState(EFS_FALLING_DOWN);
}
