// Undo and redo of the recorded actions. Each step finds its node by history id from the root and
// works on it with its recording bit cleared, so that nothing it does is recorded again.
#include "effect/atre/atr_history.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_parser.h"

namespace {

// Whether the step works on the action's parent rather than on its node: the node is not in the
// tree then (undoing a deletion or a cut, redoing an addition).
bool AtrStepUsesParent(int32_t kind, bool undo) {
    if (undo) return kind == ATR_ACTION_DELETE_NODE || kind == ATR_ACTION_CUT_NODE;
    return kind == ATR_ACTION_ADD_NODE;
}

}  // namespace

bool AtrHistoryManager::RestoreSubtree(AtrAction* action, AtrNode* parent, uint32_t parentFlags) {
    AtrNode* subtree = m_Parser->ParseText(action->m_Text.CStr(), nullptr);
    if (subtree == nullptr) return false;
    // The text holds one subtree; anything after it is not ours.
    while (subtree->GetNext() != nullptr) AtrDeleteNode(subtree->GetNext(), nullptr);
    subtree->ReadHistoryIds();
    AttachSubtree(subtree);
    subtree->ReplaceFlagsQuietly((subtree->GetFlags() & ~ATR_NODE_RECORDED) | (parentFlags & ATR_NODE_RECORDED));
    parent->InsertChild(subtree, action->m_Index);
    m_LastNode = subtree;
    return true;
}

bool AtrHistoryManager::ApplyValueStep(AtrAction* action, AtrNode* node, bool undo) {
    AtrAttribute& newSlot = action->m_NewSlot;
    AtrAttribute& oldSlot = action->m_OldSlot;
    switch (action->m_Kind) {
        case ATR_ACTION_ADD_ATTRIBUTE:
            if (undo) {
                AtrAttribute* attribute = node->FindAttribute(newSlot.GetName(), 0);
                if (attribute != nullptr) newSlot.Set(attribute->GetName(), *attribute->GetValue());
                node->DeleteAttribute(newSlot.GetName());
            } else {
                node->AddAttributeAt(newSlot.GetName(), *newSlot.GetValue(), -1);
            }
            return true;
        case ATR_ACTION_DELETE_ATTRIBUTE:
            if (undo)
                node->AddAttributeAt(oldSlot.GetName(), *oldSlot.GetValue(), -1);
            else
                node->DeleteAttribute(oldSlot.GetName());
            return true;
        case ATR_ACTION_SET_ATTRIBUTE:
            node->SetAttribute(oldSlot.GetName(), undo ? *oldSlot.GetValue() : *newSlot.GetValue());
            return true;
        case ATR_ACTION_ADD_DATA:
            // Redone at the position it was added at, which is the end for every appending adder.
            if (undo)
                node->DeleteDataAt(action->m_Index);
            else
                node->AddDataAt(*newSlot.GetValue(), action->m_Index);
            return true;
        case ATR_ACTION_DELETE_DATA:
            if (undo)
                node->AddDataAt(*oldSlot.GetValue(), action->m_Index);
            else
                node->DeleteDataAt(action->m_Index);
            return true;
        case ATR_ACTION_SET_DATA:
            node->SetData(action->m_Index, undo ? *oldSlot.GetValue() : *newSlot.GetValue());
            return true;
        case ATR_ACTION_FLAGS:
            node->ReplaceFlagsQuietly(undo ? oldSlot.GetUnsigned() : newSlot.GetUnsigned());
            return true;
        default:
            return false;
    }
}

bool AtrHistoryManager::ApplyStep(AtrAction* action, bool undo) {
    const int32_t kind = action->m_Kind;
    const bool onParent = AtrStepUsesParent(kind, undo);
    AtrNode* node = m_Root != nullptr ? m_Root->FindById(onParent ? action->m_ParentId : action->m_NodeId) : nullptr;
    if (node == nullptr) return false;
    const uint32_t saved = node->GetFlags();
    node->ReplaceFlagsQuietly(saved & ~ATR_NODE_RECORDED);
    m_LastNode = node;
    bool ok = true;
    if (onParent) {
        ok = RestoreSubtree(action, node, saved);
    } else if (kind <= ATR_ACTION_CUT_NODE) {
        // Undoing an addition, or redoing a deletion or a cut: the node goes. The node that was
        // cut lives on with whoever cut it; the copy undo put back belongs to no one once cut.
        if (undo) {
            node->WriteHistoryIds();
            action->m_Text.Clear();
            m_Parser->WriteNode(action->m_Text, node, 0, 0);
            action->m_Index = node->GetIndex();
        }
        AtrDeleteNode(node, nullptr);
        m_LastNode = nullptr;
        return true;
    } else {
        ok = ApplyValueStep(action, node, undo);
        // A flag step has set the flags it wanted, recording bit included.
        if (kind == ATR_ACTION_FLAGS) return ok;
    }
    node->ReplaceFlagsQuietly((node->GetFlags() & ~ATR_NODE_RECORDED) | (saved & ATR_NODE_RECORDED));
    return ok;
}

int32_t AtrHistoryManager::Undo(int32_t n) {
    int32_t done = 0;
    for (; done < n && !IsFailed() && m_Current != m_Anchor; ++done) {
        if (!ApplyStep(m_Current, true)) {
            AddFlags(QMX_FLAG_FAILED);
            break;
        }
        m_Current = m_Current->m_Prev;
    }
    return done;
}

int32_t AtrHistoryManager::Redo(int32_t n) {
    int32_t done = 0;
    for (; done < n && !IsFailed() && m_Current != nullptr && m_Current->m_Next != nullptr; ++done) {
        m_Current = m_Current->m_Next;
        if (!ApplyStep(m_Current, false)) {
            AddFlags(QMX_FLAG_FAILED);
            break;
        }
    }
    return done;
}
