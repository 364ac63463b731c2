// The E08's script procedures, its state rule, the debut slide, the approach and escape curves,
// the move of its placement into camera space and the behaviour of the living states.
#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/soldier/soldier_math.h"
#include "enemy/troop/geometry_helpers.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"
#include "sound/engine_sound_mgr.h"

using namespace enemy;

namespace e08_script {

constexpr float kEase = 1.1f;
// Frames of a withdraw that is called without script values; a first value replaces it.
constexpr float kDefaultEscapeFrames = 60.0f;
constexpr float kEscapeSide = 20.0f;
constexpr float kEscapeRise = 55.0f;
// This becomes the end point's z as it stands, while the side and rise are added to the start
// point.
constexpr float kEscapeDepth = -30.0f;
constexpr int32_t kEscapeLoopBlend = 5;

// Script values first..first+count-1 as numbers; false (with a message) when one is not finite.
bool ReadNumbers(const char* proc, int32_t first, int32_t count, float* out) {
    // Each value is stored before it is tested, so after a false return out already holds the
    // values up to the bad one and the caller must drop them all.
    for (int32_t i = 0; i < count; ++i) {
        out[i] = GetExParamNumber(first + i);
        if (!std::isfinite(out[i])) {
            VoPrintError("E08 %s: EX_PARAM%d is not a finite number; ignored\n", proc, first + i);
            return false;
        }
    }
    return true;
}

// The ease of a curve: the fraction done raised to 1.1, within 0..1.
float Ease(float done) {
    // The inner clamp keeps a negative base away from pow, which would give NaN for it. Half done
    // gives 0.5 to the power 1.1, about 0.467, so a curve starts a little slower than linear.
    return std::clamp(std::pow(std::clamp(done, 0.0f, 1.0f), kEase), 0.0f, 1.0f);
}

D3DXVECTOR3 Hermite(const D3DXVECTOR3& p0, const D3DXVECTOR3& t0, const D3DXVECTOR3& p1, const D3DXVECTOR3& t1,
                    float e) {
    D3DXVECTOR3 out;
    HermiteInterpolate(&out, &p0, &t0, &p1, &t1, e);
    return out;
}

// Matrices here are row-major for row vectors, so elements 12 to 14 are the translation and 8 to
// 10 the z axis.
D3DXVECTOR3 TranslationOf(const KaMatrix& m) {
    return D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
}

D3DXQUATERNION RotationOf(const KaMatrix& m) {
    D3DXQUATERNION q;
    MatrixToQuaternion(&q, D3DXMatrixOf(m));
    return q;
}

// A null node is passed over, so callers can hand in the result of PlaceholderNode or MovingNode
// unchecked.
void SetNodePosition(SceneNode* node, const D3DXVECTOR3& p) {
    if (node != nullptr) node->SetPosition(KaVector{p.x, p.y, p.z, 1.0f});
}

}  // namespace e08_script

SceneNode* EnemyForm_E08::PlaceholderNode() const {
    const Enemy* enemy = GetEnemy();
    const EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    return placeholder != nullptr ? placeholder->GetNode() : nullptr;
}

// The escape moves the form's own node in the in-motion mode, and the placeholder's node in the
// others. StartEscape and StepEscape must both ask here, or the curve would start from one node
// and move another.
SceneNode* EnemyForm_E08::MovingNode() const {
    return m_PerformMode == E08_PERFORM_WORLD_PATH_IN_MOTION ? GetNode() : PlaceholderNode();
}

// The procedures that need values check the count first; with too few the call is dropped and the
// fields keep what they had.
void EnemyForm_E08::CallProc(int32_t proc) {
    const int32_t count = GetScriptExParamNum();
    switch (proc) {
        case ENEMY_PROC_WITHDRAW:
            StartEscape();
            break;
        case ENEMY_PROC_SET_SUBSTATE:
            SetSubstateByScript();
            break;
        case ENEMY_PROC_SET_DEBUT_OFFSET:
            if (count >= 3) SetUpDebut();
            break;
        case ENEMY_PROC_START_APPROACH:
            // The approach drives the placeholder's node, while the in-motion mode moves the
            // form's own node, so that mode takes no approach.
            if (m_PerformMode != E08_PERFORM_WORLD_PATH_IN_MOTION) StartApproach();
            break;
        case ENEMY_PROC_WORLD_TO_CAMERA:
            MoveToCameraSpace();
            // Idle replaces whatever substate was set, also when there was no placeholder node to
            // move.
            m_Substate = E08_SUBSTATE_IDLE;
            break;
        case ENEMY_PROC_SET_DEATH_TYPE:
            if (count >= 1) m_DeathType = GetScriptExParam(1);
            break;
        case ENEMY_PROC_SET_PERFORM_MODE:
            if (count >= 1) m_PerformMode = GetScriptExParam(1);
            break;
        case ENEMY_PROC_BIND_ENGINE_EFFECT:
            BindEngineEffects();
            break;
        case ENEMY_PROC_UNBIND_ENGINE_EFFECT:
            UnbindEngineEffects();
            EngineSoundMgr_RemoveOwner(this);
            break;
        case ENEMY_PROC_GOD_MODE:
            if (count >= 1) m_GodMode = GetExParamBool(1) ? 1 : 0;
            break;
        case ENEMY_PROC_MAKE_IT_EXPLODE:
            if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
            break;
        case ENEMY_PROC_ENABLE_EXPLODE_WITH_WAVE:
            m_ExplodeWithWave = 1;
            break;
        case ENEMY_PROC_E08_TO_STAGE4_CAMERA:
        default:
            break;
    }
}

// Stores the substate first, then does the entry work that two of the values have; the others only
// change the field.
void EnemyForm_E08::SetSubstateByScript() {
    m_Substate = GetScriptExParam(1);
    if (m_Substate == E08_SUBSTATE_ROTATE_TO_CAMERA) {
        m_RotateToCamera = 1;
        return;
    }
    if (m_Substate != E08_SUBSTATE_DEBUT_IDLE) return;
    // In these two modes the substate is kept, but neither the motion nor the node is touched.
    if (m_PerformMode == E08_PERFORM_WORLD_PATH_IN_MOTION || m_PerformMode == E08_PERFORM_WORLD_PATH_TO_CAMERA_WALL)
        return;
    KaMotion* motion = m_PerformMode == E08_PERFORM_CAMERA_PATH_TO_CAMERA
                           ? DataMgr_GetNodeMotion(kE08Bank, kE08MotionDebutIdleMode1)
                           : GetActionMotion(2, -1.0f, -1, -1);
    SetMotionLoop(motion, 0);
    // The node is put right on the offset, the same point that the slide of SetUpDebut adds up to.
    e08_script::SetNodePosition(PlaceholderNode(), m_DebutOffset);
}

// Turns the script's offset into a constant velocity that covers it within one run of the
// placeholder's motion.
void EnemyForm_E08::SetUpDebut() {
    float v[3];
    // A bad value returns before any field is written, so an earlier debut stays as it was.
    if (!e08_script::ReadNumbers("debut offset", 1, 3, v)) return;
    m_DebutOffset = D3DXVECTOR3(v[0], v[1], v[2]);
    m_PathTimer = 0.0f;
    const Enemy* enemy = GetEnemy();
    const EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    float frames = 0.0f;
    if (placeholder != nullptr && placeholder->GetMotion() != nullptr) {
        const MotionSlot& slot = placeholder->GetBaseSlot(0);
        const float speed = placeholder->GetMotionSpeed();
        // Running time is length over speed: frames 0 to 40 at speed 2 last 20 frames. A stopped
        // motion keeps 0 and takes the branch below.
        if (speed != 0.0f) frames = (slot.EndFrame() - slot.StartFrame()) / speed;
    }
    // Written as a negated test so that NaN is caught too; a motion played backwards gives a
    // negative length and also ends here.
    if (!(frames > 0.0f) || !std::isfinite(frames)) {
        // A placeholder motion without length (or stopped) cannot carry the slide: the node goes
        // to the offset at once.
        m_DebutFrames = 0.0f;
        m_DebutVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        e08_script::SetNodePosition(PlaceholderNode(), m_DebutOffset);
        return;
    }
    m_DebutFrames = frames;
    // An offset of (10, 0, -40) over 20 frames gives (0.5, 0, -2) a frame.
    m_DebutVelocity = m_DebutOffset / frames;
}

// Sets up the curve that StepApproach follows. Three script values are a displacement from the
// present place, and a fourth is the duration.
void EnemyForm_E08::StartApproach() {
    const int32_t count = GetScriptExParamNum();
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Counts are rounded down to a form that is known: five values use four, two use none and
    // leave the displacement at zero.
    const int32_t used = count >= 4 ? 4 : (count >= 3 ? 3 : 0);
    if (used > 0 && !e08_script::ReadNumbers("approach", 1, used, v)) return;
    // This must come before the local matrix is read below, because it rewrites that matrix and
    // the curve has to start in camera space.
    if (m_PerformMode == E08_PERFORM_CAMERA_PATH_TO_CAMERA) MoveToCameraSpace();
    const D3DXVECTOR3 d(v[0], v[1], v[2]);
    // The timer counts down from the duration. With fewer than four values both keep their earlier
    // contents.
    if (used == 4) m_ApproachDuration = m_PathTimer = v[3];
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    const KaMatrix local = node->GetLocalMatrix();
    m_PathStartRotation = e08_script::RotationOf(local);
    // StepApproach shows this facing until the node has a travel direction to turn to.
    m_ApproachFacing = m_PathStartRotation;
    m_PathStart = e08_script::TranslationOf(local);
    m_PathEnd = m_PathStart + d;
    m_PathEndTangent = D3DXVECTOR3(0.0f, 0.0f, 10.0f);
    m_Substate = E08_SUBSTATE_APPROACHING;
}

// Moves the node one step along the curve and turns it towards its travel. The substate is not
// changed here: once the time is out, further steps hold the node at m_PathEnd.
void EnemyForm_E08::StepApproach() {
    using namespace e08_script;
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return;
    m_PathTimer -= FrameTimer_GetDeltaGS();
    // With 15 of 60 frames left s is 0.75. A duration of zero counts as done, which also avoids
    // the division.
    const float s = m_PathTimer <= 0.0f || m_ApproachDuration <= 0.0f ? 1.0f : 1.0f - m_PathTimer / m_ApproachDuration;
    const float e = Ease(s);
    const D3DXVECTOR3 p = Hermite(m_PathStart, m_PathStartTangent, m_PathEnd, m_PathEndTangent, e);
    const KaVector& before = node->GetPosition();
    // Travel is the new point minus the place the node still has, so it must be taken before the
    // matrix is written at the end.
    D3DXVECTOR3 travel(p.x - before.x, p.y - before.y, p.z - before.z);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, &up, &travel);
    // Without a travel direction (standing still, or straight up or down) the node keeps the
    // facing it had.
    if (D3DXVec3Length(&travel) > 1e-6f && D3DXVec3Length(&side) > 1e-6f * D3DXVec3Length(&travel)) {
        D3DXVECTOR3 f;
        D3DXVec3Normalize(&f, &travel);
        D3DXVec3Cross(&side, &up, &f);
        D3DXVec3Normalize(&side, &side);
        D3DXVECTOR3 top;
        D3DXVec3Cross(&top, &f, &side);
        // The rows are side, top and forward, at right angles and of unit length. Travel along +z
        // gives side (1, 0, 0) and top (0, 1, 0), the identity.
        const D3DXMATRIX basis(side.x, side.y, side.z, 0.0f, top.x, top.y, top.z, 0.0f, f.x, f.y, f.z, 0.0f, 0.0f,
                               0.0f, 0.0f, 1.0f);
        D3DXQUATERNION facing;
        MatrixToQuaternion(&facing, basis);
        // The turn is blended from the start rotation, not from the last facing, so it runs in
        // step with the path and is complete when e reaches 1.
        QuaternionSlerp(&m_ApproachFacing, &m_PathStartRotation, &facing, e);
    }
    D3DXMATRIX local = D3DXMatrixOf(node->GetLocalMatrix());
    // Only the rotation is replaced; the scale comes from the node's present matrix, and the
    // translation is set afterwards.
    QuaternionToMatrixKeepScale(&local, m_ApproachFacing);
    local._41 = p.x;
    local._42 = p.y;
    local._43 = p.z;
    node->SetLocalMatrix(KaMatrixOf(local));
}

// Starts the withdraw that StepEscape carries on. One script value sets the frames, four add the
// displacement and seven add the end tangent; other counts use the next lower form, so five act as
// four.
void EnemyForm_E08::StartEscape() {
    using namespace e08_script;
    const int32_t count = GetScriptExParamNum();
    float v[7] = {kDefaultEscapeFrames, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t used = count >= 7 ? 7 : (count >= 4 ? 4 : (count >= 1 ? 1 : 0));
    // The values are read before the state changes, so a bad one leaves the form in its present
    // state.
    if (used > 0 && !ReadNumbers("withdraw", 1, used, v)) return;
    SetState(EFS_TRANSFORM_OUT);
    SceneNode* node = MovingNode();
    KaMatrix local;
    // Without a node the curve starts at the origin with +z as its tangent.
    KaMatrixIdentity(&local);
    if (node != nullptr) local = node->GetLocalMatrix();
    const D3DXVECTOR3 own = TranslationOf(local);
    m_PathStart = own;
    // The node's own z axis, so it first leaves the way it faces.
    m_PathStartTangent = D3DXVECTOR3(local.m[8], local.m[9], local.m[10]);
    m_PathStartRotation = RotationOf(local);
    // A withdraw during the approach takes over the approach's end point and tangent, so the two
    // curves join there.
    if (m_Substate == E08_SUBSTATE_APPROACHING) {
        m_PathStart = m_PathEnd;
        m_PathStartTangent = m_PathEndTangent;
    }
    // The side of the default sideways move follows the moving node's own x.
    const float sign = own.x > 0.0f ? 1.0f : (own.x < 0.0f ? -1.0f : 0.0f);
    D3DXVECTOR3 d(kEscapeSide * sign, kEscapeRise, kEscapeDepth);
    m_PathEndTangent = D3DXVECTOR3(0.0f, 0.0f, 30.0f);
    if (used >= 4) d = D3DXVECTOR3(v[1], v[2], v[3]);
    if (used >= 7) m_PathEndTangent = D3DXVECTOR3(v[4], v[5], v[6]);
    // Only x and y are relative to the start. From (5, 2, 80) the default end is (25, 57, -30).
    m_PathEnd = D3DXVECTOR3(m_PathStart.x + d.x, m_PathStart.y + d.y, d.z);
    m_PathTimer = v[0];
    // StepEscape needs both: the timer runs down, the duration stays as the divisor. A time of
    // zero or less ends the escape on its first step.
    m_PathDuration = m_PathTimer;
    m_Substate = E08_SUBSTATE_ESCAPE;
}

void EnemyForm_E08::StepEscape() {
    using namespace e08_script;
    if (m_PerformMode == E08_PERFORM_WORLD_PATH_TO_CAMERA_WALL && IsMotionEnd())
        SetMotionLoop(GetActionMotion(4, -1.0f, -1, -1), kEscapeLoopBlend);
    if (m_PathTimer > 0.0f) {
        // The timer is lowered after the move, so the first step shows the start point: 60 of 60
        // left gives 0, and 15 left gives 0.75.
        const float done = m_PathDuration > 0.0f ? 1.0f - m_PathTimer / m_PathDuration : 1.0f;
        const D3DXVECTOR3 p = Hermite(m_PathStart, m_PathStartTangent, m_PathEnd, m_PathEndTangent, Ease(done));
        SetNodePosition(MovingNode(), p);
        m_PathTimer -= FrameTimer_GetDeltaGS();
        return;
    }
    // Reached on the step after the timer has run out; the enemy then leaves the scene without a
    // last move to m_PathEnd.
    SetState(EFS_TRANSFORM_OUT_END);
    if (Enemy* enemy = GetEnemy()) {
        enemy->SetFinished();
        enemy->RemoveFromScene();
    }
}

// Takes the placement in the world, hangs the placeholder's parent under the camera and writes the
// placement back through the view matrix, so the enemy stays where it was but follows the camera
// from then on.
void EnemyForm_E08::MoveToCameraSpace() {
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* node = placeholder != nullptr ? placeholder->GetNode() : nullptr;
    if (node == nullptr) return;
    const int32_t pathNode = enemy->GetPathNodeIndex();
    KaMatrix path, placed;
    placeholder->GetNodeMatrix(&path, pathNode, 1);
    // The path bone's pose comes first and the node's world matrix second, which gives the bone's
    // place in the world. It has to be read before the parent changes and the motion is dropped.
    KaMatrixMultiplyAffine(&placed, &path, &node->GetWorldMatrix());
    KaMatrix ownBone;
    GetMotionNodeMatrix(&ownBone, GetMotion(), GetMotionFrame(), 1);
    if (m_PerformMode == E08_PERFORM_WORLD_PATH_TO_CAMERA_WALL) {
        // The product is written to placed, so its old value is copied to keep input and output
        // apart. In this mode the pose of the form's own motion is part of the placement.
        const KaMatrix w = placed;
        KaMatrixMultiplyAffine(&placed, &ownBone, &w);
    }
    SceneNode* parent = node->GetParent();
    SceneNode* camera = SceneMgr_GetCameraNode();
    SceneNode* root = SceneMgr_GetRootNode();
    // A parent that already hangs under the camera is left there, so a repeated call does not add
    // it twice.
    if (parent != nullptr && camera != nullptr && parent->GetParent() != camera) {
        // The extra reference keeps the parent alive between leaving the root and joining the
        // camera.
        parent->Grab();
        if (root != nullptr) root->RemoveChild(parent);
        camera->AddChild(parent);
        parent->Release();
    }
    KaMatrix view;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    KaMatrix local;
    // In this mode the form's own node takes the placement from its own motion; the placeholder
    // keeps its motion and pose.
    if (m_PerformMode == E08_PERFORM_WORLD_PATH_IN_MOTION) {
        if (SceneNode* own = GetNode()) {
            KaMatrixMultiplyAffine(&local, &ownBone, &view);
            own->SetLocalMatrix(local);
            own->UpdateWorldMatrix();
        }
        return;
    }
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The path pose is already contained in placed. The bone is reset and the motion taken off, or
    // the pose would be applied a second time.
    placeholder->SetNodeMatrix(pathNode, &identity, 0);
    placeholder->PlayMotion(nullptr);
    placeholder->BlendMotions();
    placeholder->UpdateNodeMatrices();
    KaMatrixMultiplyAffine(&local, &placed, &view);
    node->SetLocalMatrix(local);
    // The parent goes first, since the node's world matrix is built on it.
    if (parent != nullptr) parent->UpdateWorldMatrix();
    node->UpdateWorldMatrix();
}

void EnemyForm_E08::UpdateBehaviour() {
    switch (GetState()) {
        case EFS_TRANSFORM_IN:
            // Set on each update for as long as this state lasts; the change to the next state is
            // not made here.
            SetMotion(GetActionMotion(3, -1.0f, -1, -1), 0);
            break;
        case EFS_ATTACK_OUT:
            if (IsMotionEnd()) SetState(EFS_MOVING);
            break;
        case EFS_FALLING_DOWN:
            UpdateFallingDown();
            break;
        case EFS_FALLEN:
            UpdateFallen();
            break;
        case EFS_TRANSFORM_OUT:
            StepEscape();
            break;
        case EFS_EXPLOSION_WAVE:
            // The wave state lasts one update and then goes over into the normal fall.
            SetState(EFS_FALLING_DOWN);
            break;
        default:
            break;
    }
}
