// MomMatrixGoal (106): drives a node's matrix through timed goal entries (a position, Euler
// angles or scale factors), each reached over a duration with an easing curve, at a constant
// speed or by a velocity; the sequence can repeat, loop with re-timing or freeze.
//
// Parameter block (40 bytes)                 Entry (92 bytes)
//   0 -> entries    4 entry count              0 goal (4 f32)   16 goal minimum (4 f32)
//   8 target (<0 world, n matrix essence n)   32 start (<0 chained)  36 kind  40 method
//  12 mode (1 sum from target, 2 camera      44 duration (method 1: speed) 48 duration min
//     space, 3 relative frames)              52 relative frame  56 easing  60 exponent
//  16 repeat count (<0 forever)  20 keep     64 follow  72 followed data id  76 search from
//  24 loop  28 time source  32 start delay   80 part index  84 random goal  88 on the segment
//  36 end time (<0 none)
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

struct MomMatrixGoalEntry {
    QmxVector goal;         // 0
    QmxVector goalMinimum;  // 16
    float start;            // 32
    int32_t kind;           // 36
    int32_t method;         // 40
    float duration;         // 44
    float durationMinimum;  // 48
    int32_t relativeFrame;  // 52
    int32_t easing;         // 56
    float exponent;         // 60
    int32_t follow;         // 64
    uint32_t word68;        // 68
    int32_t followDataId;   // 72
    int32_t followSearch;   // 76
    int32_t followPart;     // 80
    int32_t randomGoal;     // 84
    int32_t randomSegment;  // 88
};
static_assert(sizeof(MomMatrixGoalEntry) == 92);
static_assert(offsetof(MomMatrixGoalEntry, start) == 32);
static_assert(offsetof(MomMatrixGoalEntry, followDataId) == 72);

struct MomMatrixGoalParams {
    Ptr32<MomMatrixGoalEntry> entries;  // 0
    int32_t entryCount;                 // 4
    int32_t target;                     // 8
    int32_t mode;                       // 12
    int32_t repeatCount;                // 16
    int32_t keep;                       // 20
    int32_t loop;                       // 24
    int32_t timeSource;                 // 28
    float startDelay;                   // 32
    float endTime;                      // 36
};
static_assert(sizeof(MomMatrixGoalParams) == 40);

class MomMatrixGoal : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 106;
    MomMatrixGoal(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomMatrixGoal() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    float GetClock() const { return m_Clock; }
    // Entry i's current goal (drawn, converted); null out of range.
    const QmxVector* GetGoal(int32_t i) const;

private:
    struct EntryState {
        float start;
        QmxVector goal;
        float duration;
        float elapsed;
        int32_t phase;
    };

    void Retime(QmxQuimbel* node, bool first);
    void FirstFrame(QmxQuimbel* node);
    QmxVector ConvertGoal(const QmxVector& goal, int32_t frame, const QmxMatrix& target, const QmxVector& previous,
                          bool* converted) const;
    QmxVector FollowedGoal(QmxQuimbel* node, const MomMatrixGoalEntry& entry, const QmxVector& goal) const;
    void RunMethod(const MomMatrixGoalEntry& entry, EntryState& state, const QmxVector& goal, QmxVector* sum,
                   bool* allDone) const;
    void Freeze(const QmxMatrix& w);
    float DrawDuration(const MomMatrixGoalEntry& entry) const;

    const MomMatrixGoalParams* m_Params = nullptr;
    const MomMatrixGoalEntry* m_Entries = nullptr;
    EntryState* m_States = nullptr;
    int32_t m_Count = 0;
    float m_Clock = 0.0f;
    float m_Offset = 0.0f;
    bool m_Timing = false;
    bool m_FirstDone = false;
    int32_t m_RepeatCounter = 0;
    QmxMatrix m_Base;
};
