/*
 * Flies a model through three timed phases and then hides it: along its own forward axis, toward
 * the camera, and ahead again. StepPhase is the driver; it counts calls, not seconds, and picks
 * the movement. The movement methods work out a unit direction and leave the actual step to
 * StepAlong. ApproachCameraModelNode works apart from this and shifts the model node, not the
 * scene node.
 */
#include "objects/articles/custom_missile.h"

#include <cmath>

#include "game/data_mgr.h"
#include "objects/object_helpers.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_vector.h"

namespace {

constexpr int32_t kCustomMissileBank = 14;
constexpr int32_t kCustomMissileModel = 0;

// (0, 3, 4) becomes (0, 0.6, 0.8). A zero or NaN length gives the zero vector, which makes
// StepAlong stay in place instead of dividing by zero. The w of 0 marks a direction.
KaVector CustomMissileUnit(const KaVector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return KaVector{0.0f, 0.0f, 0.0f, 0.0f};
    return KaVector{v.x / length, v.y / length, v.z / length, 0.0f};
}

KaVector CustomMissileWorldPosition(SceneNode* node) {
    const KaMatrix& world = node->GetWorldMatrix();
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

}  // namespace

CustomMissile::CustomMissile(CustomMissileLaunch launch)
    : EntityObj(DataMgr_CreateObject3D(kCustomMissileBank, kCustomMissileModel), 1, "CUSTOMMISSILE"),
      m_Start(launch.start) {
    // Without a root node the missile gets no node of its own, and the movement methods then
    // return without doing anything.
    if (SceneNode* root = SceneMgr_GetRootNode()) {
        SceneNode* node = NewSceneNodeWithMatrix(root, m_Start);
        node->Attach(this);
        node->Release();  // the root keeps it
    }
    SetVisible(1);
}

// The counter rises before the test, and the move still runs in the call that changes the phase. A
// duration of 3 therefore gives three moves, and a duration of 0 still gives one.
void CustomMissile::StepPhase() {
    switch (m_Phase) {
        case kAhead:
            m_Counters[0] += 1.0f;
            if (m_Counters[0] >= m_Durations[0]) m_Phase = kTowardCamera;
            MoveForward();
            break;
        case kTowardCamera:
            m_Counters[1] += 1.0f;
            if (m_Counters[1] >= m_Durations[1]) m_Phase = kAheadAgain;
            MoveTowardCamera();
            break;
        case kAheadAgain:
            m_Counters[2] += 1.0f;
            if (m_Counters[2] >= m_Durations[2]) m_Phase = kHidden;
            MoveForwardAgain();
            break;
        default:
            // Once the phases are over each call only hides the model; the object stays in the
            // scene.
            SetVisible(0);
            break;
    }
}

// Directions come in with unit length, so kStep is the distance covered per call.
void CustomMissile::StepAlong(const KaVector& direction) {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    const KaVector at = CustomMissileWorldPosition(node);
    node->SetPosition(
        KaVector{at.x + kStep * direction.x, at.y + kStep * direction.y, at.z + kStep * direction.z, 1.0f});
}

void CustomMissile::MoveForward() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    const KaVector ahead{0.0f, 0.0f, 1.0f, 0.0f};
    KaVector d;
    // Transformed as a direction, so the node's position has no influence; scale in the matrix is
    // taken out by the unit step below.
    KaVecTransformNormal(&d, &node->GetWorldMatrix(), &ahead);
    StepAlong(CustomMissileUnit(d));
}

void CustomMissile::MoveTowardCamera() {
    SceneNode* node = GetNode();
    SceneNode* camera = SceneMgr_GetCameraNode();
    if (node == nullptr || camera == nullptr) return;
    const KaVector from = CustomMissileWorldPosition(node), to = CustomMissileWorldPosition(camera);
    // Worked out anew on each call, so the flight follows a moving camera.
    StepAlong(CustomMissileUnit(KaVector{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f}));
}

void CustomMissile::ApproachCameraModelNode() {
    SceneNode* camera = SceneMgr_GetCameraNode();
    if (camera == nullptr) return;
    KaMatrix pose;
    GetNodeMatrix(&pose, 0, 1);
    const KaVector eye = CustomMissileWorldPosition(camera);
    // Closes a tenth of the remaining gap per call: a gap of 10 becomes 9, then 8.1, so it slows
    // down and does not overshoot. The rotation part of the pose is kept.
    pose.m[12] += 0.1f * (eye.x - pose.m[12]);
    pose.m[13] += 0.1f * (eye.y - pose.m[13]);
    pose.m[14] += 0.1f * (eye.z - pose.m[14]);
    SetNodeMatrix(0, &pose, 0);
}
