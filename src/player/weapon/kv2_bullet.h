// KV2Bullet: a projectile of a player's special weapon. It flies from its start along a direction
// with an initial speed and a constant acceleration, for at most a life time and at most a maximum
// distance from the start; the concrete bullets add their hit tests and hand a ShotHitInfo to the
// hit listeners of what they hit. The bullet lives on a scene node of its own, which owns it.
#pragma once

#include <cstdint>

#include "physics/contact.h"
#include "platform/d3d9/d3dx_math.h"
#include "player/shot_hit_info.h"
#include "scene/node/scene_obj.h"

class KV2Bullet : public SceneObj {
public:
    static constexpr float kDefaultMaxDistance = 80.0f;

    KV2Bullet();

    // Marks the node dead once the bullet is finished.
    void Pre() override;
    // Move, AfterMove, the node to the position, then the game-speed clock.
    void Main() override;
    void LateMain() override {}
    void Draw() override {}
    void Post() override {}

    virtual void Move();
    virtual void AfterMove() {}

    // Past the maximum distance, finished flag set, or elapsed >= life.
    bool IsFinished() const;

    const D3DXVECTOR3& GetPosition() const { return m_Position; }
    const D3DXVECTOR3& GetPreviousPosition() const { return m_PreviousPosition; }
    const D3DXVECTOR3& GetStart() const { return m_Start; }
    const D3DXVECTOR3& GetDirection() const { return m_Direction; }
    float GetDamage() const { return m_Damage; }
    float GetDistance() const { return m_Distance; }
    float GetElapsed() const { return m_Elapsed; }
    int32_t GetOwnerPlayer() const { return m_OwnerPlayer; }

    // Start and position together.
    void SetStart(const D3DXVECTOR3& start);
    void SetPosition(const D3DXVECTOR3& position) { m_Position = position; }
    void SetPreviousPosition(const D3DXVECTOR3& position) { m_PreviousPosition = position; }
    void SetDirection(const D3DXVECTOR3& direction) { m_Direction = direction; }
    void SetSpeed(float speed) { m_Speed = speed; }
    void SetAcceleration(float acceleration) { m_Acceleration = acceleration; }
    void SetLifeFrames(float frames) { m_Life = frames; }
    void SetDamage(float damage) { m_Damage = damage; }
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    void SetOwnerPlayer(int32_t player) { m_OwnerPlayer = player; }
    void SetFinished(int32_t finished) { m_Finished = finished; }

protected:
    // The hit body's owner gets {movement, owner player, damage, mode} through its hit listeners
    // and the bullet finishes; a body without an owning collision object gets nothing and the
    // bullet flies on. True when delivered.
    bool DeliverHit(const Contact& contact, const D3DXVECTOR3& movement, ShotSource source,
                    int32_t mode = kShotModeOrdinary);

    D3DXVECTOR3 m_Start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PreviousPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Direction{0.0f, 0.0f, 0.0f};
    float m_Elapsed = 0.0f;
    float m_Life = 0.0f;
    float m_Speed = 0.0f;
    float m_Acceleration = 0.0f;
    float m_Damage = 0.0f;
    float m_MaxDistance = kDefaultMaxDistance;
    float m_Distance = 0.0f;
    int32_t m_Finished = 0;
    int16_t m_Orientation[3] = {0, 0, 0};
    int32_t m_OwnerPlayer = 0;
};

class CollisionObj;

// The collision object that owns the hit body; null when the body has none.
CollisionObj* KV2Bullet_HitOwner(const Contact& contact);

// What a launcher gives a new bullet.
struct BulletLaunch {
    D3DXMATRIX orientation;  // the node's first local matrix
    D3DXVECTOR3 start;
    D3DXVECTOR3 direction;
    float life;
    float speed;
    float acceleration;
    float damage;
    int32_t owner;
};

// Puts the bullet on a new node under the scene root and hands it over to that node; the caller's
// reference is dropped, so the result is only for reading in the same frame. Null for null and
// without a scene (the bullet is then dropped).
KV2Bullet* KV2Bullet_Launch(KV2Bullet* bullet, const BulletLaunch& launch);
