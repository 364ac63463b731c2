// The arbiter cut: construction, loading, the state machine and the sub-trees it plays.
#include "effect/behaviour/mom_arbiter_link.h"
#include "effect/core/essence/esc_arbiter.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_script_data.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_file_name.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_qdt_arbiter_data_ctrl.h"
#include "effect/core/qmx_resource_server.h"
#include "effect/scene/qdt_arbiter.h"
#include "effect/scene/qdt_group.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_quimbel_internal.h"
#include "effect/vm/vxl_script.h"

namespace arbiter_cut {

constexpr int32_t kScriptTraceLevel = 4;
constexpr uint32_t kTreeCoreType = 4;

// A null name counts as not plain, so a nameless item is treated as arbiter data: BuildEntries
// gives its control the folder and MakeSubTree builds an arbiter root for it.
bool IsPlainData(const char* name) {
    return name != nullptr &&
           QmxFileName::SamePath(QmxFileName::GetExtension(name).CStr(), QDT_ARBITER_PLAIN_DATA_EXTENSION) != 0;
}

}  // namespace arbiter_cut

using arbiter_cut::IsPlainData;

// Each refusal goes through Fail and returns early, which leaves the object alive with
// QMX_FLAG_FAILED set. The other methods therefore test IsFailed() before they touch the lists or
// arrays, and the destructor tests most pointers one by one.
QdtArbiterCut::QdtArbiterCut(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                             const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters), m_Control(QdtArbiterControlOf(control)) {
    m_Info = reinterpret_cast<const _qdtArbiterCutInfo*>(QmxQdtTypeRecord(this, sizeof(_qdtArbiterCutInfo)));
    if (m_Info != nullptr) m_GroupKey = m_Info->groupKey;
    m_SharedServer = m_Control != nullptr ? m_Control->GetResourceServer() : nullptr;
    if (m_Info == nullptr || QmxCoreParamsOf(record) == nullptr || m_Control == nullptr || m_SharedServer == nullptr) {
        Fail(m_Info == nullptr ? "no cut record" : "no core record, data control or resource server");
        return;
    }
    m_PrivateServer = new QmxResourceServer();
    if (m_PrivateServer == nullptr) {
        Fail("no resource server");
        return;
    }
    m_PrivateServer->ClearFlags(QMX_FLAG_BUSY);
    m_CutList = static_cast<EscArbiterChunk*>(FindEssence(EscArbiterChunk::kTypeId, 0));
    if (m_CutList == nullptr) {
        Fail("no cut list");
        return;
    }
    // The count stored in the table and the count that GetCutCount reports are kept apart so that
    // they can be compared below.
    const EscCutTable* table = m_CutList->GetTable();
    const int32_t stored = table != nullptr ? table->count : 0;
    m_EntryCount = m_CutList->GetCutCount();
    QmxLogPrintf("[Arbiter][Cut] Play %d PFC data.\n", stored);
    if (auto* script = static_cast<EscScript*>(FindEssence(EscScript::kTypeId, 0)); script && script->GetScript()) {
        m_Script1 = new VxlScript(script->GetScript(), script->GetScriptSize(), GetTreeName(), nullptr,
                                  arbiter_cut::kScriptTraceLevel);
        if (m_Script1 != nullptr) m_Script1->SetNode(this);
    }
    // The second script is optional and comes from item 0 of the chunk. Both scripts are bound to
    // this node and run in order by StepScripts.
    if (auto* chunk = static_cast<EscChunk*>(FindEssence(EscChunk::kTypeId, 0)); chunk && chunk->GetItemCount() > 0) {
        void* image = chunk->GetItemResource(0);
        if (image != nullptr) {
            m_Script2 = new VxlScript(image, chunk->GetItemSize(0), nullptr, nullptr, arbiter_cut::kScriptTraceLevel);
            if (m_Script2 != nullptr) m_Script2->SetNode(this);
        }
    }
    SetStatus(GetStatus() & ~(QMX_ST_NO_START | QMX_ST_NO_FINISH));
    // A table that declares 5 entries while GetCutCount reports 0 is refused here. A stored count
    // of 0 skips this test; if GetCutCount is 0 as well, BuildEntries refuses the cut with "no
    // entries".
    if (stored != 0 && m_EntryCount != stored) {
        m_EntryCount = 0;
        Fail("cut list count or entries outside the data");
        return;
    }
    if (!BuildEntries()) return;
    // With both flags clear, the state machine can load the data but stops in state 4 until
    // RequestStart sets QDT_CUT_START.
    ClearFlags(QDT_CUT_LOADED | QDT_CUT_START);
    m_State = 1;
}

// Returns false so that BuildEntries can log, flag and leave in one statement. It frees nothing;
// that is left to the destructor.
bool QdtArbiterCut::Fail(const char* why) {
    QmxLogPrintf("[Arbiter][Cut] Refused: %s.\n", why);
    AddFlags(QMX_FLAG_FAILED);
    return false;
}

// Checks each resource index before it allocates anything, then builds a matrix and starts loading
// for each entry. m_Entries points into the data of the cut list and is not owned. On failure
// m_EntryCount goes back to 0, so loops bounded by it never index arrays that were not allocated.
bool QdtArbiterCut::BuildEntries() {
    if (m_EntryCount == 0) return Fail("no entries");
    m_Entries = reinterpret_cast<const QdtArbiterCutEntry*>(m_CutList->GetCut(0));
    if (m_Entries == nullptr) return Fail("entry 0 missing");
    // A single entry with index -1 marks a cut that plays nothing. It succeeds with a count of 0
    // and no arrays, and such a cut still runs its scripts and its state machine.
    if (m_EntryCount == 1 && m_Entries[0].resourceIndex == -1) {
        m_EntryCount = 0;
        return true;
    }
    const uint32_t items = m_CutList->GetItemCount();
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        const int32_t item = m_Entries[i].resourceIndex;
        // With 3 items the valid indices are 0 to 2, so both 3 and -1 are refused. The sign is
        // tested before the cast to unsigned.
        if (item < 0 || static_cast<uint32_t>(item) >= items) {
            QmxLogPrintf("[Arbiter][Cut] Refused: entry %d names item %d of %u.\n", i, item, items);
            m_EntryCount = 0;
            AddFlags(QMX_FLAG_FAILED);
            return false;
        }
    }
    // The zero fill matters: a null slot in m_SubTrees means "not made yet" to MakeDueSubTrees and
    // "skip" to the other loops.
    m_SubTrees = static_cast<QmxQuimbel**>(qmx::BufferAllocZero(uint64_t(m_EntryCount) * sizeof(QmxQuimbel*)));
    m_Matrices = static_cast<QmxMatrix**>(qmx::BufferAllocZero(uint64_t(m_EntryCount) * sizeof(QmxMatrix*)));
    if (m_SubTrees == nullptr || m_Matrices == nullptr) {
        m_EntryCount = 0;
        return Fail("no memory for the entries");
    }
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        const QdtArbiterCutEntry& entry = m_Entries[i];
        // Row 3 holds the translation, so an offset of (1, 2, 3) gives an identity matrix with
        // m[3][0..2] = 1, 2, 3.
        auto* matrix = static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix)));
        if (matrix != nullptr) {
            qmx::scene::SetIdentity(matrix);
            matrix->m[3][0] = entry.offset[0];
            matrix->m[3][1] = entry.offset[1];
            matrix->m[3][2] = entry.offset[2];
        }
        m_Matrices[i] = matrix;
        // An item already loaded in the cut list brings its own control; any other is acquired
        // through the arbiter control and may become ready later. EntryControl must make the same
        // choice to find the control again.
        if (m_CutList->IsCutLoaded(entry.resourceIndex) != 0) {
            QmxQdtArbiterDataCtrl* control = m_CutList->GetCutDataControl(entry.resourceIndex);
            if (control == nullptr) continue;
            if (!IsPlainData(m_CutList->GetCutFileName(entry.resourceIndex))) control->SetFolder(m_Control->GetFolder());
            control->LoadFromServer(m_SharedServer);
        } else {
            m_Control->Acquire(m_CutList, entry.resourceIndex);
        }
    }
    return true;
}

// Teardown follows dependence: the sub-trees go before the matrices they were given and before the
// items they were made from, and the private server goes last.
QdtArbiterCut::~QdtArbiterCut() {
    if (!IsFailed()) {
        for (int32_t i = 0; i < m_EntryCount; ++i) {
            if (m_SubTrees[i] != nullptr) {
                m_SubTrees[i]->Erase();
                QmxQuimbel::SweepPass(m_SubTrees[i], nullptr);
                m_SubTrees[i] = nullptr;
            }
        }
    }
    if (m_Matrices != nullptr) {
        for (int32_t i = 0; i < m_EntryCount; ++i) qmx::BufferFree(m_Matrices[i]);
    }
    // Each script is detached from this node before it is deleted, so its destruction does not
    // work on a node that is half torn down.
    for (VxlScript* script : {m_Script1, m_Script2}) {
        if (script != nullptr) script->SetNode(nullptr);
        delete script;
    }
    m_Script1 = m_Script2 = nullptr;
    qmx::BufferFree(m_SubTrees);
    qmx::BufferFree(m_Matrices);
    m_SubTrees = nullptr;
    m_Matrices = nullptr;
    // Items are acquired only after BuildEntries has set m_Entries, so a cut refused before that
    // point has nothing to release.
    if (m_Control != nullptr && m_CutList != nullptr && m_Entries != nullptr) m_Control->ReleaseItems(m_CutList);
    FreeLists();  // also for a cut that failed after its lists were filled
    if (m_PrivateServer != nullptr) {
        m_PrivateServer->Clear();
        delete m_PrivateServer;
        m_PrivateServer = nullptr;
    }
    // Sibling cuts may hold raw pointers to this one in their preload lists, previous-cut fields
    // and link behaviours. ForgetCut removes them; without it a sibling could later start or erase
    // a deleted cut.
    if (GetParent() != nullptr && (GetStatus() & QMX_ST_PARENT_DELETING) == 0) {
        for (QmxQuimbel* c = GetParent()->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
            if (c != this && c->GetType() == QMX_NODE_TYPE_ARBITER_CUT) static_cast<QdtArbiterCut*>(c)->ForgetCut(this);
    }
}

QmxQuimbel* QdtArbiterCut::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                  const void* parameters) {
    return new QdtArbiterCut(parent, control, static_cast<const QmxNodeRecord*>(record),
                             static_cast<const QmxMakeParams*>(parameters));
}

// An entry whose sub-tree is not made, or has no child, counts as finished. With 3 entries, one
// not yet due and two with QDT_CUT_FINISHED on their first child, the result is 1.
int32_t QdtArbiterCut::AreTreesFinished() const {
    if (m_EntryCount == 0) return 1;
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        QmxQuimbel* first = m_SubTrees[i] != nullptr ? m_SubTrees[i]->GetFirstChild() : nullptr;
        if (first != nullptr && (first->GetFlags() & QDT_CUT_FINISHED) == 0) return 0;
    }
    return 1;
}

// Both the record type and the node type must match before the cast. A root built with a null
// record gives null, so callers have to handle that case.
QdtArbiterRoot* QdtArbiterCut::GetArbiterRoot() const {
    QmxQuimbel* parent = GetParent();
    if (parent == nullptr || parent->GetRecord() == nullptr ||
        parent->GetRecord()->typeId != QMX_NODE_TYPE_ARBITER_ROOT || parent->GetType() != QMX_NODE_TYPE_ARBITER_ROOT)
        return nullptr;
    return static_cast<QdtArbiterRoot*>(parent);
}

// The first key wins. A cut whose record says 5 keeps 5 when state 6 hands over the key of the cut
// before it; one still at -1 takes that key.
void QdtArbiterCut::SetGroupKey(int32_t key) {
    if (m_GroupKey == -1) m_GroupKey = key;
}

void QdtArbiterCut::StepScripts() {
    QdtArbiterRunScript(m_Script1, m_Kernel);
    QdtArbiterRunScript(m_Script2, m_Kernel);
}

// The sub-trees are made with a null parent, so a walk over this cut's children does not reach
// them. Start, Update, DrawSubtree and Finish each run their pass on them by hand.
void QdtArbiterCut::Start(QmxQuimbel*) {
    if (IsFailed() || IsPlaying() == 0) return;
    // With finishFlag set, one finished sub-tree is enough to flag the cut, whereas
    // AreTreesFinished asks for all of them. QdtArbiterRoot::Update then copies the flag from the
    // cut to the root.
    if (m_EntryCount > 0 && m_Info->finishFlag != 0) {
        for (int32_t i = 0; i < m_EntryCount; ++i) {
            QmxQuimbel* first = m_SubTrees[i] != nullptr ? m_SubTrees[i]->GetFirstChild() : nullptr;
            if (first != nullptr && (first->GetFlags() & QDT_CUT_FINISHED) != 0) {
                AddFlags(QDT_CUT_FINISHED);
                break;
            }
        }
    }
    for (int32_t i = 0; i < m_EntryCount; ++i)
        if (m_SubTrees[i] != nullptr) QmxQuimbel::StartPass(m_SubTrees[i], nullptr);
}

void QdtArbiterCut::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    // The cut's own behaviours are applied even while it is not playing; its scripts and sub-trees
    // stand still.
    if (IsPlaying() == 0) {
        ApplyMomentums();
        return;
    }
    StepScripts();
    ApplyMomentums();
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        QmxQuimbel* tree = m_SubTrees[i];
        if (tree == nullptr) continue;
        // With no parent to take them from, a sub-tree gets its placement and the cut's time scale
        // again each frame, before its update pass.
        tree->SetWorldMatrix(m_Matrices[i]);
        tree->FreezeMatrix();
        tree->SetTimeScale(GetTimeScale());
        QmxQuimbel::UpdatePass(tree, nullptr);
    }
}

void QdtArbiterCut::DrawSubtree(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (!IsFailed() && IsPlaying() != 0) {
        for (int32_t i = 0; i < m_EntryCount; ++i) {
            QmxQuimbel* tree = m_SubTrees[i];
            if (tree == nullptr) continue;
            // A tree can be made after the cut's last Update, because Finish makes them. It is
            // updated here first so that it is not drawn without having been updated.
            if ((tree->GetStatus() & QMX_ST_UPDATED) == 0) QmxQuimbel::UpdatePass(tree, nullptr);
            if (tree->GetFirstChild() != nullptr) tree->DrawTree(nullptr, sorter, passCode);
        }
    }
    QmxQuimbel::DrawSubtree(parent, sorter, passCode);
}

// The state machine steps after the passes, so it never makes or releases a sub-tree while the
// loop above runs over them. It also steps when the cut is not playing, which lets loading go on.
void QdtArbiterCut::Finish(QmxQuimbel*) {
    if (IsFailed()) return;
    if (IsPlaying() != 0) {
        for (int32_t i = 0; i < m_EntryCount; ++i) {
            if (m_SubTrees[i] == nullptr) continue;
            QmxQuimbel::FinishPass(m_SubTrees[i], nullptr);
            QmxQuimbel::SweepPass(m_SubTrees[i], nullptr);
        }
    }
    StepStateMachine();
}

// Null means the data is not available yet; IsLoaded and MakeDueSubTrees then try again on a later
// step. The index is not checked here, so i must be below m_EntryCount.
QmxQdtArbiterDataCtrl* QdtArbiterCut::EntryControl(int32_t i) {
    const int32_t item = m_Entries[i].resourceIndex;
    if (m_CutList->IsCutLoaded(item) != 0) return m_CutList->GetCutDataControl(item);
    return m_Control->GetControl(m_CutList, item);
}

// Once QDT_CUT_LOADED is set the entries are not asked again. The flag itself is set by state 3,
// after the servers are idle too. A cut without entries counts as loaded.
bool QdtArbiterCut::IsLoaded() {
    if (IsFailed()) return false;
    if ((GetFlags() & QDT_CUT_LOADED) != 0) return true;
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        if (EntryControl(i) == nullptr) {
            ClearFlags(QDT_CUT_LOADED);
            return false;
        }
    }
    return true;
}

// Runs on each pass through state 3, so a cut sent back to state 2 by RequestStart binds its
// entries again.
void QdtArbiterCut::BindEntries() {
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        QmxQdtArbiterDataCtrl* control = EntryControl(i);
        if (control == nullptr) continue;
        control->LoadFromServer(m_PrivateServer);
        if (m_SharedServer != nullptr) control->LoadFromServer(m_SharedServer);
    }
}

// Makes a cut playable again: a target of -1 lets RequestSwitch accept a new request, and a
// counter of 0 makes startFrame count from this start. Signals from the earlier run are dropped.
void QdtArbiterCut::ResetForStart() {
    m_SwitchTarget = -1;
    m_FrameCounter = 0;
    m_WaitFrames = 0;
    for (int32_t i = 0; i < GetPostCount(); ++i) {
        QmxMomentum* behaviour = GetPostList()[i].instance;
        if (behaviour == nullptr) continue;
        behaviour->ClearFlags(QMX_MOM_FLAG_FINISHED);
        if (behaviour->GetType() == MomArbiterLink::kTypeId) static_cast<MomArbiterLink*>(behaviour)->ClearNextCut();
    }
    ClearSignals();
}

// Finish steps this once per call. 1 is new, 2 waits for the controls, 3 for the servers, 4 for
// the start flag, 5 plays, 6 brings in the next cut, 7 waits before ending, 8 is ended, 9 is
// parked, and 10 raises the start flag and goes to 2. The fallthroughs let one call pass several
// states: with all data ready, a new cut goes from 1 to 4 at once.
void QdtArbiterCut::StepStateMachine() {
    switch (m_State) {
        case 1:
            m_State = 2;
            [[fallthrough]];
        case 2:
            if (!IsLoaded()) return;
            m_State = 3;
            [[fallthrough]];
        case 3:
            if (m_PrivateServer->IsBusy() || (m_SharedServer != nullptr && m_SharedServer->IsBusy())) {
                m_PrivateServer->Poll();
                return;
            }
            BindEntries();
            AddFlags(QDT_CUT_LOADED);
            m_State = 4;
            [[fallthrough]];
        case 4:
            if ((GetFlags() & QDT_CUT_START) == 0) return;
            ResetForStart();
            // The counter is 0 here, so entries with startFrame 0 appear in the same step as the
            // start. State 5 counts first and then makes, so startFrame 3 appears in its third
            // step.
            MakeDueSubTrees();
            m_State = 5;
            return;
        case 5:
            ++m_FrameCounter;
            MakeDueSubTrees();
            return;
        case 6: {
            // A preloaded cut is used if there is one; otherwise the root makes it now. If neither
            // gives a cut, the machine still goes on to state 7 and this cut ends without a
            // successor.
            QdtArbiterCut* next = FindPreloaded(m_SwitchTarget);
            if (next != nullptr) {
                next->RequestStart();
            } else if (QdtArbiterRoot* root = GetArbiterRoot()) {
                QmxQuimbel* made = root->MakeCut(m_SwitchTarget);
                next = made != nullptr && made->GetType() == QMX_NODE_TYPE_ARBITER_CUT ? static_cast<QdtArbiterCut*>(made)
                                                                                       : nullptr;
                if (next != nullptr) {
                    AddPreloaded(next);
                    KeepOnlyPreloaded(next);
                    next->RequestStart();
                }
            }
            if (next != nullptr) {
                next->SetGroupKey(m_GroupKey);
                // Preload may have pointed the next cut back at this one, which is about to end,
                // so the link is cut.
                next->SetPreviousCut(nullptr);
            }
            m_State = 7;
        }
            [[fallthrough]];
        case 7:
            ++m_FrameCounter;
            // RequestSwitch set the counter to 0 and state 6 falls through, so the first test sees
            // 1. A wait of 0 or 1 ends the cut in the same step, a wait of 3 two steps later.
            if (m_FrameCounter < m_WaitFrames) return;
            EndCut();
            return;
        case 8:
        case 9:
            // Clearing the flags on each step means that setting QDT_CUT_START alone does not wake
            // a parked cut. RequestStart also moves it to state 2.
            ClearFlags(QDT_CUT_LOADED | QDT_CUT_START);
            return;
        case 10:
            AddFlags(QDT_CUT_START);
            m_State = 2;
            return;
        default:
            return;
    }
}

// If every entry is marked to end with the cut, the cut erases itself. Otherwise only the marked
// sub-trees go: with marks on entries 0 and 2, entry 1 stays and the cut is parked in state 9. A
// cut without entries takes the erase path.
void QdtArbiterCut::EndCut() {
    bool allEnd = true;
    for (int32_t i = 0; i < m_EntryCount; ++i)
        if ((m_Entries[i].flags & QDT_CUT_ENTRY_ENDS_WITH_CUT) == 0) allEnd = false;
    if (!allEnd) {
        for (int32_t i = 0; i < m_EntryCount; ++i)
            if ((m_Entries[i].flags & QDT_CUT_ENTRY_ENDS_WITH_CUT) != 0) ReleaseEntry(i);
        m_State = 9;
    } else {
        Erase();
        for (int32_t i = 0; i < m_EntryCount; ++i) ReleaseEntry(i);
        m_State = 8;
    }
    // This frees only the list nodes. The next cut may be in the list and has to live on.
    ClearPreloaded();
}

void QdtArbiterCut::ReleaseEntry(int32_t i) {
    if (i < 0 || i >= m_EntryCount || IsFailed()) return;
    if (m_SubTrees[i] != nullptr) {
        m_SubTrees[i]->Erase();
        QmxQuimbel::SweepPass(m_SubTrees[i], nullptr);
        m_SubTrees[i] = nullptr;
    }
    // The offset matrix stays for a sub-tree made again when the cut plays again; the
    // destructor frees it.
}

// Safe to repeat each frame, since a filled slot is skipped and an entry without a control is
// tried again. If one tree cannot be made the whole cut is flagged as failed, and Update and
// Finish then do nothing.
void QdtArbiterCut::MakeDueSubTrees() {
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        if (m_SubTrees[i] != nullptr || m_Entries[i].startFrame > m_FrameCounter) continue;
        QmxQdtArbiterDataCtrl* control = EntryControl(i);
        if (control == nullptr) continue;
        m_SubTrees[i] = MakeSubTree(i, control);
        if (m_SubTrees[i] == nullptr) AddFlags(QMX_FLAG_FAILED);
    }
}

// Returns a root with no parent, which the caller keeps in m_SubTrees. Arbiter data gets a
// QdtArbiterRoot around its nodes; plain data gets a QdtRoot with the offset matrix, a core if its
// factory is found, and the recorded behaviour changes.
QmxQuimbel* QdtArbiterCut::MakeSubTree(int32_t i, QmxQdtArbiterDataCtrl* control) {
    const char* name = m_CutList->GetCutFileName(m_Entries[i].resourceIndex);
    QmxQuimbel* root = nullptr;
    if (!IsPlainData(name)) {
        // Nothing else gives the control of inner arbiter data a resource server, and its cuts
        // need one: they share this cut's.
        if (control->GetResourceServer() == nullptr) control->SetResourceServer(m_SharedServer);
        // The null record makes this root a mere wrapper: its Update does nothing, and
        // QdtArbiterRoot::From steps through it to the first child.
        root = new QdtArbiterRoot(nullptr, control, nullptr, nullptr);
        if (root == nullptr) return nullptr;
        for (uint32_t n = 0; n < control->GetNodeCount(); ++n) {
            QmxQuimbel* tree = root->MakeTree(control, static_cast<int32_t>(n), -1);
            if (tree != nullptr) tree->FlushMakersTree();
        }
        return root;
    }
    root = new QdtRoot(nullptr, control);
    if (root == nullptr) return nullptr;
    root->SetWorldMatrix(m_Matrices[i]);
    if (QmxCoreFactory factory = QmxFindCore(arbiter_cut::kTreeCoreType)) root->SetCore(factory(root, 1, 0, 0));
    for (uint32_t n = 0; n < control->GetNodeCount(); ++n) {
        QmxQuimbel* tree = root->MakeTree(control, static_cast<int32_t>(n), -1);
        if (tree != nullptr) tree->FlushMakersTree();
        // ForwardMomListChange reaches only the trees that exist when it is called. Replaying the
        // recorded changes of kind 1 brings a later tree into line; the third value is not used
        // here.
        for (const ChangeNode* c = m_Changes; c != nullptr; c = c->next)
            if (c->kind == 1) root->ChangeMomListSiblings(root, c->values[0], c->values[1], -1);
    }
    return root;
}
