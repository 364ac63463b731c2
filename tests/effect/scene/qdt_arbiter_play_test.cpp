// The arbiter while it plays: the root's and the cuts' scripts and the kernels they run on, the
// wait for busy resource servers, behaviour-list changes reaching the sub-trees (queued requests
// replayed on new sub-trees, the cut's and the root's forwarding), making and erasing in the
// cuts' sub-trees, and sub-trees of inner arbiter data, held in the set or read from a file.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arbiter_fixture.h"
#include "effect/core/qmx_file_access.h"
#include "effect/core/qmx_kernel.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"
#include "platform/win32/thread.h"

namespace arbiter_play_test {

using namespace arbitertest;

class ArbiterPlayTest : public ArbiterTest {
protected:
    void TearDown() override {
        topNode.reset();  // the scripts go with their nodes, before the kernel they ran on
        QmxScriptSystem::Destroy();
        ArbiterTest::TearDown();
    }
    static int32_t Param(VxlKernel* kernel, int32_t i) { return kernel->GetParam(i)->GetInt(); }
};

TEST_F(ArbiterPlayTest, TheRootScriptRunsOnceWhenMadeThenEveryFrameOnTheKernelItIsGiven) {
    ASSERT_EQ(QmxScriptSystem::Create(), 1);
    VxlKernel* shared = QmxScriptSystem::GetKernel();
    ASSERT_NE(shared, nullptr);
    ArbiterDef def = TwoCuts();
    def.rootScript = CountingScript(3, 8);
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->GetScript(), nullptr);
    EXPECT_EQ(root->GetScript()->GetNode(), root);
    EXPECT_EQ(Param(shared, 3), 1) << "one run while the root is made";
    Frame(topNode.get());
    Frame(topNode.get());
    EXPECT_EQ(Param(shared, 3), 3) << "one run a frame";

    VxlKernel own(QMX_SCRIPT_SYSTEM_PARAMS);
    root->SetKernel(&own);
    Frame(topNode.get());
    EXPECT_EQ(Param(&own, 3), 4) << "a private kernel takes over";
    EXPECT_EQ(Param(shared, 3), 3);
    root->SetKernel(nullptr);

    // Without a script system and without a private kernel the script does not run.
    QmxScriptSystem::Destroy();
    Frame(topNode.get());
    root->SetKernel(&own);
    Frame(topNode.get());
    EXPECT_EQ(Param(&own, 3), 5) << "the frame without a kernel was skipped";
    root->SetKernel(nullptr);
}

TEST_F(ArbiterPlayTest, CutScriptsRunEachFrameOnlyWhilePlayingTheScriptEssenceFirst) {
    ASSERT_EQ(QmxScriptSystem::Create(), 1);
    VxlKernel* shared = QmxScriptSystem::GetKernel();
    // With entries, and with the single entry without data: the scripts run either way.
    for (const std::vector<Entry>& entries : {std::vector<Entry>{Entry{0, 0, {0, 0, 0}, 0}}, {Entry{-1, 0}}}) {
        SCOPED_TRACE(entries[0].item);
        shared->ResetParams();
        ArbiterDef def = TwoCuts();
        def.cuts[0].entries = entries;
        def.cuts[0].script = CountingScript(3, 20, 5, 1);
        def.cuts[0].chunkScript = CountingScript(4, 20, 5, 2);
        def.cuts[1].script = CountingScript(6, 20);
        ArbiterSet& set = Set(def);
        QdtArbiterRoot* root = MakeRoot(set);
        QdtArbiterCut* cut = ChildCut(root, 10);
        ASSERT_NE(cut, nullptr);
        ASSERT_NE(cut->GetScript(0), nullptr);
        ASSERT_NE(cut->GetScript(1), nullptr);
        EXPECT_EQ(cut->GetScript(0)->GetNode(), cut);
        EXPECT_EQ(cut->GetScript(1)->GetNode(), cut);
        QdtArbiterCut* waiting = CutOf(root->MakeCut(11));
        ASSERT_NE(waiting, nullptr);
        EXPECT_EQ(Param(shared, 3), 0) << "nothing runs while the cut is made";

        Frame(topNode.get());  // the update runs in state 1; the finish pass enters playing
        EXPECT_EQ(Param(shared, 3), 0);
        Frame(topNode.get());
        Frame(topNode.get());
        EXPECT_EQ(Param(shared, 3), 2);
        EXPECT_EQ(Param(shared, 4), 2) << "script 2 runs in the same frames";
        EXPECT_EQ(Param(shared, 5), 2) << "script 2 runs after script 1";

        VxlKernel own(QMX_SCRIPT_SYSTEM_PARAMS);
        cut->SetKernel(&own);
        Frame(topNode.get());
        EXPECT_EQ(Param(&own, 3), 3);
        EXPECT_EQ(Param(&own, 4), 3);
        EXPECT_EQ(Param(shared, 3), 2) << "the private kernel serves both scripts";
        cut->SetKernel(nullptr);

        // Still playing while a switch waits (states 6 and 7); not once held (state 9).
        ASSERT_EQ(cut->RequestSwitch(99, 10), 1);
        Frame(topNode.get());
        EXPECT_EQ(cut->GetState(), 7);
        Frame(topNode.get());
        EXPECT_EQ(Param(shared, 3), 5);
        cut->MarkPreloaded();
        Frame(topNode.get());
        Frame(topNode.get());
        EXPECT_EQ(Param(shared, 3), 5) << "a held cut runs no script";
        EXPECT_EQ(waiting->GetState(), 4);
        EXPECT_EQ(Param(shared, 6), 0) << "a cut that was never started runs no script";
        root->Erase();
        Frame(topNode.get());
    }
}

TEST_F(ArbiterPlayTest, StateThreeWaitsWhileEitherResourceServerIsBusy) {
    ArbiterSet& set = Set(TwoCuts());
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    set.server.AddFlags(QMX_FLAG_BUSY);
    for (int f = 0; f < 3; ++f) {
        Frame(topNode.get());
        EXPECT_EQ(cut->GetState(), 3) << f;
        EXPECT_EQ(cut->GetFlags() & QDT_CUT_LOADED, 0);
        EXPECT_EQ(cut->GetSubTree(0), nullptr);
    }
    set.server.ClearFlags(QMX_FLAG_BUSY);
    // The private server is stepped once a frame while the cut waits: an idle step clears its
    // busy bit, so a busy private server holds the cut for one frame.
    cut->GetPrivateServer()->AddFlags(QMX_FLAG_BUSY);
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 3);
    EXPECT_FALSE(cut->GetPrivateServer()->IsBusy());
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 5);
    EXPECT_NE(cut->GetFlags() & QDT_CUT_LOADED, 0);
    EXPECT_NE(cut->GetSubTree(0), nullptr);
}

// The current behaviour list of the sub-tree's node 50.
int32_t ListOfTree(const QdtArbiterCut* cut, int32_t i) {
    const QmxQuimbel* tree = cut->GetSubTree(i);
    return tree != nullptr && tree->GetFirstChild() != nullptr ? tree->GetFirstChild()->GetCurrentMomListId() : -100;
}

TEST_F(ArbiterPlayTest, BehaviourListChangesReachTheSubTreesQueuedForwardedAndThroughTheRoot) {
    ArbiterDef def = TwoCuts();
    const std::vector<SceneMomList> lists = {SceneMomList{0, 0, 0, -1, -1, {}}, SceneMomList{5, 0, 0, -1, -1, {}},
                                             SceneMomList{6, 0, 0, -1, -1, {}}};
    def.plainLists = lists;
    def.cuts[0].lists = lists;
    def.cuts[1].lists = lists;
    def.cuts[0].entries = {Entry{0, 0, {0, 0, 0}, 0}, Entry{1, 2, {0, 0, 0}, 0}};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    QdtArbiterCut* other = CutOf(root->MakeCut(11));
    ASSERT_NE(other, nullptr);
    // Requests queued before the sub-trees exist: kind 1 is replayed on each new one.
    ASSERT_EQ(cut->AddBehaviourChange(1, 50, 6, 0), 1);
    ASSERT_EQ(cut->AddBehaviourChange(2, 50, 5, 0), 1);
    Frame(topNode.get());
    ASSERT_EQ(cut->GetState(), 5);
    EXPECT_EQ(ListOfTree(cut, 0), 6) << "replayed on the sub-tree made at frame 0";
    cut->ForwardMomListChange(99, 50, 5);
    EXPECT_EQ(ListOfTree(cut, 0), 5) << "forwarded to every sub-tree";
    Frame(topNode.get());
    Frame(topNode.get());
    ASSERT_NE(cut->GetSubTree(1), nullptr);
    EXPECT_EQ(ListOfTree(cut, 1), 6) << "replayed on the sub-tree made at frame 2";
    EXPECT_EQ(ListOfTree(cut, 0), 5) << "an existing sub-tree is left alone";

    // To the root: every cut under it with that data id.
    cut->ForwardMomListChangeToRoot(0, 11, 5);
    EXPECT_EQ(other->GetCurrentMomListId(), 5);
    EXPECT_EQ(cut->GetCurrentMomListId(), 0);
    root->ForwardMomListChange(10, 6);
    EXPECT_EQ(cut->GetCurrentMomListId(), 6);

    // Outside the playing states neither forwarding does anything.
    cut->MarkPreloaded();
    cut->ForwardMomListChange(0, 50, 0);
    cut->ForwardMomListChangeToRoot(0, 11, 0);
    EXPECT_EQ(ListOfTree(cut, 0), 5);
    EXPECT_EQ(other->GetCurrentMomListId(), 5);
    other->ForwardMomListChangeToRoot(0, 10, 0);
    EXPECT_EQ(cut->GetCurrentMomListId(), 6) << "a waiting cut forwards nothing";
}

// 1 when the cut's first sub-tree holds a live node of data id 51.
int32_t HoldsNode51(const QdtArbiterCut* cut) {
    QmxQuimbel* tree = cut->GetSubTree(0);
    QmxQuimbel* node = tree != nullptr ? tree->FindByIdInTree(51) : nullptr;
    return node != nullptr && node->IsLive() ? 1 : 0;
}

TEST_F(ArbiterPlayTest, MakingAndErasingInCutsReachesOnlyTheSubTreesOfPlayingCuts) {
    ArbiterDef def = TwoCuts();
    def.plainChild = true;
    def.cuts[0].entries = {Entry{0, 0, {0, 0, 0}, 0}};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    Frame(topNode.get());
    ASSERT_EQ(cut->GetState(), 5);
    EXPECT_EQ(HoldsNode51(cut), 0) << "the child record is not scheduled";

    root->MakeChildrenInCuts(51, -1);
    for (int f = 0; f < 3 && HoldsNode51(cut) == 0; ++f) Frame(topNode.get());
    EXPECT_EQ(HoldsNode51(cut), 1) << "made in the playing cut's sub-tree";

    // A held cut keeps its sub-tree but forwards neither.
    cut->MarkPreloaded();
    root->EraseChildrenInCuts(51);
    EXPECT_EQ(HoldsNode51(cut), 1);
    EXPECT_EQ(cut->MakeChildren(51, 1, 1, -1, -1), nullptr);

    cut->RequestStart();
    Frame(topNode.get());
    ASSERT_EQ(cut->GetState(), 5);
    ASSERT_EQ(HoldsNode51(cut), 1) << "the kept sub-tree plays again";
    root->EraseChildrenInCuts(51);
    Frame(topNode.get());
    EXPECT_EQ(HoldsNode51(cut), 0) << "erased in the playing cut's sub-tree";
}

// An arbiter data set of one started cut whose entry is plain data (node 50 under a root).
std::vector<uint8_t> InnerArbiterBytes() {
    ArbiterDef inner;
    Cut cut;
    cut.dataId = 20;
    cut.number = 9;
    cut.coreFlags = 1;
    cut.entries = {Entry{0, 0, {0, 0, 0}, QDT_CUT_ENTRY_ENDS_WITH_CUT}};
    inner.cuts = {cut};
    return ArbiterBytes(inner);
}

// The inner arbiter under an entry's sub-tree: a record-less arbiter root over the file's root.
QdtArbiterRoot* InnerRootOf(QmxQuimbel* tree) {
    if (tree == nullptr || tree->GetType() != QMX_NODE_TYPE_ARBITER_ROOT || tree->GetRecord() != nullptr) return nullptr;
    QmxQuimbel* first = tree->GetFirstChild();
    return first != nullptr && first->GetType() == QMX_NODE_TYPE_ARBITER_ROOT ? static_cast<QdtArbiterRoot*>(first)
                                                                              : nullptr;
}

TEST_F(ArbiterPlayTest, InnerArbiterDataHeldInTheSetPlaysUnderARecordlessRoot) {
    ArbiterDef def = TwoCuts();
    def.second = Second::Inner;
    def.inner = InnerArbiterBytes();
    def.cuts[0].entries = {Entry{1, 0, {4, 0, 0}, QDT_CUT_ENTRY_ENDS_WITH_CUT}};
    ArbiterSet& set = Set(def);
    QmxKernelEnv* env = g_QmxKernelEnv;
    const int32_t registered = env->CountRegistered();
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    ASSERT_FALSE(cut->IsFailed());
    Frame(topNode.get());
    ASSERT_EQ(cut->GetState(), 5);
    QmxQuimbel* tree = cut->GetSubTree(0);
    QdtArbiterRoot* inner = InnerRootOf(tree);
    ASSERT_NE(inner, nullptr) << "a record-less arbiter root over the inner data's root";
    EXPECT_EQ(QdtArbiterRoot::From(tree), inner) << "the record-less root's operations act on the inner root";
    EXPECT_EQ(env->CountRegistered(), registered + 1) << "the parentless record-less root registers itself";
    EXPECT_EQ(inner->IsInnerArbiter(), nullptr) << "its parent has no arbiter record";

    // The inner arbiter plays through the outer cut's passes: its cut starts and makes its tree.
    QdtArbiterCut* innerCut = ChildCut(inner, 20);
    ASSERT_NE(innerCut, nullptr);
    for (int f = 0; f < 3 && innerCut->GetState() != 5; ++f) Frame(topNode.get());
    EXPECT_EQ(innerCut->GetState(), 5);
    ASSERT_NE(innerCut->GetSubTree(0), nullptr);
    EXPECT_EQ(innerCut->GetSubTree(0)->CountChildren(50), 1);
    // A signal through the kernel environment reaches the inner cuts too.
    env->PostEvent(33);
    EXPECT_EQ(innerCut->HasSignal(33), 1);

    cut->RequestSwitch(99, 0);
    Frame(topNode.get());
    EXPECT_EQ(ChildCut(root, 10), nullptr);
    EXPECT_EQ(env->CountRegistered(), registered) << "the released sub-tree's root is unregistered";
}

namespace fs = std::filesystem;

TEST_F(ArbiterPlayTest, ACutDataFileReadInTheBackgroundIsPlayedOnceLoaded) {
    g_QmxEnv->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    const fs::path dir = fs::path("arbiter_scratch") / "play_cut_file";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<uint8_t> file = InnerArbiterBytes();
    std::ofstream((dir / "cutfile.pfc").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    ArbiterDef def = TwoCuts();
    def.second = Second::File;
    def.cuts[0].coreFlags = 0;  // made after the folder is set
    def.cuts[0].entries = {Entry{0, 0, {0, 0, 0}, 0}, Entry{1, 0, {0, 0, 0}, QDT_CUT_ENTRY_ENDS_WITH_CUT}};
    ArbiterSet& set = Set(def);
    set.control->SetFolder(dir.string().c_str());
    QdtArbiterRoot* root = MakeRoot(set);
    ASSERT_NE(root, nullptr);
    QdtArbiterCut* cut = CutOf(root->MakeCut(10));
    ASSERT_NE(cut, nullptr);
    ASSERT_FALSE(cut->IsFailed());
    cut->RequestStart();
    // The root steps the loader once a frame; the file threads get a bounded time.
    for (int i = 0; i < 5000 && cut->GetState() != 5; ++i) {
        Frame(topNode.get());
        if (cut->GetState() != 5) Sleep(1);
    }
    ASSERT_EQ(cut->GetState(), 5) << "loaded, bound and started";
    EXPECT_NE(cut->GetSubTree(0), nullptr);
    QdtArbiterRoot* inner = InnerRootOf(cut->GetSubTree(1));
    ASSERT_NE(inner, nullptr) << "the file's data is inner arbiter data";
    QmxQdtArbiterDataCtrl::LoadResList* load = set.control->Find("cutfile.pfc");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->useCount, 1);
    for (int f = 0; f < 3; ++f) Frame(topNode.get());
    QdtArbiterCut* innerCut = ChildCut(inner, 20);
    ASSERT_NE(innerCut, nullptr);
    EXPECT_EQ(innerCut->GetState(), 5);

    root->Erase();
    Frame(topNode.get());
    EXPECT_EQ(load->useCount, 0) << "the destroyed cut let go of its file";
    topNode.reset();
    sets.clear();
    fs::remove_all(dir);
}

}  // namespace arbiter_play_test
