// The E02's state machine and its script actions: transforms, riding, the knife stance, swings
// and their hit on the player, the charge start and the sword effects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e02_attack_path.h"
#include "enemy/soldier/e02_form.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/screen/ka_screen.h"
#include "script/constants/script_ex_param.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

namespace e02_behaviour {

// Turns script requests and the form's current state into motions, knife hits, charges and sword
// effects. A request that comes too early is kept in m_AttackPending or m_FeignPending, and the
// per-state updates run by UpdateBehaviour replay it later. m_AttackReady is 0 while a swing runs,
// and m_AttackFired tells whether that swing has already hit. Swings are timed by the frame of
// base slot 0, while charge types hand the movement to a path modifier. The sword effect changes
// from its first kind to its second through a timer shared by the turn-in and attacking states.
constexpr float kTurnBlend = 5.0f;
constexpr float kSwingBlend = 10.0f;
constexpr float kSwordFrame = 12.0f;
constexpr float kSwordSwitchFrames = 50.0f;
constexpr int32_t kGameCameraSlot = 9;
constexpr int32_t kSwordLayer = 11;
// Degrees are tilted one way for normal swings and the other way for jump swings; the spread is
// the full width of the random variation, half to each side.
constexpr float kSlashAngle = 60.0f;
constexpr float kSlashSpread = 30.0f;
// Half the band around the screen centre in which the player is chosen at random.
constexpr float kCentreBand = 5.0f;
constexpr int32_t kDamageSource = 2;

// The frame of the swing's base slot at which the knife hits; -1 for types that never hit.
float HitFrame(int32_t type) {
    switch (type) {
        case ATTACK_JUMP_NORMAL:
            return 4.0f;
        case ATTACK_JUMP_NORMAL_TR:
        case ATTACK_NORMAL_TR:
            return 10.0f;
        case ATTACK_NORMAL:
        case ATTACK_NORMAL_EX:
        case ATTACK_NORMAL_EX_RETURN:
        case ATTACK_JUMP_EX:
            return 3.0f;
        case ATTACK_NORMAL_TO_JUMP:
            return 30.0f;
        default:
            // A negative frame makes TryKnifeHit refuse, and it lets UpdateAttacking end the swing
            // on the motion alone.
            return -1.0f;
    }
}

// Toward zero, kept inside the int range; 0 for a value that is not a number.
int32_t TruncateToInt(float value) {
    // Infinities also give 0, not just NaN.
    if (!std::isfinite(value)) return 0;
    // The clamp is done in double because float cannot hold 2147483647 and would round it up to
    // 2147483648, which overflows the cast. 12.9 becomes 12 and -12.9 becomes -12.
    return static_cast<int32_t>(std::clamp(static_cast<double>(value), -2147483647.0, 2147483647.0));
}

bool IsChargeType(int32_t type) {
    return type == ATTACK_NORMAL_EX_READY || type == ATTACK_NORMAL_EX_RETURN_READY || type == ATTACK_JUMP_EX_READY;
}

}  // namespace e02_behaviour

void EnemyForm_E02::SetState(int32_t state) {
    const int32_t current = GetState();
    // A form caught in an explosion wave can only go on to falling down; other requests are
    // dropped without notice.
    if (current == EFS_EXPLOSION_WAVE && state != EFS_FALLING_DOWN) return;
    if (state == current) return;
    // The base refuses anything but EFS_FALLEN from a thrown state; the E02 accepts what passed
    // above, so it steps the base off the thrown state first and lets it store and notify.
    if (current == EFS_EXPLOSION_WAVE || current == EFS_IMPACT)
        ForceState(state == EFS_NONE ? EFS_MOVING : EFS_NONE);
    EnemyForm::SetState(state);
}

// Jump poses get the first sword effect already here; UpdateTransformIn replaces it with the
// second when the motion ends.
void EnemyForm_E02::TransformIn(int32_t pose) {
    if (pose == ENEMY_POSE_JUMP || pose == ENEMY_POSE_JUMP_TR) CreateSwordEffect();
    PlayMotion(GetActionMotion(1, -1.0f, -1, -1));
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_E02::TransformOut(int32_t /*pose*/) {
    PlayMotion(Motion(e02_motion::kTransformOut));
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_E02::StartFeignAttack() {
    const int32_t state = GetState();
    if (state == EFS_FALLING_DOWN || state == EFS_FALLEN) return;
    // With fewer than two script parameters the form aims at the player with a ramp; otherwise
    // parameter 1 gives the kind and parameter 2 switches aiming.
    if (GetScriptExParamNum() < 2) {
        m_AimEnabled = 1;
        m_AimRampIn = kE02AimRampFrames;
    } else {
        m_FeignKind = GetScriptExParam(1);
        m_AimEnabled = GetExParamBool(2) ? 1 : 0;
        if (m_FeignKind == 1) m_AttackType = ATTACK_NORMAL_TR;
    }
    Enemy* enemy = GetEnemy();
    if (enemy != nullptr) enemy->SetAimAtPlayer(m_AimEnabled);
    // The transform motion is left to finish. UpdateTransformIn sees the flag and calls this
    // method again.
    if (state == EFS_TRANSFORM_IN) {
        m_FeignPending = 1;
        return;
    }
    KaVector at{0.0f, 0.0f, 0.0f, 1.0f};
    if (enemy != nullptr) enemy->GetWorldPosition(&at);
    // The side is 1 when the enemy lies at positive x in camera space. Without an enemy the world
    // origin is tested instead.
    m_SideFlag = CameraSpaceX(at) > 0.0f ? 1 : 0;
    PlayWithFade(GetActionMotion(3, -1.0f, -1, -1), false, true, e02_behaviour::kTurnBlend);
    SetState(EFS_ATTACK_IN);
}

void EnemyForm_E02::StopFeignAttack() {
    const int32_t state = GetState();
    if (state == EFS_FALLING_DOWN || state == EFS_FALLEN) return;
    PlayWithFade(Motion(e02_motion::kTurnOut), false, true, e02_behaviour::kTurnBlend);
    SetState(EFS_ATTACK_OUT);
    m_AimEnabled = 0;
    m_AimRampOut = kE02AimRampFrames;
}

// Starts a swing or a charge, or stores the request when the knife stance is not ready.
void EnemyForm_E02::Attack(int32_t type) {
    const int32_t state = GetState();
    if (state == EFS_FALLING_DOWN || state == EFS_FALLEN) return;
    // Stored before the readiness test, because the replay passes m_AttackType back in. A second
    // early request therefore replaces the first.
    m_AttackType = type;
    if (m_AttackReady == 0) {
        m_AttackPending = 1;
        return;
    }
    // Only this type turns aiming on; the others pass on whatever the feign attack left set.
    if (type == ATTACK_NORMAL) m_AimEnabled = 1;
    if (Enemy* enemy = GetEnemy()) enemy->SetAimAtPlayer(m_AimEnabled);
    if (e02_behaviour::IsChargeType(type))
        StartCharge(type);
    else
        StartSwing();
}

void EnemyForm_E02::StartSwing() {
    // Marks the swing as running, which sends UpdateAttacking down its hit and end-of-motion
    // branch.
    m_AttackReady = 0;
    m_AttackFired = 0;
    SetState(EFS_ATTACKING);
    PlayWithFade(GetActionMotion(4, -1.0f, -1, -1), false, true, e02_behaviour::kSwingBlend);
}

void EnemyForm_E02::StartCharge(int32_t type) {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    const float stance = GetMotionLength(GetActionMotion(4, -1.0f, -1, -1));
    const float timing = DiffMgr_GetEnemyParam("AtkTiming", enemy->GetSpecialId(), ENEMY_FORM_TYPE_E02);
    if (type == ATTACK_JUMP_EX_READY) {
        AttackPathModifierJ* jump = NewAttackPathModifierJ(enemy, this);
        if (jump == nullptr) return;
        // The end x goes in before SetJumpInTime, which derives the line velocity from the
        // distance between the end points.
        jump->SetCurveEndX(GetE02KeyNumber(enemy->GetId()));
        jump->SetJumpInTime(timing);
        // The longer of the two is used, so the phase covers the stance motion as well as the
        // leave time: a stance of 20 and a leave time of 35 give 35.
        const float attacking = stance > jump->GetLeaveTime() ? stance : jump->GetLeaveTime();
        // The approach length is read back and passed in again, since SetTimes takes all three
        // phases at once.
        jump->SetTimes(jump->GetTotalTime(1), attacking,
                       GetTuningNumber("ENEMY_E02_ATTACK_OUT_JUMP_TOTAL_FRAME"));
        // Gives up the caller's reference; the modifier's node holds the other one and keeps it
        // alive.
        jump->Release();
        return;
    }
    AttackPathModifier* path = NewAttackPathModifier(enemy, this);
    if (path == nullptr) return;
    path->SetTimes(timing, stance, GetTuningNumber("ENEMY_E02_ATTACK_OUT_TIME"));
    path->Release();
}

// Sword effects on the knife arm.

void EnemyForm_E02::CreateSwordEffect() {
    // A previous effect plays on; the form only lets go of it.
    AttachSwordEffect(kE02SwordEffect);
    // Any kind other than 1 lets m_SwordTimer run on towards the second effect.
    m_SwordEffectKind = 0;
}

void EnemyForm_E02::CreateSwordEffect2() {
    AttachSwordEffect(kE02SwordEffect2);
    m_SwordEffectKind = 1;
}

// Drops the form's reference to the old effect without stopping it; callers that want it to end
// must stop it first, as SwitchToSwordEffect2 does. Without a node the form is left with no
// effect.
void EnemyForm_E02::AttachSwordEffect(int32_t effect) {
    if (m_SwordEffect != nullptr) {
        m_SwordEffect->Release();
        m_SwordEffect = nullptr;
    }
    if (GetNode() == nullptr) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* binder = new EntityNodeBinder(this, GetBodyPartNode(kE02PartKnifeArm), identity);
    PlixEffect_Create(&m_SwordEffect, 0, data, binder, e02_behaviour::kSwordLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f},
                      0.0f);
    // Released only after the create call, which still needs the binder.
    binder->Release();
}

void EnemyForm_E02::SwitchToSwordEffect2() {
    if (m_SwordEffect != nullptr) {
        m_SwordEffect->Stop();
        m_SwordEffect->Release();
        m_SwordEffect = nullptr;
    }
    CreateSwordEffect2();
}

// The state machine.

void EnemyForm_E02::UpdateBehaviour() {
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
        case EFS_EXPLOSION_WAVE:
            // The wave state lasts until the next update, and this is the one change SetState
            // accepts from it.
            SetState(EFS_FALLING_DOWN);
            break;
        default:
            break;
    }
    // Read again because the handlers above may have changed the state. A pending hurt reaction
    // survives only from EFS_MOVING to EFS_ATTACK_OUT.
    const int32_t state = GetState();
    if (state < EFS_MOVING || state > EFS_ATTACK_OUT) m_HurtKind = 0;
}

void EnemyForm_E02::UpdateTransformIn() {
    if (!IsMotionEnd()) return;
    const int32_t pose = GetEnemy() != nullptr ? GetEnemy()->GetPose() : -1;
    if (pose == ENEMY_POSE_JUMP || pose == ENEMY_POSE_JUMP_TR) {
        SetState(EFS_ATTACKING);
        // Jump poses skip the turn-in, so the stance counts as ready at once and the first attack
        // need not wait.
        m_AttackReady = 1;
        SwitchToSwordEffect2();
    } else if (m_FeignPending == 0) {
        PlayWithFade(Motion(e02_motion::kRide), true, false, e02_behaviour::kTurnBlend);
        SetState(EFS_MOVING);
    } else {
        // The state must leave EFS_TRANSFORM_IN before the replay, or StartFeignAttack would just
        // queue itself again.
        SetState(EFS_MOVING);
        StartFeignAttack();
        m_FeignPending = 0;
    }
}

void EnemyForm_E02::UpdateMoving() {
    if (IsVisible() == 0) return;
    // Hurt recovery comes first; waiting requests keep their flags and are served on a later
    // update.
    if (m_HurtKind != 0) {
        RecoverFromHurt(Motion(e02_motion::kRide), true);
    } else if (m_FeignPending != 0) {
        StartFeignAttack();
        m_FeignPending = 0;
    } else if (m_AttackPending != 0) {
        // Cleared first: a request riding cannot serve stays pending.
        m_AttackPending = 0;
        Attack(m_AttackType);
    }
}

void EnemyForm_E02::UpdateAttackIn() {
    if (!IsMotionEnd()) {
        // The flag lets the effect appear once, on the first update at or past frame 12, even if
        // that exact frame is skipped.
        if (m_SwordShownAtFrame12 == 0 && GetMotionFrame() >= e02_behaviour::kSwordFrame) {
            CreateSwordEffect();
            m_SwordShownAtFrame12 = 1;
        }
    } else {
        m_AttackReady = 1;
        // A waiting attack starts straight from the end of the turn, without playing the stance
        // first.
        if (m_AttackPending != 0) {
            m_AttackPending = 0;
            Attack(m_AttackType);
            return;
        }
        PlayWithFade(GetActionMotion(4, -1.0f, -1, -1), true, false, e02_behaviour::kTurnBlend);
        SetState(EFS_ATTACKING);
    }
    // Time gathered here carries over into UpdateAttacking.
    if (m_FeignKind != 2 && m_SwordEffectKind != 1) m_SwordTimer += FrameTimer_GetDeltaGS();
}

void EnemyForm_E02::UpdateAttacking() {
    if (m_FeignKind != 2 && m_SwordEffectKind != 1) {
        // With steps of 1, a timer that reached 30 during the turn needs 20 more updates to reach
        // 50, and the update after that switches the effect. The switch sets the kind to 1, which
        // closes this block.
        if (m_SwordTimer < e02_behaviour::kSwordSwitchFrames)
            m_SwordTimer += FrameTimer_GetDeltaGS();
        else
            SwitchToSwordEffect2();
    }
    if (m_AttackReady == 0) {
        // Once m_AttackFired is set the hit test is skipped, so a swing hits at most once.
        const bool hit = m_AttackFired == 0 && TryKnifeHit();
        // A swing that can hit ends only once it has hit.
        if (m_AttackFired == 0 && !hit && e02_behaviour::HitFrame(m_AttackType) >= 0.0f) return;
        if (!IsMotionEnd()) return;
        m_AttackReady = 1;
        KaVector at{0.0f, 0.0f, 0.0f, 1.0f};
        if (Enemy* enemy = GetEnemy()) enemy->GetWorldPosition(&at);
        m_SideFlag = CameraSpaceX(at) > 0.0f ? 1 : 0;
        // ATTACK_JUMP_NORMAL_TR does not fade back to the stance here.
        if (m_AttackType != ATTACK_JUMP_NORMAL_TR)
            PlayWithFade(GetActionMotion(4, -1.0f, -1, -1), true, false, e02_behaviour::kTurnBlend);
        // The parts are copied out first so that no mark is removed while the container is being
        // walked.
        std::vector<int32_t> marked;
        for (const auto& [part, mark] : GetAttackMarks()) marked.push_back(part);
        for (int32_t part : marked) RemoveAttackMark(part);
        return;
    }
    if (m_HurtKind != 0) {
        RecoverFromHurt(GetActionMotion(4, -1.0f, -1, -1), false);
    } else if (m_AttackPending != 0) {
        m_AttackReady = 1;
        m_AttackPending = 0;
        Attack(m_AttackType);
    }
}

void EnemyForm_E02::UpdateAttackOut() {
    if (!IsMotionEnd()) return;
    SetSlotMotion(0, Motion(e02_motion::kRide));
    SetSlotSpeed(0, 1.0f);
    SetSlotLoop(0, 1);
    SetState(EFS_MOVING);
}

// Waits for the hurt motion to come within one frame of its end, then fades into the given motion.
// With an end frame of 30 it acts from frame 29.
void EnemyForm_E02::RecoverFromHurt(KaMotion* motion, bool loop) {
    const MotionSlot& slot = GetBaseSlot(0);
    if (slot.motion == nullptr) {
        m_HurtKind = 0;
        return;
    }
    if (slot.frame < slot.EndFrame() - 1.0f) return;
    MotionSlot next;
    next.motion = motion;
    // Hurt kinds 3 and 4 resume one frame after the start, the others halfway through: an 80-frame
    // motion resumes at frame 40. The empty slot serves just to look up the start frame.
    const float frame = m_HurtKind == 3 || m_HurtKind == 4 ? next.StartFrame() + 1.0f : GetMotionLength(motion) * 0.5f;
    // Called while slot 0 still holds the hurt motion, which the next lines overwrite.
    StartCrossFade(0);
    SetSlotMotion(0, motion);
    SetSlotLoop(0, loop ? 1 : 0);
    SetSlotFrame(0, frame);
    SetBlendFrames(e02_behaviour::kTurnBlend);
    m_HurtKind = 0;
}

bool EnemyForm_E02::TryKnifeHit() {
    const float hitFrame = e02_behaviour::HitFrame(m_AttackType);
    // The test is "at or past", so a step from frame 2.6 to 4.1 still triggers a hit set at 3.
    if (hitFrame < 0.0f || GetBaseSlot(0).frame < hitFrame) return false;
    DealKnifeHit();
    return true;
}

void EnemyForm_E02::DealKnifeHit() {
    using namespace e02_behaviour;
    Enemy* enemy = GetEnemy();
    KaMatrix knife, world, placed;
    GetNodeMatrix(&knife, GetBodyPartNode(kE02PartKnifeArm), 1);
    KaMatrixIdentity(&world);
    if (SceneNode* node = GetNode()) world = node->GetWorldMatrix();
    // Takes the knife arm's matrix into world space; elements 12 to 14 of the result are its
    // position.
    KaMatrixMultiplyAffine(&placed, &knife, &world);
    const KaVector at{placed.m[12], placed.m[13], placed.m[14], 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    // Without a screen, both this and screen.x stay 0, so the player is picked at random.
    float centre = 0.0f;
    if (KaScreen* view = CameraTable_GetScreen(kGameCameraSlot)) {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        view->GetRect(&left, &top, &right, &bottom);
        centre = (left + right) / 2.0f;
        if (KaCamera* camera = CameraTable_GetCamera(kGameCameraSlot)) camera->WorldToScreen(&at, &screen, view);
    }
    const bool jumpSwing = m_AttackType == ATTACK_JUMP_NORMAL || m_AttackType == ATTACK_JUMP_NORMAL_TR;
    // A draw of 10 gives 60 + 10 - 15 = 55 for a normal swing and -60 + 10 - 15 = -65 for a jump
    // swing.
    const float angle = (jumpSwing ? -kSlashAngle : kSlashAngle) + KaMathRandFloat(kSlashSpread) - kSlashSpread / 2.0f;
    int32_t player = 0;
    // The knife's screen side picks the player. On a screen from 0 to 1280 the centre is 640: x
    // above 645 hits player 1, below 635 player 0, and between them chance decides.
    if (screen.x > centre + kCentreBand)
        player = 1;
    else if (screen.x < centre - kCentreBand)
        player = 0;
    else
        player = KaMathRandInt(2) != 0 ? 1 : 0;
    const float pow = DiffMgr_GetEnemyParam("Pow", enemy != nullptr ? enemy->GetSpecialId() : -1, ENEMY_FORM_TYPE_E02);
    const float position[4] = {screen.x, screen.y, 0.0f, 1.0f};
    PlayerMgr_DamagePlayer(player, ENEMY_FORM_TYPE_E02, kDamageSource, TruncateToInt(pow), 0, position,
                           TruncateToInt(angle), 1.0f);
    IgnoreDamage(GetTuningNumber("ENEMY_E02_DAMAGE_IGNORE_AFTER_ATTACK"));
    // Blocks a second hit and lets UpdateAttacking end the swing when its motion is over.
    m_AttackFired = 1;
    if (enemy != nullptr) enemy->SetPose(ENEMY_POSE_FORWARD_STAND);
}
