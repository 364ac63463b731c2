/*
 * Implements a tree of named nodes linked by parent, first-child and sibling pointers, where a
 * node owns its children, attributes and data. A new node takes over its parent's history manager
 * and recording bit, so edits further down reach the same history. The constructor and destructor
 * record nothing themselves; AtrNewNode records after linking and AtrDeleteNode before destroying,
 * so tree edits that should be undoable go through them. Child indexes and counts are cached and
 * must be renewed when the links change. The text helpers at the end treat null as empty text or
 * zero.
 */
#include "effect/atre/atr_node.h"

#include <charconv>
#include <cstring>

#include "effect/atre/atr_history.h"

AtrNode::AtrNode(AtrNode* parent, const char* name) {
    SetTag(ATR_TAG_NODE);
    m_Name.Assign(name);
    if (parent == nullptr) return;
    m_Parent = parent;
    // Appending walks the list: nothing caches the last child.
    AtrNode* last = parent->GetLastChild();
    if (last == nullptr) {
        parent->m_FirstChild = this;
    } else {
        last->m_Next = this;
        m_Prev = last;
    }
    // The old count is the new index: a third child gets index 2 and the count becomes 3.
    m_Index = static_cast<int32_t>(parent->m_ChildCount);
    ++parent->m_ChildCount;
    if (parent->m_History != nullptr) {
        m_History = parent->m_History;
        // The manager is inherited even when the parent is not recording; the bit alone decides
        // whether edits are recorded.
        if ((parent->m_NodeFlags & ATR_NODE_RECORDED) != 0) m_NodeFlags |= ATR_NODE_RECORDED;
    }
}

// Children go first, then the node leaves its parent's list, then its attributes and data are
// freed. Deleting a node directly therefore keeps its siblings consistent but leaves no trace in
// the history.
AtrNode::~AtrNode() {
    for (AtrNode* child = m_FirstChild; child != nullptr;) {
        AtrNode* next = child->m_Next;
        // The child must not unlink itself from a list that is going away.
        child->m_Parent = nullptr;
        child->m_Prev = nullptr;
        child->m_Next = nullptr;
        delete child;
        child = next;
    }
    m_FirstChild = nullptr;
    m_ChildCount = 0;
    Detach();
    for (AtrAttribute* attribute = m_FirstAttribute; attribute != nullptr;) {
        AtrAttribute* next = attribute->GetNext();
        delete attribute;
        attribute = next;
    }
    for (AtrData* item = m_FirstData; item != nullptr;) {
        AtrData* next = item->GetNext();
        delete item;
        item = next;
    }
    m_FirstAttribute = nullptr;
    m_FirstData = nullptr;
    m_Name.Clear();
}

// Rebuilds the cached index, parent and count from the sibling links. After the second of three
// children is removed, the others have indexes 0 and 1 and the count is 2.
void AtrNode::RenumberChildren() {
    uint32_t count = 0;
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next) {
        child->m_Index = static_cast<int32_t>(count++);
        child->m_Parent = this;
    }
    m_ChildCount = count;
}

void AtrNode::Detach() {
    if (m_Prev != nullptr) m_Prev->m_Next = m_Next;
    if (m_Next != nullptr) m_Next->m_Prev = m_Prev;
    if (m_Parent != nullptr) {
        if (m_Parent->m_FirstChild == this) m_Parent->m_FirstChild = m_Next;
        // Has to follow the relinking above, otherwise the leaving node would still be counted and
        // given its parent back.
        m_Parent->RenumberChildren();
    }
    m_Parent = nullptr;
    m_Prev = nullptr;
    m_Next = nullptr;
}

// Hands the children to the caller, who then owns them: the result is the first one, with the
// others still chained behind it and no parent set. Cut runs while the children are still
// attached.
AtrNode* AtrNode::ReleaseChildren() {
    Cut();
    AtrNode* first = m_FirstChild;
    for (AtrNode* child = first; child != nullptr; child = child->m_Next) child->m_Parent = nullptr;
    m_FirstChild = nullptr;
    m_ChildCount = 0;
    return first;
}

void AtrNode::DeleteChild(const char* name, int32_t n) {
    AtrNode* child = FindChild(name, n);
    if (child != nullptr) AtrDeleteNode(child, nullptr);
}

// Mask selects the old bits to keep, then bits are added: a mask of ~0u only sets, and bits of 0
// only clears.
uint32_t AtrNode::SetFlags(uint32_t mask, uint32_t bits, const char* label) {
    const uint32_t old = m_NodeFlags;
    m_NodeFlags = bits | (m_NodeFlags & mask);
    // Only changes of bits 8 and up are edits; the low bits are the library's own state.
    constexpr uint32_t kAtrEditedFlags = 0xFFFFFF00u;
    // The recording bit is tested in the new flags, so a call that clears it is not recorded.
    // Going from 0x101 to 0x301 differs in 0x200 and counts as an edit; going from 0x101 to 0x103
    // differs only in 0x02 and does not.
    if (m_History != nullptr && (m_NodeFlags & ATR_NODE_RECORDED) != 0 && ((old ^ m_NodeFlags) & kAtrEditedFlags) != 0)
        m_History->RecordFlags(this, old, label);
    return m_NodeFlags;
}

// Walks the list, so the cost grows with the index; a negative index or one past the end gives
// null.
AtrNode* AtrNode::GetChild(int32_t index) const {
    if (index < 0) return nullptr;
    AtrNode* child = m_FirstChild;
    for (int32_t i = 0; child != nullptr && i < index; ++i) child = child->m_Next;
    return child;
}

AtrNode* AtrNode::GetLastChild() const {
    AtrNode* child = m_FirstChild;
    while (child != nullptr && child->m_Next != nullptr) child = child->m_Next;
    return child;
}

// Here n counts from 0 among children of that name only: with children A, B, A, asking for A with
// n = 1 gives the third child. A negative n matches nothing.
AtrNode* AtrNode::FindChild(const char* name, int32_t n) const {
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next)
        if (atr::NamesEqual(child->GetName(), name) && n-- == 0) return child;
    return nullptr;
}

int32_t AtrNode::CountChildren(const char* name) const {
    int32_t count = 0;
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next)
        if (atr::NamesEqual(child->GetName(), name)) ++count;
    return count;
}

AtrNode* AtrNode::FindNextSibling(const char* name) const {
    for (AtrNode* node = m_Next; node != nullptr; node = node->m_Next)
        if (atr::NamesEqual(node->GetName(), name)) return node;
    return nullptr;
}

AtrNode* AtrNode::FindPrevSibling(const char* name) const {
    for (AtrNode* node = m_Prev; node != nullptr; node = node->m_Prev)
        if (atr::NamesEqual(node->GetName(), name)) return node;
    return nullptr;
}

AtrNode* AtrNode::FindAncestor(const char* name) const {
    for (AtrNode* node = m_Parent; node != nullptr; node = node->m_Parent)
        if (atr::NamesEqual(node->GetName(), name)) return node;
    return nullptr;
}

// A null text accepts any value, so the attribute only has to exist; otherwise its string must
// match exactly.
AtrNode* AtrNode::FindChildWithAttribute(const char* attributeName, const char* text) const {
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next) {
        AtrAttribute* attribute = child->AttributeByName(attributeName);
        if (attribute == nullptr) continue;
        if (text == nullptr || atr::NamesEqual(attribute->GetString(), text)) return child;
    }
    return nullptr;
}

namespace {

// Pre-order from `node` along its following siblings; n counts down the matches.
AtrNode* AtrFindInPreOrder(AtrNode* node, const char* name, int32_t* n) {
    for (; node != nullptr; node = node->GetNext()) {
        // The counter is tested only on a name match and shared through the pointer, so matches
        // inside a subtree count for later siblings too. For an X holding another X, followed by a
        // sibling X, n = 2 goes to 1, then 0, and returns the sibling.
        if (atr::NamesEqual(node->GetName(), name) && (*n)-- == 0) return node;
        AtrNode* below = AtrFindInPreOrder(node->GetChild(0), name, n);
        if (below != nullptr) return below;
    }
    return nullptr;
}

}  // namespace

AtrNode* AtrNode::FindDescendant(const char* name, int32_t n) const {
    if (n < 0) return nullptr;
    return AtrFindInPreOrder(m_FirstChild, name, &n);
}

// Searches in pre-order and includes the node itself, so undo and redo can find the root as well.
AtrNode* AtrNode::FindById(int32_t historyId) {
    if (m_HistoryId == historyId) return this;
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next) {
        AtrNode* found = child->FindById(historyId);
        if (found != nullptr) return found;
    }
    return nullptr;
}

AtrNode* AtrNewNode(AtrNode* parent, const char* name) {
    AtrNode* node = new AtrNode(parent, name);
    // The node is already linked here, which RecordAddNode needs to read its index and parent id.
    if (node != nullptr && parent != nullptr && parent->IsRecording())
        parent->GetHistoryManager()->RecordAddNode(node, "ADD NEW NORD");
    return node;
}

// Marks the node as being deleted and tells whether the deletion should be recorded.
bool AtrPrepareDeletion(AtrNode* node) {
    node->SetFlags(~0u, ATR_NODE_DELETING);
    AtrNode* parent = node->GetParent();
    // A node with no parent has no place to be restored to, and one whose parent is being deleted
    // belongs to that larger deletion. Clearing the recording bit keeps either from making an
    // action.
    if (parent == nullptr || parent->TestFlags(ATR_NODE_DELETING) != 0)
        node->SetFlags(~ATR_NODE_RECORDED, 0);
    return node->IsRecording();
}

// Recording comes before the delete because the action's text is written from the live node. A
// null node is ignored.
void AtrDeleteNode(AtrNode* node, const char* label) {
    if (node == nullptr) return;
    if (AtrPrepareDeletion(node)) node->GetHistoryManager()->RecordDeleteNode(node, label);
    delete node;
}

namespace atr {

// Null and empty text count as equal, so a search for a null name finds unnamed nodes.
bool NamesEqual(const char* a, const char* b) {
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

void CopyText(char* buffer, int32_t capacity, const char* text) {
    if (buffer == nullptr || capacity <= 0) return;
    // A text shorter than the capacity is padded with zeros up to it; null text fills the buffer
    // with zeros.
    std::strncpy(buffer, text != nullptr ? text : "", static_cast<size_t>(capacity));
}

namespace {

const char* AtrSkipBlanks(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    return text;
}

}  // namespace

// Reads the number at the start and ignores what follows: "1.5abc" gives 1.5. Text without a
// number, or a value out of float range such as "1e99", gives 0.
float ParseFloat(const char* text) {
    if (text == nullptr) return 0.0f;
    text = AtrSkipBlanks(text);
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    if (*text == '+') ++text;
    float value = 0.0f;
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0f;
}

uint32_t ParseDecimal(const char* text) {
    if (text == nullptr) return 0;
    text = AtrSkipBlanks(text);
    if (*text == '+') ++text;
    // Parsed as signed 64 bits and then cut to 32, so negative text wraps: "-1" gives 4294967295
    // and "4294967297" gives 1. A value beyond 64 bits gives 0.
    int64_t value = 0;
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value, 10);
    return result.ec == std::errc() ? static_cast<uint32_t>(value) : 0u;
}

}  // namespace atr
