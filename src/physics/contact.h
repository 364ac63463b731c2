// The record that contact callbacks and collision queries fill, the ray-cast kinds passed with it
// to hit listeners, and the collision category bits of groups, masks and polygon attributes.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

class RigidBody;

// The kind of shot that reports a hit to a collision object's listeners.
enum E_RAYCAST_TYPE : int32_t {
    RAYCAST_TYPE_PLAYER = 0,
    RAYCAST_TYPE_ALLY_CANNON = 1,
};

// Category bits of body groups and masks and of polygon-part attributes.
inline constexpr uint32_t COLLISION_CATEGORY_STAGE_POLYGON = 0x00008000u;
inline constexpr uint32_t COLLISION_CATEGORY_STAGE_GROUND = 0x00800000u;
inline constexpr uint32_t COLLISION_CATEGORY_ENEMY = 0x01000000u;
inline constexpr uint32_t COLLISION_CATEGORY_ARTICLE = 0x02000000u;
inline constexpr uint32_t COLLISION_CATEGORY_FRAGMENT = 0x04000000u;
inline constexpr uint32_t COLLISION_CATEGORY_ATTACK_MARK = 0x08000000u;
inline constexpr uint32_t COLLISION_CATEGORY_BREAKABLE = 0x10000000u;
inline constexpr uint32_t COLLISION_CATEGORY_GLASS = 0x20000000u;

struct Contact {
    D3DXVECTOR3 point;
    D3DXVECTOR3 normal;
    // Penetration depth for a contact callback, the hit fraction for a ray or sweep, 0 for a
    // contact test.
    float value;
    RigidBody* firstBody;
    uint32_t firstAttribute;
    RigidBody* secondBody;
    uint32_t secondAttribute;

    // Velocity of the first body at the point minus the second's; only for contacts delivered
    // to a contact callback (both bodies present).
    D3DXVECTOR3 GetRelativeVelocity() const;
};
