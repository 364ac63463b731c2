/*
 * Checks in which order, in which layer and in which of the passes A, B and C the sort manager
 * draws the nodes handed to it. The usual path is Add, then Sort, then one pass call per layer,
 * with the log showing the tags and pass codes that were drawn. Passes mark what they draw, so a
 * manager cannot repeat a pass until it is cleared, and tests that need a clean start build a new
 * one. Group settings are state of the manager and apply to the items added after them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/core/qmx_camera.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "quimbel_fixture.h"

using namespace scenetest;

namespace {

class SortManager : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        camera.SetDefaults();
        camera.SetPosition(0, 0, 0);
        camera.SetTarget(0, 0, 1);
        // Created after the base set-up because nodes are allocated from the runtime heap that it
        // provides.
        topNode = std::make_unique<LoggingNode>(nullptr, 0);
    }
    // The nodes live in the runtime heap, which goes with the base's tear-down.
    void TearDown() override {
        topNode.reset();
        SceneTest::TearDown();
    }

    // A logging node at distance z in front of the camera, with its own record when a set is given.
    LoggingNode* Node(int32_t tag, float z, uint8_t priority = 0, bool translucent = false) {
        // The new node hangs under top, so callers keep only a plain pointer and do not delete it.
        auto* node = new LoggingNode(&top(), tag);
        node->SetPriority(priority);
        node->SetTranslucentWord(translucent ? 1 : 0);
        // Only the z translation is set and the camera stands at the origin, so the depth of an
        // item is z squared: z = 2 gives 4.
        node->GetWorldMatrix()->m[3][2] = z;
        return node;
    }

    // The tags drawn by pass `pass` (A, B or C) over every layer, in draw order.
    std::string Drawn(QmxQuimbelSortManager& m, char pass, int32_t direction) {
        log.Clear();
        // Layers are visited from 0 upwards, so the result lists lower layers first. The call is
        // not repeatable: what a pass drew stays marked, and a second call with the same pass
        // gives an empty string.
        for (int32_t layer = 0; layer < QMX_SORT_LAYERS; ++layer) {
            if (pass == 'A') m.DrawPassA(0.0f, direction, layer);
            if (pass == 'B') m.DrawPassB(0.0f, direction, layer);
            if (pass == 'C') m.DrawPassC(0.0f, direction, layer);
        }
        return log.Joined();
    }

    QmxCameraRecord camera{};
    std::unique_ptr<LoggingNode> topNode;
    LoggingNode& top() { return *topNode; }
};

TEST_F(SortManager, OpaqueItemsNearestFirstTranslucentFarthestFirst) {
    QmxQuimbelSortManager m(16);
    ASSERT_FALSE(m.IsFailed());
    // The nodes are added in neither ascending nor descending depth, so insertion order cannot
    // pass for a sorted one in either check.
    for (auto [tag, z] : {std::pair{1, 5.0f}, {2, 2.0f}, {3, 9.0f}}) m.Add(Node(tag, z), &top(), &camera);
    for (auto [tag, z] : {std::pair{4, 5.0f}, {5, 2.0f}, {6, 9.0f}})
        m.Add(Node(tag, z, 0, true), &top(), &camera);
    m.Sort();
    EXPECT_FLOAT_EQ(m.GetItem(0)->depth, 4.0f) << "squared camera distance";
    // Direction 1 walks the sorted items from the front and 0 from the back. One sort by rising
    // depth thus serves both passes: 2, 5, 9 for the opaque nodes and 9, 5, 2 for the translucent
    // ones.
    EXPECT_EQ(Drawn(m, 'A', 1), "draw 2 p1, draw 1 p1, draw 3 p1") << "translucent nodes stay out of pass 1";
    EXPECT_EQ(Drawn(m, 'B', 0), "draw 6 p2, draw 4 p2, draw 5 p2") << "opaque nodes stay out of pass 2";
    EXPECT_EQ(Drawn(m, 'A', 1), "") << "each item is drawn once per pass";
    // -1 stands for no item left to draw.
    EXPECT_FLOAT_EQ(m.FirstOpaqueDepth(0), -1.0f) << "every opaque item was drawn in pass 1";
}

TEST_F(SortManager, TheDepthLimitIsNeverOnSoItemsBeyondFarAreDrawn) {
    QmxQuimbelSortManager m(4);
    m.Add(Node(1, 1.0f), &top(), &camera);
    m.Add(Node(2, 5000.0f), &top(), &camera);
    m.Sort();
    log.Clear();
    // The limit passed in is 10, while the second node has a depth of 5000 squared, or 25,000,000,
    // and is drawn all the same.
    m.DrawPassA(10.0f, 1, 0);
    EXPECT_EQ(log.Joined(), "draw 1 p1, draw 2 p1");
}

TEST_F(SortManager, ANodeIsDrawnOnlyInItsPriorityLayerAndHigherSubPriorityFirst) {
    QmxQuimbelSortManager m(8);
    m.Add(Node(1, 1.0f, 3), &top(), &camera);
    LoggingNode* low = Node(2, 1.0f, 3);
    low->SetSubPriority(-4);
    m.Add(low, &top(), &camera);
    LoggingNode* high = Node(3, 9.0f, 3);
    // Sub-priority outranks depth: this node is the farthest of layer 3 at z = 9 and still comes
    // first, while -4 puts tag 2 behind tag 1 although both are at z = 1.
    high->SetSubPriority(20);
    m.Add(high, &top(), &camera);
    m.Add(Node(4, 1.0f, 31), &top(), &camera);
    m.Sort();
    for (int32_t layer = 0; layer < QMX_SORT_LAYERS; ++layer) {
        log.Clear();
        m.DrawPassA(0.0f, 1, layer);
        const std::string expected = layer == 3    ? "draw 3 p1, draw 1 p1, draw 2 p1"
                                     : layer == 31 ? "draw 4 p1"
                                                   : "";
        EXPECT_EQ(log.Joined(), expected) << layer;
    }
}

// Each layer's pass draws exactly the items whose sort key is in that layer, in the walk's
// order, for either direction: after a sort, with items added after the sort (unsorted items
// count in layer 0) and after a clear and a refill. A pass marks what it drew and skips it after
// that, so each direction gets a manager of its own.
TEST_F(SortManager, EachLayerPassDrawsItsLayersItemsInWalkOrder) {
    for (int32_t direction : {1, -1}) {
        SCOPED_TRACE(direction);
        QmxQuimbelSortManager m(64);
        // Predicts a pass from the items themselves: it walks them in the given direction, takes
        // the layer as the sort key divided by 1000, and skips items whose mark for pass A (0x1)
        // is already set.
        const auto expected = [&m, direction](int32_t layer) {
            std::string out;
            const int32_t n = m.GetItemCount();
            for (int32_t p = 0; p < n; ++p) {
                const QmxQuimbelSortManager::Item* item = m.GetItem(direction == 1 ? p : n - p - 1);
                if (item->sortKey / 1000 != layer || (item->passFlags & 0x1) != 0) continue;
                if (!out.empty()) out += ", ";
                out += "draw " + std::to_string(static_cast<LoggingNode*>(item->node)->Tag()) + " p1";
            }
            return out;
        };
        const auto checkEveryLayer = [&](const char* stage) {
            for (int32_t layer = 0; layer < QMX_SORT_LAYERS; ++layer) {
                // Must be worked out before the pass is run, because the pass sets the very marks
                // that the prediction reads.
                const std::string want = expected(layer);
                log.Clear();
                m.DrawPassA(0.0f, direction, layer);
                EXPECT_EQ(log.Joined(), want) << stage << " layer " << layer;
            }
        };
        const auto addMixed = [&](int32_t firstTag, int32_t count) {
            for (int32_t i = 0; i < count; ++i) {
                // The formulas scatter the values without randomness: z runs from 1 to 11 and the
                // priority is a multiple of 3 up to 24. For i = 1 that gives z = 8, priority 15
                // and, below, sub-priority -7.
                LoggingNode* node = Node(firstTag + i, 1.0f + float((i * 7) % 11), uint8_t((i * 5) % 9 * 3 % 32));
                node->SetSubPriority(int8_t((i * 13) % 40 - 20));
                // The override changes every fourth node and holds in between: on for 0 to 3, off
                // for 4 to 7, on again from 8.
                if (i % 4 == 0) m.SetGroupOverride(i % 8 == 0 ? 1 : 0);
                m.SetGroupValue(i % 3);
                m.Add(node, &top(), &camera);
            }
            m.SetGroupOverride(0);
        };
        addMixed(1, 30);
        m.Sort();
        checkEveryLayer("sorted");
        // The thirty sorted items are already marked as drawn, so this stage can only produce the
        // five new ones, and all of them in layer 0 whatever their priority.
        addMixed(100, 5);
        checkEveryLayer("added after the sort");
        m.Clear();
        addMixed(200, 12);
        m.Sort();
        checkEveryLayer("cleared and refilled");
    }
}

TEST_F(SortManager, EnvironmentNodesComeFirstAndAreRestoredAfterTheTranslucentPassLastFirst) {
    QmxQuimbelSortManager m(8);
    m.Add(Node(1, 1.0f, 2), &top(), &camera);
    m.Add(Node(2, 1.0f, 2, true), &top(), &camera);
    for (int32_t tag : {10, 11}) {
        LoggingNode* env = Node(tag, 50.0f, 2);
        // Has to be set before Add, which uses it to choose between the item array and the layer
        // list.
        env->SetEnvironment(1);
        ASSERT_EQ(m.Add(env, &top(), &camera), 1);
    }
    EXPECT_EQ(m.GetItemCount(), 2) << "environment nodes go to the layer list";
    EXPECT_EQ(m.GetLayerCount(2), 2);
    m.Sort();
    log.Clear();
    m.DrawPassA(0.0f, 1, 2);
    m.DrawPassB(0.0f, 0, 2);
    m.DrawEnvironmentPost(2);
    // The environment nodes lead pass A in the order they were added, although they are much
    // farther away than node 1. Their post hooks unwind in the opposite order, as for nested
    // states.
    EXPECT_EQ(log.Joined(), "draw 10 p1, draw 11 p1, draw 1 p1, draw 2 p2, drawpost 11, drawpost 10");
    m.Clear();
    EXPECT_EQ(m.GetItemCount(), 0);
    EXPECT_EQ(m.GetLayerCount(2), 0);
    log.Clear();
    m.DrawPassA(0.0f, 1, 2);
    m.DrawEnvironmentPost(2);
    EXPECT_EQ(log.Joined(), "");
}

TEST_F(SortManager, AdditionsBeyondTheCapacityAreRefusedAndNotDrawn) {
    QmxQuimbelSortManager m(4);
    for (int32_t tag = 1; tag <= 4; ++tag) EXPECT_EQ(m.Add(Node(tag, float(tag)), &top(), &camera), 1);
    // The refused node is nearer than all the others, so it would head the list below if it had
    // been stored anyway.
    EXPECT_EQ(m.Add(Node(5, 0.5f), &top(), &camera), 0);
    LoggingNode* env = Node(6, 1.0f);
    env->SetEnvironment(1);
    EXPECT_EQ(m.Add(env, &top(), &camera), 0) << "a full manager refuses environment nodes too";
    EXPECT_EQ(m.Add(nullptr, &top(), &camera), 0);
    m.Sort();
    EXPECT_EQ(Drawn(m, 'A', 1), "draw 1 p1, draw 2 p1, draw 3 p1, draw 4 p1");
    // Accepted even though the manager is full: room is checked only when Sort moves the deferred
    // items in, and there this one is dropped.
    EXPECT_EQ(m.AddDeferred(Node(7, 0.1f), &top(), &camera), 1);
    m.Sort();
    EXPECT_EQ(m.GetItemCount(), 4) << "deferred items join only while there is room";
}

TEST_F(SortManager, DeferredItemsJoinTheSortedItems) {
    QmxQuimbelSortManager m(4);
    m.Add(Node(1, 3.0f), &top(), &camera);
    m.AddDeferred(Node(2, 1.0f), &top(), &camera);
    m.Sort();
    EXPECT_EQ(m.GetItemCount(), 2);
    // The deferred node is merged before the ordering is made, so at z = 1 it comes ahead of the
    // node at z = 3 that was added directly.
    EXPECT_EQ(Drawn(m, 'A', 1), "draw 2 p1, draw 1 p1");
}

TEST_F(SortManager, PassMasksAndBlendModesChooseThePasses) {
    struct Case {
        const char* name;
        uint8_t mask;
        int32_t blend;
        bool translucent;
        const char* a;
        const char* b;
        const char* c;
    };
    // Without 0x2, a node goes to A or B by its translucency. With 0x2 alone, blend 0 draws in
    // both passes, while blends 1 and 2 pick one pass and hand Draw the code 0. Adding 0x4 leaves
    // only A, and adding 0x8 leaves only B. 0x10 adds pass C, and 0x20 with it leaves C alone.
    const Case cases[] = {
        {"default opaque", 0x1, 0, false, "draw 1 p1", "", ""},
        {"default translucent", 0x1, 0, true, "", "draw 1 p2", ""},
        {"record blend 1 is translucent", 0x1, 1, false, "", "draw 1 p2", ""},
        {"split, blend 2: pass 1 with code 0", 0x2, 2, false, "draw 1 p0", "", ""},
        {"split, blend 1: pass 2 with code 0", 0x2, 1, false, "", "draw 1 p0", ""},
        {"split, blend 0: both passes", 0x2, 0, false, "draw 1 p1", "draw 1 p2", ""},
        {"not in pass 1", 0x4 | 0x2, 0, false, "draw 1 p1", "", ""},
        {"not in pass 2", 0x8 | 0x2, 0, false, "", "draw 1 p2", ""},
        {"third pass", 0x10, 0, false, "draw 1 p1", "draw 1 p2", "draw 1 p3"},
        {"none", 0x20 | 0x10, 0, false, "", "", "draw 1 p3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneNode record = Logging(1);
        record.base.blendMode = c.blend;
        BoundSet set({record});
        auto* node = new LoggingNode(&top(), set.control, set.Record(0), nullptr);
        node->SetPriority(0);
        node->SetPassMask(c.mask);
        node->SetTranslucentWord(c.translucent ? 1 : 0);
        QmxQuimbelSortManager m(4);
        m.Add(node, &top(), &camera);
        m.Sort();
        EXPECT_EQ(Drawn(m, 'A', 1), c.a);
        EXPECT_EQ(Drawn(m, 'B', 0), c.b);
        EXPECT_EQ(Drawn(m, 'C', 1), c.c);
        // The node hangs under top, which outlives this row, but its record belongs to the row's
        // set. It therefore has to go before the set does.
        delete node;
    }
}

TEST_F(SortManager, GroupValuesAreSignedAndLargerGroupsDrawFirst) {
    QmxQuimbelSortManager m(8);
    m.Add(Node(1, 1.0f), &top(), &camera);  // no override: group 127
    m.SetGroupOverride(1);
    // As a signed 16-bit value this is -1. Read as unsigned it would be 65535 and would put node 2
    // in front of everything.
    m.SetGroupValue(static_cast<int16_t>(0xFFFF));
    m.Add(Node(2, 1.0f), &top(), &camera);
    m.SetGroupValue(0);
    m.Add(Node(3, 9.0f), &top(), &camera);
    m.SetGroupValue(static_cast<int16_t>(-2));
    m.Add(Node(4, 0.5f), &top(), &camera);
    m.SetGroupOverride(0);
    m.Add(Node(5, 20.0f), &top(), &camera);
    m.Sort();
    EXPECT_EQ(m.GetItem(3)->group, -1);
    // Groups run 127, 0, -1, -2, and depth only decides within a group: node 5 at z = 20 follows
    // node 1 but precedes node 4 at z = 0.5.
    EXPECT_EQ(Drawn(m, 'A', 1), "draw 1 p1, draw 5 p1, draw 3 p1, draw 2 p1, draw 4 p1");
}

// A node of a batching record that draws the following items of its batch with it.
class BatchNode : public LoggingNode {
public:
    using LoggingNode::LoggingNode;
    // Logs its own draw, then asks the sorter for the later items of the same batch. Each one is
    // marked as drawn, which is what makes the running pass skip it when it gets there. The final
    // count includes the node itself.
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t pass) override {
        LoggingNode::Draw(parent, sorter, pass);
        // A node drawn directly, without a sort manager, has no batch to collect.
        if (sorter == nullptr) return;
        sorter->ResetBatchCursor();
        int32_t index = -1;
        while (QmxQuimbel* other = sorter->NextBatchItem(&index)) {
            s_Log->lines.push_back("batched " + std::to_string(static_cast<LoggingNode*>(other)->Tag()));
            sorter->MarkDrawn(index);
        }
        s_Log->lines.push_back("count " + std::to_string(sorter->CountBatchItems()));
    }
};

TEST_F(SortManager, ABatchTakesTheFollowingItemsOfItsRecordUntilAnItemWithoutTheFlag) {
    SceneNode batched = Logging(1);
    batched.base.flags = QMX_NODE_FLAG_BATCH;
    SceneNode other = Logging(2);
    other.base.flags = QMX_NODE_FLAG_BATCH;
    BoundSet set({batched, other, Logging(3)});
    QmxQuimbelSortManager m(8);
    std::vector<std::unique_ptr<BatchNode>> nodes;
    // In depth order: 1a, 2, 1b, plain 3, 1c.
    const std::pair<uint32_t, float> order[] = {{0, 1}, {1, 2}, {0, 3}, {2, 4}, {0, 5}};
    // The first number is the index of the record in the set, so the logged tag is one higher. The
    // vector owns the nodes and is declared after the set, so they are destroyed before their
    // records.
    for (auto [record, z] : order) {
        auto node = std::make_unique<BatchNode>(&top(), set.control, set.Record(record), nullptr);
        node->SetPriority(0);
        node->GetWorldMatrix()->m[3][2] = z;
        m.Add(node.get(), &top(), &camera);
        nodes.push_back(std::move(node));
    }
    m.Sort();
    log.Clear();
    m.DrawPassA(0.0f, 1, 0);
    // 1a batches 1b (passing over 2) and stops at the plain record; 1b is then not drawn again.
    EXPECT_EQ(log.Joined(),
              "draw 1 p1, batched 1, count 2, draw 2 p1, count 1, draw 3 p1, count 0, draw 1 p1, count 1")
        << "the plain record opens no batch";
    EXPECT_EQ(m.IsBatchActive(), 0);
    EXPECT_EQ(m.CountBatchItems(), 0) << "no batch outside a draw";
}

TEST_F(SortManager, AFailedManagerRefusesEverything) {
    // A capacity of 0 puts the manager in the failed state. Its other methods can still be called:
    // they refuse, draw nothing or return -1.
    QmxQuimbelSortManager m(0);
    EXPECT_TRUE(m.IsFailed());
    EXPECT_EQ(m.Add(Node(1, 1.0f), &top(), &camera), 0);
    EXPECT_EQ(m.AddDeferred(Node(2, 1.0f), &top(), &camera), 0);
    m.Sort();
    EXPECT_EQ(Drawn(m, 'A', 1), "");
    EXPECT_FLOAT_EQ(m.FirstTranslucentDepth(1), -1.0f);
}

TEST_F(SortManager, ADrawTreeHandsUpdatedNodesToTheManagerButNotTheRoot) {
    QdtRoot root;
    auto* a = new LoggingNode(&root, 1);
    new LoggingNode(a, 2);
    auto* fresh = new LoggingNode(&root, 3);
    QmxQuimbel::UpdatePass(&root, nullptr);
    // Added after the update pass, so it lacks the updated state. That leaves nodes 1, 2 and 3 as
    // the three items, since the root does not hand itself in.
    new LoggingNode(fresh, 4);  // never updated
    QmxQuimbelSortManager m(8);
    log.Clear();
    root.DrawTree(nullptr, &m, 1);
    EXPECT_EQ(m.GetItemCount(), 3);
    EXPECT_EQ(log.Joined(), "") << "nothing is drawn and no DrawPost runs while handing in";
    m.Sort();
    EXPECT_EQ(Drawn(m, 'A', 1), "draw 1 p1, draw 2 p1, draw 3 p1");
}

}  // namespace
