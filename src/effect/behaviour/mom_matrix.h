// The matrix channel behaviours: MomMatrix (100), a list of animated translate, rotate, scale
// and camera-facing channels; MomTurnCamera (120), one camera-facing step on the world matrix;
// MomMatrixErase (105), which strips rotation and scale or translation components for the frame.
//
// MomMatrix parameter block (12 bytes)      Channel (116 bytes)
//   0 target (used when the hint is < 0)      0 waveform     4 kind       8 translate mode
//   4 channel count                          12 random src  16 time src  20 one draw
//   8 -> channels                            24 start       28 end       32 hold
//                                            36 period      40 period max  44 phase  48 phase max
//                                            52 A (4 f32)   68 A max     84 B    100 B max
// MomTurnCamera block: 0 step (0-4), 4 distance.  MomMatrixErase block: 0 strip, 4/8/12 zero X/Y/Z.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

struct MomMatrixChannel {
    int32_t waveform;       // 0
    int32_t kind;           // 4
    int32_t translateMode;  // 8
    int32_t randomSource;   // 12
    int32_t timeSource;     // 16
    int32_t oneDraw;        // 20
    float start;            // 24
    float end;              // 28
    int32_t hold;           // 32
    float period;           // 36
    float periodMax;        // 40
    float phase;            // 44
    float phaseMax;         // 48
    QmxVector a;            // 52
    QmxVector aMax;         // 68
    QmxVector b;            // 84
    QmxVector bMax;         // 100
};
static_assert(sizeof(MomMatrixChannel) == 116);
static_assert(offsetof(MomMatrixChannel, a) == 52);
static_assert(offsetof(MomMatrixChannel, bMax) == 100);

struct MomMatrixParams {
    int32_t target;                       // 0
    int32_t channelCount;                 // 4
    Ptr32<MomMatrixChannel> channels;     // 8
};
static_assert(sizeof(MomMatrixParams) == 12);

struct MomTurnCameraParams {
    int32_t step;    // 0
    float distance;  // 4
};
static_assert(sizeof(MomTurnCameraParams) == 8);

struct MomMatrixEraseParams {
    int32_t strip;  // 0
    int32_t zero[3];  // 4, 8, 12
};
static_assert(sizeof(MomMatrixEraseParams) == 16);

class MomMatrix : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 100;
    MomMatrix(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomMatrix() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    float GetClock() const { return m_Clock; }
    // The current value of channel i (for debug displays and tests); null out of range.
    const QmxVector* GetChannelValue(int32_t i) const;

private:
    struct ChannelState {
        QmxVector value;
        QmxVector a;
        QmxVector b;
        float speed;
        float phase;
    };

    void DrawRandom(QmxQuimbel* node, int32_t i);
    void ComputeValue(QmxQuimbel* node, int32_t i, float dt);
    QmxMatrix* ChooseTarget(QmxQuimbel* node, bool* setsFlag) const;

    const MomMatrixParams* m_Params = nullptr;
    const MomMatrixChannel* m_Channels = nullptr;
    ChannelState* m_States = nullptr;
    int32_t m_Count = 0;
    float m_Clock = 0.0f;
};

class MomTurnCamera : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 120;
    MomTurnCamera(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

private:
    const MomTurnCameraParams* m_Params = nullptr;
};

class MomMatrixErase : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 105;
    MomMatrixErase(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

private:
    const MomMatrixEraseParams* m_Params = nullptr;
};
