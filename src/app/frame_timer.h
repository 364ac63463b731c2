// The global frame timer: game time in units of 1/300 s measured on counter channel 1. Each tick
// waits until at least the minimum number of units has passed since the previous frame, caps the
// delta at the maximum and exposes it as 60 Hz frames, raw (NOGS) or scaled by GameSpeed (GS).
// With the fixed step on, a tick neither waits nor reads the counter: each frame takes the pace's
// minimum, so that a run repeats frame by frame and runs as fast as the machine draws. The channel
// is held meanwhile and moves by each frame's step, so every reader of the frame clock (the
// generators seeded from it) sees the same time on the same frame in every run.
#pragma once

#include <cstdint>

struct FrameTimerConfig {
    int32_t mode;          // 0: paced timing
    int32_t stepMultiple;  // elapsed units must be a multiple of this
    int32_t minimumUnits;
    int32_t maximumUnits;
    int32_t unitsPerFrame;
};

class FrameTimer {
public:
    void Configure(const FrameTimerConfig& config);
    void Tick();
    // Takes effect at the next tick; clears a fixed rate.
    void SetPace(int32_t minimumUnits, int32_t maximumUnits);

    int32_t m_Mode = 0;
    int32_t m_ApplyPending = 0;
    uint64_t m_Start = 0;
    uint64_t m_Now = 0;
    uint64_t m_Previous = 0;
    int32_t m_StepMultiple = 0;
    int32_t m_MinimumUnits = 0;
    int32_t m_MaximumUnits = 0;
    float m_UnitsPerFrame = 0.0f;
    uint64_t m_TicksPerUnit = 0;
    uint64_t m_TicksPerStep = 0;
    uint64_t m_RawElapsedUnits = 0;
    int32_t m_DeltaUnits = 0;
    float m_DeltaUnitsF = 0.0f;
    float m_DeltaFrames = 0.0f;
    int32_t m_DeltaFramesInt = 0;
    uint32_t m_FixedRateUnits = 0;
    int32_t m_FixedStep = 0;
    FrameTimerConfig m_Pending{};
};

extern float GameSpeed;

// "1" turns the fixed step on; unset, empty or "0" leaves it off.
inline constexpr const char* kFixedStepVariable = "VO_FIXED_STEP";

void FrameTimer_Init(const FrameTimerConfig& config);
// Once per frame, right after the present.
void FrameTimer_Tick();
void FrameTimer_Term();
// The fixed-step setting of the environment; any other value than the ones above is reported and
// leaves the step off.
bool FrameTimer_FixedStepRequested();
// May be set before FrameTimer_Init; kept across it and pace changes until FrameTimer_Term.
void FrameTimer_SetFixedStep(bool on);
bool FrameTimer_IsFixedStep();
FrameTimer* FrameTimer_Get();
float FrameTimer_GetDeltaNOGS();
float FrameTimer_GetDeltaGS();
void FrameTimer_SetPace(int32_t minimumUnits, int32_t maximumUnits);
// 15 and 30 frames per second fix the delta at 4 and 2 frames, any other value at 1; at once.
void FrameTimer_SetInvariableRate(int32_t framesPerSecond);
void FrameTimer_LuaReset();
void FrameTimer_LuaSetInvariableRate(int32_t framesPerSecond);

// Turns a per-frame rate into this frame's step with one of the two deltas.
class Speeder {
public:
    virtual ~Speeder() = default;
    virtual float Scale(float rate) const = 0;
};

// Real time: ignores GameSpeed.
class SpeederNOGS : public Speeder {
public:
    float Scale(float rate) const override;
    static SpeederNOGS* GetInstance();
};

// Game time: follows GameSpeed.
class SpeederGS : public Speeder {
public:
    float Scale(float rate) const override;
    static SpeederGS* Instance();
};
