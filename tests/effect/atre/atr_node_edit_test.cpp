/*
 * Checks operations that change the shape of a node tree: inserting and detaching sibling chains,
 * replacing, cloning and conforming to a template, together with what setters record and how
 * managers attach. The helpers build a loose chain through a temporary holder and print a parent's
 * children while checking the links among them. Several operations hand nodes back without freeing
 * them, so the tests delete such nodes themselves, and the first test ends by requiring an empty
 * heap. Where a history manager is used, it is deleted before its nodes.
 */
#include <gtest/gtest.h>

#include <string>

#include "effect/atre/atr_history.h"
#include "effect/atre/atr_node.h"
#include "atr_tree_dump.h"
#include "support/effect/effect_heap.h"

using testsupport::DumpAtrTree;
using testsupport::EffectHeap;

namespace {

class AtrNodeEditTest : public testing::Test {
protected:
    EffectHeap m_Heap{4u << 20};
};

// Children in order as "name@index", checking parent and back links and the count.
std::string Children(AtrNode* parent) {
    std::string out;
    AtrNode* prev = nullptr;
    uint32_t count = 0;
    for (AtrNode* child = parent->GetChild(0); child != nullptr; child = child->GetNext(), ++count) {
        EXPECT_EQ(child->GetParent(), parent);
        EXPECT_EQ(child->GetPrev(), prev);
        // A space follows each entry, the last included, so the expected strings end in a space
        // too.
        out += std::string(child->GetName()) + "@" + std::to_string(child->GetIndex()) + " ";
        prev = child;
    }
    EXPECT_EQ(parent->GetChildCount(), count);
    return out;
}

// Returns three linked siblings without a parent. The holder creates and links them, lets go of
// them through ReleaseChildren and is then deleted empty; the caller owns the chain until it is
// inserted somewhere.
AtrNode* Chain(const char* first, const char* second, const char* third) {
    AtrNode* holder = AtrNewNode(nullptr, "holder");
    for (const char* name : {first, second, third}) AtrNewNode(holder, name);
    AtrNode* chain = holder->ReleaseChildren();
    AtrDeleteNode(holder, nullptr);
    return chain;
}

TEST_F(AtrNodeEditTest, ChainsAreInsertedAndMovedBetweenParents) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    AtrNewNode(root, "first");
    AtrNewNode(root, "second");
    struct Case {
        int32_t position;
        const char* order;
    };
    // Position 1 means in front of the child now at index 1, so x, y and z push second from 1 to
    // 4. Both -1 and a position past the end append.
    const Case cases[] = {
        {1, "first@0 x@1 y@2 z@3 second@4 "},
        {0, "x@0 y@1 z@2 first@3 second@4 "},
        {-1, "first@0 second@1 x@2 y@3 z@4 "},
        {9, "first@0 second@1 x@2 y@3 z@4 "},
    };
    for (const Case& c : cases) {
        AtrNode* parent = AtrNewNode(nullptr, "root");
        AtrNewNode(parent, "first");
        AtrNewNode(parent, "second");
        // The parent takes over the whole chain, so deleting the parent frees it.
        EXPECT_EQ(parent->InsertChild(Chain("x", "y", "z"), c.position), 1);
        EXPECT_EQ(Children(parent), c.order) << c.position;
        AtrDeleteNode(parent, nullptr);
    }
    // A node in the middle of a list is no chain.
    AtrNode* other = AtrNewNode(nullptr, "other");
    AtrNewNode(other, "o1");
    AtrNode* o2 = AtrNewNode(other, "o2");
    // o2 has a previous sibling, and taking it would split the list of other, so the call returns
    // 0.
    EXPECT_EQ(root->InsertChild(o2, 0), 0);
    EXPECT_EQ(root->InsertChild(nullptr, 0), 0);
    // Moving a first child takes its following siblings along, and both parents agree.
    EXPECT_EQ(root->InsertChild(other->GetChild(0), 1), 1);
    EXPECT_EQ(Children(root), "first@0 o1@1 o2@2 second@3 ");
    EXPECT_EQ(Children(other), "");
    // Siblings: after, before and a new next node.
    AtrNode* first = root->GetChild(0);
    // A whole chain may follow a node; its three members take indices of their own and the later
    // siblings move up.
    first->InsertAfter(Chain("a1", "a2", "a3"));
    first->InsertBefore(AtrNewNode(nullptr, "head"));
    root->GetLastChild()->AddNextNode("tail");
    EXPECT_EQ(Children(root), "head@0 first@1 a1@2 a2@3 a3@4 o1@5 o2@6 second@7 tail@8 ");
    // Cut keeps the node's children; DetachChain hands out the rest of the list.
    AtrNode* o1 = root->GetChild(5);
    AtrNewNode(o1, "kept");
    // The cut node leaves the list alone, the siblings after it close the gap, and it now has to
    // be deleted separately.
    o1->Cut();
    EXPECT_EQ(o1->GetParent(), nullptr);
    EXPECT_EQ(o1->GetNext(), nullptr);
    EXPECT_EQ(Children(o1), "kept@0 ");
    EXPECT_EQ(Children(root), "head@0 first@1 a1@2 a2@3 a3@4 o2@5 second@6 tail@7 ");
    // Index 5 is o2 by now, so o2, second and tail come away together.
    AtrNode* rest = root->DetachChain(root->GetChild(5));
    EXPECT_EQ(Children(root), "head@0 first@1 a1@2 a2@3 a3@4 ");
    // The detached chain is numbered from 0 again: second, its next node, had index 6 and now has
    // 1.
    EXPECT_EQ(rest->GetNext()->GetIndex(), 1);
    EXPECT_EQ(rest->GetNext()->GetParent(), nullptr);
    // Put back so that deleting root frees these nodes too.
    root->InsertChild(rest, -1);
    AtrDeleteNode(o1, nullptr);
    AtrDeleteNode(other, nullptr);
    AtrDeleteNode(root, nullptr);
    // Each node has to be freed by now, including the cut o1 and the emptied other.
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

TEST_F(AtrNodeEditTest, ReplaceTakesThePlaceAndTheChildren) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    AtrNewNode(root, "a");
    AtrNode* middle = AtrNewNode(root, "b");
    AtrNewNode(root, "c");
    AtrNewNode(middle, "m1");
    AtrNewNode(middle, "m2");
    AtrNode* other = AtrNewNode(nullptr, "n");
    AtrNewNode(other, "own");
    // The replacement takes over index 1 and keeps its own child in front; m1 and m2 are appended
    // after it.
    middle->ReplaceWith(other);
    EXPECT_EQ(Children(root), "a@0 n@1 c@2 ");
    EXPECT_EQ(Children(other), "own@0 m1@1 m2@2 ");
    // The replaced node comes out without links or children but is not freed, so the test deletes
    // it below.
    EXPECT_EQ(middle->GetParent(), nullptr);
    EXPECT_EQ(middle->GetChildCount(), 0u);
    EXPECT_EQ(middle->GetPrev(), nullptr);
    EXPECT_EQ(middle->GetNext(), nullptr);
    // The first child replaced moves the parent's head.
    AtrNode* head = root->GetChild(0);
    head->ReplaceWith(AtrNewNode(nullptr, "z"));
    EXPECT_EQ(Children(root), "z@0 n@1 c@2 ");
    AtrDeleteNode(head, nullptr);
    AtrDeleteNode(middle, nullptr);
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrNodeEditTest, CloneCopiesDeeplyWithMaskedFlags) {
    AtrNode* source = AtrNewNode(nullptr, "s");
    // Sets each flag bit, so the copy's flags show which ones Clone lets through: ffff0b18, with
    // the recording bit 1 among those cleared.
    source->SetFlags(0, 0xFFFFFFFFu);
    source->AddAttributeInt("x", 1);
    source->AddAttributeData("b", "ab", 2);
    source->AddDataString("d");
    AtrNode* child = AtrNewNode(source, "c");
    child->SetFlags(0, ATR_NODE_RECORDED);
    child->AddDataFloat(1.0f);
    AtrNode* parent = AtrNewNode(nullptr, "p");
    AtrNewNode(parent, "before");
    AtrNode* copy = source->Clone(parent);
    // The copy is appended behind the child already there.
    EXPECT_EQ(copy->GetIndex(), 1);
    // b2:6162 is the two-byte block "ab" in hexadecimal, and f3f800000 is the bit pattern of 1.0f.
    EXPECT_EQ(DumpAtrTree(copy), "s[ffff0b18]{x=i1;b=b2:6162;}<s'd';>(c[0]{}<f3f800000;>())");
    // A recording parent: the copy records and inherits the recording bit.
    AtrHistoryManager* history = new AtrHistoryManager(parent, 16);
    parent->SetFlags(~0u, ATR_NODE_RECORDED);
    // The source child has the recording bit set, but the clone mask drops it; the bit on the copy
    // comes from the new parent.
    AtrNode* recorded = child->Clone(parent);
    EXPECT_EQ(recorded->GetFlags(), ATR_NODE_RECORDED);
    EXPECT_EQ(history->GetActionCount(), 2u);  // the node and its data item
    delete history;
    AtrDeleteNode(parent, nullptr);
    AtrDeleteNode(source, nullptr);
}

TEST_F(AtrNodeEditTest, ConformGivesTheTemplatesShape) {
    AtrNode* pattern = AtrNewNode(nullptr, "n");
    pattern->AddAttributeInt("p", 1);
    pattern->AddAttributeInt("q", 2);
    AtrNewNode(pattern, "a")->AddAttributeText("t", "tpl");
    AtrNewNode(pattern, "a")->AddAttributeText("t", "tpl2");
    AtrNewNode(pattern, "b");

    AtrNode* node = AtrNewNode(nullptr, "n");
    node->AddAttributeInt("q", 20);
    node->AddAttributeInt("gone", 3);
    AtrNode* a = AtrNewNode(node, "a");
    a->AddAttributeText("t", "own");
    a->AddDataInt(5);
    AtrNewNode(node, "b");
    AtrNewNode(node, "x");
    // The missing p arrives with the template's value, q keeps 20, and gone and x are removed. The
    // first a is matched by name and kept with its text and data, while the second is copied from
    // the template and appended, so it follows b although the template has it before b.
    EXPECT_EQ(node->Conform(pattern, 0), 1);
    EXPECT_EQ(DumpAtrTree(node),
              "n[0]{p=i1;q=i20;}<>(a[0]{t=s'own';}<i5;>()b[0]{}<>()a[0]{t=s'tpl2';}<>())");
    // The matching child is the same object as before, so pointers to it stay valid.
    EXPECT_EQ(node->GetChild(0), a);
    // Already in shape: no change; taking template values changes.
    EXPECT_EQ(node->Conform(pattern, 0), 0);
    // With this flag the template's values win as well: q turns from 20 to 2 and t from own to
    // tpl. The data item 5 is left alone.
    EXPECT_EQ(node->Conform(pattern, ATR_MERGE_TEMPLATE_VALUES), 1);
    EXPECT_EQ(DumpAtrTree(node), "n[0]{p=i1;q=i2;}<>(a[0]{t=s'tpl';}<i5;>()b[0]{}<>()a[0]{t=s'tpl2';}<>())");
    // Names that differ change nothing.
    AtrNode* stranger = AtrNewNode(nullptr, "other");
    EXPECT_EQ(stranger->Conform(pattern, 0), 0);
    // The flag makes the merge depend on equal node names; without it, below, p and q are copied
    // in spite of the difference.
    EXPECT_EQ(stranger->MergeAttributes(pattern, ATR_MERGE_SAME_NAME), 0);
    EXPECT_EQ(stranger->GetAttributeCount(), 0u);
    EXPECT_EQ(stranger->MergeAttributes(pattern, 0), 1);
    EXPECT_EQ(stranger->GetAttributeCount(), 2u);
    AtrDeleteNode(stranger, nullptr);
    AtrDeleteNode(node, nullptr);
    AtrDeleteNode(pattern, nullptr);
}

TEST_F(AtrNodeEditTest, SettersRecordOldAndNewValues) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    root->AddAttributeInt("x", 1);
    root->AddDataInt(4);
    AtrHistoryManager* history = new AtrHistoryManager(root, 16);
    root->SetFlags(~0u, ATR_NODE_RECORDED);
    // The setter replaces the integer by a float, so the action has to keep both slots with their
    // own types.
    EXPECT_EQ(root->SetAttributeFloat("x", 2.5f), 1);
    EXPECT_EQ(root->SetDataText(0, "four"), 1);
    AtrAction* set = history->GetFirstAction();
    EXPECT_EQ(set->GetKind(), ATR_ACTION_SET_ATTRIBUTE);
    EXPECT_EQ(set->GetOldSlot().GetInt(), 1);
    EXPECT_EQ(set->GetNewSlot().GetFloat(), 2.5f);
    EXPECT_STREQ(set->GetOldSlot().GetName(), "x");
    AtrAction* data = set->GetNext();
    EXPECT_EQ(data->GetKind(), ATR_ACTION_SET_DATA);
    EXPECT_EQ(data->GetOldSlot().GetInt(), 4);
    EXPECT_STREQ(data->GetNewSlot().GetString(), "four");
    EXPECT_EQ(data->GetIndex(), 0);
    // f40200000 is the bit pattern of 2.5f.
    EXPECT_EQ(DumpAtrTree(root), "root[1]{x=f40200000;}<s'four';>()");
    delete history;
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrNodeEditTest, AttachHistoryLeavesManagedNodesAlone) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    AtrNode* child = AtrNewNode(root, "child");
    AtrHistoryManager* first = new AtrHistoryManager(nullptr, 4);
    AtrHistoryManager* second = new AtrHistoryManager(nullptr, 4);
    // The second argument decides whether attaching also sets the recording bit; here it does not,
    // so the child's flags stay 0.
    EXPECT_EQ(child->AttachHistory(first, false), 1);
    // Attaching goes down the tree but passes over the child, which already has a manager, and
    // leaves its recording bit clear too.
    EXPECT_EQ(root->AttachHistory(second, true), 1);
    EXPECT_EQ(root->GetHistoryManager(), second);
    EXPECT_EQ(root->GetFlags(), ATR_NODE_RECORDED);
    EXPECT_EQ(child->GetHistoryManager(), first);
    EXPECT_EQ(child->GetFlags(), 0u);
    // A node that has a manager refuses another and returns 0, even when asked directly.
    EXPECT_EQ(root->AttachHistory(first, true), 0);
    delete first;
    delete second;
    AtrDeleteNode(root, nullptr);
}

}  // namespace
