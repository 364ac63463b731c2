// The arbiter: a root node (type 5) whose children are cuts (type 6) played one after another.
// Each cut owns a list of entries; while it plays every entry becomes a sub-tree of its own,
// made at the entry's start frame from data inside the data set or from a cut-data file the
// root's data control loads in the background. Cuts switch, preload their successor, receive
// signals and queue behaviour changes for the trees they make.
//
// Root record _qdtArbiterRootInfo (at the node record's 0x5c):
//   0x00 s32 route id   0x04 s32 preload depth (read by the arbiter link behaviour)
// Cut record _qdtArbiterCutInfo:
//   0x00 s32 cut number   0x04 s32 group key   0x08 s32 finish flag
// Cut list (first type-800 essence's block): 0x00 s32 count, 0x04 -> entries of 24 bytes:
//   0x00 s32 item index of the entry's data (-1 none)   0x04 s32 start frame
//   0x08 3 x f32 offset   0x14 u32 flags (0x2: the sub-tree ends with the cut)
// Route (type-801 essence's block): 0x00 s32 count, 0x04 -> s32 cut numbers, 0x08 s32 route id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/essence/esc_arbiter.h"
#include "effect/core/qmx_kernel.h"
#include "effect/scene/qmx_quimbel.h"

class EscScript;
class QmxQdtArbiterDataCtrl;
class QmxResourceServer;
class VxlKernel;
class VxlScript;

inline constexpr uint32_t QMX_NODE_TYPE_ARBITER_ROOT = 5;
inline constexpr uint32_t QMX_NODE_TYPE_ARBITER_CUT = 6;
// Cuts made by the arbiter core carry the cut record's type in their index field.
inline constexpr int32_t QDT_ARBITER_CUT_INDEX = 6;
inline constexpr uint32_t QDT_ARBITER_ROUTE_ESSENCE = 801;
// The extension of data files that are plain effect data; any other is inner arbiter data.
inline constexpr const char* QDT_ARBITER_PLAIN_DATA_EXTENSION = "pfd";

// Base flags of a cut (besides QMX_FLAG_FAILED).
inline constexpr uint16_t QDT_CUT_LOADED = 0x04;
inline constexpr uint16_t QDT_CUT_START = 0x08;
inline constexpr uint16_t QDT_CUT_FINISHED = 0x10;

inline constexpr uint32_t QDT_CUT_ENTRY_ENDS_WITH_CUT = 0x2;

struct _qdtArbiterRootInfo {
    int32_t routeId;       // 0x00
    int32_t preloadDepth;  // 0x04
};
static_assert(sizeof(_qdtArbiterRootInfo) == 8);

struct _qdtArbiterCutInfo {
    int32_t cutNumber;   // 0x00
    int32_t groupKey;    // 0x04
    int32_t finishFlag;  // 0x08
};
static_assert(sizeof(_qdtArbiterCutInfo) == 12);

struct QdtArbiterCutEntry {
    int32_t resourceIndex;  // 0x00
    int32_t startFrame;     // 0x04
    float offset[3];        // 0x08
    uint32_t flags;         // 0x14
};
static_assert(sizeof(QdtArbiterCutEntry) == 24);
static_assert(offsetof(QdtArbiterCutEntry, flags) == 20);

// The cut list and route blocks are read through their essences (`EscCutTable` and
// `EscRouteRecord`, esc_arbiter.h, the same layouts); the entries as laid out above.
static_assert(sizeof(QdtArbiterCutEntry) == sizeof(EscCutRecord));

class QdtArbiterCut;

class QdtArbiterRoot : public QmxQuimbel, public QmxKernelEventTarget {
public:
    QdtArbiterRoot(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                   const QmxMakeParams* parameters);
    ~QdtArbiterRoot() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_ARBITER_ROOT; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);
    // The root an operation acts on: the node itself when it is an arbiter root with a record;
    // for a node without a record (the root made for inner arbiter data), its first child when
    // that is an arbiter root; else none. The operations below act on it (nothing without one).
    static QdtArbiterRoot* From(QmxQuimbel* node);

    uint32_t GetType() override { return QMX_NODE_TYPE_ARBITER_ROOT; }
    void Update(QmxQuimbel*) override;
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    const char* GetName() override { return "Arbiter Root"; }
    // Cuts are made through MakeCut only.
    QmxQuimbel* MakeChildren(int32_t, int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    virtual void ForwardMomListChange(int32_t dataId, int32_t listId);
    virtual QmxQuimbel* MakeCut(int32_t dataId);

    // Kernel environment.
    uint32_t GetKernelStateFlags() const override { return GetFlags(); }
    int32_t PostKernelEvent(int32_t value) override;

    void AddAllowedCut(int32_t number);
    void ClearAllowedCuts();
    int32_t IsInAllowedList(int32_t number) const;
    int32_t IsCutAllowed(int32_t dataId);
    int32_t GetCutNumber(int32_t dataId);
    int32_t GetDataIdOfCut(int32_t number);
    void SwitchCutsByKey(int32_t key, int32_t dataId);
    void SendSignal(int32_t signal);
    void EraseNodeInCuts(int32_t dataId);
    void EraseChildrenInCuts(int32_t dataId);
    void MakeChildrenInCuts(int32_t dataId, int32_t selector);
    void SetDebugDisplay(int32_t on);
    void SetDebugPosition(int32_t column, int32_t row);
    void SetRouteId(int32_t id);
    QmxQuimbel* IsInnerArbiter();

    int32_t GetRouteId() const { return m_RouteId; }
    // 1 when the root has no record.
    int32_t GetPreloadDepth() const { return m_Info != nullptr ? m_Info->preloadDepth : 1; }
    int32_t GetLastSignal() const { return m_LastSignal; }
    int32_t GetRouteEssenceCount() const { return m_RouteCount; }
    int32_t GetAllowedCount() const { return m_AllowedCount; }
    VxlScript* GetScript() const { return m_Script; }
    void SetKernel(VxlKernel* kernel) { m_Kernel = kernel; }
    QmxQdtArbiterDataCtrl* GetArbiterControl() const { return m_Control; }

private:
    void StepScript();
    QdtArbiterCut* ChildCut(QmxQuimbel* child) const;

    const _qdtArbiterRootInfo* m_Info = nullptr;
    QmxQdtArbiterDataCtrl* m_Control = nullptr;
    VxlScript* m_Script = nullptr;
    VxlKernel* m_Kernel = nullptr;
    EscScript* m_ScriptEssence = nullptr;
    int32_t m_RouteCount = 0;
    int32_t* m_Allowed = nullptr;
    int32_t m_AllowedCount = 0;
    int32_t m_AllowedCapacity = 0;
    int32_t m_DebugDisplay = 0;
    int32_t m_DebugColumn = 0;
    int32_t m_DebugRow = 0;
    int32_t m_RouteId = -1;
    int32_t m_LastSignal = 0;
    bool m_Registered = false;
};

class QdtArbiterCut : public QmxQuimbel {
public:
    struct PreloadedNode {
        QdtArbiterCut* cut;
        PreloadedNode* previous;
        PreloadedNode* next;
    };
    struct ChangeNode {
        int32_t kind;
        int32_t values[3];
        ChangeNode* previous;
        ChangeNode* next;
    };
    struct SignalNode {
        int32_t signal;
        SignalNode* previous;
        SignalNode* next;
    };

    QdtArbiterCut(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                  const QmxMakeParams* parameters);
    ~QdtArbiterCut() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_ARBITER_CUT; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_ARBITER_CUT; }
    void DrawSubtree(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    void Start(QmxQuimbel*) override;
    void Update(QmxQuimbel*) override;
    void Finish(QmxQuimbel*) override;
    const char* GetName() override { return "Arbiter Cut"; }
    QmxQuimbel* MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                             int32_t index) override;
    void EraseChildren(int32_t id, int32_t index) override;
    virtual void ForwardMomListChange(int32_t x, int32_t dataId, int32_t listId);
    virtual void ForwardMomListChangeToRoot(int32_t x, int32_t dataId, int32_t listId);

    // Queries and setters.
    int32_t IsPlaying() const { return m_State >= 5 && m_State <= 7 ? 1 : 0; }
    int32_t AreTreesFinished() const;
    QdtArbiterRoot* GetArbiterRoot() const;
    void SetGroupKey(int32_t key);
    void ClearFinished() { ClearFlags(QDT_CUT_FINISHED); }
    void ClearLoaded() { ClearFlags(QDT_CUT_LOADED); }
    void ClearStart() { ClearFlags(QDT_CUT_START); }

    // Cut operations.
    int32_t RequestSwitch(int32_t target, int32_t waitFrames);
    int32_t RequestStart();
    int32_t MarkPreloaded();
    QdtArbiterCut* Preload(int32_t dataId);
    QdtArbiterCut* FindExistingCut(int32_t dataId);
    QdtArbiterCut* FindCutUnderRoot(int32_t dataId);
    int32_t AddPreloaded(QdtArbiterCut* cut);
    int32_t RemovePreloaded(QdtArbiterCut* cut);
    QdtArbiterCut* FindPreloaded(int32_t dataId) const;
    int32_t KeepOnlyPreloaded(QdtArbiterCut* keep);
    int32_t KeepPreloaded(int32_t dataId);
    int32_t ClearPreloaded();
    int32_t AddBehaviourChange(int32_t kind, int32_t a, int32_t b, int32_t c);
    int32_t AddSignal(int32_t signal);
    int32_t HasSignal(int32_t signal) const;
    void ClearSignals();
    QmxQuimbel* FindNodeInTrees(int32_t dataId);
    QmxQuimbel* FindNodeInTreesByValue(int32_t value);

    int32_t GetCutNumber() const { return m_Info != nullptr ? m_Info->cutNumber : -1; }
    int32_t GetGroupKey() const { return m_GroupKey; }
    int32_t GetState() const { return m_State; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }
    int32_t GetWaitFrames() const { return m_WaitFrames; }
    int32_t GetSwitchTarget() const { return m_SwitchTarget; }
    int32_t GetEntryCount() const { return m_EntryCount; }
    QmxQuimbel* GetSubTree(int32_t i) const { return i >= 0 && i < m_EntryCount ? m_SubTrees[i] : nullptr; }
    QdtArbiterCut* GetPreviousCut() const { return m_PreviousCut; }
    void SetPreviousCut(QdtArbiterCut* cut) { m_PreviousCut = cut; }
    const PreloadedNode* GetPreloadedList() const { return m_Preloaded; }
    const ChangeNode* GetChangeList() const { return m_Changes; }
    VxlScript* GetScript(int32_t n) const { return n == 0 ? m_Script1 : m_Script2; }
    void SetKernel(VxlKernel* kernel) { m_Kernel = kernel; }
    QmxResourceServer* GetPrivateServer() const { return m_PrivateServer; }

    // One step of the state machine (the finish pass runs it).
    void StepStateMachine();
    // The cut is destroyed or erased: every reference other cuts of the same parent hold to it
    // is cleared.
    void ForgetCut(QdtArbiterCut* gone);

private:
    bool Fail(const char* why);
    void FreeLists();
    bool BuildEntries();
    bool IsLoaded();
    void BindEntries();
    void ResetForStart();
    void MakeDueSubTrees();
    QmxQuimbel* MakeSubTree(int32_t i, QmxQdtArbiterDataCtrl* control);
    void EndCut();
    void ReleaseEntry(int32_t i);
    void StepScripts();
    QmxQdtArbiterDataCtrl* EntryControl(int32_t i);
    const QdtArbiterCutEntry* Entry(int32_t i) const { return &m_Entries[i]; }

    const _qdtArbiterCutInfo* m_Info = nullptr;
    int32_t m_GroupKey = -1;
    int32_t m_State = 1;
    int32_t m_FrameCounter = 0;
    int32_t m_WaitFrames = 0;
    int32_t m_SwitchTarget = -1;
    int32_t m_EntryCount = 0;
    const QdtArbiterCutEntry* m_Entries = nullptr;
    QmxQuimbel** m_SubTrees = nullptr;
    QmxMatrix** m_Matrices = nullptr;
    QmxQdtArbiterDataCtrl* m_Control = nullptr;
    QmxResourceServer* m_SharedServer = nullptr;
    QmxResourceServer* m_PrivateServer = nullptr;
    EscArbiterChunk* m_CutList = nullptr;
    VxlScript* m_Script1 = nullptr;
    VxlScript* m_Script2 = nullptr;
    VxlKernel* m_Kernel = nullptr;
    PreloadedNode* m_Preloaded = nullptr;
    PreloadedNode* m_PreloadedTail = nullptr;
    ChangeNode* m_Changes = nullptr;
    ChangeNode* m_ChangesTail = nullptr;
    SignalNode* m_Signals = nullptr;
    SignalNode* m_SignalsTail = nullptr;
    QdtArbiterCut* m_PreviousCut = nullptr;
};

// The control as an arbiter data control; null for another kind.
QmxQdtArbiterDataCtrl* QdtArbiterControlOf(QmxQdtDataControl* control);

// A script step: on the private kernel when one is set, else on the script system's kernel.
void QdtArbiterRunScript(VxlScript* script, VxlKernel* kernel);
