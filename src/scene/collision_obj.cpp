/*
 * Ties a physics body to a scene node and copies the transform one way, chosen by the kinematic
 * flag. Main moves the node after a dynamic body, while LateMain moves a kinematic body after its
 * node. The object holds a reference to the body and is its owner from construction to
 * destruction, and m_InWorld tracks whether the body is registered.
 */
#include "scene/collision_obj.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstring>

#include "game/bt_convert.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_math_types.h"
#include "xw/math/xw_math_types.h"
#include "xw/math/xw_matrix.h"

namespace {

D3DXMATRIX CollisionMatrixOf(const KaMatrix& m) {
    D3DXMATRIX out;
    // A raw copy, which relies on both matrix types having the same size and element order.
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

KaMatrix CollisionKaMatrixOf(const D3DXMATRIX& m) {
    KaMatrix out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

D3DXMATRIX CollisionInverse(const D3DXMATRIX& m) {
    XwMatrix in, out;
    std::memcpy(&in, &m, sizeof(in));
    xwMatrixInverse(&out, &in);
    D3DXMATRIX result;
    std::memcpy(&result, &out, sizeof(result));
    return result;
}

}  // namespace

CollisionObj::CollisionObj(RigidBody* body, int32_t kinematic) : SceneObj(""), m_Body(body), m_Kinematic(kinematic) {
    if (m_Body != nullptr) {
        m_Body->Grab();
        m_Body->SetOwner(this);
        btRigidBody* library = m_Body->GetLibraryBody();
        if (m_Kinematic != 0 && library->getInvMass() == 0.0f) {
            library->setCollisionFlags((library->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                       btCollisionObject::CF_KINEMATIC_OBJECT);
            const int state = library->getActivationState();
            // A kinematic body is moved from outside the simulation, so it must not fall asleep; a
            // body whose simulation is disabled keeps that state.
            if (state != DISABLE_DEACTIVATION && state != DISABLE_SIMULATION) {
                library->setActivationState(DISABLE_DEACTIVATION);
            }
        }
    }
    SetEnabled(1);
}

CollisionObj::~CollisionObj() {
    if (m_Body != nullptr) {
        // Unregistering comes before the release, while the reference still keeps the body alive;
        // clearing the owner leaves no pointer to this dying object.
        SetEnabled(0);
        m_Body->SetOwner(nullptr);
        m_Body->Release();
    }
}

void CollisionObj::SetEnabled(int32_t on) {
    // Repeated calls with the same value do nothing, so pass 0 or 1: the values are compared
    // directly.
    if (m_InWorld == on) return;
    m_InWorld = on;
    if (on != 0) {
        PhysicsWorld_AddBody(m_Body);
    } else {
        PhysicsWorld_RemoveBody(m_Body);
    }
}

void CollisionObj::Main() {
    if (m_Body == nullptr || GetNode() == nullptr || m_Kinematic != 0) return;
    if (m_Body->GetLibraryBody()->isStaticObject()) return;
    SyncNodeFromBody();
}

void CollisionObj::LateMain() {
    if (m_Body != nullptr && GetNode() != nullptr && m_Kinematic != 0) SyncBodyFromNode();
}

void CollisionObj::SetNode(SceneNode* node) {
    SceneObj::SetNode(node);
    // A dynamic body places its new node at once instead of at the next Main.
    if (m_Kinematic == 0 && node != nullptr) SyncNodeFromBody();
}

void CollisionObj::SyncBodyFromNode() {
    m_Body->SetWorldMatrix(CollisionMatrixOf(GetNode()->GetWorldMatrix()));
}

void CollisionObj::SyncNodeFromBody() {
    SceneNode* node = GetNode();
    if (node == nullptr || m_Body == nullptr) return;
    btRigidBody* library = m_Body->GetLibraryBody();
    D3DXMATRIX body;
    MatrixFromBtTransform(&body, &library->getWorldTransform());
    SceneNode* parent = node->GetParent();
    // Directly under the root, the body's world matrix is used as the local matrix unchanged.
    if (parent != nullptr && parent == SceneMgr_GetRootNode()) {
        node->SetLocalMatrix(CollisionKaMatrixOf(body));
        return;
    }
    if (parent == nullptr) return;
    const D3DXMATRIX parentWorld = CollisionMatrixOf(parent->GetWorldMatrix());
    // Example along x: parent at 5 and body at 7 give local 2. If the parent moves to 6, the body
    // is carried to 7 - 5 + 6 = 8 and the local value is still 2.
    if (m_InverseParentKnown != 0) {
        // Carry the body with its parent's motion since the last synchronisation.
        D3DXMATRIX carried;
        D3DXMatrixMultiply(&carried, &body, &m_InverseParent);
        D3DXMatrixMultiply(&carried, &carried, &parentWorld);
        btTransform transform;
        BtTransformFromMatrix(&transform, &carried);
        library->setWorldTransform(transform);
        body = carried;
        // Updated only after the old inverse was used above; the local matrix below needs the new
        // one.
        m_InverseParent = CollisionInverse(parentWorld);
    } else {
        // The first synchronisation has no earlier parent matrix to compare with, so the body
        // stays where it is.
        m_InverseParent = CollisionInverse(parentWorld);
        m_InverseParentKnown = 1;
    }
    D3DXMATRIX local;
    D3DXMatrixMultiply(&local, &body, &m_InverseParent);
    node->SetLocalMatrix(CollisionKaMatrixOf(local));
}
