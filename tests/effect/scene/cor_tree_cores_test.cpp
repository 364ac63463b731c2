// The tree-root, coding, arbiter and feel cores: the finished bit of a whole effect, children
// only on request, arbiter cuts through the cut factory, feel children by record position.
#include <vector>

#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_cores.h"
#include "quimbel_fixture.h"

namespace {

using scenetest::BoundSet;
using scenetest::Logging;
using scenetest::Scheduled;
using scenetest::WithCore;
using testsupport::LoggingNode;
using testsupport::SceneCoreParams;
using testsupport::SceneNode;

class TreeCoresTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LoggingNode::s_Log = nullptr;
        QmxSetRandSeed(1);
    }
};

TEST_F(TreeCoresTest, ARootWithEndModeTwoSetsTheFinishedBitAndIsNeverErased) {
    SceneCoreParams child;
    child.life = 2;
    for (int32_t mode : {2, 0}) {
        SceneCoreParams rootParams;
        rootParams.SetEndMode(mode);
        SceneNode root = WithCore(SceneNode{}, rootParams, 4);  // a record of type 2
        root.children = {Scheduled(3, child)};
        BoundSet set({root});
        LoggingNode top(nullptr, 0);
        QmxQuimbel* tree = top.MakeTree(set.control, 0, 0);
        ASSERT_NE(tree, nullptr);
        auto* core = static_cast<CorForesterRoot*>(tree->GetCore());
        ASSERT_EQ(core->GetTag(), VoMakeTag("FSTR"));
        EXPECT_EQ(core->GetEndMode(), mode);
        EXPECT_EQ(core->GetLife(), -1.0f) << "a root has no life of its own";
        Frame(&top);
        EXPECT_EQ(tree->CountChildren(3), 1);
        EXPECT_EQ(tree->GetFlags() & QMX_FLAG_FINISHED, 0) << "a live child";
        for (int f = 0; f < 4; ++f) Frame(&top);
        ASSERT_EQ(top.GetFirstChild(), tree) << "never erased by its core";
        EXPECT_TRUE(tree->IsLive());
        EXPECT_EQ(tree->CountChildren(-1), 0);
        EXPECT_EQ((tree->GetFlags() & QMX_FLAG_FINISHED) != 0, mode == 2) << mode;
        EXPECT_EQ(core->IsTimeUp(), mode == 2 ? 1 : 0) << "childless with end mode 2";
        EXPECT_EQ((tree->GetStatus() & QMX_ST_TIME_UP) == QMX_ST_TIME_UP, mode == 2);
    }
}

TEST_F(TreeCoresTest, ACodingNodeMakesChildrenOnlyWhenAsked) {
    SceneNode coding = WithCore(Logging(1), {}, 5);
    coding.children = {Scheduled(3, {})};
    BoundSet set({coding});
    LoggingNode top(nullptr, 0);
    auto* node = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    ASSERT_EQ(node->GetCore()->GetTag(), VoMakeTag("FSTC"));
    for (int f = 0; f < 3; ++f) Frame(&top);
    EXPECT_EQ(node->CountChildren(-1), 0) << "the scheduled record waits";
    EXPECT_EQ(node->GetCore()->GetTotalTime(), 3.0f);
    ASSERT_NE(node->MakeChildren(3, 1, 1, 0, -1), nullptr);
    EXPECT_EQ(node->CountChildren(3), 1);
    node->EraseChildren(3, -1);
    Frame(&top);
    EXPECT_EQ(node->CountChildren(-1), 0);
}

uint32_t ArbiterCutTypeId() {
    return 6;
}

TEST_F(TreeCoresTest, AnArbiterMakesFlaggedCutsAtOnceThroughTheCutFactoryOnly) {
    SceneCoreParams flagged;
    flagged.flags = 1;
    SceneNode arbiter = WithCore(Logging(1), {}, 3);
    arbiter.children = {WithCore(Logging(7), flagged, 2), WithCore(Logging(8), {}, 2)};
    arbiter.children[1].type = 9999;  // any type: the cut factory makes it
    BoundSet set({arbiter});
    LoggingNode top(nullptr, 0);

    auto* builtIn = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    EXPECT_FALSE(builtIn->GetCore()->IsFailed());
    ASSERT_EQ(builtIn->CountChildren(-1), 1) << "the built-in cut factory makes the flagged record";
    EXPECT_STREQ(builtIn->GetFirstChild()->GetName(), "Arbiter Cut");
    EXPECT_TRUE(builtIn->GetFirstChild()->IsFailed()) << "a logging record has no cut record";
    EXPECT_NE(builtIn->GetFirstChild()->GetFlags() & 0x08, 0) << "flagged cuts are started";

    ASSERT_EQ(QmxQdtDispatcher::Register(&LoggingNode::Create, &ArbiterCutTypeId), 1);
    auto* with = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    ASSERT_EQ(with->CountChildren(-1), 1);
    EXPECT_EQ(with->GetFirstChild()->GetDataId(), 7);
    QmxQuimbel* cut = with->GetCore()->MakeChildren(8, 1, 1, -1, -1);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetIndex(), 9999) << "the cut learns the record's type as its index";
    EXPECT_EQ(cut->GetMakerEnd(), -1.0f);
    EXPECT_EQ(with->GetCore()->MakeChildren(99, 1, 1, -1, -1), nullptr)
        << "no record with the id: the node is asked, and a node that hands it back gets nothing";
    for (int f = 0; f < 3; ++f) Frame(&top);
    EXPECT_EQ(with->GetCore()->IsTimeUp(), 0);
    EXPECT_EQ(with->CountChildren(-1), 2) << "frames make nothing";

    auto* failed = new LoggingNode(&top, nullptr, nullptr, nullptr);
    failed->SetCore(CorArbiter_Create(failed, 0, 0, 0));
    EXPECT_TRUE(failed->GetCore()->IsFailed()) << "no record";
}

TEST_F(TreeCoresTest, FeelChildrenComeOnRequestNumberedByRecordPosition) {
    SceneCoreParams feelParams;
    feelParams.SetEndMode(2);
    SceneNode feel = WithCore(Logging(1), feelParams, 7);
    feel.children = {WithCore(Logging(3), {}, 2), WithCore(Logging(4), {}, 2)};
    BoundSet set({feel});
    LoggingNode top(nullptr, 0);
    auto* node = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    ASSERT_EQ(node->GetCore()->GetTag(), VoMakeTag("PFFS"));
    Frame(&top);
    EXPECT_EQ(node->CountChildren(-1), 0);
    EXPECT_EQ(node->GetCore()->GetTotalTime(), 1.0f);

    QmxQuimbel* last = node->GetCore()->MakeChildren(-1, 1, 0, 0, -1);
    ASSERT_EQ(node->CountChildren(-1), 2);
    EXPECT_EQ(last, node->GetLastChild());
    EXPECT_EQ(node->GetFirstChild()->GetSiblingNumber(), 0);
    EXPECT_EQ(last->GetSiblingNumber(), 1);
    EXPECT_EQ(last->GetIndex(), 0);
    QmxQuimbel* four = node->GetCore()->MakeChildren(4, 1, 0, 0, -1);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetSiblingNumber(), 1) << "counted over all child records";
    EXPECT_EQ(node->GetCore()->IsTimeUp(), 0) << "children left";
    node->GetCore()->KillChildren(-1);
    Frame(&top);
    EXPECT_EQ(node->GetCore()->IsTimeUp(), 1) << "end mode 2 without children";
}

TEST_F(TreeCoresTest, AFeelRootFailsWithoutTheMouse) {
    BoundSet set({WithCore(Logging(1), {}, 6)});
    LoggingNode top(nullptr, 0);
    auto* node = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    ASSERT_NE(node->GetCore(), nullptr);
    EXPECT_EQ(node->GetCore()->GetTag(), VoMakeTag("PFFR"));
    EXPECT_TRUE(node->GetCore()->IsFailed()) << "no input back end is started";
    Frame(&top);
    EXPECT_TRUE(node->IsLive());
}

}  // namespace
