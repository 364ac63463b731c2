// JumpBullet: the short-lived effect an enemy attack throws off a hit. It does no hit test: it
// plays effect 165 of the common bank on an effect player lent by the pool, placed by an
// orientation built from the attack's vectors, drifts a short way and ends after two frames of
// game time. Without a lent player it shows and moves nothing but lives as long.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "player/enemy_hit_services.h"
#include "player/weapon/kv2_bullet.h"
#include "vfx/effect/effect_unit_pool.h"

class PlixomenForester;

class JumpBullet final : public KV2Bullet {
public:
    static constexpr int32_t kEffect = 165;
    static constexpr float kLifeFrames = 2.0f;
    static constexpr float kSpeed = 2.5f;
    static constexpr int32_t kChannel = 11;

    // The first value is the spawn record's player, which the bullet does not use.
    JumpBullet(int32_t unused, const D3DXMATRIX& orientation, const D3DXVECTOR4& position,
               const D3DXVECTOR4& direction);
    ~JumpBullet() override;

    void Pre() override;
    void Main() override;
    void Draw() override;
    void Post() override;

    bool HasEffect() const { return m_Forester != nullptr; }
    PlixomenForester* GetForester() const { return m_Forester; }
    const D3DXMATRIX& GetOrientation() const { return m_Orientation; }
    const D3DXVECTOR4& GetEffectPosition() const { return m_EffectPosition; }
    const D3DXVECTOR4& GetEffectDirection() const { return m_EffectDirection; }

private:
    D3DXMATRIX m_Orientation;
    D3DXVECTOR4 m_EffectPosition;
    D3DXVECTOR4 m_EffectDirection;
    EffectUnitHandle m_Unit;
    PlixomenForester* m_Forester = nullptr;
};

// The orientation of a jump bullet for the record and the viewing direction: its third row faces
// away from the viewer.
D3DXMATRIX JumpBullet_Orientation(const JumpBulletSpawn& record, const D3DXVECTOR3& view);
// The bullet of the record on a new node under the scene root; nothing without a scene.
void JumpBullet_Create(const JumpBulletSpawn& record);
