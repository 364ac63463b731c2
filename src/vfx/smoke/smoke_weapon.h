// The weapon smoke puffs and their creation functions. Each puff ages by its life, grows, and
// hands the smoke manager one particle per frame; the four types differ in where they place it:
// freely in the world, on the mini-missile's curve, on the camera-space line to a trace
// missile's target, or in camera space under water.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "vfx/smoke/smoke.h"

// Life, age, remaining fraction and size of a puff.
struct SmokePuffLife {
    float life;
    float age;
    float remaining = 1.0f;
    float size;
    float growth;
    float sizeLimit;
    float baseAlpha;
    float rotation;

    // The aging rule; true once the puff is finished.
    bool Age(float delta);
    void Grow(float delta);
    float Alpha() const { return baseAlpha * remaining; }
};

class SmokeWeapon : public Smoke {
public:
    SmokeWeapon(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, float life, float startAge, float startSize,
                float growth, float velocityScale, float baseAlpha, float worldBlend, int32_t cameraSpace);
    void Update() override;
    void Emit() override;
    const SmokePuffLife& Life() const { return m_Life; }

private:
    SmokePuffLife m_Life;
    D3DXVECTOR3 m_Position;
    D3DXVECTOR3 m_WorldPosition;
    D3DXVECTOR3 m_Velocity;
    float m_VelocityScale;
    float m_WorldBlend;
    int32_t m_CameraSpace;
    D3DXMATRIX m_InverseView;
};

class SmokeWeaponMiniMissile : public Smoke {
public:
    SmokeWeaponMiniMissile(const D3DXVECTOR3& end, float t, int32_t player, int32_t launcher, float life,
                           float startAge, float startSize, float growth, float sizeLimit, float driftScale,
                           float baseAlpha, const D3DXVECTOR3& driftVelocity, const D3DXVECTOR3& bend,
                           float sideOffset);
    void Update() override;
    void Emit() override;
    const SmokePuffLife& Life() const { return m_Life; }

private:
    D3DXVECTOR3 m_End;
    float m_T;
    int32_t m_Player;
    D3DXVECTOR3 m_Start{0.0f, 0.0f, 0.0f};
    int32_t m_Launcher;
    SmokePuffLife m_Life;
    D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_DriftVelocity;
    D3DXVECTOR3 m_Bend;
    float m_DriftScale;
    D3DXVECTOR3 m_Drift{0.0f, 0.0f, 0.0f};
    float m_SideOffset;
};

class SmokeWeaponTraceMissile : public Smoke {
public:
    SmokeWeaponTraceMissile(int32_t target, float t, float life, float startAge, float startSize, float growth,
                            float sizeLimit, float baseAlpha);
    void Update() override;
    void Emit() override;
    const SmokePuffLife& Life() const { return m_Life; }

private:
    int32_t m_Target;
    float m_T;
    SmokePuffLife m_Life;
    D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
};

class SmokeWeaponUnderWater : public Smoke {
public:
    SmokeWeaponUnderWater(const D3DXVECTOR3& cameraPosition, float life, float startAge, float startSize,
                          float growth, float sizeLimit, const D3DXVECTOR3& extraVelocity, float speed,
                          float baseAlpha, const D3DXVECTOR3& baseVelocity);
    void Update() override;
    void Emit() override;
    const SmokePuffLife& Life() const { return m_Life; }

private:
    D3DXVECTOR3 m_CameraPosition;
    SmokePuffLife m_Life;
    D3DXVECTOR3 m_WorldPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_BaseVelocity;
    float m_Speed;
    D3DXVECTOR3 m_ExtraVelocity;
};

// Nothing is made without the smoke manager.
void SmokeMgr_AddWeaponSmoke(float x, float y, float z, float vx, float vy, float vz, float life, float startAge,
                             float startSize, float growth, float velocityScale, float baseAlpha, float worldBlend,
                             int32_t cameraSpace);
// The seventh float is accepted and ignored.
void SmokeMgr_AddMiniMissileSmoke(float ex, float ey, float ez, float t, int32_t player, int32_t launcher, float life,
                                  float startAge, float unused, float startSize, float growth, float sizeLimit,
                                  float driftScale, float baseAlpha, float dvx, float dvy, float dvz, float bx,
                                  float by, float bz, float sideOffset);
// The drift velocity and scale are accepted and ignored.
void SmokeMgr_AddTraceMissileSmoke(int32_t target, float t, float life, float startAge, float startSize,
                                   float growth, float sizeLimit, float dvx, float dvy, float dvz, float driftScale,
                                   float baseAlpha);
void SmokeMgr_AddUnderWaterSmoke(float x, float y, float z, float life, float startAge, float startSize,
                                 float growth, float sizeLimit, float evx, float evy, float evz, float speed,
                                 float baseAlpha, float bvx, float bvy, float bvz);
