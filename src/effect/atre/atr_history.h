// The edit history of an attribute tree: a list of actions after an empty anchor, undone and
// redone step by step. Nodes are found again by history id, never by pointer; a subtree that
// disappears is kept as plain text with its ids in "ATR_HISTORY_ID" attributes. Only nodes with
// the recording bit that point to the manager are recorded; the tree operations call the
// recorders themselves. The failed status is permanent: nothing is recorded, undone or redone
// after it.
#pragma once

#include <cstdint>

#include "effect/atre/atr_data.h"
#include "effect/core/qm_string.h"
#include "effect/core/qmx_base.h"

class AtrNode;
class AtrParser;

inline constexpr uint32_t ATR_TAG_HISTORY = VoMakeTag("ATRH");
inline constexpr uint32_t ATR_TAG_ACTION = VoMakeTag("ATRX");
inline constexpr char ATR_HISTORY_ID_NAME[] = "ATR_HISTORY_ID";
inline constexpr char ATR_ACTION_LIST_LABEL[] = "ATR_ACTION_LIST";

// Action kinds.
inline constexpr int32_t ATR_ACTION_ADD_NODE = 0;
inline constexpr int32_t ATR_ACTION_DELETE_NODE = 1;
inline constexpr int32_t ATR_ACTION_CUT_NODE = 2;
inline constexpr int32_t ATR_ACTION_ADD_ATTRIBUTE = 3;
inline constexpr int32_t ATR_ACTION_DELETE_ATTRIBUTE = 4;
inline constexpr int32_t ATR_ACTION_SET_ATTRIBUTE = 5;
inline constexpr int32_t ATR_ACTION_ADD_DATA = 6;
inline constexpr int32_t ATR_ACTION_DELETE_DATA = 7;
inline constexpr int32_t ATR_ACTION_SET_DATA = 8;
inline constexpr int32_t ATR_ACTION_FLAGS = 9;

class AtrAction : public QmxBase {
public:
    AtrAction(int32_t kind, const char* label);
    AtrAction(const AtrAction&) = delete;
    AtrAction& operator=(const AtrAction&) = delete;

    int32_t GetKind() const { return m_Kind; }
    const char* GetLabel() const { return m_Label; }
    QmString& GetText() { return m_Text; }
    int32_t GetNodeId() const { return m_NodeId; }
    int32_t GetParentId() const { return m_ParentId; }
    int32_t GetIndex() const { return m_Index; }
    AtrAction* GetNext() const { return m_Next; }
    AtrAction* GetPrev() const { return m_Prev; }
    AtrAttribute& GetNewSlot() { return m_NewSlot; }
    AtrAttribute& GetOldSlot() { return m_OldSlot; }

private:
    friend class AtrHistoryManager;

    const char* m_Label;
    AtrAction* m_Prev = nullptr;
    AtrAction* m_Next = nullptr;
    QmString m_Text;
    AtrAttribute m_NewSlot;
    AtrAttribute m_OldSlot;
    int32_t m_Kind;
    int32_t m_NodeId = -1;
    int32_t m_ParentId = -1;
    int32_t m_Index = -1;
};

class AtrHistoryManager : public QmxBase {
public:
    // Capacity 0 keeps one action. With a root, its tree is numbered.
    AtrHistoryManager(AtrNode* root, uint32_t capacity);
    ~AtrHistoryManager() override;
    AtrHistoryManager(const AtrHistoryManager&) = delete;
    AtrHistoryManager& operator=(const AtrHistoryManager&) = delete;

    void SetRoot(AtrNode* root);
    // The node and its descendants: this manager, fresh ids, any "ATR_HISTORY_ID" removed.
    void AssignIds(AtrNode* node);
    void AttachSubtree(AtrNode* node);
    void DetachSubtree(AtrNode* node);
    int32_t NextId() { return m_NextId++; }

    // Each returns the number of steps taken.
    int32_t Undo(int32_t n);
    int32_t Redo(int32_t n);
    void Clear();
    // 1 when n actions were there to drop, else 0 (what there was is dropped).
    int32_t DropOldest(int32_t n);

    // Recorders: 1 when an action was made.
    int32_t RecordAddNode(AtrNode* node, const char* label);
    int32_t RecordDeleteNode(AtrNode* node, const char* label);
    int32_t RecordCut(AtrNode* node, const char* label);
    int32_t RecordAddAttribute(AtrNode* node, AtrAttribute* attribute, const char* label);
    int32_t RecordDeleteAttribute(AtrNode* node, AtrAttribute* attribute, const char* label);
    int32_t RecordSetAttribute(AtrNode* node, AtrAttribute* attribute, const QmVariant& value, const char* label);
    int32_t RecordAddData(AtrNode* node, AtrData* item, const char* label);
    int32_t RecordDeleteData(AtrNode* node, const QmVariant& value, int32_t index, const char* label);
    int32_t RecordSetData(AtrNode* node, int32_t index, const QmVariant& value, const char* label);
    int32_t RecordFlags(AtrNode* node, uint32_t oldFlags, const char* label);

    AtrAction* GetFirstAction() const { return m_Anchor != nullptr ? m_Anchor->m_Next : nullptr; }
    AtrAction* GetAnchor() const { return m_Anchor; }
    AtrAction* GetCurrent() const { return m_Current; }
    uint32_t GetActionCount() const { return m_Count; }
    uint32_t GetCapacity() const { return m_Capacity; }
    AtrNode* GetRoot() const { return m_Root; }
    AtrNode* GetLastNode() const { return m_LastNode; }

private:
    AtrAction* Record(int32_t kind, AtrNode* node, const char* label);
    void DeleteAfter(AtrAction* action);
    // The subtree of the node alone, ids written into it, in the plain text form.
    void StoreSubtree(AtrAction* action, AtrNode* node, uint32_t clearedFlags);
    // Parses the action's text and links it under the parent at the action's index.
    bool RestoreSubtree(AtrAction* action, AtrNode* parent, uint32_t parentFlags);
    // One undo or redo step; false when its node (or parent) is not in the tree.
    bool ApplyStep(AtrAction* action, bool undo);
    bool ApplyValueStep(AtrAction* action, AtrNode* node, bool undo);

    AtrNode* m_Root = nullptr;
    AtrNode* m_LastNode = nullptr;
    AtrParser* m_Parser = nullptr;
    AtrAction* m_Anchor = nullptr;
    AtrAction* m_Current = nullptr;
    AtrAction* m_Tail = nullptr;
    int32_t m_NextId = 0;
    uint32_t m_Capacity;
    uint32_t m_Count = 0;
};
