/*
 * Turns explosion pushes into velocity changes of a Bullet body. In a frame, Pre removes spent
 * pushes, Main applies the remaining one and LateMain records the position. AddPush accepts a push
 * only into an empty list, so at most one is pending at a time.
 */
#include "vfx/objects/fragment.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "app/frame_timer.h"
#include "game/game_mgr_services.h"
#include "physics/rigid_body.h"
#include "player/enemy_hit_services.h"
#include "scene/collision_obj.h"
#include "scene/node/scene_node.h"
#include "vfx/objects/fragment_mgr.h"

Fragment::Fragment(KaObject3D* model, int32_t ownsModel) : EntityObj(model, ownsModel, "") {}

void Fragment::Pre() {
    FragmentMgr_Register(this);
    // A push at exactly 0 stays one more frame.
    m_Pushes.remove_if([](const FragmentPush& push) { return push.energy < 0.0f; });
}

void Fragment::Main() {
    ApplyPushes();
    EntityObj::Main();
}

void Fragment::LateMain() {
    if (SceneNode* node = GetNode()) {
        const KaMatrix& world = node->GetWorldMatrix();
        m_LastPosition = D3DXVECTOR3(world.m[12], world.m[13], world.m[14]);
    }
}

btRigidBody* Fragment::FindMovableBody() const {
    SceneNode* node = GetNode();
    SceneNode* parent = node != nullptr ? node->GetParent() : nullptr;
    // The cast gives null when the parent node carries another kind of object, and the fragment is
    // then not moved.
    auto* collision = parent != nullptr ? dynamic_cast<CollisionObj*>(parent->GetObject()) : nullptr;
    RigidBody* body = collision != nullptr ? collision->GetBody() : nullptr;
    btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr;
    // A static or kinematic body would take an infinite mass.
    return library != nullptr && library->getInvMass() != 0.0f ? library : nullptr;
}

void Fragment::ApplyPushes() {
    for (FragmentPush& push : m_Pushes) {
        // The energy before this frame's loss does the pushing. With energy 10, loss 3 and a delta
        // of 1 the frames push with 10, 7, 4 and 1; the energy is then -2 and the next Pre drops
        // the push.
        const float e = push.energy;
        const double dt = FrameTimer_GetDeltaGS();
        push.energy = static_cast<float>(static_cast<double>(e) - dt * static_cast<double>(push.loss));
        btRigidBody* body = FindMovableBody();
        // The energy has already been reduced, so a push expires even when there is no body to
        // move.
        if (body == nullptr) continue;
        const float inverseMass = body->getInvMass();
        // Inverse mass 0 was ruled out by FindMovableBody, so the division is defined.
        const float mass = 1.0f / inverseMass;
        const float g = GmMgr_GetGameSpeed();
        const btVector3 impulse(push.direction.x * e * mass * g, push.direction.y * e * mass * g,
                                push.direction.z * e * mass * g);
        // Per axis, so the velocity change is direction x energy x game speed whatever the mass.
        body->setLinearVelocity(body->getLinearVelocity() + impulse * body->getLinearFactor() * inverseMass);
    }
}

int32_t Fragment::AddPush(const D3DXVECTOR3& direction, int32_t kind, float energy, float serial) {
    // A spent push still blocks new ones until Pre has removed it.
    if (!m_Pushes.empty()) return 0;
    FragmentPush push;
    push.direction = direction;
    push.energy = energy;
    // Looked up once, so the rate stays the same for the life of the push.
    push.loss = ExplosionWave_GetEnergyLoss(kind);
    push.kind = kind;
    push.serial = static_cast<int32_t>(serial);
    m_Pushes.push_back(push);
    return 1;
}
