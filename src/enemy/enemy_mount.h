// What the enemy hangs on its body parts: effects with the blast lights of the common explosion
// effects, lights and models.
#pragma once

#include <cstdint>

class PlixEffect;

// Bullet modes of a mounted effect.
inline constexpr int32_t kMountEffectPlain = 0;
inline constexpr int32_t kMountEffectBullet = 1;

struct EffectBlastLightEntry {
    int32_t index;
    uint32_t rgb;
    float falloffStart;
    float falloffEnd;
};

// The common-bank (bank 2) effects that light up their surroundings.
inline constexpr EffectBlastLightEntry kEffectBlastLights[] = {
    {253, 0xFFFFBF, 2.0f, 5.0f}, {254, 0xFFFFBF, 3.0f, 7.5f}, {344, 0xFFFFBF, 1.0f, 2.5f},
    {345, 0xFFFFBF, 1.0f, 2.5f}, {346, 0xFFFFBF, 0.5f, 1.5f}, {347, 0xFFFFBF, 1.0f, 2.5f},
    {233, 0xFFFFBF, 2.0f, 4.0f}, {357, 0x8080FF, 2.0f, 6.0f},
};
inline constexpr float kEffectBlastLightLife = 40.0f;

// A type-1 blast light of the table's colour with its falloff scaled, for the table's effects of
// bank 2; nothing for any other effect.
void SetEffectBlastLight(PlixEffect* effect, int32_t bank, int32_t index, float scale);
