// What happens to the E02 when it is shot, damaged, killed and blown up: the hurt motions, the
// damage accepted only while it attacks, the knock-back fall, the ragdoll of the rider and its
// fade-out, and the script procedures it answers.
#include <cmath>
#include <cstring>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/rotation_helpers.h"
#include "enemy/soldier/e02_attack_path.h"
#include "enemy/soldier/e02_form.h"
#include "enemy/soldier/soldier_physics.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/troop/ragdoll_joints.h"
#include "game/achievement/achievement_system.h"
#include "game/achievement_enums.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

using namespace enemy;

namespace e02_hits {

constexpr float kHurtBlend = 10.0f;
constexpr float kFrontThreshold = 0.5f;
constexpr int32_t kPowerUpHeadKill = 4;
constexpr float kGravity = 20.0f;
constexpr float kRagdollMass = 50.0f;
constexpr float kJointBreak = 1500.0f;
constexpr uint32_t kFadedMask = 0x808000u;
// Splits the 120 frames of kE02FadeFrames in two: UpdateFallen darkens while 60 or more remain and
// fades the alpha over the last 60.
constexpr float kDarkenFrames = 60.0f;
constexpr float kDarkness = -4.0f;
constexpr float kPi = 3.14159265358979f;

// Finds the part through the owner of the body that was hit. No body, or an owner that is not an
// EnemyCollision, gives -1, which HurtKindOfHit turns into kind 0.
int32_t HitPart(const Contact& contact) {
    const RigidBody* body = contact.secondBody;
    const auto* collision = body != nullptr ? dynamic_cast<const EnemyCollision*>(body->GetOwner()) : nullptr;
    return collision != nullptr ? collision->GetBodyPart() : -1;
}

// Slots 0, 1, 2, 6, 7, 8, 9; the wheel has no joint.
std::vector<RagdollJointRow> JointRows() {
    // Joint limits are in radians, q being 45 and h 90 degrees, while the Euler angles passed to E
    // are written in degrees.
    constexpr float q = kPi / 4.0f;
    constexpr float h = kPi / 2.0f;
    const auto E = &RagdollEulerFrame;
    // Each row holds the slot, the two parts, the joint frame as seen from each part, the limits
    // and the break value. Slot 0 joins parts 0 and 1 at a point 0.42 up in part 0 and 0.42 down
    // in part 1. Slots must stay below kE02JointSlots, and the part numbers must be ones that have
    // a shape.
    return {
        RagdollHingeRow(0, 0, 1, E(0, 90, 0, 0, 0.42f, 0), E(0, 90, 0, 0, -0.42f, 0), -q, h, kJointBreak),
        RagdollConeRow(1, 1, 2, E(0, 0, 90, 0, 0.2f, 0), E(0, 0, 90, 0, -0.2f, 0), q, q, h, kJointBreak),
        RagdollConeRow(2, 0, 19, E(0, 0, 45, 0.53f, -0.12f, 0), E(0, 0, 45, 0, 0.6f, 0), q, q, 0.0f, 0.0f),
        RagdollConeRow(6, 1, 11, E(0, 0, 180, 0.3f, 0.11f, 0), E(0, 0, 90, 0, -0.35f, 0), h, h, 0.0f,
                       kJointBreak),
        RagdollHingeRow(7, 11, 15, E(0, 90, 180, 0.1f, -0.445f, -0.155f), E(0, 90, 180, 0, 0.25f, 0), -q, q,
                        0.0f),
        RagdollConeRow(8, 1, 12, E(0, 0, 0, -0.3f, 0.11f, 0), E(180, 0, 90, 0, -0.3f, 0), h, h, 0.0f,
                       kJointBreak),
        RagdollHingeRow(9, 12, 16, E(0, 90, 0, 0, 0.3f, 0), E(0, 90, 0, 0, -0.35f, 0), 0.0f, h, 0.0f),
    };
}

// A plain byte copy, as in ToKa below: it relies on both types being sixteen floats in the same
// order, with the translation in the fourth row.
D3DXMATRIX ToD3DX(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

KaMatrix ToKa(const D3DXMATRIX& m) {
    KaMatrix out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

// The inverse of the upper 3 x 3 of m; the identity when it is singular.
void Inverse3(const float m[3][3], float out[3][3]) {
    // Cofactor expansion along the first row. The result is the transposed cofactor matrix times 1
    // / det: for a diagonal of 2, 2, 2 the determinant is 8 and each diagonal entry becomes 4 / 8
    // = 0.5.
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Also catches a NaN or infinite determinant, so that no such value spreads into the
    // knock-back velocity computed in Explode.
    if (det == 0.0f || !std::isfinite(det)) {
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c) out[r][c] = r == c ? 1.0f : 0.0f;
        return;
    }
    const float k = 1.0f / det;
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
}

}  // namespace e02_hits

// Returns 1 to 4, the numbers PlayHurtMotion uses to pick a riding hurt motion, or 0 for a part
// without a reaction, such as the head.
int32_t EnemyForm_E02::HurtKindOfHit(int32_t part, const Contact& contact) {
    using namespace e02_hits;
    D3DXMATRIX body;
    D3DXMatrixIdentity(&body);
    if (contact.secondBody != nullptr) body = contact.secondBody->GetWorldMatrix();
    const D3DXVECTOR3 origin(body._41, body._42, body._43);
    const D3DXVECTOR3 xAxis(body._11, body._12, body._13);
    const D3DXVECTOR3 rel = contact.point - origin;
    // Signed distance of the contact from the body's centre along its own X axis. For an unturned
    // body at x = 2 hit at x = 2.1 this is 0.1, the positive side.
    const float s = D3DXVec3Dot(&rel, &xAxis);
    D3DXVECTOR3 toBody = origin;
    const float length = D3DXVec3Length(&toBody);
    if (length > 0.0f) toBody /= length;
    const bool front = contact.normal.x * toBody.x >= kFrontThreshold;
    switch (part) {
        case 0:
        case 1:
        case 19:
        case 23:
            return front ? (s > 0.0f ? 4 : 3) : (s > 0.0f ? 2 : 1);
        case 11:
        case 15:
            // Limb parts have a fixed side, so s is not consulted. Parts 11 and 15 hang from the
            // spine at x = +0.3 in the joint rows and give the kinds of a positive s; parts 12 and
            // 16 hang at -0.3 and give the others.
            return front ? 4 : 2;
        case 12:
        case 16:
            return front ? 3 : 1;
        default:
            return 0;
    }
}

// Handles ray types 0 and 1 itself and passes each shot on to the base, last, so that the base
// receives the record with the damage already changed.
void EnemyForm_E02::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    Enemy* enemy = GetEnemy();
    if ((rayType == 0 || rayType == 1) && enemy != nullptr) {
        const int32_t part = e02_hits::HitPart(contact);
        if (enemy->GetHitPoints() > 0.0f) {
            m_LastShotPart = part;
            const int32_t state = GetState();
            // A hurt motion needs hit points left, a path phase of 1, and a form that is either
            // riding or waiting in its stance. A swing under way is not interrupted.
            if ((state == EFS_MOVING || (state == EFS_ATTACKING && m_AttackReady != 0)) && m_PathPhase == 1)
                PlayHurtMotion(HurtKindOfHit(part, contact));
        }
        auto* record = static_cast<ShotRecord*>(shot);
        // With this power-up a head hit carries the enemy's full hit points as damage. A null
        // record is skipped.
        if (record != nullptr && PlayerMgr_GetPowerUpWeapon(record->player) == e02_hits::kPowerUpHeadKill &&
            part == kE02PartHead)
            record->damage = enemy->GetMaxHitPoints();
    }
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
}

// Starts a hurt motion unless one is already running: m_HurtKind doubles as the busy flag and as
// the answer of IsInjured, so a second hit neither restarts nor replaces the motion.
void EnemyForm_E02::PlayHurtMotion(int32_t kind) {
    using namespace e02_motion;
    const int32_t state = GetState();
    const int32_t pose = GetEnemy() != nullptr ? GetEnemy()->GetPose() : -1;
    KaMotion* motion = nullptr;
    if (state == EFS_ATTACKING && m_AttackReady != 0 && pose != ENEMY_POSE_JUMP && pose != ENEMY_POSE_JUMP_TR) {
        if (m_HurtKind != 0) return;
        // In the stance the kind passed in is not used; the value is fixed at 3 and the motion
        // depends on the attack type and, for ATTACK_NORMAL_TR, on the side of the screen. A hit
        // of kind 0 therefore still shows here.
        m_HurtKind = 3;
        int32_t index = kStanceHurtBehind;
        if (m_AttackType == ATTACK_NORMAL_TR) {
            KaVector at{0.0f, 0.0f, 0.0f, 1.0f};
            GetEnemy()->GetWorldPosition(&at);
            index = CameraSpaceX(at) > 0.0f ? kRearHurtRight : kRearHurtLeft;
        }
        motion = Motion(index);
    } else if (state == EFS_MOVING) {
        if (m_HurtKind != 0) return;
        // Indexed by kind - 1, so the order matters: kind 2 reads entry 1, motion 26, and kind 4
        // reads entry 3, motion 36. The left and right entries swap places between the first pair
        // and the second.
        static constexpr int32_t kRideHurts[] = {kRideHurtTopRight, kRideHurtTopLeft, kRideHurt2TopLeft,
                                                 kRideHurt2TopRight};
        // Checked before m_HurtKind is written; otherwise a hit without a reaction would mark the
        // form as injured with no motion to recover from.
        if (kind < 1 || kind > 4) return;
        m_HurtKind = kind;
        motion = Motion(kRideHurts[kind - 1]);
    } else {
        return;
    }
    // The old pose must be frozen before the slot gets its new motion, as in PlayWithFade.
    StartCrossFade(1);
    SetSlotMotion(0, motion);
    SetSlotFrame(0, 0.0f);
    SetSlotSpeed(0, 1.0f);
    SetSlotLoop(0, 0);
    SetBlendFrames(e02_hits::kHurtBlend);
}

// The guard drops a nested call, should ApplyDamage lead back here, so one hit cannot be counted
// twice. Damage that arrives outside an attack is discarded, not stored.
void EnemyForm_E02::OnDamaged(float damage) {
    if (m_DamageGuard != 0) return;
    m_DamageGuard = 1;
    // The three EX ready types count as attacking whatever the state is.
    const bool attacking = GetState() == EFS_ATTACKING || m_AttackType == ATTACK_NORMAL_EX_READY ||
                           m_AttackType == ATTACK_NORMAL_EX_RETURN_READY || m_AttackType == ATTACK_JUMP_EX_READY;
    if (attacking) {
        if (Enemy* enemy = GetEnemy()) enemy->ApplyDamage(damage);
    }
    m_DamageGuard = 0;
}

void EnemyForm_E02::OnDefeated() {
    RaiseAchievementEvent(game::ACHIEVEMENT_MSG_KILL_ONE_E02, 0);
    EnemyForm_Humanoid::OnDefeated();
    // Collected first and removed afterwards, as in the destructor, so the marks are not changed
    // during the walk.
    std::vector<int32_t> marked;
    for (const auto& [part, mark] : GetAttackMarks()) marked.push_back(part);
    for (int32_t part : marked) RemoveAttackMark(part);
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    enemy->Explode(0);
    // Has to follow Explode, so that hits gathered during that call are dropped too.
    enemy->GetExplosionHits().clear();
}

void EnemyForm_E02::CallProc(int32_t proc) {
    switch (proc) {
        case ENEMY_PROC_LANDING_SHAKE:
            PlayLandingShake();
            break;
        case ENEMY_PROC_DISABLE_FALLING_DOWN_LOWER_BOUND:
            // Read by FallStep: from now on the fall may carry the node below height 0.
            m_GroundClampOff = 1;
            break;
        default:
            break;
    }
}

void EnemyForm_E02::PlayLandingShake() {
    // Played as an overlay, so the motion on the base slot goes on underneath. It fades in over 2
    // frames and out over 5.
    MotionSlot shake(Motion(e02_motion::kTouchdown), 0);
    shake.fadeIn = 2.0f;
    shake.fadeOut = 5.0f;
    PlayOverlayMotion(shake);
    SoundMgr_PlaySE(SND_SE_ENVIRONMENT_TOUCHDOWN_E02, 1.0f);
}

// Starts the death fall: it stores the launch velocities that FallStep integrates, plays the death
// motion and enters EFS_FALLING_DOWN, from which UpdateFallingDown goes on to the ragdoll. Without
// an enemy the world stays identity and the speed zero, leaving just the vertical launch.
void EnemyForm_E02::Explode(int32_t /*kind*/) {
    using namespace e02_hits;
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_DIE_BOOM, 0.6f);
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    Enemy* enemy = GetEnemy();
    KaMatrix world;
    KaMatrixIdentity(&world);
    KaVector velocity{0.0f, 0.0f, 0.0f, 1.0f};
    if (enemy != nullptr) {
        enemy->GetWorldMatrix(&world);
        enemy->GetMoveVelocity(&velocity);
    }
    // The forward axis kept level, carried back through the inverse turn.
    float r[3][3], inverse[3][3];
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t c = 0; c < 3; ++c) r[row][c] = world.m[row * 4 + c];
    D3DXVECTOR3 forward = Matrix3TransformRow(r, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    forward.y = 0.0f;
    Inverse3(r, inverse);
    // FallStep adds the velocity to the node's local position, so the direction is needed in local
    // space. It is not renormalised after levelling: an enemy pitched by 60 degrees keeps a length
    // of 0.5, and a speed of 10 gives a push of 5.
    const D3DXVECTOR3 back = Matrix3TransformRow(inverse, forward);
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    m_ExplodeVelocity[0] = back.x * speed;
    m_ExplodeVelocity[1] = back.y * speed;
    m_ExplodeVelocity[2] = back.z * speed;
    m_FallVelocity[0] = 0.0f;
    m_FallVelocity[1] = GetTuningNumber("ENEMY_E02_EXPLODE_INIT_VERTICAL_VELOCITY");
    m_FallVelocity[2] = 0.0f;
    m_FadeTimer = kE02FadeFrames;
    PlayMotion(Motion(e02_motion::kDeathRun));
    SetMotionSpeed(GetTuningNumber("ENEMY_E02_FALLING_DOWN_MOTION_SPEED"));
    if (GmMgr_GetSpeedAffectsHurtDeadMotion())
        SetMotionSpeeder(SpeederGS::Instance());
    else
        SetMotionSpeeder(SpeederNOGS::GetInstance());
    SetBlendFrames(GetTuningNumber("ENEMY_E02_FALLING_DOWN_FADEIN_FRAME"));
    SetState(EFS_FALLING_DOWN);
    if (m_SwordEffect != nullptr) {
        m_SwordEffect->Stop();
        m_SwordEffect->Release();
        // Cleared so that the destructor does not release the effect a second time.
        m_SwordEffect = nullptr;
    }
}

void EnemyForm_E02::FallStep() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    // Turns the frame delta into seconds at 60 frames a second. A delta of 1 gives 1/60, and
    // gravity then takes about 0.33 off the vertical velocity.
    const float k = FrameTimer_GetDeltaGS() / 60.0f;
    m_FallVelocity[1] -= e02_hits::kGravity * k;
    KaVector at = node->GetPosition();
    at.x += (m_ExplodeVelocity[0] + m_FallVelocity[0]) * k;
    at.y += (m_ExplodeVelocity[1] + m_FallVelocity[1]) * k;
    at.z += (m_ExplodeVelocity[2] + m_FallVelocity[2]) * k;
    // Only the position is held at 0; the vertical velocity keeps its value and is later passed to
    // the ragdoll bodies by BuildRagdoll.
    if (m_GroundClampOff == 0 && at.y < 0.0f) at.y = 0.0f;
    node->SetPosition(at);
}

void EnemyForm_E02::UpdateFallingDown() {
    const MotionSlot& slot = GetBaseSlot(0);
    const float start = slot.motion != nullptr ? slot.StartFrame() : 0.0f;
    const float limit = GetTuningNumber("ENEMY_E02_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL");
    // Waits for the tuned number of frames after the motion's start frame or for its end,
    // whichever comes first. With start 5 and a limit of 30 the ragdoll begins at frame 35, or
    // earlier if the motion is shorter.
    if (!(GetMotionFrame() >= start + limit) && !IsMotionEnd()) return;
    // Restarted here so that the full 120 frames count from the start of the ragdoll.
    m_FadeTimer = kE02FadeFrames;
    SetRagdollEnabled(true);
    SetState(EFS_FALLEN);
}

void EnemyForm_E02::UpdateFallen() {
    using namespace e02_hits;
    const float dt = FrameTimer_GetDeltaGS();
    m_FadeTimer -= dt;
    if (m_FadeTimer <= 0.0f) {
        if (Enemy* enemy = GetEnemy()) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
        return;
    }
    if (m_FadeTimer >= kDarkenFrames) {
        // Runs from 0 at 120 frames left to 1 at 60 left. At 90 it is 1 - 30 / 60 = 0.5, which
        // sets each colour channel to -2.
        const float k = Clamp01(1.0f - (m_FadeTimer - kDarkenFrames) / kDarkenFrames);
        SetColor(kDarkness * k, kDarkness * k, kDarkness * k);
        return;
    }
    // The check below adds the delta back to get the previous timer, so the mask changes once:
    // going from 30.4 to 29.4 takes the alpha from about 0.507 to 0.49. The small constant absorbs
    // rounding when the previous value was exactly 30.
    SetAlpha(m_FadeTimer / kDarkenFrames);
    // The update in which the alpha drops below one half.
    if (m_FadeTimer / kDarkenFrames < 0.5f && (m_FadeTimer + dt + 0.0001f) / kDarkenFrames >= 0.5f)
        SetBodiesMask(kFadedMask);
}

// Changes the mask alone; each body keeps its own collision group.
void EnemyForm_E02::SetBodiesMask(uint32_t mask) {
    for (const auto& [part, body] : GetPartBodies())
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), mask);
    for (const auto& [part, body] : m_RagdollBodies)
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), mask);
}

// The ragdoll.

void EnemyForm_E02::SetRagdollEnabled(bool on) {
    const int32_t value = on ? 1 : 0;
    // Repeating the current value does nothing, so a second call with true cannot build another
    // set of bodies over the first.
    if (value == m_RagdollEnabled) return;
    m_RagdollEnabled = value;
    if (on)
        BuildRagdoll();
    else
        DestroyRagdoll();
}

RigidBody* EnemyForm_E02::FindRagdollBody(int32_t part) const {
    const auto found = m_RagdollBodies.find(part);
    return found != m_RagdollBodies.end() ? found->second : nullptr;
}

// Replaces the hit volumes by free bodies in the same places, each starting with the speed its
// node had in the motion plus the speed of the fall, and then joins them. Part 23 gets a body but
// no joint, so the wheel moves on its own.
void EnemyForm_E02::BuildRagdoll() {
    const EnemyForm_Humanoid_BodyPart& table = E02BodyPartTable::Get();
    Enemy* enemy = GetEnemy();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    if (enemy != nullptr) {
        KaMatrix m;
        enemy->GetWorldMatrix(&m);
        world = e02_hits::ToD3DX(m);
    }
    // Still in the enemy's local space, like the node velocities it is added to. The sum is turned
    // into world space once, by SoldierTurnDirection.
    const D3DXVECTOR3 fall(m_ExplodeVelocity[0] + m_FallVelocity[0], m_ExplodeVelocity[1] + m_FallVelocity[1],
                           m_ExplodeVelocity[2] + m_FallVelocity[2]);
    SoldierBodySettings settings = SoldierRagdollBodySettings();
    settings.friction = GetTuningNumber("ENEMY_E02_RAGDOLL_FRICTION");
    for (const auto& [part, hitVolume] : GetPartBodies()) {
        if (hitVolume == nullptr) continue;
        // Switched off before the new body appears in the same spot, so the two do not push each
        // other apart.
        SoldierSwitchOffHitVolume(hitVolume, 0, HitVolumeActivation::Force);
        const BodyPartRecord* record = table.FindPart(part);
        if (record == nullptr || record->shape == nullptr) continue;
        FragmentRigidBody* body = NewFragmentRigidBody(e02_hits::kRagdollMass, record->shape, hitVolume->GetWorldMatrix());
        if (body == nullptr) continue;
        m_RagdollBodies[part] = body;
        KaVector nodeVelocity{0.0f, 0.0f, 0.0f, 1.0f};
        GetMotionNodeVelocity(&nodeVelocity, GetBodyPartNode(part));
        const D3DXVECTOR3 velocity(nodeVelocity.x + fall.x, nodeVelocity.y + fall.y, nodeVelocity.z + fall.z);
        settings.linearVelocity = SoldierTurnDirection(world, velocity);
        SoldierApplyBodySettings(body, settings);
        PhysicsWorld_AddBody(body);
    }
    // Must come after the loop, which still reads node velocities from the running motion.
    StopAllMotions();
    const std::vector<RagdollJointRow> rows = e02_hits::JointRows();
    // Needs the finished body map, because the rows name parts and the joints connect the bodies
    // stored under them.
    BuildRagdollJoints(rows.data(), rows.size(), m_RagdollBodies, m_RagdollJoints, kE02JointSlots);
}

// Also called by the destructor when no ragdoll was built, so it has to cope with null joint slots
// and an empty body map.
void EnemyForm_E02::DestroyRagdoll() {
    SoldierDestroyRagdoll(m_RagdollJoints, kE02JointSlots, m_RagdollBodies);
}

// Lets the simulated bodies drive the model: each body's world matrix is taken back to its node,
// expressed relative to the form's own node and set as an override.
void EnemyForm_E02::ApplyRagdollPose() {
    if (m_RagdollEnabled == 0 || m_RagdollBodies.empty()) return;
    KaMatrix reference;
    KaMatrixIdentity(&reference);
    if (SceneNode* node = GetNode()) reference = node->GetWorldMatrix();
    const EnemyForm_Humanoid_BodyPart& table = E02BodyPartTable::Get();
    for (const auto& [part, body] : m_RagdollBodies) {
        if (body == nullptr) continue;
        // The body's frame back to its node: the inverse of the part's offset and turn.
        D3DXMATRIX offset;
        D3DXMatrixIdentity(&offset);
        // Raw node parts keep the identity, so their body frame is used as the node frame. For
        // part 12, offset by 0.2 in Y without a turn, the inverse puts the node 0.2 below the
        // body's centre along the body's Y axis.
        if (const BodyPartRecord* record = IsRawNodePart(part) ? nullptr : table.FindPart(part)) {
            MatrixSetRotationYawPitchRoll(&offset, record->angles[0], record->angles[1], record->angles[2]);
            offset._41 = record->offset[0];
            offset._42 = record->offset[1];
            offset._43 = record->offset[2];
        }
        D3DXMATRIX unoffset;
        float determinant = 0.0f;
        if (D3DXMatrixInverse(&unoffset, &determinant, &offset) == nullptr) D3DXMatrixIdentity(&unoffset);
        const KaMatrix nodeWorld = SoldierBodyNodeWorld(e02_hits::ToKa(unoffset), *body);
        const KaMatrix local = SoldierNodeOverride(nodeWorld, reference);
        SetNodeMatrix(GetBodyPartNode(part), &local, 1);
        // The spine body moves two nodes: its own bone from the table, 3, and node 1, which gets
        // the same matrix.
        if (part == kE02PartSpine) SetNodeMatrix(1, &local, 1);
    }
}
