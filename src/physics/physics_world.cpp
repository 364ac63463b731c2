/*
 * Runs the game's Bullet simulation and decides which bodies may touch. DynamicsWorldProxy drives
 * Step; Bullet then calls back into OnTick after each fixed step and into
 * CustomContactAddedCallback for new contact points, and both pass the event on to the bodies. A
 * pair has to get through the broadphase filter, then the dispatcher's collision test, and its
 * response test before the bodies push each other. Bodies sit in a list that holds a reference to
 * each, and a removal is only marked until OnTick carries it out. The free functions and the
 * bodies find the world through g_PhysicsWorld.
 */
#include "physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <LinearMath/btQuickprof.h>

#include <cmath>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/game_mgr_services.h"
#include "physics/physics_world_internal.h"
#include "script/api/checked_number.h"
#include "script/api/checked_point.h"

namespace {

DynamicsWorldProxy* g_DynamicsWorldProxy = nullptr;
PhysicsWorld* g_PhysicsWorld = nullptr;
// Null stands for CCDMotionClamping. The choice is global rather than part of a world, so it
// outlives PhysicsWorld_Reset.
CcdRoutine g_CcdRoutine = nullptr;

// Counted in entries, not bytes, for the contact manifold pool and the collision algorithm pool
// alike.
constexpr int kPhysicsPoolSize = 4096;

// The user info is the PhysicsWorld that the constructor handed to setInternalTickCallback.
void PhysicsInternalTick(btDynamicsWorld* world, btScalar timeStep) {
    static_cast<PhysicsWorld*>(world->getWorldUserInfo())->OnTick(timeStep);
}

// Both directions must meet. Two static bodies have group 2 and mask ~2, and 2 & ~2 is 0, so they
// are never paired.
bool PhysicsBroadphaseMeet(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 &&
           (a->m_collisionFilterMask & b->m_collisionFilterGroup) != 0;
}

}  // namespace

// A body marked for removal fails here at once, so it stops colliding before it has left the
// library world.
bool PhysicsPairCategoriesMeet(const RigidBody* a, const RigidBody* b) {
    return a->GetState() == RIGID_BODY_IN_WORLD && b->GetState() == RIGID_BODY_IN_WORLD &&
           (b->GetMask() & a->GetGroup()) != 0 && (b->GetGroup() & a->GetMask()) != 0;
}

bool MyCollisionFilterCallback::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    // Installing a filter callback replaces the library's own group and mask test, so it has to be
    // repeated here.
    if (!PhysicsBroadphaseMeet(proxy0, proxy1)) return false;
    RigidBody* a = PhysicsBodyOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    RigidBody* b = PhysicsBodyOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    // An object without a RigidBody behind it has no categories or veto; the library test alone
    // decides.
    if (a == nullptr || b == nullptr) return true;
    return PhysicsPairCategoriesMeet(a, b) && a->NeedsCollision(b) && b->NeedsCollision(a);
}

// The pair cache keeps pairs across steps, so state, categories and vetoes are tested again here;
// a change made after the pair was formed still takes effect.
bool CollisionDispatcher::needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) {
    if (!btCollisionDispatcher::needsCollision(body0, body1)) return false;
    RigidBody* a = PhysicsBodyOf(body0);
    RigidBody* b = PhysicsBodyOf(body1);
    if (a == nullptr || b == nullptr) return true;
    return PhysicsPairCategoriesMeet(a, b) && a->NeedsCollision(b) && b->NeedsCollision(a);
}

// A refusal here only stops the push: the contact point already exists and has been reported to
// the callbacks.
bool CollisionDispatcher::needsResponse(const btCollisionObject* body0, const btCollisionObject* body1) {
    if (!btCollisionDispatcher::needsResponse(body0, body1)) return false;
    RigidBody* a = PhysicsBodyOf(body0);
    RigidBody* b = PhysicsBodyOf(body1);
    if (a == nullptr || b == nullptr) return true;
    return PhysicsPairCategoriesMeet(a, b) && a->NeedsResponse(b) && b->NeedsResponse(a);
}

// Bullet calls this only if at least one of the two objects carries CF_CUSTOM_MATERIAL_CALLBACK,
// which AddToWorld sets. The edge adjustment comes first so that the bodies are told the corrected
// normal.
bool CustomContactAddedCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                                const btCollisionObjectWrapper* wrap1, int partId1, int index1) {
    (void)index0;
    BT_PROFILE("CustomContactAddedCallback");
    // The mesh side comes first; nothing changes unless object 1 is a triangle of a mesh with
    // internal-edge information.
    btAdjustInternalEdgeContacts(cp, wrap1, wrap0, partId1, index1);
    RigidBody* body0 = PhysicsBodyOf(wrap0->getCollisionObject());
    RigidBody* body1 = PhysicsBodyOf(wrap1->getCollisionObject());
    if (body0 != nullptr && body1 != nullptr && body0->GetState() == RIGID_BODY_IN_WORLD &&
        body1->GetState() == RIGID_BODY_IN_WORLD) {
        // Both calls pass the bodies in the same order; HandleContact compares itself with body0
        // to find its own side.
        body0->HandleContact(cp, body0, partId0, body1, partId1);
        body1->HandleContact(cp, body0, partId0, body1, partId1);
    }
    // NaN fails both comparisons below and so becomes 1.
    if (!(cp.m_combinedRestitution < 1.0f)) {
        cp.m_combinedRestitution = 1.0f;
    } else if (cp.m_combinedRestitution <= 0.0f) {
        cp.m_combinedRestitution = 0.0f;
    }
    return true;
}

PhysicsWorld::PhysicsWorld() {
    // Must be set before a body is added, since RigidBody::AddToWorld looks the world up through
    // this global.
    g_PhysicsWorld = this;
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kPhysicsPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPhysicsPoolSize;
    m_Configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
    m_Dispatcher = std::make_unique<CollisionDispatcher>(m_Configuration.get());
    m_Broadphase = std::make_unique<btDbvtBroadphase>();
    m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_World = std::make_unique<DiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                                      m_Configuration.get());
    m_OverlapFilter = std::make_unique<MyCollisionFilterCallback>();
    m_Broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_OverlapFilter.get());
    m_World->setInternalTickCallback(&PhysicsInternalTick, this);
    gContactAddedCallback = &CustomContactAddedCallback;
    m_World->setGravity(btVector3(0.0f, kPhysicsGravityY, 0.0f));
}

PhysicsWorld::~PhysicsWorld() {
    // Has to run while the library world exists and g_PhysicsWorld still points here, because each
    // body's RemoveFromWorld goes through that global.
    RemoveAllBodies();
    m_OverlapFilter.reset();
    // The library world holds bare pointers to the solver, broadphase, dispatcher and
    // configuration and uses them while it is destroyed, so it goes before them.
    m_World.reset();
    m_Solver.reset();
    m_Broadphase.reset();
    m_Dispatcher.reset();
    m_Configuration.reset();
    if (g_PhysicsWorld == this) g_PhysicsWorld = nullptr;
}

btDynamicsWorld* PhysicsWorld::GetDynamicsWorld() const {
    return m_World.get();
}

void PhysicsWorld::Step() {
    if (!g_CPauseMgr.IsRunning(1)) return;
    const float delta = GmMgr_GetSpeedAffectsHurtDeadMotion() ? FrameTimer_GetDeltaGS() : FrameTimer_GetDeltaNOGS();
    // The delta counts sixtieths of a second. On an empty accumulator, 1 gives one internal step,
    // 2.5 gives two and carries half a step over, and 8 gives five, the other three being dropped.
    // With less than a full step accumulated, OnTick does not run.
    m_World->stepSimulation(delta / 60.0f, kPhysicsMaxSubSteps, kPhysicsFixedStep);
}

// The reference taken here is given back in OnTick or RemoveAllBodies. A body already in the world
// is ignored, so the list holds no duplicates.
void PhysicsWorld::AddBody(RigidBody* body) {
    switch (body->GetState()) {
    case RIGID_BODY_OUT_OF_WORLD:
        body->AddToWorld();
        body->SetState(RIGID_BODY_IN_WORLD);
        body->Grab();
        m_Bodies.push_back(body);
        break;
    case RIGID_BODY_REMOVAL_PENDING:
        // The body has not yet left the list or the library world, so restoring the state cancels
        // the removal without a second Grab.
        body->SetState(RIGID_BODY_IN_WORLD);
        break;
    default:
        break;
    }
}

void PhysicsWorld::RemoveBody(RigidBody* body) {
    // A body out of the world stays so: marking it pending would leave it in no list, and a
    // later add would then believe it registered.
    if (body->GetState() == RIGID_BODY_IN_WORLD) body->SetState(RIGID_BODY_REMOVAL_PENDING);
}

void PhysicsWorld::RemoveAllBodies() {
    std::list<RigidBody*> bodies;
    // The member list is emptied first, so whatever a Release sets off cannot disturb this loop.
    bodies.swap(m_Bodies);
    for (RigidBody* body : bodies) {
        body->RemoveFromWorld();
        body->SetState(RIGID_BODY_OUT_OF_WORLD);
        // Comes last, as it may drop the final reference.
        body->Release();
    }
}

// Gives the object a new broadphase entry, which discards its cached pairs and puts them through
// the filters again. An object without an entry is not in the library world and is left alone.
void PhysicsWorld::RefreshBody(btCollisionObject* object) {
    btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    if (proxy == nullptr) return;
    // Read before the removal, which destroys the proxy.
    const int group = proxy->m_collisionFilterGroup;
    const int mask = proxy->m_collisionFilterMask;
    // A dynamic body needs addRigidBody, which also lists it among the bodies that the world
    // moves; addCollisionObject would only make it detectable.
    if (btRigidBody* body = btRigidBody::upcast(object); body != nullptr && !body->isStaticOrKinematicObject()) {
        m_World->removeRigidBody(body);
        m_World->addRigidBody(body, group, mask);
    } else {
        m_World->removeCollisionObject(object);
        m_World->addCollisionObject(object, group, mask);
    }
}

// The library stores the bare pointer and does not delete the action, so it must stay alive while
// registered.
void PhysicsWorld::AddAction(btActionInterface* action) {
    m_World->addAction(action);
}

void PhysicsWorld::OnTick(float timeStep) {
    for (auto it = m_Bodies.begin(); it != m_Bodies.end();) {
        RigidBody* body = *it;
        if (body->GetState() == RIGID_BODY_REMOVAL_PENDING) {
            // Unlinked before the Release, which may destroy the body. A body marked by an earlier
            // OnSubStep of this pass leaves now if it stands later in the list, otherwise at the
            // next step.
            it = m_Bodies.erase(it);
            body->RemoveFromWorld();
            body->SetState(RIGID_BODY_OUT_OF_WORLD);
            body->Release();
        } else {
            // A body added from inside this call goes to the end of the list and is still visited
            // in this pass.
            body->OnSubStep(timeStep);
            ++it;
        }
    }
    // Runs after the sweep, so the bodies removed above are already gone. The set orders listeners
    // by address, not by registration.
    for (PhysicsTickListener* listener : m_TickListeners) listener->OnTick(m_World.get(), timeStep);
}

DynamicsWorldProxy::DynamicsWorldProxy(MlTask* parent) : MlTask(parent) {
    g_DynamicsWorldProxy = this;
    m_World = new PhysicsWorld();
}

DynamicsWorldProxy::~DynamicsWorldProxy() {
    // Cleared first, so a PhysicsWorld_Reset during the teardown finds no holder.
    if (g_DynamicsWorldProxy == this) g_DynamicsWorldProxy = nullptr;
    delete m_World;
    m_World = nullptr;
}

void DynamicsWorldProxy::Main() {
    if (m_World != nullptr) m_World->Step();
}

// The old world must be gone before the new one is built: the constructor redirects
// g_PhysicsWorld, and the old bodies would then be removed from the wrong world. Bodies, actions
// and tick listeners are not carried over, and gravity returns to kPhysicsGravityY.
void DynamicsWorldProxy::ResetWorld() {
    delete m_World;
    m_World = new PhysicsWorld();
}

DynamicsWorldProxy* DynamicsWorldProxy_Create(MlTask* parent) {
    return new DynamicsWorldProxy(parent);
}

DynamicsWorldProxy* DynamicsWorldProxy_Get() {
    return g_DynamicsWorldProxy;
}

PhysicsWorld* PhysicsWorld_Get() {
    return g_PhysicsWorld;
}

btDynamicsWorld* PhysicsWorld_GetDynamicsWorld() {
    return g_PhysicsWorld != nullptr ? g_PhysicsWorld->GetDynamicsWorld() : nullptr;
}

// Without a world the request is dropped, not queued.
void PhysicsWorld_AddBody(RigidBody* body) {
    if (g_PhysicsWorld != nullptr && body != nullptr) g_PhysicsWorld->AddBody(body);
}

void PhysicsWorld_RemoveBody(RigidBody* body) {
    if (g_PhysicsWorld != nullptr && body != nullptr) g_PhysicsWorld->RemoveBody(body);
}

// A rejected value leaves the current gravity in place.
void PhysicsWorld_SetGravityY(float y) {
    // A gravity that is not finite would carry NaN into every body the world moves.
    if (!AcceptNumber(y, -kCheckedCoordinateMax, kCheckedCoordinateMax,
                      {"DynamicWorldSetGravity", "gravity"}))
        return;
    if (g_PhysicsWorld != nullptr) g_PhysicsWorld->GetDynamicsWorld()->setGravity(btVector3(0.0f, y, 0.0f));
}

void PhysicsWorld_Reset() {
    if (g_DynamicsWorldProxy != nullptr) g_DynamicsWorldProxy->ResetWorld();
}

void PhysicsWorld_AddTickListener(PhysicsTickListener* listener) {
    if (g_PhysicsWorld != nullptr && listener != nullptr) g_PhysicsWorld->GetTickListeners().insert(listener);
}

// Erasing a pointer that is not in the set does nothing, so a listener may be removed twice or
// after a reset.
void PhysicsWorld_RemoveTickListener(PhysicsTickListener* listener) {
    if (g_PhysicsWorld != nullptr) g_PhysicsWorld->GetTickListeners().erase(listener);
}

void PhysicsWorld_SetCcdRoutine(CcdRoutine routine) {
    g_CcdRoutine = routine;
}

// Never null, so the caller can invoke the result directly.
CcdRoutine PhysicsWorld_GetCcdRoutine() {
    return g_CcdRoutine != nullptr ? g_CcdRoutine : &CCDMotionClamping;
}
