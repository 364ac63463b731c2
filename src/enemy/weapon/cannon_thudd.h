// Cannon_Thudd: the twin-barrel gun of the B2C and Thudd forms. Feign fire is two-barrel volleys
// (B2C keys, muzzle axis +Z) drawn only when the shot lands far enough from the camera, each
// volley ending in a glow and, 10 frames later, a blast on the ground in front of the camera. The
// real shot hits both players with the per-stage power; attack kind 24 only plays the sound.
#pragma once

#include <cstdint>

#include "enemy/weapon/weapon_enemy_light_gun.h"

class PlixEffect;

inline constexpr int32_t kCannonThuddBarrelParts[2] = {194, 195};
inline constexpr int32_t kCannonThuddVolleyPart = 196;
inline constexpr int32_t kCannonThuddGroundBlastEffect = 254;
inline constexpr int32_t kCannonThuddGroundBlastSound = 0x10008;

class Cannon_Thudd : public WeaponEnemyLightGun {
public:
    Cannon_Thudd(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);
    ~Cannon_Thudd() override;

    void Main() override;
    void Attack(int32_t kind) override;

    void DisableVolleyBlast() { m_VolleyBlastEnabled = false; }
    void AttachEffect();
    void DetachEffect();
    void ReleaseBarrelEffect(int32_t barrel);

    PlixEffect* GetAttachedEffect() const { return m_AttachedEffect; }
    PlixEffect* GetBarrelFlash(int32_t barrel) const { return m_BarrelFlash[barrel & 1]; }
    bool IsBlastPending() const { return m_BlastPending; }
    // The blast point for a camera world matrix, depth k and side offset a (before the sweeps).
    static KaVector GroundBlastStart(const KaMatrix& cameraWorld, float depth);

private:
    void FireBarrel(int32_t barrel);
    void EndVolley();
    void GroundBlast();

    PlixEffect* m_BarrelFlash[2] = {nullptr, nullptr};
    PlixEffect* m_AttachedEffect = nullptr;
    float m_BlastTimer = 0.0f;
    float m_BlastDelay = 10.0f;
    bool m_BlastPending = false;
    bool m_VolleyBlastEnabled = true;
};
