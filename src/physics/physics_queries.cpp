/*
 * Answers ray, sphere-sweep and contact questions against the physics world and reports one hit in
 * a Contact. A query wraps the caller's filter in a callback and runs a library test, which calls
 * needsCollision for broadphase candidates and addSingleResult for the hits it finds. An accepted
 * hit is recorded in the callback; a null m_Body afterwards means that nothing was accepted. World
 * queries thus ask the filter in stages: AcceptBody with the body's group, AcceptBody with the hit
 * part's attribute, then AcceptHit with the point and normal.
 */
#include "physics/physics_queries.h"

#include "physics/physics_query_callbacks.h"

namespace {

constexpr int kQueryWideningSegments = 20;

btVector3 QueryVector(const D3DXVECTOR3& v) {
    return btVector3(v.x, v.y, v.z);
}

D3DXVECTOR3 QueryVec3(const btVector3& v) {
    return D3DXVECTOR3(v.x(), v.y(), v.z());
}

// The library delivers some normals in the object's own space. Only the rotation is applied, since
// a direction has no position to translate.
btVector3 QueryWorldNormal(const btCollisionObject* object, const btVector3& normal, bool normalInWorldSpace) {
    return normalInWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
}

// The filter's hit test at a point and world normal.
bool QueryAcceptsHit(ContactFilter* filter, RigidBody* body, uint32_t attribute, const btVector3& point,
                     const btVector3& normal) {
    // The filter gets pointers to these locals, so it must not keep them after the call.
    const D3DXVECTOR3 hitPoint = QueryVec3(point);
    const D3DXVECTOR3 hitNormal = QueryVec3(normal);
    return filter->AcceptHit(body, attribute, &hitPoint, &hitNormal);
}

}  // namespace

// By default a hit on an accepted body counts wherever it lies, so a filter that cares only about
// bodies need not override this.
bool ContactFilter::AcceptHit(RigidBody*, uint32_t, const D3DXVECTOR3*, const D3DXVECTOR3*) {
    return true;
}

bool ContactFilterNotMe::AcceptBody(RigidBody* body, uint32_t attribute) {
    // The address is compared with the RigidBody pointer, so the value to ignore must be that same
    // pointer. Null ignores nothing.
    return body != m_Ignore && (attribute & m_Mask) != 0;
}

bool PhysicsQueryAcceptsProxy(const btBroadphaseProxy* proxy, int group, int mask, ContactFilter* filter) {
    // Both sides must agree: the body's group has to meet the query's mask, and the query's group
    // the body's mask.
    if ((proxy->m_collisionFilterGroup & mask) == 0 || (proxy->m_collisionFilterMask & group) == 0) return false;
    RigidBody* body = PhysicsBodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // Here the filter sees the body's group, as no part is known yet. A polygon body whose group
    // misses the filter's mask is dropped at this point, even if one of its parts has an attribute
    // that would pass.
    return body != nullptr && body->GetState() == RIGID_BODY_IN_WORLD && filter->AcceptBody(body, body->GetGroup());
}

uint32_t PhysicsHitAttribute(const RigidBody* body, const btCollisionWorld::LocalShapeInfo* shapeInfo) {
    // Without shape information there is no part to tell apart, and part 0 supplies the attribute.
    return body->GetAttribute(shapeInfo != nullptr ? shapeInfo->m_shapePart : 0);
}

void PhysicsFillQueryResult(Contact* out, const btVector3& point, const btVector3& normal, float fraction,
                            RigidBody* body, uint32_t attribute) {
    // Callers that only need a yes or no pass null.
    if (out == nullptr) return;
    out->point = QueryVec3(point);
    out->normal = QueryVec3(normal);
    out->value = fraction;
    // A query has no first body of its own to report; the body that was hit goes in the second
    // slot.
    out->firstBody = nullptr;
    out->firstAttribute = 0;
    out->secondBody = body;
    out->secondAttribute = attribute;
}

FirstContactNotMeRayesultCallback::FirstContactNotMeRayesultCallback(const btVector3& from, const btVector3& to,
                                                                     ContactFilter* filter)
    : ClosestRayResultCallback(from, to), m_Filter(filter) {
    // With this group, a body whose own mask lacks the DefaultFilter bit is not found by the
    // query. The motion clamping overwrites both fields after construction.
    m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    m_collisionFilterMask = btBroadphaseProxy::AllFilter;
}

bool FirstContactNotMeRayesultCallback::needsCollision(btBroadphaseProxy* proxy) const {
    return PhysicsQueryAcceptsProxy(proxy, m_collisionFilterGroup, m_collisionFilterMask, m_Filter);
}

btScalar FirstContactNotMeRayesultCallback::addSingleResult(btCollisionWorld::LocalRayResult& result,
                                                            bool normalInWorldSpace) {
    // Returning the unchanged fraction ignores a hit and lets the search go on; returning a
    // smaller one shortens the search. At equal fractions the earlier hit stays, and since the
    // limit starts at 1, a hit exactly at the ray's end is not taken.
    if (result.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    if (btRigidBody::upcast(result.m_collisionObject) == nullptr) return m_closestHitFraction;
    RigidBody* body = PhysicsBodyOf(result.m_collisionObject);
    if (body == nullptr) return m_closestHitFraction;
    const uint32_t attribute = PhysicsHitAttribute(body, result.m_localShapeInfo);
    if (!m_Filter->AcceptBody(body, attribute)) return m_closestHitFraction;
    const btVector3 point = m_rayFromWorld.lerp(m_rayToWorld, result.m_hitFraction);
    const btVector3 normal = QueryWorldNormal(result.m_collisionObject, result.m_hitNormalLocal, normalInWorldSpace);
    if (!QueryAcceptsHit(m_Filter, body, attribute, point, normal)) return m_closestHitFraction;
    // Written only after the filter has accepted the hit, so a refused nearer hit cannot hide an
    // accepted one behind it.
    m_Body = body;
    m_Attribute = attribute;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    m_hitNormalWorld = normal;
    m_hitPointWorld = point;
    return m_closestHitFraction;
}

ClosestNotMeConvexResultCallback::ClosestNotMeConvexResultCallback(const btVector3& from, const btVector3& to,
                                                                   ContactFilter* filter, float allowedPenetration,
                                                                   btOverlappingPairCache* pairCache,
                                                                   btDispatcher* dispatcher)
    : ClosestConvexResultCallback(from, to),
      m_Filter(filter),
      m_AllowedPenetration(allowedPenetration),
      m_PairCache(pairCache),
      m_Dispatcher(dispatcher) {
    m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    m_collisionFilterMask = btBroadphaseProxy::AllFilter;
}

bool ClosestNotMeConvexResultCallback::needsCollision(btBroadphaseProxy* proxy) const {
    return PhysicsQueryAcceptsProxy(proxy, m_collisionFilterGroup, m_collisionFilterMask, m_Filter);
}

btScalar ClosestNotMeConvexResultCallback::addSingleResult(btCollisionWorld::LocalConvexResult& result,
                                                           bool normalInWorldSpace) {
    if (result.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    const btRigidBody* libraryBody = btRigidBody::upcast(result.m_hitCollisionObject);
    if (libraryBody == nullptr) return m_closestHitFraction;
    RigidBody* body = PhysicsBodyOf(result.m_hitCollisionObject);
    if (body == nullptr) return m_closestHitFraction;
    const uint32_t attribute = PhysicsHitAttribute(body, result.m_localShapeInfo);
    if (!m_Filter->AcceptBody(body, attribute)) return m_closestHitFraction;
    const btVector3 normal =
        QueryWorldNormal(result.m_hitCollisionObject, result.m_hitNormalLocal, normalInWorldSpace);
    // Moving away from the surface, or along it, relative to the body's own motion is no hit.
    const btVector3 relativeMove =
        (m_convexToWorld - m_convexFromWorld) - libraryBody->getLinearVelocity() / 60.0f;
    // The body's velocity / 60 is its travel in 1/60 s. A sweep of (0, -1, 0) onto a resting floor
    // with normal (0, 1, 0) gives -1 and is a hit; if the floor falls at 90 units per second, the
    // relative move is -1 + 1.5 = 0.5 and the hit is ignored. A positive allowed penetration also
    // drops slow approaches: at 0.1, a result of -0.05 is refused.
    if (normal.dot(relativeMove) >= -m_AllowedPenetration) return m_closestHitFraction;
    if (!QueryAcceptsHit(m_Filter, body, attribute, result.m_hitPointLocal, normal)) return m_closestHitFraction;
    m_Body = body;
    m_Attribute = attribute;
    m_closestHitFraction = result.m_hitFraction;
    m_hitCollisionObject = result.m_hitCollisionObject;
    m_hitNormalWorld = normal;
    // Despite the field's name, the library gives the hit point of a convex sweep in world space.
    m_hitPointWorld = result.m_hitPointLocal;
    return m_closestHitFraction;
}

bool ContactResultCallback::needsCollision(btBroadphaseProxy* proxy) const {
    return PhysicsQueryAcceptsProxy(proxy, m_collisionFilterGroup, m_collisionFilterMask, m_Filter);
}

btScalar ContactResultCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0,
                                                int partId0, int, const btCollisionObjectWrapper* wrap1,
                                                int partId1, int) {
    // The tested body can arrive on either side, so the other one is found by comparing with
    // m_Self. Position, normal and part number must then be taken from that same side.
    const bool otherIsFirst = wrap0->getCollisionObject() != m_Self;
    const btCollisionObject* other = otherIsFirst ? wrap0->getCollisionObject() : wrap1->getCollisionObject();
    RigidBody* body = PhysicsBodyOf(other);
    if (body == nullptr) return 0.0f;
    // The library's normal points from object 1 towards object 0.
    const btVector3 point = otherIsFirst ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB();
    // With the sign turned for object 0, the normal points from the other body towards the tested
    // one in both cases.
    const btVector3 normal = otherIsFirst ? -cp.m_normalWorldOnB : cp.m_normalWorldOnB;
    const uint32_t attribute = body->GetAttribute(otherIsFirst ? partId0 : partId1);
    if (!m_Filter->AcceptBody(body, attribute)) return 0.0f;
    if (!QueryAcceptsHit(m_Filter, body, attribute, point, normal)) return 0.0f;
    // Each accepted contact replaces the one before, so the last accepted contact is reported, not
    // the deepest. The returned 0 carries no limit as it does in the ray and sweep callbacks.
    m_Body = body;
    m_Attribute = attribute;
    m_Point = point;
    m_Normal = normal;
    return 0.0f;
}

bool PhysicsWorld_RayTest(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, ContactFilter* filter, Contact* out) {
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    if (world == nullptr || filter == nullptr) return false;
    const btVector3 from = QueryVector(start);
    // The direction is the whole displacement, not a unit vector: its length sets the reach, and
    // the reported value is a fraction of it.
    const btVector3 to = from + QueryVector(direction);
    FirstContactNotMeRayesultCallback callback(from, to, filter);
    world->rayTest(from, to, callback);
    if (callback.m_Body == nullptr) return false;
    PhysicsFillQueryResult(out, callback.m_hitPointWorld, callback.m_hitNormalWorld, callback.m_closestHitFraction,
                           callback.m_Body, callback.m_Attribute);
    return true;
}

bool PhysicsWorld_SphereSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float radius,
                              ContactFilter* filter, Contact* out) {
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    if (world == nullptr || filter == nullptr) return false;
    const btVector3 fromOrigin = QueryVector(start);
    const btVector3 toOrigin = fromOrigin + QueryVector(direction);
    const btTransform from(btQuaternion::getIdentity(), fromOrigin);
    const btTransform to(btQuaternion::getIdentity(), toOrigin);
    // The reported point is where the sphere touches the surface; its centre at that moment is
    // start + direction * value.
    btSphereShape sphere(radius);
    ClosestNotMeConvexResultCallback callback(fromOrigin, toOrigin, filter, 0.0f,
                                              world->getBroadphase()->getOverlappingPairCache(),
                                              world->getDispatcher());
    world->convexSweepTest(&sphere, from, to, callback, 0.0f);
    if (callback.m_closestHitFraction >= 1.0f || callback.m_Body == nullptr) return false;
    PhysicsFillQueryResult(out, callback.m_hitPointWorld, callback.m_hitNormalWorld, callback.m_closestHitFraction,
                           callback.m_Body, callback.m_Attribute);
    return true;
}

bool PhysicsWorld_Cast(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float radius, ContactFilter* filter,
                       Contact* out) {
    // A ray takes any accepted hit, while a sweep also drops surfaces it is not approaching, so
    // the two can differ even for a tiny radius.
    if (radius <= 0.0f) return PhysicsWorld_RayTest(start, direction, filter, out);
    return PhysicsWorld_SphereSweep(start, direction, radius, filter, out);
}

// Approximates a cone by short sweeps from near to far, so the first hit lies in the nearest
// segment that has one. With radius 2, pass 10 starts at half the direction with radius 1. Pass 0
// has radius 0, and pass 20 has the full radius and runs one segment on from the end point. The
// reported value is a fraction of the segment that hit, not of the whole direction.
bool PhysicsWorld_WideningSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float radius,
                                ContactFilter* filter, Contact* out) {
    if (PhysicsWorld_GetDynamicsWorld() == nullptr) return false;
    const D3DXVECTOR3 segment = direction * 0.05f;
    for (int i = 0; i <= kQueryWideningSegments; ++i) {
        const float fi = static_cast<float>(i);
        const D3DXVECTOR3 segmentStart = start + direction * (fi * 0.05f);
        if (PhysicsWorld_SphereSweep(segmentStart, segment, radius / 20.0f * fi, filter, out)) return true;
    }
    return false;
}

bool PhysicsWorld_ContactTest(RigidBody* body, ContactFilter* filter, Contact* out) {
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    if (world == nullptr || body == nullptr || filter == nullptr) return false;
    ContactResultCallback callback(body->GetLibraryBody(), filter);
    world->contactTest(body->GetLibraryBody(), callback);
    if (callback.m_Body == nullptr) return false;
    // A contact test has no path, so the value is 0.
    PhysicsFillQueryResult(out, callback.m_Point, callback.m_Normal, 0.0f, callback.m_Body, callback.m_Attribute);
    return true;
}

bool PhysicsWorld_RayTestBody(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, RigidBody* body, uint32_t mask,
                              Contact* out) {
    if (PhysicsWorld_GetDynamicsWorld() == nullptr || body == nullptr) return false;
    const btVector3 from = QueryVector(start);
    const btVector3 to = from + QueryVector(direction);
    // Nothing is ignored here, so the mask alone decides, and it is tested against the attribute
    // of the part that was hit.
    ContactFilterNotMe filter(mask, nullptr);
    FirstContactNotMeRayesultCallback callback(from, to, &filter);
    btCollisionObject* object = body->GetLibraryBody();
    // Tests this one object directly, without the broadphase: needsCollision is not asked, so
    // neither the body's state nor its group and mask play a part. The transform is the body's
    // current one.
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), object,
                                    object->getCollisionShape(), object->getWorldTransform(), callback);
    if (callback.m_Body == nullptr) return false;
    PhysicsFillQueryResult(out, callback.m_hitPointWorld, callback.m_hitNormalWorld, callback.m_closestHitFraction,
                           callback.m_Body, callback.m_Attribute);
    return true;
}

// Requires both the wrapper's state and a broadphase handle, which the library gives an object
// while it is in a world. The null tests come first because the later ones go through the pointer.
bool PhysicsWorld_IsBodyInWorld(const RigidBody* body) {
    return PhysicsWorld_GetDynamicsWorld() != nullptr && body != nullptr && body->GetState() == RIGID_BODY_IN_WORLD &&
           body->GetLibraryBody()->getBroadphaseHandle() != nullptr;
}
