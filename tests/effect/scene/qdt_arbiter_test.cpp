// The arbiter root and cut nodes: records, construction failures, the cut state machine and the
// sub-trees it makes, the cut operations, references between cuts, and damaged arbiter data.
#include <functional>
#include <string>
#include <vector>

#include "arbiter_fixture.h"
#include "effect/core/qmx_kernel.h"
#include "effect/scene/qmx_cores.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "support/effect/log_capture.h"

namespace arbiter_test {

using namespace arbitertest;
using testsupport::LoggingNode;

// The fixture's three cuts carry data ids 10, 11 and 12 and cut numbers 1, 2 and 3. Routes and the
// allowed list hold cut numbers, while queries such as IsCutAllowed take data ids, so the two must
// not be mixed up when a case is added.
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
    // MakeChildren on the root itself refuses to build and leaves the child count alone. Elsewhere
    // cuts under a root come from the flag in their record, MakeCut, a preload or a switch.
    EXPECT_EQ(root->MakeChildren(11, 1, 1, -1, -1), nullptr);
    EXPECT_EQ(root->CountChildren(-1), 1);

    struct Query {
        int32_t dataId, number;
    };
    // Data id 99 belongs to no cut and answers -1, so the reverse lookup is tried only for
    // positive numbers.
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
    // The list works beside the route: data id 11 is cut 2, which route 4 does not reach, and
    // listing number 2 is enough to let it through.
    root->AddAllowedCut(2);
    EXPECT_EQ(root->IsCutAllowed(11), 1);
    // The list has to be empty before the route is dropped, because with route id -1 an entry left
    // in it would turn "everything" into "only the listed cuts".
    root->ClearAllowedCuts();
    // Route id -1: everything with an empty list, only the listed cuts otherwise.
    root->SetRouteId(-1);
    EXPECT_EQ(root->IsCutAllowed(11), 1);
    EXPECT_EQ(root->IsCutAllowed(12), 1);
    root->AddAllowedCut(3);
    // Zero and negative numbers are dropped when they are added. Had they been stored, the count
    // below would be 3 instead of 1.
    root->AddAllowedCut(0);
    root->AddAllowedCut(-2);
    EXPECT_EQ(root->GetAllowedCount(), 1) << "only positive numbers are listed";
    EXPECT_EQ(root->IsCutAllowed(11), 0);
    EXPECT_EQ(root->IsCutAllowed(12), 1);

    EXPECT_EQ(QdtArbiterRoot::From(root), root);
    // From also accepts a node that is not an arbiter root itself and answers with the arbiter
    // root below it. The plain logging node has none below it and gives null.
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
    // The count is compared with this starting value rather than a fixed number, so roots
    // registered by something else do not disturb the test.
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
    // The finished flag does not unregister the root; it only makes the kernel pass over it. That
    // is why the last signal stays 42 after 43 is posted.
    alone->AddFlags(QDT_CUT_FINISHED);
    env->PostEvent(43);
    EXPECT_EQ(alone->GetLastSignal(), 42) << "a finished root is skipped";
    // A root without a parent is swept by no tree, so the test deletes it directly. Its
    // destruction must also take it out of the kernel's registration, which the count checks next.
    delete alone;
    EXPECT_EQ(env->CountRegistered(), before);

    ArbiterSet& flagged = Set(TwoCuts());
    auto* withChild = QdtArbiterRoot::Create(nullptr, flagged.control, flagged.control->GetNode(0), nullptr);
    EXPECT_EQ(withChild->CountChildren(-1), 1);
    EXPECT_EQ(env->CountRegistered(), before) << "the root already has a child";
    delete withChild;
}

// Each case damages the first cut's record in one way. The cut node must still be made, but marked
// failed and inert, so the root and its parent go on running frames over it.
TEST_F(ArbiterTest, CutConstructionFailuresAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        // A plain function pointer is enough here because none of the lambdas capture anything.
        void (*change)(Cut&);
    };
    // The negative item case needs two entries: a single entry with item -1 is valid and means a
    // cut without sub-trees, which has its own test below.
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
        // A fresh capture for each case means the refusal message has to come from this cut and
        // not from an earlier round.
        testsupport::LogCapture log;
        QdtArbiterRoot* root = MakeRoot(set);
        ASSERT_NE(root, nullptr) << k.what;
        QdtArbiterCut* cut = ChildCut(root, 10);
        if (cut == nullptr) cut = CutOf(root->MakeCut(10));  // not flagged without a core record
        ASSERT_NE(cut, nullptr) << k.what;
        EXPECT_TRUE(cut->IsFailed()) << k.what;
        EXPECT_NE(log.Text().find("[Arbiter][Cut] Refused"), std::string::npos) << k.what << log.Text();
        // One frame takes a sound, started cut from state 1 to 5, so three frames without any
        // change show that the failed cut is not merely late.
        for (int f = 0; f < 3; ++f) Frame(topNode.get());
        EXPECT_EQ(cut->GetState(), 1) << k.what << ": a failed cut does nothing";
        EXPECT_EQ(cut->RequestStart(), 0);
        EXPECT_EQ(cut->AddSignal(1), 0);
        // Erase only marks the node; the following Frame sweeps it. Each case therefore starts
        // with no root left from the one before.
        root->Erase();
        Frame(topNode.get());
    }
    // Without a resource server, or over a data control that is no arbiter data control.
    {
        ArbiterSet& set = Set(TwoCuts());
        // The server is taken away after the data is bound, so the record is sound and the missing
        // server is the one reason for the cut to fail.
        set.control->SetResourceServer(nullptr);
        scenetest::BoundSet plain(ArbiterBytes(TwoCuts()));
        // Both controls are viewed through their common base so that one loop can drive them. Only
        // the cut is expected to fail; the root node above it is still made.
        for (QmxQdtDataControl* control : {static_cast<QmxQdtDataControl*>(set.control), plain.control}) {
            QmxQuimbel* made = topNode->MakeTree(control, 0, -1);
            ASSERT_NE(made, nullptr);
            ASSERT_NE(made->GetFirstChild(), nullptr);
            EXPECT_TRUE(made->GetFirstChild()->IsFailed());
            // The tree has to be erased and swept inside the loop, while the locally bound data it
            // was made from still exists.
            made->Erase();
            Frame(topNode.get());
        }
    }
}

TEST_F(ArbiterTest, TheStateMachineLoadsStartsAndMakesSubTreesAtTheirStartFrames) {
    ArbiterDef def = TwoCuts();
    // An entry holds its item, start frame, position and flags. The first starts at frame 0 at 5,
    // 6, 7 and outlives the cut; the second starts at frame 3 and goes away with it.
    def.cuts[0].entries = {Entry{0, 0, {5, 6, 7}, 0}, Entry{1, 3, {0, 0, 0}, QDT_CUT_ENTRY_ENDS_WITH_CUT}};
    ArbiterSet& set = Set(def);
    testsupport::LogCapture log;
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    EXPECT_NE(log.Text().find("[Arbiter][Cut] Play 2 PFC data.\n"), std::string::npos) << log.Text();
    EXPECT_EQ(cut->GetIndex(), QDT_ARBITER_CUT_INDEX);
    // Being started and being loaded are separate flags. The cut begins with the start flag
    // already set, but stays in state 1 until its first pass.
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
    // The pass that entered playing left the counter at 0. Passes 1, 2 and 3 raise it to 1, 2 and
    // 3, and the second sub-tree appears in the pass where the counter reaches its start frame.
    for (int f = 1; f <= 3; ++f) {
        EXPECT_EQ(cut->GetSubTree(1), nullptr) << f;
        Frame(topNode.get());
        EXPECT_EQ(cut->GetFrameCounter(), f);
    }
    ASSERT_NE(cut->GetSubTree(1), nullptr) << "start frame 3: the third following pass";
    EXPECT_EQ(cut->IsPlaying(), 1);
    EXPECT_EQ(cut->FindNodeInTrees(50), cut->GetSubTree(0)->GetFirstChild());
    EXPECT_EQ(cut->AreTreesFinished(), 0);
    // The finished flag is put on the node inside each sub-tree, not on the sub-tree root, so the
    // answer has to come from looking below that root.
    cut->GetSubTree(0)->GetFirstChild()->AddFlags(QDT_CUT_FINISHED);
    cut->GetSubTree(1)->GetFirstChild()->AddFlags(QDT_CUT_FINISHED);
    EXPECT_EQ(cut->AreTreesFinished(), 1);

    // Ending with an entry without the end-with-cut flag: held in 9 keeping that sub-tree.
    QmxQuimbel* kept = cut->GetSubTree(0);
    // No cut has data id 99, so this switch ends the current cut without bringing in a successor.
    // The wait of 2 spreads the ending over two passes.
    ASSERT_EQ(cut->RequestSwitch(99, 2), 1);
    EXPECT_EQ(cut->RequestSwitch(12, 9), 0) << "a pending switch ignores a second request";
    EXPECT_EQ(cut->GetWaitFrames(), 2);
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 7) << "wait 2: the counter is 1 after the switch pass";
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 9);
    EXPECT_EQ(cut->GetSubTree(0), kept);
    EXPECT_EQ(cut->GetSubTree(1), nullptr);
    // The start and loaded flags are checked after one more pass in state 9. Once they are gone,
    // the cut needs a new RequestStart before it can play again.
    Frame(topNode.get());
    EXPECT_EQ(cut->GetFlags() & (QDT_CUT_START | QDT_CUT_LOADED), 0);
    EXPECT_EQ(cut->MakeChildren(50, 1, 1, -1, -1), nullptr) << "forwarding only while playing";

    // Restart: the kept tree stays and is not made again.
    cut->RequestStart();
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 5);
    // Comparing with the saved pointer shows that the restart reuses the held sub-tree. A rebuilt
    // one would lose whatever state its nodes had gathered.
    EXPECT_EQ(cut->GetSubTree(0), kept);
    EXPECT_EQ(cut->GetSwitchTarget(), -1);
}

TEST_F(ArbiterTest, ASwitchMakesTheTargetThroughTheRootAndAFullyFlaggedCutErasesItself) {
    // Waits of 0 and 1 behave alike because the pass that sees the switch already raises the
    // counter to 1, which satisfies both. A wait of 2 is the first that needs another pass.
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
        // The target is made with its start flag set but does not play in the same pass; it needs
        // the next Frame to reach state 5.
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

// A lone entry with item -1 is a valid way to write a cut that has no data. It counts as zero
// entries and still runs through the normal states.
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
    // With no sub-trees there is nothing left to wait for, so the answer is 1 from the start. Code
    // that ends a cut on this answer would end such a cut at once.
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
    // Preload makes the target held in state 9 and links both ways: the new cut points back to the
    // one that asked, and that one lists it.
    QdtArbiterCut* second = cut->Preload(11);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetState(), 9);
    EXPECT_EQ(second->GetPreviousCut(), cut);
    EXPECT_EQ(cut->FindPreloaded(11), second);
    EXPECT_NE(log.Text().find("[Arbiter][LoadFile] PreLoad: 11.\n"), std::string::npos) << log.Text();
    // The start request is made so that the repeated Preload has something to undo: it must find
    // the existing cut and put it back on hold rather than make a duplicate.
    second->RequestStart();
    EXPECT_EQ(cut->Preload(11), second) << "an existing cut is held, not made again";
    EXPECT_EQ(second->GetState(), 9);
    EXPECT_NE(log.Text().find("[Arbiter][LoadFile] Exist!: 11.\n"), std::string::npos);
    EXPECT_EQ(root->CountChildren(11), 1);

    // Preloads chain: the second cut preloads the third; keeping none erases both depth first.
    QdtArbiterCut* third = second->Preload(12);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(cut->RemovePreloaded(third), 0) << "not listed by the first cut";
    // Passing null keeps nothing. The second cut's own preload has to go with it, since the first
    // cut's list does not know the third one.
    EXPECT_EQ(cut->KeepOnlyPreloaded(nullptr), 1);
    EXPECT_EQ(cut->GetPreloadedList(), nullptr);
    EXPECT_FALSE(second->IsLive());
    EXPECT_FALSE(third->IsLive());
    // Both cuts stopped being live at the erase but remain children until this pass sweeps them.
    Frame(topNode.get());
    EXPECT_EQ(root->CountChildren(-1), 1);

    // A cut whose index field is not 6 is refused by the list.
    auto* stray = QdtArbiterCut::Create(topNode.get(), set.control, set.control->GetNode(0)->child.get(), nullptr);
    EXPECT_EQ(cut->AddPreloaded(static_cast<QdtArbiterCut*>(stray)), 0);
    stray->Erase();

    struct Change {
        int32_t kind, a, b, c, accepted;
    };
    // Kinds 1 and 2 with non-negative values are accepted. Kind 3 is refused, and so is kind 1
    // when its first or second value is negative.
    for (const Change& k : {Change{1, 0, 0, 0, 1}, Change{2, 3, 4, 5, 1}, Change{3, 0, 0, 0, 0},
                            Change{1, -1, 0, 0, 0}, Change{1, 0, -1, 0, 0}, Change{0, 0, 0, -1, 0}})
        EXPECT_EQ(cut->AddBehaviourChange(k.kind, k.a, k.b, k.c), k.accepted) << k.kind << k.a << k.b << k.c;

    // Signals reach the cut because the earlier Frame has already loaded it; before that pass they
    // would be dropped.
    root->SendSignal(5);
    EXPECT_EQ(cut->HasSignal(5), 1);
    EXPECT_EQ(cut->HasSignal(6), 0);
    cut->SetStatus(cut->GetStatus() | QMX_ST_DISABLED);
    root->SendSignal(6);
    EXPECT_EQ(cut->HasSignal(6), 0) << "disabled cuts get no signal";
    cut->SetStatus(cut->GetStatus() & ~QMX_ST_DISABLED);
    // Key 8 matches no cut here, since the first cut belongs to group 7. The same call with key 7
    // then sets the target.
    root->SwitchCutsByKey(8, 12);
    EXPECT_EQ(cut->GetSwitchTarget(), -1) << "another group key";
    // The preload has to come before the switch, because a cut with a pending switch refuses
    // further preloads.
    EXPECT_EQ(cut->Preload(12) != nullptr, true);
    root->SwitchCutsByKey(7, 12);
    EXPECT_EQ(cut->GetSwitchTarget(), 12);
    EXPECT_EQ(cut->Preload(11), nullptr) << "a pending switch refuses preloads";
    root->SetRouteId(9);
    EXPECT_EQ(root->IsCutAllowed(11), 0) << "route refusal";
    Frame(topNode.get());
}

// Cuts hold plain pointers to each other in both directions: the back link to the preloading cut
// and the list of preloaded ones. Whichever side is destroyed first has to clear the other's
// pointer, or a later pass would follow it into freed memory.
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
    // Starting the second cut moves it out of hold, and the check after the pass shows that its
    // preload list survives the start.
    second->RequestStart();
    Frame(topNode.get());
    ASSERT_EQ(second->FindPreloaded(12), third);
    // Erasing the node directly bypasses RemovePreloaded and KeepOnlyPreloaded, so only the
    // destruction of the cut can take it off the list.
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
        // The second value is the frame on which the condition holds and the third is the delay
        // before the switch. This one holds on frame 0 and switches at once or 10 frames later.
        link.conditions = {{1, 0, delay, 0}};
        link.actions = {{2, 0, 0, 0}};
        def.cuts[0].links = {link};
        ArbiterSet& set = Set(def);
        QdtArbiterRoot* root = MakeRoot(set);
        QdtArbiterCut* cut = ChildCut(root, 10);
        ASSERT_NE(cut, nullptr);
        // The lookup by type id returns a more general type; the cast is valid because the id
        // asked for is that of the class cast to.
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
        // With delay 0 the first cut is gone before the loop starts, giving 0 frames; with delay
        // 10 it takes 10 more. The limit of 20 ends the loop if the switch never comes.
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
    // The conditions are alternatives: the custom one answers 0 throughout, and signal 77 alone is
    // later enough to fire the link.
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
    // The record is borrowed from the working behaviour, so the node it is attached to is the only
    // thing that can make the construction fail.
    MomArbiterLink onTop(topNode.get(), behaviour->GetRecord(), nullptr, 0);
    EXPECT_TRUE(onTop.IsFailed()) << "not on a cut";
    root->SendSignal(77);
    // One pass is enough for the link to see the signal, switch without delay and have the old cut
    // swept, with cut 11 made and started in its place.
    Frame(topNode.get());
    EXPECT_EQ(ChildCut(root, 10), nullptr) << "the signal condition fires and the cut ends";
    ASSERT_NE(ChildCut(root, 11), nullptr);
    EXPECT_NE(ChildCut(root, 11)->GetFlags() & QDT_CUT_START, 0);
}

// A waiting cut counts its chain of previous cuts and preloads its own successor only while that
// count is below the root's depth. Cut 11 has one link back, so depth 1 stops there (1 < 1 fails)
// and depth 2 goes on to cut 12.
TEST_F(ArbiterTest, TheLinkPreloadsUpToTheRootsDepthAndQueuesChangesForTheNextCut) {
    for (int32_t depth : {1, 2}) {
        ArbiterDef def = TwoCuts();
        def.depth = depth;
        Link first;
        first.next = 11;
        first.conditions = {{1, 0, 5, 0}};  // fires on frame 0, switches 5 frames later
        // The last value of an action of kind 1 picks its target. Target 1 queues the change on
        // the next cut, with 3 and 4 as its first values; target 3 is unknown, so the list ends
        // after one node.
        first.actions = {{1, 3, 4, 1}, {1, 6, 7, 3}};
        Link second;
        second.next = 12;
        def.cuts[0].links = {first};
        def.cuts[1].links = {second};
        ArbiterSet& set = Set(def);
        QdtArbiterRoot* root = MakeRoot(set);
        // Three passes are enough to load, play and fire the link, but the 5 frame delay keeps the
        // switch from happening, so both cuts still exist for the checks.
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
    def.second = Second::File;
    // The first item is in the arbiter data and the second comes from a file. A single entry
    // without its data holds back the whole cut, so even the first sub-tree is not made.
    def.cuts[0].entries = {Entry{0, 0}, Entry{1, 0}};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    ASSERT_FALSE(cut->IsFailed());
    // The load list counts the users of a file. The cut takes its use when it is constructed,
    // before any pass has run.
    QmxQdtArbiterDataCtrl::LoadResList* load = set.control->Find("cutfile.pfc");
    ASSERT_NE(load, nullptr) << "the file was handed to the load list";
    EXPECT_EQ(load->useCount, 1);
    for (int f = 0; f < 4; ++f) Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 2) << "not every entry has a data control yet";
    EXPECT_EQ(cut->GetFlags() & QDT_CUT_LOADED, 0);
    EXPECT_EQ(cut->GetSubTree(0), nullptr);
    root->Erase();
    Frame(topNode.get());
    // The destroyed cut only lowers the count to 0. The list entry stays, in the releasing state,
    // until the loader drops it, so a count of 0 does not mean the entry is gone.
    load = set.control->Find("cutfile.pfc");
    ASSERT_NE(load, nullptr) << "released after a delay, by the loader";
    EXPECT_EQ(load->useCount, 0) << "the destroyed cut let go of its file";
    EXPECT_EQ(load->state, QmxQdtArbiterDataCtrl::kReleasing);
}

TEST_F(ArbiterTest, AFailedCutIgnoresEveryCutOperation) {
    ArbiterDef def = TwoCuts();
    def.cuts[0].withCutList = false;
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(cut->IsFailed());
    // A sound cut under the same root serves as a valid argument for AddPreloaded and
    // RemovePreloaded, so their refusal must come from the failed cut and not from a bad argument.
    QdtArbiterCut* other = CutOf(root->MakeCut(11));
    ASSERT_NE(other, nullptr);
    ASSERT_FALSE(other->IsFailed());
    struct Operation {
        const char* what;
        // std::function is needed here because two of the lambdas capture the sound cut, which a
        // plain function pointer cannot do.
        std::function<bool(QdtArbiterCut*)> answersNothing;
    };
    // The order matters in places: AddSignal(3) runs before HasSignal(3), so a signal stored
    // despite the refusal would be noticed.
    const Operation operations[] = {
        {"RequestSwitch", [](QdtArbiterCut* c) { return c->RequestSwitch(11, 0) == 0; }},
        {"RequestStart", [](QdtArbiterCut* c) { return c->RequestStart() == 0; }},
        {"MarkPreloaded", [](QdtArbiterCut* c) { return c->MarkPreloaded() == 0; }},
        {"Preload", [](QdtArbiterCut* c) { return c->Preload(12) == nullptr; }},
        {"FindExistingCut", [](QdtArbiterCut* c) { return c->FindExistingCut(11) == nullptr; }},
        {"FindCutUnderRoot", [](QdtArbiterCut* c) { return c->FindCutUnderRoot(11) == nullptr; }},
        {"AddPreloaded", [other](QdtArbiterCut* c) { return c->AddPreloaded(other) == 0; }},
        {"RemovePreloaded", [other](QdtArbiterCut* c) { return c->RemovePreloaded(other) == 0; }},
        {"FindPreloaded", [](QdtArbiterCut* c) { return c->FindPreloaded(11) == nullptr; }},
        {"KeepOnlyPreloaded", [](QdtArbiterCut* c) { return c->KeepOnlyPreloaded(nullptr) == 0; }},
        {"KeepPreloaded", [](QdtArbiterCut* c) { return c->KeepPreloaded(11) == 0; }},
        {"ClearPreloaded", [](QdtArbiterCut* c) { return c->ClearPreloaded() == 0; }},
        {"AddBehaviourChange", [](QdtArbiterCut* c) { return c->AddBehaviourChange(1, 0, 0, 0) == 0; }},
        {"AddSignal", [](QdtArbiterCut* c) { return c->AddSignal(3) == 0; }},
        {"HasSignal", [](QdtArbiterCut* c) { return c->HasSignal(3) == 0; }},
        {"FindNodeInTrees", [](QdtArbiterCut* c) { return c->FindNodeInTrees(50) == nullptr; }},
        {"MakeChildren", [](QdtArbiterCut* c) { return c->MakeChildren(50, 1, 1, -1, -1) == nullptr; }},
    };
    for (const Operation& op : operations) {
        EXPECT_TRUE(op.answersNothing(cut)) << op.what;
        // State and switch target are checked after each operation, so a side effect is reported
        // under the name of the operation that caused it.
        EXPECT_EQ(cut->GetState(), 1) << op.what;
        EXPECT_EQ(cut->GetSwitchTarget(), -1) << op.what;
    }
    EXPECT_EQ(cut->GetChangeList(), nullptr);
    EXPECT_EQ(cut->GetPreloadedList(), nullptr);
    EXPECT_EQ(root->CountChildren(12), 0) << "nothing was preloaded";
    EXPECT_EQ(other->GetFlags() & QDT_CUT_START, 0);
    // The same operations on the sound cut do answer, so the table tells something.
    EXPECT_EQ(other->AddSignal(3), 1);
    EXPECT_EQ(other->HasSignal(3), 1);
    EXPECT_EQ(other->RequestStart(), 1);
}

TEST_F(ArbiterTest, SignalsAndSwitchesByKeyReachOnlyLoadedEnabledCuts) {
    ArbiterSet& set = Set(TwoCuts());
    QdtArbiterRoot* root = MakeRoot(set);
    // A cut made through MakeCut has neither a start request nor a group key, unlike the flagged
    // first cut, which makes it suitable for testing the time before loading.
    QdtArbiterCut* other = CutOf(root->MakeCut(11));
    ASSERT_NE(other, nullptr);
    other->SetGroupKey(7);
    EXPECT_EQ(other->GetGroupKey(), 7) << "set while it was -1";
    // The first key set wins; a later call is ignored rather than replacing it.
    other->SetGroupKey(8);
    EXPECT_EQ(other->GetGroupKey(), 7) << "kept once set";
    // Both calls skip a cut that is not loaded. The target stays -1 even though the group key
    // already matches.
    root->SendSignal(5);
    root->SwitchCutsByKey(7, 12);
    EXPECT_EQ(other->HasSignal(5), 0) << "not loaded yet";
    EXPECT_EQ(other->GetSwitchTarget(), -1);
    // One pass loads the cut even without a start request. From then on it receives signals and
    // switches while still waiting to play.
    Frame(topNode.get());
    ASSERT_NE(other->GetFlags() & QDT_CUT_LOADED, 0) << "loaded, waiting to be started";
    root->SendSignal(6);
    EXPECT_EQ(other->HasSignal(6), 1);
    EXPECT_EQ(root->GetLastSignal(), 6);
    root->SwitchCutsByKey(7, 12);
    EXPECT_EQ(other->GetSwitchTarget(), 12);
    EXPECT_EQ(other->GetWaitFrames(), 0);
    // Lists still filled when the cuts go: the sanitizer build sees every node freed.
    ASSERT_EQ(other->AddBehaviourChange(1, 1, 1, 1), 1);
    root->Erase();
    Frame(topNode.get());
}

TEST_F(ArbiterTest, ThePreloadOfACutOffTheRouteIsRefused) {
    ArbiterDef def = TwoCuts();
    // Route 9 is missing from the route table, so no preload is allowed. The flagged first cut is
    // still made, because its creation does not depend on the route.
    def.routeId = 9;
    def.routes = {{4, {2}}};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    Frame(topNode.get());
    testsupport::LogCapture log;
    EXPECT_EQ(cut->Preload(11), nullptr) << "no route 9";
    EXPECT_EQ(root->CountChildren(11), 0);
    root->SetRouteId(4);
    EXPECT_EQ(cut->Preload(12), nullptr) << "route 4 does not lead to cut 3";
    EXPECT_EQ(root->CountChildren(12), 0);
    // This has to be checked before the last preload, which succeeds and writes such a line. It
    // shows that the route is tested before loading is announced.
    EXPECT_EQ(log.Text().find("[Arbiter][LoadFile]"), std::string::npos) << log.Text();
    EXPECT_NE(cut->Preload(11), nullptr) << "route 4 leads to cut 2";
}

TEST_F(ArbiterTest, SubTreesPassOnlyWhileTheirCutPlays) {
    ArbiterDef def = TwoCuts();
    // Flags of 0 let the sub-tree survive while the cut is held. If it were removed, the empty log
    // further down would prove nothing about skipped passes.
    def.cuts[0].entries = {Entry{0, 0, {0, 0, 0}, 0}};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    Frame(topNode.get());
    ASSERT_NE(cut->GetSubTree(0), nullptr);
    LoggingNode::s_Log = &log;
    // Keeps the log lines that mention node 50 and cuts each at its first space, leaving just the
    // pass name, such as "start" or "draw".
    const auto passesOf50 = [this] {
        std::vector<std::string> lines;
        for (const std::string& line : log.lines)
            if (line.find(" 50") != std::string::npos) lines.push_back(line.substr(0, line.find(' ')));
        return lines;
    };
    log.Clear();
    Frame(topNode.get());
    EXPECT_EQ(passesOf50(), (std::vector<std::string>{"start", "update", "updatepost", "draw", "drawpost", "finish"}))
        << log.Joined();
    cut->MarkPreloaded();
    // The hold takes this pass to settle, so the log is cleared after it and only the next, fully
    // held pass is judged.
    Frame(topNode.get());
    log.Clear();
    Frame(topNode.get());
    EXPECT_TRUE(passesOf50().empty()) << "held: neither started, updated, drawn nor finished: " << log.Joined();
    EXPECT_NE(cut->GetSubTree(0), nullptr);
    // The pointer is static and would outlive this fixture's log, so it must be reset before the
    // test ends.
    LoggingNode::s_Log = nullptr;
}

TEST_F(ArbiterTest, ARootUnderAnArbiterRootIsAnInnerArbiter) {
    ArbiterSet& set = Set(TwoCuts());
    QdtArbiterRoot* root = MakeRoot(set);
    ASSERT_NE(root, nullptr);
    const int32_t registered = g_QmxKernelEnv->CountRegistered();
    // Both inner roots hang under the first root and go with its tree. The parentless one made
    // later has no such owner, so the test deletes it itself.
    auto* recordLess = new QdtArbiterRoot(root, set.control, nullptr, nullptr);
    auto* withRecord = static_cast<QdtArbiterRoot*>(QdtArbiterRoot::Create(root, set.control, root->GetRecord(), nullptr));
    EXPECT_EQ(recordLess->IsInnerArbiter(), recordLess);
    EXPECT_EQ(withRecord->IsInnerArbiter(), withRecord);
    EXPECT_EQ(root->IsInnerArbiter(), nullptr) << "its parent has no arbiter record";
    EXPECT_EQ(g_QmxKernelEnv->CountRegistered(), registered) << "neither is parentless";
    // Operations on a record-less root without an arbiter root under it do nothing.
    recordLess->SetRouteId(5);
    recordLess->AddAllowedCut(3);
    // The route id stays -1 instead of becoming 5: without a record, and with no arbiter root
    // below to pass the call to, the setter has nowhere to store it.
    EXPECT_EQ(recordLess->GetRouteId(), -1);
    EXPECT_EQ(recordLess->IsCutAllowed(10), 0);
    EXPECT_EQ(recordLess->GetCutNumber(10), -1);

    // A parentless root registers only with the make word 0.
    QmxMakeParams params{-1, -1.0f, -1.0f, 2, 1, 1, 0, 0};
    QmxQuimbel* second = QdtArbiterRoot::Create(nullptr, set.control, nullptr, &params);
    EXPECT_EQ(g_QmxKernelEnv->CountRegistered(), registered) << "sibling number 1";
    delete second;
}

TEST_F(ArbiterTest, AFinishedSubTreeFinishesACutWithTheFinishFlagAndThenTheRoot) {
    for (int32_t finish : {0, 1}) {
        SCOPED_TRACE(finish);
        ArbiterDef def = TwoCuts();
        def.cuts[0].finish = finish;
        // Both entries start at frame 0, so both sub-trees exist after the first pass and one can
        // be finished while the other is still running.
        def.cuts[0].entries = {Entry{0, 0, {0, 0, 0}, 0}, Entry{1, 0, {0, 0, 0}, 0}};
        ArbiterSet& set = Set(def);
        QdtArbiterRoot* root = MakeRoot(set);
        QdtArbiterCut* cut = ChildCut(root, 10);
        Frame(topNode.get());
        ASSERT_NE(cut->GetSubTree(1), nullptr);
        // A pass with nothing finished comes first, to show that the finish flag in the record
        // does not finish the cut by itself.
        Frame(topNode.get());
        EXPECT_EQ(cut->GetFlags() & QDT_CUT_FINISHED, 0);
        cut->GetSubTree(1)->GetFirstChild()->AddFlags(QDT_CUT_FINISHED);  // one sub-tree is enough
        Frame(topNode.get());
        EXPECT_EQ((cut->GetFlags() & QDT_CUT_FINISHED) != 0, finish == 1) << "seen by the start pass";
        // The finish travels upwards: the cut picks it up from its sub-tree in the previous pass,
        // and by the end of this one the root has taken it from the cut.
        Frame(topNode.get());
        EXPECT_EQ((root->GetFlags() & QDT_CUT_FINISHED) != 0, finish == 1) << "the root follows its cut";
        root->Erase();
        Frame(topNode.get());
    }
}

// The pass condition is that damaged data neither crashes nor trips the sanitizer; whether a round
// is refused or still builds a tree is left open.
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
    // The fixed seed makes each run damage the data in the same way, so a failing round can be
    // repeated.
    testsupport::SeededMutator mutator(1234);
    int bound = 0;
    for (int round = 0; round < 60; ++round) {
        const std::string damaged = mutator.Damage(text, 6, 0, round % 4 == 0);
        const std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
        if (bytes.size() < 32) continue;
        ArbiterSet set(bytes);
        // A control that refuses the bytes is an acceptable outcome and ends the round; the later
        // steps need one that bound.
        if (set.control->IsFailed()) continue;
        ++bound;
        // The checked variant is given the start and size of the image, so reads while making the
        // tree can be held within it.
        QmxQuimbel* made = topNode->MakeTreeChecked(set.control, 0, -1, set.image.data(), set.image.size());
        if (made != nullptr) {
            if (QdtArbiterCut* cut = CutOf(made->GetFirstChild())) cut->Preload(11);
            for (int f = 0; f < 6; ++f) Frame(topNode.get());
            // The tree must be erased and swept by the next Frame before this round's set is
            // destroyed, since its nodes were made from that data.
            made->Erase();
        }
        Frame(topNode.get());
    }
    // Guards against the loop testing nothing: if each damaged image were refused at binding, the
    // tree code above would never have run.
    EXPECT_GT(bound, 0);
}

}  // namespace arbiter_test
