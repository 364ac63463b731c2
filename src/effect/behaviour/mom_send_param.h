// MomSendParam (behaviour type 900): animates one value by a list of curve segments and sends it
// every frame to node tiny-data slots, parameter variants of other behaviours or essence values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

// Curve types: 0 constant, 1 linear speed, 2 acceleration, 3 sine, 4 random every c frames,
// 5 linear to a value, 6 ease out, 7 ease in, 8 and 13 power c, 9 spread over the siblings,
// 10 random speed, 11 random acceleration, 12 power 1 / c; above 13 sends 0.
struct MomSendSegment {
    uint32_t type;  // 0
    float a;        // 4
    float b;        // 8
    float c;        // 12
    float d;        // 16
    float length;   // 20: -1 or less never ends by itself
};
static_assert(sizeof(MomSendSegment) == 24);

struct MomSendParamParams {
    uint32_t timeBase;               // 0: 0 none, 1 core time, 2 node time, 3 parent core time
    float startOffset;               // 4
    float duration;                  // 8: negative is unlimited
    uint32_t holdAtDuration;         // 12: 0 finish, else hold the last value
    int32_t segmentCount;            // 16
    Ptr32<MomSendSegment> segments;  // 20
    uint32_t target;                 // 24: 0-2 collected from first child / parent's first child / root,
                                     //     3 the node, 4 its parent, 5 the node and collected from its first child
    int32_t dataId;                  // 28: of the collected nodes, -1 all
    int32_t sendMode;                // 32: 0 tiny-data slot, 1 behaviour variant, 2 essence value
    int32_t sendKey;                 // 36: mode 1 behaviour id, mode 2 essence index
    int32_t slot;                    // 40
    int32_t afterLast;               // 44: 1 hold, 2 start again at segment 0, other finish
    int32_t order;                   // 48: 0 in order, 1 in order from a random one, 2 one random repeated, 3 random
    uint32_t perFrame;               // 52: time advances by 1 instead of the step
    int32_t limit;                   // 56: 1 clamp, 2 wrap into [lower, upper]
    float upper;                     // 60
    float lower;                     // 64
};
static_assert(sizeof(MomSendParamParams) == 68);
static_assert(offsetof(MomSendParamParams, segments) == 20);
static_assert(offsetof(MomSendParamParams, lower) == 64);

class MomSendParam : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 900;
    MomSendParam(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetCurrentSegment() const { return m_Current; }
    bool IsHolding() const { return m_Holding; }

private:
    // Makes segment `index` the one its start value belongs to and answers that value.
    float StartValue(int32_t index);
    void Evaluate(QmxQuimbel* node);
    float SegmentValue(QmxQuimbel* node, const MomSendSegment& s, float advance);
    void AdvanceRandomTimer(const MomSendSegment& s, float advance);
    float Limited(float v) const;
    void Send(QmxQuimbel* node, float v) const;
    void SendTo(QmxQuimbel* target, float v) const;
    int32_t RandomSegment() const;

    const MomSendParamParams* m_Params = nullptr;
    const MomSendSegment* m_Segments = nullptr;
    int32_t m_Current = 0;
    int32_t m_Previous = 0;
    float m_Elapsed = 0.0f;
    float m_Total = 0.0f;
    float m_Base = 0.0f;
    float m_SegmentValue = 0.0f;
    float m_Random = 0.0f;
    float m_Timer = 0.0f;
    float m_Amplitude = 0.0f;
    float m_Rate = 0.0f;
    float m_TimeBase = 0.0f;
    bool m_Started = false;
    bool m_Holding = false;
};
