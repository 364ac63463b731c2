/*
 * Moves an enemy through a charge in three timed stages, approach, attacking and exit, then
 * returns it to its path or removes it. Construction freezes the enemy on its path; each Main call
 * rereads the camera and runs the current stage, which counts down its own time. The curves are
 * held in camera space and turned into the world with the inverse view, so they follow a moving
 * camera; only the way back to the path runs in world space. Positions are written as offsets on
 * the placeholder's node. The jump variant has its own steps for jump attacks and otherwise uses
 * the base ones.
 */
#include "enemy/soldier/e02_attack_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e02_form.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/script_globals.h"
#include "framework/base/vo_debug.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace e02_path {

constexpr float kFramesPerSecond = 60.0f;
constexpr float kApproachVelocityScale = 0.3f;
constexpr float kCueFrames = 13.0f;
constexpr float kHurtStopFrames = 40.0f;
constexpr float kSwordSwitchFraction = 0.4f;
constexpr float kExitSideX = 2.0f;
constexpr float kExitBehindZ = 2.0f;
constexpr float kJumpLeaveX = 3.0f;
// A point in camera space, 3 units along the negative z axis; the exit points use positive z, on
// the other side of the camera.
const D3DXVECTOR3 kCurveEnd{0.0f, 0.0f, -3.0f};
const D3DXVECTOR3 kZero{0.0f, 0.0f, 0.0f};

// A bad time becomes 0, which ends its stage at the first update instead of spreading NaN into
// positions.
float Finite(float value, const char* what) {
    if (std::isfinite(value)) return value;
    VoPrintError("E02 charge: %s is not a finite number; taken as 0\n", what);
    return 0.0f;
}

// A vector of zero length stays zero instead of being divided by zero.
D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

D3DXMATRIX ToD3DX(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

}  // namespace e02_path

// The derivative of the cubic Hermite curve by s, not by time. The weights at s = 0 are 0, 1, 0,
// 0, which gives t0, and at s = 1 they are 0, 0, 0, 1, which gives t1. Halfway they are -1.5,
// -0.25, 1.5 and -0.25.
D3DXVECTOR3* HermiteTangent(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* t0, const D3DXVECTOR3* p1,
                            const D3DXVECTOR3* t1, float s) {
    const float s2 = s * s;
    const float a = 6.0f * s2 - 6.0f * s;
    const float b = 3.0f * s2 - 4.0f * s + 1.0f;
    const float c = 6.0f * s - 6.0f * s2;
    const float d = 3.0f * s2 - 2.0f * s;
    *out = *p0 * a + *t0 * b + *p1 * c + *t1 * d;
    return out;
}

// Maps 0 to 0 and 1 to 1 but starts slowly: 0.5 gives (0.25 + 0.25) / 1.5, about 0.33. The slope
// grows from 1/3 to 5/3, so the enemy speeds up as it closes in.
float EaseApproach(float u) {
    return (u * u + 0.5f * u) / 1.5f;
}

// Multiplies v as a row vector from the left, as Direct3D does; there is no translation.
D3DXVECTOR3 Matrix3TransformRow(const float m[3][3], const D3DXVECTOR3& v) {
    return D3DXVECTOR3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                       v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

bool FormatE02Key(char* out, size_t size, int32_t enemyId) {
    if (out == nullptr || size == 0) return false;
    const int written = std::snprintf(out, size, "E02_%d", enemyId);
    // snprintf returns the length the full text needs, so a result equal to size already means a
    // cut. The buffer is then emptied, so that a shortened key cannot name another enemy.
    if (written < 0 || static_cast<size_t>(written) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

float GetE02KeyNumber(int32_t enemyId) {
    // Sixteen bytes just hold the longest key: "E02_" plus the eleven characters of -2147483648
    // and the closing zero.
    char key[16];
    if (!FormatE02Key(key, sizeof(key), enemyId)) return 0.0f;
    return GetScriptGlobalNumber(key);
}

// Returns null when memory runs out, so callers have to check the result.
AttackPathModifier* NewAttackPathModifier(Enemy* enemy, EnemyForm_E02* form) {
    return new (std::nothrow) AttackPathModifier(enemy, form);
}

AttackPathModifierJ* NewAttackPathModifierJ(Enemy* enemy, EnemyForm_E02* form) {
    return new (std::nothrow) AttackPathModifierJ(enemy, form);
}

// The part of construction both variants share. The tag keeps SetupPath out of it, so the jump can
// run its own setup instead.
AttackPathModifier::AttackPathModifier(Enemy* enemy, EnemyForm_E02* form, JumpTag)
    : SceneObj(""), m_Enemy(enemy), m_Form(form) {
    m_AttackingXVelocity = GetTuningNumber("ENEMY_E02_ATTACKING_X_VELOCITY");
    m_AttackingZVelocityFirst = GetTuningNumber("ENEMY_E02_ATTACKING_Z_VELOCITY_FIRST");
    m_AttackingZVelocitySecond = GetTuningNumber("ENEMY_E02_ATTACKING_Z_VELOCITY_SECOND");
    m_AttackingSecondTime = GetTuningNumber("ENEMY_E02_ATTACKING_SECOND_TIME");
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    m_View = m_ViewInverse = e02_path::ToD3DX(identity);
    Attach();
    // The type is read once and kept. The form later moves from a READY type to the attack proper,
    // so the attacking and exit steps test this copy and still find the READY value.
    if (m_Form != nullptr) m_AttackType = m_Form->GetAttackType();
}

AttackPathModifier::AttackPathModifier(Enemy* enemy, EnemyForm_E02* form)
    : AttackPathModifier(enemy, form, JumpTag{}) {
    // Needs the view, the attack type and the enemy, all set by the shared constructor.
    SetupPath();
    if (m_Form != nullptr) {
        m_Form->SetPathPhase(1);
        m_Form->GetOnDestroySignal().Connect(FormDestroyedListener());
    }
    if (m_Enemy != nullptr) m_Enemy->GetOnDestroySignal().Connect(EnemyDestroyedListener());
}

AttackPathModifier::~AttackPathModifier() {
    // A form or enemy that was destroyed first has already set its pointer to null through the
    // listener, so nothing is disconnected from a dead object.
    if (m_Form != nullptr) m_Form->GetOnDestroySignal().Disconnect(FormDestroyedListener());
    if (m_Enemy != nullptr) m_Enemy->GetOnDestroySignal().Disconnect(EnemyDestroyedListener());
}

// Connect and Disconnect each get a freshly built delegate, so both have to name the same object
// and method.
K::UTILITY::Delegate0<void> AttackPathModifier::FormDestroyedListener() {
    return K::UTILITY::Delegate0<void>(this, &AttackPathModifier::OnFormDestroyed);
}

K::UTILITY::Delegate0<void> AttackPathModifier::EnemyDestroyedListener() {
    return K::UTILITY::Delegate0<void>(this, &AttackPathModifier::OnEnemyDestroyed);
}

// From here on each step skips what it would do to the form, while the enemy goes on moving.
void AttackPathModifier::OnFormDestroyed() {
    m_Form = nullptr;
}

void AttackPathModifier::OnEnemyDestroyed() {
    m_Enemy = nullptr;
}

// Hangs this object on a new node below the form's node. Without a form, or before the form has a
// node, it stays unattached.
void AttackPathModifier::Attach() {
    SceneNode* parent = m_Form != nullptr ? m_Form->GetNode() : nullptr;
    if (parent == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(parent, identity);
    node->Attach(this);
    node->Release();
}

void AttackPathModifier::SetTimes(float approach, float attacking, float exit) {
    const float times[3] = {e02_path::Finite(approach, "the approach time"),
                            e02_path::Finite(attacking, "the attacking time"),
                            e02_path::Finite(exit, "the exit time")};
    // Index 0 is the approach, 1 the attacking and 2 the exit, as in the stage updates. The total
    // stays fixed while the time left runs down.
    for (int32_t i = 0; i < 3; ++i) m_TimeLeft[i] = m_TotalTime[i] = times[i];
}

// On a camera matrix that cannot be inverted, the inverse becomes the identity and the result is
// false, while the view keeps the camera's values. The callers here ignore the result and carry on
// with the identity.
bool AttackPathModifier::ReadView(D3DXMATRIX* view, D3DXMATRIX* inverse) {
    KaMatrix camera;
    KaMatrixIdentity(&camera);
    CamCtrlMgr_GetViewMatrix(&camera);
    *view = e02_path::ToD3DX(camera);
    float determinant = 0.0f;
    if (D3DXMatrixInverse(inverse, &determinant, view) == nullptr || determinant == 0.0f) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        *inverse = e02_path::ToD3DX(identity);
        return false;
    }
    return true;
}

// Takes the enemy off its path: its current velocity becomes the fixed one, the path's speed drops
// to 0, and the path's position and frame are kept. PlaceAt measures offsets from that position,
// and the return counts on from that frame.
void AttackPathModifier::FreezeOnPath() {
    if (m_Enemy == nullptr) return;
    KaMatrix world;
    m_Enemy->GetWorldMatrix(&world);
    m_PathPoint = D3DXVECTOR3(world.m[12], world.m[13], world.m[14]);
    KaVector velocity;
    m_Enemy->GetMoveVelocity(&velocity);
    m_Enemy->SetFixSpeed(1, velocity);
    m_Enemy->SetPathSpeed(0.0f);
    m_PathFrame = m_Enemy->GetPathFrame();
    ReadView(&m_View, &m_ViewInverse);
    // The start is stored as seen by the camera now. Later updates turn it back with that moment's
    // camera, so the whole curve moves along with the view.
    D3DXVec3TransformCoord(&m_CurveStart, &m_PathPoint, &m_View);
    m_CurveEnd = e02_path::kCurveEnd;
}

void AttackPathModifier::ReadApproachTangents(bool curved) {
    if (!curved) {
        // With both tangents zero the Hermite curve is a straight line from start to end that
        // eases in and out.
        m_StartTangent = m_EndTangent = e02_path::kZero;
        return;
    }
    m_StartTangent = D3DXVECTOR3(GetTuningNumber("ENEMY_E02_ATTACK_IN_START_X_VELOCITY"), 0.0f,
                                 GetTuningNumber("ENEMY_E02_ATTACK_IN_START_Z_VELOCITY"));
    m_EndTangent = D3DXVECTOR3(-GetTuningNumber("ENEMY_E02_ATTACK_IN_END_X_VELOCITY"), 0.0f,
                               GetTuningNumber("ENEMY_E02_ATTACK_IN_END_Z_VELOCITY"));
}

void AttackPathModifier::SetupPath() {
    FreezeOnPath();
    ReadApproachTangents(m_AttackType == ATTACK_NORMAL_EX_READY);
}

// The path already holds the enemy at m_PathPoint, so the node gets only the difference. The
// point's own y is dropped: with a path point of (10, 0, 5), the world point (12, 7, 4) gives (2,
// 0, -1) unless a height is passed.
void AttackPathModifier::PlaceAt(const D3DXVECTOR3& worldPoint, const float* height) {
    if (m_Enemy == nullptr || m_Enemy->GetPlaceholder() == nullptr) return;
    SceneNode* node = m_Enemy->GetPlaceholder()->GetNode();
    if (node == nullptr) return;
    const D3DXVECTOR3 offset = worldPoint - m_PathPoint;
    node->SetPosition(KaVector{offset.x, height != nullptr ? *height : 0.0f, offset.z, 1.0f});
}

void AttackPathModifier::PlaceAtCamera(const D3DXVECTOR3& cameraPoint) {
    D3DXVECTOR3 world;
    D3DXVec3TransformCoord(&world, &cameraPoint, &m_ViewInverse);
    PlaceAt(world, nullptr);
}

void AttackPathModifier::SetFixedVelocity(const D3DXVECTOR3& cameraDirection) {
    if (m_Enemy == nullptr) return;
    D3DXVECTOR3 world;
    // TransformNormal leaves out the translation; a direction must not pick up the camera's
    // position.
    D3DXVec3TransformNormal(&world, &cameraDirection, &m_ViewInverse);
    m_Enemy->SetFixSpeed(1, KaVector{world.x, world.y, world.z, 1.0f});
}

void AttackPathModifier::Main() {
    if (m_Enemy == nullptr || m_Enemy->GetHitPoints() <= 0.0f) return;
    // Read before the stage runs, because placing and velocities use the inverse.
    ReadView(&m_View, &m_ViewInverse);
    const float dt = FrameTimer_GetDeltaGS();
    // One stage runs per call. When a stage ends, the next begins with the following update, and
    // time overrun is not carried over.
    switch (m_Phase) {
        case kApproach:
            UpdateApproach(dt);
            break;
        case kAttacking:
            UpdateAttacking(dt);
            break;
        case kExit:
            UpdateExit(dt);
            break;
        default:
            break;
    }
}

void AttackPathModifier::CheckSwordSwitch() {
    // Fires once, when less than 40 percent of the approach is left: for an approach of 50, as
    // soon as the time left falls below 20.
    if (m_SwordSwitched != 0 || !(m_TimeLeft[0] < e02_path::kSwordSwitchFraction * m_TotalTime[0])) return;
    m_SwordSwitched = 1;
    if (m_Form != nullptr) m_Form->SwitchToSwordEffect2();
}

void AttackPathModifier::UpdateApproach(float dt) {
    using namespace e02_path;
    float& left = m_TimeLeft[0];
    const float total = m_TotalTime[0];
    left -= dt;
    // The total is tested in negated form so that zero and NaN both end the stage before the
    // division below.
    if (left <= 0.0f || !(total > 0.0f)) {
        m_Phase = kAttacking;
        if (m_Form != nullptr) m_Form->SetPathPhase(2);
        return;
    }
    // Runs from 0 to 1. With a total of 60 and 45 left, u is 0.25 and the eased s is (0.0625 +
    // 0.125) / 1.5 = 0.125.
    const float u = 1.0f - left / total;
    const float s = EaseApproach(u);
    D3DXVECTOR3 q, tangent;
    HermiteInterpolate(&q, &m_CurveStart, &m_StartTangent, &m_CurveEnd, &m_EndTangent, s);
    HermiteTangent(&tangent, &m_CurveStart, &m_StartTangent, &m_CurveEnd, &m_EndTangent, s);
    SetFixedVelocity(tangent * (total / kFramesPerSecond * kApproachVelocityScale));
    PlaceAtCamera(q);
    // Once, with fewer than 13 frames left, the form goes from its READY type to the matching
    // attack. The form's live type is tested here, so a form that has changed to something else
    // meanwhile is left alone.
    if (m_CueFired == 0 && left < kCueFrames) {
        m_CueFired = 1;
        if (m_Form != nullptr) {
            if (m_Form->GetAttackType() == ATTACK_NORMAL_EX_READY)
                m_Form->Attack(ATTACK_NORMAL_EX);
            else if (m_Form->GetAttackType() == ATTACK_NORMAL_EX_RETURN_READY)
                m_Form->Attack(ATTACK_NORMAL_EX_RETURN);
        }
    }
    // The form's path phase reaches 2 before the approach itself ends; the comparison keeps it
    // from being set again at each update.
    if (m_Form != nullptr && left < kHurtStopFrames && m_Form->GetPathPhase() != 2) m_Form->SetPathPhase(2);
    CheckSwordSwitch();
    // After the cue no more steering is worked out, and m_TurnAngle keeps its last value.
    if (m_CueFired != 0) return;
    // The turn from this frame's direction to the next frame's.
    D3DXVECTOR3 now, next;
    HermiteTangent(&now, &m_CurveStart, &m_StartTangent, &m_CurveEnd, &m_EndTangent, u);
    const float sNext = left < 1.0f ? 1.0f : EaseApproach(1.0f - (left - 1.0f) / total);
    HermiteTangent(&next, &m_CurveStart, &m_StartTangent, &m_CurveEnd, &m_EndTangent, sNext);
    now = Unit(now);
    next = Unit(next);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN.
    const float cosine = std::clamp(D3DXVec3Dot(&now, &next), -1.0f, 1.0f);
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &now, &next);
    // The cosine gives only the size of the turn; the cross product's y gives its side. If a
    // tangent was zero, the cross product is zero too, and the angle becomes 0 rather than the 90
    // degrees acos would give.
    m_TurnAngle = std::acos(cosine) * Sign(cross.y);
    if (m_Form != nullptr && m_Enemy->GetTypeId() == ENEMY_FORM_TYPE_E02 && m_Form->GetState() != EFS_MOVING &&
        m_Form->IsAttackReady() && !m_Form->IsInjured())
        m_Form->UpdateSteerBlend(m_TurnAngle);
}

void AttackPathModifier::UpdateAttacking(float dt) {
    m_TimeLeft[1] -= dt;
    if (m_TimeLeft[1] > 0.0f) {
        AttackingStep();
        return;
    }
    m_Phase = kExit;
    if (m_Form != nullptr) {
        // The part numbers are copied first, because removing marks while walking the collection
        // they are stored in could invalidate the loop.
        std::vector<int32_t> marked;
        for (const auto& [part, mark] : m_Form->GetAttackMarks()) marked.push_back(part);
        for (int32_t part : marked) m_Form->RemoveAttackMark(part);
    }
    m_Enemy->SetKillable(1);
    EnterExit();
    if (m_Form != nullptr) m_Form->SetPathPhase(3);
}

// Places the enemy first and then moves the point for the next update. The drift goes against the
// sideways sign of the start tangent; a zero tangent counts as the other side. m_CurveStart, no
// longer needed for the approach, now receives the exit's target on the side of the drift.
void AttackPathModifier::AttackingStep() {
    using namespace e02_path;
    PlaceAtCamera(m_CurveEnd);
    // Per update, not per time.
    if (m_StartTangent.x > 0.0f) {
        m_CurveEnd.x -= m_AttackingXVelocity;
        m_CurveStart = D3DXVECTOR3(-kExitSideX, 0.0f, kExitBehindZ);
    } else {
        m_CurveEnd.x += m_AttackingXVelocity;
        m_CurveStart = D3DXVECTOR3(kExitSideX, 0.0f, kExitBehindZ);
    }
    // The second speed applies once less than m_AttackingSecondTime is left, not after that much
    // time has passed.
    m_CurveEnd.z -=
        m_TimeLeft[1] >= m_AttackingSecondTime ? m_AttackingZVelocityFirst : m_AttackingZVelocitySecond;
}

void AttackPathModifier::EnterExit() {
    if (m_AttackType == ATTACK_NORMAL_EX_READY) {
        const float ox = GetTuningNumber("ENEMY_E02_ATTACK_OUT_X_VELOCITY");
        const float oz = GetTuningNumber("ENEMY_E02_ATTACK_OUT_Z_VELOCITY");
        // The exit reuses m_StartTangent with the sideways sign reversed, so the enemy leaves in
        // the direction it has been drifting.
        m_StartTangent = D3DXVECTOR3(m_StartTangent.x > 0.0f ? -ox : ox, 0.0f, oz);
        return;
    }
    // Other attack types keep the tangents they had in the approach.
    if (m_AttackType != ATTACK_NORMAL_EX_RETURN_READY) return;
    // Back onto the path where it would have been by the end of the charge.
    const float frame = m_PathFrame + m_TotalTime[0] + m_TotalTime[1] + m_TotalTime[2];
    // Example: frozen at frame 100 with stages of 60, 30 and 30, the path is set to frame 220. Its
    // speed is still 0, so it waits there until Finish starts it again.
    m_Enemy->SetPathFrame(frame);
    EntityObj* path = m_Enemy->GetPlaceholder();
    KaMatrix at;
    KaMatrixIdentity(&at);
    if (path != nullptr && path->GetMotion() != nullptr)
        path->GetMotionNodeMatrix(&at, path->GetMotion(), frame, m_Enemy->GetPathNodeIndex());
    m_ReturnPoint = D3DXVECTOR3(at.m[12], at.m[13], at.m[14]);
    // m_PathPoint changes its meaning here: it is now the world position where the attack ended
    // and the return begins.
    D3DXVec3TransformCoord(&m_PathPoint, &m_CurveEnd, &m_ViewInverse);
    if (path != nullptr && path->GetNode() != nullptr) {
        // Setting the frame has moved the path to the return point. The offset makes up for that
        // jump, so the enemy stays where it was.
        const D3DXVECTOR3 offset = m_PathPoint - m_ReturnPoint;
        path->GetNode()->SetPosition(KaVector{offset.x, 0.0f, offset.z, 1.0f});
    }
}

void AttackPathModifier::UpdateExit(float dt) {
    float& left = m_TimeLeft[2];
    left -= dt;
    if (left > 0.0f && m_TotalTime[2] > 0.0f) {
        ExitStep(1.0f - left / m_TotalTime[2]);
        return;
    }
    // The phase is closed before Finish, which may take the enemy out of the scene; nothing here
    // touches the enemy after that.
    m_Phase = kFinished;
    Finish();
}

void AttackPathModifier::ExitStep(float u) {
    using namespace e02_path;
    const float scale = m_TotalTime[2] / kFramesPerSecond;
    if (m_AttackType == ATTACK_NORMAL_EX_RETURN_READY) {
        D3DXVECTOR3 q, tangent;
        // The return runs in world space with zero tangents. The offset from the return point
        // shrinks to zero at u = 1, where the enemy is back on its path.
        HermiteInterpolate(&q, &m_PathPoint, &kZero, &m_ReturnPoint, &kZero, u);
        HermiteTangent(&tangent, &m_PathPoint, &kZero, &m_ReturnPoint, &kZero, u);
        tangent *= scale;
        m_Enemy->SetFixSpeed(1, KaVector{tangent.x, tangent.y, tangent.z, 1.0f});
        EntityObj* path = m_Enemy->GetPlaceholder();
        if (path != nullptr && path->GetNode() != nullptr) {
            const D3DXVECTOR3 offset = q - m_ReturnPoint;
            path->GetNode()->SetPosition(KaVector{offset.x, 0.0f, offset.z, 1.0f});
        }
        return;
    }
    D3DXVECTOR3 q, tangent;
    // The curve runs from m_CurveEnd to m_CurveStart, because AttackingStep left the exit's target
    // in the latter.
    HermiteInterpolate(&q, &m_CurveEnd, &m_StartTangent, &m_CurveStart, &kZero, u);
    HermiteTangent(&tangent, &m_CurveEnd, &m_StartTangent, &m_CurveStart, &kZero, u);
    SetFixedVelocity(tangent * scale);
    PlaceAtCamera(q);
}

// Only the returning type survives: its fixed speed is switched off and the path runs on from the
// frame set in EnterExit. For the others the charge ends with the enemy's removal.
void AttackPathModifier::Finish() {
    if (m_AttackType == ATTACK_NORMAL_EX_RETURN_READY) {
        m_Enemy->SetFixSpeed(0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        m_Enemy->SetPathSpeed(1.0f);
        return;
    }
    m_Enemy->SetFinished();
    m_Enemy->RemoveFromScene();
}

// The jump.

AttackPathModifierJ::AttackPathModifierJ(Enemy* enemy, EnemyForm_E02* form)
    : AttackPathModifier(enemy, form, JumpTag{}) {
    // Takes the place of SetupPath; the phase and the listeners follow as in the base.
    SetupJump();
    if (m_Form != nullptr) {
        m_Form->SetPathPhase(1);
        m_Form->GetOnDestroySignal().Connect(FormDestroyedListener());
    }
    if (m_Enemy != nullptr) m_Enemy->GetOnDestroySignal().Connect(EnemyDestroyedListener());
}

void AttackPathModifierJ::SetupJump() {
    FreezeOnPath();
    const bool jump = m_AttackType == ATTACK_JUMP_EX_READY;
    ReadApproachTangents(jump);
    // The values below are loaded for a jump only, and SetJumpInTime needs the height and the rise
    // fraction, so it must run after this.
    if (!jump) return;
    m_JumpHeight = GetTuningNumber("ENEMY_E02_ATTACK_IN_JUMP_HEIGHT_MAX");
    m_JumpAttackTiming = GetTuningNumber("ENEMY_E02_ATTACK_IN_JUMP_ATTACK_TIMING");
    m_RiseFraction = GetTuningNumber("ENEMY_E02_ATTACK_IN_JUMP_RISING_TIME");
    m_LeaveTime = GetTuningNumber("ENEMY_E02_ATTACKING_JUMP_LEAVE_TIME");
}

// Sets the approach time and derives the jump from it. SetTimes also writes that time but leaves
// these constants alone, so this call has to come after it. Example: height 4, time 50 and rise
// fraction 0.4 give a rise of 20 with speed 0.4 and acceleration -0.02, and a fall of 30 with
// acceleration of about -0.0089.
void AttackPathModifierJ::SetJumpInTime(float time) {
    time = e02_path::Finite(time, "the jump-in time");
    m_TotalTime[0] = m_TimeLeft[0] = time;
    m_LineVelocity = time > 0.0f ? (m_CurveEnd - m_CurveStart) / time : e02_path::kZero;
    const float rise = m_RiseFraction * time;
    const float fall = time - rise;
    const float h = m_JumpHeight;
    // A stretch of zero length is over at once: its constants stay 0.
    m_RiseAcceleration = rise > 0.0f ? -2.0f * h / (rise * rise) : 0.0f;
    m_RiseSpeed = rise > 0.0f ? 2.0f * h / rise : 0.0f;
    m_FallAcceleration = fall > 0.0f ? -2.0f * h / (fall * fall) : 0.0f;
}

// Two parabolas that meet at the top. With a rise of 20, speed 0.4 and acceleration -0.02, e = 20
// gives -4 + 8 = 4, the full height; the second one starts there with no vertical speed and
// reaches 0 when the time is up.
float AttackPathModifierJ::JumpHeightAt(float e) const {
    const float rise = m_RiseFraction * m_TotalTime[0];
    if (e <= rise) return m_RiseAcceleration / 2.0f * e * e + m_RiseSpeed * e;
    const float d = e - rise;
    return m_FallAcceleration / 2.0f * d * d + m_JumpHeight;
}

void AttackPathModifierJ::Main() {
    if (m_Enemy == nullptr || m_Enemy->GetHitPoints() <= 0.0f) return;
    if (m_Phase != kApproach) {
        AttackPathModifier::Main();
        return;
    }
    // The form's live type is used because the cue turns READY into the jump attack midway; both
    // have to stay on the jump's path.
    const int32_t type = m_Form != nullptr ? m_Form->GetAttackType() : m_AttackType;
    if (type != ATTACK_JUMP_EX_READY && type != ATTACK_JUMP_EX) {
        AttackPathModifier::Main();
        return;
    }
    // This branch bypasses the base Main, so it has to read the view itself.
    ReadView(&m_View, &m_ViewInverse);
    UpdateJump(FrameTimer_GetDeltaGS());
}

void AttackPathModifierJ::UpdateJump(float dt) {
    float& left = m_TimeLeft[0];
    const float total = m_TotalTime[0];
    left -= dt;
    if (left <= 0.0f) {
        m_Phase = kAttacking;
        if (m_Form != nullptr) m_Form->SetPathPhase(2);
        return;
    }
    const float e = total - left;
    // Kept in a member, because AttackingStep starts its sideways move from the last point reached
    // here.
    m_LinePoint = m_CurveStart + m_LineVelocity * e;
    D3DXVECTOR3 q;
    D3DXVec3TransformCoord(&q, &m_LinePoint, &m_ViewInverse);
    const float h = JumpHeightAt(e);
    PlaceAt(q, &h);
    if (m_CueFired == 0 && left < m_JumpAttackTiming) {
        m_CueFired = 1;
        if (m_Form != nullptr && m_Form->GetAttackType() == ATTACK_JUMP_EX_READY) {
            m_Form->Attack(ATTACK_JUMP_EX);
            // Set again after the attack starts, so the form stays in phase 1 until the approach
            // has run out.
            m_Form->SetPathPhase(1);
        }
    }
    CheckSwordSwitch();
}

// Unlike the base version this keeps a height given by the caller. For a follower the path point
// is added back, so x and z are the world point's own and the height counts from the path point's
// y.
void AttackPathModifierJ::PlaceAt(const D3DXVECTOR3& worldPoint, const float* height) {
    if (m_Enemy == nullptr || m_Enemy->GetPlaceholder() == nullptr) return;
    SceneNode* node = m_Enemy->GetPlaceholder()->GetNode();
    if (node == nullptr) return;
    D3DXVECTOR3 offset = worldPoint - m_PathPoint;
    offset.y = height != nullptr ? *height : 0.0f;
    // A follower's node is placed absolutely.
    if (m_Enemy->IsFollowing()) offset += m_PathPoint;
    node->SetPosition(KaVector{offset.x, offset.y, offset.z, 1.0f});
}

void AttackPathModifierJ::AttackingStep() {
    if (m_AttackType != ATTACK_JUMP_EX_READY) {
        AttackPathModifier::AttackingStep();
        return;
    }
    const float e = m_TotalTime[1] - m_TimeLeft[1];
    const float leave = m_LeaveTime;
    // Moves sideways from the last jump point towards x = 3, growing with the square of the time.
    // From x = -1 with a leave time of 20, e = 10 has covered a quarter of the way and gives x =
    // 0. A leave time of zero goes straight to 3 and avoids the division.
    const float x = leave > 0.0f ? m_LinePoint.x + (e02_path::kJumpLeaveX - m_LinePoint.x) * e * e / (leave * leave)
                                 : e02_path::kJumpLeaveX;
    PlaceAtCamera(D3DXVECTOR3(x, m_LinePoint.y, m_LinePoint.z));
}

void AttackPathModifierJ::EnterExit() {
    // A jump needs no preparation here, since its ExitStep uses neither the tangents nor the
    // return point.
    if (m_AttackType != ATTACK_JUMP_EX_READY) AttackPathModifier::EnterExit();
}

void AttackPathModifierJ::ExitStep(float u) {
    if (m_AttackType != ATTACK_JUMP_EX_READY) {
        AttackPathModifier::ExitStep(u);
        return;
    }
    if (m_Enemy == nullptr || m_Enemy->GetPlaceholder() == nullptr) return;
    SceneNode* node = m_Enemy->GetPlaceholder()->GetNode();
    if (node == nullptr) return;
    // The point beside the camera is turned into the world anew at each update, so the enemy keeps
    // its place in view while the camera moves; u plays no part.
    const D3DXVECTOR3 aside(e02_path::kJumpLeaveX, 0.0f, 0.0f);
    D3DXVECTOR3 world;
    D3DXVec3TransformCoord(&world, &aside, &m_ViewInverse);
    const float height = node->GetPosition().y;
    PlaceAt(world, &height);
}
