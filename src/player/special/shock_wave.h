// ShockWave: the players' special attack of wave kind 2. An explosion wave centred just below the
// game camera that follows it and reaches its radius in one second of real time, shown by a ring
// effect standing upright towards the camera. While it runs it slows the game down (where the
// stage allows and the speed switch is on), blurs the screen radially and keeps both players
// from being damaged; it comments on its hits and on broken attack marks by voice. At most one
// exists, behind a process-wide pointer.
#pragma once

#include <cstdint>

#include "player/special/explosion_wave.h"

class ShockWave : public ExplosionWave {
public:
    ShockWave(int32_t source, int32_t kind, float damage, float maxRadius, float growth);
    // Ends what the wave changed when it did not end itself, then the ring, the immunity, the
    // fragments' shock-wave bookkeeping and the miss subtitle.
    ~ShockWave() override;

    void Main() override;
    void Post() override;

    // One object hit; the third plays the hit voice.
    void NotifyHit();
    // An attack mark broke; the first time with the announcements on queues its subtitle.
    void SetAvailable(int32_t value);
    bool IsRunning() const { return m_Life >= 1.0f; }

    int32_t GetHitCount() const { return m_HitCount; }
    int32_t GetMarkBroken() const { return m_MarkBroken; }
    float GetLife() const { return m_Life; }
    float GetGameSpeed() const { return m_GameSpeed; }
    float GetRingSpeed() const { return m_RingSpeed; }
    float GetDisplayRadius() const { return m_DisplayRadius; }
    PlixEffect* GetRing() const { return m_Ring; }

private:
    // Game speed back, motions and blur off; once.
    void End();

    PlixEffect* m_Ring = nullptr;
    float m_DisplayRadius = 0.0f;
    float m_DisplayMax;
    float m_DisplayGrowth;
    float m_GameSpeed;
    float m_RingSpeed = 1.0f;
    float m_BlurX;
    float m_BlurY;
    float m_BlurDistance;
    float m_BlurStrength;
    float m_Life = 60.0f;
    int32_t m_HitCount = 0;
    int32_t m_MarkBroken = 0;
    bool m_Ended = false;
};

// The current shock wave, null for none.
ShockWave* ShockWave_Get();
bool ShockWave_Exists();
// Each does nothing (false) without a shock wave.
void ShockWave_NotifyHit();
void ShockWave_SetAvailable(int32_t value);
bool ShockWave_IsRunning();
// The switch that lets the shock wave change the game speed (the flag's low byte); on at start.
void ShockWave_SetAffectTimeSpeed(int32_t flag);
bool ShockWave_GetAffectTimeSpeed();
// The stage and scene let the shock wave change the game speed and the switch is on.
bool ShockWave_MayChangeGameSpeed();

// The stage script's names.
inline bool Weapon_InShockWave() { return ShockWave_IsRunning(); }
inline void Weapon_SetShockWaveAffectTimeSpeed(bool flag) { ShockWave_SetAffectTimeSpeed(flag ? 1 : 0); }

// Test only: no shock wave pointer and the speed switch on.
void ShockWave_ResetForTest();
