// The library result callbacks of the collision queries, shared by the queries and the CCD clamp.
// Only the physics sources include this header.
#pragma once

#include "physics/contact_filter.h"
#include "physics/physics_world_internal.h"

// The library's broadphase test, then: body registered and accepted by the filter.
bool PhysicsQueryAcceptsProxy(const btBroadphaseProxy* proxy, int group, int mask, ContactFilter* filter);

// Attribute of a hit: the polygon part's for polygon shapes, the group otherwise.
uint32_t PhysicsHitAttribute(const RigidBody* body, const btCollisionWorld::LocalShapeInfo* shapeInfo);

// Fills a query result from a recorded hit.
void PhysicsFillQueryResult(Contact* out, const btVector3& point, const btVector3& normal, float fraction,
                            RigidBody* body, uint32_t attribute);

class FirstContactNotMeRayesultCallback : public btCollisionWorld::ClosestRayResultCallback {
public:
    FirstContactNotMeRayesultCallback(const btVector3& from, const btVector3& to, ContactFilter* filter);
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;

    ContactFilter* m_Filter;
    RigidBody* m_Body = nullptr;
    uint32_t m_Attribute = 0;
};

class ClosestNotMeConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
public:
    ClosestNotMeConvexResultCallback(const btVector3& from, const btVector3& to, ContactFilter* filter,
                                     float allowedPenetration, btOverlappingPairCache* pairCache,
                                     btDispatcher* dispatcher);
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override;

    ContactFilter* m_Filter;
    float m_AllowedPenetration;
    btOverlappingPairCache* m_PairCache;
    btDispatcher* m_Dispatcher;
    RigidBody* m_Body = nullptr;
    uint32_t m_Attribute = 0;
};

class ContactResultCallback : public btCollisionWorld::ContactResultCallback {
public:
    ContactResultCallback(btCollisionObject* self, ContactFilter* filter) : m_Self(self), m_Filter(filter) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                             const btCollisionObjectWrapper* wrap1, int partId1, int index1) override;

    btCollisionObject* m_Self;
    ContactFilter* m_Filter;
    RigidBody* m_Body = nullptr;
    uint32_t m_Attribute = 0;
    btVector3 m_Point{0.0f, 0.0f, 0.0f};
    btVector3 m_Normal{0.0f, 0.0f, 0.0f};
};
