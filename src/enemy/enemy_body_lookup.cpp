/*
 * Goes from the body to its owner; the dynamic cast turns owners other than an EnemyCollision into
 * null.
 */
#include "enemy/enemy_body_lookup.h"

#include "enemy/enemy_collision.h"
#include "physics/rigid_body.h"

Enemy* Enemy_FromBody(const RigidBody* body) {
    auto* collision = dynamic_cast<EnemyCollision*>(GetGrabableOwner(body));
    return collision != nullptr ? collision->GetEnemy() : nullptr;
}

bool Enemy_CountsForHits(const Enemy* enemy) { return enemy != nullptr; }
