// The library subclasses of the physics world and the pair tests they share with the queries.
// Only the physics sources include this header.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "physics/physics_world.h"
#include "physics/rigid_body.h"

inline RigidBody* PhysicsBodyOf(const btCollisionObject* object) {
    return object != nullptr ? static_cast<RigidBody*>(object->getUserPointer()) : nullptr;
}

// Both bodies registered and each one's 32-bit group meets the other's mask.
bool PhysicsPairCategoriesMeet(const RigidBody* a, const RigidBody* b);

// Narrowphase and response veto of the game's bodies on top of the library's own tests.
class CollisionDispatcher : public btCollisionDispatcher {
public:
    explicit CollisionDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override;
    bool needsResponse(const btCollisionObject* body0, const btCollisionObject* body1) override;
};

// Broadphase filter of the pair cache.
class MyCollisionFilterCallback : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// Integrates with the game's CCD clamp and creates no predictive contacts.
class DiscreteDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void integrateTransforms(btScalar timeStep) override;
    void createPredictiveContacts(btScalar) override {}
};

// The built-in clamp: slides a fast convex body along the first surface its swept sphere meets.
void CCDMotionClamping(btTransform* predicted, float timeStep, btRigidBody* body, btDynamicsWorld* world);

bool CustomContactAddedCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                                const btCollisionObjectWrapper* wrap1, int partId1, int index1);
