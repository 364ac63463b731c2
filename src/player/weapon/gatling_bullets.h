// The gatling guns' bullets. The invisible ones do the damage; the visible ones are tracers (the
// world-space tracer damages too, the camera-space one only stops). World-space bullets keep their
// path in world coordinates; camera-space bullets keep it in the game camera's coordinates and
// take world copies every frame, so that they travel with a fast-moving camera. Each tests for
// hits after its move until its first hit.
#pragma once

#include <cstdint>
#include <memory>

#include "player/weapon/kv2_bullet.h"

class PlixEffect;
class WeaponEffectPlayer;

inline constexpr uint32_t kGatlingEnemyGroups = 0x01000000u;
inline constexpr uint32_t kGatlingShootableGroups = 0x13808000u;
inline constexpr uint32_t kGatlingAttackMarkGroups = 0x08000000u;
inline constexpr float kGatlingViewSpaceMaxDistance = 500.0f;
inline constexpr float kGatlingViewSpaceHitRadius = 0.2f;
// The render channel the gatling's effects draw on.
inline constexpr int32_t kGatlingEffectChannel = 11;

class GatlingBulletInvisible final : public KV2Bullet {
public:
    void Main() override;
    bool HasHit() const { return m_Hit != 0; }

private:
    int32_t m_Hit = 0;
};

class GatlingBulletVisible final : public KV2Bullet {
public:
    static constexpr float kTrailLength = 8.0f;
    static constexpr float kTrailStep = 0.06125f;

    GatlingBulletVisible();
    ~GatlingBulletVisible() override;

    void Pre() override;
    void Main() override;
    void LateMain() override;
    void Draw() override;
    void Post() override;
    bool HasHit() const { return m_Hit != 0; }
    float GetTrailWidth() const { return m_TrailWidth; }

private:
    void EmitSmokeTrail() const;

    std::unique_ptr<WeaponEffectPlayer> m_Effect;
    float m_TrailWidth;
    int32_t m_Hit = 0;
};

// The world copies of a camera-space bullet's path.
class GatlingViewSpaceBullet : public KV2Bullet {
public:
    GatlingViewSpaceBullet();
    bool HasHit() const { return m_Hit != 0; }
    const D3DXVECTOR3& GetWorldPosition() const { return m_WorldPosition; }
    const D3DXVECTOR3& GetWorldPreviousPosition() const { return m_WorldPrevious; }
    const D3DXVECTOR3& GetWorldDirection() const { return m_WorldDirection; }

protected:
    // Through the inverse of the game camera's view matrix; the node follows the world position.
    void UpdateWorldCopies();

    D3DXVECTOR3 m_WorldPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_WorldPrevious{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_WorldDirection{0.0f, 0.0f, 0.0f};
    int32_t m_Hit = 0;
};

class GatlingBulletInvisibleViewSpace final : public GatlingViewSpaceBullet {
public:
    void Main() override;
};

class GatlingBulletVisibleViewSpace final : public GatlingViewSpaceBullet {
public:
    GatlingBulletVisibleViewSpace();
    ~GatlingBulletVisibleViewSpace() override;
    void Main() override;
    PlixEffect* GetEffect() const { return m_Effect; }

private:
    PlixEffect* m_Effect = nullptr;
};
