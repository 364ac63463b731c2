// The gatling guns a player holds for a limited time. GatlingGun (kind 0) draws and puts itself
// away with motions, sways while idle and jitters while firing, and fires world-space bullets
// (camera-space ones in the fourth stage's mode). GatlingGunViewSpace (kind 8) has no motions and
// fires camera-space bullets, two bursts a frame.
#pragma once

#include <cstdint>

#include "player/weapon/gatling_weapon.h"

// The idle sway: cycles of 31 updates that push the view offset along a direction and back to
// rest speed; the next cycle draws a new direction or reverses the last, by turns.
class GatlingIdleSway {
public:
    static constexpr float kStep = 0.00003f;
    GatlingIdleSway();
    void Update(D3DXVECTOR4* offset);

private:
    void DrawDirection();

    int32_t m_Update = 0;
    int32_t m_Changes = 0;
    float m_Direction[2] = {0.0f, 0.0f};
    float m_Velocity[2] = {0.0f, 0.0f};
};

// Random steps of the view offset within 0.005 of its rest value while firing.
class GatlingFireJitter {
public:
    static constexpr float kMaxStep = 0.002f;
    static constexpr float kRange = 0.005f;
    void Update(D3DXVECTOR4* offset, const D3DXVECTOR4& rest) const;
};

class GatlingGun final : public GatlingWeapon {
public:
    static constexpr float kMotionDelay = 2.5f;
    static constexpr int32_t kStageModeStage = 3;

    explicit GatlingGun(int32_t player);
    ~GatlingGun() override;

    void Main() override;
    void UpdateEquipped() override;
    void RequestFinish() override;
    void AdjustAimDirection(D3DXVECTOR4* direction) override { direction->y += 0.12f; }
    void AddKillCount() override { CountKill(); }
    int32_t GetCounterValue() const override { return GetKillCount(); }

    void CountKill() { ++m_KillCount; }
    int32_t GetKillCount() const { return m_KillCount; }
    bool IsStageMode() const { return m_StageMode != 0; }
    float GetDrawDelay() const { return m_DrawDelay; }
    float GetPutAwayDelay() const { return m_PutAwayDelay; }
    bool HasIdleSway() const { return m_Sway != nullptr; }

private:
    void PlaySpinSound(int32_t cue) override;
    void PlayWarningSound() override;
    void OnTriggerHeld() override;
    void OnTriggerReleased() override;
    void PlayMotionOnModels(int32_t motion, float delay);
    ShotStyle Style() const;

    int32_t m_KillCount = 0;
    float m_DrawDelay = kMotionDelay;
    float m_PutAwayDelay = 0.0f;
    int32_t m_SpinPort;
    int32_t m_WarningPort;
    std::unique_ptr<GatlingIdleSway> m_Sway;
    GatlingFireJitter m_Jitter;
    int32_t m_StageMode = 0;
};

class GatlingGunViewSpace final : public GatlingWeapon {
public:
    explicit GatlingGunViewSpace(int32_t player);
    void UpdateEquipped() override;

private:
    void PlaySpinSound(int32_t cue) override;
    void PlayWarningSound() override;
};
