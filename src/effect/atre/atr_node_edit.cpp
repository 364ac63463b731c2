// Structural editing of attribute trees: moving and linking chains, cutting, replacing, deep
// copies, merging attribute lists and conforming a subtree to a template.
#include "effect/atre/atr_history.h"
#include "effect/atre/atr_node.h"

namespace {

// Rearranges trees in which a parent holds its first child and siblings are doubly linked. The
// inserting methods take a chain, meaning a node with the siblings that follow it: the chain
// leaves its old parent through DetachChain, its two ends are joined to the new neighbours, and
// RenumberChildren then brings the parent's list up to date. Conform works on a whole subtree
// instead: MergeAttributes rebuilds the attribute lists while a mark flag pairs children with
// those of the pattern.
AtrNode* AtrChainLast(AtrNode* chain) {
    while (chain->GetNext() != nullptr) chain = chain->GetNext();
    return chain;
}

// Whether a chain may be linked in: it exists and starts a list.
bool AtrIsChainStart(AtrNode* chain) {
    return chain != nullptr && chain->GetPrev() == nullptr;
}

// A chain that still hangs under a parent (it is then the parent's first child) leaves it.
void AtrFreeChain(AtrNode* chain) {
    if (chain->GetParent() != nullptr) chain->GetParent()->DetachChain(chain);
}

}  // namespace

// Puts a detached chain between two neighbours of this node's child list; a null prev makes it the
// front, a null next the end. The last node must be found before m_Next is written, or the walk
// would run on into the old children. With children A, B and chain X, Y between them, A links to X
// and Y to B.
void AtrNode::LinkChain(AtrNode* chain, AtrNode* prev, AtrNode* next) {
    AtrNode* last = AtrChainLast(chain);
    chain->m_Prev = prev;
    last->m_Next = next;
    if (prev != nullptr) prev->m_Next = chain;
    if (next != nullptr) next->m_Prev = last;
    if (prev == nullptr) m_FirstChild = chain;
    RenumberChildren();
}

int32_t AtrNode::InsertChild(AtrNode* chain, int32_t position) {
    if (!AtrIsChainStart(chain)) return 0;
    // Detaching comes before the lookup, so position counts the children that remain. A chain
    // already under this node is its entire child list, which is then empty, so the chain simply
    // goes back in.
    AtrFreeChain(chain);
    // A negative position, or one where GetChild finds nothing, appends the chain after the last
    // child.
    AtrNode* next = position < 0 ? nullptr : GetChild(position);
    AtrNode* prev = next != nullptr ? next->m_Prev : GetLastChild();
    LinkChain(chain, prev, next);
    if (IsRecording()) {
        m_History->RecordAddNode(chain, "INSERT CHILD NODE");
    } else if (m_History != nullptr) {
        // The walk also passes older children behind the chain. They are left alone, since
        // AttachHistory refuses a node that already has a manager.
        for (AtrNode* node = chain; node != nullptr && node->m_Parent == this; node = node->m_Next)
            node->AttachHistory(m_History, false);
    }
    return 1;
}

int32_t AtrNode::InsertAfter(AtrNode* chain) {
    if (!AtrIsChainStart(chain) || chain == this) return 0;
    AtrFreeChain(chain);
    AtrNode* last = AtrChainLast(chain);
    AtrNode* next = m_Next;
    chain->m_Prev = this;
    last->m_Next = next;
    m_Next = chain;
    if (next != nullptr) next->m_Prev = last;
    if (m_Parent != nullptr) {
        m_Parent->RenumberChildren();
    } else {
        // Without a parent there is no list to renumber, so the new nodes count on from this one:
        // after index 2, a chain of two gets 3 and 4.
        int32_t index = m_Index;
        for (AtrNode* node = chain; node != next; node = node->m_Next) {
            node->m_Parent = nullptr;
            node->m_Index = ++index;
        }
    }
    if (IsRecording()) m_History->RecordAddNode(chain, "ADD NEXT NODE");
    return 1;
}

int32_t AtrNode::InsertBefore(AtrNode* chain) {
    if (!AtrIsChainStart(chain) || chain == this) return 0;
    AtrFreeChain(chain);
    AtrNode* last = AtrChainLast(chain);
    AtrNode* prev = m_Prev;
    chain->m_Prev = prev;
    last->m_Next = this;
    m_Prev = last;
    if (prev != nullptr) prev->m_Next = chain;
    if (m_Parent != nullptr) {
        // When this node was the first child, the parent must point at the chain before it
        // renumbers, because the list now begins there.
        if (m_Parent->m_FirstChild == this) m_Parent->m_FirstChild = chain;
        m_Parent->RenumberChildren();
    }
    return 1;
}

AtrNode* AtrNode::AddNextNode(const char* name) {
    // Created without a parent, the node is a chain of one, which is what InsertAfter accepts.
    AtrNode* node = AtrNewNode(nullptr, name);
    if (node != nullptr) InsertAfter(node);
    return node;
}

void AtrNode::Cut() {
    // The cut is recorded while the node still has its parent and siblings; after Detach its old
    // place could no longer be read from it.
    if (IsRecording()) m_History->RecordCut(this, "CUT NORD");
    Detach();
}

// Splits the child list in front of child: earlier siblings stay, child and the ones behind it
// leave together. From A, B, C, detaching B leaves A and returns B, C with indexes 0 and 1. A node
// that is not a child of this one gives null.
AtrNode* AtrNode::DetachChain(AtrNode* child) {
    if (child == nullptr || child->m_Parent != this) return nullptr;
    if (child->m_Prev != nullptr)
        child->m_Prev->m_Next = nullptr;
    else
        m_FirstChild = nullptr;
    child->m_Prev = nullptr;
    int32_t index = 0;
    for (AtrNode* node = child; node != nullptr; node = node->m_Next) {
        node->m_Parent = nullptr;
        node->m_Index = index++;
    }
    RenumberChildren();
    return child;
}

void AtrNode::ReplaceWith(AtrNode* other) {
    if (other == nullptr || other == this) return;
    // Must come before this node's links are copied: if other were the next sibling, its m_Next
    // would end up pointing at itself.
    other->Detach();
    AtrNode* parent = m_Parent;
    other->m_Prev = m_Prev;
    other->m_Next = m_Next;
    other->m_Parent = parent;
    if (m_Prev != nullptr) m_Prev->m_Next = other;
    if (m_Next != nullptr) m_Next->m_Prev = other;
    if (parent != nullptr && parent->m_FirstChild == this) parent->m_FirstChild = other;
    m_Parent = nullptr;
    m_Prev = nullptr;
    m_Next = nullptr;
    m_Index = 0;
    if (parent != nullptr) parent->RenumberChildren();
    // The children move over behind those other already has. Attributes and data items stay with
    // this node, which ends up detached and childless.
    AtrNode* children = m_FirstChild;
    if (children != nullptr) {
        DetachChain(children);
        other->InsertChild(children, -1);
    }
    other->RenumberChildren();
}

AtrNode* AtrNode::Clone(AtrNode* newParent) {
    AtrNode* copy = AtrNewNode(newParent, GetName());
    if (copy == nullptr) return nullptr;
    // Only the flags in the mask carry over, added to those the new node already has.
    copy->m_NodeFlags |= m_NodeFlags & ATR_CLONE_FLAG_MASK;
    for (AtrAttribute* attribute = m_FirstAttribute; attribute != nullptr; attribute = attribute->GetNext())
        copy->AddAttributeAt(attribute->GetName(), *attribute->GetValue(), -1);
    for (AtrData* item = m_FirstData; item != nullptr; item = item->GetNext()) copy->AddDataAt(*item, -1);
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next) child->Clone(copy);
    return copy;
}

// Takes over a ready-linked list without deleting the old one; MergeAttributes frees the old
// attributes before it calls this.
void AtrNode::SetAttributeList(AtrAttribute* first) {
    m_FirstAttribute = first;
    RecountAttributes();
}

// Rebuilds the attribute list with the pattern's names in the pattern's order. With own a=1, c=3
// and pattern b=5, a=9 the result is b=5, a=1, and c is gone; with ATR_MERGE_TEMPLATE_VALUES a
// becomes 9.
int32_t AtrNode::MergeAttributes(AtrNode* pattern, uint32_t options) {
    if (pattern == nullptr) return 0;
    if ((options & ATR_MERGE_SAME_NAME) != 0 && !atr::NamesEqual(GetName(), pattern->GetName())) return 0;
    int32_t changed = 0;
    AtrAttribute* head = nullptr;
    AtrAttribute* tail = nullptr;
    for (AtrAttribute* wanted = pattern->m_FirstAttribute; wanted != nullptr; wanted = wanted->GetNext()) {
        AtrAttribute* own = FindAttribute(wanted->GetName(), 0);
        AtrAttribute* source = own;
        if (own == nullptr || (options & ATR_MERGE_TEMPLATE_VALUES) != 0) {
            source = wanted;
            changed = 1;
        }
        AtrAttribute* copy = NewAttribute(wanted->GetName());
        if (copy == nullptr) continue;
        copy->Set(wanted->GetName(), *source->GetValue());
        if (tail == nullptr)
            head = copy;
        else
            tail->SetNext(copy);
        tail = copy;
    }
    // The old attributes are deleted only now, because the copies above read their values from
    // them.
    for (AtrAttribute* attribute = m_FirstAttribute; attribute != nullptr;) {
        AtrAttribute* next = attribute->GetNext();
        if (pattern->FindAttribute(attribute->GetName(), 0) == nullptr) changed = 1;
        delete attribute;
        attribute = next;
    }
    SetAttributeList(head);
    return changed;
}

int32_t AtrNode::ConformWalk(AtrNode* pattern, uint32_t options) {
    if (!atr::NamesEqual(GetName(), pattern->GetName())) return 0;
    const uint32_t saved = m_NodeFlags;
    // Recording is switched off for the walk; the saved flags bring it back at the end.
    m_NodeFlags = (m_NodeFlags | ATR_NODE_MATCHED) & ~ATR_NODE_RECORDED;
    int32_t changed = MergeAttributes(pattern, options);
    for (AtrNode* wanted = pattern->m_FirstChild; wanted != nullptr; wanted = wanted->m_Next) {
        AtrNode* child = nullptr;
        // Skips namesakes that are already paired. If the pattern has two children of one name,
        // the first takes n = 0, and the second finds that one marked and takes n = 1.
        for (int32_t n = 0;; ++n) {
            child = FindChild(wanted->GetName(), n);
            if (child == nullptr || child->TestFlags(ATR_NODE_MATCHED) == 0) break;
        }
        if (child == nullptr) child = AtrNewNode(this, wanted->GetName());
        if (child != nullptr) changed |= child->ConformWalk(wanted, options);
    }
    // Children still unmarked have no partner in the pattern and are deleted; next is read first
    // because child may be gone afterwards.
    for (AtrNode* child = m_FirstChild; child != nullptr;) {
        AtrNode* next = child->m_Next;
        if (child->TestFlags(ATR_NODE_MATCHED) == 0) {
            child->m_NodeFlags &= ~ATR_NODE_RECORDED;
            AtrDeleteNode(child, nullptr);
        }
        child = next;
    }
    // The mark stays set, since the parent's walk still needs it to tell this node from free or
    // surplus children.
    SetFlags(0, saved | ATR_NODE_MATCHED);
    return changed;
}

int32_t AtrNode::Conform(AtrNode* pattern, uint32_t options) {
    if (pattern == nullptr) return 0;
    const int32_t changed = ConformWalk(pattern, options);
    // Marks left behind would make the next Conform take these nodes for already paired ones.
    ClearMatched();
    return changed;
}

void AtrNode::ClearMatched() {
    m_NodeFlags &= ~ATR_NODE_MATCHED;
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next) child->ClearMatched();
}
