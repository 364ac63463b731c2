// Node commands on a small tree: every command code and target mode, the record write-back of
// command 0, erase matching, list switches, tiny data, script variables, signals, draw and maker
// switches, priorities, root entries, the shared parameter table and seeding.
#include <set>
#include <string>
#include <vector>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_random.h"
#include "effect/core/qmx_srpa.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "quimbel_fixture.h"
#include "support/effect/node_test_doubles.h"

namespace {

using scenetest::BoundSet;
using scenetest::Logging;
using scenetest::WithCore;
using testsupport::CallLogNode;
using testsupport::LoggingNode;
using testsupport::ParamMomentum;
using testsupport::SceneMomList;
using testsupport::SceneMomRef;
using testsupport::SceneNode;
using testsupport::SignalTarget;

std::vector<std::string> g_CommandCalls;

// The tree: root, p (1) with children a (2, index 5), b (3, 6), c (2, 7), d (2, 5); q (4).
struct CommandTree {
    explicit CommandTree(const std::vector<SceneNode>& records) : set(records) {
        p = new CallLogNode(&root, set.control, set.Record(0), nullptr);
        q = new CallLogNode(&root, set.control, set.Record(1), nullptr);
        a = Make(2, 5);
        b = Make(3, 6);
        c = Make(2, 7);
        d = Make(2, 5);
    }
    QmxQuimbel* Make(int32_t id, int32_t index) {
        QmxQuimbel* made = p->GetCore()->MakeChildren(id, 1, 1, 0, index);
        made->SetStatus(made->GetStatus() & ~QMX_ST_JUST_MADE);
        return made;
    }
    std::vector<bool> Live() const {
        return {p->IsLive(), a->IsLive(), b->IsLive(), c->IsLive(), d->IsLive(), q->IsLive()};
    }
    BoundSet set;
    QdtRoot root;
    QmxQuimbel *p, *q, *a, *b, *c, *d;
};

std::vector<SceneNode> TreeRecords() {
    SceneNode p = WithCore(Logging(1), {});
    p.children = {WithCore(Logging(2), {}), WithCore(Logging(3), {})};
    SceneNode q = WithCore(Logging(4), {});
    q.base.lists = {SceneMomList{0, 0, 0, -1, -1, {SceneMomRef{901, 44}}}, SceneMomList{5, 0, 0, -1, -1, {}}};
    return {p, q};
}

class NodeCommandTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LoggingNode::s_Log = nullptr;
        ASSERT_EQ(QmxQdtDispatcher::Register(&CallLogNode::Create, &LoggingNode::TypeId), 1);
        ASSERT_EQ(QmxRegisterMomentum(&ParamMomentum::Create, &ParamMomentum::TypeId), 1);
        g_CommandCalls.clear();
        CallLogNode::s_Calls = &g_CommandCalls;
        QmxSetRandSeed(3);
    }
    static void Run(QmxQuimbel* node, QmxNodeCommand command, int32_t index = -1) {
        QmxQuimbel::ExecuteCommand(node, &command, index);
    }
};

TEST_F(NodeCommandTest, MakeRaisesTheCountInTheRecordAndTargetsSelfParentOrRoot) {
    struct Case {
        int32_t mode;
        bool fromChild;
        float immediate;
        int32_t made;
    };
    const Case cases[] = {{0, false, 1.0f, 1}, {1, true, 1.0f, 1}, {2, true, 1.0f, 1}, {0, false, 0.9f, 0}, {3, false, 1.0f, 0}};
    for (const Case& c : cases) {
        CommandTree t(TreeRecords());
        const int before = t.p->CountChildren(3);
        QmxNodeCommand command{QMX_CMD_MAKE, c.mode, 0, 3, 0, 0, c.immediate};
        QmxQuimbel::ExecuteCommand(c.fromChild ? t.a : t.p, &command, -1);
        EXPECT_EQ(t.p->CountChildren(3) - before, c.made) << "mode " << c.mode << " immediate " << c.immediate;
        EXPECT_EQ(command.value2, c.mode <= 2 ? 1 : 0) << "the count of 0 is raised in the record itself";
    }
    CommandTree t(TreeRecords());
    Run(t.p, {QMX_CMD_MAKE, 0, 0, 3, 0, 3, 1.0f});
    EXPECT_EQ(t.p->CountChildren(3), 4) << "the count is the multiplier";
}

TEST_F(NodeCommandTest, EraseSubModesMatchIdsAndIndices) {
    struct Case {
        const char* what;
        int32_t mode;
        char from;
        int32_t id;
        int32_t index;
        std::vector<bool> live;  // p a b c d q
    };
    const Case cases[] = {
        {"children of the id and index", 0, 'p', 2, 5, {true, false, true, true, false, true}},
        {"siblings: the first whatever its index, then that index", 1, 'b', 2, 7, {true, false, true, false, true, true}},
        {"the whole tree", 2, 'b', 2, 5, {true, false, true, true, false, true}},
        {"the node itself", 3, 'b', 0, -1, {true, true, false, true, true, true}},
        {"the nearest ancestor with the id", 4, 'c', 1, -1, {false, true, true, true, true, true}},
        {"an ancestor of another index stays", 4, 'c', 1, 3, {true, true, true, true, true, true}},
        {"no such sub-mode", 5, 'p', 2, -1, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        CommandTree t(TreeRecords());
        QmxQuimbel* from = c.from == 'p' ? t.p : c.from == 'b' ? t.b : t.c;
        Run(from, {QMX_CMD_ERASE, c.mode, 0, c.id, 0, 0, 0.0f}, c.index);
        EXPECT_EQ(t.Live(), c.live) << c.what;
    }
    CommandTree t(TreeRecords());
    t.p->GetCore()->MakeChildren(2, 1, 0, 0, -1);
    Run(t.p, {QMX_CMD_ERASE, 3, 0, 2, 0, 1, 0.0f});
    EXPECT_NE(static_cast<CorForester*>(t.p->GetCore())->GetChain(0)->state & QMX_MAKER_PAUSED, 0u)
        << "a nonzero 0x14 pauses the node's makers of the id first";
}

TEST_F(NodeCommandTest, ListSwitchesReachTheirTargetsWithARandomIdInRange) {
    CommandTree t(TreeRecords());
    Run(t.a, {QMX_CMD_SWITCH_LIST, 1, 0, 2, 9, -1, 0.0f});
    Run(t.p, {QMX_CMD_SWITCH_LIST, 0, 0, 3, 8, -1, 0.0f});
    Run(t.a, {QMX_CMD_SWITCH_LIST, 5, 0, 2, 7, -1, 0.0f});
    Run(t.b, {QMX_CMD_SWITCH_LIST, 0, 0, 3, 8, -1, 0.0f});  // no children: nothing
    Run(t.a, {QMX_CMD_SWITCH_LIST, 6, 0, 2, 7, -1, 0.0f});
    EXPECT_EQ(g_CommandCalls, (std::vector<std::string>{"2 siblings 1 2 9 -1", "2 siblings 1 3 8 -1",
                                                         "2 subtree 1 2 7 -1"}));
    std::set<std::string> picked;
    for (int i = 0; i < 200; ++i) {
        g_CommandCalls.clear();
        Run(t.p, {QMX_CMD_SWITCH_LIST, 0, 0, 2, 5, 2, 0.0f});
        ASSERT_EQ(g_CommandCalls.size(), 1u);
        picked.insert(g_CommandCalls[0]);
    }
    EXPECT_EQ(picked, (std::set<std::string>{"2 siblings 1 2 2 -1", "2 siblings 1 2 3 -1", "2 siblings 1 2 4 -1",
                                             "2 siblings 1 2 5 -1"}));
    ASSERT_EQ(t.q->GetCurrentMomListId(), 0);
    Run(t.q, {QMX_CMD_SWITCH_LIST, 3, 0, 0, 5, -1, 0.0f});
    EXPECT_EQ(t.q->GetCurrentMomListId(), 5) << "mode 3 selects the node's own list";
}

TEST_F(NodeCommandTest, TinyDataByModeAndThroughABehavioursParameters) {
    struct Case {
        int32_t mode;
        char from;
        int32_t valueType;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, 'p', 0, {"2 tiny 1=9", "2 tiny 1=9", "2 tiny 1=9"}},
        {1, 'b', 0, {"2 tiny 1=9", "2 tiny 1=9", "2 tiny 1=9"}},
        {2, 'b', 1, {"2 tinyf 1=25", "2 tinyf 1=25", "2 tinyf 1=25"}},
        {3, 'b', 0, {"3 tiny 1=9"}},
        {4, 'b', 0, {"1 tiny 1=9"}},
        {5, 'p', 0, {"1 tiny 1=9", "2 tiny 1=9", "2 tiny 1=9", "2 tiny 1=9"}},
        {6, 'p', 0, {}},
    };
    for (const Case& c : cases) {
        CommandTree t(TreeRecords());
        g_CommandCalls.clear();
        Run(c.from == 'p' ? t.p : t.b, {QMX_CMD_TINY_DATA, c.mode, c.valueType, 2, 1, 9, 2.5f});
        EXPECT_EQ(g_CommandCalls, c.calls) << "mode " << c.mode;
        EXPECT_EQ(t.a->GetFoundList(), nullptr);
        EXPECT_EQ(t.root.GetFoundList(), nullptr) << "the found list is freed";
    }
    CommandTree t(TreeRecords());
    QmxQuimbel::StartPass(t.q, &t.root);  // behaviours are made in the start pass
    auto* behaviour = static_cast<ParamMomentum*>(t.q->FindMomentumById(44));
    ASSERT_NE(behaviour, nullptr);
    Run(t.q, {QMX_CMD_TINY_DATA, QMX_CMD_MODE_BEHAVIOUR, 0, 44, 1, 9, 0.0f});
    EXPECT_EQ(behaviour->Variant(1).GetInt(), 9);
    Run(t.q, {QMX_CMD_TINY_DATA, QMX_CMD_MODE_BEHAVIOUR, 1, 44, 0, 0, 2.5f});
    EXPECT_EQ(behaviour->Variant(0).GetFloat(), 2.5f);
    EXPECT_EQ(behaviour->SetParamInt(5, 1), 5) << "past the variants: the index comes back";
    Run(t.q, {QMX_CMD_TINY_DATA, QMX_CMD_MODE_BEHAVIOUR, 0, 45, 1, 7, 0.0f});
    EXPECT_EQ(behaviour->Variant(1).GetInt(), 9) << "another behaviour id: nothing";
}

TEST_F(NodeCommandTest, ScriptVariablesNeedTheSharedScriptSystem) {
    CommandTree t(TreeRecords());
    ASSERT_EQ(QmxScriptSystem::Get(), nullptr);
    Run(t.p, {QMX_CMD_SCRIPT_VARIABLE, 0, 0, 0, 3, 10, 0.0f});  // no system: nothing
    ASSERT_EQ(QmxScriptSystem::Create(), 1);
    ASSERT_NE(QmxScriptSystem::GetKernel(), nullptr);
    Run(t.p, {QMX_CMD_SCRIPT_VARIABLE, 0, 0, 0, 0x10003, 10, 0.0f});
    Run(t.p, {QMX_CMD_SCRIPT_VARIABLE, 0, 0, 1, 3, 5, 0.0f});
    Run(t.p, {QMX_CMD_SCRIPT_VARIABLE, 0, 0, 2, 3, 100, 0.0f});
    Run(t.p, {QMX_CMD_SCRIPT_VARIABLE, 0, 0, 0, 40, 1, 0.0f});  // past the 32 parameters
    EXPECT_EQ(QmxScriptSystem::GetKernel()->GetParam(3)->GetInt(), 15) << "set through the 16-bit index, then added";
    QmxScriptSystem::Destroy();
    EXPECT_EQ(QmxScriptSystem::GetKernel(), nullptr);
}

TEST_F(NodeCommandTest, NoticesAndSignalsLeaveTheTree) {
    CommandTree t(TreeRecords());
    static std::vector<std::vector<int32_t>> notices;
    notices.clear();
    QmxCreateSimpleNotice();
    QmxSetSimpleNoticeHandler0([](int32_t from, float count, int32_t v1, int32_t v2, int32_t v3) {
        notices.push_back({from, static_cast<int32_t>(count), v1, v2, v3});
    });
    Run(t.p, {QMX_CMD_NOTICE, 0, 0, 11, 12, 13, 0.0f});
    QmxFlushSimpleNotices0();
    EXPECT_EQ(notices, (std::vector<std::vector<int32_t>>{{3, 0, 11, 12, 13}}));
    QmxDestroySimpleNotice();

    SignalTarget open(0), finished(QMX_KERNEL_SKIP_EVENTS);
    ASSERT_NE(g_QmxKernelEnv, nullptr);
    g_QmxKernelEnv->Register(&open);
    g_QmxKernelEnv->Register(&finished);
    Run(t.p, {QMX_CMD_SIGNAL, 0, 0, 21, 0, 0, 0.0f});
    EXPECT_EQ(open.received, std::vector<int32_t>{21});
    EXPECT_TRUE(finished.received.empty());
    g_QmxKernelEnv->Unregister(&open);
    g_QmxKernelEnv->Unregister(&finished);
}

TEST_F(NodeCommandTest, DrawSwitchesByModeAndWalk) {
    struct Case {
        int32_t mode;
        char from;
        int32_t walk;
        std::vector<bool> off;  // p a b c d q
    };
    const Case cases[] = {
        {3, 'p', 0, {true, false, false, false, false, false}},
        {4, 'a', 0, {true, false, false, false, false, false}},
        {5, 'p', 0, {true, true, true, true, true, false}},
        {5, 'p', 1, {true, true, false, true, true, false}},
        {0, 'p', 0, {false, true, true, true, true, false}},
        {0, 'p', 1, {false, true, false, true, true, false}},
        {1, 'a', 1, {false, true, false, true, true, false}},
        {2, 'a', 0, {true, true, true, true, true, true}},
        {0, 'p', 2, {false, false, false, false, false, false}},
        {6, 'p', 0, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        CommandTree t(TreeRecords());
        QmxQuimbel* nodes[] = {t.p, t.a, t.b, t.c, t.d, t.q};
        for (QmxQuimbel* n : nodes) n->SetDrawDisabled(0);
        Run(c.from == 'p' ? t.p : t.a, {QMX_CMD_DRAW_SWITCH, c.mode, 0, 2, 1, c.walk, 0.0f});
        std::vector<bool> off;
        for (QmxQuimbel* n : nodes) off.push_back((n->GetStatus() & QMX_ST_NO_DRAW) != 0);
        EXPECT_EQ(off, c.off) << "mode " << c.mode << " walk " << c.walk;
        Run(c.from == 'p' ? t.p : t.a, {QMX_CMD_DRAW_SWITCH, c.mode, 0, 2, 0, c.walk, 0.0f});
        for (QmxQuimbel* n : nodes) EXPECT_EQ(n->GetStatus() & QMX_ST_NO_DRAW, 0u) << "0x10 = 0 switches back on";
    }
}

TEST_F(NodeCommandTest, MakerPausesReachTheCollectedCores) {
    for (int32_t mode : {3, 0, 2}) {
        CommandTree t(TreeRecords());
        t.p->GetCore()->MakeChildren(3, 1, 0, 0, -1);
        QmxQuimbel* from = mode == 3 ? t.p : mode == 0 ? &t.root : t.a;
        Run(from, {QMX_CMD_MAKERS, mode, 0, 1, 3, 0, 0.0f});
        CorForester* core = static_cast<CorForester*>(t.p->GetCore());
        EXPECT_NE(core->GetChain(1)->state & QMX_MAKER_PAUSED, 0u) << mode;
        EXPECT_EQ(core->GetChain(0)->state & QMX_MAKER_PAUSED, 0u) << "another child data id";
        Run(from, {QMX_CMD_MAKERS, mode, 0, 1, 3, 1, 0.0f});
        EXPECT_EQ(core->GetChain(1)->state & QMX_MAKER_PAUSED, 0u) << mode;
    }
}

TEST_F(NodeCommandTest, PriorityAbsoluteAndRelativeAsBytesClamped) {
    struct Case {
        int32_t start, relative, value, expected;
    };
    const Case cases[] = {{5, 0, 10, 10}, {5, 1, 255, 4}, {0, 1, 255, 0}, {30, 1, 5, 31}, {5, 0, 0x1FF, 0}, {5, 0, 0x10C, 12}};
    CommandTree t(TreeRecords());
    for (const Case& c : cases) {
        t.p->SetPriority(c.start);
        Run(t.p, {QMX_CMD_PRIORITY, 0, 0, 0, c.relative, c.value, 0.0f});
        EXPECT_EQ(t.p->GetPriority(), c.expected) << c.start << " " << c.relative << " " << c.value;
    }
}

TEST_F(NodeCommandTest, RootEntriesSharedParametersAndSeeds) {
    CommandTree t(TreeRecords());
    Run(t.d, {QMX_CMD_ROOT_ENTRY, 0, 0, 77, 5, 6, 0.0f});
    int32_t value = 0;
    uint32_t word2 = 0, word3 = 1;
    ASSERT_EQ(t.root.FindTinyEntryS32(77, &value, &word2, &word3), 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(word2, 6u);
    EXPECT_EQ(word3, 0u);

    Run(t.p, {QMX_CMD_SHARED_PARAMS, 0, 0, 0, 1, 42, 0.0f});  // no table: nothing
    testsupport::ChunkFileWriter w;
    testsupport::ChunkSpec& table = w.Add("SRPA");
    table.fixups = testsupport::Fixups::Never;
    for (uint32_t word : {0u, 1u, 12u, 3u, 10u, 20u, 30u}) table.body.Word(word);  // no keys, one array of 3
    testsupport::ArenaImage image(w.Bytes());
    ASSERT_EQ(QmxLoadSrpa(image.at<QmxChunkHeader>(0), image.size()), 1);
    Run(t.p, {QMX_CMD_SHARED_PARAMS, 0, 0, 0, 1, 42, 0.0f});
    Run(t.p, {QMX_CMD_SHARED_PARAMS, 0, 0, 0, 3, 43, 0.0f});   // past the array's length
    Run(t.p, {QMX_CMD_SHARED_PARAMS, 0, 0, 1, 0, 44, 0.0f});   // no item 1
    Run(t.p, {QMX_CMD_SHARED_PARAMS, 0, 0, 0, -1, 45, 0.0f});  // a negative word index
    EXPECT_EQ(QmxGetSrpa()->GetInt(0, 0, -1), 10);
    EXPECT_EQ(QmxGetSrpa()->GetInt(0, 1, -1), 42);
    EXPECT_EQ(QmxGetSrpa()->GetInt(0, 2, -1), 30);
    QmxFreeSrpa();

    Run(t.p, {QMX_CMD_RANDOM_SEED, 0, 0, 0, 1234, 0, 0.0f});
    EXPECT_EQ(QmxIsRandSeeded(), 1);
    const int32_t first = QmxRandInt(1000);
    Run(t.p, {QMX_CMD_RANDOM_SEED, 0, 0, 0, 1234, 0, 0.0f});
    EXPECT_EQ(QmxRandInt(1000), first) << "a fixed seed repeats the sequence";
    Run(t.p, {QMX_CMD_RANDOM_SEED, 0, 0, 1, 0, 0, 0.0f});
    EXPECT_EQ(QmxIsRandSeeded(), 0) << "seeded from the clock";
}

TEST_F(NodeCommandTest, UnknownCodesAndMissingTargetsDoNothing) {
    CommandTree t(TreeRecords());
    const uint32_t status = t.p->GetStatus();
    for (int32_t code : {-1, 13, 1000}) Run(t.p, {code, 0, 0, 2, 1, 1, 1.0f});
    Run(&t.root, {QMX_CMD_MAKE, 1, 0, 2, 0, 1, 1.0f});        // no parent
    Run(&t.root, {QMX_CMD_DRAW_SWITCH, 4, 0, 2, 1, 0, 0.0f});  // no parent
    Run(&t.root, {QMX_CMD_TINY_DATA, 1, 0, 2, 1, 1, 0.0f});    // no parent
    QmxQuimbel::ExecuteCommand(nullptr, nullptr, -1);
    EXPECT_EQ(t.p->CountChildren(-1), 4);
    EXPECT_EQ(t.p->GetStatus(), status);
    EXPECT_EQ(t.Live(), std::vector<bool>(6, true));
    EXPECT_TRUE(g_CommandCalls.empty());
}

}  // namespace
