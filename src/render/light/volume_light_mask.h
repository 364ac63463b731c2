// VolumeLightMask: fades the full-screen volume-light mask picture (2D animation slot 627) in
// and out on script request, never above VOLUME_LIGHT_MASK_MAX_ALPHA. One at most.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"

inline constexpr int32_t kVolumeLightMaskSlot = 627;
inline constexpr uint32_t kVolumeLightMaskSlotFlags = 0x20000;

enum VolumeLightMaskState : int32_t {
    VOLUME_LIGHT_MASK_FADING_IN = 0,
    VOLUME_LIGHT_MASK_FADING_OUT = 1,
    VOLUME_LIGHT_MASK_IDLE = 2,
};

class VolumeLightMask : public SceneObj {
public:
    VolumeLightMask();
    ~VolumeLightMask() override;

    void Main() override;
    // Ignored unless idle.
    void StartFade(int32_t state, float duration);

    int32_t GetState() const { return m_State; }
    float GetElapsed() const { return m_Elapsed; }
    float GetDuration() const { return m_Duration; }

private:
    int32_t m_State = VOLUME_LIGHT_MASK_IDLE;
    float m_Elapsed = 0.0f;
    float m_Duration = 0.0f;
};

// The alpha of a fade `elapsed` frames into `duration`, within 0 to `maximum`; a fade of no
// length gives its end alpha at once.
float VolumeLightMask_FadeAlpha(int32_t state, float elapsed, float duration, float maximum);

VolumeLightMask* VolumeLightMask_Get();
void VolumeLightMask_Create();
void VolumeLightMask_Remove();
void VolumeLightMask_FadeIn(float duration);
void VolumeLightMask_FadeOut(float duration);
inline void VolumeLightMask_Destroy() {
    VolumeLightMask_Remove();
}

inline void VolumeLightMask_Add() {
    VolumeLightMask_Create();
}
inline void VolumeLightMask_StartFadeIn(float frames) {
    VolumeLightMask_FadeIn(frames);
}
inline void VolumeLightMask_StartFadeOut(float frames) {
    VolumeLightMask_FadeOut(frames);
}
