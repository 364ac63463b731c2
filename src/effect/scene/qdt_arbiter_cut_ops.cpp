// The operations that steer an arbiter cut: switch and start requests, preloading, its three
// lists, and the forwarding of make, erase and behaviour-list changes to its sub-trees.
#include <utility>

#include "effect/behaviour/mom_arbiter_link.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/scene/qdt_arbiter.h"

namespace arbiter_ops {

// A null node, as a failed allocation gives, returns false and leaves the list untouched, so
// callers can pass the allocation straight in and test only the result.
template <class Node>
bool AppendNode(Node** head, Node** tail, Node* node) {
    if (node == nullptr) return false;
    node->previous = *tail;
    node->next = nullptr;
    (*tail != nullptr ? (*tail)->next : *head) = node;
    *tail = node;
    return true;
}

// Moves head or tail when the node is at an end, then frees the node. A caller that goes on
// walking must read next beforehand.
template <class Node>
void UnlinkNode(Node** head, Node** tail, Node* node) {
    (node->previous != nullptr ? node->previous->next : *head) = node->next;
    (node->next != nullptr ? node->next->previous : *tail) = node->previous;
    qmx::BufferFree(node);
}

template <class Node>
void FreeAll(Node** head, Node** tail) {
    while (*head != nullptr) {
        Node* next = (*head)->next;
        qmx::BufferFree(*head);
        *head = next;
    }
    *tail = nullptr;
}

QdtArbiterCut* AsCut(QmxQuimbel* node) {
    return node != nullptr && node->GetType() == QMX_NODE_TYPE_ARBITER_CUT ? static_cast<QdtArbiterCut*>(node)
                                                                           : nullptr;
}

}  // namespace arbiter_ops

using arbiter_ops::AsCut;
using arbiter_ops::FreeAll;
using arbiter_ops::UnlinkNode;

// A target of -1 means no switch is pending, and the first request wins until ResetForStart. After
// a request for 12 with 30 frames, one for 15 returns 0 and 12 stays.
int32_t QdtArbiterCut::RequestSwitch(int32_t target, int32_t waitFrames) {
    if (IsFailed() || m_SwitchTarget != -1) return 0;
    m_SwitchTarget = target;
    m_WaitFrames = waitFrames;
    // State 7 measures waitFrames on this counter, so the frames already played must not count.
    m_FrameCounter = 0;
    m_State = 6;
    return 1;
}

// Goes to state 2 rather than straight to 5, so that the data is checked and ResetForStart runs
// before any sub-tree is made.
int32_t QdtArbiterCut::RequestStart() {
    if (IsFailed()) return 0;
    AddFlags(QDT_CUT_START);
    m_State = 2;
    return 1;
}

// State 9 does no loading or playing; the cut stays there until RequestStart.
int32_t QdtArbiterCut::MarkPreloaded() {
    if (IsFailed()) return 0;
    m_State = 9;
    return 1;
}

// Refused once a switch is pending or when the root does not allow the cut. A new cut is parked in
// state 9 and entered in m_Preloaded, where state 6 later finds it by data id.
QdtArbiterCut* QdtArbiterCut::Preload(int32_t dataId) {
    if (IsFailed() || m_SwitchTarget != -1) return nullptr;
    QdtArbiterRoot* root = GetArbiterRoot();
    if (root == nullptr || root->IsCutAllowed(dataId) == 0) return nullptr;
    if (QdtArbiterCut* existing = FindExistingCut(dataId)) {
        if (!existing->IsFailed()) existing->m_State = 9;
        QmxLogPrintf("[Arbiter][LoadFile] Exist!: %d.\n", dataId);
        return existing;
    }
    QdtArbiterCut* made = AsCut(root->MakeChildrenSelf(dataId, 1, 1, -1, -1));
    if (made == nullptr) return nullptr;
    made->m_State = 9;
    AddPreloaded(made);
    made->m_PreviousCut = this;
    QmxLogPrintf("[Arbiter][LoadFile] PreLoad: %d.\n", dataId);
    return made;
}

// Looks at this cut and the siblings after it. A sibling itself matches if it is live and has the
// id; a node deeper down must also have QMX_ST_DISABLED set. The first match ends the search, and
// a match that is not a cut gives null.
QdtArbiterCut* QdtArbiterCut::FindExistingCut(int32_t dataId) {
    if (IsFailed() || ContainsDataId(dataId) == 0) return nullptr;
    QmxQuimbel* taken = nullptr;
    for (QmxQuimbel* s = this; s != nullptr && taken == nullptr; s = s->GetNextSibling()) {
        if (s->GetRecord() != nullptr && s->GetDataId() == dataId && s->IsLive()) {
            taken = s;
        } else if (s->IsLive() && s->GetFirstChild() != nullptr) {
            QmxQuimbel* found = s->GetFirstChild()->FindByIdInTree(dataId);
            if (found != nullptr && found->IsLive() && (found->GetStatus() & QMX_ST_DISABLED) != 0) taken = found;
        }
    }
    return AsCut(taken);
}

QdtArbiterCut* QdtArbiterCut::FindCutUnderRoot(int32_t dataId) {
    if (IsFailed() || ContainsDataId(dataId) == 0 || GetParent() == nullptr) return nullptr;
    return AsCut(GetParent()->FindByIdInTree(dataId));
}

// The list holds a plain pointer and does not own the cut; ForgetCut takes it out when the cut is
// destroyed. Duplicates are not looked for, so one cut can be listed twice.
int32_t QdtArbiterCut::AddPreloaded(QdtArbiterCut* cut) {
    if (IsFailed() || cut == nullptr || cut->GetIndex() != QDT_ARBITER_CUT_INDEX) return 0;
    auto* node = qmx::BufferNewRecord<PreloadedNode>();
    if (!arbiter_ops::AppendNode(&m_Preloaded, &m_PreloadedTail, node)) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    node->cut = cut;
    return 1;
}

// Removes the first entry for the cut only and leaves the cut itself alone.
int32_t QdtArbiterCut::RemovePreloaded(QdtArbiterCut* cut) {
    if (IsFailed() || cut == nullptr) return 0;
    for (PreloadedNode* n = m_Preloaded; n != nullptr; n = n->next) {
        if (n->cut != cut) continue;
        UnlinkNode(&m_Preloaded, &m_PreloadedTail, n);
        return 1;
    }
    return 0;
}

QdtArbiterCut* QdtArbiterCut::FindPreloaded(int32_t dataId) const {
    if (IsFailed()) return nullptr;
    for (const PreloadedNode* n = m_Preloaded; n != nullptr; n = n->next)
        if (n->cut->GetDataId() == dataId) return n->cut;
    return nullptr;
}

// Erases the listed cuts other than keep, each after its own preloaded cuts. If A lists B and C
// and B lists D, keeping C on A erases D, then B. Null keeps none.
int32_t QdtArbiterCut::KeepOnlyPreloaded(QdtArbiterCut* keep) {
    if (IsFailed()) return 0;
    PreloadedNode* n = m_Preloaded;
    while (n != nullptr) {
        // UnlinkNode frees n, so the next pointer is read first.
        PreloadedNode* next = n->next;
        if (n->cut != keep) {
            QdtArbiterCut* cut = n->cut;
            cut->KeepOnlyPreloaded(nullptr);
            cut->Erase();
            UnlinkNode(&m_Preloaded, &m_PreloadedTail, n);
        }
        n = next;
    }
    return 1;
}

// If no listed cut has this id, found is null and the whole list is erased; the result is then 0.
int32_t QdtArbiterCut::KeepPreloaded(int32_t dataId) {
    if (IsFailed()) return 0;
    QdtArbiterCut* found = FindPreloaded(dataId);
    KeepOnlyPreloaded(found);
    return found != nullptr ? 1 : 0;
}

// Unlike KeepOnlyPreloaded this does not erase the cuts, only the record of them.
int32_t QdtArbiterCut::ClearPreloaded() {
    if (IsFailed()) return 0;
    FreeAll(&m_Preloaded, &m_PreloadedTail);
    return 1;
}

// Records a change for sub-trees made later and applies nothing itself. Kinds 0 to 2 are accepted,
// but MakeSubTree replays only kind 1.
int32_t QdtArbiterCut::AddBehaviourChange(int32_t kind, int32_t a, int32_t b, int32_t c) {
    if (IsFailed() || kind < 0 || kind > 2 || a < 0 || b < 0 || c < 0) return 0;
    auto* node = qmx::BufferNewRecord<ChangeNode>();
    if (!arbiter_ops::AppendNode(&m_Changes, &m_ChangesTail, node)) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    node->kind = kind;
    node->values[0] = a;
    node->values[1] = b;
    node->values[2] = c;
    return 1;
}

// Equal signals are stored again, which HasSignal does not notice. They stay until ClearSignals,
// which ResetForStart calls.
int32_t QdtArbiterCut::AddSignal(int32_t signal) {
    if (IsFailed()) return 0;
    auto* node = qmx::BufferNewRecord<SignalNode>();
    if (!arbiter_ops::AppendNode(&m_Signals, &m_SignalsTail, node)) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    node->signal = signal;
    return 1;
}

int32_t QdtArbiterCut::HasSignal(int32_t signal) const {
    if (IsFailed()) return 0;
    for (const SignalNode* n = m_Signals; n != nullptr; n = n->next)
        if (n->signal == signal) return 1;
    return 0;
}

void QdtArbiterCut::ClearSignals() {
    if (!IsFailed()) FreeAll(&m_Signals, &m_SignalsTail);
}

// Has no IsFailed() test, unlike ClearPreloaded and ClearSignals, because the destructor must also
// free the lists of a failed cut.
void QdtArbiterCut::FreeLists() {
    FreeAll(&m_Preloaded, &m_PreloadedTail);
    FreeAll(&m_Changes, &m_ChangesTail);
    FreeAll(&m_Signals, &m_SignalsTail);
}

// Searches the sub-trees in entry order and returns the first hit, so an id present in two of them
// resolves to the lower entry.
QmxQuimbel* QdtArbiterCut::FindNodeInTrees(int32_t dataId) {
    if (IsFailed() || IsPlaying() == 0) return nullptr;
    for (int32_t i = 0; i < m_EntryCount; ++i)
        if (m_SubTrees[i] != nullptr)
            if (QmxQuimbel* found = m_SubTrees[i]->FindByIdInTree(dataId)) return found;
    return nullptr;
}

QmxQuimbel* QdtArbiterCut::FindNodeInTreesByValue(int32_t value) {
    if (IsFailed() || IsPlaying() == 0) return nullptr;
    for (int32_t i = 0; i < m_EntryCount; ++i)
        if (m_SubTrees[i] != nullptr)
            if (QmxQuimbel* found = m_SubTrees[i]->FindByValue(value)) return found;
    return nullptr;
}

// Passes the request to each sub-tree that exists, and the result is that of the last one asked.
// An entry that is not yet due gets nothing.
QmxQuimbel* QdtArbiterCut::MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                                        int32_t index) {
    if (IsFailed() || IsPlaying() == 0) return nullptr;
    QmxQuimbel* result = nullptr;
    for (int32_t i = 0; i < m_EntryCount; ++i)
        if (m_SubTrees[i] != nullptr) result = m_SubTrees[i]->MakeChildren(id, multiplier, immediate, selector, index);
    return result;
}

void QdtArbiterCut::EraseChildren(int32_t id, int32_t index) {
    if (IsFailed() || IsPlaying() == 0) return;
    for (int32_t i = 0; i < m_EntryCount; ++i)
        if (m_SubTrees[i] != nullptr) m_SubTrees[i]->EraseChildren(id, index);
}

// Applies the change to existing sub-trees only and records nothing; AddBehaviourChange is the way
// to reach later ones.
void QdtArbiterCut::ForwardMomListChange(int32_t, int32_t dataId, int32_t listId) {
    if (IsFailed() || IsPlaying() == 0) return;
    for (int32_t i = 0; i < m_EntryCount; ++i)
        if (m_SubTrees[i] != nullptr) m_SubTrees[i]->ChangeMomListSiblings(m_SubTrees[i], dataId, listId, -1);
}

void QdtArbiterCut::ForwardMomListChangeToRoot(int32_t, int32_t dataId, int32_t listId) {
    if (IsFailed() || IsPlaying() == 0) return;
    if (QdtArbiterRoot* root = GetArbiterRoot()) root->ForwardMomListChange(dataId, listId);
}

// Called from the destructor of a sibling cut. It runs for a failed cut too, since that may still
// hold the pointer, and it removes all entries for the cut, duplicates included.
void QdtArbiterCut::ForgetCut(QdtArbiterCut* gone) {
    if (m_PreviousCut == gone) m_PreviousCut = nullptr;
    for (PreloadedNode* n = m_Preloaded; n != nullptr;) {
        PreloadedNode* next = n->next;
        if (n->cut == gone) UnlinkNode(&m_Preloaded, &m_PreloadedTail, n);
        n = next;
    }
    // A link behaviour may sit in any of the three lists and keep its own pointer to the cut, so
    // all three are searched.
    const std::pair<QmxMomEntry*, int32_t> lists[] = {
        {GetPreList(), GetPreCount()}, {GetMainList(), GetMainCount()}, {GetPostList(), GetPostCount()}};
    for (const auto& list : lists) {
        for (int32_t i = 0; list.first != nullptr && i < list.second; ++i) {
            QmxMomentum* behaviour = list.first[i].instance;
            if (behaviour != nullptr && behaviour->GetType() == MomArbiterLink::kTypeId)
                static_cast<MomArbiterLink*>(behaviour)->ForgetCut(gone);
        }
    }
}
