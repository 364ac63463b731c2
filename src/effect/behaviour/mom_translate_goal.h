// MomTranslateGoal (behaviour type 102): a run of N frames from the current value to a goal with
// an easing curve, an optional constant acceleration and a launch arc that still land on the goal
// at frame N, optional looping with new goals, and turning the node along its path. The value
// drives the translation, Euler angles (degrees) or scale factors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"

struct MomTranslateGoalParams {
    int32_t easing;           // 0 linear, 1 sine, 2 power; others keep the value
    int32_t positionMode;     // 0 relative; nonzero absolute; above 1 runs toward 0
    uint32_t unused8;
    int32_t output;           // 0 translation, 1 Euler degrees, 2 scale
    int32_t goalSource;       // 0 fixed, 1 random, others keep the previous goal
    int32_t randomFrames;     // 20
    int32_t easingVariant;    // 24
    int32_t frames;           // 28
    int32_t framesMinimum;    // 32
    int32_t framesMaximum;    // 36
    uint32_t unused40;
    int32_t loop;             // 44
    int32_t accelerate;       // 48
    int32_t arc;              // 52
    int32_t turn;             // 56
    float exponent;           // 60
    float launchSpeed;        // 64
    uint32_t unused68;
    float launchElevation;    // 72, degrees
    QmxVector goal;           // 76
    float randomMaximum[3];   // 92
    uint32_t unused104;
    float randomMinimum[3];   // 108
    uint32_t unused120;
    float acceleration[3];    // 124
};
static_assert(sizeof(MomTranslateGoalParams) == 136);
static_assert(offsetof(MomTranslateGoalParams, goal) == 76);
static_assert(offsetof(MomTranslateGoalParams, acceleration) == 124);

class MomTranslateGoal : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 102;
    MomTranslateGoal(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetFrameCount() const { return m_Frames; }
    int32_t GetFrameCounter() const { return m_Counter; }
    const QmxVector& GetCurrent() const { return m_Current; }
    const QmxVector& GetGoal() const { return m_Goal; }
    // Pitch, yaw, roll of the last turn, in 16-bit units.
    const int32_t* GetFacing() const { return m_Facing; }

private:
    void StartRun(const QmxMatrix& world);
    int32_t ChooseFrameCount() const;
    // The eased value of frame k of the run, before the extra offset.
    QmxVector EasedValue(int32_t k) const;
    void ApplyTranslation(QmxMatrix* world, QmxMatrix* output, const QmxVector& nextValue);

    const MomTranslateGoalParams* m_Params = nullptr;
    int32_t m_Frames = 0;
    int32_t m_Counter = 0;
    QmxVector m_Start{};
    QmxVector m_Current{};
    QmxVector m_Goal{};
    QmxVector m_TargetGoal{};
    QmxVector m_ExtraOffset{};
    QmxVector m_ExtraVelocity{};
    QmxVector m_ArcDeceleration{};
    QmxVector m_Acceleration{};
    bool m_FirstRun = true;
    QmxVector m_Previous{};
    int32_t m_Facing[3] = {};
};
