// Distant battlefield explosions: a generator that, at random real-time intervals, starts one of
// seven explosion effects at a random direction and distance in front of the game camera; each
// explosion then drifts along the camera's viewing direction in game-speed time.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kBattleFieldExplosionFirstEffect = 142;
inline constexpr int32_t kBattleFieldExplosionEffectCount = 7;
inline constexpr float kBattleFieldExplosionTimeScale = 1.5f;

class BattleFieldExplosionObj : public SceneObj {
public:
    BattleFieldExplosionObj();
    ~BattleFieldExplosionObj() override;

    void Main() override;

    void SetPaused(int32_t paused) { m_Paused = paused; }
    int32_t IsPaused() const { return m_Paused; }
    float GetTimeToNext() const { return m_TimeToNext; }

private:
    void Spawn();

    float m_TimeToNext;
    int32_t m_Paused = 0;
};

class ExplosionEffect : public PlixEffect {
public:
    ExplosionEffect(const PlixEffectData* data, const KaVector& cameraSpaceStart);

    void Main() override;

    const KaVector& GetCameraSpaceStart() const { return m_StartInCamera; }
    const KaVector& GetPosition() const { return m_Position; }
    const KaVector& GetVelocity() const { return m_Velocity; }

private:
    KaVector m_StartInCamera;
    KaVector m_Position{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_Velocity{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_FirstFrame = 1;
};

// The generator while it exists, or null.
BattleFieldExplosionObj* BattleFieldExplosion_Get();
void BattleFieldExplosionCreate();
void BattleFieldExplosionPause();
void BattleFieldExplosionContinue();
void BattleFieldExplosionDestroy();

inline void BattleFieldExplosion_Add() {
    BattleFieldExplosionCreate();
}
inline void BattleFieldExplosion_Pause() {
    BattleFieldExplosionPause();
}
inline void BattleFieldExplosion_Resume() {
    BattleFieldExplosionContinue();
}
inline void BattleFieldExplosion_Remove() {
    BattleFieldExplosionDestroy();
}
