// The three variants of the effect object: one that fades out after a delay, an emitter that
// lingers after it stops (and after its owner's node went away), and one that glides its node from
// a start to an end position.
#pragma once

#include <cstdint>

#include "vfx/effect/plix_effect.h"

class PlixEffectWithFade : public PlixEffect {
public:
    // Fades over total - delay frames once delay real-time frames have passed.
    PlixEffectWithFade(int32_t tag, const PlixEffectData* data, float totalTime, float delay);

    void Main() override;
    // Also remembers the colour as the one whose alpha fades.
    void SetColor(int32_t nodeSelector, uint32_t argb);

    bool IsFading() const { return m_Fading != 0; }
    uint32_t GetFadeColor() const { return m_Color; }

private:
    float m_Delay;
    float m_FadeElapsed = 0.0f;
    float m_FadeTime;
    uint32_t m_Color = 0;
    int32_t m_Fading = 0;
};

enum PlixEmitterState : int32_t {
    PLIX_EMITTER_IDLE = 0,
    PLIX_EMITTER_EMITTING = 1,
    PLIX_EMITTER_STOPPING = 2,
    PLIX_EMITTER_LINGERING = 3,
};

class PlixEmitter : public PlixEffect {
public:
    PlixEmitter(int32_t tag, const PlixEffectData* data, float lingerTime);

    void Main() override;
    // Taken off its node while emitting or stopping with a linger time, the emitter moves to a new
    // node under the scene root at the old node's place and dies out there.
    void SetNode(SceneNode* node) override;
    void Start() override;
    // Stops making and emitting; the trees stay for the linger time.
    void Stop() override;
    bool IsFinished() override;

    int32_t GetState() const { return m_State; }
    float GetLingerRemaining() const { return m_LingerRemaining; }

private:
    void CountDownLinger(bool alwaysRemove);

    int32_t m_State = PLIX_EMITTER_IDLE;
    float m_LingerTime;
    float m_LingerRemaining = 0.0f;
};

class PlixFollow : public PlixEffect {
public:
    PlixFollow(int32_t tag, const PlixEffectData* data);

    void Main() override;
    void SetStartPosition(const KaVector& position);
    void SetEndPosition(const KaVector& position);
    void SetFollowTime(float frames);

private:
    float m_End[3] = {0.0f, 0.0f, 0.0f};
    float m_Start[3] = {0.0f, 0.0f, 0.0f};
    float m_FollowTime = 0.0f;
    float m_FollowElapsed = 0.0f;
};
