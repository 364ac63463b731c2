/*
 * Checks that edits to a recorded node tree can be undone and redone. A helper builds a small
 * tree, attaches an AtrHistoryManager and switches recording on, so that a following edit reaches
 * the manager as an action. The tests compare tree dumps taken before and after an edit with those
 * after Undo and Redo, and follow the manager's position between its anchor and its last action.
 * They also cover limited capacity, actions dropped by a new edit, nodes found again by their
 * history ids, and an undo that fails for good.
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

class AtrHistoryTest : public testing::Test {
protected:
    EffectHeap m_Heap{4u << 20};
};

// A recorded tree: root with children a (attributes, data, a child) and b.
struct RecordedTree {
    AtrNode* root;
    AtrHistoryManager* history;

    // The nodes are filled before the recording bits are set, so the setup leaves the history
    // empty and a test's first edit is its first action.
    explicit RecordedTree(uint32_t capacity) {
        root = AtrNewNode(nullptr, "root");
        AtrNode* a = AtrNewNode(root, "a");
        a->AddAttributeInt("x", 1);
        a->AddAttributeText("s", "t");
        a->AddDataInt(10);
        a->AddDataString("d");
        AtrNewNode(a, "inner")->AddDataFloat(0.5f);
        AtrNewNode(root, "b");
        history = new AtrHistoryManager(root, capacity);
        // The first argument is a mask of bits to keep and the second the bits to add, so ~0u adds
        // the recording bit and loses nothing. The bit belongs to the single node, hence the four
        // calls.
        root->SetFlags(~0u, ATR_NODE_RECORDED);
        a->SetFlags(~0u, ATR_NODE_RECORDED);
        a->GetChild(0)->SetFlags(~0u, ATR_NODE_RECORDED);
        root->GetChild(1)->SetFlags(~0u, ATR_NODE_RECORDED);
    }
    ~RecordedTree() {
        // The manager has to go while the nodes still exist, because its deletion clears their
        // pointers to it.
        delete history;
        AtrDeleteNode(root, nullptr);
    }
    // A copy would delete the same root and manager a second time.
    RecordedTree(const RecordedTree&) = delete;
    RecordedTree& operator=(const RecordedTree&) = delete;

    std::string Dump() const { return DumpAtrTree(root); }
};

TEST_F(AtrHistoryTest, EveryKindIsUndoneAndRedone) {
    struct Case {
        const char* what;
        int32_t kind;
        const char* label;
        void (*edit)(AtrNode* root);
    };
    // Each edit must leave exactly one action. The kinds with fixed labels show the manager's own
    // text, while the deletion and the flag change carry the label passed by the caller. Setting x
    // to a text also changes its type, so undo has to bring back the integer as well as the value.
    const Case cases[] = {
        {"node added", ATR_ACTION_ADD_NODE, "ADD NEW NORD", [](AtrNode* r) { AtrNewNode(r->GetChild(0), "new"); }},
        {"node deleted", ATR_ACTION_DELETE_NODE, "gone", [](AtrNode* r) { AtrDeleteNode(r->GetChild(0), "gone"); }},
        {"node cut", ATR_ACTION_CUT_NODE, "CUT NORD", [](AtrNode* r) {
             AtrNode* a = r->GetChild(0);
             // Cutting is the recorded step. The node then has no parent, and deleting it as a
             // root adds no second action; undo has to build the node anew from what was recorded.
             a->Cut();
             AtrDeleteNode(a, nullptr);
         }},
        {"attribute added", ATR_ACTION_ADD_ATTRIBUTE, "ADD ATTRIBUTE", [](AtrNode* r) { r->GetChild(1)->AddAttributeFloat("f", 2.0f); }},
        {"attribute deleted", ATR_ACTION_DELETE_ATTRIBUTE, "DELETE ATTRIBUTE", [](AtrNode* r) { r->GetChild(0)->DeleteAttribute("s"); }},
        {"attribute set", ATR_ACTION_SET_ATTRIBUTE, "SET ATTRIBUTE", [](AtrNode* r) { r->GetChild(0)->SetAttributeText("x", "now text"); }},
        {"data added", ATR_ACTION_ADD_DATA, "ADD DATA", [](AtrNode* r) { r->GetChild(0)->AddDataAt(QmVariant(5), 1); }},
        {"data deleted", ATR_ACTION_DELETE_DATA, "DELETE DATA", [](AtrNode* r) { r->GetChild(0)->DeleteDataAt(0); }},
        {"data set", ATR_ACTION_SET_DATA, "SET DATA", [](AtrNode* r) { r->GetChild(0)->SetDataFloat(-1, 1.5f); }},
        {"flags changed", ATR_ACTION_FLAGS, "flag label", [](AtrNode* r) { r->GetChild(1)->SetFlags(~0u, 0x4000, "flag label"); }},
    };
    for (const Case& c : cases) {
        // A fresh tree for each row keeps the count, the first action and the dumps free of
        // earlier edits.
        RecordedTree tree(8);
        const std::string before = tree.Dump();
        c.edit(tree.root);
        const std::string after = tree.Dump();
        EXPECT_NE(after, before) << c.what;
        // Stops here on a wrong count, because the lines below read the first action.
        ASSERT_EQ(tree.history->GetActionCount(), 1u) << c.what;
        AtrAction* action = tree.history->GetFirstAction();
        EXPECT_EQ(action->GetKind(), c.kind) << c.what;
        EXPECT_STREQ(action->GetLabel(), c.label) << c.what;
        EXPECT_EQ(tree.history->Undo(1), 1) << c.what;
        EXPECT_EQ(tree.Dump(), before) << c.what;
        // With its one action undone, the history stands at the anchor, the position before the
        // first action.
        EXPECT_EQ(tree.history->GetCurrent(), tree.history->GetAnchor()) << c.what;
        EXPECT_EQ(tree.history->Redo(1), 1) << c.what;
        EXPECT_EQ(tree.Dump(), after) << c.what;
        // Nothing the steps did was recorded again.
        EXPECT_EQ(tree.history->GetActionCount(), 1u) << c.what;
        // A second undo shows that the action still works after undo and redo have rebuilt the
        // nodes it refers to.
        EXPECT_EQ(tree.history->Undo(1), 1) << c.what;
        EXPECT_EQ(tree.Dump(), before) << c.what;
        EXPECT_FALSE(tree.history->IsFailed()) << c.what;
    }
}

TEST_F(AtrHistoryTest, DeletedSubtreeComesBackWithItsIdsAndIndex) {
    RecordedTree tree(8);
    AtrNode* a = tree.root->GetChild(0);
    // The ids are saved as numbers because the deletion below makes the pointers to both nodes
    // invalid.
    const int32_t aId = a->GetHistoryId();
    const int32_t innerId = a->GetChild(0)->GetHistoryId();
    // Recorded before the deletion, so the second undo has to apply it to the re-created node.
    a->SetAttributeInt("x", 2);
    AtrDeleteNode(a, "remove a");
    // One action for the whole subtree.
    EXPECT_EQ(tree.history->GetActionCount(), 2u);
    EXPECT_EQ(tree.history->Undo(1), 1);
    AtrNode* back = tree.root->GetChild(0);
    ASSERT_NE(back, nullptr);
    // The node returns to its old place ahead of b and is not appended.
    EXPECT_EQ(back->GetIndex(), 0);
    EXPECT_EQ(back->GetHistoryId(), aId);
    EXPECT_EQ(back->GetChild(0)->GetHistoryId(), innerId);
    EXPECT_EQ(back->GetHistoryManager(), tree.history);
    // Ids can be stored as attributes under this name; none may stay behind on the restored node.
    EXPECT_FALSE(back->HasAttribute(ATR_HISTORY_ID_NAME));
    // The brackets hold the flags in hexadecimal, so a[1] shows the recording bit restored, and
    // f3f000000 is the bit pattern of 0.5f. x is 2, its value at the time of the deletion.
    EXPECT_EQ(DumpAtrTree(back), "a[1]{x=i2;s=s't';}<i10;s'd';>(inner[1]{}<f3f000000;>())");
    EXPECT_EQ(tree.history->GetLastNode(), back);
    // The following undo finds the re-created node by its id.
    EXPECT_EQ(tree.history->Undo(1), 1);
    EXPECT_EQ(DumpAtrTree(tree.root->GetChild(0)), "a[1]{x=i1;s=s't';}<i10;s'd';>(inner[1]{}<f3f000000;>())");
    EXPECT_FALSE(tree.history->IsFailed());
}

TEST_F(AtrHistoryTest, CapacityRedoAndDiscardedActions) {
    {
        RecordedTree tree(2);
        AtrNode* b = tree.root->GetChild(1);
        // Three additions into room for two push out the oldest, so q becomes the first action.
        for (const char* name : {"p", "q", "r"}) b->AddAttributeInt(name, 1);
        EXPECT_EQ(tree.history->GetActionCount(), 2u);
        EXPECT_STREQ(tree.history->GetFirstAction()->GetNewSlot().GetName(), "q");
        // Undo returns the number of steps it took. The addition of p is no longer held, so p
        // stays on the node.
        EXPECT_EQ(tree.history->Undo(3), 2);
        EXPECT_EQ(DumpAtrTree(b), "b[1]{p=i1;}<>()");
        // Redo beyond what is there redoes all and stays on the last action.
        EXPECT_EQ(tree.history->Redo(5), 2);
        EXPECT_EQ(tree.history->GetCurrent()->GetNext(), nullptr);
        EXPECT_EQ(DumpAtrTree(b), "b[1]{p=i1;q=i1;r=i1;}<>()");
        EXPECT_EQ(tree.history->Undo(1), 1);
        EXPECT_EQ(DumpAtrTree(b), "b[1]{p=i1;q=i1;}<>()");
    }
    {
        RecordedTree tree(0);
        // A capacity of 0 is raised to 1.
        EXPECT_EQ(tree.history->GetCapacity(), 1u);
    }
    RecordedTree tree(8);
    AtrNode* b = tree.root->GetChild(1);
    for (int32_t i = 0; i < 3; ++i) b->AddDataInt(i);
    EXPECT_EQ(tree.history->Undo(2), 2);
    // A new edit after an undo discards the undone actions. Of 0, 1 and 2 the first is left, 9
    // joins it, the count is 1 + 1 = 2, and there is nothing to redo.
    b->AddDataInt(9);
    EXPECT_EQ(tree.history->GetActionCount(), 2u);
    EXPECT_EQ(tree.history->Redo(1), 0);
    EXPECT_EQ(DumpAtrTree(b), "b[1]{}<i0;i9;>()");
    EXPECT_EQ(tree.history->DropOldest(1), 1);
    EXPECT_EQ(tree.history->GetActionCount(), 1u);
    // Asking for more than is held empties the history, and the position falls back to the anchor.
    EXPECT_EQ(tree.history->DropOldest(3), 0);
    EXPECT_EQ(tree.history->GetCurrent(), tree.history->GetAnchor());
    EXPECT_EQ(tree.history->Undo(1), 0);
}

TEST_F(AtrHistoryTest, DataItemsComeBackAtTheirPosition) {
    RecordedTree tree(8);
    AtrNode* b = tree.root->GetChild(1);
    for (int32_t i = 1; i <= 3; ++i) b->AddDataInt(i);
    // Forgets the three additions, so the deletion below is the first action.
    tree.history->Clear();
    b->DeleteDataAt(1);
    EXPECT_EQ(tree.history->GetFirstAction()->GetIndex(), 1);
    EXPECT_EQ(tree.history->Undo(1), 1);
    EXPECT_EQ(DumpAtrTree(b), "b[1]{}<i1;i2;i3;>()");
    // -1 addresses the last item; its undo must put the 3 back there.
    b->SetDataInt(-1, 7);
    EXPECT_EQ(tree.history->Undo(1), 1);
    EXPECT_EQ(DumpAtrTree(b), "b[1]{}<i1;i2;i3;>()");
    // A setter on a missing item changes and records nothing.
    EXPECT_EQ(b->SetDataInt(9, 1), 0);
    EXPECT_EQ(b->SetAttributeInt("none", 1), 0);
    EXPECT_EQ(tree.history->GetCurrent(), tree.history->GetAnchor());
}

TEST_F(AtrHistoryTest, UnrecordedEditsAndMissingNodes) {
    RecordedTree tree(8);
    // Low flag bits are the library's own state, a root's deletion is never recorded, and a
    // node without the recording bit is not recorded.
    tree.root->GetChild(1)->SetFlags(~0u, 0x4);
    // The new node takes the recording bit and the manager from root. Its creation is the one
    // action counted, as the flag change above left none.
    AtrNode* quiet = AtrNewNode(tree.root, "quiet");
    EXPECT_EQ(tree.history->GetActionCount(), 1u);
    quiet->SetFlags(~ATR_NODE_RECORDED, 0);
    quiet->AddAttributeInt("x", 1);
    EXPECT_EQ(tree.history->GetActionCount(), 1u);
    // An edit whose node is gone by other means makes the undo fail for good.
    tree.root->GetChild(0)->SetAttributeInt("x", 5);
    AtrNode* a = tree.root->GetChild(0);
    // Without the bit the deletion goes unrecorded, so the action that set x now names an id that
    // is no longer in the tree.
    a->SetFlags(~ATR_NODE_RECORDED, 0);
    AtrDeleteNode(a, nullptr);
    EXPECT_EQ(tree.history->Undo(1), 0);
    EXPECT_TRUE(tree.history->IsFailed());
    // The first child is now b, whose own recording bit is still set; the failed history takes no
    // more actions, so the count stays at 2.
    tree.root->GetChild(0)->AddAttributeInt("later", 1);
    EXPECT_EQ(tree.history->GetActionCount(), 2u);
}

TEST_F(AtrHistoryTest, AssignIdsNumbersTheTreeAndDropsStoredIds) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    AtrNode* child = AtrNewNode(root, "child");
    // Construction numbers the tree afresh from 0 and removes a stored id without using it, so the
    // child gets 1, not 40.
    child->AddAttributeInt(ATR_HISTORY_ID_NAME, 40);
    auto* manager = new AtrHistoryManager(root, 4);
    AtrHistoryManager& history = *manager;
    EXPECT_EQ(root->GetHistoryId(), 0);
    EXPECT_EQ(child->GetHistoryId(), 1);
    EXPECT_FALSE(child->HasAttribute(ATR_HISTORY_ID_NAME));
    EXPECT_EQ(root->FindById(1), child);
    // Written and read back.
    child->SetHistoryId(12);
    root->WriteHistoryIds();
    EXPECT_EQ(DumpAtrTree(root), "root[0]{ATR_HISTORY_ID=i0;}<>(child[0]{ATR_HISTORY_ID=i12;}<>())");
    // Overwrites the id in the node, so the 12 checked below can only come from the attribute.
    child->SetHistoryId(-1);
    root->ReadHistoryIds();
    EXPECT_EQ(child->GetHistoryId(), 12);
    EXPECT_EQ(DumpAtrTree(root), "root[0]{}<>(child[0]{}<>())");
    EXPECT_EQ(history.GetActionCount(), 0u);
    delete manager;
    // Deleting the manager detaches it from the tree, and the nodes live on without one.
    EXPECT_EQ(child->GetHistoryManager(), nullptr);
    AtrDeleteNode(root, nullptr);
}

}  // namespace
