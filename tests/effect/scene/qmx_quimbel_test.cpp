/*
 * These tests cover the scene graph's building blocks: node creation by type id, sibling links,
 * priorities, id searches, world matrices, the root's small key store and the quimbel server.
 * SceneTest starts the runtime and registers the node types before each test. Most tests then bind
 * SceneNode descriptions through a BoundSet and turn its records into nodes, with MakeTree or by
 * constructing LoggingNode on a record, while a few build nodes without records. Locals are
 * declared so that nodes go before the set or parent they refer to. Environment messages collect
 * in g_Reports, which shows when a lookup failed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effect/scene/qmx_quimbel_server.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "quimbel_fixture.h"
#include "support/effect/log_capture.h"

using namespace scenetest;

namespace {

using QuimbelBase = SceneTest;

// Three records are tried in turn: a default one, which becomes a type 2 node, a logging one and
// one of type 777, which nobody registered. Only the last returns null and adds a report, and it
// leaves no child behind, so the top ends with two children.
TEST_F(QuimbelBase, RecordsOfRegisteredTypesBuildNamedNodesAndUnknownTypesNothing) {
    SceneNode unknown;
    unknown.type = 777;
    BoundSet set({SceneNode{}, Logging(4), unknown});
    ASSERT_FALSE(set.control->IsFailed());
    QdtRoot top;

    QmxQuimbel* root = top.MakeTree(set.control, 0, -1);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Root");
    EXPECT_EQ(root->GetType(), 2u);
    EXPECT_EQ(root->GetParent(), &top);
    EXPECT_EQ(root->GetTopLevel(), 1);

    QmxQuimbel* logging = top.MakeTree(set.control, 1, -1);
    ASSERT_NE(logging, nullptr);
    EXPECT_STREQ(logging->GetName(), "Logging");
    EXPECT_EQ(logging->GetDataId(), 4);

    EXPECT_EQ(top.MakeTree(set.control, 2, -1), nullptr);
    ASSERT_EQ(g_Reports.size(), 1u);
    // The leading space makes sure 777 stands as a number of its own in the message, not as the
    // tail of a longer one.
    EXPECT_NE(g_Reports[0].find(" 777"), std::string::npos) << g_Reports[0];
    EXPECT_EQ(top.CountChildren(-1), 2);
}

// The id decides the store: up to 2499 it indexes the shared array, from 2500 on it goes to the
// buckets. The two treat duplicates differently, so 2499 and 2500 are tested as the pair on either
// side of the border.
TEST_F(QuimbelBase, LowIdsGoToTheSharedArrayHighIdsToTheBucketsWhichKeepTheFirst) {
    QmxQdtDispatcher* dispatcher = QmxQdtDispatcher_Get();
    auto id2499 = []() -> uint32_t { return 2499; };
    auto id2500 = []() -> uint32_t { return 2500; };
    ASSERT_EQ(QmxQdtDispatcher::Register(&LoggingNode::Create, id2499), 1);
    EXPECT_EQ(QmxQdtDispatcher::GetSharedTable()[2499], &LoggingNode::Create);
    ASSERT_EQ(QmxQdtDispatcher::Register(&LoggingNode::Create, id2500), 1);
    EXPECT_EQ(dispatcher->Lookup(2500), &LoggingNode::Create);
    // Asking for the array directly does not fall back to the buckets; an id beyond the end is
    // refused with 0.
    EXPECT_EQ(dispatcher->RegisterInArray(&LoggingNode::Create, id2500), 0) << "the array ends at 2499";

    EXPECT_EQ(QmxQdtDispatcher::Register(&testsupport::CreateHashLoggingNode, id2500), 0);
    EXPECT_EQ(dispatcher->Lookup(2500), &LoggingNode::Create) << "the first registration stays";
    // An array id registered again is replaced.
    ASSERT_EQ(QmxQdtDispatcher::Register(&testsupport::CreateHashLoggingNode, id2499), 1);
    EXPECT_EQ(dispatcher->Lookup(2499), &testsupport::CreateHashLoggingNode);
    // Up to here even the refused registrations were silent. Only the lookup of the unregistered
    // 2501 below adds a report.
    EXPECT_TRUE(g_Reports.empty());
    EXPECT_EQ(dispatcher->Lookup(2501), nullptr);
    EXPECT_EQ(g_Reports.size(), 1u);
}

// Construction order matters here, because each new node takes the opposite parity of the one
// before. With top, a and plain made in that order, top and plain agree and a differs from both. A
// further node built between them would break the comparisons.
TEST_F(QuimbelBase, FreshNodesCarryTheirInitialWordsAndAlternatingParity) {
    QdtRoot top;
    LoggingNode a(&top, 1);
    QdtRoot plain;
    // The logging type clears the hooks it implements; the root keeps the base's word with
    // draws switched off.
    EXPECT_EQ(plain.GetStatus(), QMX_ST_INITIAL | QMX_ST_NO_DRAW);
    EXPECT_EQ(plain.GetTimeScale(), 1.0f);
    EXPECT_EQ(plain.GetPassMask(), 1);
    EXPECT_EQ(plain.GetPriority(), 5);
    EXPECT_EQ(plain.GetIndex(), -1);
    EXPECT_EQ(plain.GetBirthTime(), -1.0f);
    EXPECT_EQ(plain.GetSiblingCount(), 1);
    EXPECT_EQ(plain.GetTimingSlot(), -1);
    EXPECT_EQ(plain.GetTag(), VoMakeTag("QMSB"));
    // Both flags must be set, so the masked value is compared with the full pair; a plain non-zero
    // test would pass with just one of them.
    EXPECT_EQ(plain.GetFlags() & (QMX_FLAG_READY | QMX_FLAG_ACTIVE), QMX_FLAG_READY | QMX_FLAG_ACTIVE);
    const int32_t defaults[13] = {0, 0, 6, 1, 1, 1, 1, 0, 0, -1, 0, -1, -1};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(plain.GetTextureState()->m_Values[i], defaults[i]) << i;

    EXPECT_NE(a.GetParity(), plain.GetParity());
    EXPECT_NE(top.GetParity(), a.GetParity());
    // The global byte holds the parity of the node made last, which is plain.
    EXPECT_EQ(QmxQuimbelParityByte(), plain.GetParity());
    // Constructing a with top as its parent set this bit on top; plain never had a child, so its
    // bit is still clear.
    EXPECT_EQ(top.GetStatus() & QMX_ST_HAD_CHILD, QMX_ST_HAD_CHILD);
    EXPECT_EQ(plain.GetStatus() & QMX_ST_HAD_CHILD, 0u);
}

// New nodes are appended at the tail, and deleting one joins its neighbours. The deletions take a
// middle node, then the tail, then the only one left, so that inner links, the last pointer and
// the empty list are each checked.
TEST_F(QuimbelBase, ChildrenAreLinkedInConstructionOrderAndUnlinkedWhenDeleted) {
    QdtRoot top;
    auto* a = new LoggingNode(&top, 1);
    auto* b = new LoggingNode(&top, 2);
    auto* c = new LoggingNode(&top, 3);
    EXPECT_EQ(top.GetFirstChild(), a);
    EXPECT_EQ(top.GetLastChild(), c);
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(b->GetNextSibling(), c);
    EXPECT_EQ(c->GetPrevSibling(), b);
    EXPECT_EQ(a->GetPrevSibling(), nullptr);

    delete b;
    EXPECT_EQ(a->GetNextSibling(), c);
    EXPECT_EQ(c->GetPrevSibling(), a);
    delete c;
    EXPECT_EQ(top.GetLastChild(), a);
    delete a;
    EXPECT_EQ(top.GetFirstChild(), nullptr);
    EXPECT_EQ(top.GetLastChild(), nullptr);
}

// A record priority of -1 means "take the parent's", and without a parent the result is 5. A
// record with its own value ignores the parent: 12 stays 12 under a top of 7.
TEST_F(QuimbelBase, PriorityComesFromTheRecordOrTheParentAndClampsToTheLayers) {
    SceneNode inherit = Logging(1);
    SceneNode own = Logging(2);
    own.base.priority = 12;
    own.base.subPriority = -3;
    SceneNode parentOf = Logging(3);
    parentOf.base.priority = 9;
    BoundSet set({inherit, own, parentOf});
    QdtRoot top;
    top.SetPriority(7);
    QmxQuimbel* fromParent = top.MakeTree(set.control, 0, -1);
    QmxQuimbel* fromRecord = top.MakeTree(set.control, 1, -1);
    QmxQuimbel* nine = top.MakeTree(set.control, 2, -1);
    ASSERT_TRUE(fromParent && fromRecord && nine);
    EXPECT_EQ(fromParent->GetPriority(), 7);
    EXPECT_EQ(fromRecord->GetPriority(), 12);
    EXPECT_EQ(fromRecord->GetSubPriority(), -3);
    LoggingNode orphan(nullptr, set.control, set.Record(0), nullptr);
    EXPECT_EQ(orphan.GetPriority(), 5) << "-1 without a parent";
    // Inheritance looks at the direct parent: the node gets 9 from nine, not 7 from top.
    LoggingNode underNine(nine, set.control, set.Record(0), nullptr);
    EXPECT_EQ(underNine.GetPriority(), 9);

    struct Case {
        int32_t value;
        uint8_t stored;
    };
    // The value is first cut to a signed byte and then clamped to 0..31. So 0x105 keeps its low
    // byte 5, and 200 becomes -56 and ends at 0, while 40 fits the byte and is clamped to 31.
    const Case cases[] = {{40, 31}, {31, 31}, {-5, 0}, {-1, 0}, {0, 0}, {0x105, 5}, {200, 0}, {3, 3}};
    for (const Case& c : cases) {
        fromRecord->SetPriority(c.value);
        EXPECT_EQ(fromRecord->GetPriority(), c.stored) << c.value;
    }
    // The loop left 3 in the node. Refreshing reads the record again and brings back 12.
    fromRecord->RefreshPriority();
    EXPECT_EQ(fromRecord->GetPriority(), 12);
    top.SetPriority(20);
    // Without a priority in its record the node takes what the parent holds at the time of the
    // refresh, now 20 and no longer the 7 it was made with.
    fromParent->RefreshPriority();
    EXPECT_EQ(fromParent->GetPriority(), 20);
}

// Tree used below: top has first (id 1), second (id 2) and dead (id 1). Below them hang grandchild
// (id 2), recordless and underDead (id 1) respectively. Searches start at the given node and go on
// to its later siblings, descending into each before moving along.
TEST_F(QuimbelBase, CollectByIdWalksSiblingsAndSubtreesPassingOverDeadNodes) {
    BoundSet set({Logging(1), Logging(2)});
    QdtRoot top;
    auto* first = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    auto* second = new LoggingNode(&top, set.control, set.Record(1), nullptr);
    auto* grandchild = new LoggingNode(first, set.control, set.Record(1), nullptr);
    auto* recordless = new LoggingNode(second, 50);
    auto* dead = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    auto* underDead = new LoggingNode(dead, set.control, set.Record(0), nullptr);
    // Erase marks the node but leaves it linked, which is why the searches must pass over it while
    // the plain count further down still includes it.
    dead->Erase();
    (void)recordless;
    (void)underDead;

    // An id of -1 matches any node with a record. Recordless is left out for having none, dead and
    // underDead because of the erase, which leaves three hits.
    ASSERT_EQ(first->CollectById(-1), 1);
    ASSERT_EQ(first->GetFoundCount(), 3u);
    EXPECT_EQ(first->GetFoundList()[0], first);
    EXPECT_EQ(first->GetFoundList()[1], grandchild);
    EXPECT_EQ(first->GetFoundList()[2], second);

    ASSERT_EQ(first->CollectById(2), 1);
    ASSERT_EQ(first->GetFoundCount(), 2u);
    EXPECT_EQ(first->GetFoundList()[0], grandchild);
    // A search without a hit returns 0 and also empties the found list, so results of the previous
    // search do not linger.
    EXPECT_EQ(first->CollectById(99), 0);
    EXPECT_EQ(first->GetFoundCount(), 0u);

    EXPECT_EQ(top.FindByIdInTree(2), grandchild)
        << "depth first: the grandchild comes before the second child";
    EXPECT_EQ(second->FindByIdInTree(1), nullptr) << "the dead sibling's subtree is not searched";
    EXPECT_EQ(first->ContainsDataId(1), 1);
    // Counting with -1 takes in all six nodes, dead and recordless ones too, unlike CollectById.
    EXPECT_EQ(top.CountDescendants(-1, -1), 6);
    // Two nodes carry id 2, but with 1 as the second argument only second, directly under top, is
    // counted and not the deeper grandchild.
    EXPECT_EQ(top.CountDescendants(2, 1), 1);
    // The node hangs under dead, a sibling of first, so this search also runs along the siblings
    // and not just below first.
    EXPECT_EQ(first->IsInTree(underDead), 1) << "pointers compare, dead nodes included";
    EXPECT_EQ(first->IsInTree(recordless), 0) << "only nodes with a record count";
}

// The follower is no child of leader, only tied to it by the matrix link. Deleting leader must
// therefore redirect that link to holder, or the follower would be left with a pointer to a
// deleted node.
TEST_F(QuimbelBase, DeletingAMatrixParentHandsItsDependantsToItsParent) {
    QdtRoot top;
    auto* holder = new LoggingNode(&top, 1);
    auto* leader = new LoggingNode(holder, 2);
    auto* follower = new LoggingNode(&top, 3);
    follower->SetMatrixParent(leader);
    EXPECT_NE(leader->GetStatus() & QMX_ST_MATRIX_PARENT_OF, 0u);
    // Different x values for leader and holder make the result tell which matrix was used: 9 for
    // the deleted node, 4 for its parent.
    leader->GetWorldMatrix()->m[3][0] = 9.0f;
    holder->GetWorldMatrix()->m[3][0] = 4.0f;
    delete leader;
    EXPECT_EQ(follower->GetMatrixParent(), holder);
    follower->ComputeWorldMatrix();
    EXPECT_EQ(follower->GetWorldMatrix()->m[3][0], 4.0f) << "follows the deleted node's parent";
}

// A matrix parent that answers part matrices: part index i is a move of 10 * i along x after
// the matrix handed in, part id k a move of k along y.
class PartNode : public LoggingNode {
public:
    using LoggingNode::LoggingNode;
    // Adds to the incoming x, so the parent's own move stays in the result: with x at 5, index 2
    // gives 25.
    int32_t GetPartWorldMatrix(QmxMatrix* out, const QmxMatrix* in, int32_t index) override {
        *out = *in;
        out->m[3][0] += 10.0f * static_cast<float>(index);
        return 1;
    }
    // Works on y instead of x, so a test can tell from the result which of the two overrides
    // answered.
    int32_t GetPartMatrix(QmxMatrix* out, const QmxMatrix* in, int32_t id) override {
        *out = *in;
        out->m[3][1] += static_cast<float>(id);
        return 1;
    }
};

// Points are row vectors: rows 0 to 2 say where the axes go and row 3 holds the move. The point
// (1, 0, 0) therefore lands on (x, y + 1, z).
QmxMatrix QuarterTurnAboutZWithMove(float x, float y, float z) {
    QmxMatrix m{};
    m.m[0][1] = 1.0f;   // x axis -> y
    m.m[1][0] = -1.0f;  // y axis -> -x
    m.m[2][2] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    m.m[3][3] = 1.0f;
    return m;
}

TEST_F(QuimbelBase, WorldMatricesFollowTheMatrixParentByLinkMode) {
    struct Case {
        const char* name;
        int32_t linkMode;
        int32_t translationOnly;
        int32_t partIndex;
        int32_t partId;
        bool offset;
        float x, y;    // world translation
        float axisXy;  // world m[0][1]: 1 with the parent's rotation, 0 without
    };
    // The parent stands at (5, 6) with a quarter turn. Mode 0 follows it, mode 1 ignores it, and
    // mode 2 asks it for a part: by index if that is not negative (5 + 10 * 2 = 25), otherwise by
    // id (6 + 3 = 9). Translation only keeps the place but drops the turn, so the axis entry is 0.
    const Case cases[] = {
        {"follow", 0, 0, 0, 0, false, 5, 6, 1},
        {"follow translation only", 0, 1, 0, 0, false, 5, 6, 0},
        {"part index", 2, 0, 2, 0, false, 25, 6, 1},
        {"part id", 2, 0, -1, 3, false, 5, 9, 1},
        {"part index translation only", 2, 1, 1, 0, false, 15, 6, 0},
        {"no link", 1, 0, 0, 0, false, 0, 0, 0},
        // The offset applies first, so it is turned by the parent's quarter turn: (1, 0) -> (0, 1).
        {"follow with offset", 0, 0, 0, 0, true, 5, 7, 1},
        {"no link with offset", 1, 0, 0, 0, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneNode node = Logging(1);
        node.base.linkMode = c.linkMode;
        node.base.translationOnly = c.translationOnly;
        node.base.linkPartIndex = c.partIndex;
        node.base.linkPartId = c.partId;
        BoundSet set({node});
        // Declared before child so that the child is destroyed first, while its parent still
        // exists.
        PartNode parent(nullptr, 0);
        *parent.GetWorldMatrix() = QuarterTurnAboutZWithMove(5, 6, 0);
        LoggingNode child(&parent, set.control, set.Record(0), nullptr);
        if (c.offset) child.SetOffsetTranslation(1, 0, 0);
        child.ComputeWorldMatrix();
        const QmxMatrix& w = *child.GetWorldMatrix();
        EXPECT_FLOAT_EQ(w.m[3][0], c.x);
        EXPECT_FLOAT_EQ(w.m[3][1], c.y);
        EXPECT_FLOAT_EQ(w.m[0][1], c.axisXy);
        EXPECT_EQ(w.m[3][3], 1.0f);
    }
}

// Freezing holds the matrix computed last, so the parent's move from 3 to 8 has no effect on the
// child.
TEST_F(QuimbelBase, AFrozenMatrixWinsUntilANewMatrixParentIsSet) {
    BoundSet set({Logging(1)});
    LoggingNode parent(nullptr, 0);
    LoggingNode child(&parent, set.control, set.Record(0), nullptr);
    parent.GetWorldMatrix()->m[3][2] = 3.0f;
    child.ComputeWorldMatrix();
    child.FreezeMatrix();
    parent.GetWorldMatrix()->m[3][2] = 8.0f;
    child.ComputeWorldMatrix();
    EXPECT_EQ(child.GetWorldMatrix()->m[3][2], 3.0f);
    // Setting a matrix parent ends the freeze even when it is the parent the child already had.
    child.SetMatrixParent(&parent);
    child.ComputeWorldMatrix();
    EXPECT_EQ(child.GetWorldMatrix()->m[3][2], 8.0f);
}

TEST_F(QuimbelBase, RootKeepsOneTinyEntryPerKeyAndANearCullDistance) {
    QdtRoot root;
    EXPECT_EQ(root.GetNearCullDistance(), 0.0f);
    root.SetNearCullDistance(2.5f);
    EXPECT_EQ(root.GetNearCullDistance(), 2.5f);
    ASSERT_NE(root.GetWorldMatrix(), nullptr);
    EXPECT_EQ(root.GetWorldMatrix()->m[1][1], 1.0f);

    ASSERT_NE(root.AddTinyEntry(7, 100, 1, 2), nullptr);
    ASSERT_NE(root.AddTinyEntry(8, 200, 3, 4), nullptr);
    // Key 7 is already present, so this overwrites its three words instead of adding a node; the
    // walk below finds two entries, not three.
    ASSERT_NE(root.AddTinyEntry(7, 300, 5, 6), nullptr);
    int32_t value = 0;
    uint32_t w2 = 0;
    uint32_t w3 = 0;
    ASSERT_EQ(root.FindTinyEntryS32(7, &value, &w2, &w3), 1);
    EXPECT_EQ(value, 300);
    EXPECT_EQ(w2, 5u);
    EXPECT_EQ(w3, 6u);
    int entries = 0;
    for (const QdtRoot::TinyEntry* e = root.GetTinyEntries(); e != nullptr; e = e->next) ++entries;
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(root.FindTinyEntryS32(9, &value, nullptr, nullptr), 0);
    EXPECT_EQ(value, 300) << "a miss leaves the outputs alone";

    const float f = 1.25f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    // The value goes in as raw bits, while the next word is given as a float and kept by its bit
    // pattern. That is why w2 has to be copied back into a float below before it can be compared
    // with 0.5.
    root.AddTinyEntryF32(9, bits, 0.5f, 0);
    float read = 0.0f;
    ASSERT_EQ(root.FindTinyEntryF32(9, &read, &w2, nullptr), 1);
    EXPECT_EQ(read, 1.25f);
    float second;
    std::memcpy(&second, &w2, sizeof(second));
    EXPECT_EQ(second, 0.5f);
    root.FreeTinyEntries();
    EXPECT_EQ(root.GetTinyEntries(), nullptr);
}

// The server maps ids to non-zero values and keeps the first one per id. A capacity of 0 gives a
// server without a sort manager.
TEST_F(QuimbelBase, ServerStoresByKeyOwnsItsSortManagerAndTheFirstCurrentServerStays) {
    QmxQuimbelServer server(16);
    ASSERT_NE(server.GetSortManager(), nullptr);
    EXPECT_EQ(server.GetSortManager()->GetCapacity(), 16);
    EXPECT_EQ(server.GetTag(), VoMakeTag("QSGS"));
    QmxQuimbelServer bare(0);
    EXPECT_EQ(bare.GetSortManager(), nullptr);

    auto key3 = []() -> uint32_t { return 3; };
    auto key8 = []() -> uint32_t { return 8; };  // same bucket as 3
    // Zero is refused as a value, since Lookup returns 0 for an id it does not know.
    EXPECT_EQ(server.Register(0, key3), 0);
    EXPECT_EQ(server.Register(111, key3), 1);
    EXPECT_EQ(server.Register(222, key3), 0);
    EXPECT_EQ(server.Register(333, key8), 1);
    EXPECT_EQ(server.Lookup(3), 111u);
    EXPECT_EQ(server.Lookup(8), 333u);
    EXPECT_EQ(server.Lookup(13), 0u);

    // SetCurrent works only while no server is current, so the slot is emptied before the first
    // call.
    QmxQuimbelServer_ClearCurrent();
    EXPECT_EQ(QmxQuimbelServer_SetCurrent(&server), 1);
    EXPECT_EQ(QmxQuimbelServer_SetCurrent(&bare), 0);
    EXPECT_EQ(QmxGetQuimbelServer(), &server);
    // Both servers are locals of this test, so the current one is cleared before they go out of
    // scope.
    QmxQuimbelServer_ClearCurrent();
    EXPECT_EQ(QmxQuimbelServer_GetCurrent(), nullptr);
}

}  // namespace
