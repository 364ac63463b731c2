// The attribute tree: named nodes with ordered attribute and data lists. A node owns its
// children, attributes and data items. After every public operation the child list, each
// child's index and parent link, and the parent's child count agree.
#pragma once

#include <cstdint>

#include "effect/atre/atr_data.h"

class AtrHistoryManager;

inline constexpr uint32_t ATR_TAG_NODE = VoMakeTag("ATRN");

// Node flags. Other bits mean nothing inside the library and are carried through every format.
inline constexpr uint32_t ATR_NODE_RECORDED = 0x1;
inline constexpr uint32_t ATR_NODE_DELETING = 0x2;
inline constexpr uint32_t ATR_NODE_MATCHED = 0x4;
inline constexpr uint32_t ATR_NODE_INSTRUCTION = 0x8;
inline constexpr uint32_t ATR_NODE_COMMENT = 0x10;
inline constexpr uint32_t ATR_NODE_EXCLUDED = 0x100;
inline constexpr uint32_t ATR_NODE_CHILDREN_ONLY = 0x200;
inline constexpr uint32_t ATR_NODE_WRITTEN_INLINE = 0x400;
inline constexpr uint32_t ATR_NODE_NO_FILES = 0x800;

// Options of MergeAttributes and Conform.
inline constexpr uint32_t ATR_MERGE_SAME_NAME = 0x1;      // only when the names are equal
inline constexpr uint32_t ATR_MERGE_TEMPLATE_VALUES = 0x2;  // take every value from the template
// Source flags a clone takes over: instruction, comment, excluded, children only, no files and
// all bits from 16 up.
inline constexpr uint32_t ATR_CLONE_FLAG_MASK = 0xFFFF0B18;

// Conversion kinds of the FromText adders.
inline constexpr int32_t ATR_TEXT_INT = 0;
inline constexpr int32_t ATR_TEXT_UNSIGNED = 1;
inline constexpr int32_t ATR_TEXT_FLOAT = 2;
inline constexpr int32_t ATR_TEXT_STRING = 3;

class AtrNode : public QmxBase {
public:
    // Appended as the parent's last child when there is a parent; takes over the parent's history
    // manager and recording bit.
    AtrNode(AtrNode* parent, const char* name);
    ~AtrNode() override;
    AtrNode(const AtrNode&) = delete;
    AtrNode& operator=(const AtrNode&) = delete;

    // Deletes the n-th child (from 0) with that name; nothing when there is none.
    void DeleteChild(const char* name, int32_t n);
    // Cuts this node out of its parent and siblings and hands its children over as a detached
    // chain (first child returned, null when none).
    AtrNode* ReleaseChildren();

    const char* GetName() const { return m_Name.CStr(); }
    void SetName(const char* name) { m_Name.Assign(name); }
    uint32_t GetFlags() const { return m_NodeFlags; }
    uint32_t TestFlags(uint32_t mask) const { return m_NodeFlags & mask; }
    // New flags = bits OR (old flags AND mask); label names the change for the edit history.
    uint32_t SetFlags(uint32_t mask, uint32_t bits, const char* label = nullptr);

    AtrNode* GetParent() const { return m_Parent; }
    AtrNode* GetNext() const { return m_Next; }
    AtrNode* GetPrev() const { return m_Prev; }
    int32_t GetIndex() const { return m_Index; }
    uint32_t GetChildCount() const { return m_ChildCount; }
    AtrNode* GetChild(int32_t index) const;
    AtrNode* GetLastChild() const;
    AtrNode* FindChild(const char* name, int32_t n = 0) const;
    int32_t CountChildren(const char* name) const;
    AtrNode* FindNextSibling(const char* name) const;
    AtrNode* FindPrevSibling(const char* name) const;
    AtrNode* FindAncestor(const char* name) const;
    // The first child with an attribute of that name whose string form equals text (any value
    // when text is null).
    AtrNode* FindChildWithAttribute(const char* attributeName, const char* text) const;
    // The n-th node with that name in a pre-order walk below this node (not this node itself).
    AtrNode* FindDescendant(const char* name, int32_t n = 0) const;
    AtrNode* FindById(int32_t historyId);
    AtrHistoryManager* GetHistoryManager() const { return m_History; }
    int32_t GetHistoryId() const { return m_HistoryId; }
    void* GetStructureAddress() const { return m_StructureAddress; }
    void SetStructureAddress(void* address) { m_StructureAddress = address; }

    // Adders return the new attribute, or null when it cannot be had (then nothing changes).
    AtrAttribute* AddAttributeText(const char* name, const char* text);
    AtrAttribute* AddAttributeInt(const char* name, int32_t value);
    AtrAttribute* AddAttributeUnsigned(const char* name, uint32_t value);
    AtrAttribute* AddAttributeFloat(const char* name, float value);
    AtrAttribute* AddAttributeData(const char* name, const void* bytes, uint32_t size);
    AtrAttribute* AddAttributeFromText(const char* name, const char* text, int32_t kind);
    // Position: negative appends, 0 heads the list, p > 0 goes after attribute p - 1 (appends
    // when there are fewer).
    AtrAttribute* AddAttributeAt(const char* name, const QmVariant& value, int32_t position);

    AtrAttribute* GetAttribute(int32_t index) const;
    AtrAttribute* FindAttribute(const char* name, int32_t n = 0) const;
    bool HasAttribute(const char* name) const { return FindAttribute(name) != nullptr; }
    AtrAttribute* GetLastAttribute() const;
    uint32_t GetAttributeCount() const { return m_AttributeCount; }
    uint32_t RecountAttributes();

    // By index (At) and by name (the first attribute of that name).
    AtrData& GetAttributeValueAt(int32_t index, AtrData& fallback) const;
    AtrData& GetAttributeValue(const char* name, AtrData& fallback) const;
    AtrData* GetAttributeDataAt(int32_t index) const;
    AtrData* GetAttributeData(const char* name) const;
    // 1 when the attribute exists (output written), else 0 (output untouched). The string getters
    // copy with strncpy semantics: a text of capacity bytes or more is left unterminated.
    int32_t GetAttributeStringAt(int32_t index, char* buffer, int32_t capacity) const;
    int32_t GetAttributeString(const char* name, char* buffer, int32_t capacity) const;
    int32_t GetAttributeIntAt(int32_t index, int32_t* out) const;
    int32_t GetAttributeInt(const char* name, int32_t* out) const;
    int32_t GetAttributeFloatAt(int32_t index, float* out) const;
    int32_t GetAttributeFloat(const char* name, float* out) const;
    int32_t GetAttributeBlockAt(int32_t index, void** data, uint32_t* size) const;
    int32_t GetAttributeBlock(const char* name, void** data, uint32_t* size) const;
    int32_t GetAttributeQmStringAt(int32_t index, QmString* out) const;
    int32_t GetAttributeQmString(const char* name, QmString* out) const;

    // A new integer 0 item: negative index appends, 0 heads, n goes after item n - 1 (appends when
    // the list is shorter). Null (and the failed flag set) when it cannot be had.
    AtrData* NewData(int32_t index);
    // Links a ready chain of items (the first with the items after it) in where NewData would put
    // one item; the count grows by the chain's length and the first item's addition is recorded.
    // The length, or 0 for a null chain or one that runs back into itself.
    int32_t InsertDataChain(AtrData* chain, int32_t position);
    AtrData* AddDataAt(const QmVariant& value, int32_t index);
    AtrData* AddDataInt(int32_t value);
    AtrData* AddDataUnsigned(uint32_t value);
    AtrData* AddDataFloat(float value);
    // length 0 or negative: up to the terminating zero.
    AtrData* AddDataString(const char* text, int32_t length = 0);
    AtrData* AddDataBlock(const void* bytes, uint32_t size);
    AtrData* AddDataFromText(const QmString& text, int32_t kind, int32_t index);

    // Negative index: the last item; null past the end.
    AtrData* GetData(int32_t index) const;
    uint32_t GetDataCount() const { return m_DataCount; }
    // strncpy of the string form; nothing when the item is missing.
    void GetDataString(int32_t index, char* buffer, int32_t capacity) const;
    // The value, or 0 when the item is missing.
    void GetDataInt(int32_t index, int32_t* out) const;
    void GetDataFloat(int32_t index, float* out) const;

    void DeleteAttributeAt(int32_t index);
    void DeleteAttribute(const char* name);
    // Negative index: the last item.
    void DeleteDataAt(int32_t index);

    // Whether an edit of this node is recorded: the recording bit and a history manager.
    bool IsRecording() const { return (m_NodeFlags & ATR_NODE_RECORDED) != 0 && m_History != nullptr; }

    // Moving and linking. A chain is a node with the siblings after it; its first node has no
    // previous sibling. A chain that still belongs to a parent is detached from it first.
    // Position: negative appends, 0 heads, p goes before the child at index p. 0 when the chain is
    // null or does not start a list.
    int32_t InsertChild(AtrNode* chain, int32_t position);
    int32_t InsertAfter(AtrNode* chain);
    int32_t InsertBefore(AtrNode* chain);
    // A new node linked in right after this one; null when it cannot be had.
    AtrNode* AddNextNode(const char* name);
    // Unlinks this node from its parent and siblings; it keeps its children.
    void Cut();
    // The child and every sibling after it leave the list as an unparented chain (returned).
    AtrNode* DetachChain(AtrNode* child);
    // The other node takes this node's place and children; this node ends alone.
    void ReplaceWith(AtrNode* other);

    // A deep copy appended under the new parent (or unparented); null when it cannot be had.
    AtrNode* Clone(AtrNode* newParent);
    // Rebuilds the attribute list in the template's order (not recorded); 1 when a template value
    // was taken or an attribute dropped.
    int32_t MergeAttributes(AtrNode* pattern, uint32_t options);
    // Brings the subtree into the template's shape: children matched by name in order, missing
    // ones created, the rest deleted, every attribute list merged. 1 when an attribute changed.
    int32_t Conform(AtrNode* pattern, uint32_t options);
    // Replaces the list head (the old list is not deleted) and recounts.
    void SetAttributeList(AtrAttribute* first);

    // Value setters on the first attribute of the name; 0 (nothing changed) when it is missing.
    int32_t SetAttribute(const char* name, const QmVariant& value);
    int32_t SetAttributeText(const char* name, const char* text);
    int32_t SetAttributeText(const char* name, const char* text, int32_t length);
    int32_t SetAttributeInt(const char* name, int32_t value);
    int32_t SetAttributeUnsigned(const char* name, uint32_t value);
    int32_t SetAttributeFloat(const char* name, float value);
    int32_t SetAttributeBlock(const char* name, const void* bytes, uint32_t size);
    // On the data item at the index (negative: the last); 0 when it is missing.
    int32_t SetData(int32_t index, const QmVariant& value);
    int32_t SetDataInt(int32_t index, int32_t value);
    int32_t SetDataUnsigned(int32_t index, uint32_t value);
    int32_t SetDataFloat(int32_t index, float value);
    int32_t SetDataText(int32_t index, const char* text);

    // History support. AttachHistory only acts on a node without a manager: it takes the manager,
    // a new id and the recording bit as asked; children follow (those with a manager are left).
    int32_t AttachHistory(AtrHistoryManager* manager, bool recording);
    // The id into an integer "ATR_HISTORY_ID" on the node and every descendant, unrecorded.
    void WriteHistoryIds();
    // The ids back from those attributes, which are removed (unrecorded).
    void ReadHistoryIds();
    void SetHistoryId(int32_t id) { m_HistoryId = id; }
    void SetHistoryManager(AtrHistoryManager* manager) { m_History = manager; }
    // Rewrites every child's index and parent link and the child count from the list.
    void RenumberChildren();
    // Changes the parent link only.
    void SetParentLink(AtrNode* parent) { m_Parent = parent; }
    // Replaces the flags without recording anything.
    void ReplaceFlagsQuietly(uint32_t flags) { m_NodeFlags = flags; }
    // Clears the matched bit in the whole subtree.
    void ClearMatched();

private:
    // Unlinks this node from its parent and siblings (the parent is renumbered).
    void Detach();
    AtrAttribute* NewAttribute(const char* name);
    void LinkAttribute(AtrAttribute* attribute, int32_t position);
    // Links a detached chain in between prev and next (either may be null) under the parent.
    void LinkChain(AtrNode* chain, AtrNode* prev, AtrNode* next);
    int32_t ConformWalk(AtrNode* pattern, uint32_t options);
    int32_t IndexOfData(const AtrData* item) const;
    void LinkData(AtrData* first, AtrData* last, int32_t index);
    AtrAttribute* AttributeByName(const char* name) const;

    QmString m_Name;
    AtrNode* m_Parent = nullptr;
    AtrNode* m_FirstChild = nullptr;
    AtrNode* m_Prev = nullptr;
    AtrNode* m_Next = nullptr;
    AtrAttribute* m_FirstAttribute = nullptr;
    AtrData* m_FirstData = nullptr;
    AtrHistoryManager* m_History = nullptr;
    int32_t m_Index = 0;
    uint32_t m_ChildCount = 0;
    uint32_t m_AttributeCount = 0;
    uint32_t m_DataCount = 0;
    int32_t m_HistoryId = -1;
    void* m_StructureAddress = nullptr;
    uint32_t m_NodeFlags = 0;
};

// A new node (null when it cannot be had), appended under the parent when there is one.
AtrNode* AtrNewNode(AtrNode* parent, const char* name);
// Marks the node as being deleted and drops its recording bit when it has no parent or its
// parent is being deleted itself, so that neither a root's deletion nor anything inside a subtree
// being deleted is recorded. Returns whether the deletion is to be recorded.
bool AtrPrepareDeletion(AtrNode* node);
// Deletes the node with everything below it; label names the deletion for the edit history.
void AtrDeleteNode(AtrNode* node, const char* label);

namespace atr {
// Byte-wise equality up to the terminating zero; null reads as "".
bool NamesEqual(const char* a, const char* b);
// strncpy into buffer (capacity <= 0 copies nothing).
void CopyText(char* buffer, int32_t capacity, const char* text);
// C-locale number parsing: leading blanks, an optional sign; 0 when no number starts there.
float ParseFloat(const char* text);
uint32_t ParseDecimal(const char* text);
}  // namespace atr
