// FlyDustEffect: a cloud of dust kept a tuned distance in front of the game camera (or at a fixed
// world point), so that the player seems to fly through it. One at most, switched on and off by
// the stage script.
#pragma once

#include <cstdint>

#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kFlyDustCommonEffect = 84;
inline constexpr int32_t kFlyDustLayer = 11;

class FlyDustEffect : public PlixEffect {
public:
    FlyDustEffect();
    ~FlyDustEffect() override;

    // Places the effect, ignoring its node, then advances it.
    void PreDraw() override;
    void EnableFixPos(float x, float y, float z);

    bool IsFixed() const { return m_Fixed != 0; }
    // Where the last PreDraw placed it.
    KaVector GetPlacedPosition() const;

private:
    int32_t m_Fixed = 0;
    float m_FixedPosition[3] = {0.0f, 0.0f, 0.0f};
};

FlyDustEffect* FlyDustEffect_Get();
void FlyDustEffect_Create();
void FlyDustEffect_Destroy();
void FlyDustEffect_EnableFixPos(float x, float y, float z);
void FlyDustEffect_SetEnableDraw(int32_t flag);

inline void FlyDustEffect_Add() {
    FlyDustEffect_Create();
}
inline void FlyDustEffect_Remove() {
    FlyDustEffect_Destroy();
}
inline void FlyDustEffect_SetFixPos(float x, float y, float z) {
    FlyDustEffect_EnableFixPos(x, y, z);
}
inline void FlyDustEffect_SetDraw(int32_t flag) {
    FlyDustEffect_SetEnableDraw(flag);
}
