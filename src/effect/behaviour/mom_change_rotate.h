// MomChangeRotate (behaviour type 110): rotation driven by a table of rotation states. A state
// spins at random angles and speeds (kind 0), blends speeds (kind 1) or turns one axis to a
// target and settles there (kind 2: endless spin, eased settle, or braking with damped swings).
// Ended states hand over to their next index; parameter 0 selects a state from outside.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

struct MomRotationState {
    float angleMaximum[3];  // 0; kind 2: target angles
    uint32_t unused12;
    float angleMinimum[3];  // 16
    uint32_t unused28;
    float speedMaximum[3];  // 32; kind 2: least turning speed of the axis (signed)
    uint32_t unused44;
    float speedMinimum[3];  // 48
    uint32_t unused60;
    float duration;         // 64; kind 1 blend time; kind 2 settle range or braking factor
    float settleTime;       // 68
    int32_t axis;           // 72
    int32_t swings;         // 76
    int32_t kind;           // 80
    int32_t style;          // 84
    int32_t next;           // 88
};
static_assert(sizeof(MomRotationState) == 92);

struct MomChangeRotateParams {
    Ptr32<MomRotationState> entries;  // 0
    int32_t entryCount;               // 4
    int32_t initial;                  // 8
};
static_assert(sizeof(MomChangeRotateParams) == 12);

class MomChangeRotate : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 110;
    MomChangeRotate(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomChangeRotate() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetCurrent() const { return m_Current; }
    int32_t GetLast() const { return m_Last; }
    int32_t GetRequested() const;
    const float* GetAngles() const { return m_Angles; }
    const float* GetSpeeds() const { return m_Speeds; }
    int32_t GetPhase() const { return m_Phase; }

private:
    void Enter(int32_t n);
    void SetRequested(int32_t n);
    // The kind step of the current state; true when the state ended.
    bool StepKind2(const MomRotationState& s, float dt);
    bool Reached(const MomRotationState& s) const;
    void EndState(const MomRotationState& s);

    const MomRotationState* m_States = nullptr;
    int32_t m_Count = 0;
    int32_t m_Current = -1;
    int32_t m_Last = -1;
    float m_Angles[3] = {};
    float m_Speeds[3] = {};
    float m_StateTime = 0.0f;
    float m_PreviousAngles[3] = {};
    float m_PreviousSpeeds[3] = {};
    float m_PreviousTime = 0.0f;
    float m_Clock = 0.0f;
    int32_t m_Axis = 0;
    float m_Target = 0.0f;
    int32_t m_Direction = 0;
    int32_t m_Phase = 0;
    float m_Remaining = 0.0f;
    float m_Period = 0.0f;
    float m_Brake = 0.0f;
    float m_Mark = 0.0f;
    int32_t m_SwingCount = 0;
    float m_SwingStep = 0.0f;
    float m_LastSwing = 0.0f;
};
