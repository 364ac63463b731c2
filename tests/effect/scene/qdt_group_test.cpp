// The null, feel and mask nodes made from records: the null's pre-roll, the shared feel type,
// refusals without a node-type record, and damaged data sets holding them.
#include <string>
#include <vector>

#include "effect/core/qmx_core.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_group.h"
#include "effect/scene/qdt_mask.h"
#include "quimbel_fixture.h"
#include "support/effect/log_capture.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using scenetest::BoundSet;
using scenetest::Logging;
using scenetest::MaskRecord;
using scenetest::Scheduled;
using scenetest::WithCore;
using testsupport::LoggingNode;
using testsupport::SceneCoreParams;
using testsupport::SceneNode;

// The pre-roll count is the record's single type word, so a negative count travels as its 32-bit
// pattern: -5 is stored as 0xFFFFFFFB and has to be read back as signed. The scheduled child has
// id 5, which is the number to look for in the log lines.
SceneNode NullRecord(int32_t preroll) {
    SceneNode node = WithCore(SceneNode{}, {});
    node.type = QMX_NODE_TYPE_NULL;
    node.base.dataId = 9;
    node.typeData = {static_cast<uint32_t>(preroll)};
    node.children = {Scheduled(5, {})};
    return node;
}

// One zero word of type data is enough for a feel node to be accepted; the failure test clears it.
// Child 6 is only described here and does not exist until MakeChildren asks for it.
SceneNode FeelRecord() {
    SceneNode node = WithCore(SceneNode{}, {}, 7);
    node.type = QMX_NODE_TYPE_FEEL;
    node.base.dataId = 7;
    node.typeData = {0};
    node.children = {WithCore(Logging(6), {})};
    return node;
}

// Compares whole lines, so "update 5" is not also counted for "updatepost 5".
int Count(const testsupport::NodeLog& log, const std::string& line) {
    int n = 0;
    for (const std::string& l : log.lines) n += l == line ? 1 : 0;
    return n;
}

class GroupNodeTest : public scenetest::SceneTest {};

TEST_F(GroupNodeTest, ANullRunsWholePassCyclesOverItsSubtreeWhenMade) {
    BoundSet set({NullRecord(3)});
    LoggingNode top(nullptr, 0);
    QmxQuimbel* null = top.MakeTree(set.control, 0, 0);
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->GetType(), QMX_NODE_TYPE_NULL);
    EXPECT_STREQ(null->GetName(), "Null");
    EXPECT_FALSE(null->IsFailed());
    // Each finish pass adds 1 to the total time, so a pre-roll of 3 leaves 3.0 before the first
    // real frame.
    EXPECT_EQ(null->GetCore()->GetTotalTime(), 3.0f) << "three finish passes";
    // Asserted rather than expected, because the next check dereferences the first child.
    ASSERT_EQ(null->CountChildren(5), 1) << "made by the first start pass";
    EXPECT_EQ(null->GetFirstChild()->GetCore()->GetTotalTime(), 3.0f) << "joined that same frame";
    EXPECT_EQ(Count(log, "start 5"), 3);
    EXPECT_EQ(Count(log, "update 5"), 3);
    EXPECT_EQ(Count(log, "finish 5"), 3);
    EXPECT_EQ(Count(log, "draw 5 p1"), 0) << "the pre-roll draws nothing";
    EXPECT_NE(null->GetStatus() & QMX_ST_NO_DRAW, 0u);
    EXPECT_EQ(null->GetCameraDistanceSq(nullptr), -1.0f);
    ASSERT_NE(null->GetWorldMatrix(), nullptr);
    EXPECT_EQ(null->GetWorldMatrix()->m[0][0], 1.0f);

    // Drops the pre-roll's lines so that the joined text holds exactly one frame.
    log.Clear();
    Frame(&top);
    EXPECT_EQ(log.Joined(), "start 0, start 5, update 0, update 5, updatepost 5, updatepost 0, draw 0 p1, draw 5 p1, "
                            "drawpost 5, drawpost 0, finish 0, finish 5")
        << "the null itself has no hooks of its own";
}

TEST_F(GroupNodeTest, PreRollCountsBelowOneRunNothingAndHugeOnesAreCut) {
    // With no pass run, no start pass makes child 5 either, so both the time and the child count
    // stay at zero.
    for (int32_t preroll : {0, -5}) {
        BoundSet set({NullRecord(preroll)});
        LoggingNode top(nullptr, 0);
        QmxQuimbel* null = top.MakeTree(set.control, 0, 0);
        ASSERT_NE(null, nullptr);
        EXPECT_EQ(null->GetCore()->GetTotalTime(), 0.0f) << preroll;
        EXPECT_EQ(null->CountChildren(-1), 0);
    }
    // Detaches the log first: a pre-roll that runs up to the limit would otherwise add lines for
    // child 5 on every pass.
    LoggingNode::s_Log = nullptr;
    testsupport::LogCapture capture;
    BoundSet set({NullRecord(0x7FFFFFFF)});
    LoggingNode top(nullptr, 0);
    QmxQuimbel* null = top.MakeTree(set.control, 0, 0);
    ASSERT_NE(null, nullptr);
    // The count is cut to the limit and the node is still made; the warning is the only other
    // trace of the cut.
    EXPECT_EQ(null->GetCore()->GetTotalTime(), static_cast<float>(QMX_NULL_PREROLL_LIMIT));
    EXPECT_NE(capture.Text().find("QdtNull: a pre-roll"), std::string::npos);
}

TEST_F(GroupNodeTest, RecordsOfTheSharedFeelTypeMakeFeelWindows) {
    BoundSet set({FeelRecord()});
    LoggingNode top(nullptr, 0);
    QmxQuimbel* feel = top.MakeTree(set.control, 0, 0);
    ASSERT_NE(feel, nullptr);
    EXPECT_STREQ(feel->GetName(), "FeelWindow") << "registered after the feel root under the same id";
    EXPECT_EQ(feel->GetType(), QMX_NODE_TYPE_FEEL);
    EXPECT_FALSE(feel->IsFailed());
    // The window is what the type id yields through MakeTree, so the root has to be created
    // directly. Both report the same type, and only the name tells them apart.
    QmxQuimbel* root = QdtFeelRoot::Create(&top, set.control, set.Record(0), nullptr);
    EXPECT_STREQ(root->GetName(), "FeelRoot");
    EXPECT_EQ(root->GetType(), QMX_NODE_TYPE_FEEL);
    log.Clear();
    Frame(&top);
    EXPECT_EQ(log.Joined(), "start 0, update 0, updatepost 0, draw 0 p1, drawpost 0, finish 0")
        << "feel nodes draw nothing and make no child by themselves";
    ASSERT_NE(feel->MakeChildren(6, 1, 0, 0, -1), nullptr);
    EXPECT_EQ(feel->CountChildren(6), 1);
}

TEST_F(GroupNodeTest, WithoutTheirNodeTypeRecordTheNodesAreFailed) {
    std::vector<SceneNode> records = {NullRecord(2), MaskRecord(0), FeelRecord()};
    // Only the type data goes; the core data and children stay, so the failure can come from
    // nothing else.
    for (SceneNode& r : records) r.typeData.clear();
    BoundSet set(records);
    LoggingNode top(nullptr, 0);
    for (int32_t i = 0; i < 3; ++i) {
        QmxQuimbel* node = top.MakeTree(set.control, i, 0);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_TRUE(node->IsFailed()) << node->GetName();
    }
    // The null is record 0 and so the first child. Had its pre-roll of 2 run, child 5 would be
    // here.
    EXPECT_EQ(top.GetFirstChild()->CountChildren(-1), 0) << "no pre-roll for a failed null";
    Frame(&top);  // failed nodes stay in place
    EXPECT_EQ(top.CountChildren(-1), 3);
}

TEST_F(GroupNodeTest, DamagedSetsOfTheseNodesAreRefusedOrPlayedWithoutCrashing) {
    SceneCoreParams many;
    many.interval = 0.25f;
    many.emissions = 0;
    SceneNode null = NullRecord(2);
    // A second scheduled child gives the pre-roll more to make, so damage is also met while the
    // tree is still being built.
    null.children.push_back(Scheduled(4, many));
    const std::vector<uint8_t> validBytes = scenetest::SceneSet({null, MaskRecord(0x80000000u), FeelRecord()});
    LoggingNode::s_Log = nullptr;
    testsupport::LogCapture capture;
    const DamageCounts counts = PlayDamagedSets(validBytes, 5811, 300, 3);
    // Both counts must be above zero. If every damaged set were refused, the play path would go
    // untested, and if none were, the refusals would.
    EXPECT_GT(counts.refused, 0);
    EXPECT_GT(counts.made, 0);
}

}  // namespace
