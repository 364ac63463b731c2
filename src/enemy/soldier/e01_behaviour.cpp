// The soldier's per-frame life: Main with the slot speeds and the falling move, the behaviour's
// state machine, the landing footsteps and the explosion sound.
#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_shield.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_motion_select.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/weapon/weapon.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"

#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

using namespace enemy;

namespace e01_behaviour {

// m_FadeOutTimer counts down from this value. From 80 to 50 the body's colour darkens, below 50
// its alpha falls, and at zero the soldier is removed or its dying state ends.
constexpr float kFadeFrames = 80.0f;
constexpr float kAlphaFadeFrames = 50.0f;
// Spans the gap between kFadeFrames and kAlphaFadeFrames (80 - 50), so the darkening is complete
// just when the alpha fade begins. Change the three together.
constexpr float kDarkenFrames = 30.0f;
constexpr float kDarkenStrength = 4.0f;
constexpr uint32_t kFadedAttribute = 0x808000u;
constexpr int32_t kFadingLayerValue = 126;
constexpr float kFeignTakeUpFrame = 5.0f;
constexpr float kMovingSpeed = 0.0001f;
constexpr float kFirstDebutStepFrame = 58.0f;
constexpr float kSecondDebutStepFrame = 73.0f;
constexpr int32_t kDebutStepSound = SoundId(6, 200);  // SND_SE_ENVIRONMENT_ZEZ2_FEET_E01_NEW_01, _02 next
// SND_SE_ENVIRONMENT_ZEZ2_FEET_E01_01 .. _05.
constexpr int32_t kLandingSound = SoundId(6, 195);
constexpr int32_t kLandingSoundCount = 5;
constexpr int32_t kLandingMotions[] = {37, 38, 39, 40, 228, 225, 232, 233};
constexpr float kLandingSoundFrame = 5.0f;
constexpr float kNearDistance = 12.0f;
constexpr float kLandingRange = 50.0f;
constexpr float kExplosionVolumeFloor = 0.4f;
constexpr float kQuietSceneExplosionVolume = 0.35f;
constexpr float kFixedExplosionVolume = 0.5f;
constexpr float kRagdollLinearDamping = 0.9f;
constexpr float kRagdollAngularDamping = 0.85f;
constexpr int32_t kChestPart = 1;
// 20, 60 and 100 km/h in units per second.
constexpr float kWalkPace = 5.555556f;
constexpr float kRunPace = 16.666668f;
constexpr float kSprintPace = 27.777779f;

// Length of the move velocity over x, y and z; w stays out of it. Without an enemy the vector
// stays zero and so does the speed.
float Speed(const Enemy* enemy) {
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (enemy != nullptr) enemy->GetMoveVelocity(&v);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// In these poses a standing soldier's slots keep the speeds they already have, because Main then
// leaves its speed at -1.
bool KeepsSlotSpeeds(int32_t pose) {
    return pose == 3 || pose == 6 || pose == 7 || pose == 8;
}

// Eases in and out between 0 and 1, with input outside that range clamped: 0.25 gives 0.1875 -
// 0.03125 = 0.15625, and 0.5 gives 0.5.
float Smoothstep(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}

// Motions are matched by address against the bank's entries. The null test comes first so that a
// bank entry without a motion can't match an empty slot.
bool IsLandingMotion(const KaMotion* motion) {
    if (motion == nullptr) return false;
    for (int32_t index : kLandingMotions)
        if (DataMgr_GetNodeMotion(kE01MotionBank, index) == motion) return true;
    return false;
}

// The frame at which the normal loop resumes after a hurt: just past its start for types 0 and 2,
// halfway through for the others, so 20 for a motion 40 long. The slot must already hold the new
// loop, since both results are read from it.
float FrameAfterHurt(int32_t hurtType, const MotionSlot& slot) {
    if (hurtType == 0 || hurtType == 2) return slot.StartFrame() + 1.0f;
    return GetMotionLength(slot.motion) * 0.5f;
}

}  // namespace e01_behaviour

// Slot speeds are set before the base class's Main and the falling move is applied after it.
// Without the motion bank there is nothing to play, so the enemy is finished and taken out of the
// scene before any motion is touched.
void EnemyForm_E01::Main() {
    using namespace e01_behaviour;
    Enemy* enemy = GetEnemy();
    if (!DataMgr_IsBankLoaded(kE01MotionBank)) {
        if (enemy != nullptr) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
        return;
    }
    SyncMoveMotion();
    const int32_t state = GetState();
    if (state == EFS_MOVING || state == EFS_ATTACKING) {
        const float v = Speed(enemy);
        // A negative value means that the slots are left alone; the test below the switch relies
        // on it.
        float speed = -1.0f;
        switch (m_SpeedClass) {
            case kE01SpeedStand:
                if (!KeepsSlotSpeeds(enemy != nullptr ? enemy->GetPose() : -1)) speed = 1.0f;
                break;
            case kE01SpeedWalk:
                // Playback follows the real pace so that the feet match the ground: at 2.78 units
                // per second the walk plays at half speed. The clamp keeps a nearly still soldier
                // at 0.3 and a very fast one at 3.
                speed = ClampFloat(v / kWalkPace, 0.3f, 3.0f);
                break;
            case kE01SpeedRun:
                speed = ClampFloat(v / kRunPace, 0.3f, 3.0f);
                break;
            default:
                speed = ClampFloat(v / kSprintPace, 0.3f, 3.0f);
                break;
        }
        if (speed >= 0.0f) {
            SetSlotSpeed(0, speed);
            SetSlotSpeed(1, speed);
        }
    }
    UpdateFootstepEffects();
    EnemyForm_Humanoid::Main();
    // The state is read again instead of reusing the local copy, so a change made during the base
    // class's Main counts in this same frame.
    if (GetState() == EFS_FALLING_DOWN) {
        if (SceneNode* node = GetNode()) {
            // The delta is in frames at 60 per second and the velocities are per second: a delta
            // of 1 with a velocity of 6 moves the node by 0.1.
            const float step = FrameTimer_GetDeltaGS() / 60.0f;
            KaVector at = node->GetPosition();
            // The two entries are parts of one velocity, as UpdateTransformDead stores them:
            // horizontal in the first, vertical in the second. Their sum is the whole movement.
            at.x += (m_FallVelocity[0].x + m_FallVelocity[1].x) * step;
            at.y += (m_FallVelocity[0].y + m_FallVelocity[1].y) * step;
            at.z += (m_FallVelocity[0].z + m_FallVelocity[1].z) * step;
            node->SetPosition(at);
        }
        // The fall speeds up with the square of the motion's time: at frame 30 a quarter of the
        // second tuning value is added to the base, at frame 60 all of it.
        const float f = GetMotionFrame() / 60.0f;
        SetMotionSpeed(GetTuningNumber("ENEMY_E01_FALLING_DOWN_MOTION_SPEED_BASE") +
                       f * f * GetTuningNumber("ENEMY_E01_FALLING_DOWN_MOTION_SPEED_PARAM"));
    }
    SyncRagdollPose();
    UpdateNodeMatrices();
    UpdateLandingSound();
    if (m_EnemyShield != nullptr) m_EnemyShield->Update();
}

// Runs one handler per call, so a state set by a handler gets its own handler on the next call.
// The clean-up after the switch reads the state afresh and therefore already sees the new one.
void EnemyForm_E01::UpdateBehaviour() {
    switch (GetState()) {
        case EFS_TRANSFORM_IN:
            UpdateTransformIn();
            break;
        case EFS_MOVING:
            UpdateMoving();
            break;
        case EFS_ATTACK_IN:
            UpdateAttackIn();
            break;
        case EFS_ATTACKING:
            UpdateAttacking();
            break;
        case EFS_ATTACK_OUT:
            UpdateAttackOut();
            break;
        case EFS_FALLING_DOWN:
            UpdateFallingDown();
            break;
        case EFS_FALLEN:
            UpdateFallen();
            break;
        case EFS_TRANSFORM_OUT:
            if (IsMotionEnd()) SetState(EFS_TRANSFORM_OUT_END);
            break;
        case EFS_TRANSFORM_DEAD:
            UpdateTransformDead();
            break;
        case EFS_EXPLOSION_WAVE:
            UpdateExplosionWave();
            break;
        case EFS_IMPACT:
            UpdateImpact();
            break;
        default:
            break;
    }
    const int32_t state = GetState();
    // -1 means that no hurt motion is playing. The range test relies on the enum order: the moving
    // and attack states must lie together between EFS_MOVING and EFS_ATTACK_OUT.
    if (state < EFS_MOVING || state > EFS_ATTACK_OUT) m_HurtType = -1;
    // An impact left some other way gives the gravity back at once.
    if (state != EFS_IMPACT) RestoreImpactGravity();
}

// Used when the soldier goes back to moving or becomes a ragdoll. When an attack ends,
// UpdateAttacking has already turned the head and shoulder off with 0 as the second argument; this
// call with 1 follows once the attack-out motion is over.
void EnemyForm_E01::RotationsOff() {
    SetHeadShoulderWaistLink(0, 1);
    SetHeadLookAt(0, 1);
    SetShoulderAim(0, 1);
}

// UpdateAttacking calls this on every visible frame; the flag lets the weapon's feigned attack
// start once and not again until the flag is cleared.
void EnemyForm_E01::RestartWeaponFeign() {
    if (m_WeaponFeignRunning != 0) return;
    m_WeaponFeignRunning = 1;
    if (Weapon* weapon = GetWeapon()) weapon->StartFeignAttack();
}

// While the debut motion plays, this sounds its two footsteps and, for a debut from a parent,
// turns the placeholder's node. When the motion ends, the moving loop starts.
void EnemyForm_E01::UpdateTransformIn() {
    using namespace e01_behaviour;
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* node = placeholder != nullptr ? placeholder->GetNode() : nullptr;
    // Replaces the node's rotation and keeps its position. The translation has to be read first
    // because the whole local matrix is overwritten; a scale in the old matrix is not carried
    // over.
    const auto placeAt = [node](const D3DXQUATERNION& rotation) {
        if (node == nullptr) return;
        KaVector at;
        const KaMatrix& local = node->GetLocalMatrix();
        KaMatrixGetTranslation(&at, &local);
        D3DXMATRIX turned;
        GetBoneMatrixFromQuaternion(&turned, rotation);
        turned._41 = at.x;
        turned._42 = at.y;
        turned._43 = at.z;
        node->SetLocalMatrix(KaMatrixOf(turned));
    };
    if (IsMotionEnd()) {
        PlayMotionLoop(GetActionMotion(EFS_MOVING, -1.0f, -1, -1));
        SetState(EFS_MOVING);
        m_LastWalkFrame = 0.0f;
        // Sets the exact final rotation, since the last blended step may have stopped short of it.
        if (m_DebutFromParent != 0) placeAt(m_DebutTurn);
        return;
    }
    if (Speed(enemy) > kMovingSpeed) {
        const float f = GetBaseSlot(0).frame;
        // Tests for crossing the step frame, not for hitting it: going from 57 to 59.5 still
        // sounds the step at 58. One update sounds at most one step, the first if both are
        // crossed.
        if (m_LastWalkFrame < kFirstDebutStepFrame && f >= kFirstDebutStepFrame)
            SoundMgr_PlaySE(kDebutStepSound, 1.0f);
        else if (m_LastWalkFrame < kSecondDebutStepFrame && f >= kSecondDebutStepFrame)
            SoundMgr_PlaySE(kDebutStepSound + 1, 1.0f);
        m_LastWalkFrame = f;
    }
    if (m_DebutFromParent != 0) {
        const MotionSlot& slot = GetBaseSlot(0);
        const float length = GetMotionLength(slot.motion);
        // Progress through the motion from 0 to 1; a motion of zero length counts as not started,
        // which avoids the division.
        const float t = length > 0.0f ? (slot.frame - slot.StartFrame()) / length : 0.0f;
        if (t > 0.5f) {
            D3DXQUATERNION q;
            // The rotation is untouched for the first half of the motion and eased over the
            // second. At t = 0.75 the input is 0.5 and the node is halfway between the two
            // rotations.
            QuaternionSlerp(&q, &m_DebutRotation, &m_DebutTurn, Smoothstep((t - 0.5f) * 2.0f));
            placeAt(q);
        }
    }
}

void EnemyForm_E01::UpdateMoving() {
    using namespace e01_behaviour;
    // An invisible soldier keeps its pending requests and hurt state until it is visible again.
    if (IsVisible() == 0) return;
    const MotionSlot& slot = GetBaseSlot(0);
    if (m_HurtType == -1) {
        // A request waits until the loop is within its first five frames, where the attack-in
        // motion can take over at the same frame without a jump in the stride.
        if (m_FeignStartRequest != 0 && slot.frame <= kFeignTakeUpFrame) {
            m_FeignStartRequest = 0;
            if (KaMotion* attackIn = GetActionMotion(EFS_ATTACK_IN, -1.0f, -1, -1)) {
                // Copied before PlayMotion, which replaces what the slot holds.
                const float frame = slot.frame;
                PlayMotion(attackIn);
                SetSlotFrame(0, frame);
            } else {
                // With no attack-in motion the current one is put at its end and stops looping, so
                // that UpdateAttackIn can find it finished instead of waiting on a loop.
                SetSlotFrame(0, slot.EndFrame());
                SetSlotLoop(0, 0);
            }
            SetBlendFrames(5.0f);
            SetHeadShoulderWaistLink(1, 1);
            SetState(EFS_ATTACK_IN);
        }
    } else if (m_HurtMotion == nullptr || slot.motion != m_HurtMotion) {
        // The hurt motion was replaced by something else, so only the marker is cleared and the
        // current motion goes on.
        m_HurtType = -1;
    } else if (slot.frame >= slot.EndFrame() - 1.0f) {
        StartCrossFade(0);
        SetSlotMotion(0, GetActionMotion(EFS_MOVING, -1.0f, -1, -1));
        SetSlotLoop(0, 1);
        // Must follow SetSlotMotion, because the resume frame is computed from the motion now in
        // the slot. The hurt type is needed here too, so it is cleared last.
        SetSlotFrame(0, FrameAfterHurt(m_HurtType, GetBaseSlot(0)));
        SetBlendFrames(15.0f);
        m_HurtType = -1;
    }
    UpdateFootstepSound();
}

// Start requests are dropped here because the weapon is already being raised. A stop request is
// kept until the motion ends and then sends the soldier back to moving instead of into the attack.
void EnemyForm_E01::UpdateAttackIn() {
    m_FeignStartRequest = 0;
    if (IsMotionEnd()) {
        if (m_FeignStopRequest == 0) {
            SetHeadLookAt(1, 0);
            SetShoulderAim(1, 0);
            SetState(EFS_ATTACKING);
        } else {
            m_FeignStopRequest = 0;
            PlayMotionLoop(GetActionMotion(EFS_MOVING, -1.0f, -1, -1));
            SetBlendFrames(5.0f);
            RotationsOff();
            SetState(EFS_MOVING);
        }
        RestartWeaponFeign();
    }
    UpdateFootstepSound();
}

void EnemyForm_E01::UpdateAttacking() {
    using namespace e01_behaviour;
    // Cleared before the visibility test, so a start request made during an attack can't linger
    // and trigger another one later.
    m_FeignStartRequest = 0;
    if (IsVisible() == 0) return;
    const MotionSlot& slot = GetBaseSlot(0);
    if (m_HurtType == -1) {
        if (m_FeignStopRequest != 0 && slot.frame <= kFeignTakeUpFrame) {
            m_FeignStopRequest = 0;
            if (Weapon* weapon = GetWeapon()) weapon->StopFeignAttack();
            // As in UpdateMoving, the frame is saved before the new motion takes the slot, so the
            // attack-out motion continues at the same point of the stride.
            const float frame = slot.frame;
            PlayMotion(GetActionMotion(EFS_ATTACK_OUT, -1.0f, -1, -1));
            SetSlotFrame(0, frame);
            SetBlendFrames(10.0f);
            SetHeadShoulderWaistLink(0, 1);
            SetHeadLookAt(0, 0);
            SetShoulderAim(0, 0);
            SetState(EFS_ATTACK_OUT);
        }
    } else if (m_HurtMotion == nullptr || slot.motion != m_HurtMotion) {
        m_HurtType = -1;
    } else {
        // Types 0, 1, 4 and 5 end at the stored m_HurtFrameLength, which may cut the motion short;
        // the others play to one frame before its end.
        const bool framed = m_HurtType == 0 || m_HurtType == 1 || m_HurtType == 4 || m_HurtType == 5;
        const float limit = framed ? m_HurtFrameLength : slot.EndFrame() - 1.0f;
        if (slot.frame >= limit) {
            StartCrossFade(1);
            SetSlotMotion(0, GetActionMotion(EFS_ATTACKING, -1.0f, -1, -1));
            SetSlotLoop(0, 1);
            SetSlotFrame(0, FrameAfterHurt(m_HurtType, GetBaseSlot(0)));
            // Types 4 and 5 need the waist link, head and shoulder switched on again before the
            // aim goes on. Types 0 and 1 differ only in the blend length, which is tuned
            // separately.
            if (m_HurtType == 4 || m_HurtType == 5) {
                SetHeadShoulderWaistLink(1, 1);
                SetHeadLookAt(1, 0);
                SetShoulderAim(1, 0);
                SetBlendFrames(GetTuningNumber("ENEMY_E01_PERFORM_WHOLE_BODY_HURT_MOTION_LINK_FRAME"));
            } else if (m_HurtType == 0 || m_HurtType == 1) {
                SetBlendFrames(GetTuningNumber("ENEMY_E01_PERFORM_UP_BODY_HURT_MOTION_LINK_FRAME"));
            } else {
                SetBlendFrames(5.0f);
            }
            m_HurtType = -1;
        }
    }
    RestartWeaponFeign();
    UpdateFootstepSound();
}

// Stop requests are dropped because the weapon is already being lowered. A start request is left
// standing, and UpdateMoving can take it up afterwards.
void EnemyForm_E01::UpdateAttackOut() {
    m_FeignStopRequest = 0;
    if (IsMotionEnd()) {
        PlayMotionLoop(GetActionMotion(EFS_MOVING, -1.0f, -1, -1));
        SetBlendFrames(5.0f);
        RotationsOff();
        SetState(EFS_MOVING);
    }
    UpdateFootstepSound();
}

// Plays part of the falling motion, then hands the body to the ragdoll; m_FallingSkip goes there
// at once.
void EnemyForm_E01::UpdateFallingDown() {
    using namespace e01_behaviour;
    if (m_FallingSkip == 0) {
        const MotionSlot& slot = GetBaseSlot(0);
        // The share is taken of the end frame: with start 0, end 60, share 0.5 and
        // m_FallingStartFrame 10 the ragdoll takes over at frame 40. The end of the motion also
        // counts, so a threshold beyond it can't hold the soldier in this state.
        const float ragdollFrame =
            slot.StartFrame() +
            slot.EndFrame() *
                GetTuningNumber("ENEMY_E01_FALLING_DOWN_MOTION_FRAME_PERCENT_BEFORE_RAGDOLL") +
            m_FallingStartFrame;
        if (slot.frame < ragdollFrame && !IsMotionEnd()) return;
    }
    m_FadeOutTimer = kFadeFrames;
    SetRagdoll(true);
    RotationsOff();
    SetState(EFS_FALLEN);
}

// Alpha is t / 50. The attribute of the bodies changes as alpha passes one half: with t = 24 and a
// step of 1 the earlier value of 25 gives 0.5, so this is the crossing. The small addition keeps
// rounding from missing it.
void EnemyForm_E01::FadeStep(float t, float step) {
    using namespace e01_behaviour;
    const float alpha = t / kAlphaFadeFrames;
    if (alpha < 0.5f && (t + step + 0.0001f) / kAlphaFadeFrames >= 0.5f) SetBodiesAttribute(kFadedAttribute);
    SetAlpha(alpha);
}

// The strength grows as the timer falls: 0 at t = 80, -2 on each channel at 65 and the full -4 at
// 50.
void EnemyForm_E01::DarkenStep(float t) {
    using namespace e01_behaviour;
    const float c = std::clamp(1.0f - (t - kAlphaFadeFrames) / kDarkenFrames, 0.0f, 1.0f);
    SetColor(-kDarkenStrength * c, -kDarkenStrength * c, -kDarkenStrength * c);
}

// The timer must have been set before this state is entered. It falls by one a call, so a soldier
// entering with 80 is removed on the eightieth.
void EnemyForm_E01::UpdateFallen() {
    using namespace e01_behaviour;
    m_FadeOutTimer -= 1.0f;
    // A soldier killed by the laser sight may arrive here still playing its falling motion. It
    // becomes a ragdoll at the tuned frame, and the m_RagdollOn test keeps that from being
    // repeated.
    if (m_Traits.laserSightFalls && m_LaserSightKill != 0 && m_RagdollOn == 0 &&
        GetMotionFrame() >= GetTuningNumber("ENEMY_E01_FALLING_DOWN_MOTION_FRAME_BY_LASERSIGHT")) {
        SetRagdoll(true);
        RotationsOff();
    }
    const float t = m_FadeOutTimer;
    if (t <= 0.0f) {
        if (Enemy* enemy = GetEnemy()) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
    } else if (t < kAlphaFadeFrames) {
        FadeStep(t, FrameTimer_GetDeltaNOGS());
        SetLayerOverride(1, kFadingLayerValue);
        if (m_Traits.hasShotReactionSwitch) m_ShotReactions = 0;
    } else if (t <= kFadeFrames) {
        DarkenStep(t);
    }
}

// The timer also tells the two phases apart. At zero or below the death motion is still playing;
// its end sets the timer and starts the ragdoll, and later calls fade the body. The state must
// therefore be entered with no fade running.
void EnemyForm_E01::UpdateTransformDead() {
    using namespace e01_behaviour;
    if (m_FadeOutTimer <= 0.0f) {
        if (!IsMotionEnd()) return;
        m_FadeOutTimer = kFadeFrames;
        KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
        if (Enemy* enemy = GetEnemy()) enemy->GetMoveVelocity(&v);
        D3DXVECTOR3 local(v.x, v.y, v.z);
        if (SceneNode* node = GetNode()) {
            const D3DXMATRIX world = D3DXMatrixOf(node->GetWorldMatrix());
            D3DXMATRIX inverse;
            // Brings the world velocity into the node's own axes; transforming it as a normal
            // leaves the node's position out. If the matrix can't be inverted, the world velocity
            // is used unchanged.
            if (D3DXMatrixInverse(&inverse, nullptr, &world) != nullptr) {
                const D3DXVECTOR3 direction = local;
                D3DXVec3TransformNormal(&local, &direction, &inverse);
            }
        }
        m_FallVelocity[0] = D3DXVECTOR3(local.x, 0.0f, local.z);
        m_FallVelocity[1] = D3DXVECTOR3(0.0f, local.y, 0.0f);
        SetRagdoll(true);
        return;
    }
    const float step = FrameTimer_GetDeltaNOGS();
    m_FadeOutTimer -= step;
    const float t = m_FadeOutTimer;
    if (t <= 0.0f)
        SetState(EFS_TRANSFORM_DEAD_END);
    else if (t <= kAlphaFadeFrames)
        FadeStep(t, step);
    else if (t <= kFadeFrames)
        DarkenStep(t);
}

// Done in a single call, because it leaves for EFS_FALLEN. The ragdoll comes first, since both the
// damping and the push work on its bodies.
void EnemyForm_E01::UpdateExplosionWave() {
    using namespace e01_behaviour;
    SetRagdoll(true);
    for (const auto& [part, body] : m_RagdollBodies)
        if (btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr)
            library->setDamping(kRagdollLinearDamping, kRagdollAngularDamping);
    m_FadeOutTimer = kFadeFrames;
    RotationsOff();
    SetState(EFS_FALLEN);
    ApplyExplosionPush(m_RagdollBodies);
}

// The first call sets up the ragdoll, the push and the gravity; the impact flag keeps later calls
// to the countdown. After GetImpactParameter frames the soldier is treated as fallen.
void EnemyForm_E01::UpdateImpact() {
    using namespace e01_behaviour;
    if (GetImpactFlag() == 0) {
        SetImpactFlag(1);
        m_ImpactElapsed = 0.0f;
        // Threshold and mass are set before the impact ragdoll is switched on, so that they are in
        // place when it starts.
        m_DeathBreakingThreshold =
            GetTuningNumber("ENEMY_E01_RAGDOLL_BREAKING_IMPULSE_THRESHOLD_IMPACT");
        m_RagdollMass = GetTuningNumber("ENEMY_E01_RAGDOLL_MASS_IMPACT");
        SetImpactRagdoll(true);
        // Set now but not counted down during the impact, so UpdateFallen begins with the full
        // fade.
        m_FadeOutTimer = kFadeFrames;
        RotationsOff();
        const auto chest = m_RagdollBodies.find(kChestPart);
        btRigidBody* library = chest != m_RagdollBodies.end() && chest->second != nullptr
                                   ? chest->second->GetLibraryBody()
                                   : nullptr;
        // Bullet gives static bodies an inverse mass of zero, which would make the division below
        // infinite.
        if (library != nullptr && library->getInvMass() > 0.0f) {
            const float* v = GetImpactVector();
            const btScalar mass = 1.0f / library->getInvMass();
            // Multiplying by the mass makes the vector a change of velocity: with mass 5 and a
            // vector of length 10 the impulse is 50 and the chest gains 10, whatever its mass.
            // Activation wakes a sleeping body, which would otherwise not move.
            library->applyCentralImpulse(btVector3(v[0], v[1], v[2]) * mass);
            library->activate(true);
        }
        if (btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
            world != nullptr && m_ImpactGravityLowered == 0) {
            // The gravity belongs to the whole physics world, so the amount taken is remembered
            // for giving back. With -10 and a drop of 20 it becomes -30.
            m_ImpactGravityDrop = GetTuningNumber("COBOT_IMPACT_GRAVITY_POWER");
            btVector3 gravity = world->getGravity();
            gravity.setY(gravity.y() - m_ImpactGravityDrop);
            world->setGravity(gravity);
            m_ImpactGravityLowered = 1;
        }
    }
    m_ImpactElapsed += FrameTimer_GetDeltaNOGS();
    if (m_ImpactElapsed >= GetImpactParameter()) {
        SetState(EFS_FALLEN);
        RestoreImpactGravity();
    }
}

// Adds the drop back instead of restoring a saved vector, so overlapping impacts of several
// soldiers can end in any order: two drops of 5 take -10 to -20, then back through -15. The flag
// makes further calls do nothing.
void EnemyForm_E01::RestoreImpactGravity() {
    if (m_ImpactGravityLowered == 0) return;
    m_ImpactGravityLowered = 0;
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    if (world == nullptr) return;
    btVector3 gravity = world->getGravity();
    gravity.setY(gravity.y() + m_ImpactGravityDrop);
    world->setGravity(gravity);
}

// Covers both the part bodies and the ragdoll's, as either set may exist. Each body keeps its
// group.
void EnemyForm_E01::SetBodiesAttribute(uint32_t attribute) {
    for (const auto& [part, body] : GetPartBodies())
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), attribute);
    for (const auto& [part, body] : m_RagdollBodies)
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), attribute);
}

// A change to a landing motion arms the sound, which then waits for frame 5. Remembering the last
// motion keeps one landing from arming it on every frame.
void EnemyForm_E01::UpdateLandingSound() {
    using namespace e01_behaviour;
    KaMotion* motion = GetBaseSlot(0).motion;
    if (motion != m_LastLandingMotion) {
        m_LastLandingMotion = motion;
        if (IsLandingMotion(motion)) m_LandingSoundPending = 1;
    }
    if (m_LandingSoundPending == 0 || m_LastLandingMotion == nullptr || GetMotionFrame() < kLandingSoundFrame)
        return;
    // Cleared before the distance test, so a landing too far away is dropped, not played late when
    // the camera comes closer.
    m_LandingSoundPending = 0;
    const float d = DistanceFromCameraToHips();
    if (!(d <= kLandingRange)) return;
    const float scale = m_Traits.landingVolumeScale;
    // Full volume up to 12 units, then a linear fall: at 37 with a scale of 1 it is 1 - 25 / 50 =
    // 0.5. The trait's floor keeps distant landings audible up to 50 units.
    const float volume = d <= kNearDistance ? scale
                                            : std::max(m_Traits.landingVolumeFloor,
                                                       scale * (1.0f - (d - kNearDistance) / kLandingRange));
    SoundMgr_PlaySE(kLandingSound + KaMathRandInt(kLandingSoundCount), volume);
}

// The hips matrix is relative to the enemy, so it is multiplied by the enemy's world matrix before
// its translation is measured. Without an enemy the identity stands in.
float EnemyForm_E01::DistanceFromCameraToHips() {
    KaMatrix part, world, placed;
    GetBodyPartWorldMatrix(kE01PartHips, &part);
    KaMatrixIdentity(&world);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &part, &world);
    return DistanceFromCamera(placed.m[12], placed.m[13], placed.m[14]);
}

// The quiet scene takes precedence over the distance rule, and the fixed volume applies when
// neither does.
void EnemyForm_E01::PlayExplodeSe() {
    using namespace e01_behaviour;
    if (m_ExplodeSeEnabled == 0) return;
    float volume = kFixedExplosionVolume;
    if (m_Traits.quietExplosionScene && GmMgr_GetStageNo() == 1 && GmMgr_GetSceneNo() == 4) {
        volume = kQuietSceneExplosionVolume;
    } else if (IsExplodeSeByDistance()) {
        const float d = DistanceFromCameraToHips();
        const float range = GetMaxDistanceForExplodeSe();
        if (!(d < range)) return;
        const float scale = m_Traits.explodeVolumeScale;
        // With a range of 40 and a scale of 1, a distance of 32 gives 1 - 20 / 40 = 0.5, while 39
        // gives 0.325 and is raised to the floor of 0.4. The floor is not scaled.
        volume = d <= kNearDistance
                     ? scale
                     : std::max(kExplosionVolumeFloor, (1.0f - (d - kNearDistance) / range) * scale);
    }
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_DIE_BOOM, volume);
}
