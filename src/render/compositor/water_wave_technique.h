// Water wave (technique type 4): up to three ripples centred on world points, projected with the
// game camera every frame, growing in real time (frozen while paused) and drawn over the input
// image by one pass into channel 25.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

struct WaterWaveRipple {
    float phase = 0.0f;
    float screenX = 0.0f, screenY = 0.0f;
    float startSpeed = 0.03f;
    float speed = 0.03f;
    float acceleration = 0.009f;
    float endPhase = 0.45f;
    float paramB = 0.02f;
    float paramA = 1.0f;
    float depth = 1.0f;
    int32_t free = 1;
    float worldX = 0.0f, worldY = 0.0f, worldZ = 0.0f;
};
static_assert(sizeof(WaterWaveRipple) == 56);
static_assert(offsetof(WaterWaveRipple, free) == 40);

inline constexpr int32_t kWaterWaveSlots = 3;
inline constexpr int32_t kWaterWaveDataConstants = 7 * kWaterWaveSlots;

class WaterWavePass : public CompositionPass {
public:
    explicit WaterWavePass(CompositionTechnique* technique);
    ~WaterWavePass() override;
    // Advances and projects the busy ripples (unless paused), then the constant upload.
    void UpdateConstants() override;

    // The first free slot takes the ripple: its index, or -1 when all are busy.
    int32_t Add(float x, float y, float z, float endPhase, float startSpeed, float acceleration, float paramA,
                float paramB);
    const WaterWaveRipple& GetRipple(int32_t slot) const { return m_Ripples[slot]; }
    bool HasBusySlot() const;

protected:
    void SetupInputs() override;

private:
    void UpdateRipples();
    // The constant's value: the screen size, then the slots' Data fields.
    const float* ConstantSource(int32_t i);

    static constexpr int32_t kConstants = 2 + kWaterWaveDataConstants;
    WaterWaveRipple m_Ripples[kWaterWaveSlots];
    // The locations registered for the constants' names at the count of constant changes
    // m_TargetsAt, so that a frame looks no name up while the registration stands.
    float* m_Targets[kConstants] = {};
    uint32_t m_TargetsAt = 0;
    bool m_TargetsValid = false;
};

class WaterWaveTechnique : public CompositionTechnique {
public:
    explicit WaterWaveTechnique(CompositorManager* manager) : CompositionTechnique(manager, 4) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }
    // Every slot free: nothing displaces the image.
    bool IsIdle() const override;

protected:
    void BuildPasses() override;
};

// The live pass, null without one.
extern WaterWavePass* g_WaterWavePass;
// "ScreenWidth" and "ScreenHeight": the display size at the pass's construction.
struct WaterWaveScreen {
    float width, height;
};
WaterWaveScreen WaterWave_GetScreen();
// Test only: both 0.
void WaterWave_ResetScreenForTest();

// The arguments of one WaterWave_Add call.
struct WaterWaveAddCall {
    float x, y, z, endPhase, startSpeed, acceleration, paramA, paramB;
};
// Test only: appends every later WaterWave_Add call to `calls`, with or without a pass; null stops.
void WaterWave_RecordAddsForTest(std::vector<WaterWaveAddCall>* calls);

// 0 when added and when there is no pass; -1 when all three slots are busy.
int32_t WaterWave_Add(float x, float y, float z, float endPhase, float startSpeed, float acceleration,
                      float paramA, float paramB);
void WaterWaveBuild(float x, float y, float z, float endPhase, float startSpeed, float acceleration,
                    float paramA, float paramB);
inline int32_t WaterWave_Build(float x, float y, float z, float endPhase, float startSpeed,
                               float acceleration, float paramA, float paramB) {
    return WaterWave_Add(x, y, z, endPhase, startSpeed, acceleration, paramA, paramB);
}
