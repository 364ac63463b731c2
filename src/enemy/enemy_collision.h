// EnemyCollision: the collision object of one enemy body part. Its hit listeners lead to the
// enemy's OnShot forwarder, so a hit ends in whatever form is current.
#pragma once

#include <cstdint>

#include "scene/collision_obj.h"
#include "scene/node/scene_node.h"

class Enemy;
class EntityObj;
class Grabable;
class RigidBody;

class EnemyCollision : public CollisionObj {
public:
    // Entity and node index are asked from the enemy's current form now.
    EnemyCollision(Enemy* enemy, int32_t bodyPart, RigidBody* body, int32_t kinematic);

    Enemy* GetEnemy() const { return m_Enemy; }
    int32_t GetBodyPart() const { return m_BodyPart; }
    EntityObj* GetEntity() const { return m_Entity; }
    int32_t GetNodeIndex() const { return m_NodeIndex; }

private:
    Enemy* m_Enemy;
    int32_t m_BodyPart;
    EntityObj* m_Entity;
    int32_t m_NodeIndex;
};

// Restitution 0.7, a kinematic EnemyCollision whose hits go to Enemy::OnShot, on a binder node at
// the body part's model node with the given offset. The binder keeps the collision object, which
// keeps the body; the caller's own reference of the body stays the caller's.
void AttachBodyPartCollision(Enemy* enemy, int32_t bodyPart, RigidBody* body, const float position[4],
                             const SceneNodeRotation& rotation);
// The object that owns the body; null for a null body.
Grabable* GetGrabableOwner(const RigidBody* body);
