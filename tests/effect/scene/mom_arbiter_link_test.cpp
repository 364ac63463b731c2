// The arbiter link behaviour on a playing cut: its input, signal-free and finished-tree
// conditions, its actions on the cut, the next cut and the root, preloading while the cut plays,
// the switch keeping only the target preloaded, and watching again once the cut plays again.
#include <functional>
#include <string>
#include <vector>

#include "arbiter_fixture.h"
#include "support/effect/log_capture.h"

namespace arbiter_link_test {

using namespace arbitertest;

// A first cut whose link switches to cut 11 on the condition, holding the switch 5 frames
// (action 2) so that the ending cut can still be looked at.
ArbiterDef LinkedCuts(const MomArbiterCondition& condition) {
    ArbiterDef def = TwoCuts();
    Link link;
    link.next = 11;
    link.conditions = {condition};
    link.actions = {{2, 5, 0, 0}};
    def.cuts[0].links = {link};
    return def;
}

class ArbiterLinkTest : public ArbiterTest {};

TEST_F(ArbiterLinkTest, EachConditionKindFiresOnlyOnItsOwnEvent) {
    StartDevices();
    constexpr int32_t kField = 3;
    struct Case {
        const char* what;
        MomArbiterCondition condition;
        // Sets up what the frame after it sees; `fires` says whether the condition holds then.
        std::function<void(ArbiterLinkTest&, QdtArbiterCut*)> provoke;
        bool fires;
    };
    auto release = [](float x, float y, int32_t buttons) {
        return [=](ArbiterLinkTest&, QdtArbiterCut*) {
            MouseAt(x, y, buttons);
            MouseAt(x, y, 0);
        };
    };
    auto press = [](int32_t buttons) {
        return [=](ArbiterLinkTest&, QdtArbiterCut*) {
            MouseAt(500, 500, 0);
            MouseAt(500, 500, buttons);
        };
    };
    auto held = [](int32_t buttons) {
        return [=](ArbiterLinkTest&, QdtArbiterCut*) {
            MouseAt(500, 500, buttons);
            MouseAt(500, 500, buttons);
        };
    };
    auto key = [](int32_t code, bool releaseIt) {
        return [=](ArbiterLinkTest& t, QdtArbiterCut*) {
            t.Key(code, true);
            if (releaseIt) t.Key(code, false);
        };
    };
    auto finishTrees = [](ArbiterLinkTest&, QdtArbiterCut* cut) {
        cut->GetSubTree(0)->GetFirstChild()->AddFlags(QDT_CUT_FINISHED);
    };
    const Case cases[] = {
        {"button 0 released over the field", {0, kField, 0, 0}, release(10, 10, 1), true},
        {"button 0 released elsewhere", {0, kField, 0, 0}, release(300, 300, 1), false},
        {"button 1 released over the field", {0, kField, 0, 0}, release(10, 10, 2), false},
        {"another field", {0, kField + 1, 0, 0}, release(10, 10, 1), false},
        {"selector 0: button 0 pressed", {3, 0, 0, 0}, press(1), true},
        {"selector 0: button 0 held, no repeat", {3, 0, 0, 0}, held(1), false},
        {"selector 1: button 0 released", {3, 1, 0, 0}, release(500, 500, 1), true},
        {"selector 1: button 0 pressed", {3, 1, 0, 0}, press(1), false},
        {"selector 2: button 1 pressed", {3, 2, 0, 0}, press(2), true},
        {"selector 2: button 0 pressed", {3, 2, 0, 0}, press(1), false},
        {"selector 3: button 1 released", {3, 3, 0, 0}, release(500, 500, 2), true},
        {"selector 4: button 2 pressed", {3, 4, 0, 0}, press(4), true},
        {"selector 5: button 2 released", {3, 5, 0, 0}, release(500, 500, 4), true},
        {"selector 6 never", {3, 6, 0, 0}, press(7), false},
        {"key released", {4, QMX_KEY_A, 0, 0}, key(QMX_KEY_A, true), true},
        {"key held", {4, QMX_KEY_A, 0, 0}, key(QMX_KEY_A, false), false},
        {"another key released", {4, QMX_KEY_A, 0, 0}, key(QMX_KEY_A + 1, true), false},
        {"sub-trees finished", {5, 0, 0, 0}, finishTrees, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MouseAt(500, 500, 0);
        MouseAt(500, 500, 0);
        Key(QMX_KEY_A, false);
        Key(QMX_KEY_A + 1, false);
        QmxGetMouse(0)->RemoveFields(kField);
        ASSERT_NE(QmxGetMouse(0)->AddRect(kField, 0, 0, 100, 100, 1), 0);
        ArbiterSet& set = Set(LinkedCuts(k.condition));
        QdtArbiterRoot* root = nullptr;
        QdtArbiterCut* cut = PlayFirstCut(set, &root);
        ASSERT_NE(cut, nullptr);
        Frame(topNode.get());
        Frame(topNode.get());
        ASSERT_EQ(cut->GetSwitchTarget(), -1) << "nothing happened yet";
        k.provoke(*this, cut);
        Frame(topNode.get());
        EXPECT_EQ(cut->GetSwitchTarget(), k.fires ? 11 : -1);
        EXPECT_EQ(LinkOf(cut)->IsFinished(), k.fires);
        root->Erase();
        Frame(topNode.get());
    }
}

TEST_F(ArbiterLinkTest, TheFinishedTreesConditionTakesItsDelayFromA) {
    ArbiterSet& set = Set(LinkedCuts({5, 3, 99, 0}));
    QdtArbiterRoot* root = nullptr;
    QdtArbiterCut* cut = PlayFirstCut(set, &root);
    ASSERT_NE(cut, nullptr);
    cut->GetSubTree(0)->GetFirstChild()->AddFlags(QDT_CUT_FINISHED);
    Frame(topNode.get());
    MomArbiterLink* link = LinkOf(cut);
    EXPECT_TRUE(link->IsFinished());
    EXPECT_EQ(link->GetCountdown(), 3);
    EXPECT_EQ(cut->GetSwitchTarget(), -1);
    Frame(topNode.get());
    Frame(topNode.get());
    EXPECT_EQ(cut->GetSwitchTarget(), -1);
    Frame(topNode.get());
    EXPECT_EQ(cut->GetSwitchTarget(), 11) << "three frames later";
}

TEST_F(ArbiterLinkTest, ActionsChangeTheCutsListTheRootsCutsAndTheNextCutsRequests) {
    ArbiterDef def = TwoCuts();
    const std::vector<SceneMomList> lists = {SceneMomList{0, 0, 0, -1, -1, {}}, SceneMomList{5, 0, 0, -1, -1, {}},
                                             SceneMomList{6, 0, 0, -1, -1, {}}};
    def.cuts[0].lists = lists;
    def.cuts[1].lists = lists;
    Link link;
    link.next = 11;
    link.conditions = {{1, 0, 0, 0}};
    link.actions = {{1, 10, 5, 0}, {1, 11, 6, 2}, {1, 50, 6, 1}, {2, 3, 0, 0}};
    def.cuts[0].links = {link};
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = nullptr;
    QdtArbiterCut* cut = PlayFirstCut(set, &root);
    ASSERT_NE(cut, nullptr);
    QdtArbiterCut* next = ChildCut(root, 11);
    ASSERT_NE(next, nullptr) << "preloaded while the cut waited";
    Frame(topNode.get());  // frame 0 of the link: fires
    EXPECT_EQ(cut->GetCurrentMomListId(), 5) << "target 0: the cut itself";
    EXPECT_EQ(next->GetCurrentMomListId(), 6) << "target 2: through the root to its cuts";
    ASSERT_NE(next->GetChangeList(), nullptr) << "target 1: a request for the next cut";
    EXPECT_EQ(next->GetChangeList()->values[0], 50);
    EXPECT_EQ(cut->GetSwitchTarget(), 11);
    EXPECT_EQ(cut->GetWaitFrames(), 3) << "action 2: the switch's wait frames";
    EXPECT_EQ(cut->GetState(), 7);
}

TEST_F(ArbiterLinkTest, APlayingCutPreloadsItsNextCutOnceWhateverTheDepth) {
    ArbiterDef def = LinkedCuts({1, 100, 0, 0});
    def.depth = 0;
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = MakeRoot(set);
    QdtArbiterCut* cut = ChildCut(root, 10);
    ASSERT_NE(cut, nullptr);
    Frame(topNode.get());
    EXPECT_EQ(ChildCut(root, 11), nullptr) << "depth 0: nothing preloaded while waiting";
    testsupport::LogCapture log;
    Frame(topNode.get());
    QdtArbiterCut* next = ChildCut(root, 11);
    ASSERT_NE(next, nullptr) << "preloaded once playing";
    EXPECT_EQ(LinkOf(cut)->GetNextCut(), next);
    EXPECT_EQ(next->GetPreviousCut(), cut);
    for (int f = 0; f < 3; ++f) Frame(topNode.get());
    EXPECT_EQ(log.Text().find("Exist!"), std::string::npos) << "not asked again: " << log.Text();
    EXPECT_EQ(root->CountChildren(11), 1);
}

TEST_F(ArbiterLinkTest, TheSwitchKeepsOnlyTheTargetPreloaded) {
    ArbiterSet& set = Set(LinkedCuts({1, 2, 0, 0}));
    QdtArbiterRoot* root = nullptr;
    QdtArbiterCut* cut = PlayFirstCut(set, &root);
    ASSERT_NE(cut, nullptr);
    QdtArbiterCut* other = cut->Preload(12);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(cut->FindPreloaded(11), nullptr);
    Frame(topNode.get());
    Frame(topNode.get());
    EXPECT_EQ(cut->GetSwitchTarget(), -1);
    Frame(topNode.get());  // frame 2: fires
    EXPECT_EQ(cut->GetSwitchTarget(), 11);
    EXPECT_EQ(ChildCut(root, 12), nullptr) << "the other preloaded cut is erased";
    ASSERT_NE(cut->GetPreloadedList(), nullptr);
    EXPECT_EQ(cut->GetPreloadedList()->cut, ChildCut(root, 11));
    EXPECT_EQ(cut->GetPreloadedList()->next, nullptr);
    EXPECT_NE(ChildCut(root, 11)->GetFlags() & QDT_CUT_START, 0);
}

TEST_F(ArbiterLinkTest, TheLinkWatchesAgainWhenItsCutPlaysAgain) {
    ArbiterDef def = LinkedCuts({2, 44, 0, 0});
    def.cuts[0].links[0].actions.clear();
    def.cuts[0].entries = {Entry{0, 0, {0, 0, 0}, 0}};  // the ended cut is held, not erased
    ArbiterSet& set = Set(def);
    QdtArbiterRoot* root = nullptr;
    QdtArbiterCut* cut = PlayFirstCut(set, &root);
    ASSERT_NE(cut, nullptr);
    MomArbiterLink* link = LinkOf(cut);
    root->SendSignal(44);
    Frame(topNode.get());  // fires and ends at once
    EXPECT_TRUE(link->IsFinished());
    EXPECT_EQ(cut->GetState(), 9);
    QdtArbiterCut* next = ChildCut(root, 11);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->GetFlags() & QDT_CUT_START, 0);

    cut->RequestStart();
    Frame(topNode.get());
    EXPECT_EQ(cut->GetState(), 5);
    EXPECT_FALSE(link->IsFinished()) << "the reset for start clears the finished bit";
    EXPECT_EQ(link->GetNextCut(), nullptr) << "and the next-cut reference";
    EXPECT_EQ(cut->HasSignal(44), 0) << "and the signals received before";
    Frame(topNode.get());
    EXPECT_FALSE(link->IsFinished());
    EXPECT_EQ(link->GetNextCut(), next) << "the existing next cut is held again";
    root->SendSignal(44);
    Frame(topNode.get());
    EXPECT_TRUE(link->IsFinished()) << "fired again";
    EXPECT_EQ(cut->GetState(), 9);
}

}  // namespace arbiter_link_test
