// The scene object that puts a physics body into the scene: it registers the body, owns it (so
// contacts and queries find the object behind a body), keeps body and node in step and carries
// the hit listeners that shots report to. A dynamic body drives its node; a kinematic one follows
// it.
#pragma once

#include <cstdint>

#include "app/hit_signal.h"
#include "physics/contact.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/node/scene_obj.h"

class RigidBody;

class CollisionObj : public SceneObj {
public:
    // Grabs the body and becomes its owner; a kinematic object over a mass-0 body turns the library
    // body kinematic. The body enters the world at once.
    CollisionObj(RigidBody* body, int32_t kinematic);
    ~CollisionObj() override;

    void Main() override;
    void LateMain() override;
    void SetNode(SceneNode* node) override;

    bool IsEnabled() const { return m_InWorld != 0; }
    // Registers or unregisters the body; removal takes effect at the world's next step.
    void SetEnabled(int32_t on);

    void SyncBodyFromNode();
    void SyncNodeFromBody();

    RigidBody* GetBody() const { return m_Body; }
    bool IsKinematic() const { return m_Kinematic != 0; }
    HitSignal::Listeners& GetHitListeners() { return m_HitListeners; }
    // Calls every listener in key order.
    void CallHitDelegates(E_RAYCAST_TYPE type, const Contact& contact, void* data) const {
        HitSignal::Emit(m_HitListeners, type, contact, data);
    }

private:
    HitSignal::Listeners m_HitListeners;
    RigidBody* m_Body;
    int32_t m_Kinematic;
    int32_t m_InWorld = 0;
    D3DXMATRIX m_InverseParent{};
    int32_t m_InverseParentKnown = 0;
};
