// The arbiter root and cut nodes: records, construction failures, the cut state machine and the
// sub-trees it makes, the cut operations, references between cuts, and damaged arbiter data.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "effect/behaviour/mom_arbiter_link.h"
#include "effect/behaviour/qmx_momentum_types.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_qdt_arbiter_data_ctrl.h"
#include "effect/core/qmx_resource_server.h"
#include "effect/scene/qdt_arbiter.h"
#include "effect/scene/qmx_cores.h"
#include "quimbel_fixture.h"
#include "support/effect/essence_scene.h"
#include "support/effect/log_capture.h"

namespace arbiter_test {

using testsupport::ChunkBody;
using testsupport::LoggingNode;
using testsupport::FloatWord;
using testsupport::SceneCoreParams;
using testsupport::SceneEssence;
using testsupport::SceneMomRef;
using testsupport::SceneNode;
using testsupport::SceneResource;

struct Entry {
    int32_t item = 0;
    int32_t start = 0;
    float offset[3] = {0, 0, 0};
    uint32_t flags = QDT_CUT_ENTRY_ENDS_WITH_CUT;
};

struct Link {
    int32_t next = -1;
    std::vector<MomArbiterCondition> conditions;
    std::vector<MomArbiterAction> actions;
};

struct Cut {
    int32_t dataId = 10;
    int32_t number = 1;
    int32_t key = -1;
    int32_t finish = 0;
    uint32_t coreFlags = 0;  // nonzero: made when the root is made, and started
    std::vector<Entry> entries = {Entry{}};
    bool withCutList = true;
    bool withTypeRecord = true;
    bool withCore = true;
    int32_t storedCount = INT32_MIN;  // else the count word written instead of the entry count
    std::vector<Link> links;
};

struct ArbiterDef {
    int32_t routeId = -1;
    int32_t depth = 1;
    std::vector<Cut> cuts;
    // Routes of the root: (route id, allowed cut numbers).
    std::vector<std::pair<int32_t, std::vector<int32_t>>> routes;
    // Item 1 names a cut-data file outside the set instead of data inside it.
    bool secondIsFile = false;
};

// A plain data set holding one logging node (data id 50): what an entry's sub-tree is made from.
std::vector<uint8_t> PlainSet() {
    return scenetest::SceneSet({scenetest::Logging(50)});
}

std::vector<uint8_t> ArbiterBytes(const ArbiterDef& def) {
    SceneNode root;
    root.type = QMX_NODE_TYPE_ARBITER_ROOT;
    root.base.dataId = 1;
    root.base.coreType = 3;
    root.base.coreParams = SceneCoreParams{}.Words();
    root.typeData = {static_cast<uint32_t>(def.routeId), static_cast<uint32_t>(def.depth)};
    for (size_t r = 0; r < def.routes.size(); ++r) root.essences.push_back({QDT_ARBITER_ROUTE_ESSENCE, {}, "route" + std::to_string(r)});
    for (size_t c = 0; c < def.cuts.size(); ++c) {
        const Cut& cut = def.cuts[c];
        SceneNode node;
        node.type = QMX_NODE_TYPE_ARBITER_CUT;
        node.base.dataId = cut.dataId;
        if (cut.withCore) {
            SceneCoreParams params;
            params.flags = cut.coreFlags;
            node.base.coreType = 5;
            node.base.coreParams = params.Words();
        }
        if (cut.withTypeRecord)
            node.typeData = {static_cast<uint32_t>(cut.number), static_cast<uint32_t>(cut.key),
                             static_cast<uint32_t>(cut.finish)};
        if (cut.withCutList) node.essences.push_back({800, {{0, 100}, {1, 101}}, "cuts" + std::to_string(c)});
        for (size_t l = 0; l < cut.links.size(); ++l) {
            SceneMomRef ref;
            ref.type = MomArbiterLink::kTypeId;
            ref.parameters = "link" + std::to_string(c) + "_" + std::to_string(l);
            node.base.post.push_back(ref);
        }
        root.children.push_back(node);
    }
    const auto blocks = [&def](ChunkBody& b) {
        for (size_t c = 0; c < def.cuts.size(); ++c) {
            const Cut& cut = def.cuts[c];
            const std::string label = "cuts" + std::to_string(c);
            b.Label(label);
            b.Word(static_cast<uint32_t>(cut.storedCount != INT32_MIN ? cut.storedCount : int32_t(cut.entries.size())));
            b.Pointer(label + "_e");
            b.Label(label + "_e");
            for (const Entry& e : cut.entries) {
                b.Word(static_cast<uint32_t>(e.item));
                b.Word(static_cast<uint32_t>(e.start));
                for (float f : e.offset) b.Float(f);
                b.Word(e.flags);
            }
            for (size_t l = 0; l < cut.links.size(); ++l) {
                const Link& link = cut.links[l];
                const std::string name = "link" + std::to_string(c) + "_" + std::to_string(l);
                b.Label(name);
                b.Word(0);
                b.Word(static_cast<uint32_t>(link.next));
                b.Word(static_cast<uint32_t>(link.conditions.size()));
                b.Pointer(link.conditions.empty() ? "" : name + "_c");
                b.Word(static_cast<uint32_t>(link.actions.size()));
                b.Pointer(link.actions.empty() ? "" : name + "_a");
                b.Label(name + "_c");
                for (const MomArbiterCondition& k : link.conditions)
                    for (uint32_t w : {k.kind, uint32_t(k.a), uint32_t(k.b), 0u}) b.Word(w);
                b.Label(name + "_a");
                for (const MomArbiterAction& a : link.actions)
                    for (uint32_t w : {a.kind, uint32_t(a.a), uint32_t(a.b), a.target}) b.Word(w);
            }
        }
        for (size_t r = 0; r < def.routes.size(); ++r) {
            const std::string label = "route" + std::to_string(r);
            b.Label(label);
            b.Word(static_cast<uint32_t>(def.routes[r].second.size()));
            b.Pointer(label + "_t");
            b.Word(static_cast<uint32_t>(def.routes[r].first));
            b.Label(label + "_t");
            for (int32_t n : def.routes[r].second) b.Word(static_cast<uint32_t>(n));
        }
    };
    const SceneResource second =
        def.secondIsFile ? SceneResource{"cutfile", "cutfile.pfc", {}} : SceneResource{"other", "other.pfd", PlainSet()};
    return testsupport::NodeSceneBytes(root, blocks, {{"sub", "sub.pfd", PlainSet()}, second});
}

// An arbiter data set bound by an arbiter data control with a resource server.
struct ArbiterSet {
    explicit ArbiterSet(const std::vector<uint8_t>& bytes)
        : image(bytes),
          control(new QmxQdtArbiterDataCtrl(image.at<QmxChunkHeader>(0), image.size(), nullptr, 0, 32)) {
        control->SetResourceServer(&server);
    }
    explicit ArbiterSet(const ArbiterDef& def) : ArbiterSet(ArbiterBytes(def)) {}
    ~ArbiterSet() { control->DeleteThis(1); }

    testsupport::ArenaImage image;
    QmxResourceServer server;
    QmxQdtArbiterDataCtrl* control;
};

QdtArbiterCut* CutOf(QmxQuimbel* node) {
    return node != nullptr && node->GetType() == QMX_NODE_TYPE_ARBITER_CUT ? static_cast<QdtArbiterCut*>(node) : nullptr;
}

QdtArbiterCut* ChildCut(QmxQuimbel* root, int32_t dataId) {
    for (QmxQuimbel* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        if (c->GetDataId() == dataId && c->IsLive()) return CutOf(c);
    return nullptr;
}

class ArbiterTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_GT(QmxRegisterEssenceTypes(), 0);
        ASSERT_GT(QmxRegisterMomentumTypes(), 0);
        LoggingNode::s_Log = nullptr;
        topNode = std::make_unique<LoggingNode>(nullptr, 0);
    }
    void TearDown() override {
        topNode.reset();
        sets.clear();
        SceneTest::TearDown();
    }
    // A set that outlives every node made from it (nodes go first, in TearDown).
    ArbiterSet& Set(const ArbiterDef& def) {
        sets.push_back(std::make_unique<ArbiterSet>(def));
        return *sets.back();
    }
    // The arbiter root made under `top` from the set's first record.
    QdtArbiterRoot* MakeRoot(ArbiterSet& set) {
        QmxQuimbel* made = topNode->MakeTree(set.control, 0, -1);
        EXPECT_NE(made, nullptr);
        return made != nullptr && made->GetType() == QMX_NODE_TYPE_ARBITER_ROOT ? static_cast<QdtArbiterRoot*>(made)
                                                                                : nullptr;
    }
    std::unique_ptr<LoggingNode> topNode;
    std::vector<std::unique_ptr<ArbiterSet>> sets;
};

ArbiterDef TwoCuts() {
    ArbiterDef def;
    def.depth = 2;
    Cut first;
    first.coreFlags = 1;
    first.key = 7;
    Cut second;
    second.dataId = 11;
    second.number = 2;
    second.entries = {Entry{1, 0, {1, 2, 3}, QDT_CUT_ENTRY_ENDS_WITH_CUT}, Entry{0, 3, {0, 0, 0}, 0}};
    Cut third;
    third.dataId = 12;
    third.number = 3;
    def.cuts = {first, second, third};
    return def;
}

TEST_F(ArbiterTest, RootReadsItsRecordAnswersCutQueriesAndNeverMakesChildrenItself) {
    ArbiterDef def = TwoCuts();
    def.routeId = 4;
    def.depth = 3;
    def.routes = {{4, {3}}, {5, {2}}};
    ArbiterSet& set = Set(def);
    ASSERT_FALSE(set.control->IsFailed());
    QdtArbiterRoot* root = MakeRoot(set);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Arbiter Root");
    EXPECT_EQ(root->GetRouteId(), 4);
    EXPECT_EQ(root->GetPreloadDepth(), 3);
    EXPECT_EQ(root->GetRouteEssenceCount(), 2);
    EXPECT_EQ(root->CountChildren(-1), 1) << "only the flagged cut is made at once";
    EXPECT_EQ(root->MakeChildren(11, 1, 1, -1, -1), nullptr);
    EXPECT_EQ(root->CountChildren(-1), 1);

    struct Query {
        int32_t dataId, number;
    };
    for (const Query& q : {Query{10, 1}, Query{11, 2}, Query{12, 3}, Query{99, -1}}) {
        EXPECT_EQ(root->GetCutNumber(q.dataId), q.number) << q.dataId;
        if (q.number > 0) {
            EXPECT_EQ(root->GetDataIdOfCut(q.number), q.dataId);
        }
    }
    EXPECT_EQ(root->GetDataIdOfCut(9), -1);

    // Route 4 leads to cut 3 only; the allowed list adds to it.
    EXPECT_EQ(root->IsCutAllowed(12), 1);
    EXPECT_EQ(root->IsCutAllowed(11), 0) << "cut 2 is on route 5 only";
    root->AddAllowedCut(2);
    EXPECT_EQ(root->IsCutAllowed(11), 1);
    root->ClearAllowedCuts();
    // Route id -1: everything with an empty list, only the listed cuts otherwise.
    root->SetRouteId(-1);
    EXPECT_EQ(root->IsCutAllowed(11), 1);
    EXPECT_EQ(root->IsCutAllowed(12), 1);
    root->AddAllowedCut(3);
    root->AddAllowedCut(0);
    root->AddAllowedCut(-2);
    EXPECT_EQ(root->GetAllowedCount(), 1) << "only positive numbers are listed";
    EXPECT_EQ(root->IsCutAllowed(11), 0);
    EXPECT_EQ(root->IsCutAllowed(12), 1);

    EXPECT_EQ(QdtArbiterRoot::From(root), root);
    EXPECT_EQ(QdtArbiterRoot::From(topNode.get()), root) << "a record-less node over an arbiter root";
    LoggingNode other(nullptr, 0);
    EXPECT_EQ(QdtArbiterRoot::From(&other), nullptr);
    EXPECT_EQ(root->IsInnerArbiter(), nullptr);
}

TEST_F(ArbiterTest, OnlyAParentlessChildlessRootRegistersAndReceivesKernelSignals) {
    ArbiterDef def = TwoCuts();
    ArbiterSet& set = Set(def);
    QmxKernelEnv* env = g_QmxKernelEnv;
    ASSERT_NE(env, nullptr);
    const int32_t before = env->CountRegistered();
    QdtArbiterRoot* underTop = MakeRoot(set);
    ASSERT_NE(underTop, nullptr);
    EXPECT_EQ(env->CountRegistered(), before) << "a root with a parent is not registered";

    // Without a parent; its flagged cut is made by the core before the root's own checks.
    def.cuts[0].coreFlags = 0;
    ArbiterSet& lone = Set(def);
    auto* alone = static_cast<QdtArbiterRoot*>(
        QdtArbiterRoot::Create(nullptr, lone.control, lone.control->GetNode(0), nullptr));
    EXPECT_EQ(env->CountRegistered(), before + 1);
    env->PostEvent(42);
    EXPECT_EQ(alone->GetLastSignal(), 42);
    alone->AddFlags(QDT_CUT_FINISHED);
    env->PostEvent(43);
    EXPECT_EQ(alone->GetLastSignal(), 42) << "a finished root is skipped";
    delete alone;
    EXPECT_EQ(env->CountRegistered(), before);

    ArbiterSet& flagged = Set(TwoCuts());
    auto* withChild = QdtArbiterRoot::Create(nullptr, flagged.control, flagged.control->GetNode(0), nullptr);
    EXPECT_EQ(withChild->CountChildren(-1), 1);
    EXPECT_EQ(env->CountRegistered(), before) << "the root already has a child";
    delete withChild;
}

TEST_F(ArbiterTest, CutConstructionFailuresAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        void (*change)(Cut&);
    };
    const Case cases[] = {
        {"no cut record", [](Cut& c) { c.withTypeRecord = false; }},
        {"no core record", [](Cut& c) { c.withCore = false; }},
        {"no cut list", [](Cut& c) { c.withCutList = false; }},
        {"count 0", [](Cut& c) { c.entries.clear(); }},
        {"negative count", [](Cut& c) { c.storedCount = -3; }},
        {"count past the data", [](Cut& c) { c.storedCount = 100000; }},
        {"item past the items", [](Cut& c) { c.entries[0].item = 2; }},
        {"negative item", [](Cut& c) { c.entries = {Entry{}, Entry{-1, 0}}; }},
    };
    for (const Case& k : cases) {
        ArbiterDef def = TwoCuts();
        k.change(def.cuts[0]);
        ArbiterSet& set = Set(def);
        testsupport::LogCapture log;
        QdtArbiterRoot* root = MakeRoot(set);
        ASSERT_NE(root, nullptr) << k.what;
        QdtArbiterCut* cut = ChildCut(root, 10);
        if (cut == nullptr) cut = CutOf(root->MakeCut(10));  // not flagged without a core record
        ASSERT_NE(cut, nullptr) << k.what;
        EXPECT_TRUE(cut->IsFailed()) << k.what;
        EXPECT_NE(log.Text().find("[Arbiter][Cut] Refused"), std::string::npos) << k.what << log.Text();
        for (int f = 0; f < 3; ++f) Frame(topNode.get());
        EXPECT_EQ(cut->GetState(), 1) << k.what << ": a failed cut does nothing";
        EXPECT_EQ(cut->RequestStart(), 0);
        EXPECT_EQ(cut->AddSignal(1), 0);
        root->Erase();
        Frame(topNode.get());
    }
    // Without a resource server, or over a data control that is no arbiter data control.
    {
        ArbiterSet& set = Set(TwoCuts());
        set.control->SetResourceServer(nullptr);
        scenetest::BoundSet plain(ArbiterBytes(TwoCuts()));
        for (QmxQdtDataControl* control : {static_cast<QmxQdtDataControl*>(set.control), plain.control}) {
            QmxQuimbel* made = topNode->MakeTree(control, 0, -1);
            ASSERT_NE(made, nullptr);
            ASSERT_NE(made->GetFirstChild(), nullptr);
            EXPECT_TRUE(made->GetFirstChild()->IsFailed());
            made->Erase();
            Frame(topNode.get());
        }
    }
}

TEST_F(ArbiterTest, TheStateMachineLoadsStartsAndMakesSubTreesAtTheirStartFrames) {
    ArbiterDef def = TwoCuts();
    def.cuts[0].entries = {Entry{0, 0, {5, 6, 7}, 0}, Entry{1, 3, {0, 0, 0}, QDT_CUT_ENTRY_ENDS_WITH_CUT}};
    ArbiterSet& set = Set(def);
    testsupport::LogCapture log;
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    EXPECT_NE(log.Text().find("[Arbiter][Cut] Play 2 PFC data.\n"), std::string::npos) << log.Text();
    EXPECT_EQ(cut->GetIndex(), QDT_ARBITER_CUT_INDEX);
    EXPECT_EQ(cut->GetState(), 1);
    EXPECT_NE(cut->GetFlags() & QDT_CUT_START, 0) << "flagged cuts are started by the core";
    EXPECT_EQ(cut->GetFlags() & QDT_CUT_LOADED, 0);
    EXPECT_EQ(cut->GetEntryCount(), 2);

    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 5) << "1 to 4 fall through, 4 starts";
    EXPECT_NE(cut->GetFlags() & QDT_CUT_LOADED, 0);
    ASSERT_NE(cut->GetSubTree(0), nullptr) << "start frame 0: made in the pass that enters playing";
    EXPECT_EQ(cut->GetSubTree(1), nullptr);
    EXPECT_EQ(cut->GetSubTree(0)->GetType(), QMX_NODE_TYPE_ROOT);
    EXPECT_EQ(cut->GetSubTree(0)->CountChildren(50), 1);
    EXPECT_EQ(cut->GetSubTree(0)->GetWorldMatrix()->m[3][0], 5.0f);
    for (int f = 1; f <= 3; ++f) {
        EXPECT_EQ(cut->GetSubTree(1), nullptr) << f;
        Frame(topNode.get());
        EXPECT_EQ(cut->GetFrameCounter(), f);
    }
    ASSERT_NE(cut->GetSubTree(1), nullptr) << "start frame 3: the third following pass";
    EXPECT_EQ(cut->IsPlaying(), 1);
    EXPECT_EQ(cut->FindNodeInTrees(50), cut->GetSubTree(0)->GetFirstChild());
    EXPECT_EQ(cut->AreTreesFinished(), 0);
    cut->GetSubTree(0)->GetFirstChild()->AddFlags(QDT_CUT_FINISHED);
    cut->GetSubTree(1)->GetFirstChild()->AddFlags(QDT_CUT_FINISHED);
    EXPECT_EQ(cut->AreTreesFinished(), 1);

    // Ending with an entry without the end-with-cut flag: held in 9 keeping that sub-tree.
    QmxQuimbel* kept = cut->GetSubTree(0);
    ASSERT_EQ(cut->RequestSwitch(99, 2), 1);
    EXPECT_EQ(cut->RequestSwitch(12, 9), 0) << "a pending switch ignores a second request";
    EXPECT_EQ(cut->GetWaitFrames(), 2);
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 7) << "wait 2: the counter is 1 after the switch pass";
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 9);
    EXPECT_EQ(cut->GetSubTree(0), kept);
    EXPECT_EQ(cut->GetSubTree(1), nullptr);
    Frame(topNode.get());
    EXPECT_EQ(cut->GetFlags() & (QDT_CUT_START | QDT_CUT_LOADED), 0);
    EXPECT_EQ(cut->MakeChildren(50, 1, 1, -1, -1), nullptr) << "forwarding only while playing";

    // Restart: the kept tree stays and is not made again.
    cut->RequestStart();
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 5);
    EXPECT_EQ(cut->GetSubTree(0), kept);
    EXPECT_EQ(cut->GetSwitchTarget(), -1);
}

TEST_F(ArbiterTest, ASwitchMakesTheTargetThroughTheRootAndAFullyFlaggedCutErasesItself) {
    for (int32_t wait : {0, 1}) {
        ArbiterSet& set = Set(TwoCuts());
        QdtArbiterRoot* root = MakeRoot(set);
        QdtArbiterCut* cut = ChildCut(root, 10);
        ASSERT_NE(cut, nullptr);
        Frame(topNode.get());
        ASSERT_EQ(cut->GetState(), 5);
        cut->RequestSwitch(11, wait);
        Frame(topNode.get());
        EXPECT_EQ(ChildCut(root, 10), nullptr) << wait << ": ended, erased and swept in the pass of the switch";
        QdtArbiterCut* next = ChildCut(root, 11);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next->GetFlags() & QDT_CUT_START, 0);
        EXPECT_EQ(next->GetGroupKey(), 7) << "the group key is handed on";
        EXPECT_EQ(next->GetPreviousCut(), nullptr);
        Frame(topNode.get());
        EXPECT_EQ(next->GetState(), 5);
        ASSERT_NE(next->GetSubTree(0), nullptr);
        EXPECT_EQ(next->GetSubTree(0)->GetWorldMatrix()->m[3][2], 3.0f);
        root->Erase();
        Frame(topNode.get());
    }
}

TEST_F(ArbiterTest, ASingleEntryWithoutDataPlaysWithoutSubTrees) {
    ArbiterDef def = TwoCuts();
    def.cuts[0].entries = {Entry{-1, 0}};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    EXPECT_FALSE(cut->IsFailed());
    EXPECT_EQ(cut->GetEntryCount(), 0);
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 5);
    EXPECT_EQ(cut->AreTreesFinished(), 1);
    cut->RequestSwitch(99, 0);
    Frame(topNode.get());
    EXPECT_EQ(ChildCut(root, 10), nullptr) << "no entry lacks the flag: the cut erases itself";
}

TEST_F(ArbiterTest, CutOperationsListsAndSignals) {
    ArbiterSet& set = Set(TwoCuts());
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    Frame(topNode.get());
    testsupport::LogCapture log;
    QdtArbiterCut* second = cut->Preload(11);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetState(), 9);
    EXPECT_EQ(second->GetPreviousCut(), cut);
    EXPECT_EQ(cut->FindPreloaded(11), second);
    EXPECT_NE(log.Text().find("[Arbiter][LoadFile] PreLoad: 11.\n"), std::string::npos) << log.Text();
    second->RequestStart();
    EXPECT_EQ(cut->Preload(11), second) << "an existing cut is held, not made again";
    EXPECT_EQ(second->GetState(), 9);
    EXPECT_NE(log.Text().find("[Arbiter][LoadFile] Exist!: 11.\n"), std::string::npos);
    EXPECT_EQ(root->CountChildren(11), 1);

    // Preloads chain: the second cut preloads the third; keeping none erases both depth first.
    QdtArbiterCut* third = second->Preload(12);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(cut->RemovePreloaded(third), 0) << "not listed by the first cut";
    EXPECT_EQ(cut->KeepOnlyPreloaded(nullptr), 1);
    EXPECT_EQ(cut->GetPreloadedList(), nullptr);
    EXPECT_FALSE(second->IsLive());
    EXPECT_FALSE(third->IsLive());
    Frame(topNode.get());
    EXPECT_EQ(root->CountChildren(-1), 1);

    // A cut whose index field is not 6 is refused by the list.
    auto* stray = QdtArbiterCut::Create(topNode.get(), set.control, set.control->GetNode(0)->child.get(), nullptr);
    EXPECT_EQ(cut->AddPreloaded(static_cast<QdtArbiterCut*>(stray)), 0);
    stray->Erase();

    struct Change {
        int32_t kind, a, b, c, accepted;
    };
    for (const Change& k : {Change{1, 0, 0, 0, 1}, Change{2, 3, 4, 5, 1}, Change{3, 0, 0, 0, 0},
                            Change{1, -1, 0, 0, 0}, Change{1, 0, -1, 0, 0}, Change{0, 0, 0, -1, 0}})
        EXPECT_EQ(cut->AddBehaviourChange(k.kind, k.a, k.b, k.c), k.accepted) << k.kind << k.a << k.b << k.c;

    root->SendSignal(5);
    EXPECT_EQ(cut->HasSignal(5), 1);
    EXPECT_EQ(cut->HasSignal(6), 0);
    cut->SetStatus(cut->GetStatus() | QMX_ST_DISABLED);
    root->SendSignal(6);
    EXPECT_EQ(cut->HasSignal(6), 0) << "disabled cuts get no signal";
    cut->SetStatus(cut->GetStatus() & ~QMX_ST_DISABLED);
    root->SwitchCutsByKey(8, 12);
    EXPECT_EQ(cut->GetSwitchTarget(), -1) << "another group key";
    EXPECT_EQ(cut->Preload(12) != nullptr, true);
    root->SwitchCutsByKey(7, 12);
    EXPECT_EQ(cut->GetSwitchTarget(), 12);
    EXPECT_EQ(cut->Preload(11), nullptr) << "a pending switch refuses preloads";
    root->SetRouteId(9);
    EXPECT_EQ(root->IsCutAllowed(11), 0) << "route refusal";
    Frame(topNode.get());
}

TEST_F(ArbiterTest, ReferencesToADestroyedCutAreCleared) {
    ArbiterSet& set = Set(TwoCuts());
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    Frame(topNode.get());
    QdtArbiterCut* second = cut->Preload(11);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetPreviousCut(), cut);
    // The cut that preloaded goes away some other way: the preloaded cut's link is cleared.
    root->EraseNodeInCuts(10);
    Frame(topNode.get());
    EXPECT_EQ(ChildCut(root, 10), nullptr);
    EXPECT_EQ(second->GetPreviousCut(), nullptr);

    // A listed cut erased through the root leaves no list node behind.
    QdtArbiterCut* third = second->Preload(12);
    ASSERT_NE(third, nullptr);
    second->RequestStart();
    Frame(topNode.get());
    ASSERT_EQ(second->FindPreloaded(12), third);
    third->Erase();  // not through the list
    Frame(topNode.get());
    EXPECT_EQ(second->FindPreloaded(12), nullptr);
    EXPECT_EQ(second->GetPreloadedList(), nullptr);
}

TEST_F(ArbiterTest, TheLinkSwitchesOnAFrameConditionAtOnceOrAfterItsDelay) {
    for (int32_t delay : {0, 10}) {
        ArbiterDef def = TwoCuts();
        Link link;
        link.next = 11;
        link.conditions = {{1, 0, delay, 0}};
        link.actions = {{2, 0, 0, 0}};
        def.cuts[0].links = {link};
        ArbiterSet& set = Set(def);
        QdtArbiterRoot* root = MakeRoot(set);
        QdtArbiterCut* cut = ChildCut(root, 10);
        ASSERT_NE(cut, nullptr);
        auto* behaviour = static_cast<MomArbiterLink*>(cut->FindMomentumOfType(MomArbiterLink::kTypeId));
        ASSERT_NE(behaviour, nullptr);
        ASSERT_FALSE(behaviour->IsFailed());
        Frame(topNode.get());  // preloads the next cut before playing; enters playing
        QdtArbiterCut* next = ChildCut(root, 11);
        ASSERT_NE(next, nullptr) << "preloaded while waiting (depth 2)";
        EXPECT_EQ(next->GetPreviousCut(), cut);
        EXPECT_EQ(next->GetState(), 9);
        Frame(topNode.get());  // fires on frame 0
        int frames = 0;
        while (ChildCut(root, 10) != nullptr && frames < 20) {
            Frame(topNode.get());
            ++frames;
        }
        EXPECT_EQ(frames, delay) << delay;
        EXPECT_EQ(next->GetPreviousCut(), nullptr) << "started by the switch";
        EXPECT_NE(next->GetFlags() & QDT_CUT_START, 0);
        root->Erase();
        Frame(topNode.get());
    }
}

TEST_F(ArbiterTest, TheLinkNeedsACutNodeAndItsCustomConditionNeverHolds) {
    ArbiterDef def = TwoCuts();
    Link link;
    link.next = 11;
    link.conditions = {{MOM_ARBITER_CONDITION_CUSTOM, 0, 0, 0}, {2, 77, 0, 0}};
    def.cuts[0].links = {link};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    auto* behaviour = static_cast<MomArbiterLink*>(cut->FindMomentumOfType(MomArbiterLink::kTypeId));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->CustomCondition(), 0);
    for (int f = 0; f < 4; ++f) Frame(topNode.get());
    EXPECT_EQ(cut->GetSwitchTarget(), -1) << "neither condition held";
    MomArbiterLink onTop(topNode.get(), behaviour->GetRecord(), nullptr, 0);
    EXPECT_TRUE(onTop.IsFailed()) << "not on a cut";
    root->SendSignal(77);
    Frame(topNode.get());
    EXPECT_EQ(ChildCut(root, 10), nullptr) << "the signal condition fires and the cut ends";
    ASSERT_NE(ChildCut(root, 11), nullptr);
    EXPECT_NE(ChildCut(root, 11)->GetFlags() & QDT_CUT_START, 0);
}

TEST_F(ArbiterTest, TheLinkPreloadsUpToTheRootsDepthAndQueuesChangesForTheNextCut) {
    for (int32_t depth : {1, 2}) {
        ArbiterDef def = TwoCuts();
        def.depth = depth;
        Link first;
        first.next = 11;
        first.conditions = {{1, 0, 5, 0}};  // fires on frame 0, switches 5 frames later
        first.actions = {{1, 3, 4, 1}, {1, 6, 7, 3}};
        Link second;
        second.next = 12;
        def.cuts[0].links = {first};
        def.cuts[1].links = {second};
        ArbiterSet& set = Set(def);
        QdtArbiterRoot* root = MakeRoot(set);
        for (int f = 0; f < 3; ++f) Frame(topNode.get());
        QdtArbiterCut* next = ChildCut(root, 11);
        ASSERT_NE(next, nullptr) << depth;
        EXPECT_EQ(next->GetPreviousCut(), ChildCut(root, 10));
        EXPECT_EQ(ChildCut(root, 12) != nullptr, depth == 2)
            << "a waiting cut with one previous-cut link preloads only below depth " << depth;
        const QdtArbiterCut::ChangeNode* change = next->GetChangeList();
        ASSERT_NE(change, nullptr) << "action 1, target 1: a request for the next cut";
        EXPECT_EQ(change->kind, 1);
        EXPECT_EQ(change->values[0], 3);
        EXPECT_EQ(change->values[1], 4);
        EXPECT_EQ(change->next, nullptr) << "an unknown target does nothing";
        root->Erase();
        Frame(topNode.get());
    }
}

TEST_F(ArbiterTest, ACutWaitsInStateTwoForItsCutDataFileAndReleasesItWhenDestroyed) {
    ArbiterDef def = TwoCuts();
    def.secondIsFile = true;
    def.cuts[0].entries = {Entry{0, 0}, Entry{1, 0}};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    ASSERT_FALSE(cut->IsFailed());
    QmxQdtArbiterDataCtrl::LoadResList* load = set.control->Find("cutfile.pfc");
    ASSERT_NE(load, nullptr) << "the file was handed to the load list";
    EXPECT_EQ(load->useCount, 1);
    for (int f = 0; f < 4; ++f) Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 2) << "not every entry has a data control yet";
    EXPECT_EQ(cut->GetFlags() & QDT_CUT_LOADED, 0);
    EXPECT_EQ(cut->GetSubTree(0), nullptr);
    root->Erase();
    Frame(topNode.get());
    load = set.control->Find("cutfile.pfc");
    ASSERT_NE(load, nullptr) << "released after a delay, by the loader";
    EXPECT_EQ(load->useCount, 0) << "the destroyed cut let go of its file";
    EXPECT_EQ(load->state, QmxQdtArbiterDataCtrl::kReleasing);
}

TEST_F(ArbiterTest, DamagedArbiterDataIsRefusedWithoutCrashing) {
    ArbiterDef def = TwoCuts();
    Link link;
    link.next = 11;
    link.conditions = {{1, 2, 0, 0}, {5, 0, 0, 0}};
    link.actions = {{1, 1, 1, 1}, {2, 1, 0, 0}};
    def.cuts[0].links = {link};
    def.routes = {{4, {2, 3}}};
    const std::vector<uint8_t> valid = ArbiterBytes(def);
    const std::string text(valid.begin(), valid.end());
    testsupport::SeededMutator mutator(1234);
    int bound = 0;
    for (int round = 0; round < 60; ++round) {
        const std::string damaged = mutator.Damage(text, 6, 0, round % 4 == 0);
        const std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
        if (bytes.size() < 32) continue;
        ArbiterSet set(bytes);
        if (set.control->IsFailed()) continue;
        ++bound;
        QmxQuimbel* made = topNode->MakeTreeChecked(set.control, 0, -1, set.image.data(), set.image.size());
        if (made != nullptr) {
            if (QdtArbiterCut* cut = CutOf(made->GetFirstChild())) cut->Preload(11);
            for (int f = 0; f < 6; ++f) Frame(topNode.get());
            made->Erase();
        }
        Frame(topNode.get());
    }
    EXPECT_GT(bound, 0);
}

}  // namespace arbiter_test
