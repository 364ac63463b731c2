// The E06's script procedures and the scripted moves that carry its placeholder to a target along
// a straight line or a circular arc while the robot walks or runs in place.
#include <cmath>
#include <cstring>
#include <string>

#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/rotation_helpers.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/soldier/soldier_math.h"
#include "enemy/troop/geometry_helpers.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_mgr_camera.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/scene_node.h"

using namespace enemy;

namespace e06_procs {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 1.0f / 57.29578f;
constexpr int32_t kHurtNever = 2;

// EX_PARAM1..count into out; false with a message when one is not a finite number.
bool ReadFiniteParams(const char* proc, int32_t count, float* out) {
    // Script parameters count from 1, so out[0] takes EX_PARAM1. A count of 0 skips the loop and
    // succeeds, which lets MoveToPose run without a pose. After a failure the entries before the
    // bad one are already written, so callers drop the whole array.
    for (int32_t i = 0; i < count; ++i) {
        out[i] = GetExParamNumber(i + 1);
        if (!std::isfinite(out[i])) {
            VoPrintError("E06 %s: EX_PARAM%d is not a finite number; the procedure is ignored\n", proc, i + 1);
            return false;
        }
    }
    return true;
}

// The heading is in radians: StartScriptedMove converts it to degrees, while UpdateScriptedMove
// feeds differences of it straight to sine and cosine.
float YawOf(const D3DXQUATERNION& q) {
    D3DXVECTOR3 euler;
    QuaternionToEuler(&q, &euler);
    return euler.y;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// RETURN_VALUE1..3 as the six-decimal text "%f" gives them.
void AnswerThree(const float values[3]) {
    GmMgr_SetReturnValues(ScriptMgr_GetLuaState(), values);
}

}  // namespace e06_procs

// The run and move procedures share their code in pairs and differ just in the motion played. The
// offset pair reads a shift in the placeholder's own frame, the other pair an absolute pose. A
// procedure without a case here is passed over silently.
void EnemyForm_E06::CallProc(int32_t proc) {
    switch (proc) {
        case ENEMY_PROC_RUN_OFFSET:
            MoveByOffset(kE06MotionRunInPlace);
            break;
        case ENEMY_PROC_MOVE_OFFSET:
            MoveByOffset(kE06MotionWalkInPlace);
            break;
        case ENEMY_PROC_RUN_TO:
            MoveToPose(kE06MotionRunInPlace);
            break;
        case ENEMY_PROC_MOVE_TO:
            MoveToPose(kE06MotionWalkInPlace);
            break;
        case ENEMY_PROC_SET_WORLD_TRANS:
            SetWorldTransform();
            break;
        case ENEMY_PROC_SET_SUBSTATE: {
            float value = 0.0f;
            if (!e06_procs::ReadFiniteParams("ENEMY_PROC_SET_SUBSTATE", 1, &value)) break;
            // Converting a float outside the int32 range is undefined in C++, so the range is
            // tested first. 3.9 is stored as 3; -2147483648 itself is turned down too, because
            // both comparisons are strict.
            if (!(value > -2147483648.0f && value < 2147483648.0f)) {
                VoPrintError("E06 ENEMY_PROC_SET_SUBSTATE: %f is beyond the integers; ignored\n", value);
                break;
            }
            m_Substate = static_cast<int32_t>(value);
            break;
        }
        case ENEMY_PROC_GET_SUBSTATE:
            // The answer reaches the script as an assignment run there: a substate of 5 runs the
            // text RETURN_VALUE = 5.
            RunScriptString(("RETURN_VALUE = " + std::to_string(m_Substate)).c_str());
            break;
        case ENEMY_PROC_SET_MOVE_SPEED: {
            float speed = 1.0f;
            if (!e06_procs::ReadFiniteParams("ENEMY_PROC_SET_MOVE_SPEED", 1, &speed)) break;
            // The speed is kept whatever the substate is, but slot 0 takes it at once only while
            // the form is in one of the two running substates.
            m_MoveSpeed = speed;
            if (m_Substate == E06_SUBSTATE_RUNING || m_Substate == E06_SUBSTATE_RUN_ON_ATTACK_LINE)
                SetSlotSpeed(0, speed);
            break;
        }
        case ENEMY_PROC_GET_ATTACK_LINE_ROT:
            AnswerAttackLineRotation();
            break;
        case ENEMY_PROC_GET_OWNNER_NODE_POS:
            AnswerOwnerNodePosition();
            break;
        case ENEMY_PROC_ENABLE_HEAD_ROTATION_BY_CALC_NODE:
            SetHeadAim(true, false);
            break;
        case ENEMY_PROC_DISABLE_HEAD_ROTATION_BY_CALC_NODE:
            SetHeadAim(false, false);
            break;
        case ENEMY_PROC_DISABLE_PERFORM_HURT:
            SetHurtMode(e06_procs::kHurtNever);
            break;
        default:
            break;
    }
}

void EnemyForm_E06::SetWorldTransform() {
    using namespace e06_procs;
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    const int32_t count = GetScriptExParamNum();
    float p[6] = {};
    if (count >= 3) {
        // The numbers are read before the node is touched, so a bad angle leaves the position
        // alone as well. Four or five parameters count as three; with fewer than three nothing but
        // the world matrix update below happens.
        if (!ReadFiniteParams("ENEMY_PROC_SET_WORLD_TRANS", count >= 6 ? 6 : 3, p)) return;
        node->SetPosition(KaVector{p[0], p[1], p[2], 1.0f});
    }
    if (count >= 6) {
        Angle16 angles;
        RadiansToAngle16(&angles, p[3] * kRadiansPerDegree, p[4] * kRadiansPerDegree, p[5] * kRadiansPerDegree);
        node->SetRotation(SceneNodeRotation{angles.x, angles.y, angles.z});
    }
    node->UpdateWorldMatrix();
}

// Finds the rotation that turns +Z toward the camera as seen from the given point and answers it
// in degrees. The point also stays in m_AttackLinePoint, so this query changes the form's state.
void EnemyForm_E06::AnswerAttackLineRotation() {
    using namespace e06_procs;
    float p[3] = {};
    if (!ReadFiniteParams("ENEMY_PROC_GET_ATTACK_LINE_ROT", 3, p)) return;
    m_AttackLinePoint = D3DXVECTOR3(p[0], p[1], p[2]);
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    const float front[3] = {0.0f, 0.0f, 1.0f};
    // The height difference is left out, so a camera above or below the point does not tilt the
    // answer.
    const float toward[3] = {eye.x - p[0], 0.0f, eye.z - p[2]};
    RotationMatrix turn;
    RotationMatrixFromVectors(&turn, front, toward);
    float euler[3];
    RotationMatrixToEuler(turn, euler);
    const float degrees[3] = {euler[0] * kDegreesPerRadian, euler[1] * kDegreesPerRadian,
                              euler[2] * kDegreesPerRadian};
    AnswerThree(degrees);
}

// The position is the translation row of the placeholder's world matrix. Without a placeholder
// nothing is answered, and the script's return values stay as they were.
void EnemyForm_E06::AnswerOwnerNodePosition() {
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    const KaMatrix& world = node->GetWorldMatrix();
    const float at[3] = {world.m[12], world.m[13], world.m[14]};
    e06_procs::AnswerThree(at);
}

void EnemyForm_E06::MoveByOffset(int32_t motion) {
    float offset[3] = {};
    if (!e06_procs::ReadFiniteParams("offset move", 3, offset)) return;
    KaMotion* data = DataMgr_GetNodeMotion(kE06Bank, motion);
    SetMotion(data, 0);
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    D3DXMATRIX target;
    std::memcpy(&target, &node->GetWorldMatrix(), sizeof(target));
    D3DXVECTOR3 at(offset[0], offset[1], offset[2]);
    // The offset is in the placeholder's own frame. From (10, 0, 0), an offset of (0, 0, 5) leads
    // to (10, 0, 5) when the placeholder is unturned, and to (15, 0, 0) when it has a quarter turn
    // about Y that takes +Z to +X. The rotation itself is kept for the target.
    D3DXVec3TransformCoord(&at, &at, &target);
    target._41 = at.x;
    target._42 = at.y;
    target._43 = at.z;
    StartScriptedMove(target, GetMotionLength(data), false);
    SetState(EFS_MOVING);
}

void EnemyForm_E06::MoveToPose(int32_t motion) {
    using namespace e06_procs;
    const int32_t count = GetScriptExParamNum();
    float p[8] = {};
    // Parameters count in groups: 3 give a position, 6 add angles in degrees, 8 add the arc flag
    // and a duration. A count of 7 is therefore read as 6, and 5 as 3. Below 3 the target stays
    // the current pose, and the form steps in place for one motion length.
    const int32_t numbers = count >= 8 ? 8 : (count >= 6 ? 6 : (count >= 3 ? 3 : 0));
    if (!ReadFiniteParams("move to a pose", numbers, p)) return;
    KaMotion* data = DataMgr_GetNodeMotion(kE06Bank, motion);
    SetMotion(data, 0);
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    D3DXMATRIX target;
    std::memcpy(&target, &node->GetWorldMatrix(), sizeof(target));
    if (count >= 3) {
        target._41 = p[0];
        target._42 = p[1];
        target._43 = p[2];
    }
    if (count >= 6)
        MatrixSetRotationYawPitchRoll(&target, p[3] * kRadiansPerDegree, p[4] * kRadiansPerDegree,
                                      p[5] * kRadiansPerDegree);
    float duration = GetMotionLength(data);
    bool arc = false;
    if (count >= 8) {
        arc = GetExParamBool(7);
        duration = p[7];
        // A duration from the script can outlast the motion, so slot 0 has to repeat. For an arc
        // move UpdateScriptedMove switches the loop off again near the end.
        SetSlotLoop(0, 1);
    }
    StartScriptedMove(target, duration, arc);
    SetState(EFS_MOVING);
}

// Records both end poses and the timer that UpdateScriptedMove runs down, and for an arc works out
// the circle. The two positions are a chord of that circle, and the heading change is the angle it
// spans. The start pose is taken from the node as it stands, so a new call during a move restarts
// from the place reached.
void EnemyForm_E06::StartScriptedMove(const D3DXMATRIX& target, float frames, bool arc) {
    using namespace e06_procs;
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    D3DXMATRIX start;
    std::memcpy(&start, &node->GetWorldMatrix(), sizeof(start));
    m_MoveStartPosition = D3DXVECTOR3(start._41, start._42, start._43);
    MatrixGetRotationQuaternion(&start, &m_MoveStartRotation);
    m_MoveTargetMatrix = target;
    m_MoveEndPosition = D3DXVECTOR3(target._41, target._42, target._43);
    MatrixGetRotationQuaternion(&target, &m_MoveEndRotation);
    m_MoveTimer = m_MoveDuration = frames;
    m_MoveArc = arc ? 1 : 0;
    // A radius of 0 tells UpdateScriptedMove to go straight, so the last move's circle must be
    // cleared before the early returns below.
    m_ArcRadius = 0.0f;
    m_ArcCentre = m_ArcTangent = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // The negated test also catches a NaN duration, so neither zero nor NaN gets as far as the
    // division by m_MoveDuration.
    if (!(frames > 0.0f)) {
        // Nothing to travel: the placeholder is on the target at once.
        m_MoveTimer = 0.0f;
        node->SetLocalMatrix(*reinterpret_cast<const KaMatrix*>(&target));
        return;
    }
    if (!arc) return;
    const D3DXVECTOR3 p0 = m_MoveStartPosition;
    const D3DXVECTOR3 p1 = m_MoveEndPosition;
    const D3DXVECTOR3 mid = (p0 + p1) * 0.5f;
    const D3DXVECTOR3 chord = p1 - p0;
    const float h = (YawOf(m_MoveEndRotation) - YawOf(m_MoveStartRotation)) * kDegreesPerRadian;
    const float halfTurn = std::fabs(h) / 2.0f * kRadiansPerDegree;
    const float sine = std::sin(halfTurn);
    // Without a heading change or a distance the arc has no finite circle; the move runs straight.
    if (!(sine > 1e-6f) || !(D3DXVec3Length(&chord) > 1e-6f)) return;
    const D3DXVECTOR3 n = Normalised(chord);
    // The side of the chord on which the centre lies follows the sign of the turn. For a chord
    // along +Z, a positive turn puts it toward +X and a negative one toward -X.
    const D3DXVECTOR3 u = h > 0.0f ? D3DXVECTOR3(n.z, 0.0f, -n.x) : D3DXVECTOR3(-n.z, 0.0f, n.x);
    const D3DXVECTOR3 half = mid - p0;
    // Half the chord is the radius times the sine of half the turn. A chord of 10 with a 90 degree
    // turn gives 5 / 0.707 = 7.07, and the next line puts the centre 7.07 * 0.707 = 5 from the
    // chord's middle.
    m_ArcRadius = D3DXVec3Length(&half) / sine;
    m_ArcCentre = mid + u * (m_ArcRadius * std::cos(halfTurn));
    const D3DXVECTOR3 a = Normalised(p0 - m_ArcCentre);
    // This is the outward direction turned a quarter in the ground plane. A negative angle in
    // UpdateScriptedMove makes the sine negative, so the same vector serves both turning
    // directions.
    m_ArcTangent = D3DXVECTOR3(a.z, 0.0f, -a.x);
}

void EnemyForm_E06::UpdateScriptedMove() {
    using namespace e06_procs;
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr || enemy->GetHitPoints() <= 0.0f || m_MoveTimer <= 0.0f) return;
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    const MotionSlot& slot = GetBaseSlot(0);
    // The timer runs on slot 0's playback step, not on a count of updates, so travel and legs
    // speed up or slow down together.
    const float dt = slot.timeSource != nullptr ? slot.timeSource->Scale(slot.speed) : slot.speed;
    m_MoveTimer -= dt;
    // The last step writes the stored target itself, so no interpolation error remains at the end.
    // The timer is then at or below zero, and later calls return at once.
    if (m_MoveTimer <= 0.0f) {
        node->SetLocalMatrix(*reinterpret_cast<const KaMatrix*>(&m_MoveTargetMatrix));
        return;
    }
    const float t = 1.0f - m_MoveTimer / m_MoveDuration;
    D3DXVECTOR3 position;
    D3DXQUATERNION s;
    if (m_MoveArc != 0 && m_ArcRadius > 0.0f) {
        // The quaternions are blended component by component. The yaw of the blend gives the angle
        // along the circle and the blend itself gives the rotation, so place and facing advance
        // together instead of by separate rules.
        s = m_MoveStartRotation + (m_MoveEndRotation - m_MoveStartRotation) * t;
        const float phi = YawOf(s) - YawOf(m_MoveStartRotation);
        const D3DXVECTOR3 a = Normalised(m_MoveStartPosition - m_ArcCentre);
        position = m_ArcCentre + a * (m_ArcRadius * std::cos(phi)) + m_ArcTangent * (m_ArcRadius * std::sin(phi));
    } else {
        position = m_MoveStartPosition * (1.0f - t) + m_MoveEndPosition * t;
        QuaternionSlerp(&s, &m_MoveStartRotation, &m_MoveEndRotation, t);
    }
    // The run ends with the move.
    if (m_MoveArc != 0 && slot.motion != nullptr && slot.EndFrame() - slot.frame >= m_MoveTimer) SetSlotLoop(0, 0);
    D3DXMATRIX local;
    D3DXMatrixIdentity(&local);
    QuaternionToMatrixKeepScale(&local, s);
    local._41 = position.x;
    local._42 = position.y;
    local._43 = position.z;
    node->SetLocalMatrix(*reinterpret_cast<const KaMatrix*>(&local));
}
