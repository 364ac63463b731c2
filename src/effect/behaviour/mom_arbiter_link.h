// MomArbiterLink (behaviour type 1200): sits on an arbiter cut, preloads the cut's next cut,
// watches its conditions each frame and, when one holds, carries out its actions and switches
// to the next cut, at once or after a countdown.
//
// Record (parameter block, 24 bytes):
//   0x00 not read   0x04 s32 data id of the next cut   0x08 s32 condition count
//   0x0c -> conditions (16 bytes: u32 kind, s32 A, s32 B, not read)   0x10 s32 action count
//   0x14 -> actions (16 bytes: u32 kind, s32 a, s32 b, u32 target)
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

class QdtArbiterCut;

struct MomArbiterCondition {
    uint32_t kind;
    int32_t a;
    int32_t b;
    uint32_t unread;
};
static_assert(sizeof(MomArbiterCondition) == 16);

struct MomArbiterAction {
    uint32_t kind;
    int32_t a;
    int32_t b;
    uint32_t target;
};
static_assert(sizeof(MomArbiterAction) == 16);

struct MomArbiterLinkParams {
    uint32_t unread;                              // 0x00
    int32_t nextCut;                              // 0x04
    int32_t conditionCount;                       // 0x08
    Ptr32<MomArbiterCondition> conditions;        // 0x0c
    int32_t actionCount;                          // 0x10
    Ptr32<MomArbiterAction> actions;              // 0x14
};
static_assert(sizeof(MomArbiterLinkParams) == 24);

inline constexpr uint32_t MOM_ARBITER_CONDITION_CUSTOM = 100000;

class MomArbiterLink : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 1200;
    MomArbiterLink(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;
    virtual int32_t CustomCondition() { return 0; }

    QdtArbiterCut* GetNextCut() const { return m_NextCut; }
    void ClearNextCut() { m_NextCut = nullptr; }
    // The cut is going away: a next-cut reference to it is dropped.
    void ForgetCut(const QdtArbiterCut* cut) {
        if (m_NextCut == cut) m_NextCut = nullptr;
    }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetCountdown() const { return m_Countdown; }
    int32_t GetWaitFrames() const { return m_WaitFrames; }

private:
    bool Holds(const MomArbiterCondition& condition, int32_t* delay) const;
    void Fire(int32_t delay);
    void DoAction(const MomArbiterAction& action);
    void SwitchNow();

    const MomArbiterLinkParams* m_Params = nullptr;
    const MomArbiterCondition* m_Conditions = nullptr;
    const MomArbiterAction* m_Actions = nullptr;
    QmxQuimbel* m_Node = nullptr;
    QdtArbiterCut* m_Cut = nullptr;  // the node once it is a built cut
    QdtArbiterCut* m_NextCut = nullptr;
    int32_t m_FrameCount = 0;
    int32_t m_Countdown = 0;
    int32_t m_WaitFrames = 0;
};
