// The E05's script procedures and its placement: the reference path (an invisible entity whose
// motion replaces the enemy's own path), path following with a yaw-rate limit, and snapping the
// form onto the ground under it.
#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/rotation_helpers.h"
#include "enemy/soldier/e05_form.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_mgr_camera.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace e05_procs {

constexpr uint32_t kGroundGroups = 0x00808000u;
// The unit is that of the 16-bit angles, where 65536 is a full turn, so 500 is about 2.75 degrees
// per call.
constexpr int32_t kYawRateLimit = 500;
constexpr float kStandDepth = 0.1f;
constexpr int32_t kProbeTries = 6;

bool Finite(std::initializer_list<float> values) {
    for (const float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// A script value as an int; false for a value that is no finite number in the int range.
bool ExParamInt(int32_t n, int32_t* out) {
    const float v = GetExParamNumber(n);
    // The upper bound is tested with >= because 2147483647 has no exact float, while -2147483648
    // has one and is allowed. Converting a value outside the range would be undefined. Fractions
    // are cut towards zero, so 2.9 becomes 2.
    if (!std::isfinite(v) || v >= 2147483648.0f || v < -2147483648.0f) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The bytes are copied as they are, which relies on both types being 16 floats in the same order,
// with the translation in elements 12 to 14.
D3DXMATRIX ToD3D(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

KaMatrix ToKa(const D3DXMATRIX& m) {
    KaMatrix out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

SceneNode* PlaceholderNode(const Enemy* enemy) {
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    return placeholder != nullptr ? placeholder->GetNode() : nullptr;
}

// The answer reaches the script as a line of script that is run, for example "RETURN_VALUE = 3".
// Text beyond 47 characters would be cut off.
void RunAnswer(const char* prefix, int32_t value) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%d", prefix, value);
    RunScriptString(text);
}

}  // namespace e05_procs

// Script arguments are read from number 1. Each case that takes arguments checks their count and,
// for numbers, their validity before changing state, so a refused call leaves the form as it was.
void EnemyForm_E05::CallProc(int32_t proc) {
    using namespace e05_procs;
    Enemy* enemy = GetEnemy();
    const int32_t count = GetScriptExParamNum();
    switch (proc) {
        case ENEMY_PROC_SET_WORLD_TRANS: {
            if (count < 3) return;
            const float x = GetExParamNumber(1), y = GetExParamNumber(2), z = GetExParamNumber(3);
            if (!Finite({x, y, z})) {
                VoPrintError("E05 SET_WORLD_TRANS: position is not finite; ignored");
                return;
            }
            SceneNode* placeNode = PlaceholderNode(enemy);
            if (placeNode == nullptr) return;
            placeNode->SetPosition(KaVector{x, y, z, 1.0f});
            // On a reference path the offset has to be worked out again, or the next
            // FollowReferencePath would pull the enemy back. With the path at (10, 0, 0) and a
            // request for (12, 0, 5), the offset becomes (2, 0, 5).
            if (m_ReferenceEntity != nullptr) {
                KaMatrix m;
                GetReferenceMatrix(m_ReferencePathFrame, &m);
                m_ReferenceOffset = KaVector{x - m.m[12], y - m.m[13], z - m.m[14], 1.0f};
            }
            // SnapToGround probes from the enemy's world matrix, so the new position is brought
            // into the world matrix first.
            placeNode->UpdateWorldMatrix();
            SnapToGround();
            return;
        }
        case ENEMY_PROC_SET_SUBSTATE: {
            int32_t subState = 0;
            if (count < 1) return;
            if (!ExParamInt(1, &subState)) {
                VoPrintError("E05 SET_SUBSTATE: sub-state is not a finite integer; ignored");
                return;
            }
            m_SubState = subState;
            // Hiding also drops the guard. The two guard transitions below change the guard alone
            // and leave visibility as it is.
            if (E05IsHiddenSubState(subState)) {
                SetVisible(0);
                m_Guard = false;
                m_Hidden = true;
            } else if (subState == E05_SUBSTATE_MOVING_IDLE_TO_GUARD) {
                m_Guard = true;
            } else if (subState == E05_SUBSTATE_MOVING_GUARD_TO_IDLE) {
                m_Guard = false;
            } else if (subState == E05_SUBSTATE_ATTACKING_UNDER_GROUND) {
                // The form is shown but m_Hidden keeps its value, unlike in the ordinary
                // sub-states below, which clear it.
                SetVisible(1);
            } else {
                SetVisible(1);
                m_Hidden = false;
            }
            return;
        }
        case ENEMY_PROC_GET_SUBSTATE:
            RunAnswer("RETURN_VALUE = ", m_SubState);
            return;
        case ENEMY_PROC_GET_WORLD_POS:
            AnswerWorldPos();
            return;
        case ENEMY_PROC_GET_PATH_POS:
            AnswerPathPos();
            return;
        case ENEMY_PROC_GET_PATH_POS_OFFSET:
            AnswerPathPosOffset();
            return;
        case ENEMY_PROC_SET_GUARD_STATE:
            if (count < 1) return;
            m_Guard = GetExParamBool(1);
            return;
        case ENEMY_PROC_GET_GUARD_STATE:
            RunAnswer("RETURN_VALUE = ", m_Guard ? 1 : 0);
            return;
        case ENEMY_PROC_SET_REFER_PATH: {
            if (count < 3) return;
            int32_t bank = 0, motion = 0;
            const float frame = GetExParamNumber(3);
            if (!ExParamInt(1, &bank) || !ExParamInt(2, &motion) || !std::isfinite(frame)) {
                VoPrintError("E05 SET_REFER_PATH: bank, motion or frame is not a finite number; ignored");
                return;
            }
            // Without a fourth argument the current speed stays in force. The speed is checked
            // before SetReferencePath so that a bad one cannot leave a half-applied change.
            float speed = m_ReferencePathSpeed;
            if (count >= 4) {
                speed = GetExParamNumber(4);
                if (!std::isfinite(speed)) {
                    VoPrintError("E05 SET_REFER_PATH: speed is not finite; ignored");
                    return;
                }
            }
            SetReferencePath(bank, motion, frame);
            if (m_ReferenceEntity != nullptr && count >= 4) m_ReferencePathSpeed = speed;
            return;
        }
        case ENEMY_PROC_SET_PATH_SPEED: {
            if (count < 1) return;
            const float speed = GetExParamNumber(1);
            if (!std::isfinite(speed)) {
                VoPrintError("E05 SET_PATH_SPEED: speed is not finite; ignored");
                return;
            }
            // The speed goes to whichever path is driving the enemy: the reference path if there
            // is one, otherwise the enemy's own.
            if (m_ReferenceEntity != nullptr)
                m_ReferencePathSpeed = speed;
            else if (enemy != nullptr)
                enemy->SetPathSpeed(speed);
            return;
        }
        case ENEMY_PROC_SET_ENEMY_PHASE_STATE: {
            int32_t phase = 0;
            // Exactly one argument is accepted here, whereas the other setters tolerate extra
            // ones.
            if (count != 1) return;
            if (!ExParamInt(1, &phase)) {
                VoPrintError("E05 SET_ENEMY_PHASE_STATE: phase is not a finite integer; ignored");
                return;
            }
            m_PhaseState = phase;
            return;
        }
        default:
            return;
    }
}

void EnemyForm_E05::ReturnAnswer(const float values[3]) {
    GmMgr_SetReturnValues(ScriptMgr_GetLuaState(), values);
}

// Without a reference path the answer is the last probed ground point. With one, x and z come from
// body part 0, and the height is still that of the ground point.
void EnemyForm_E05::AnswerWorldPos() {
    if (m_ReferenceEntity == nullptr) {
        const float values[3] = {m_GroundPoint.x, m_GroundPoint.y, m_GroundPoint.z};
        ReturnAnswer(values);
        return;
    }
    KaMatrix part, local, world, a, b;
    GetBodyPartWorldMatrix(0, &part);
    KaMatrixIdentity(&local);
    if (SceneNode* node = GetFormNode()) local = node->GetLocalMatrix();
    KaMatrixIdentity(&world);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    // The order matters: the part matrix goes through the form's local matrix, which holds the
    // ground tilt, and then through the enemy's world matrix.
    KaMatrixMultiplyAffine(&a, &part, &local);
    KaMatrixMultiplyAffine(&b, &a, &world);
    const float values[3] = {b.m[12], m_GroundPoint.y, b.m[14]};
    ReturnAnswer(values);
}

// Answers the bare path position. On a reference path m_ReferenceOffset is not added, so this can
// differ from where the enemy stands; AnswerPathPosOffset gives that difference.
void EnemyForm_E05::AnswerPathPos() {
    KaMatrix m;
    if (m_ReferenceEntity != nullptr)
        GetReferenceMatrix(m_ReferencePathFrame, &m);
    else
        GetPlaceholderMotionMatrix(&m);
    const float values[3] = {m.m[12], m.m[13], m.m[14]};
    ReturnAnswer(values);
}

void EnemyForm_E05::AnswerPathPosOffset() {
    if (m_ReferenceEntity != nullptr) {
        const float values[3] = {m_ReferenceOffset.x, m_ReferenceOffset.y, m_ReferenceOffset.z};
        ReturnAnswer(values);
        return;
    }
    // Without a reference path the placeholder's own position takes the role of the offset, and
    // zeros are returned if it has no node.
    float values[3] = {0.0f, 0.0f, 0.0f};
    if (SceneNode* placeNode = e05_procs::PlaceholderNode(GetEnemy())) {
        const KaVector& at = placeNode->GetPosition();
        values[0] = at.x, values[1] = at.y, values[2] = at.z;
    }
    ReturnAnswer(values);
}

// The new entity is complete before the old one is given up, so a missing motion or a failed
// creation keeps the current path. The offset, speed and previous yaw carry over to the new path.
void EnemyForm_E05::SetReferencePath(int32_t bank, int32_t motion, float frame) {
    KaMotion* path = DataMgr_GetNodeMotion(bank, motion);
    if (path == nullptr) {
        VoPrintError("E05 SET_REFER_PATH: no motion %d in bank %d; the reference path is unchanged", motion, bank);
        return;
    }
    EntityObj* entity = CreateEntityObj(DataMgr_CreateObject3D(0, 0), 1);
    if (entity == nullptr) return;
    // The entity is there to be sampled for its motion, not to be seen.
    entity->SetVisible(0);
    entity->PlayMotion(path);
    if (m_ReferenceEntity != nullptr) {
        m_ReferenceEntity->RemoveFromScene();
        m_ReferenceEntity->Release();
    }
    m_ReferenceEntity = entity;
    m_ReferencePathFrame = frame;
}

void EnemyForm_E05::GetReferenceMatrix(float frame, KaMatrix* out) const {
    KaMatrixIdentity(out);
    if (m_ReferenceEntity == nullptr) return;
    const MotionSlot& slot = m_ReferenceEntity->GetBaseSlot(0);
    const float start = slot.StartFrame(), end = slot.EndFrame();
    // The bounds are sorted because std::clamp needs the lower one first, even when a slot starts
    // after its end. On a slot from 0 to 120, frame 130 reads 120; a frame that is not finite
    // reads the start.
    const float at = std::isfinite(frame) ? std::clamp(frame, std::min(start, end), std::max(start, end)) : start;
    m_ReferenceEntity->GetMotionNodeMatrix(out, slot.motion, at, 0);
}

// Puts the placeholder on the reference path, turns it along the path and snaps the form to the
// ground. Once the hit points are gone it does nothing, which leaves the placeholder to
// UpdateFallingDown.
void EnemyForm_E05::FollowReferencePath() {
    using namespace e05_procs;
    Enemy* enemy = GetEnemy();
    if (m_ReferenceEntity == nullptr || enemy == nullptr || !(enemy->GetHitPoints() > 0.0f)) return;
    SceneNode* placeNode = PlaceholderNode(enemy);
    if (placeNode == nullptr) return;
    KaMatrix m;
    GetReferenceMatrix(m_ReferencePathFrame, &m);
    const KaVector p{m.m[12] + m_ReferenceOffset.x, m.m[13] + m_ReferenceOffset.y, m.m[14] + m_ReferenceOffset.z, 1.0f};
    placeNode->SetPosition(p);
    float d[3];
    // The heading of a moving sub-state is the step made since the last call. The others look one
    // frame ahead on the path, which gives a direction even while the path frame stands still.
    if (E05IsMovingSubState(m_SubState)) {
        d[0] = p.x - m_PreviousReferencePosition.x;
        d[2] = p.z - m_PreviousReferencePosition.z;
    } else {
        KaMatrix next;
        GetReferenceMatrix(m_ReferencePathFrame + 1.0f, &next);
        d[0] = next.m[12] + m_ReferenceOffset.x - p.x;
        d[2] = next.m[14] + m_ReferenceOffset.z - p.z;
    }
    // The height difference is dropped so that the enemy turns without pitching on slopes; the
    // tilt comes from SnapToGround.
    d[1] = 0.0f;
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    RotationMatrix turn;
    RotationMatrixFromVectors(&turn, forward, d);
    float euler[3];
    RotationMatrixToEuler(turn, euler);
    Angle16 angles;
    RadiansToAngle16(&angles, euler[0], euler[1], euler[2]);
    // A negative previous yaw means that there is none yet, and the first yaw is taken without a
    // limit.
    int32_t yaw = angles.y;
    // The limit compares the raw 0..65535 values: a turn across 0 goes the long way.
    if (m_PreviousYaw >= 0 && std::abs(m_PreviousYaw - yaw) > kYawRateLimit)
        yaw = m_PreviousYaw - yaw > kYawRateLimit ? m_PreviousYaw - kYawRateLimit : m_PreviousYaw + kYawRateLimit;
    // The limited yaw is stored, not the wanted one, so the turn continues over the next calls:
    // from 10000 towards 12000 it goes 10500, 11000, 11500, 12000.
    m_PreviousYaw = yaw;
    placeNode->SetRotation(SceneNodeRotation{angles.x, yaw, angles.z});
    m_PreviousReferencePosition = p;
    SnapToGround();
}

// Each try casts from above the point to equally far below it, with the reach doubling from 1 to
// 32 units. Short rays go first so that a near surface is preferred to one high overhead. The
// output is written on a hit and otherwise left untouched.
bool EnemyForm_E05::ProbeGroundBelow(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, uint32_t groups,
                                     Contact* out) {
    ContactFilterNotMe filter(groups, nullptr);
    float reach = 1.0f;
    for (int32_t i = 0; i < e05_procs::kProbeTries; ++i, reach *= 2.0f) {
        const D3DXVECTOR3 start = point + direction * reach;
        Contact hit{};
        if (PhysicsWorld_RayTest(start, direction * (-2.0f * reach), &filter, &hit)) {
            *out = hit;
            return true;
        }
    }
    return false;
}

void EnemyForm_E05::SnapToGround() {
    using namespace e05_procs;
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    KaMatrix w;
    enemy->GetWorldMatrix(&w);
    const D3DXVECTOR3 origin(w.m[12], w.m[13], w.m[14]);
    const D3DXVECTOR3 up(w.m[4], w.m[5], w.m[6]);
    const D3DXVECTOR3 ahead(w.m[8], w.m[9], w.m[10]);
    Contact hit{};
    // A miss keeps the previous ground point and the previous tilt.
    if (!ProbeGroundBelow(origin, up, kGroundGroups, &hit)) return;
    m_GroundPoint = hit.point;
    // The ground point is refreshed even when the form is off the ground, because the falling body
    // and the position answers use it.
    if (!m_OnGround) return;
    const D3DXVECTOR3 n = hit.normal;
    D3DXVECTOR3 x, z;
    // Builds axes with the ground normal as up and the facing laid onto the slope. On flat ground
    // with ahead (0, 0, 1), x is (1, 0, 0) and z is again (0, 0, 1). A facing parallel to the
    // normal gives no usable x, and the form keeps its old matrix.
    D3DXVec3Cross(&x, &n, &ahead);
    const float length = D3DXVec3Length(&x);
    if (!(length > 1e-6f)) return;
    x /= length;
    D3DXVec3Cross(&z, &x, &n);
    const float rows[16] = {x.x, x.y, x.z, 0.0f, n.x, n.y, n.z, 0.0f,
                            z.x, z.y, z.z, 0.0f, hit.point.x, hit.point.y, hit.point.z, 1.0f};
    const D3DXMATRIX basis(rows);
    D3DXMATRIX inverse, local;
    const D3DXMATRIX world = ToD3D(w);
    if (D3DXMatrixInverse(&inverse, nullptr, &world) == nullptr) return;
    // The basis is in world space but the node needs a matrix below the enemy, so the enemy's
    // world matrix is divided out. The stand depth is then taken off in that local space, sinking
    // the form along the enemy's own up axis.
    D3DXMatrixMultiply(&local, &basis, &inverse);
    local._42 -= kStandDepth;
    if (SceneNode* node = GetFormNode()) node->SetLocalMatrix(ToKa(local));
}
