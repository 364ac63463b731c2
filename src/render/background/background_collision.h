// BackgroundCollision: a static stage mesh that shots can hit, loaded from a polygon collision
// file. Its ray-hit listener is the world hit handler, which places the bullet mark and picks the
// impact effects and sounds from the hit triangle's attribute, the shot and the distance.
#pragma once

#include <cstdint>

#include "physics/contact.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/collision_obj.h"

class BackgroundCollision : public CollisionObj {
public:
    // The body enters the world; the hit handler is registered among the ray-hit listeners.
    BackgroundCollision(int32_t id, RigidBody* body, int32_t kinematic);

    int32_t GetId() const { return m_Id; }
    // The index (0 to 2) of the sniper ricochet cue this object played last, -1 before any.
    int32_t GetLastRicochet() const { return m_LastRicochet; }

    // The hit data is the shooter's ShotHitInfo (or null).
    void OnRayHit(E_RAYCAST_TYPE type, const Contact& contact, void* hitInfo);

private:
    void PlayRicochet();

    int32_t m_Id;
    int32_t m_LastRicochet = -1;
};

inline constexpr uint32_t kBackgroundCollisionGroup = 0x00808000u;
inline constexpr uint32_t kBackgroundCollisionMask = 0x17000000u;

// A plain relative file name below "fs/collision/": not empty, not absolute, no drive and no ".."
// part. Names from stage scripts are checked before they reach the file layer.
bool BackgroundCollision_IsPlainMeshName(const char* name);

// The collision of the mesh (the shape library's, else loaded from "fs/collision/" with the
// ground and wall triangles) at the matrix, on a new node under the scene root; the caller holds
// the construction reference. Null, with a message, for a refused name or without a scene root.
BackgroundCollision* BackgroundCollision_Build(int32_t id, const char* meshName, const D3DXMATRIX& matrix);
