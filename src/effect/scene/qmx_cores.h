// The six built-in cores. A core keeps its node's time, decides when the node's life is over,
// culls it against the camera and grows the node's child trees from its child records over time
// through makers: one schedule per child record, chained when several requests arrive in a frame.
#pragma once

#include <cstdint>

#include "effect/core/qmx_core.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qmx_core_params.h"

class QmxMouse;

inline constexpr uint32_t QMX_TAG_COR_FORESTER = VoMakeTag("FEST");
inline constexpr uint32_t QMX_TAG_COR_FORESTER_ROOT = VoMakeTag("FSTR");
inline constexpr uint32_t QMX_TAG_COR_CODING = VoMakeTag("FSTC");
inline constexpr uint32_t QMX_TAG_COR_FEEL_ROOT = VoMakeTag("PFFR");
inline constexpr uint32_t QMX_TAG_COR_FEEL = VoMakeTag("PFFS");

// Core state bits.
inline constexpr uint32_t QMX_CORE_ACTIVE = 0x1;
inline constexpr uint32_t QMX_CORE_TIME_UP = 0x2;
inline constexpr uint32_t QMX_CORE_STOPPED = 0x4;

// Maker state bits.
inline constexpr uint32_t QMX_MAKER_STARTED = 0x1;
inline constexpr uint32_t QMX_MAKER_NEVER = 0x2;
inline constexpr uint32_t QMX_MAKER_PAUSED = 0x4;
inline constexpr uint32_t QMX_MAKER_MADE_AT_ONCE = 0x8;

// The base flag a tree root's core sets when the whole effect has ended.
inline constexpr uint16_t QMX_FLAG_FINISHED = 0x10;

// One scheduled child record. Times are in frames of the node's time step.
struct QmxCoreMaker {
    const QmxNodeRecord* childRecord;
    const QmxCoreParams* params;
    int32_t index;
    float emissionTime;  // since the first emission
    uint32_t state;
    float start;         // core total time at which emission starts
    float end;           // emission time at which emission ends; -1 none
    int32_t count;
    int32_t multiplier;
    float nextTime;      // core total time of the next emission; -1 none
    int32_t repeats;     // -1 unlimited
    float stop;          // emission time after which nothing is emitted; -1 none
    int32_t serial;
    int32_t selector;
    int32_t madeInFrame;
    QmxCoreMaker* nextMaker;
};

// The parameter record of a node record's core reference; null when it has none.
const QmxCoreParams* QmxCoreParamsOf(const QmxNodeRecord* record);

namespace qmx {
// The children one core's node may hold at once, far above what any effect uses: a schedule that
// makes nodes every frame without end stops growing there instead of eating the heaps and the
// frame time.
inline constexpr int32_t kCoreChildLimit = 16384;
// The nodes one tree may hold at once, however they nest: the child limit alone would let a tree
// of a few levels grow past any memory.
inline constexpr int64_t kCoreTreeLimit = 65536;
// Whether the node may take one more child (below both limits); a core's first refusal prints one
// message (`reported` is the core's own flag).
bool CoreHasRoomForChild(const QmxQuimbel* node, const char* who, bool* reported);
// The made node's MakeChildren (-1, ...), refused with a message past a bounded nesting depth.
void CoreMakeBelow(QmxQuimbel* made, int32_t multiplier, int32_t immediate, int32_t selector, int32_t index);
// Erases the node's children with the data id (-1 any) and, for a child whose index is not -1,
// the index.
void CoreKillChildren(QmxQuimbel* node, int32_t id);
void CoreKillChildrenOfIndex(QmxQuimbel* node, int32_t id, int32_t index);
// The node has had children, no maker is active and no child is live.
bool CoreTreeIsOver(QmxQuimbel* node, uint32_t state);
// Sets the time-up bits of the core state and the node; 0 while the record waits for the last
// child, else 1.
int32_t CoreMarkTimeUp(QmxQuimbel* node, uint32_t* state);
}  // namespace qmx

class CorForester : public QmxCore {
public:
    CorForester(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index);
    ~CorForester() override;
    CorForester(const CorForester&) = delete;
    CorForester& operator=(const CorForester&) = delete;
    static uint32_t TypeId() { return 2; }

    uint32_t GetType() override { return TypeId(); }
    void BeginFrame() override;
    void Update() override;
    void AdvanceTime() override;
    void CheckEnd() override;
    QmxQuimbel* MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                             int32_t index) override;
    void KillChildrenOfIndex(int32_t id, int32_t index) override { qmx::CoreKillChildrenOfIndex(m_Node, id, index); }
    void KillChildren(int32_t id) override { qmx::CoreKillChildren(m_Node, id); }
    int32_t IsTimeUp() override;
    void Stop() override;
    void SetInstancesPaused(int32_t id, int32_t enable) override;

    // Null when the maker cannot be allocated or the child record has no core parameters.
    QmxCoreMaker* NewMaker(const QmxNodeRecord* child, int32_t multiplier, int32_t selector, int32_t index);
    int32_t DueCount(QmxCoreMaker* maker);
    float NextTime(const QmxCoreParams* params, const QmxCoreMaker* maker);
    // The first node made, or null.
    QmxQuimbel* MakeFromMaker(QmxCoreMaker* maker, int32_t emissions, int32_t mark);
    void BuildMakers(int32_t selector, int32_t index);

    QmxQuimbel* GetNode() const { return m_Node; }
    const QmxCoreParams* GetParams() const { return m_Params; }
    int32_t GetChainCount() const { return m_ChainCount; }
    QmxCoreMaker* GetChain(int32_t i) const;
    float GetLife() const { return m_Life; }
    uint32_t GetState() const { return m_State; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }

protected:
    enum class Form { Forester, Root };
    CorForester(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index, Form form);

    bool IsTopLevel() const { return m_DataValue != 0; }
    bool Dead() const { return IsFailed() || (m_State & QMX_CORE_TIME_UP) != 0; }
    // Total and list time; with `makers` every started maker's emission time (the first of each
    // chain only with `firstOnly`).
    void AdvanceClock(bool makers, bool firstOnly);
    int32_t MarkTimeUp() { return qmx::CoreMarkTimeUp(m_Node, &m_State); }
    void EmitDue(bool honourMadeAtOnce);
    void FreeChain(int32_t i);
    void FreeChains();

    QmxQuimbel* m_Node;
    const QmxNodeRecord* m_Record = nullptr;
    const QmxCoreParams* m_Params = nullptr;
    QmxCoreMaker** m_Chains = nullptr;
    int32_t m_ChainCount = 0;
    float m_Life = -1.0f;
    uint32_t m_State = 0;
    int32_t m_FrameCounter = 0;
    bool m_ChildLimitReported = false;
};

class CorForesterRoot : public CorForester {
public:
    CorForesterRoot(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 4; }

    uint32_t GetType() override { return TypeId(); }
    void BeginFrame() override;
    void Update() override {}
    void AdvanceTime() override;
    void CheckEnd() override;
    int32_t IsTimeUp() override;

    int32_t GetEndMode() const;

private:
    const QmxCoreParams* m_RootParams;
};

class CorCoding : public CorForester {
public:
    CorCoding(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 5; }

    uint32_t GetType() override { return TypeId(); }
    void BeginFrame() override { m_FrameCounter++; }
    void Update() override {}
    void AdvanceTime() override;
    void CheckEnd() override {}
    int32_t IsTimeUp() override { return (m_State & QMX_CORE_TIME_UP) != 0 ? 1 : 0; }
};

class CorArbiter : public QmxCore {
public:
    CorArbiter(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 3; }

    uint32_t GetType() override { return TypeId(); }
    void BeginFrame() override {}
    void Update() override {}
    void AdvanceTime() override {}
    void CheckEnd() override {}
    QmxQuimbel* MakeChildren(int32_t id, int32_t, int32_t, int32_t, int32_t) override { return MakeCut(id); }
    void KillChildrenOfIndex(int32_t, int32_t) override {}
    void KillChildren(int32_t) override {}
    int32_t IsTimeUp() override { return 0; }

    // Makes the first child record with the data id as an arbiter cut; without such a record the
    // node itself is asked (the arbiter root answers that).
    QmxQuimbel* MakeCut(int32_t id);

private:
    QmxQuimbel* m_Node;
    const QmxNodeRecord* m_Record = nullptr;
    const QmxCoreParams* m_Params = nullptr;
    int32_t m_Word = 0;
    bool m_AskingNode = false;
    bool m_ChildLimitReported = false;
};

class CorFeel : public QmxCore {
public:
    CorFeel(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 7; }

    uint32_t GetType() override { return TypeId(); }
    void BeginFrame() override { m_State &= ~QMX_CORE_ACTIVE; }
    void Update() override {}
    void AdvanceTime() override;
    void CheckEnd() override;
    QmxQuimbel* MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                             int32_t index) override;
    void KillChildrenOfIndex(int32_t id, int32_t index) override { qmx::CoreKillChildrenOfIndex(m_Node, id, index); }
    void KillChildren(int32_t id) override { qmx::CoreKillChildren(m_Node, id); }
    int32_t IsTimeUp() override;

    uint32_t GetState() const { return m_State; }

protected:
    CorFeel(QmxQuimbel* node, int32_t topLevel, uint32_t tag);
    bool IsTopLevel() const { return m_DataValue != 0; }
    int32_t EndMode() const { return m_Params != nullptr ? m_Params->endMode : 0; }

    QmxQuimbel* m_Node;
    const QmxNodeRecord* m_Record = nullptr;
    const QmxCoreParams* m_Params = nullptr;
    uint32_t m_State = 0;
    bool m_ChildLimitReported = false;
};

class CorFeelRoot : public CorFeel {
public:
    CorFeelRoot(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index);
    static uint32_t TypeId() { return 6; }

    uint32_t GetType() override { return TypeId(); }
    void BeginFrame() override {}
    void Update() override;
    void AdvanceTime() override;
    void CheckEnd() override {}
    int32_t IsTimeUp() override { return (m_State & QMX_CORE_TIME_UP) != 0 ? 1 : 0; }

    QmxMouse* GetMouse() const { return m_Mouse; }

private:
    const QmxCoreParams* m_RootParams;
    QmxMouse* m_Mouse;
};

QmxCore* CorForester_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorArbiter_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorForesterRoot_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorCoding_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorFeelRoot_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);
QmxCore* CorFeel_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index);

// Puts the six factories in the core dispatcher's direct table (ids 2 to 7); 1 when all went in.
int32_t QmxRegisterBuiltinCores();
