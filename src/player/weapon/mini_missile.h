// MiniMissile: the projectile of the mini-missile gun. It waits for its launch delay, then flies in
// a fixed time along a cubic Bezier curve from the gun's launch node to its target point, lifted
// sideways by an amount that grows with the shot's length in the direction the volley's spread
// angle sets. It leaves a smoke trail, sweeps a sphere along each frame's step and on a hit, or
// when its time ends, sets off an explosion wave at the hit point or its target.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "player/weapon/kv2_bullet.h"

class EntityObj;

class MiniMissile final : public KV2Bullet {
public:
    static constexpr uint32_t kSweepMask = 0x11808000u;
    static constexpr uint32_t kNearIgnoredMask = 0x808000u;
    static constexpr int32_t kExplosionEffect = 155;
    static constexpr int32_t kExplosionKind = 1;

    MiniMissile(const D3DXVECTOR3& launch, const D3DXVECTOR3& direction, float distance, float delay,
                float spreadDegrees);
    ~MiniMissile() override;

    // A missile finished before it ever moved (a life of 0 or less) still explodes at its target.
    void Pre() override;
    void Main() override;

    void SetLaunchSlot(int32_t slot) { m_LaunchSlot = slot; }
    int32_t GetLaunchSlot() const { return m_LaunchSlot; }
    D3DXVECTOR3 GetTarget() const { return m_Start + m_Direction * m_ShotDistance; }
    float GetShotDistance() const { return m_ShotDistance; }
    float GetLaunchDelay() const { return m_Delay; }
    float GetLife() const { return m_Life; }
    const D3DXVECTOR3& GetLift() const { return m_Lift; }
    bool HasExploded() const { return m_Exploded; }
    EntityObj* GetModelEntity() const { return m_ModelEntity; }
    // The curve point at t (0..1) from the current start.
    D3DXVECTOR3 CurvePoint(float t) const;

private:
    void Retarget();
    void MovePath();
    void Orient();
    void EmitSmoke();
    void CollisionCheck();
    void Explode(const D3DXVECTOR3& at);
    float Progress(float elapsed) const;

    float m_ShotDistance;
    float m_Delay;
    D3DXVECTOR3 m_Lift{0.0f, 1.0f, 0.0f};
    [[maybe_unused]] float m_Spread;
    float m_Phase;
    float m_Ratio0;
    float m_Ratio1;
    float m_LiftOffset0;
    float m_LiftOffset1;
    bool m_Exploded = false;
    int32_t m_LaunchSlot = 2;
    EntityObj* m_ModelEntity = nullptr;
};
