/*
 * Wraps one Bullet rigid body together with the game's shape, collision categories and contact
 * callback. Both constructors turn their start pose into a btTransform and end in Build, which
 * creates the library body and points it back at its wrapper. PhysicsWorld then calls AddToWorld
 * and RemoveFromWorld, which act on whichever world is current. Contacts arrive through
 * HandleContact, which turns each one to this body's point of view before it calls the callback.
 * GhostObject replaces the registration so that it detects contacts without being pushed.
 */
#include "physics/rigid_body.h"

#include <utility>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "enemy/troop/geometry_helpers.h"
#include "framework/base/vo_debug.h"
#include "game/bt_convert.h"
#include "physics/collision_shape.h"
#include "physics/physics_world_internal.h"
#include "physics/polygons_shape.h"

namespace {

// Stands in for a missing library shape: such a body registers but never touches anything.
btCollisionShape* RigidBodyEmptyShape() {
    // One shared instance, because GhostObject recognises a missing shape by comparing with this
    // address.
    static btEmptyShape shape;
    return &shape;
}

// Linear velocity plus spin times lever arm. With a spin of (0,0,2) and a point 3 units along x
// from the origin, the spin adds (0,6,0).
btVector3 RigidBodyVelocityAt(const btRigidBody* body, const btVector3& point) {
    return body->getLinearVelocity() + body->getAngularVelocity().cross(point - body->getWorldTransform().getOrigin());
}

}  // namespace

// Velocity of the first body as seen from the second, at the contact point. Both bodies must be
// set. For a contact built by HandleContact the normal points towards the first body, so a
// negative dot product with it means that they are approaching.
D3DXVECTOR3 Contact::GetRelativeVelocity() const {
    const btVector3 p(point.x, point.y, point.z);
    const btVector3 v = RigidBodyVelocityAt(firstBody->GetLibraryBody(), p) -
                        RigidBodyVelocityAt(secondBody->GetLibraryBody(), p);
    return D3DXVECTOR3(v.x(), v.y(), v.z());
}

RigidBody::RigidBody(float mass, CollisionShape* shape, const D3DXMATRIX& start) : m_Shape(shape) {
    btTransform transform;
    BtTransformFromXwMatrix(&transform, &start);
    Build(mass, &transform);
}

RigidBody::RigidBody(float mass, CollisionShape* shape, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation)
    : m_Shape(shape) {
    btQuaternion orientation;
    // setEuler takes yaw, pitch and roll, so y goes first: the vector holds the angles about x, y
    // and z in radians.
    orientation.setEuler(rotation.y, rotation.x, rotation.z);
    btTransform transform(orientation, btVector3(position.x, position.y, position.z));
    Build(mass, &transform);
}

// `startTransform` must point to a btTransform. The shape may be null; otherwise the body holds a
// reference to it until its destructor.
void RigidBody::Build(float mass, const void* startTransform) {
    if (m_Shape != nullptr) m_Shape->Grab();
    btCollisionShape* libraryShape = m_Shape != nullptr ? m_Shape->GetLibraryShape() : nullptr;
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (libraryShape == nullptr) {
        // Shared by all bodies, so the message appears once per run and not once per body.
        static bool reported = false;
        if (!reported) {
            reported = true;
            VoPrintError("RigidBody: shape without a library shape; the body will never touch anything");
        }
        libraryShape = RigidBodyEmptyShape();
    } else if (mass != 0.0f) {
        libraryShape->calculateLocalInertia(mass, inertia);
    }
    auto* motionState = new btDefaultMotionState(*static_cast<const btTransform*>(startTransform));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, libraryShape, inertia);
    m_Body = new btRigidBody(info);
    // PhysicsBodyOf reads this pointer. Without it the pair filters would take the body for a
    // plain library object and skip its categories and vetoes.
    m_Body->setUserPointer(this);
}

RigidBody::~RigidBody() {
    // The motion state is reached through the body, and the body refers to the shape, hence this
    // order. PhysicsWorld keeps a reference while the body is registered and drops it only after
    // RemoveFromWorld.
    delete m_Body->getMotionState();
    delete m_Body;
    if (m_Shape != nullptr) m_Shape->Release();
    delete m_Callback;
}

bool RigidBody::IsKinematic() const {
    return m_Body->isKinematicObject();
}

namespace {

// The broadphase filter a body is registered with.
bool RegistersAsStatic(const btRigidBody* body) {
    // A kinematic body counts as non-static even with mass 0. It then gets the default group and
    // can pair with static bodies, which the static mask would rule out.
    return body->isStaticObject() && !body->isKinematicObject();
}

}  // namespace

void RigidBody::AddToWorld() {
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    if (world == nullptr) return;
    // Without this flag on either body of a pair, Bullet does not call CustomContactAddedCallback
    // and no contact callback runs.
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (RegistersAsStatic(m_Body)) {
        world->addRigidBody(m_Body, btBroadphaseProxy::StaticFilter, ~btBroadphaseProxy::StaticFilter);
    } else {
        world->addRigidBody(m_Body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
}

// Reverses DisableContacts. Only the filter fields and flags change here;
// PhysicsWorld::RefreshBody is what rebuilds the cached pairs.
void RigidBody::EnableContacts(uint32_t group, uint32_t mask) {
    SetCollisionCategories(group, mask);
    if (m_Body == nullptr) return;
    // No proxy means that the body is not in the library world; AddToWorld supplies the filter
    // values when it enters.
    if (btBroadphaseProxy* proxy = m_Body->getBroadphaseHandle()) {
        const bool isStatic = RegistersAsStatic(m_Body);
        proxy->m_collisionFilterGroup = isStatic ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter;
        proxy->m_collisionFilterMask = isStatic ? ~btBroadphaseProxy::StaticFilter : btBroadphaseProxy::AllFilter;
    }
    const int flags = (m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) &
                      ~(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
    m_Body->setCollisionFlags(flags);
}

// The body stays registered and a dynamic one keeps moving. Zero categories fail the pair test
// against every other body, as 0 & mask is 0.
void RigidBody::DisableContacts() {
    SetCollisionCategories(0, 0);
    if (m_Body == nullptr) return;
    if (btBroadphaseProxy* proxy = m_Body->getBroadphaseHandle()) {
        // Covers objects without a RigidBody, for which the library's group and mask test is the
        // only one applied.
        proxy->m_collisionFilterGroup = 0;
        proxy->m_collisionFilterMask = 0;
    }
    const int flags = (m_Body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                       btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT) &
                      ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    m_Body->setCollisionFlags(flags);
}

// The current world must be the one the body was added to.
void RigidBody::RemoveFromWorld() {
    if (btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld(); world != nullptr) world->removeRigidBody(m_Body);
}

void GhostObject::AddToWorld() {
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    if (world == nullptr) return;
    btRigidBody* body = GetLibraryBody();
    // Contacts are still found and reported, but the solver does not act on them.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                            btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (body->getCollisionShape() != RigidBodyEmptyShape()) {
        // Added as a plain collision object, so the world neither applies gravity to it nor moves
        // it. The sensor group also passes the mask of static bodies.
        world->addCollisionObject(body, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
    }
}

void GhostObject::RemoveFromWorld() {
    btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    if (world != nullptr && GetLibraryBody()->getCollisionShape() != RigidBodyEmptyShape()) {
        world->removeCollisionObject(GetLibraryBody());
    }
}

// `partId` matters only for polygon shapes, where a part outside the mesh gives 0; other shapes
// answer with the body's group. The cast relies on GetType.
uint32_t RigidBody::GetAttribute(int32_t partId) const {
    if (m_Shape != nullptr && m_Shape->GetType() == COLLISION_SHAPE_POLYGONS) {
        return static_cast<const PolygonsShape*>(m_Shape)->GetPartAttribute(partId);
    }
    return m_Group;
}

// The simulated pose, not the interpolated one that Bullet writes to the motion state of a moving
// body.
D3DXVECTOR3 RigidBody::GetPosition() const {
    const btVector3& origin = m_Body->getWorldTransform().getOrigin();
    return D3DXVECTOR3(origin.x(), origin.y(), origin.z());
}

D3DXMATRIX RigidBody::GetWorldMatrix() const {
    D3DXMATRIX matrix;
    XwMatrixFromBtTransform(&matrix, &m_Body->getWorldTransform());
    return matrix;
}

void RigidBody::SetWorldMatrix(const D3DXMATRIX& matrix) {
    btTransform transform;
    BtTransformFromXwMatrix(&transform, &matrix);
    // Bullet reads a kinematic body's pose back from its motion state at each step, so without
    // this write the old pose would return. The other setters do the same.
    if (IsKinematic()) m_Body->getMotionState()->setWorldTransform(transform);
    m_Body->setWorldTransform(transform);
}

// Extracted from the current matrix, not read from stored angles.
D3DXVECTOR3 RigidBody::GetRotation() const {
    const D3DXMATRIX matrix = GetWorldMatrix();
    D3DXVECTOR3 angles;
    MatrixGetYawPitchRoll(&angles, &matrix);
    return angles;
}

void RigidBody::SetScale(float x, float y, float z) {
    btTransform transform = m_Body->getWorldTransform();
    // The diagonal replaces the whole 3x3 basis, so the current rotation does not survive; the
    // origin does.
    transform.setBasis(btMatrix3x3(x, 0.0f, 0.0f, 0.0f, y, 0.0f, 0.0f, 0.0f, z));
    if (IsKinematic()) m_Body->getMotionState()->setWorldTransform(transform);
    m_Body->setWorldTransform(transform);
}

void RigidBody::SetPosition(const D3DXVECTOR3& position) {
    btTransform transform = m_Body->getWorldTransform();
    transform.setOrigin(btVector3(position.x, position.y, position.z));
    if (IsKinematic()) m_Body->getMotionState()->setWorldTransform(transform);
    m_Body->setWorldTransform(transform);
}

void RigidBody::SetRotation(const D3DXVECTOR3& rotation) {
    D3DXMATRIX matrix = GetWorldMatrix();
    MatrixSetRotationYawPitchRoll(&matrix, rotation.x, rotation.y, rotation.z);
    SetWorldMatrix(matrix);
}

void RigidBody::SetContactCallback(const ContactCallback& callback) {
    // Cleared before the copy is made: a copy that throws leaves the body without callback rather
    // than holding the deleted one.
    delete std::exchange(m_Callback, nullptr);
    // An empty callback just clears the old one, so the null test in HandleContact is enough. The
    // body owns this copy.
    if (!callback.IsEmpty()) m_Callback = new ContactCallback(callback);
}

// `this` must be one of the two bodies. The contact is filled so that firstBody is this body, the
// point lies on the other body's surface and the normal points towards this body.
void RigidBody::HandleContact(const btManifoldPoint& point, RigidBody* body0, int32_t partId0, RigidBody* body1,
                              int32_t partId1) {
    if (m_Callback == nullptr) return;
    const uint32_t attribute0 = body0->GetAttribute(partId0);
    const uint32_t attribute1 = body1->GetAttribute(partId1);
    // Lives only for the duration of the call, so a callback that needs it later has to copy it.
    Contact contact{};
    if (this == body0) {
        const btVector3& p = point.getPositionWorldOnB();
        const btVector3& n = point.m_normalWorldOnB;
        contact.point = D3DXVECTOR3(p.x(), p.y(), p.z());
        contact.normal = D3DXVECTOR3(n.x(), n.y(), n.z());
        contact.firstBody = body0;
        contact.firstAttribute = attribute0;
        contact.secondBody = body1;
        contact.secondAttribute = attribute1;
    } else {
        const btVector3& p = point.getPositionWorldOnA();
        const btVector3& n = point.m_normalWorldOnB;
        contact.point = D3DXVECTOR3(p.x(), p.y(), p.z());
        // Bullet's normal points from body1 to body0, so body1 needs it reversed.
        contact.normal = D3DXVECTOR3(-n.x(), -n.y(), -n.z());
        contact.firstBody = body1;
        contact.firstAttribute = attribute1;
        contact.secondBody = body0;
        contact.secondAttribute = attribute0;
    }
    // Bullet's distance is negative on overlap: -0.02 becomes a depth of 0.02, and a gap of 0.01
    // becomes -0.01.
    contact.value = -point.getDistance();
    (*m_Callback)(&contact);
}
