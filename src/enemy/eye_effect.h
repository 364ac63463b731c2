// EyeEffect: the eye-trail effect of robot models. When its node moves faster than a speed
// threshold the trail is advanced a few extra steps in the frame, so that its tail dies out
// quickly.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kEyeEffectDefaultExtraSteps = 3;

class EyeEffect : public PlixEffect {
public:
    // Three extra steps; the threshold from ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED.
    EyeEffect(int32_t tag, const PlixEffectData* data);
    // speedThreshold in km/h.
    EyeEffect(int32_t tag, const PlixEffectData* data, int32_t extraSteps, float speedThreshold);
    ~EyeEffect() override;

    void PreDraw() override;

    int32_t GetExtraSteps() const { return m_ExtraSteps; }
    float GetSpeedThreshold() const { return m_SpeedThreshold; }
    const KaMatrix& GetPreviousWorldMatrix() const { return m_PreviousWorld; }
    // The threshold as world units per 60 Hz frame.
    static float ThresholdPerFrame(float kilometresPerHour);

private:
    int32_t m_ExtraSteps;
    KaMatrix m_PreviousWorld;
    float m_SpeedThreshold;
};
