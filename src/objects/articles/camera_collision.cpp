/*
 * Hangs a physics sphere on the camera node and takes it off again. Create builds shape, body,
 * collision object and node, handing each to its keeper and then dropping its own reference, so
 * the scene owns the result. g_CameraCollision is only an observer and holds no reference, which
 * is why the destructor and Remove both clear it.
 */
#include "objects/articles/camera_collision.h"

#include "game/script_globals.h"
#include "objects/object_helpers.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

constexpr float kCameraCollisionMass = 10.0f;
constexpr uint32_t kCameraCollisionGroup = COLLISION_CATEGORY_FRAGMENT;
// Debris bodies only.
constexpr uint32_t kCameraCollisionMask = COLLISION_CATEGORY_BREAKABLE;

CameraCollision* g_CameraCollision = nullptr;

}  // namespace

// The base class receives the body before this Release, and the order keeps the body alive.
CameraCollision::CameraCollision(RigidBody* body, int32_t kinematic) : CollisionObj(body, kinematic) {
    if (body != nullptr) body->Release();
}

CameraCollision::~CameraCollision() {
    // The scene may tear the node down first: the pointer must not outlive the object.
    if (g_CameraCollision == this) g_CameraCollision = nullptr;
}

void CameraCollision_Create() {
    if (CheckStageScriptMgr_IsEnabled()) return;
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    if (cameraNode == nullptr) return;
    SceneNode* node = NewSceneNode(cameraNode);
    SphereShape* shape = NewSphereShape(GetTuningNumber("STAGE4_CAMERA_COLLISION_RADIUS"));
    RigidBody* body = NewRigidBody(kCameraCollisionMass, shape);
    shape->Release();  // the body keeps it
    // Set before the body is handed to the collision object, so it never enters the scene with
    // other categories.
    body->SetCollisionCategories(kCameraCollisionGroup, kCameraCollisionMask);
    CameraCollision* collision = NewCameraCollision(body);  // takes the body's reference
    node->Attach(collision);
    collision->Release();  // the node keeps it
    node->Release();       // the camera node keeps it
    // Still valid after the releases above, because the node holds the object.
    g_CameraCollision = collision;
}

void CameraCollision_Remove() {
    if (CheckStageScriptMgr_IsEnabled()) return;
    CameraCollision* collision = g_CameraCollision;
    if (collision == nullptr) return;
    g_CameraCollision = nullptr;
    // The body is taken out while the collision is still alive; RemoveFromScene may end the
    // object, so it comes last and nothing touches the local pointer afterwards.
    if (collision->GetBody() != nullptr) PhysicsWorld_RemoveBody(collision->GetBody());
    collision->RemoveFromScene();
}

// The object itself stays where it is, and a later Remove no longer reaches it.
void CameraCollision_DropPointer() {
    g_CameraCollision = nullptr;
}

CameraCollision* CameraCollision_Get() {
    return g_CameraCollision;
}
