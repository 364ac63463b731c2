// A physics world for tests: the frame timer with an injected per-frame delta, the pause level at
// 0, and helpers that build registered bodies and release them at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/d3d9/d3dx_math.h"

namespace testsupport {

D3DXMATRIX TranslationMatrix(float x, float y, float z);

class WorldRig {
public:
    WorldRig();
    ~WorldRig();
    WorldRig(const WorldRig&) = delete;
    WorldRig& operator=(const WorldRig&) = delete;

    // Runs one frame of the given 60 Hz delta through the world's step.
    void Frame(float deltaFrames);
    PhysicsWorld& World() { return *m_World; }

    // The rig keeps the creator's reference; the shape's creator reference is dropped at once.
    RigidBody* Keep(RigidBody* body);
    RigidBody* Box(float mass, float half, const D3DXVECTOR3& at, uint32_t group, uint32_t mask, bool add = true);
    RigidBody* Sphere(float mass, float radius, const D3DXVECTOR3& at, uint32_t group, uint32_t mask, bool add = true);
    GhostObject* GhostBox(float half, const D3DXVECTOR3& at, uint32_t group, uint32_t mask);
    // A registered stage body over a 20 x 20 floor at y = 0 in the current directory's
    // "fs/collision/stage.col", its two triangles (x + z < 0 first) in groups of the attributes.
    // Null when the file did not build a library shape.
    RigidBody* StageFloor(uint32_t firstAttribute, uint32_t secondAttribute);

private:
    PhysicsWorld* m_World;
    std::vector<RigidBody*> m_Bodies;
};

}  // namespace testsupport
