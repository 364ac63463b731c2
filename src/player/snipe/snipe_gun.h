// SnipeGun (weapon kind 5): the single-shot rifle of the scripted sniping scenes. It has no visible
// model: the player sees an aiming line and the reload on the aim reticle. Once reloaded, a shot
// fires one fast SnipeBullet from the game camera's eye along the aim; the bullet hits only the
// enemies on the snipe camera's target list. A hit the player scores grants a short damage
// immunity. Both players' guns share the SnipeGunCore.
#pragma once

#include <cstdint>

#include "player/weapon/kv2_weapon.h"

class ShootLineEffect;

class SnipeGun final : public KV2Weapon {
public:
    static constexpr int32_t kKind = 5;
    static constexpr float kReloadFrames = 61.0f;
    static constexpr int32_t kShotSound = 0x70024;
    static constexpr int32_t kShotSoundCount = 4;
    static constexpr int32_t kReticleLinePart = 5;

    explicit SnipeGun(int32_t player);
    ~SnipeGun() override;

    void Main() override;
    void UpdateEquipped() override;
    // A kill by this player's shot.
    void AddKillCount() override { GrantShotImmunity(); }
    void StartHitShake() override;
    void ResetReload() override;

    void GrantShotImmunity();
    // Listed on the snipe camera's targets; false without the core.
    bool IsSnipeTarget(int32_t enemyId) const;

    bool IsReady() const { return m_Ready; }
    float GetReloadTimer() const { return m_ReloadTimer; }
    float GetReloadLength() const { return m_ReloadLength; }
    float GetRecoilTimer() const { return m_RecoilTimer; }
    float GetImmunityTimer() const { return m_ImmunityTimer; }
    int32_t GetLastShotSound() const { return m_LastShotSound; }
    ShootLineEffect* GetAimingLine() const { return m_AimingLine; }

private:
    void Fire();

    float m_ReloadTimer = 0.0f;
    float m_ReloadLength = 0.0f;
    bool m_Ready = true;
    float m_ImmunityTimer = 0.0f;
    int32_t m_LastShotSound = -1;
    ShootLineEffect* m_AimingLine = nullptr;
};
