// MomMatrixSpeed (107): drives a node's matrix by velocities. Each entry ramps the velocity of
// its kind (translation, angular, scale) from what was reached so far to its own over a ramp
// with an easing curve; every frame the summed velocities are integrated into a position,
// Euler angles and a scale (starting at 0) that move the target. Runs repeat, then freeze,
// optionally still drifting with the last velocities.
//
// Parameter block (32 bytes)                 Entry (36 bytes)
//   0 -> entries   4 entry count               0 target velocity (4 f32)
//   8 target (<0 world, n matrix essence n)   16 kind (0 translation, 1 rotation, 2 scale)
//  12 loop count  16 keep moving              20 easing  24 start (<0 after the previous)
//  20 time source of the pre-roll             28 ramp duration  32 exponent
//  24 pre-roll  28 freeze time (<0 none)
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

struct MomMatrixSpeedEntry {
    QmxVector velocity;  // 0
    int32_t kind;        // 16
    int32_t easing;      // 20
    float start;         // 24
    float ramp;          // 28
    float exponent;      // 32
};
static_assert(sizeof(MomMatrixSpeedEntry) == 36);

struct MomMatrixSpeedParams {
    Ptr32<MomMatrixSpeedEntry> entries;  // 0
    int32_t entryCount;                  // 4
    int32_t target;                      // 8
    int32_t loopCount;                   // 12
    int32_t keepMoving;                  // 16
    int32_t timeSource;                  // 20
    float preRoll;                       // 24
    float freezeTime;                    // 28
};
static_assert(sizeof(MomMatrixSpeedParams) == 32);

class MomMatrixSpeed : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 107;
    // Pre-roll steps beyond this are cut (with a message): the pre-roll runs inside one frame.
    static constexpr int32_t kMaxPreRollSteps = 3600;

    MomMatrixSpeed(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomMatrixSpeed() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    float GetClock() const { return m_Clock; }
    const QmxVector& GetPosition() const { return m_Integrated[0]; }
    const QmxVector& GetAngles() const { return m_Integrated[1]; }
    const QmxVector& GetScale() const { return m_Integrated[2]; }

private:
    struct EntryState {
        QmxVector change;
        int32_t phase;
        float elapsed;
    };

    // One frame of the entries' phases and this frame's velocity sums; true when all are done.
    bool StepEntries(float dt);
    // Advances the clock and restarts or freezes a completed run.
    void EndStep(bool allDone, float dt);
    void Integrate();
    void MoveByIntegrated(QmxMatrix* output) const;

    const MomMatrixSpeedParams* m_Params = nullptr;
    const MomMatrixSpeedEntry* m_Entries = nullptr;
    EntryState* m_States = nullptr;
    int32_t m_Count = 0;
    QmxVector m_Integrated[3] = {};  // position, angles (degrees), scale
    QmxVector m_Sums[3] = {};        // this frame's velocity sums per kind
    bool m_Present[3] = {false, false, false};
    bool m_FirstDone = false;
    int32_t m_Remaining = 0;
    float m_Clock = 0.0f;
};
