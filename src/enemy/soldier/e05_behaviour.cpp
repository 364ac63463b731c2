// The E05's behaviour in the moving and attack states and its jump attack: a leap along a cubic
// curve defined in camera space from where it stands to a point below and in front of the
// camera, one strike at the player, then the drop away.
#include <cmath>
#include <cstring>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e05_form.h"
#include "enemy/troop/geometry_helpers.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

namespace e05_behaviour {

constexpr float kFootstepInterval = 10.0f;
constexpr float kDamageableFrame = 5.0f;
constexpr float kJumpCueFrame = 15.0f;
constexpr float kJumpStrikeFrame = 6.0f;
constexpr float kDirectStrikeFrame = 87.0f;
constexpr int32_t kJumpHitKind = 6;
constexpr int32_t kDirectHitKind = 9;
constexpr int32_t kAttackerType = 4;
constexpr int32_t kAttackMarkPart = 2;
constexpr float kAttackOutMotionSpeed = 0.9f;
constexpr int32_t kLandingNode = 7;
constexpr int32_t kEffectLayer = 11;
const D3DXVECTOR3 kCurveEnd(0.0f, -0.8f, -3.5f);
const D3DXVECTOR3 kCurveStartTangent(0.0f, 5.0f, 0.0f);
const D3DXVECTOR3 kCurveEndTangent(0.0f, 0.0f, 3.0f);
// The strike's screen point.
constexpr float kStrikeScreenPoint[4] = {640.0f, 300.0f, 0.0f, 1.0f};

KaMotion* Motion(int32_t index) {
    return DataMgr_GetNodeMotion(kE05Bank, index);
}

D3DXVECTOR3 Translation(const KaMatrix& m) {
    return D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
}

// x times m, as a point.
D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& x, const KaMatrix& m) {
    const KaVector in{x.x, x.y, x.z, 1.0f};
    KaVector out;
    KaVecTransformCoord(&out, &m, &in);
    return D3DXVECTOR3(out.x, out.y, out.z);
}

// A script number truncated to an integer; false for a value that is no finite number in the int range.
bool TruncateToInt(float value, int32_t* out) {
    // The upper bound is excluded because 2147483647 has no exact float, while -2147483648 has one
    // and passes. 3.9 gives 3 and -3.9 gives -3; on failure *out keeps its value.
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace e05_behaviour

// Starts either the strike on the spot or the leap that leads into it. The state is set before
// SelectMotion reads it, and the curve start is taken before the form node is reset. A jump runs
// through EFS_ATTACK_IN, EFS_ATTACKING and EFS_ATTACK_OUT; a direct attack has only EFS_ATTACKING
// and then goes back to moving.
void EnemyForm_E05::Attack(int32_t kind) {
    using namespace e05_behaviour;
    Enemy* enemy = GetEnemy();
    m_AttackKind = kind;
    const bool direct = kind == kE05AttackDirect;
    if (direct) {
        SetState(EFS_ATTACKING);
    } else {
        SetState(EFS_ATTACK_IN);
        if (GetScriptExParamNum() >= 1) {
            int32_t variant = 0;
            if (TruncateToInt(GetExParamNumber(1), &variant))
                m_AttackOutVariant = variant;
            else
                VoPrintError("E05 Attack: attack-out variant EX_PARAM1 is not a finite integer; kept %d",
                             m_AttackOutVariant);
        }
    }
    KaMotion* motion = SelectMotion(GetState());
    SetMotion(motion, 0);
    const float length = GetMotionLength(motion);

    KaMatrix world;
    KaMatrixIdentity(&world);
    if (enemy != nullptr) enemy->GetWorldMatrix(&world);
    D3DXVECTOR3 local(0.0f, 0.0f, 0.0f);
    if (SceneNode* node = GetFormNode()) local = Translation(node->GetLocalMatrix());
    m_AttackPosition = local + Translation(world);

    // A leap lasts what is left of "AtkTiming" once the length of the strike motion is taken off,
    // and the jump motion is stretched to fill it. With "AtkTiming" 120 and both motions 40 long,
    // the flight takes 80 and the motion runs at speed 0.5. A direct attack gets a ratio of 1.
    m_RemainingTime = length;
    if (!direct)
        m_RemainingTime = DiffMgr_GetEnemyParam("AtkTiming", -1, kAttackerType) -
                          GetMotionLength(SelectMotion(EFS_ATTACKING));
    m_TotalTime = m_RemainingTime;
    // No flight time keeps the motion's speed; the flight then ends on its first step.
    if (m_RemainingTime > 0.0f) SetMotionSpeed(length / m_RemainingTime);
    m_PreviousAttackInFrame = 0.0f;

    // The start is stored in camera space, so the flight moves along with the camera while it
    // lasts.
    KaMatrix view;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    m_CurveStart = TransformPoint(m_AttackPosition, view);
    m_CurveEnd = kCurveEnd;
    if (!direct) {
        m_OnGround = false;
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        // The node's own offset is already part of m_AttackPosition; left in place, it would come
        // on top of the position the leap sets.
        if (SceneNode* node = GetFormNode()) node->SetLocalMatrix(identity);
    }
    m_Guard = false;
}

// Each call runs the handler of one state, so a state set inside a handler is acted on from the
// next call. The strike gets no time step, as it goes by the motion's frame.
void EnemyForm_E05::UpdateBehaviour() {
    const float t = FrameTimer_GetDeltaGS();
    switch (GetState()) {
        case EFS_MOVING:
            UpdateMoving(t);
            break;
        case EFS_ATTACK_IN:
            UpdateAttackIn(t);
            break;
        case EFS_ATTACKING:
            UpdateAttacking();
            break;
        case EFS_ATTACK_OUT:
            UpdateAttackOut(t);
            break;
        case EFS_FALLING_DOWN:
            UpdateFallingDown(t);
            break;
        default:
            break;
    }
}

void EnemyForm_E05::UpdateMoving(float t) {
    using namespace e05_behaviour;
    if (IsMotionEnd() && m_Guard) {
        SetMotionLoop(Motion(kE05IdleLoopMotion), 10);
        SetMotionSpeed(kE05MotionSpeed);
        m_HurtPart = 0;
    }
    // The timer runs down even while no sound is due, so the first one after a pause comes at
    // once; from then on at least 10 units lie between two.
    m_FootstepTimer -= t;
    if (m_Hidden) {
        if (m_FootstepTimer <= 0.0f) {
            m_FootstepTimer = kFootstepInterval;
            SoundMgr_PlaySE(SND_SE_ENVIRONMENT_DRILLING_E05, 1.0f);
        }
    } else if (E05IsMovingSubState(m_SubState) && m_FootstepTimer <= 0.0f) {
        m_FootstepTimer = kFootstepInterval;
        SoundMgr_PlaySE(SND_SE_ENVIRONMENT_FEET_E05, 1.0f);
    }
}

// Carries the form along the curve by elapsed time, not by the motion's frame, so a hurt motion
// played in flight does not shift the path.
void EnemyForm_E05::UpdateAttackIn(float t) {
    using namespace e05_behaviour;
    m_RemainingTime -= t;
    if (IsVisible() && m_HurtPart != 0) {
        const MotionSlot& slot = GetBaseSlot(0);
        if (slot.motion == nullptr) {
            m_HurtPart = 0;
        } else if (slot.frame >= slot.EndFrame() - 1.0f) {
            // A hurt motion within one frame of its end is blended over 5 frames into the moving
            // motion, so the leap does not go on in a finished pose. Parts 2 and 3 enter that
            // motion one frame in, other parts at half its length: for frames 0 to 60 that is 1 or
            // 30.
            KaMotion* next = SelectMotion(EFS_MOVING);
            MotionSlot probe;
            probe.motion = next;
            const float frame = m_HurtPart == 2 || m_HurtPart == 3 ? probe.StartFrame() + 1.0f
                                                                    : (probe.EndFrame() - probe.StartFrame()) * 0.5f;
            StartCrossFade(1);
            SetSlotMotion(0, next);
            SetSlotSpeed(0, kE05MotionSpeed);
            SetSlotLoop(0, 1);
            SetSlotFrame(0, frame);
            SetSlotWeight(0, 1.0f);
            SetBlendFrames(5.0f);
            m_HurtPart = 0;
        }
    }
    // m_TotalTime is tested here too, so the division further down has no zero divisor. The form
    // is put on the curve's end itself, because the last step may have stopped short of it, and
    // the return keeps the code below from placing it again.
    if (IsMotionEnd() || m_RemainingTime < 0.0f || m_TotalTime <= 0.0f) {
        m_RemainingTime = 0.0f;
        // The start tangent has no influence at the curve's end; the keys are read as the leap reads them.
        const D3DXVECTOR3 startVelocity(GetTuningNumber("ENEMY_E05_JUMP_ATTACK_START_VELOCITY_X"),
                                        GetTuningNumber("ENEMY_E05_JUMP_ATTACK_START_VELOCITY_Y"),
                                        GetTuningNumber("ENEMY_E05_JUMP_ATTACK_START_VELOCITY_Z"));
        D3DXVECTOR3 p;
        HermiteInterpolate(&p, &m_CurveStart, &startVelocity, &m_CurveEnd, &kCurveEndTangent, 1.0f);
        PlaceAtCameraPoint(p);
        SetState(EFS_ATTACKING);
        SetMotion(SelectMotion(EFS_ATTACKING), 5);
        SetMotionSpeed(GetTuningNumber("ENEMY_E05_ATTACKING_MOTION_SPEED"));
        m_Hidden = false;
        SoundMgr_PlaySE(SND_SE_ENEMYATTACK_ATTACK_E05, 1.0f);
        return;
    }
    const float f = GetMotionFrame();
    // Fires when the frame passes the mark, even if a step jumps over it: 4.2 followed by 5.6
    // counts as reaching 5. Attack sets the previous frame to 0, and it is stored only after both
    // tests.
    if (m_PreviousAttackInFrame < kDamageableFrame && kDamageableFrame <= f) {
        if (Enemy* enemy = GetEnemy()) enemy->SetKillable(1);
    } else if (m_PreviousAttackInFrame < kJumpCueFrame && kJumpCueFrame <= f) {
        SoundMgr_PlaySE(SND_SE_ENEMYATTACK_JUMPATTACK_E05, 2.0f);
    }
    m_PreviousAttackInFrame = f;
    // Grows from 0 toward 1: with a total of 80 and 20 left, s is 0.75.
    const float s = 1.0f - m_RemainingTime / m_TotalTime;
    D3DXVECTOR3 p;
    HermiteInterpolate(&p, &m_CurveStart, &kCurveStartTangent, &m_CurveEnd, &kCurveEndTangent, s);
    PlaceAtCameraPoint(p);
}

// World matrix of a camera with the same place and heading but no pitch or roll, so a point below
// and in front of it stays there when the camera tilts. Up cross forward gives the level right,
// and right cross up the level forward: a forward of (0, -0.6, 0.8) becomes (0, 0, 1).
void EnemyForm_E05::LevelCameraFrame(KaMatrix* out) {
    KaMatrix view, inverse;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    D3DXMATRIX v, vi;
    std::memcpy(&v, &view, sizeof v);
    // A view matrix that cannot be inverted gives a null return, and the identity stands in for
    // the inverse.
    if (D3DXMatrixInverse(&vi, nullptr, &v) == nullptr) D3DXMatrixIdentity(&vi);
    std::memcpy(&inverse, &vi, sizeof inverse);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 forward(inverse.m[8], inverse.m[9], inverse.m[10]);
    D3DXVECTOR3 right;
    D3DXVec3Cross(&right, &up, &forward);
    const float length = D3DXVec3Length(&right);
    if (length > 1e-6f) {
        right /= length;
    } else {
        // Looking straight up or down: the view's own x axis is the level right.
        right = D3DXVECTOR3(inverse.m[0], 0.0f, inverse.m[2]);
        const float l = D3DXVec3Length(&right);
        right = l > 1e-6f ? right / l : D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    }
    D3DXVECTOR3 levelForward;
    D3DXVec3Cross(&levelForward, &right, &up);
    KaMatrixIdentity(out);
    out->m[0] = right.x, out->m[1] = right.y, out->m[2] = right.z;
    out->m[4] = up.x, out->m[5] = up.y, out->m[6] = up.z;
    out->m[8] = levelForward.x, out->m[9] = levelForward.y, out->m[10] = levelForward.z;
    out->m[12] = inverse.m[12], out->m[13] = inverse.m[13], out->m[14] = inverse.m[14];
}

void EnemyForm_E05::GetPlaceholderMotionMatrix(KaMatrix* out) const {
    KaMatrixIdentity(out);
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    if (placeholder == nullptr) return;
    placeholder->GetMotionNodeMatrix(out, placeholder->GetMotion(), placeholder->GetMotionFrame(), 0);
}

// Moves the placeholder's node to a camera-space point and turns the form's own node. The camera
// frame is built anew on each call, so the same p follows the camera.
void EnemyForm_E05::PlaceAtCameraPoint(const D3DXVECTOR3& p) {
    using namespace e05_behaviour;
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* placeNode = placeholder != nullptr ? placeholder->GetNode() : nullptr;
    if (placeNode == nullptr) return;
    KaMatrix m;
    if (m_ReferenceEntity != nullptr)
        GetReferenceMatrix(m_ReferencePathFrame, &m);
    else
        GetPlaceholderMotionMatrix(&m);
    const D3DXVECTOR3 m0 = Translation(m);
    KaMatrix frame;
    LevelCameraFrame(&frame);
    const D3DXVECTOR3 q = TransformPoint(p, frame);
    // Without a reference entity the node's position is an offset to the path motion, so the
    // motion's translation is taken off: a goal x of 12 on a path at 10 gives 2. With one, the
    // node holds the world position and the offset is kept apart in m_ReferenceOffset.
    if (m_ReferenceEntity == nullptr) {
        placeNode->SetPosition(KaVector{q.x - m0.x, q.y - m0.y, q.z - m0.z, 1.0f});
    } else {
        placeNode->SetPosition(KaVector{q.x, q.y, q.z, 1.0f});
        m_ReferenceOffset = KaVector{q.x - m0.x, q.y - m0.y, q.z - m0.z, 1.0f};
    }
    // Turn the form toward the camera frame's level forward.
    D3DXMATRIX turn;
    D3DXMatrixIdentity(&turn);
    MatrixSetRotationFromTo(&turn, D3DXVECTOR3(m.m[8], m.m[9], m.m[10]),
                            D3DXVECTOR3(frame.m[8], frame.m[9], frame.m[10]));
    D3DXVECTOR3 euler;
    MatrixGetYawPitchRoll(&euler, &turn);
    Angle16 angles;
    RadiansToAngle16(&angles, euler.x, euler.y, euler.z);
    if (SceneNode* node = GetFormNode()) node->SetRotation(SceneNodeRotation{angles.x, angles.y, angles.z});
}

// Waits for the strike frame, hits once, and picks the next state when the motion ends.
// m_AttackHitDone bars a second hit and is cleared at the end for the next attack.
void EnemyForm_E05::UpdateAttacking() {
    using namespace e05_behaviour;
    Enemy* enemy = GetEnemy();
    if (IsMotionEnd()) {
        RemoveAttackMark(kAttackMarkPart);
        if (m_AttackKind == kE05AttackDirect) {
            SetState(EFS_MOVING);
            if (m_Guard)
                SetMotion(Motion(kE05GuardAfterAttackMotion), 5);
            else
                SetMotionLoop(Motion(kE05WalkMotion), 5);
            SetMotionSpeed(kE05MotionSpeed);
            m_AttackHitDone = false;
            return;
        }
        SetState(EFS_ATTACK_OUT);
        KaMotion* motion = SelectMotion(EFS_ATTACK_OUT);
        SetMotion(motion, 5);
        SetMotionSpeed(kAttackOutMotionSpeed);
        m_RemainingTime = m_TotalTime = GetMotionLength(motion);
        EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
        SceneNode* placeNode = placeholder != nullptr ? placeholder->GetNode() : nullptr;
        m_DropStart = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        if (placeNode != nullptr) {
            const KaVector& at = placeNode->GetPosition();
            m_DropStart = D3DXVECTOR3(at.x, at.y, at.z);
        }
        // The drop needs a world position. Without a reference entity the node holds only an
        // offset, so the motion's translation is added back, the reverse of PlaceAtCameraPoint.
        if (m_ReferenceEntity == nullptr) {
            KaMatrix m;
            GetPlaceholderMotionMatrix(&m);
            m_DropStart += Translation(m);
        }
        // Variant 2 drops straight down to ground height. Variant 3 moves the curve end from (0,
        // -0.8, -3.5) to (0, 1.2, 2.5), up and across to the other side of the camera; the rest
        // lower it to y -4. Attack sets m_CurveEnd afresh, so these changes do not pile up.
        if (m_AttackOutVariant == 2) {
            m_DropEnd = D3DXVECTOR3(m_DropStart.x, m_GroundPoint.y, m_DropStart.z);
            if (m_ReferenceEntity != nullptr)
                m_ReferencePathSpeed = 0.5f;
            else if (enemy != nullptr)
                enemy->SetPathSpeed(0.0f);
        } else {
            if (m_AttackOutVariant == 3)
                m_CurveEnd += D3DXVECTOR3(0.0f, 2.0f, 6.0f);
            else
                m_CurveEnd.y = -4.0f;
            // The drop goes to the changed curve end, carried into the world by the camera frame
            // of this moment.
            KaMatrix frame;
            LevelCameraFrame(&frame);
            m_DropEnd = TransformPoint(m_CurveEnd, frame);
        }
        m_AttackHitDone = false;
        return;
    }
    if (m_AttackHitDone) return;
    const bool direct = m_AttackKind == kE05AttackDirect;
    if (GetMotionFrame() < (direct ? kDirectStrikeFrame : kJumpStrikeFrame)) return;
    int32_t amount = 0;
    const float power = DiffMgr_GetEnemyParam("Pow", enemy != nullptr ? enemy->GetSpecialId() : -1, kAttackerType);
    // A bad number leaves the amount at 0; the player call still runs and the strike counts as
    // done.
    if (!TruncateToInt(power, &amount)) {
        VoPrintError("E05 strike: \"Pow\" is not a finite integer; no damage");
        amount = 0;
    }
    PlayerMgr_DamagePlayer(KaMathRandInt(2), kAttackerType, direct ? kDirectHitKind : kJumpHitKind, amount, 0,
                           kStrikeScreenPoint, 0, 1.0f);
    IgnoreDamage(GetTuningNumber("ENEMY_E05_DAMAGE_IGNORE_AFTER_ATTACK"));
    m_AttackHitDone = true;
}

// Moves the form by time but ends with the motion. Variants 2 and 3 then take the enemy out of the
// scene; the others go back to guarding or walking.
void EnemyForm_E05::UpdateAttackOut(float t) {
    using namespace e05_behaviour;
    Enemy* enemy = GetEnemy();
    m_RemainingTime -= t;
    if (IsMotionEnd()) {
        SetState(EFS_MOVING);
        m_SubState = E05_SUBSTATE_ATTACK_END;
        m_OnGround = true;
        if (m_AttackOutVariant == 2 || m_AttackOutVariant == 3) {
            if (enemy != nullptr) {
                enemy->SetFinished();
                enemy->RemoveFromScene();
            }
            return;
        }
        if (m_Guard)
            SetMotion(Motion(kE05GuardAfterAttackMotion), 5);
        else
            SetMotionLoop(Motion(kE05WalkMotion), 5);
        SetMotionSpeed(kE05MotionSpeed);
        return;
    }
    // The time can run out before the motion does; s then stays at 1 and the form waits at the
    // drop's end.
    if (m_RemainingTime < 0.0f) m_RemainingTime = 0.0f;
    const float s = m_TotalTime > 0.0f ? 1.0f - m_RemainingTime / m_TotalTime : 1.0f;
    const D3DXVECTOR3 still(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 p;
    // Zero tangents make the drop start and stop softly: at s = 0.25 it has covered about 0.16 of
    // the way, at 0.5 half.
    HermiteInterpolate(&p, &m_DropStart, &still, &m_DropEnd, &still, s);
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* placeNode = placeholder != nullptr ? placeholder->GetNode() : nullptr;
    if (placeNode != nullptr) {
        if (m_ReferenceEntity != nullptr) {
            // Only the height comes from the curve here; x and z stay on the reference path.
            KaMatrix m;
            GetReferenceMatrix(m_ReferencePathFrame, &m);
            m_ReferenceOffset.y = p.y - m.m[13];
            placeNode->SetPosition(KaVector{m.m[12], p.y, m.m[14], 1.0f});
        } else {
            KaMatrix m;
            GetPlaceholderMotionMatrix(&m);
            placeNode->SetPosition(KaVector{p.x - m.m[12], p.y - m.m[13], p.z - m.m[14], 1.0f});
        }
        // Done before the landing test reads the enemy's world matrix, so that the test can see
        // this frame's height.
        placeNode->UpdateWorldMatrix();
    }
    // Landing: node 7 of the motion reaching below the ground raises the dust once.
    KaMatrix node, world, placed;
    GetMotionNodeMatrix(&node, GetMotion(), GetMotionFrame(), kLandingNode);
    KaMatrixIdentity(&world);
    if (enemy != nullptr) enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &node, &world);
    // Attack clears m_OnGround for a jump and it is set here, so one leap raises the dust at most
    // once.
    if (!m_OnGround && m_GroundPoint.y > placed.m[13]) {
        m_OnGround = true;
        RaiseLandingDust();
    }
}

// Places the same effect twice above the ground point, 0.5 and 0.8 up. Nothing is raised without a
// root node or the effect data.
void EnemyForm_E05::RaiseLandingDust() {
    using namespace e05_behaviour;
    SceneNode* root = SceneMgr_GetRootNode();
    const PlixEffectData* data = DataMgr_GetCameraMotion(
        kCommonEffectBank, m_PhaseState == 3 ? kE05LandingDustEffectPhase3 : kE05LandingDustEffect);
    if (root == nullptr || data == nullptr) return;
    for (const float lift : {0.5f, 0.8f}) {
        auto* node = new SceneNode(root, KaVector{m_GroundPoint.x, m_GroundPoint.y + lift, m_GroundPoint.z, 1.0f},
                                   SceneNodeRotation{});
        if (PlixEffect* effect =
                PlixEffect_Create(nullptr, 0, data, node, kEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f))
            effect->m_TimeScaler = SpeederNOGS::GetInstance();
        // Gives up the reference held since new, also when no effect was made; the node must not
        // be used here after this.
        node->Release();
    }
}
