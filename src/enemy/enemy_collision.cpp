/*
 * Ties a physics body to one body part of an enemy. AttachBodyPartCollision wraps the body,
 * connects its hits and hangs it on the part's model node. The hit path asks the enemy for its
 * form at each shot, while the entity and node are looked up once, when the collision is built.
 */
#include "enemy/enemy_collision.h"

#include "app/hit_signal.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "physics/rigid_body.h"
#include "scene/node/entity_node_binder.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

// A null enemy gives a null entity and node index 0.
EnemyCollision::EnemyCollision(Enemy* enemy, int32_t bodyPart, RigidBody* body, int32_t kinematic)
    : CollisionObj(body, kinematic),
      m_Enemy(enemy),
      m_BodyPart(bodyPart),
      m_Entity(enemy != nullptr ? enemy->GetEntity(bodyPart) : nullptr),
      m_NodeIndex(enemy != nullptr ? enemy->GetBodyPartNode(bodyPart) : 0) {}

void Enemy::OnShot(E_RAYCAST_TYPE type, const Contact& contact, void* shot) {
    if (m_Form != nullptr) m_Form->OnShot(type, contact, shot);
}

void AttachBodyPartCollision(Enemy* enemy, int32_t bodyPart, RigidBody* body, const float position[4],
                             const SceneNodeRotation& rotation) {
    if (enemy == nullptr || body == nullptr) return;
    body->GetLibraryBody()->setRestitution(0.7f);
    auto* collision = new EnemyCollision(enemy, bodyPart, body, 1);
    HitSignal::Connect(collision->GetHitListeners(), HitListener(enemy, &Enemy::OnShot));
    const KaVector at{position[0], position[1], position[2], position[3]};
    auto* binder = new EntityNodeBinder(enemy->GetEntity(bodyPart), enemy->GetBodyPartNode(bodyPart), at, rotation);
    binder->Attach(collision);
    // Attach comes first, so the binder already holds the collision when the creator's reference
    // is dropped.
    collision->Release();
    binder->Release();
}

Grabable* GetGrabableOwner(const RigidBody* body) {
    return body != nullptr ? body->GetOwner() : nullptr;
}
