// The movement behaviours on the target matrix of the essence hint (world matrix for a negative
// hint): MomMoveBound (type 150) falls along local Y and bounces on a floor, firing its node
// commands at each bounce, until it rests; MomMovePendulum (type 151) swings about local Z as a
// bob on a rod, moves along the arc, or only turns, with linear or geometric decay.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

struct QmxNodeCommand;

// A minimum below QMX_MOM_NO_RANDOM takes the maximum unchanged.
inline constexpr float QMX_MOM_NO_RANDOM = -100000.0f;

struct MomMoveBoundParams {
    Ptr32<QmxNodeCommand> commands;  // 0, 28 bytes each
    int32_t commandCount;            // 4
    float heightMaximum, heightMinimum;            // 8
    float speedMaximum, speedMinimum;              // 16
    float accelerationMaximum, accelerationMinimum;  // 24
    float restitutionMaximum, restitutionMinimum;  // 32
    float floor;                     // 40
    int32_t runCommands;             // 44
};
static_assert(sizeof(MomMoveBoundParams) == 48);

struct MomMovePendulumParams {
    float length;       // 0
    int32_t base;       // 4, 16-bit units
    int32_t amplitude;  // 8, 16-bit units
    float startPhase;   // 12, degrees
    float period;       // 16
    int32_t mode;       // 20: 0 swing and hang, 1 along the arc, 2 turn only
    int32_t decay;      // 24: 1 linear, 2 geometric
    float decayParameter;  // 28
};
static_assert(sizeof(MomMovePendulumParams) == 32);

class MomMoveBound : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 150;
    MomMoveBound(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    float GetHeight() const { return m_Height; }
    float GetSpeed() const { return m_Speed; }
    float GetBounceSpeed() const { return m_Bounce; }

private:
    const MomMoveBoundParams* m_Params = nullptr;
    const QmxNodeCommand* m_Commands = nullptr;
    float m_Speed = 0.0f;
    float m_Height = 0.0f;
    float m_Acceleration = 0.0f;
    float m_Restitution = 0.0f;
    float m_Bounce = 0.0f;
};

class MomMovePendulum : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 151;
    MomMovePendulum(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    float GetSwingTime() const { return m_Time; }
    int32_t GetAmplitude() const { return m_Amplitude; }
    int32_t GetDecrement() const { return m_Decrement; }

private:
    const MomMovePendulumParams* m_Params = nullptr;
    float m_Time = 0.0f;
    int32_t m_Amplitude = 0;
    int32_t m_Decrement = 0;
    float m_HalfPeriod = 0.0f;
    float m_HalfAccumulator = 0.0f;
};
