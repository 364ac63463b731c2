// Collision queries against the current physics world. `start` and `direction` are world
// vectors, the path ends at start + direction; `out` may be null and is left untouched when the
// query fails. Every query is false without a world.
#pragma once

#include <cstdint>

#include "physics/contact.h"
#include "physics/contact_filter.h"

bool PhysicsWorld_RayTest(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, ContactFilter* filter, Contact* out);
bool PhysicsWorld_SphereSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float radius,
                              ContactFilter* filter, Contact* out);
// A ray for a radius of 0 or less, a sphere sweep otherwise.
bool PhysicsWorld_Cast(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float radius, ContactFilter* filter,
                       Contact* out);
// 21 sweeps along 5 % segments, the radius growing from 0 to `radius`; the first segment that hits
// answers, with the fraction along that segment.
bool PhysicsWorld_WideningSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float radius,
                                ContactFilter* filter, Contact* out);
inline bool PhysicsWorld_ConeSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float radius,
                                   ContactFilter* filter, Contact* out) {
    return PhysicsWorld_WideningSweep(start, direction, radius, filter, out);
}
// The last accepted contact of the body against the world, with value 0.
bool PhysicsWorld_ContactTest(RigidBody* body, ContactFilter* filter, Contact* out);
// A ray against one body alone, accepting attributes that meet the mask.
bool PhysicsWorld_RayTestBody(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, RigidBody* body, uint32_t mask,
                              Contact* out);
bool PhysicsWorld_IsBodyInWorld(const RigidBody* body);
