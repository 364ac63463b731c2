/*
 * These tests check which record trees the root's MakeTree and MakeTreeChecked accept. RichTree
 * describes a tree that uses child links, list tables and behaviour lists; BoundSet binds it, and
 * the damage cases then alter the bound records in place. MakeTree must find broken counts and
 * loops, and the checked form, which also gets the data block, must refuse links that leave it.
 * The last test damages the bytes before binding instead, and plays a frame with the trees that
 * still get made.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "quimbel_fixture.h"
#include "support/effect/log_capture.h"
#include "support/ui2d/seeded_mutator.h"

using namespace scenetest;
using testsupport::SceneMomList;
using testsupport::SceneMomRef;

namespace {

using QuimbelTree = SceneTest;

// One tree: a logging node with a core, a behaviour-list table, pre and post lists, and two
// children, the first with a child of its own.
std::vector<SceneNode> RichTree() {
    // Built from the innermost node outwards, because putting a node into a children list copies
    // it; later changes to the original would not reach the tree.
    SceneNode grandchild = Logging(3);
    SceneNode first = Logging(2);
    first.children = {grandchild};
    SceneNode second = Logging(4);
    second.base.lists = {SceneMomList{0, 0, 0, -1, -1, {SceneMomRef{900, 1}, SceneMomRef{901, 2}}}};
    SceneNode top = Logging(1);
    top.base.coreType = 2;
    top.base.defaultList = 0;
    // The damage cases rely on these lengths: the first list here has one reference, the list of
    // second has two, pre has one and post has two. Changing them may turn a damaged count into a
    // valid one.
    top.base.lists = {SceneMomList{0, 0, 0, -1, 5, {SceneMomRef{900, 1}}}, SceneMomList{5, 1, 2, -1, -1, {}}};
    top.base.pre = {SceneMomRef{902, 3}};
    top.base.post = {SceneMomRef{903, 4}, SceneMomRef{904, 5}};
    top.children = {first, second};
    // The second top-level item shares nothing with the first, so it can still be made when the
    // first is damaged.
    return {top, Logging(9)};
}

TEST_F(QuimbelTree, AValidTreeIsMadeByBothForms) {
    BoundSet set(RichTree());
    ASSERT_FALSE(set.control->IsFailed());
    QdtRoot top;
    QmxQuimbel* plain = top.MakeTree(set.control, 0, -1);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->GetCore(), nullptr);
    EXPECT_EQ(plain->GetMomListCount(), 2);
    QmxQuimbel* checked = top.MakeTreeChecked(set.control, 1, -1, set.image.data(), set.image.size());
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->GetDataId(), 9);
    // The same record was already made into a tree above; a record may serve more than one node.
    EXPECT_EQ(top.MakeTreeChecked(set.control, 0, -1, set.image.data(), set.image.size())->GetDataId(), 1);
}

// Each case damages the bound records in place; the tree must then be refused with a message.
struct TreeDamage {
    const char* name;
    const char* message;
    std::function<void(BoundSet&)> apply;
};

// Puts the bound bytes back before the control unbinds them (its unbinding walks the links).
class UndoTreeDamage {
public:
    // Takes its copy after binding, so what it later restores are the bound links and not the
    // bytes as they were first written.
    explicit UndoTreeDamage(BoundSet& set) : m_Set(set), m_Bytes(set.image.bytes()) {}
    ~UndoTreeDamage() { std::memcpy(m_Set.image.data(), m_Bytes.data(), m_Bytes.size()); }
    UndoTreeDamage(const UndoTreeDamage&) = delete;
    UndoTreeDamage& operator=(const UndoTreeDamage&) = delete;

private:
    BoundSet& m_Set;
    std::vector<uint8_t> m_Bytes;
};

TEST_F(QuimbelTree, MalformedRecordTreesAreRefusedBeforeAnyNodeIsMade) {
    const TreeDamage cases[] = {
        {"child links to itself", "linked twice", [](BoundSet& s) { s.Record(0)->child.set(s.Record(0)); }},
        {"grandchild's sibling loops back", "linked twice",
         [](BoundSet& s) {
             QmxNodeRecord* first = s.Record(0)->child.get();
             // Closes a cycle across levels: first leads to its child, whose sibling is first
             // again.
             first->child->sibling.set(first);
         }},
        {"list entry longer than its chain", "shorter than its count",
         [](BoundSet& s) { s.Record(0)->listTable.get()[0].count = 4; }},
        {"negative list count", "behaviour-list table", [](BoundSet& s) { s.Record(0)->listCount = -2; }},
        {"entries without a table", "behaviour-list table",
         [](BoundSet& s) { s.Record(0)->listTable = nullptr; }},
        {"pre list longer than its chain", "shorter than its count",
         [](BoundSet& s) { s.Record(0)->preList->count = 2; }},
        {"negative post count", "negative behaviour count",
         [](BoundSet& s) { s.Record(0)->postList->count = -1; }},
        {"references loop", "form a loop",
         [](BoundSet& s) {
             QmxMomReference* ref = s.Record(0)->postList->first.get();
             ref->next->next.set(ref);
             // The chain now goes round two references, and a count of 5 leads a walk through it
             // more than twice, so the count alone does not end it before the loop shows.
             s.Record(0)->postList->count = 5;
         }},
        {"a child's table is damaged", "shorter than its count",
         [](BoundSet& s) { s.Record(0)->child->sibling->listTable.get()[0].count = 3; }},
    };
    for (const TreeDamage& d : cases) {
        SCOPED_TRACE(d.name);
        BoundSet set(RichTree());
        ASSERT_FALSE(set.control->IsFailed());
        // Must be declared after set: locals are destroyed in reverse order, so the bytes are
        // restored before the set deletes its control.
        UndoTreeDamage undo(set);
        d.apply(set);
        // A fresh capture for each case, started after the binding, so the text searched below
        // holds only what making the trees reported.
        testsupport::LogCapture capture;
        QdtRoot top;
        EXPECT_EQ(top.MakeTree(set.control, 0, -1), nullptr);
        // The refusal has to come before the first node is built; a half-made tree would show up
        // here as a child.
        EXPECT_EQ(top.GetFirstChild(), nullptr);
        EXPECT_NE(capture.Text().find(d.message), std::string::npos) << capture.Text();
        EXPECT_NE(top.MakeTree(set.control, 1, -1), nullptr) << "the other tree is untouched";
    }
}

// Here the links themselves may be well formed, so a walk alone would not object. The address and
// size of the image passed in are what lets the checked form tell that a target lies elsewhere.
TEST_F(QuimbelTree, TheCheckedFormRefusesLinksOutsideTheLoadedBlock) {
    BoundSet elsewhere({Logging(5)});
    const TreeDamage cases[] = {
        {"child in another block", "outside its data",
         [&](BoundSet& s) { s.Record(0)->child.set(elsewhere.Record(0)); }},
        {"table in another block", "outside its data",
         [&](BoundSet& s) {
             // The cast only supplies an address from the other set; that record is not meant to
             // be a list table.
             s.Record(0)->listTable = reinterpret_cast<QmxMomListEntry*>(elsewhere.Record(0));
         }},
        {"core reference past the end", "outside its data",
         [](BoundSet& s) {
             // The start still lies inside the block, four bytes before its end, so looking at the
             // start address alone would let it pass.
             s.Record(0)->core.offset = arena::OffsetOf(s.image.data()) + s.image.size() - 4;
         }},
        {"misaligned pre list", "outside its data", [](BoundSet& s) { s.Record(0)->preList.offset += 2; }},
    };
    for (const TreeDamage& d : cases) {
        SCOPED_TRACE(d.name);
        BoundSet set(RichTree());
        UndoTreeDamage undo(set);
        d.apply(set);
        testsupport::LogCapture capture;
        QdtRoot top;
        EXPECT_EQ(top.MakeTreeChecked(set.control, 0, -1, set.image.data(), set.image.size()), nullptr);
        EXPECT_NE(capture.Text().find(d.message), std::string::npos) << capture.Text();
    }
}

// With one item only index 0 is valid, so 1 is the first index past the end. A negative index and
// a null control are refused in the same way, without leaving a child.
TEST_F(QuimbelTree, TreeIndicesOutsideTheNodeTableAreRefused) {
    BoundSet set({Logging(1)});
    testsupport::LogCapture capture;
    QdtRoot top;
    EXPECT_EQ(top.MakeTree(set.control, 1, -1), nullptr);
    EXPECT_EQ(top.MakeTree(set.control, -1, -1), nullptr);
    EXPECT_EQ(top.MakeTree(nullptr, 0, -1), nullptr);
    EXPECT_NE(capture.Text().find("not in a node table of 1"), std::string::npos);
    EXPECT_EQ(top.GetFirstChild(), nullptr);
}

TEST_F(QuimbelTree, SeededDamageNeverCrashes) {
    const std::vector<uint8_t> validBytes = SceneSet(RichTree());
    const std::string valid(validBytes.begin(), validBytes.end());
    // A fixed seed, so that a failing round can be repeated.
    testsupport::SeededMutator mutator(3217);
    testsupport::LogCapture capture;
    int refused = 0;
    int made = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string damaged = mutator.Damage(valid, 6, 0, round % 5 == 0);
        const std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
        // Such short inputs are not bound at all and count neither as refused nor as made.
        if (bytes.size() < 32) continue;
        BoundSet set(bytes);
        if (set.control->IsFailed()) {
            ++refused;
            continue;
        }
        // Declared after set, so the nodes are gone before the records they were made from are
        // unbound.
        QdtRoot top;
        for (uint32_t i = 0; i < set.control->GetNodeCount(); ++i) {
            if (top.MakeTreeChecked(set.control, static_cast<int32_t>(i), -1, set.image.data(),
                                    set.image.size()) == nullptr) {
                ++refused;
            } else {
                ++made;
            }
        }
        // Accepted trees must also survive starting, updating, drawing, finishing and sweeping,
        // not just being built.
        Frame(&top);
    }
    // Both counts must be above zero, or the rounds would have tried only one side: all sets
    // refused, or no damage noticed.
    EXPECT_GT(refused, 0);
    EXPECT_GT(made, 0);
}

}  // namespace
