// The E07 in the air: the per-frame update, the attachment to the camera, the hover drift, the
// dive (glide, strike, pull-out), the withdraw and the gun shot.
#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e07_flight_math.h"
#include "enemy/soldier/e07_form.h"
#include "enemy/soldier/soldier_math.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/vehicle/vehicle_node_helpers.h"
#include "enemy/weapon/weapon.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"

using namespace enemy;

namespace e07_flight {

constexpr float kMovingSpeed = 0.0001f;
constexpr float kMoveKindEndMargin = 3.0f;
constexpr float kMoveBlend = 10.0f;
constexpr int32_t kBlend = 10;
constexpr int32_t kGlideMotion = 21;
constexpr float kDiveStartSpeed = 1.5f;
constexpr float kCentreMargin = 0.05f;
constexpr float kHitFramesBeforeEnd = 2.0f;
constexpr float kStrikeCueFrames = 40.0f;
constexpr float kWithdrawFrames = 90.0f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr int32_t kCameraSlot = 9;
constexpr int32_t kClawDamageKind = 9;
constexpr int32_t kNibDamageKind = 2;

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

D3DXVECTOR3 RandomBetween(const D3DXVECTOR3& low, const D3DXVECTOR3& high) {
    // Separate statements fix the order in which the random numbers are drawn; as constructor
    // arguments their order would be unspecified.
    const float x = low.x + KaMathRandFloat(high.x - low.x);
    const float y = low.y + KaMathRandFloat(high.y - low.y);
    const float z = low.z + KaMathRandFloat(high.z - low.z);
    return D3DXVECTOR3(x, y, z);
}

// Zero gives 0, so StartWithdraw sends an enemy in the middle neither left nor right.
float Sign(float x) {
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

}  // namespace e07_flight

// Null when any link from the enemy to its placeholder's node is missing, so callers test the
// result.
SceneNode* EnemyForm_E07::EnemyNode() const {
    const Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    return placeholder != nullptr ? placeholder->GetNode() : nullptr;
}

// After AttachToCamera the node's local space is the camera's, so the dive and withdraw curves
// that end up here are in camera coordinates.
void EnemyForm_E07::SetNodePosition(const D3DXVECTOR3& at) {
    if (SceneNode* node = EnemyNode()) node->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
}

D3DXVECTOR3 EnemyForm_E07::GetEnemyPosition() const {
    KaVector p{0.0f, 0.0f, 0.0f, 1.0f};
    if (const Enemy* enemy = GetEnemy()) enemy->GetPathPosition(&p);
    return D3DXVECTOR3(p.x, p.y, p.z);
}

void EnemyForm_E07::SetEnemyPosition(const D3DXVECTOR3& at) {
    if (Enemy* enemy = GetEnemy()) enemy->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
}

void EnemyForm_E07::RemoveEnemy() {
    if (Enemy* enemy = GetEnemy()) {
        enemy->SetFinished();
        enemy->RemoveFromScene();
    }
}

// How long before the end of the dive curve the strike begins; UpdateStrike also uses it as the
// length of the pull-out. Claw and nib have their own timings, so the result depends on the attack
// kind chosen in Attack.
float EnemyForm_E07::StrikeFrames() const {
    const Enemy* enemy = GetEnemy();
    const int32_t row = enemy != nullptr ? enemy->GetSpecialId() : -1;
    return DiffMgr_GetEnemyParam(IsClawKind() ? "AtkClawTiming" : "AtkNibTiming", row, ENEMY_FORM_TYPE_E07);
}

float EnemyForm_E07::GlideFrames() const {
    return GetScriptGlobalNumber(IsClawKind() ? "ENEMY_E07_CLAW_ATTACK_GLIDE_FRAME"
                                              : "ENEMY_E07_NIB_ATTACK_GLIDE_FRAME");
}

float EnemyForm_E07::Ease(float u) const {
    // Outside [0, 1] the power would be undefined for negative u; the result is clamped anyway.
    const float clamped = std::clamp(std::isnan(u) ? 0.0f : u, 0.0f, 1.0f);
    return std::clamp(std::pow(clamped, IsNibKind() ? 1.2f : 1.1f), 0.0f, 1.0f);
}

void EnemyForm_E07::PlaceOnCurve(float s) {
    D3DXVECTOR3 p;
    HermiteInterpolate(&p, &m_PathStart, &m_PathStartTangent, &m_PathEnd, &m_PathEndTangent, s);
    SetNodePosition(p);
}

void EnemyForm_E07::Main() {
    using namespace e07_flight;
    if (!DataMgr_IsBankLoaded(kE07Bank)) {
        RemoveEnemy();
        return;
    }
    const int32_t kind = GetMoveKind();
    if (kind != m_MoveKind) {
        const int32_t state = GetState();
        // In other states the move kind is still tracked, but the running motion is left alone, so
        // a dive or fall is not cut short.
        if (state == EFS_TRANSFORM_IN || state == EFS_MOVING) {
            // The motion of the move kind being entered.
            const int32_t previous = m_MoveKind;
            m_MoveKind = kind;
            KaMotion* motion = GetActionMotion(state, -1.0f, -1, -1);
            // GetActionMotion was asked with the new kind in place only for that one call; the old
            // kind goes back for the steps below.
            m_MoveKind = previous;
            // A motion that serves both kinds plays on without being restarted.
            if (motion != GetBaseSlot(0).motion) {
                StartCrossFade(1);
                SetSlotMotion(0, motion);
                SetSlotFrame(0, 0.0f);
                SetSlotLoop(0, 1);
                SetBlendFrames(kMoveBlend);
            }
        }
        m_MoveKind = GetMoveKind();
    }
    UpdateHover();
    SyncDetachedArm();
    EnemyForm_Humanoid::Main();
}

// Kind 0 is still and kind 2 is moving. Kind 1 is kept here but not entered: it holds while moving
// until the motion is within 3 frames of its end, so with an end frame of 30 it gives way to 2
// from frame 27. Standing still takes both 1 and 2 back to 0, and an unlisted kind becomes 2.
int32_t EnemyForm_E07::GetMoveKind() {
    using namespace e07_flight;
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (const Enemy* enemy = GetEnemy()) enemy->GetMoveVelocity(&v);
    const bool moving = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > kMovingSpeed;
    switch (m_MoveKind) {
        case 0:
            return moving ? 2 : 0;
        case 1:
            if (!moving) return 0;
            return GetMotionFrame() >= GetBaseSlot(0).EndFrame() - kMoveKindEndMargin ? 2 : 1;
        default:
            return m_MoveKind == 2 && !moving ? 0 : 2;
    }
}

// Hangs the enemy's carrier under the camera without a visible jump, so that from then on it
// travels with the view. If the placeholder, carrier or camera is missing, nothing is changed.
void EnemyForm_E07::AttachToCamera() {
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* node = EnemyNode();
    SceneNode* carrier = node != nullptr ? node->GetParent() : nullptr;
    SceneNode* camera = SceneMgr_GetCameraNode();
    if (placeholder == nullptr || carrier == nullptr || camera == nullptr) return;
    KaMatrix world;
    // The world pose must be read before the carrier is moved, because the new parent changes it.
    enemy->GetWorldMatrix(&world);
    MoveSceneNodeUnder(carrier, camera);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The path node is reset and the path motions stopped so that they no longer add movement to
    // the local matrix written at the end.
    placeholder->SetNodeMatrix(enemy->GetPathNodeIndex(), &identity, -1);
    placeholder->StopAllMotions();
    placeholder->BlendMotions();
    placeholder->UpdateNodeMatrices();
    KaMatrix view, local;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    // World times view is the pose as the camera sees it, which is what the node needs locally now
    // that its carrier hangs under the camera.
    KaMatrixMultiplyAffine(&local, &world, &view);
    node->SetLocalMatrix(local);
}

void EnemyForm_E07::UpdateHover() {
    using namespace e07_flight;
    if (GetState() != EFS_MOVING) return;
    D3DXVECTOR3 offset;
    // A finished segment hands its end and end tangent to the next one, so the drift keeps both
    // place and direction across the join.
    if (m_HoverT >= 1.0f) {
        m_HoverStart = m_HoverEnd;
        m_HoverStartTangent = m_HoverEndTangent;
        const D3DXVECTOR3 r = RandomBetween(m_HoverRadiusMin, m_HoverRadiusMax);
        const float a = KaMathRandFloat(kTwoPi);
        const float b = KaMathRandFloat(kPi);
        // This is a point on an ellipsoid with r as its half-axes, where a turns about z and b
        // leans away from it. With a = 0 and b a quarter turn the point is (r.x, 0, 0).
        m_HoverEnd = D3DXVECTOR3(r.x * std::cos(a) * std::sin(b), r.y * std::sin(a) * std::sin(b), r.z * std::cos(b));
        // Two ends in one place (zero radii) give a still segment.
        D3DXVECTOR3 direction(0.0f, 0.0f, 0.0f);
        NormalizeChecked(&direction, m_HoverEnd - m_HoverStart);
        m_HoverEndTangent = direction * 3.0f;
        m_HoverT = 0.0f;
        offset = m_HoverStart;
    } else {
        HermiteInterpolate(&offset, &m_HoverStart, &m_HoverStartTangent, &m_HoverEnd, &m_HoverEndTangent, m_HoverT);
        // Progress moves on after it is used, so a segment starts exactly at 0. With a rate of
        // 0.01 and a step of 1 it takes about 100 frames; any excess past 1 is dropped at the next
        // change.
        m_HoverT += FrameTimer_GetDeltaGS() * m_HoverRate;
    }
    SetEnemyPosition(m_HoverCentre + offset);
}

// A dive passes from EFS_ATTACK_IN to EFS_ATTACKING to EFS_ATTACK_OUT and ends with the enemy
// removed; a withdraw stays in EFS_TRANSFORM_OUT until its removal. EFS_MOVING has no case because
// Main drives the hover itself.
void EnemyForm_E07::UpdateBehaviour() {
    const float gs = FrameTimer_GetDeltaGS();
    switch (GetState()) {
        case EFS_TRANSFORM_IN:
            UpdateTransformIn();
            break;
        case EFS_ATTACK_IN:
            UpdateGlide(gs);
            break;
        case EFS_ATTACKING:
            UpdateStrike(gs);
            break;
        case EFS_ATTACK_OUT:
            UpdateAttackOut(gs);
            break;
        case EFS_FALLING_DOWN:
            UpdateFall(gs);
            break;
        case EFS_EXPLOSION_WAVE:
            UpdateExplosionWave();
            break;
        case EFS_TRANSFORM_OUT:
            UpdateWithdraw(gs);
            break;
        default:
            break;
    }
}

void EnemyForm_E07::UpdateTransformIn() {
    // A nonzero m_WorldToCamera skips the wait for the entry motion.
    if (m_WorldToCamera == 0 && !IsMotionFinished()) return;
    AttachToCamera();
    // The centre is read after the attachment, so the drift is laid around a place that moves with
    // the camera.
    m_HoverCentre = GetEnemyPosition();
    SetState(EFS_MOVING);
}

void EnemyForm_E07::UpdateGlide(float gs) {
    using namespace e07_flight;
    const float t = StrikeFrames();
    const float whole = t + GlideFrames();
    // A timer at zero means the opening motion from Attack is still playing. Once it ends, the
    // timer is loaded with the whole dive, and the curve starts on the next update.
    if (m_AttackTimer <= 0.0f) {
        if (!IsMotionEnd()) return;
        m_AttackTimer = whole;
        SetMotionLoop(DataMgr_GetNodeMotion(kE07Bank, kGlideMotion), kBlend);
        return;
    }
    m_AttackTimer -= gs;
    PlaceOnCurve(Ease(whole > 0.0f ? 1.0f - m_AttackTimer / whole : 1.0f));
    // With 60 glide frames and 30 strike frames the timer starts at 90, and the strike takes over
    // when 30 are left, two thirds of the way by time.
    if (m_AttackTimer > t) return;
    // UpdateStrike turns the enemy from this saved rotation toward the camera.
    if (SceneNode* node = EnemyNode())
        MatrixGetRotationQuaternion(reinterpret_cast<const D3DXMATRIX*>(&node->GetLocalMatrix()), &m_SavedRotation);
    KaMotion* strike = GetActionMotion(EFS_ATTACKING, -1.0f, -1, -1);
    // A strike motion of 45 frames with 30 left on the timer plays at 1.5. If the timer has
    // already run out, the speed falls back to 1 and no division takes place.
    SetMotion(strike, kBlend);
    // The strike motion ends with the curve.
    SetMotionSpeed(m_AttackTimer > 0.0f ? GetMotionLength(strike) / m_AttackTimer : 1.0f);
    SetState(EFS_ATTACKING);
}

void EnemyForm_E07::UpdateStrike(float gs) {
    using namespace e07_flight;
    const float t = StrikeFrames();
    // The same total as in UpdateGlide, and the timer is not reloaded between them, so the enemy
    // runs on along one curve without a jump.
    const float whole = t + GlideFrames();
    m_AttackTimer -= gs;
    if (m_AttackTimer > 0.0f) {
        const float s = Ease(whole > 0.0f ? 1.0f - m_AttackTimer / whole : 1.0f);
        PlaceOnCurve(s);
        SceneNode* node = EnemyNode();
        if (node != nullptr) {
            // The camera is the origin of this space, so the negated position points at it.
            const KaVector& p = node->GetPosition();
            D3DXVECTOR3 d, r;
            // At the camera, or with the camera straight above or below, there is no facing: the
            // node keeps its rotation.
            if (NormalizeChecked(&d, D3DXVECTOR3(-p.x, -p.y, -p.z)) &&
                NormalizeChecked(&r, Cross(D3DXVECTOR3(0.0f, 1.0f, 0.0f), d))) {
                // d and r are unit vectors at right angles, so their cross product needs no
                // normalising. The three become the rows of a rotation whose z axis faces the
                // camera.
                const D3DXVECTOR3 u = Cross(d, r);
                D3DXMATRIX rows;
                D3DXMatrixIdentity(&rows);
                rows._11 = r.x, rows._12 = r.y, rows._13 = r.z;
                rows._21 = u.x, rows._22 = u.y, rows._23 = u.z;
                rows._31 = d.x, rows._32 = d.y, rows._33 = d.z;
                D3DXQUATERNION look, turned;
                MatrixToQuaternion(&look, rows);
                QuaternionSlerp(&turned, &m_SavedRotation, &look, s);
                // Starting from the node's current matrix keeps the position that PlaceOnCurve has
                // just set while the rotation is replaced.
                KaMatrix local = node->GetLocalMatrix();
                QuaternionToMatrixKeepScale(reinterpret_cast<D3DXMATRIX*>(&local), turned);
                node->SetLocalMatrix(local);
            }
        }
        // The flag limits the dive to a single hit, which falls in its last two frames.
        if (m_HitDealt == 0 && m_AttackTimer <= kHitFramesBeforeEnd) {
            m_HitDealt = 1;
            HitPlayer();
        }
    } else {
        if (Enemy* enemy = GetEnemy()) enemy->SetKillable(1);
        IgnoreDamage(GetTuningNumber("ENEMY_E07_DAMAGE_IGNORE_AFTER_ATTACK"));
        // The pull-out begins where the dive ended, so the old end must be copied before it is
        // overwritten. The new end lies above the camera and past it: the dive came in from
        // negative z, and this point has z = 2.
        m_PathStart = m_PathEnd;
        m_PathStartTangent = m_PathEndTangent;
        m_PathEnd = D3DXVECTOR3(0.0f, 2.0f, 2.0f);
        m_PathEndTangent = D3DXVECTOR3(0.0f, 1.0f, 1.0f);
        m_AttackTimer = t;
        SetNodePosition(m_PathStart);
        StopAllMotions();
        SetMotion(GetActionMotion(EFS_ATTACK_OUT, -1.0f, -1, -1), 0);
        SetState(EFS_ATTACK_OUT);
    }
    // The cue plays once, when 40 frames or fewer remain. A strike shorter than that plays it on
    // its first update.
    if (m_StrikeSoundPlayed == 0 && m_AttackTimer <= kStrikeCueFrames) {
        SoundMgr_PlaySE(IsClawKind() ? SND_SE_ENVIRONMENT_ESC_CLAW_E07 : SND_SE_ENVIRONMENT_ESC_NIB_E07, 1.0f);
        m_StrikeSoundPlayed = 1;
    }
}

// Progress here is linear, without Ease, and lasts as many frames as the strike did. When the
// timer runs out the enemy is removed, so it does not go back to hovering.
void EnemyForm_E07::UpdateAttackOut(float gs) {
    const float t = StrikeFrames();
    m_AttackTimer -= gs;
    if (m_AttackTimer > 0.0f) {
        D3DXVECTOR3 p;
        const float s = t > 0.0f ? 1.0f - m_AttackTimer / t : 1.0f;
        HermiteInterpolate(&p, &m_PathStart, &m_PathEndTangent, &m_PathEnd, &m_PathEndTangent, s);
        SetNodePosition(p);
        return;
    }
    RemoveEnemy();
}

void EnemyForm_E07::UpdateWithdraw(float gs) {
    using namespace e07_flight;
    if (m_AttackTimer > 0.0f) {
        // The position is set before the timer drops, so the first update shows the start of the
        // curve.
        PlaceOnCurve(Ease(1.0f - m_AttackTimer / kWithdrawFrames));
        m_AttackTimer -= gs;
        return;
    }
    SetState(EFS_TRANSFORM_OUT_END);
    RemoveEnemy();
}

void EnemyForm_E07::StartWithdraw() {
    using namespace e07_flight;
    // The attachment comes first because the start point and tangent below are read from the local
    // matrix, which must already be relative to the camera.
    AttachToCamera();
    SetState(EFS_TRANSFORM_OUT);
    SceneNode* node = EnemyNode();
    if (node == nullptr) return;
    const KaMatrix& m = node->GetLocalMatrix();
    m_PathStart = D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
    // The third row is the node's own z axis, so it sets off along the axis it is facing on.
    m_PathStartTangent = D3DXVECTOR3(m.m[8], m.m[9], m.m[10]);
    MatrixGetRotationQuaternion(reinterpret_cast<const D3DXMATRIX*>(&m), &m_SavedRotation);
    // From (3, 1, -8) the curve leads to (23, 16, -30): farther out on its own side, up and away.
    // Depth is fixed at -30 whatever the start.
    m_PathEnd = D3DXVECTOR3(m_PathStart.x + 20.0f * Sign(m_PathStart.x), m_PathStart.y + 15.0f, -30.0f);
    m_PathEndTangent = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_AttackTimer = kWithdrawFrames;
}

// The gun kind just passes the script's values to the weapon and leaves state and path alone. The
// other kinds start a dive: a curve from the present place to a random point near the camera,
// which UpdateGlide and UpdateStrike then follow.
void EnemyForm_E07::Attack(int32_t kind) {
    using namespace e07_flight;
    if (kind == kE07FireGun) {
        Weapon* weapon = GetWeapon();
        if (weapon == nullptr) return;
        // Each value counts only when the script passed it; an older call's would linger.
        const int32_t count = GetScriptExParamNum();
        if (count >= 1) weapon->SetAttackPower(GetExParamNumber(1));
        if (count >= 2) weapon->SetTargetPlayer(TruncatedPower(GetExParamNumber(2)));
        weapon->Attack(0);
        return;
    }
    AttachToCamera();
    if (SceneNode* node = EnemyNode()) {
        const KaMatrix& m = node->GetLocalMatrix();
        m_PathStart = D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
        MatrixGetRotationQuaternion(reinterpret_cast<const D3DXMATRIX*>(&m), &m_SavedRotation);
    }
    const float side = KaMathRandInt(2) != 0 ? 1.0f : -(1.0f + KaMathRandFloat(1.0f));
    // A random value from 0 to 4 less 6 lies between -6 and -2, so the dive dips at first.
    const float rise = KaMathRandFloat(4.0f) - 6.0f;
    m_PathStartTangent = D3DXVECTOR3(side, rise, 20.0f);
    // The kind has to be stored before IsClawKind is asked, here for the ranges and later for
    // timings, damage kind and sound.
    m_AttackKind = kind;
    const bool claw = IsClawKind();
    const float xmin = GetScriptGlobalNumber(claw ? "ENEMY_E07_CLAW_ATTACK_RANGE_XMIN_ON_NEAR_PLANE"
                                                  : "ENEMY_E07_NIB_ATTACK_RANGE_XMIN_ON_NEAR_PLANE");
    const float xmax = GetScriptGlobalNumber(claw ? "ENEMY_E07_CLAW_ATTACK_RANGE_XMAX_ON_NEAR_PLANE"
                                                  : "ENEMY_E07_NIB_ATTACK_RANGE_XMAX_ON_NEAR_PLANE");
    const float ymin = GetScriptGlobalNumber(claw ? "ENEMY_E07_CLAW_ATTACK_RANGE_YMIN_ON_NEAR_PLANE"
                                                  : "ENEMY_E07_NIB_ATTACK_RANGE_YMIN_ON_NEAR_PLANE");
    const float ymax = GetScriptGlobalNumber(claw ? "ENEMY_E07_CLAW_ATTACK_RANGE_YMAX_ON_NEAR_PLANE"
                                                  : "ENEMY_E07_NIB_ATTACK_RANGE_YMAX_ON_NEAR_PLANE");
    // A rectangle that does not reach past the centre margin puts the target on the margin.
    float x = 0.0f;
    // With xmin at -0.3, a left attack lands between -0.3 and -0.05; a right one mirrors this with
    // xmax. A kind that is neither keeps x at 0.
    if (kind == kE07ClawLeft || kind == kE07NibLeft)
        x = -kCentreMargin - KaMathRandFloat(std::max(0.0f, -kCentreMargin - xmin));
    else if (kind == kE07ClawRight || kind == kE07NibRight)
        x = kCentreMargin + KaMathRandFloat(std::max(0.0f, xmax - kCentreMargin));
    const float y = ymin + KaMathRandFloat(ymax - ymin);
    // Kept for HitPlayer, which takes the sign of x to choose the player.
    m_NearPlaneTarget = D3DXVECTOR3(x, y, 0.0f);
    const float end = GetScriptGlobalNumber(claw ? "ENEMY_E07_CLAW_ATTACK_END_NEAR_PLANE"
                                                 : "ENEMY_E07_NIB_ATTACK_END_NEAR_PLANE");
    // Depth in front of the camera is negative z, hence the minus sign.
    m_PathEnd = D3DXVECTOR3(x, y, -end);
    m_PathEndTangent = D3DXVECTOR3(0.0f, 0.0f, 7.0f);
    SetMotion(GetActionMotion(EFS_ATTACK_IN, -1.0f, -1, -1), kBlend);
    SetMotionSpeed(kDiveStartSpeed);
    // Zero tells UpdateGlide that the opening motion is still to finish before the curve begins.
    m_AttackTimer = 0.0f;
    SetState(EFS_ATTACK_IN);
}

// The head's place on the screen is used only to position the hit. Who is hit was settled in
// Attack: a negative target x means player 0, and zero or more means player 1, wherever the head
// appears.
void EnemyForm_E07::HitPlayer() {
    using namespace e07_flight;
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    KaMatrix head, world, placed;
    GetNodeMatrix(&head, GetBodyPartNode(kE07PartHead), 1);
    KaMatrixIdentity(&world);
    if (SceneNode* node = GetNode()) world = node->GetWorldMatrix();
    KaMatrixMultiplyAffine(&placed, &head, &world);
    const KaVector at{placed.m[12], placed.m[13], placed.m[14], 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    if (KaCamera* camera = CameraTable_GetCamera(kCameraSlot))
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(kCameraSlot));
    const float position[4] = {screen.x, screen.y, screen.z, 1.0f};
    const int32_t power =
        TruncatedPower(DiffMgr_GetEnemyParam("Pow", enemy->GetSpecialId(), ENEMY_FORM_TYPE_E07));
    // The random angle runs from -5 to 5, and the cast in the call below cuts it toward zero, so
    // 3.7 becomes 3 and -3.7 becomes -3.
    const float angle = KaMathRandFloat(10.0f) - 5.0f;
    PlayerMgr_DamagePlayer(m_NearPlaneTarget.x < 0.0f ? 0 : 1, ENEMY_FORM_TYPE_E07,
                           IsClawKind() ? kClawDamageKind : kNibDamageKind, power, 0, position,
                           static_cast<int32_t>(angle), 1.0f);
}
