// CameraCollision: a sphere body that rides with the game camera so that flying debris bounces
// off the players' view. Stage scripts switch it on and off; one process-wide pointer names the
// current one.
#pragma once

#include <cstdint>

#include "scene/collision_obj.h"

class CameraCollision : public CollisionObj {
public:
    // Drops the creator's reference to the body: the collision holds the only one.
    CameraCollision(RigidBody* body, int32_t kinematic);
    ~CameraCollision() override;
};

// A sphere of radius STAGE4_CAMERA_COLLISION_RADIUS on a new node under the camera node, meeting
// only debris bodies; the pointer names it. A previous one stays in the scene. Nothing without the
// camera node or while the script checker runs.
void CameraCollision_Create();
// The current one's body leaves the world, its node dies and the pointer is cleared (nothing while
// the checker runs).
void CameraCollision_Remove();
// Forgets the current one without touching it (a new play).
void CameraCollision_DropPointer();
CameraCollision* CameraCollision_Get();
