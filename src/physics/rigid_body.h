// The game's wrapper around one library rigid body, and the ghost object: a body that enters the
// world without collision response, raising contact callbacks and found by queries.
#pragma once

#include <cstdint>
#include <new>

#include "app/delegate.h"
#include "app/grabable.h"
#include "physics/contact.h"
#include "platform/d3d9/d3dx_math.h"

class btRigidBody;
class btManifoldPoint;
class CollisionShape;
class SceneObj;

using ContactCallback = K::UTILITY::Delegate1<const Contact*>;

// Sets `out` to a callback of the member on the object moved by `thisAdjustment` bytes (a base at
// that offset). `out` is emptied first and stays empty when the proxy cannot be allocated.
template <typename C>
ContactCallback& Delegate1Contact_FromMemberAdj2(ContactCallback& out, void* object,
                                                 void (C::*member)(const Contact*), intptr_t thisAdjustment) {
    out.Destroy();
    try {
        out = ContactCallback(object, member, thisAdjustment);
    } catch (const std::bad_alloc&) {
        out.Destroy();
    }
    return out;
}

// Registration states; the world and its registration functions are the writers.
enum RigidBodyState : int32_t {
    RIGID_BODY_OUT_OF_WORLD = 0,
    RIGID_BODY_IN_WORLD = 1,
    RIGID_BODY_REMOVAL_PENDING = 2,
};

class RigidBody : public Grabable {
public:
    // The start transform is the game matrix (rotation rows, translation in the fourth row).
    RigidBody(float mass, CollisionShape* shape, const D3DXMATRIX& start);
    // Euler angles in radians: yaw = rotation.y, pitch = rotation.x, roll = rotation.z.
    RigidBody(float mass, CollisionShape* shape, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation);
    ~RigidBody() override;

    virtual void AddToWorld();
    virtual void RemoveFromWorld();
    // After every internal step while registered.
    virtual void OnSubStep(float /*timeStep*/) {}
    virtual int32_t GetType() const { return 1; }
    virtual bool NeedsCollision(RigidBody* /*other*/) { return true; }
    virtual bool NeedsResponse(RigidBody* /*other*/) { return true; }

    btRigidBody* GetLibraryBody() const { return m_Body; }
    CollisionShape* GetShape() const { return m_Shape; }

    // Written by subclass constructors or right after construction, before registration.
    void SetCollisionCategories(uint32_t group, uint32_t mask) {
        m_Group = group;
        m_Mask = mask;
    }
    uint32_t GetGroup() const { return m_Group; }
    uint32_t GetMask() const { return m_Mask; }
    // Group and mask 0, in the body and in its broadphase proxy; the library body gives no contact
    // response, is not drawn by the debug view and calls no material callback.
    void DisableContacts();
    // The way back: the categories given, the proxy's filter that registration gives it, contact
    // response, debug drawing and the material callback on again.
    void EnableContacts(uint32_t group, uint32_t mask);

    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    SceneObj* GetOwner() const { return m_Owner; }
    void SetOwner(SceneObj* owner) { m_Owner = owner; }

    // The attribute at a part: the polygon part's attribute for a polygon shape, else the group.
    uint32_t GetAttribute(int32_t partId) const;

    D3DXVECTOR3 GetPosition() const;
    D3DXMATRIX GetWorldMatrix() const;
    // A kinematic body's motion state takes the transform first.
    void SetWorldMatrix(const D3DXMATRIX& matrix);
    D3DXVECTOR3 GetRotation() const;
    void SetScale(float x, float y, float z);
    void SetPosition(const D3DXVECTOR3& position);
    void SetRotation(const D3DXVECTOR3& rotation);

    // Replaces (and deletes) the current callback copy; an empty delegate clears it.
    void SetContactCallback(const ContactCallback& callback);
    bool HasContactCallback() const { return m_Callback != nullptr; }
    // Replaces the callback by one of the member on the object moved by `thisAdjustment` bytes.
    // The body keeps its own copy; when that copy cannot be made the body is left without
    // callback and the failure propagates.
    template <typename C>
    void SetContactDelegate(void* object, void (C::*member)(const Contact*), intptr_t thisAdjustment) {
        ContactCallback made;
        Delegate1Contact_FromMemberAdj2(made, object, member, thisAdjustment);
        SetContactCallback(made);
    }

    // A new contact point between body0 and body1, one of which is this body.
    void HandleContact(const btManifoldPoint& point, RigidBody* body0, int32_t partId0, RigidBody* body1,
                       int32_t partId1);

private:
    void Build(float mass, const void* startTransform);
    bool IsKinematic() const;

    btRigidBody* m_Body = nullptr;
    CollisionShape* m_Shape = nullptr;
    uint32_t m_Group = 0;
    uint32_t m_Mask = 0;
    int32_t m_State = RIGID_BODY_OUT_OF_WORLD;
    SceneObj* m_Owner = nullptr;
    ContactCallback* m_Callback = nullptr;
};

class GhostObject : public RigidBody {
public:
    GhostObject(CollisionShape* shape, const D3DXMATRIX& start) : RigidBody(0.0f, shape, start) {}
    GhostObject(CollisionShape* shape, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation)
        : RigidBody(0.0f, shape, position, rotation) {}

    void AddToWorld() override;
    void RemoveFromWorld() override;
    void OnSubStep(float /*timeStep*/) override {}
    int32_t GetType() const override { return 2; }
};
