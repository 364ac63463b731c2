// The edit history's list of actions and its recorders.
#include "effect/atre/atr_history.h"

#include "effect/atre/atr_node.h"
#include "effect/atre/atr_parser.h"

// Only the label pointer is kept, so the text must outlive the action; string literals fit.
AtrAction::AtrAction(int32_t kind, const char* label) : m_Label(label), m_Kind(kind) {
    SetTag(ATR_TAG_ACTION);
}

namespace {

// Changes the manager pointer only; ids and flags stay, unlike in AssignIds.
void AtrSetManagerInSubtree(AtrNode* node, AtrHistoryManager* manager) {
    node->SetHistoryManager(manager);
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext())
        AtrSetManagerInSubtree(child, manager);
}

}  // namespace

// The anchor is a permanent first element of kind -1 that stands for the state before the oldest
// action. Because current and tail start on it, appending and deleting need no special case for an
// empty list.
AtrHistoryManager::AtrHistoryManager(AtrNode* root, uint32_t capacity) : m_Capacity(capacity != 0 ? capacity : 1) {
    SetTag(ATR_TAG_HISTORY);
    m_Parser = new AtrParser();
    m_Anchor = new AtrAction(-1, ATR_ACTION_LIST_LABEL);
    if (m_Parser == nullptr || m_Parser->IsFailed() || m_Anchor == nullptr) AddFlags(QMX_FLAG_FAILED);
    m_Current = m_Anchor;
    m_Tail = m_Anchor;
    if (root != nullptr) SetRoot(root);
}

AtrHistoryManager::~AtrHistoryManager() {
    // The tree is not owned and may live on, so its nodes must stop pointing to this manager
    // before it goes.
    if (m_Root != nullptr) DetachSubtree(m_Root);
    if (m_Anchor != nullptr) {
        DeleteAfter(m_Anchor);
        delete m_Anchor;
    }
    delete m_Parser;
}

// A null root is accepted, but an undo or redo step then finds no node and puts the manager into
// its failed status.
void AtrHistoryManager::SetRoot(AtrNode* root) {
    m_Root = root;
    if (root != nullptr) AssignIds(root);
}

// Numbers in pre-order from a counter that keeps running: on a new manager, a root with children A
// and C, where A has a child B, gets root 0, A 1, B 2, C 3.
void AtrHistoryManager::AssignIds(AtrNode* node) {
    node->SetHistoryManager(this);
    node->SetHistoryId(NextId());
    if (node->HasAttribute(ATR_HISTORY_ID_NAME)) {
        const uint32_t saved = node->GetFlags();
        // With the recording bit off, removing the id attributes does not become an edit of its
        // own. The flags are put back right after.
        node->ReplaceFlagsQuietly(saved & ~ATR_NODE_RECORDED);
        while (node->HasAttribute(ATR_HISTORY_ID_NAME)) node->DeleteAttribute(ATR_HISTORY_ID_NAME);
        node->ReplaceFlagsQuietly(saved);
    }
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) AssignIds(child);
}

void AtrHistoryManager::AttachSubtree(AtrNode* node) {
    if (node != nullptr) AtrSetManagerInSubtree(node, this);
}

void AtrHistoryManager::DetachSubtree(AtrNode* node) {
    if (node != nullptr) AtrSetManagerInSubtree(node, nullptr);
}

// Deletes what follows the action and makes it the tail. The current pointer is not touched, so
// callers must pass the current action itself or reset the pointer afterwards, as Clear does.
void AtrHistoryManager::DeleteAfter(AtrAction* action) {
    for (AtrAction* next = action->m_Next; next != nullptr;) {
        AtrAction* following = next->m_Next;
        delete next;
        next = following;
        --m_Count;
    }
    action->m_Next = nullptr;
    m_Tail = action;
}

// Empties the list but keeps the anchor, the id counter and any failed status.
void AtrHistoryManager::Clear() {
    if (m_Anchor == nullptr) return;
    DeleteAfter(m_Anchor);
    m_Current = m_Anchor;
    m_Count = 0;
}

int32_t AtrHistoryManager::DropOldest(int32_t n) {
    if (m_Anchor == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        AtrAction* oldest = m_Anchor->m_Next;
        if (oldest == nullptr) return 0;
        m_Anchor->m_Next = oldest->m_Next;
        if (oldest->m_Next != nullptr) oldest->m_Next->m_Prev = m_Anchor;
        if (m_Tail == oldest) m_Tail = m_Anchor;
        // The current pointer may stand on the action being dropped, as with a capacity of 1, and
        // must move to the anchor before the delete.
        if (m_Current == oldest) m_Current = m_Anchor;
        delete oldest;
        --m_Count;
    }
    return 1;
}

// Common part of the recorders: cuts off the redo branch, makes room, then appends an action
// holding the ids of the node and its parent. The node must still be linked when this runs, or the
// parent id is lost.
AtrAction* AtrHistoryManager::Record(int32_t kind, AtrNode* node, const char* label) {
    if (IsFailed()) return nullptr;
    // Actions undone before this edit can no longer be redone.
    DeleteAfter(m_Current);
    ++m_Count;
    // The new action is counted before it exists. With capacity 3 and three actions the count
    // becomes 4, the oldest is dropped, and the count is 3 again, which already includes the one
    // about to be appended.
    if (m_Count > m_Capacity) {
        DropOldest(1);
        m_Count = m_Capacity;
    }
    AtrAction* action = new AtrAction(kind, label);
    if (action == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        --m_Count;
        return nullptr;
    }
    if (node != nullptr) {
        action->m_NodeId = node->GetHistoryId();
        // A node without a parent gets parent id -1.
        action->m_ParentId = node->GetParent() != nullptr ? node->GetParent()->GetHistoryId() : -1;
    }
    action->m_Prev = m_Tail;
    m_Tail->m_Next = action;
    m_Tail = action;
    m_Current = action;
    return action;
}

// The flags to clear are off only while the ids and text are written, and then restored. Because
// the ids travel in the text, nodes rebuilt by RestoreSubtree can still be found by older actions.
void AtrHistoryManager::StoreSubtree(AtrAction* action, AtrNode* node, uint32_t clearedFlags) {
    const uint32_t saved = node->GetFlags();
    node->ReplaceFlagsQuietly(saved & ~clearedFlags);
    node->WriteHistoryIds();
    // Only the node's own subtree goes into the text, not the siblings after it.
    action->m_Text.Clear();
    m_Parser->WriteNode(action->m_Text, node, 0, 0);
    // Must be read while the node is still in its parent's list; undo inserts the subtree at this
    // position.
    action->m_Index = node->GetIndex();
    node->ReplaceFlagsQuietly(saved);
}

int32_t AtrHistoryManager::RecordAddNode(AtrNode* node, const char* label) {
    // Ids come first because Record copies the node's id into the action.
    AssignIds(node);
    AtrAction* action = Record(ATR_ACTION_ADD_NODE, node, label);
    if (action == nullptr) return 0;
    action->m_Index = node->GetIndex();
    return 1;
}

// Runs before the node is destroyed, since the text is made from the live subtree.
int32_t AtrHistoryManager::RecordDeleteNode(AtrNode* node, const char* label) {
    AtrAction* action = Record(ATR_ACTION_DELETE_NODE, node, label);
    if (action == nullptr) return 0;
    StoreSubtree(action, node, ATR_NODE_RECORDED | ATR_NODE_DELETING);
    return 1;
}

int32_t AtrHistoryManager::RecordCut(AtrNode* node, const char* label) {
    AtrAction* action = Record(ATR_ACTION_CUT_NODE, node, label);
    if (action == nullptr) return 0;
    StoreSubtree(action, node, ATR_NODE_RECORDED);
    // The ids were written for the text only; the cut node leaves without them.
    const uint32_t saved = node->GetFlags();
    node->ReplaceFlagsQuietly(saved & ~ATR_NODE_RECORDED);
    node->ReadHistoryIds();
    node->ReplaceFlagsQuietly(saved);
    return 1;
}

int32_t AtrHistoryManager::RecordAddAttribute(AtrNode* node, AtrAttribute* attribute, const char* label) {
    AtrAction* action = Record(ATR_ACTION_ADD_ATTRIBUTE, node, label);
    if (action == nullptr) return 0;
    // Stores name and value, not the attribute pointer, because undo and redo destroy and recreate
    // the attribute.
    action->m_NewSlot.Set(attribute->GetName(), *attribute->GetValue());
    return 1;
}

int32_t AtrHistoryManager::RecordDeleteAttribute(AtrNode* node, AtrAttribute* attribute, const char* label) {
    AtrAction* action = Record(ATR_ACTION_DELETE_ATTRIBUTE, node, label);
    if (action == nullptr) return 0;
    action->m_OldSlot.Set(attribute->GetName(), *attribute->GetValue());
    return 1;
}

// Must be called before the change: the old value is read from the attribute itself, the new one
// comes in as an argument.
int32_t AtrHistoryManager::RecordSetAttribute(AtrNode* node, AtrAttribute* attribute, const QmVariant& value,
                                              const char* label) {
    AtrAction* action = Record(ATR_ACTION_SET_ATTRIBUTE, node, label);
    if (action == nullptr) return 0;
    action->m_OldSlot.Set(attribute->GetName(), *attribute->GetValue());
    action->m_NewSlot.Set(attribute->GetName(), value);
    return 1;
}

int32_t AtrHistoryManager::RecordAddData(AtrNode* node, AtrData* item, const char* label) {
    int32_t index = 0;
    // Finds the position by walking the list, so the item must already be linked; the third item
    // gets index 2.
    for (AtrData* at = node->GetData(0); at != nullptr && at != item; at = at->GetNext()) ++index;
    AtrAction* action = Record(ATR_ACTION_ADD_DATA, node, label);
    if (action == nullptr) return 0;
    action->m_NewSlot.GetValue()->CopyFrom(*item);
    action->m_Index = index;
    return 1;
}

int32_t AtrHistoryManager::RecordDeleteData(AtrNode* node, const QmVariant& value, int32_t index, const char* label) {
    AtrAction* action = Record(ATR_ACTION_DELETE_DATA, node, label);
    if (action == nullptr) return 0;
    action->m_OldSlot.GetValue()->CopyFrom(value);
    action->m_Index = index;
    return 1;
}

int32_t AtrHistoryManager::RecordSetData(AtrNode* node, int32_t index, const QmVariant& value, const char* label) {
    AtrData* item = node->GetData(index);
    // Checked before Record, so a bad index does not cost the user the redo branch.
    if (item == nullptr) return 0;
    AtrAction* action = Record(ATR_ACTION_SET_DATA, node, label);
    if (action == nullptr) return 0;
    action->m_OldSlot.GetValue()->CopyFrom(*item);
    action->m_NewSlot.GetValue()->CopyFrom(value);
    action->m_Index = index;
    return 1;
}

// Must be called after the change, the reverse of RecordSetAttribute: the old flags are passed in
// and the new ones are read from the node.
int32_t AtrHistoryManager::RecordFlags(AtrNode* node, uint32_t oldFlags, const char* label) {
    AtrAction* action = Record(ATR_ACTION_FLAGS, node, label);
    if (action == nullptr) return 0;
    action->m_OldSlot.GetValue()->SetUnsigned(oldFlags);
    action->m_NewSlot.GetValue()->SetUnsigned(node->GetFlags());
    return 1;
}
