/*
 * Moves the non-static bodies to their next transforms and keeps fast ones from passing through
 * surfaces. integrateTransforms predicts the transform of each active body, hands it to the
 * current CCD routine when the move exceeds the body's threshold, and then applies whatever the
 * transform has become. CCDMotionClamping takes the parameters of such a routine: it sweeps a
 * sphere along the predicted move and, on a hit, rewrites the body's velocity and predicts again.
 */
#include <LinearMath/btQuickprof.h>

#include "physics/physics_query_callbacks.h"

namespace {

constexpr int kCcdConvexShapeLimit = 20;  // library shape types below this are convex
constexpr float kCcdRestitution = 0.618f;
constexpr float kCcdParallelEpsilon = 1e-6f;

// Accepts what the moving body could collide with and respond to.
class CCDRaycastFilter : public ContactFilter {
public:
    CCDRaycastFilter(RigidBody* mover, btDispatcher* dispatcher) : m_Mover(mover), m_Dispatcher(dispatcher) {}

    bool AcceptBody(RigidBody* body, uint32_t attribute) override {
        // The attribute is the body's group in the broadphase test and the hit part's attribute
        // afterwards, so both have to meet the mover's mask.
        if (body == m_Mover || (attribute & m_Mover->GetMask()) == 0) return false;
        btCollisionObject* self = m_Mover->GetLibraryBody();
        btCollisionObject* other = body->GetLibraryBody();
        return m_Dispatcher->needsCollision(self, other) && m_Dispatcher->needsResponse(self, other);
    }

private:
    RigidBody* m_Mover;
    btDispatcher* m_Dispatcher;
};

// The plane's direction nearest the axis; null when the axis is (nearly) along the normal.
btVector3 CcdProjectOnPlane(const btVector3& axis, const btVector3& normal) {
    return axis - normal * normal.dot(axis);
}

}  // namespace

void CCDMotionClamping(btTransform* predicted, float timeStep, btRigidBody* body, btDynamicsWorld* world) {
    // Concave shapes and compounds have higher type values, so such bodies keep their predicted
    // transform.
    if (body->getCollisionShape()->getShapeType() >= kCcdConvexShapeLimit) return;
    RigidBody* mover = PhysicsBodyOf(body);
    if (mover == nullptr) return;
    CCDRaycastFilter filter(mover, world->getDispatcher());
    const btTransform& current = body->getWorldTransform();
    btSphereShape sphere(body->getCcdSweptSphereRadius());
    ClosestNotMeConvexResultCallback callback(current.getOrigin(), predicted->getOrigin(), &filter, 0.0f,
                                              world->getBroadphase()->getOverlappingPairCache(),
                                              world->getDispatcher());
    // Replaces the callback's default group and mask with the body's own, so that the sweep is
    // filtered like the body itself.
    if (btBroadphaseProxy* proxy = body->getBroadphaseHandle(); proxy != nullptr) {
        callback.m_collisionFilterGroup = proxy->m_collisionFilterGroup;
        callback.m_collisionFilterMask = proxy->m_collisionFilterMask;
    }
    world->convexSweepTest(&sphere, current, *predicted, callback, 0.0f);
    const float fraction = callback.m_closestHitFraction;
    if (fraction >= 1.0f || callback.m_Body == nullptr) return;

    const btVector3 n = callback.m_hitNormalWorld;
    const btVector3 v = body->getLinearVelocity();
    const btVector3 move = predicted->getOrigin() - current.getOrigin();
    btVector3 tangent = CcdProjectOnPlane(current.getBasis().getColumn(2), n);
    // A local z along the normal leaves no tangent: the local x axis gives the frame instead.
    if (tangent.length2() < kCcdParallelEpsilon) tangent = CcdProjectOnPlane(current.getBasis().getColumn(0), n);
    const btVector3 zp = tangent.normalized();
    const btVector3 xp = n.cross(zp);
    // Speed along the surface stays; the normal part is set to cover 0.618 of the way to the hit.
    // Moving 1 unit straight down in a 1/60 s step, with a floor hit at fraction 0.5, gives -1 *
    // 0.618 * 0.5 * 60 = -18.54, a move of 0.309 that ends before the contact.
    const btVector3 velocity = xp * v.dot(xp) + zp * v.dot(zp) + n * (n.dot(move) * kCcdRestitution * fraction / timeStep);
    body->setLinearVelocity(velocity);
    body->setHitFraction(1.0f);
    body->predictIntegratedTransform(timeStep, *predicted);
    // Leaves 0 on a clamped body; integrateTransforms puts 1 on each body before predicting it.
    body->setHitFraction(0.0f);
}

void DiscreteDynamicsWorld::integrateTransforms(btScalar timeStep) {
    BT_PROFILE("integrateTransforms");
    const CcdRoutine routine = PhysicsWorld_GetCcdRoutine();
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->setHitFraction(1.0f);
        const int activation = body->getActivationState();
        if (activation == ISLAND_SLEEPING || activation == DISABLE_SIMULATION) continue;
        if (body->isStaticOrKinematicObject()) continue;
        body->predictIntegratedTransform(timeStep, predicted);
        const float threshold = body->getCcdMotionThreshold();
        // A threshold of 0 turns clamping off. Squares are compared to spare the root: with 0.5, a
        // move of 0.4 tests 0.25 < 0.16 and is left alone.
        if (threshold != 0.0f &&
            threshold * threshold < (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2()) {
            BT_PROFILE("CCD motion clamping");
            routine(&predicted, timeStep, body, this);
        }
        body->proceedToTransform(predicted);
    }
}
