/*
 * Runs small trees of logging nodes through the start, update, draw, finish and sweep passes and
 * compares the lines their hooks leave in a shared log with the expected ones. Frame() drives all
 * the passes of a frame at once; tests that look between passes call StartPass, UpdatePass,
 * DrawTree, FinishPass or SweepPass themselves. Nodes that need settings are described as a
 * SceneNode, bound into a BoundSet, and built from that set's control and record. The log keeps
 * every line since the last Clear, so a test that judges one frame or pass has to clear it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qmx_kernel.h"
#include "quimbel_fixture.h"

using namespace scenetest;
using testsupport::SceneMomList;
using testsupport::SceneMomRef;

namespace {

using QuimbelPasses = SceneTest;

// Compares whole lines, so asking for "draw 2 p1" counts neither "draw 2 p2" nor a line that
// carries a variant suffix, such as "draw 2 p1 v-1".
int PassLogCount(const testsupport::NodeLog& log, const std::string& line) {
    int count = 0;
    for (const std::string& l : log.lines) count += l == line ? 1 : 0;
    return count;
}

bool PassLogHas(const testsupport::NodeLog& log, const std::string& line) {
    return PassLogCount(log, line) > 0;
}

// Start, update, draw and finish reach the parent before the child. The two post hooks run as the
// walk unwinds, so there the child comes first. Each pass covers the whole tree before the next
// one begins.
TEST_F(QuimbelPasses, OneFrameCallsTheHooksInPassOrder) {
    LoggingNode top(nullptr, 1);
    new LoggingNode(&top, 2);
    Frame(&top);
    EXPECT_EQ(
        log.Joined(),
        "start 1, start 2, update 1, update 2, updatepost 2, updatepost 1, draw 1 p1, draw 2 p1, drawpost 2, "
        "drawpost 1, finish 1, finish 2");
    EXPECT_NE(top.GetStatus() & QMX_ST_STARTED, 0u);
    EXPECT_NE(top.GetStatus() & QMX_ST_UPDATED, 0u);
}

TEST_F(QuimbelPasses, StatusBitsDecideWhichHooksRun) {
    // recordFlags go into the record before the node is built from it, while statusOn is set on
    // the finished node. The three booleans are what the child must log in one frame.
    struct Case {
        const char* name;
        uint32_t recordFlags;
        uint32_t statusOn;
        bool updated;
        bool drawn;
        bool drawPost;
    };
    const Case cases[] = {
        {"plain", 0, 0, true, true, true},
        {"culled for update: never updated, so never drawn", 0, QMX_ST_CULLED_UPDATE, false, false, false},
        {"update hooks off: never updated, so never drawn", 0, QMX_ST_NO_UPDATE, false, false, false},
        {"hidden record", QMX_NODE_FLAG_HIDDEN, 0, true, false, false},
        {"draws off", 0, QMX_ST_NO_DRAW, true, false, false},
        {"draw post off", 0, QMX_ST_NO_DRAW_POST, true, true, false},
        {"culled for draw", 0, QMX_ST_CULLED_DRAW, true, false, false},
        {"skip draw once", 0, QMX_ST_SKIP_DRAW_ONCE, true, false, true},
        {"draw subtree skipped", 0, QMX_ST_SKIP_DRAW_TREE, true, false, false},
        {"disabled", 0, QMX_ST_DISABLED, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneNode node = Logging(2);
        node.base.flags = c.recordFlags;
        BoundSet set({node});
        LoggingNode top(nullptr, 1);
        auto* child = new LoggingNode(&top, set.control, set.Record(0), nullptr);
        // The bits are added to the status the constructor left, so a row changes nothing but its
        // own bit.
        child->SetStatus(child->GetStatus() | c.statusOn);
        // The log outlives the rows. Without this, the "update 2" of the plain row would still be
        // found in the disabled row.
        log.Clear();
        Frame(&top);
        EXPECT_EQ(PassLogHas(log, "update 2"), c.updated);
        EXPECT_EQ(PassLogHas(log, "draw 2 p1"), c.drawn);
        EXPECT_EQ(PassLogHas(log, "drawpost 2"), c.drawPost);
        // The parent is drawn in every row: bits on a child do not reach upwards.
        EXPECT_TRUE(PassLogHas(log, "draw 1 p1"));
        // This bit suppresses the draw but not the post hook, and one frame uses it up, so the
        // second frame draws the node without anyone resetting it.
        if (c.statusOn == QMX_ST_SKIP_DRAW_ONCE) {
            log.Clear();
            Frame(&top);
            EXPECT_TRUE(PassLogHas(log, "draw 2 p1")) << "only the next draw pass is skipped";
        }
    }
}

TEST_F(QuimbelPasses, ANodeErasedInItsUpdateFinishesItsUpdateAndGoesAtTheSweep) {
    LoggingNode top(nullptr, 1);
    auto* doomed = new LoggingNode(&top, 2);
    new LoggingNode(doomed, 3);
    new LoggingNode(&top, 4);
    // Erase is called from inside the node's own hook, while the update pass is still walking
    // through it. It can only mark the node there; the deletion has to wait for the sweep at the
    // end of the frame.
    doomed->SetOnUpdate([](LoggingNode* n) { n->Erase(); });
    Frame(&top);
    // Its children and UpdatePost still run that frame; the dead bit keeps it out of the draw
    // and finish passes; the sweep deletes it with its subtree.
    EXPECT_TRUE(PassLogHas(log, "update 3"));
    EXPECT_TRUE(PassLogHas(log, "updatepost 2"));
    EXPECT_FALSE(PassLogHas(log, "draw 2 p1"));
    EXPECT_FALSE(PassLogHas(log, "finish 2"));
    EXPECT_TRUE(PassLogHas(log, "draw 4 p1"));
    EXPECT_TRUE(PassLogHas(log, "delete 2"));
    EXPECT_TRUE(PassLogHas(log, "delete 3"));
    EXPECT_EQ(top.GetFirstChild()->GetDataId(), -1);
    // Node 4 has moved up to be the first child, which shows that the sweep relinked the chain
    // after taking out the node before it.
    EXPECT_EQ(static_cast<LoggingNode*>(top.GetFirstChild())->Tag(), 4);
    EXPECT_EQ(top.CountChildren(-1), 1);
    log.Clear();
    // A second frame proves that the remaining tree is intact: every pass visits exactly nodes 1
    // and 4, and the start hooks are called again.
    Frame(&top);
    EXPECT_EQ(log.Joined(),
              "start 1, start 4, update 1, update 4, updatepost 4, updatepost 1, draw 1 p1, draw 4 p1, "
              "drawpost 4, drawpost 1, finish 1, finish 4");
}

TEST_F(QuimbelPasses, ADeadFirstNodeOfAChainIsDeletedLast) {
    LoggingNode top(nullptr, 1);
    auto* first = new LoggingNode(&top, 2);
    auto* second = new LoggingNode(&top, 3);
    first->Erase();
    second->Erase();
    // The sweep is entered at the head of the sibling chain with the parent given separately, so
    // top itself is not judged. Its first child must be null afterwards, not a pointer to the
    // deleted head.
    QmxQuimbel::SweepPass(first, &top);
    EXPECT_EQ(log.Joined(), "delete 3, delete 2");
    EXPECT_EQ(top.GetFirstChild(), nullptr);
}

TEST_F(QuimbelPasses, HalfRateNodesRunEveryOtherFrameWithTwiceTheStep) {
    SceneNode half = Logging(2);
    half.base.flags = QMX_NODE_FLAG_HALF_RATE;
    half.children = {Logging(3)};
    BoundSet set({half});
    LoggingNode top(nullptr, 1);
    // A scale of 1.5 makes the doubling visible: a held back node must see 3.0, which neither an
    // unchanged step nor a fixed step of 2 would give.
    top.SetTimeScale(1.5f);
    auto* node = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    auto* below = new LoggingNode(node, set.control, set.Record(0)->child.get(), nullptr);
    std::vector<float> steps;
    // The scale is read inside the hook, so the vector gets one entry per update that really ran
    // and none for the frames the node sits out.
    node->SetOnUpdate([&steps](LoggingNode* n) { steps.push_back(n->GetTimeScale()); });
    std::vector<float> belowSteps;
    below->SetOnUpdate([&belowSteps](LoggingNode* n) { belowSteps.push_back(n->GetTimeScale()); });

    std::vector<bool> updated;
    std::vector<bool> finished;
    for (int frame = 0; frame < 7; ++frame) {
        log.Clear();
        Frame(&top);
        updated.push_back(PassLogHas(log, "update 2"));
        finished.push_back(PassLogHas(log, "finish 2"));
        EXPECT_EQ(PassLogHas(log, "update 3"), updated.back()) << "the subtree goes with it";
        EXPECT_TRUE(PassLogHas(log, "update 1"));
    }
    EXPECT_TRUE(updated[0]) << "never updated before: not held back";
    // Frames 1 to 6 must alternate, but the step from frame 0 to frame 1 is left open. Either way
    // four updates happen: frame 0 plus 1, 3, 5 or 2, 4, 6.
    for (int frame = 1; frame + 1 < 7; ++frame) {
        EXPECT_NE(updated[frame], updated[frame + 1]) << frame;
        EXPECT_EQ(finished[frame], updated[frame]) << frame;
    }
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], 1.5f);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i], 3.0f) << i;
    // The child's record has no half rate flag of its own; it takes the doubled step from the node
    // above it.
    EXPECT_EQ(belowSteps.back(), 3.0f);
}

// A behaviour that logs its record's id and, for id 1, asks its node for list 5 while it runs.
class SwitchingMomentum : public QmxMomentum {
public:
    using QmxMomentum::QmxMomentum;
    ~SwitchingMomentum() override {
        if (LoggingNode::s_Log != nullptr)
            LoggingNode::s_Log->lines.push_back("mom delete " + std::to_string(Id()));
    }
    uint32_t GetType() override { return 900; }
    // Reports a move of 2 along x by filling the matrix and setting the flag. Id 1 asks for the
    // switch in the middle of the list, before id 3 has had its turn.
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override {
        LoggingNode::s_Log->lines.push_back("apply " + std::to_string(Id()));
        if (Id() == 1) node->SelectMomListById(5);
        matrix->m[3][0] = 2.0f;
        *flag = 1;
    }
    // The cast is unchecked: it holds because these behaviours are created from the SceneMomRef
    // entries of a list.
    int32_t Id() const { return static_cast<const QmxMomReference*>(GetRecord())->momentumId; }
    static QmxMomentum* Create(QmxQuimbel* node, const void* record, void* essences, int32_t count) {
        return new SwitchingMomentum(node, record, static_cast<QmxEssence**>(essences), count);
    }
    static uint32_t TypeId() { return 900; }
};

TEST_F(QuimbelPasses, AListSwitchAskedWhileBehavioursRunWaitsForTheListToFinish) {
    // The type id 900 ties things together: it is registered here and named by the references in
    // both lists, so the lists below can create this class.
    ASSERT_EQ(QmxRegisterMomentum(&SwitchingMomentum::Create, &SwitchingMomentum::TypeId), 1);
    SceneNode node = Logging(2);
    node.base.coreType = 2;
    node.base.defaultList = 0;
    node.base.lists = {SceneMomList{0, 0, 1, -1, -1, {SceneMomRef{900, 1}, SceneMomRef{900, 3}}},
                       SceneMomList{5, 0, 1, -1, -1, {SceneMomRef{900, 2}}}};
    BoundSet set({node});
    LoggingNode top(nullptr, 1);
    auto* n = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    ASSERT_NE(n->GetCore(), nullptr);
    ASSERT_EQ(n->GetMainCount(), 2);
    EXPECT_EQ(n->GetCurrentMomListId(), 0);

    log.Clear();
    QmxQuimbel::UpdatePass(&top, nullptr);
    EXPECT_EQ(log.Joined(), "update 1, apply 1, apply 3, update 2, updatepost 2, updatepost 1")
        << "the whole list ran before the switch";
    EXPECT_EQ(n->GetCurrentMomListId(), 5);
    EXPECT_EQ(n->GetMainCount(), 1);
    ASSERT_NE(n->GetListMatrix(), nullptr) << "matrix mode 1 carries the reported move";
    // Each of the two behaviours assigns 2 rather than adding to it, so 4 means that their moves
    // were combined outside Apply: 2 + 2.
    EXPECT_EQ(n->GetListMatrix()->m[3][0], 4.0f);
    EXPECT_EQ(n->GetListMatrix()->m[0][0], 1.0f);

    log.Clear();
    QmxQuimbel::SweepPass(&top, nullptr);
    EXPECT_EQ(log.Joined(), "mom delete 1, mom delete 3") << "the replaced list lives until the sweep";
    log.Clear();
    QmxQuimbel::UpdatePass(&top, nullptr);
    EXPECT_EQ(log.Joined(), "update 1, apply 2, update 2, updatepost 2, updatepost 1");
    // Only behaviour 2 has run since the switch, so the local matrix holds its move of 2 and not 4
    // + 2 = 6.
    EXPECT_EQ(n->GetLocalMatrix()->m[3][0], 2.0f);
}

TEST_F(QuimbelPasses, TheNodesVariantIsPushedIntoTheDataControlAroundItsSubtree) {
    BoundSet set({Logging(2)});
    LoggingNode top(nullptr, 1);
    new LoggingNode(&top, set.control, set.Record(0), nullptr);
    // 7 differs from the -1 that the node logs for itself, so a pass that failed to put the old
    // value back would be caught by the checks after it.
    set.control->SetActiveGroup(7);
    LoggingNode::s_LogVariant = true;
    QmxQuimbel::StartPass(&top, nullptr);
    EXPECT_EQ(set.control->GetActiveGroup(), 7);
    QmxQuimbel::UpdatePass(&top, nullptr);
    EXPECT_EQ(set.control->GetActiveGroup(), 7);
    top.DrawTree(nullptr, nullptr, 2);
    EXPECT_EQ(set.control->GetActiveGroup(), 7);
    QmxQuimbel::FinishPass(&top, nullptr);
    EXPECT_EQ(set.control->GetActiveGroup(), 7);
    EXPECT_EQ(log.Joined(),
              "start 1, start 2 v-1, update 1, update 2 v-1, updatepost 2 v-1, updatepost 1, draw 1 p2, "
              "draw 2 p2 v-1, drawpost 2 v-1, drawpost 1, finish 1, finish 2 v-1");
}

TEST_F(QuimbelPasses, DrawNodeSwitchesFogForTheNodeAndPutsItBack) {
    struct Case {
        int32_t fogMode;
        int32_t before;
        int32_t during;
    };
    // Mode 0 leaves the fog as it is. For modes 1 and 3 the starting value is the opposite of what
    // the draw must see, so a switch that did nothing would fail.
    const Case cases[] = {{0, 1, 1}, {1, 1, 0}, {3, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fogMode);
        SceneNode node = Logging(2);
        node.base.fogMode = c.fogMode;
        BoundSet set({node});
        LoggingNode n(nullptr, set.control, set.Record(0), nullptr);
        // -1 is neither fog state, so the row also fails if Draw is never called.
        int32_t seen = -1;
        // The fog state has to be read while the draw is running, since DrawNode has already
        // restored it on return. The probe writes through a pointer to this row's seen, which is
        // declared first and so outlives it.
        class FogProbe : public LoggingNode {
        public:
            FogProbe(const QmxNodeRecord* record, QmxQdtDataControl* control, int32_t* seen)
                : LoggingNode(nullptr, control, record, nullptr), m_Seen(seen) {}
            void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override {
                *m_Seen = g_QmxEnv->GetFogEnabled();
            }

        private:
            int32_t* m_Seen;
        } probe(set.Record(0), set.control, &seen);
        g_QmxEnv->SetFogEnabled(c.before);
        QmxQuimbel::DrawNode(&probe, nullptr, nullptr, 1);
        EXPECT_EQ(seen, c.during);
        EXPECT_EQ(g_QmxEnv->GetFogEnabled(), c.before);
    }
}

}  // namespace
