/*
 * Gives enemy parts, fragments and debris their collision filters and the extra forces that act on
 * them in each physics substep. The constructors set the group and mask; afterwards the OnSubStep
 * overrides push the moving pieces by an acceleration multiplied by their mass, so heavy and light
 * pieces speed up alike. Separately, a contact callback puts dust on fragments, using the time and
 * position stored in the body to limit how often.
 */
#include "enemy/enemy_rigid_body.h"

#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstring>

#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/physics_world.h"
#include "scene/node/scene_node.h"
#include "scene/node/scene_obj.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr uint32_t kEnemyGroup = 0x01000000u;
// Holds the fragment and debris group bits but not the enemy bit, so enemy parts do not ask to
// collide with one another.
constexpr uint32_t kEnemyMask = 0x14808000u;
constexpr uint32_t kFragmentGroup = 0x04000000u;
constexpr uint32_t kDebrisGroup = 0x10000000u;
// The enemy mask plus the enemy group bit: pieces accept enemy parts, fragments and other debris.
constexpr uint32_t kPieceMask = 0x15808000u;
constexpr double kDustInterval = 10.0;
constexpr int32_t kDustBank = 2;
constexpr int32_t kDustEffect = 215;

float BodyMass(const btRigidBody* body) {
    const float inverse = body->getInvMass();
    // Bullet stores the inverse mass, which is 0 for a body that cannot be moved; returning 0 then
    // avoids a division by zero and makes the resulting force zero.
    return inverse != 0.0f ? 1.0f / inverse : 0.0f;
}

btVector3 WorldGravity() {
    const btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
    return world != nullptr ? world->getGravity() : btVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

uint32_t GetEnemyCollisionGroup() {
    return kEnemyGroup;
}

uint32_t GetEnemyCollisionMask() {
    return kEnemyMask;
}

EnemyRigidBody::EnemyRigidBody(CollisionShape* shape, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation)
    : RigidBody(0.0f, shape, position, rotation) {
    SetCollisionCategories(GetEnemyCollisionGroup(), GetEnemyCollisionMask());
}

EnemyRigidBody::EnemyRigidBody(CollisionShape* shape, const D3DXMATRIX& matrix) : RigidBody(0.0f, shape, matrix) {
    SetCollisionCategories(GetEnemyCollisionGroup(), GetEnemyCollisionMask());
}

FragmentRigidBody::FragmentRigidBody(float mass, CollisionShape* shape, const D3DXMATRIX& matrix, float gravityScale)
    : RigidBody(mass, shape, matrix), m_GravityScale(gravityScale) {
    SetCollisionCategories(kFragmentGroup, kPieceMask);
}

void FragmentRigidBody::PushGravity() {
    btRigidBody* body = GetLibraryBody();
    // With scale 2, mass 100 and gravity -10 the force is -2000, an added acceleration of -20.
    body->applyCentralForce(WorldGravity() * (m_GravityScale * BodyMass(body)));
}

void FragmentRigidBody::OnSubStep(float /*timeStep*/) {
    if (GetLibraryBody()->getLinearVelocity().y() < 0.0f && m_GravityScale > 0.0f) PushGravity();
}

void FragmentRigidBodyForE09Spe::OnSubStep(float /*timeStep*/) {
    // No test of velocity or scale here, so the push also acts while the piece rises, and a
    // negative scale pushes against gravity.
    PushGravity();
}

DebrisRigidBody::DebrisRigidBody(float mass, CollisionShape* shape, const D3DXMATRIX& matrix, float parameter)
    : RigidBody(mass, shape, matrix), m_Parameter(parameter) {
    SetCollisionCategories(kDebrisGroup, kPieceMask);
}

void DebrisRigidBody::OnSubStep(float /*timeStep*/) {
    btRigidBody* body = GetLibraryBody();
    body->applyCentralForce(btVector3(m_Force.x, m_Force.y, m_Force.z) * BodyMass(body));
}

void FragmentDustCallback(const Contact* contact) {
    if (contact == nullptr) return;
    auto* body = dynamic_cast<FragmentRigidBody*>(contact->firstBody);
    if (body == nullptr) return;
    const double now = GmMgr_GetGameTimeGS();
    // The stored time starts at 0, so contacts before game time 10 are dropped too.
    if (now - body->m_LastDustTime < kDustInterval) return;
    // Stamped before the distance test, so a contact that makes no dust still starts a new
    // interval.
    body->m_LastDustTime = now;
    const D3DXMATRIX world = body->GetWorldMatrix();
    D3DXMATRIX inverse;
    // Point and normal go into the body's frame because the effect hangs from the owner's node and
    // must move with it.
    D3DXMatrixInverse(&inverse, nullptr, &world);
    D3DXVECTOR3 point, normal;
    D3DXVec3TransformCoord(&point, &contact->point, &inverse);
    D3DXVec3TransformNormal(&normal, &contact->normal, &inverse);
    const D3DXVECTOR3 moved = point - body->m_LastDustPosition;
    SceneObj* owner = body->GetOwner();
    SceneNode* parent = owner != nullptr ? owner->GetNode() : nullptr;
    // Compares squared length, so 1.0 means one unit. An owner without a node gets no dust.
    if (D3DXVec3Dot(&moved, &moved) > 1.0f && parent != nullptr) {
        D3DXMATRIX at;
        D3DXMatrixIdentity(&at);
        MatrixSetRotationFromTo(&at, D3DXVECTOR3(0.0f, 1.0f, 0.0f), normal);
        at._41 = point.x;
        at._42 = point.y;
        at._43 = point.z;
        KaMatrix local;
        std::memcpy(&local, &at, sizeof(local));
        SceneNode* node = NewSceneNodeWithMatrix(parent, local);
        PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kDustBank, kDustEffect), node, 11,
                          KaVector{0.5f, 0.5f, 0.5f, 1.0f}, 0.0f);
        node->Release();
    }
    // Updated even when no dust appeared: steps of 0.9 units between accepted contacts never add
    // up to a puff.
    body->m_LastDustPosition = point;
}
