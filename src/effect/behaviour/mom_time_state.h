// Behaviours that steer an effect rather than draw it: MomTimeRate (750) scales the node's time
// step, MomChangeState (751) carries out node commands when its condition holds, MomRandomSeed
// (901) seeds the runtime's generator while it lives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

struct QmxNodeCommand;

struct MomTimeRateParams {
    float rate;          // 0: initial value of variant 0
    int32_t frameCount;  // 4: initial value of variant 1; 0 or less acts forever
};
static_assert(sizeof(MomTimeRateParams) == 8);

class MomTimeRate : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 750;
    MomTimeRate(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomTimeRate() override;
    uint32_t GetType() override { return kTypeId; }
    // Multiplies the node's time scale by variant 0; finishes after variant 1 frames when positive.
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

private:
    int32_t m_Applied = 0;
};

// Conditions of MomChangeState.
enum MomStateCondition : uint32_t {
    MOM_STATE_TIME = 0,
    MOM_STATE_NODE_FINISHED = 1,
    MOM_STATE_PAD = 2,
    MOM_STATE_MOUSE = 3,
    MOM_STATE_KEY_DOWN = 4,
    MOM_STATE_KERNEL_VARIABLE = 5,
    MOM_STATE_NODE_GONE = 6,
    MOM_STATE_ROOT_VALUE = 7,
    MOM_STATE_STAGE_PARAMETER = 8,
};

struct MomChangeStateParams {
    int32_t triggerLimit;             // 0: 0 or less triggers without limit
    uint32_t condition;               // 4
    uint32_t p1;                      // 8
    uint32_t p2;                      // 12
    uint32_t p3;                      // 16
    Ptr32<QmxNodeCommand> commands;   // 20
    int32_t commandCount;             // 24
};
static_assert(sizeof(MomChangeStateParams) == 28);
static_assert(offsetof(MomChangeStateParams, commands) == 20);

class MomChangeState : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 751;
    MomChangeState(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomChangeState() override;
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetTriggerCount() const { return m_Triggers; }

private:
    bool Holds(QmxQuimbel* node);
    bool NodeGone(QmxQuimbel* node, int32_t dataId);

    const MomChangeStateParams* m_Params = nullptr;
    QmxNodeCommand* m_Commands = nullptr;
    float m_Elapsed = 0.0f;
    int32_t m_Triggers = 0;
    bool m_FoundOnce = false;
};

struct MomRandomSeedParams {
    uint32_t source;  // 0: 0 the value below, 1 keep the current state, 2 seed A, 3 seed B, other 0
    uint32_t seed;    // 4
    int32_t restore;  // 8: 1 puts the saved state back on deletion
};
static_assert(sizeof(MomRandomSeedParams) == 12);

class MomRandomSeed : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 901;
    MomRandomSeed(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomRandomSeed() override;
    uint32_t GetType() override { return kTypeId; }

private:
    const MomRandomSeedParams* m_Params = nullptr;
    uint32_t m_Saved = 0;
};

// Carries out `count` node commands in order on the node (node index -1). The records are
// effect data; the node commands take them as writable, as the data is loaded into memory.
void MomSendCommands(QmxQuimbel* node, const QmxNodeCommand* commands, int32_t count);
