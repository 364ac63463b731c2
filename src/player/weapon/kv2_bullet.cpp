/*
 * Gives the weapon bullets their common flight, end and hit reporting. KV2Bullet_Launch attaches a
 * bullet to a new node and sets its values; after that Pre retires a finished bullet, and Main
 * computes the position from the elapsed time, runs AfterMove and moves the node. DeliverHit
 * reports a contact to the struck object and marks the bullet finished, which the next Pre acts
 * on.
 */
#include "player/weapon/kv2_bullet.h"

#include <cmath>

#include "app/frame_timer.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "player/weapon/weapon_matrix.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"

KV2Bullet::KV2Bullet() : SceneObj("") {}

void KV2Bullet::SetStart(const D3DXVECTOR3& start) {
    m_Start = start;
    m_Position = start;
}

bool KV2Bullet::IsFinished() const {
    const D3DXVECTOR3 travelled = m_Position - m_Start;
    const float distance =
        std::sqrt(travelled.x * travelled.x + travelled.y * travelled.y + travelled.z * travelled.z);
    return distance > m_MaxDistance || m_Finished != 0 || m_Elapsed >= m_Life;
}

void KV2Bullet::Pre() {
    if (IsFinished() && GetNode() != nullptr) GetNode()->SetDead();
}

void KV2Bullet::Main() {
    Move();
    AfterMove();
    if (SceneNode* node = GetNode()) {
        node->SetPosition(KaVector{m_Position.x, m_Position.y, m_Position.z, 1.0f});
        node->UpdateWorldMatrix();
    }
    // Time is added after the move, so the first Main leaves the bullet at its start.
    m_Elapsed += FrameTimer_GetDeltaGS();
}

void KV2Bullet::Move() {
    m_PreviousPosition = m_Position;
    const float t = m_Elapsed;
    // The distance is computed afresh from the launch values, not summed step by step, so rounding
    // does not build up: acceleration 2, speed 10 and t = 3 give 9 + 30 = 39. It equals the length
    // travelled only for a unit direction.
    m_Distance = m_Acceleration * 0.5f * t * t + m_Speed * t;
    m_Position = m_Start + m_Direction * m_Distance;
}

CollisionObj* KV2Bullet_HitOwner(const Contact& contact) {
    RigidBody* body = contact.secondBody;
    return body != nullptr ? dynamic_cast<CollisionObj*>(body->GetOwner()) : nullptr;
}

bool KV2Bullet::DeliverHit(const Contact& contact, const D3DXVECTOR3& movement, ShotSource source,
                           int32_t mode) {
    CollisionObj* owner = KV2Bullet_HitOwner(contact);
    if (owner == nullptr) return false;
    // Set only once an owner is found, so a contact without one does not end the bullet here. The
    // info below is a local, valid only during the delegates' call.
    m_Finished = 1;
    ShotHitInfo info;
    info.source = source;
    info.direction[0] = movement.x;
    info.direction[1] = movement.y;
    info.direction[2] = movement.z;
    info.player = m_OwnerPlayer;
    info.damage = m_Damage;
    info.mode = mode;
    owner->CallHitDelegates(RAYCAST_TYPE_PLAYER, contact, &info);
    return true;
}

KV2Bullet* KV2Bullet_Launch(KV2Bullet* bullet, const BulletLaunch& launch) {
    if (bullet == nullptr) return nullptr;
    SceneNode* root = SceneMgr_GetRootNode();
    // Without a scene nothing would hold the node: the bullet is dropped at once.
    if (root == nullptr) {
        bullet->Release();
        return nullptr;
    }
    SceneNode* node = NewSceneNodeWithMatrix(root, WeaponToKa(launch.orientation));
    node->Attach(bullet);
    bullet->SetStart(launch.start);
    bullet->SetDirection(launch.direction);
    bullet->SetLifeFrames(launch.life);
    bullet->SetSpeed(launch.speed);
    bullet->SetAcceleration(launch.acceleration);
    bullet->SetDamage(launch.damage);
    bullet->SetOwnerPlayer(launch.owner);
    // The node holds the bullet from here on; the returned pointer carries no reference of its
    // own.
    bullet->Release();
    node->Release();
    return bullet;
}
