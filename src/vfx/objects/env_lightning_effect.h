// EnvLightningEffect: three lightning effects held at one fixed far point of the stage. Every
// create adds another set; it lives until the scene is rebuilt.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"

class PlixEffect;

inline constexpr int32_t kEnvLightningEffectCount = 3;
inline constexpr int32_t kEnvLightningEffects[kEnvLightningEffectCount] = {228, 185, 180};
inline constexpr float kEnvLightningPoint[3] = {2160.0f, -30.0f, 392.0f};

class EnvLightningEffect : public SceneObj {
public:
    EnvLightningEffect();
    ~EnvLightningEffect() override;

    void Main() override;

    PlixEffect* GetEffect(int32_t i) const { return m_Effects[i]; }

private:
    PlixEffect* m_Effects[kEnvLightningEffectCount] = {};
};

void EnvLightningEffect_Create();
inline void EnvLightningEffect_Add() {
    EnvLightningEffect_Create();
}
