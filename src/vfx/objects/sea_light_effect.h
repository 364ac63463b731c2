// SeaLightEffect: the one light effect a stage script switches on for sea scenes. It keeps a fixed
// distance in front of the game camera and a fixed height above it; the player can hide it for a
// while.
#pragma once

#include <cstdint>

#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kSeaLightCommonEffect = 20;

class SeaLightEffect : public PlixEffect {
public:
    // Reads SEA_LIGHT_EFFECT_DISTANCE_TO_CAMERA and SEA_LIGHT_EFFECT_HEIGHT once.
    SeaLightEffect();

    void Main() override;
    // Invisible for that many real-time frames.
    void HideFor(float frames);
    void Set(float distance, float height) { m_Distance = distance, m_Height = height; }

    float GetDistance() const { return m_Distance; }
    float GetHeight() const { return m_Height; }
    float GetHideTimer() const { return m_HideTimer; }

private:
    float m_Distance;
    float m_Height;
    float m_HideTimer = 0.0f;
};

// The sea light while it exists (one at most), or null.
SeaLightEffect* SeaLight_Get();
// Nothing while a sea light exists or without a scene.
void SeaLight_Create();
// Marks its node dead and forgets it; nothing without one.
void SeaLight_Destroy();
void SeaLight_Set(float distance, float height);
void SeaLight_HideFor(float frames);
// The player's damage shake in the sea-light scene hides the light for the shake's frames.
inline void SeaLight_Shake(float frames) { SeaLight_HideFor(frames); }
