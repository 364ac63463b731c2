// The node script functions, each called from a one-call script bound to a node of a small tree:
// (call, tree) -> effect and result, their argument defaults, and their answers without a node.
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../scene/quimbel_fixture.h"
#include "effect/behaviour/mom_script.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/qmx_kernel.h"
#include "effect/scene/qmx_cores.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"
#include "support/effect/behaviour_fixture.h"
#include "support/effect/node_test_doubles.h"
#include "support/effect/vxl_assembler.h"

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
using testsupport::VxlAssembler;
using testsupport::VxlNativeCallCode;

// The nodes write to this log through CallLogNode::s_Calls. Tests that compare it clear it once
// their tree is built, so that the expected entries are those of the script call alone.
std::vector<std::string> g_FnCalls;

// Essences with fixed item counts and clip length, for a node without a record.
class FakeTexture : public EscTexture {
public:
    // Both base arguments are null, so the essence stands on no record; the item count comes from
    // the override alone.
    FakeTexture() : EscTexture(nullptr, nullptr) {}
    // Three items make 0 to 2 the valid choices: the texture test sets item 2, then sees 5
    // refused.
    uint32_t GetItemCount() const override { return 3; }
};
class FakeMotion : public EscMotion {
public:
    FakeMotion() : EscMotion(nullptr, nullptr) {}
    // The end frame is what SetMotionFrame wraps by: with 100, a frame of -10 becomes 90.
    float GetEndFrame() override { return 100.0f; }
};
// A node built straight under a parent, without record or world matrix. It serves the texture and
// motion functions, and also shows what the matrix functions do when there is no matrix to work
// on.
class EssenceNode : public QmxQuimbel {
public:
    explicit EssenceNode(QmxQuimbel* parent) : QmxQuimbel(parent, nullptr, 0, 2) {
        GetEssences()[0] = texture = new FakeTexture;
        GetEssences()[1] = motion = new FakeMotion;
    }
    uint32_t GetType() override { return 77; }
    // Typed pointers to the same objects as in the essence slots, so a test can read the item,
    // rectangle or frame without a cast.
    FakeTexture* texture;
    FakeMotion* motion;
};

// The tree: root, p (1) with children a (2, index 5), b (3, 6), c (2, 7); q (4). Every child has
// lists 0 and 5; q's list 0 holds behaviour 44.
struct FnTree {
    // Expects the records in the order of FnRecords, p first and q second. The two top nodes are
    // built by hand; the children go through p's core, as they would in play.
    explicit FnTree(const std::vector<SceneNode>& records) : set(records) {
        p = new CallLogNode(&root, set.control, set.Record(0), nullptr);
        q = new CallLogNode(&root, set.control, set.Record(1), nullptr);
        // The just-made mark is taken off here and in Make, so that the function calls meet nodes
        // that no longer count as new.
        for (QmxQuimbel* top : {p, q}) top->SetStatus(top->GetStatus() & ~QMX_ST_JUST_MADE);
        a = Make(2, 5);
        b = Make(3, 6);
        c = Make(2, 7);
    }
    // Makes one child of p. The id picks the child record (the tests pass 2 or 3), while index
    // tells apart nodes of the same id: a and c both have id 2, but 5 and 7 as index. Erasing and
    // positioning compare that index with the script's native id.
    QmxQuimbel* Make(int32_t id, int32_t index) {
        QmxQuimbel* made = p->GetCore()->MakeChildren(id, 1, 1, 0, index);
        made->SetStatus(made->GetStatus() & ~QMX_ST_JUST_MADE);
        return made;
    }
    // Declared before root, so it is destroyed after it: the nodes under root were given this
    // set's control and records and must go first.
    BoundSet set;
    QdtRoot root;
    QmxQuimbel *p, *q, *a, *b, *c;
};

// Each list starts with its id, so every node has two lists, 0 and 5, which is the count of 2 that
// QdtGetMomListNum is expected to answer. Both are empty but for q's list 0, so switching lists
// starts no behaviour that could disturb a result.
std::vector<SceneNode> FnRecords() {
    const std::vector<SceneMomList> lists = {SceneMomList{0, 0, 0, -1, -1, {}}, SceneMomList{5, 0, 0, -1, -1, {}}};
    SceneNode child2 = WithCore(Logging(2), {});
    child2.base.lists = lists;
    SceneNode child3 = WithCore(Logging(3), {});
    child3.base.lists = lists;
    SceneNode p = WithCore(Logging(1), {});
    p.base.lists = lists;
    p.children = {child2, child3};
    SceneNode q = WithCore(Logging(4), {});
    // The second number of the reference, 44, is the id by which the parameter test finds the
    // behaviour on q and addresses it from a script.
    q.base.lists = {SceneMomList{0, 0, 0, -1, -1, {SceneMomRef{901, 44}}}, SceneMomList{5, 0, 0, -1, -1, {}}};
    // FnTree takes record 0 for p and record 1 for q, so this order must stay.
    return {p, q};
}

// The top operand as the script left it: a type and 32 raw bits. Type -1 with raw 0 stands for a
// call that pushed nothing, so a test that must tell that from a pushed zero has to compare the
// type as well.
struct CallResult {
    int32_t type;
    uint32_t raw;
    int32_t Int() const { return static_cast<int32_t>(raw); }
    // Reinterprets the bits and converts nothing: raw 8 reads as a tiny denormal float, not as
    // 8.0.
    float Float() const { return std::bit_cast<float>(raw); }
};

class MomScriptFunctionsTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LoggingNode::s_Log = nullptr;
        // CallLogNode's maker is registered under LoggingNode's type id, so records of that type
        // come to life as nodes that log the calls they get. This has to be in place before a tree
        // makes its children.
        ASSERT_EQ(QmxQdtDispatcher::Register(&CallLogNode::Create, &LoggingNode::TypeId), 1);
        ASSERT_EQ(QmxRegisterMomentum(&ParamMomentum::Create, &ParamMomentum::TypeId), 1);
        kernel = std::make_unique<VxlKernel>(8);
        auto* functions = new MomScriptDispatch;
        // Without this dispatch the kernel would not know the node functions that every script
        // here calls.
        ASSERT_NE(kernel->AddDispatch(functions, 1), 0);
        g_FnCalls.clear();
        CallLogNode::s_Calls = &g_FnCalls;
        CallLogNode::s_LogMakes = true;
    }
    // Undoes SetUp in reverse. The statics of CallLogNode outlive the test, so they are reset to
    // keep later tests from logging here.
    void TearDown() override {
        CallLogNode::s_LogMakes = false;
        CallLogNode::s_Calls = nullptr;
        kernel.reset();
        SceneTest::TearDown();
    }
    // Runs one call of the function on the node (none: a script without node) and answers what
    // the call pushed.
    CallResult Call(QmxQuimbel* node, uint16_t id, const std::vector<std::string>& args, int32_t nativeId = -1) {
        // The script is one module that pushes the arguments, calls the function and returns.
        // Passing fewer arguments than the function knows makes it fall back on its defaults,
        // which is how the tests reach them.
        VxlAssembler a;
        a.Module("main", 0);
        a.Code(VxlNativeCallCode(id, args) + "; RETURN");
        const std::vector<uint8_t> image = a.Build();
        // The script gets a pointer into image, which is declared first and so outlives it.
        VxlScript script(image.data(), image.size(), "fn", nullptr, 0);
        EXPECT_TRUE(script.IsReady());
        script.SetNode(node);
        // Set before the run because the functions read it as they work: making hands it on,
        // erasing matches it. It is read back after the run, since QdtSetNativeId and
        // QdtResetNativeId change it.
        script.SetNativeId(nativeId);
        // One run must finish the script; a function that failed the run would show here with its
        // id.
        EXPECT_EQ(kernel->Run(&script), VXL_STATE_ENDED) << id;
        lastNativeId = script.GetNativeId();
        if (script.GetOperandCount() < 1) return {-1, 0};
        // No CLEAR follows the call in the code, so the function's result is still the top operand
        // when the script has ended.
        const VxlOperand top = script.GetOperand(script.GetOperandCount() - 1);
        return {top.type, top.value};
    }
    // std::to_string writes six decimals: 0.25 becomes 0.250000 and survives exactly, whereas
    // 0.0000001 would turn into zero. Keep test values within that.
    static std::string F(float value) { return "PUSH_FLOAT f=" + std::to_string(value); }
    static std::string I(int32_t value) { return "PUSH_INT i=" + std::to_string(value); }

    std::unique_ptr<VxlKernel> kernel;
    // The native id after the latest Call; each Call overwrites it.
    int32_t lastNativeId = -1;
};

// Pins the table that scripts depend on: ids run without a gap from 13056 to 13086, in this order,
// and an end mark follows the last entry. Inserting a function in the middle would shift the ids
// of those behind it.
TEST_F(MomScriptFunctionsTest, TheTableHasEveryFunctionWithItsDeclaredCount) {
    const VxlFunctionRecord* table = MomScriptInst::Table();
    // Sized by the constant, so a surplus name does not compile, and a function added without its
    // name leaves a null here that fails the comparison.
    const char* names[MOM_SCRIPT_FUNCTION_COUNT] = {
        "QdtMakeQuimbel", "QdtEraseQuimbel", "QdtSetMomListId", "QdtGetMomListId", "QdtGetChildNum",
        "QdtGetMomListNum", "QdtGetMakeNum", "QdtGetMakeNo", "QdtCoordinate", "QdtSetTimeRate",
        "QdtSetNativeId", "QdtResetNativeId", "QdtSetTranslate", "QdtTranslate", "QdtRotate", "QdtScale",
        "QdtSetPosition", "QdtGetTranslateX", "QdtGetTranslateY", "QdtGetTranslateZ", "QdtDistance2Qdt",
        "QdtSetTexture", "QdtSetTextureSurface", "QdtSetTextureUV", "QdtSendParam2Qdt", "QdtSendParam2Mom",
        "QdtSetTinyData", "QdtGetTinyDataS32", "QdtGetTinyDataF32", "QdtArbiterSendSignal", "QdtSetMotionFrame"};
    // In the order of names. The declared count is no limit on a call: QdtMakeQuimbel declares 4,
    // yet the making test passes it five arguments and the fifth takes effect.
    const uint32_t declared[MOM_SCRIPT_FUNCTION_COUNT] = {4, 2, 4, 0, 4, 3, 0, 0, 4, 1, 1, 0, 3, 3, 3, 3,
                                                          5, 0, 0, 0, 2, 3, 3, 6, 4, 5, 3, 2, 2, 1, 1};
    for (int i = 0; i < MOM_SCRIPT_FUNCTION_COUNT; ++i) {
        EXPECT_EQ(table[i].id, 13056 + i);
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_EQ(table[i].declaredArgs, declared[i]) << names[i];
        EXPECT_EQ(table[i].flags, 0);
        EXPECT_NE(table[i].function, nullptr);
    }
    EXPECT_EQ(table[MOM_SCRIPT_FUNCTION_COUNT].id, VXL_FUNCTION_TABLE_END);

    MomScriptDispatch dispatch;
    // An instance needs a kernel as its owner, so none is made without one.
    EXPECT_EQ(dispatch.CreateInstance(nullptr), nullptr);
    VxlInstBase* inst = dispatch.CreateInstance(kernel.get());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetOwner(), kernel.get());
    // The instance was made directly and not by a running kernel, so the test deletes it itself.
    delete inst;
}

// Target modes as the cases show them: 0 is the first child with the data id, 1 a sibling, 2 a
// search of the whole tree, 3 the node itself, 4 its parent. An unknown mode finds no target, and
// the count is then 0.
TEST_F(MomScriptFunctionsTest, TargetModesReachChildSiblingTreeSelfAndParent) {
    FnTree t(FnRecords());
    struct Case {
        const char* what;
        char from;
        std::vector<std::string> args;  // key, mode, data id, depth of QdtGetChildNum
        int32_t children;
    };
    // Key -1 counts children of any id. In the fourth case the search finds p (data id 1) and key
    // 2 counts a and c but not b, giving 2; depth 2 adds nothing because the children have none of
    // their own.
    const Case cases[] = {
        {"the parent", 'a', {I(-1), I(4), I(-1), I(1)}, 3},
        {"the node itself", 'a', {I(-1), I(3)}, 0},
        {"the first child with the id", 'p', {I(-1), I(0), I(2)}, 0},
        {"the whole tree with depth", 'a', {I(2), I(2), I(1), I(2)}, 2},
        {"a node found from the root, depth 1 by default", 'q', {I(-1), I(2), I(1)}, 3},
        {"no such mode", 'a', {I(-1), I(9), I(-1)}, 0},
        {"defaults: self", 'p', {}, 3},
    };
    // Letters stand for nodes because the table of cases is written without pointers into the
    // tree. Any letter other than a or p means q here.
    auto node = [&t](char c) -> QmxQuimbel* { return c == 'a' ? t.a : c == 'p' ? t.p : t.q; };
    for (const Case& c : cases) {
        const CallResult r = Call(node(c.from), QDT_FN_GET_CHILD_NUM, c.args);
        EXPECT_EQ(r.type, QM_VARIANT_SINT);
        EXPECT_EQ(r.Int(), c.children) << c.what;
    }
    // These two functions take the mode first, without a key. The sibling with id 3 is b, which
    // has lists 0 and 5.
    EXPECT_EQ(Call(t.a, QDT_FN_GET_MOM_LIST_NUM, {I(1), I(3)}).Int(), 2) << "a sibling with the id";
    EXPECT_EQ(Call(t.a, QDT_FN_GET_MOM_LIST_NUM, {I(1), I(8)}).Int(), 0);
    EXPECT_EQ(Call(t.a, QDT_FN_GET_MOM_LIST_ID, {I(2), I(4)}).Int(), 0);
    // Node a has no children, so mode 0 finds nothing. The answer is -1 because 0 is a real list
    // id, as the line before shows.
    EXPECT_EQ(Call(t.a, QDT_FN_GET_MOM_LIST_ID, {I(0), I(4)}).Int(), -1) << "no target";
}

// A native that searches the tree charges the run a step for every node it may visit: a loop of
// whole-tree searches in a tree of a thousand nodes runs out of the run's budget after about a
// thousand calls, while a few calls stay well inside it.
TEST_F(MomScriptFunctionsTest, TreeSearchesInALoopSpendTheRunsBudget) {
    FnTree t(FnRecords());
    // Makes the tree large enough that one search costs about a thousand steps; five nodes are
    // there already.
    for (int32_t i = 0; i < 1000; ++i) t.Make(2, 8 + i);
    ASSERT_GT(t.root.GetDescendantCount(), 1000);
    struct Case {
        int32_t rounds;
        int32_t state;
    } runs[] = {{5, VXL_STATE_ENDED}, {3000, VXL_STATE_FAILED}};
    // Five rounds cost some 5,000 steps of searching and 3,000 rounds some three million, so the
    // two cases lie far to either side of the budget and small changes of cost do not upset them.
    for (const Case& c : runs) {
        SCOPED_TRACE(testing::Message() << c.rounds << " rounds");
        VxlAssembler a;
        a.Globals(1);
        a.Module("main", 0);
        // Global 0 counts the finished rounds. It goes up only after the call of count has come
        // back, so a run that fails inside a search leaves it below the number of rounds.
        a.Code("CLEAR; PUSH_GLOBAL 0; PUSH_IMM 0; ASSIGN;"
               "cond: CLEAR; PUSH_GLOBAL 0; PUSH_INT i=" + std::to_string(c.rounds) + "; LT; WHILE @cond @exit;"
               "CLEAR; CALL m=count; CLEAR; PUSH_GLOBAL 0; INC; BREAK 2; exit: RETURN");
        a.Module("count", 0);
        // Children of q (data id 4), found by a search of the whole tree.
        a.Code(VxlNativeCallCode(QDT_FN_GET_CHILD_NUM, {I(-1), I(2), I(4)}) + "; RETURN");
        const std::vector<uint8_t> image = a.Build();
        VxlScript script(image.data(), image.size(), "searcher", nullptr, 0);
        ASSERT_TRUE(script.IsReady());
        script.SetNode(t.a);
        EXPECT_EQ(kernel->Run(&script), c.state);
        // Ties the counter to the state in both directions: an ended run did all its rounds, a
        // failed one did not.
        EXPECT_EQ(script.GetGlobal(0)->GetInt() == c.rounds, c.state == VXL_STATE_ENDED);
    }
}

// An entry reads: data id of the node called, make, the id to make, the count, the fifth argument,
// the fourth argument (the selector), the native id. So arguments 12, 2, 3, 4, 1 on node a give "2
// make 12 2 1 4 9". For children and siblings the count is sent as 1 and the selector as -1,
// whatever the script passed.
TEST_F(MomScriptFunctionsTest, MakingHandsTheNativeIdOnByTarget) {
    struct Case {
        const char* what;
        char from;
        std::vector<std::string> args;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"children, multiplier and selector unused", 'p', {I(12), I(3), I(0), I(4), I(1)},
         {"2 make 12 1 1 -1 9", "3 make 12 1 1 -1 9", "2 make 12 1 1 -1 9"}},
        {"the parent's children, the node among them", 'a', {I(12), I(3), I(1)},
         {"2 make 12 1 0 -1 9", "3 make 12 1 0 -1 9", "2 make 12 1 0 -1 9"}},
        {"the root reaches the trees under it", 'a', {I(12), I(2), I(2), I(4)}, {"1 make 12 2 0 4 9", "4 make 12 2 0 4 9"}},
        {"the node", 'a', {I(12), I(2), I(3), I(4), I(1)}, {"2 make 12 2 1 4 9"}},
        {"the parent", 'a', {I(12), I(2), I(4)}, {"1 make 12 2 0 -1 9"}},
        {"defaults: the node once", 'b', {I(12)}, {"3 make 12 1 0 -1 9"}},
        {"no such target", 'a', {I(12), I(1), I(5)}, {}},
    };
    for (const Case& c : cases) {
        FnTree t(FnRecords());
        // Cleared after the tree is built, so that only the calls made by the script are compared.
        g_FnCalls.clear();
        QmxQuimbel* from = c.from == 'p' ? t.p : c.from == 'a' ? t.a : t.b;
        // The answer is 0 even when no target is found; only the log tells the cases apart.
        EXPECT_EQ(Call(from, QDT_FN_MAKE_QUIMBEL, c.args, 9).Int(), 0);
        EXPECT_EQ(g_FnCalls, c.calls) << c.what;
    }
}

// Nodes a and c share data id 2 but have index 5 and 7. Native id 5 therefore erases a alone,
// while -1 matches any index and erases both; b has another data id and stays in either case.
TEST_F(MomScriptFunctionsTest, ErasingMatchesTheNativeIdAsTheNodeIndex) {
    struct Case {
        int32_t native;
        std::vector<bool> live;  // a b c
    };
    for (const Case& c : {Case{5, {false, true, true}}, Case{-1, {false, true, false}}}) {
        FnTree t(FnRecords());
        Call(t.p, QDT_FN_ERASE_QUIMBEL, {I(2)}, c.native);
        // The erased nodes are still read here, so erasing must only mark them and leave the
        // objects in place for the moment.
        EXPECT_EQ((std::vector<bool>{t.a->IsLive(), t.b->IsLive(), t.c->IsLive()}), c.live) << c.native;
    }
}

// With siblings, which is the default, the function makes one call on the first target; the test
// node logs that call, and the lists stay at 0. Without siblings it switches the lists directly
// and nothing is logged, so each case shows its effect either in calls or in lists.
TEST_F(MomScriptFunctionsTest, ListSwitchesWithAndWithoutSiblings) {
    struct Case {
        const char* what;
        char from;
        std::vector<std::string> args;  // list, target, data id, siblings
        std::vector<std::string> calls;
        std::vector<int32_t> lists;  // p a b c q
    };
    // In "2 siblings 1 3 5 9" the 2 is the node called, 3 the data id, 5 the list and 9 the native
    // id. With target 1 and siblings off, each matching child of the parent is switched, the
    // calling node included: from b with data id -1 that is a, b and c.
    const Case cases[] = {
        {"first child with its siblings", 'p', {I(5), I(0)}, {"2 siblings 1 -1 5 9"}, {0, 0, 0, 0, 0}},
        {"first child alone", 'p', {I(5), I(0), I(-1), I(0)}, {}, {0, 5, 0, 0, 0}},
        {"siblings of the id, one by one", 'b', {I(5), I(1), I(2), I(0)}, {}, {0, 5, 0, 5, 0}},
        {"all siblings, one by one", 'b', {I(5), I(1), I(-1), I(0)}, {}, {0, 5, 5, 5, 0}},
        {"the parent's first child with siblings", 'c', {I(5), I(1), I(3)}, {"2 siblings 1 3 5 9"}, {0, 0, 0, 0, 0}},
        {"a node of the tree", 'a', {I(5), I(2), I(4), I(0)}, {}, {0, 0, 0, 0, 5}},
        {"the node by default", 'q', {I(5)}, {"4 siblings 1 -1 5 9"}, {0, 0, 0, 0, 0}},
        {"the parent alone", 'a', {I(5), I(4), I(-1), I(0)}, {}, {5, 0, 0, 0, 0}},
        {"a childless node", 'a', {I(5), I(0), I(-1), I(0)}, {}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        FnTree t(FnRecords());
        g_FnCalls.clear();
        QmxQuimbel* from = c.from == 'p' ? t.p : c.from == 'a' ? t.a : c.from == 'b' ? t.b : c.from == 'c' ? t.c : t.q;
        EXPECT_EQ(Call(from, QDT_FN_SET_MOM_LIST_ID, c.args, 9).Int(), 0);
        EXPECT_EQ(g_FnCalls, c.calls) << c.what;
        // Same order as the lists column of the cases: p, a, b, c, q.
        const std::vector<int32_t> lists = {t.p->GetCurrentMomListId(), t.a->GetCurrentMomListId(),
                                            t.b->GetCurrentMomListId(), t.c->GetCurrentMomListId(),
                                            t.q->GetCurrentMomListId()};
        EXPECT_EQ(lists, c.lists) << c.what;
    }
}

// Three nodes made by one request each answer 3 as the number made together, and 0, 1, 2 as their
// own place in it. Node b has the same data id but came from another request and is not counted.
TEST_F(MomScriptFunctionsTest, MakeCountAndNumberOfNodesMadeTogether) {
    FnTree t(FnRecords());
    QmxQuimbel* first = t.p->GetCore()->MakeChildren(3, 3, 1, 0, -1);
    ASSERT_NE(first, nullptr);
    std::vector<int32_t> numbers;
    // The walk goes on to the last sibling, so it relies on new children standing behind a, b and
    // c.
    for (QmxQuimbel* n = first; n != nullptr; n = n->GetNextSibling()) {
        EXPECT_EQ(Call(n, QDT_FN_GET_MAKE_NUM, {}).Int(), 3);
        numbers.push_back(Call(n, QDT_FN_GET_MAKE_NO, {}).Int());
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2}));
}

// The function answers 1 on success, without a target and without a node, so the checks look at
// the matrix parent, the matrix and the status instead.
TEST_F(MomScriptFunctionsTest, CoordinateBindsFollowsOrFreezesAndAnswersOne) {
    FnTree t(FnRecords());
    // A quarter turn about z with translation (5, 6, 7). The turn makes a full copy of the matrix
    // distinguishable from a copy of the translation only.
    QmxMatrix followed = testsupport::MomIdentity();
    followed.m[0][0] = 0.0f;
    followed.m[0][1] = 1.0f;
    followed.m[1][0] = -1.0f;
    followed.m[1][1] = 0.0f;
    followed.m[3][0] = 5.0f;
    followed.m[3][1] = 6.0f;
    followed.m[3][2] = 7.0f;
    *t.q->GetWorldMatrix() = followed;

    EXPECT_EQ(Call(t.a, QDT_FN_COORDINATE, {I(4)}).Int(), 1);
    EXPECT_EQ(t.a->GetMatrixParent(), t.q) << "mode 2 by default";
    EXPECT_EQ(std::memcmp(t.a->GetWorldMatrix(), &followed, sizeof followed), 0);

    // The fourth argument, 1, limits following to the translation: b ends at (5, 6, 7) but keeps
    // its unturned axes.
    EXPECT_EQ(Call(t.b, QDT_FN_COORDINATE, {I(4), I(2), I(-1), I(1)}).Int(), 1);
    const QmxMatrix* w = t.b->GetWorldMatrix();
    EXPECT_EQ(w->m[0][0], 1.0f) << "translation only";
    EXPECT_EQ(w->m[0][1], 0.0f);
    EXPECT_EQ(w->m[3][0], 5.0f);
    EXPECT_EQ(w->m[3][2], 7.0f);

    EXPECT_EQ(Call(t.c, QDT_FN_COORDINATE, {I(-1)}).Int(), 1);
    EXPECT_NE(t.c->GetStatus() & QMX_ST_FROZEN, 0u) << "a negative id freezes the matrix";
    // An id that matches no node must leave the earlier binding alone, so the parent is compared
    // with what it was, whatever that is.
    QmxQuimbel* before = t.c->GetMatrixParent();
    EXPECT_EQ(Call(t.c, QDT_FN_COORDINATE, {I(9)}).Int(), 1) << "no target";
    EXPECT_EQ(t.c->GetMatrixParent(), before);
    EXPECT_EQ(Call(nullptr, QDT_FN_COORDINATE, {I(4)}).Int(), 1) << "without a node";
}

// Translating, turning and scaling work along the node's own axes and are repeated on the script
// matrix, which starts as identity and so ends up holding the change alone. Placing sets the world
// translation outright and leaves script matrix and mark untouched.
TEST_F(MomScriptFunctionsTest, MovesTurnsAndScalesChangeTheWorldAndTheScriptMatrix) {
    FnTree t(FnRecords());
    QmxMatrix start = testsupport::MomIdentity();
    start.m[0][0] = 2.0f;   // row 0 = (2, 0, 0)
    start.m[1][2] = 1.0f;   // row 1 = (0, 1, 1)
    start.m[3][0] = 10.0f;  // translation (10, 0, 0)
    struct Case {
        const char* what;
        uint16_t id;
        std::vector<std::string> args;
        float world[4][4];
        bool marked;
        float script[4][4];
    };
    // Translating by (1, 2, 0) adds 1 x row 0 and 2 x row 1 to the position: (10, 0, 0) + (2, 0,
    // 0) + (0, 2, 2) = (12, 2, 2). The 90 degree turn makes row 1 the new row 0 and minus row 0
    // the new row 1. Arguments left out count as 0 for moves and as 1 for scaling, so row 2 keeps
    // its length.
    const Case cases[] = {
        {"translate along the axes", QDT_FN_TRANSLATE, {F(1), F(2)},
         {{2, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {12, 2, 2, 1}}, true,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 0, 1}}},
        {"place", QDT_FN_SET_TRANSLATE, {F(3)},
         {{2, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}}, false,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {"scale by rows", QDT_FN_SCALE, {F(2), F(3)},
         {{4, 0, 0, 0}, {0, 3, 3, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}, true,
         {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {"turn 90 degrees about z", QDT_FN_ROTATE, {F(0), F(0), F(90)},
         {{0, 1, 1, 0}, {-2, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}, true,
         {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        *t.a->GetWorldMatrix() = start;
        QmxMatrix script = testsupport::MomIdentity();
        t.a->SetScriptMatrix(&script);
        // Cleared for each case, since a mark left by the case before would hide that placing sets
        // none.
        t.a->SetStatus(t.a->GetStatus() & ~QMX_ST_SCRIPT_MATRIX_WRITTEN);
        EXPECT_EQ(Call(t.a, c.id, c.args).Int(), 0);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(t.a->GetWorldMatrix()->m[r][k], c.world[r][k], 1e-4f) << c.what << " world " << r << k;
                EXPECT_NEAR(script.m[r][k], c.script[r][k], 1e-4f) << c.what << " script " << r << k;
            }
        EXPECT_EQ((t.a->GetStatus() & QMX_ST_SCRIPT_MATRIX_WRITTEN) != 0, c.marked) << c.what;
        // script is a local of the loop body, so the node must let go of it before the body ends.
        t.a->SetScriptMatrix(nullptr);
    }
    *t.a->GetWorldMatrix() = start;
    t.a->SetStatus(t.a->GetStatus() & ~QMX_ST_SCRIPT_MATRIX_WRITTEN);
    // One unit along row 0, which has length 2, takes x from 10 to 12.
    Call(t.a, QDT_FN_TRANSLATE, {F(1)});
    EXPECT_EQ(t.a->GetWorldMatrix()->m[3][0], 12.0f) << "without a script matrix the world still moves";
    EXPECT_EQ(t.a->GetStatus() & QMX_ST_SCRIPT_MATRIX_WRITTEN, 0u);

    *t.a->GetWorldMatrix() = start;
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TRANSLATE_X, {}).Float(), 10.0f);
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TRANSLATE_X, {}).type, QM_VARIANT_FLOAT);
    t.a->GetWorldMatrix()->m[3][1] = -4.0f;
    t.a->GetWorldMatrix()->m[3][2] = 8.0f;
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TRANSLATE_Y, {}).Float(), -4.0f);
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TRANSLATE_Z, {}).Float(), 8.0f);
    // Declared after the tree, so it is destroyed first, while its parent root still exists.
    EssenceNode bare(&t.root);
    EXPECT_EQ(Call(&bare, QDT_FN_GET_TRANSLATE_X, {}).Float(), 0.0f) << "a node without world matrix";
    EXPECT_EQ(Call(&bare, QDT_FN_TRANSLATE, {F(1)}).Int(), 0);

    // Distances between world translations; -1 without target.
    *t.q->GetWorldMatrix() = testsupport::MomIdentity();
    t.q->GetWorldMatrix()->m[3][0] = 13.0f;
    t.q->GetWorldMatrix()->m[3][1] = 4.0f;
    t.q->GetWorldMatrix()->m[3][2] = 8.0f;
    // From (10, -4, 8) to (13, 4, 8): 3 x 3 + 8 x 8 = 73. The node without matrix counts as
    // standing at the origin: 169 + 16 + 64 = 249.
    EXPECT_FLOAT_EQ(Call(t.a, QDT_FN_DISTANCE_2_QDT, {I(2), I(4)}).Float(), std::sqrt(73.0f));
    EXPECT_FLOAT_EQ(Call(&bare, QDT_FN_DISTANCE_2_QDT, {I(2), I(4)}).Float(), std::sqrt(249.0f)) << "at the origin";
    // A real distance is not negative, so -1 cannot be mistaken for one.
    EXPECT_EQ(Call(t.a, QDT_FN_DISTANCE_2_QDT, {I(2), I(99)}).Float(), -1.0f);
}

// QdtSetPosition takes target mode, data id and then x, y, z, and writes them to the target's
// offset matrix, which stays null on nodes that were not positioned.
TEST_F(MomScriptFunctionsTest, PositionTimeRateAndNativeIds) {
    FnTree t(FnRecords());
    Call(t.b, QDT_FN_SET_POSITION, {I(3), I(0), F(1), F(2), F(3)});
    ASSERT_NE(t.b->GetOffsetMatrix(), nullptr);
    EXPECT_EQ(t.b->GetOffsetMatrix()->m[3][1], 2.0f);
    // Mode 0 with data id 2 fits both a and c. The native id 7 passed here is compared with the
    // node index and picks c, although a comes first.
    Call(t.p, QDT_FN_SET_POSITION, {I(0), I(2), F(4), F(5), F(6)}, 7);
    ASSERT_NE(t.c->GetOffsetMatrix(), nullptr) << "the child of index 7";
    EXPECT_EQ(t.c->GetOffsetMatrix()->m[3][2], 6.0f);
    EXPECT_EQ(t.a->GetOffsetMatrix(), nullptr);

    Call(t.a, QDT_FN_SET_TIME_RATE, {F(0.5f)});
    EXPECT_EQ(t.a->GetTimeScale(), 0.5f);
    Call(t.a, QDT_FN_SET_TIME_RATE, {});
    EXPECT_EQ(t.a->GetTimeScale(), 1.0f) << "rate 1 by default";

    Call(t.a, QDT_FN_SET_NATIVE_ID, {I(12)});
    EXPECT_EQ(lastNativeId, 12);
    // The script starts with native id 3, so the -1 read back is the function's default and not a
    // value left unchanged.
    Call(t.a, QDT_FN_SET_NATIVE_ID, {}, 3);
    EXPECT_EQ(lastNativeId, -1);
    Call(t.a, QDT_FN_RESET_NATIVE_ID, {}, 3);
    EXPECT_EQ(lastNativeId, -1);
    Call(nullptr, QDT_FN_SET_NATIVE_ID, {I(4)});
    EXPECT_EQ(lastNativeId, 4) << "the native id belongs to the script, not the node";
}

// Tiny data lives at the root: what a writes, b and q can read under the same key. An entry holds
// two words without a conversion between integer and float, and a key that was not written reads
// as 0 in the type that was asked for.
TEST_F(MomScriptFunctionsTest, TinyDataThroughTheRootAndParametersByTarget) {
    FnTree t(FnRecords());
    Call(t.a, QDT_FN_SET_TINY_DATA, {I(5), F(2.5f)});
    const CallResult bits = Call(t.b, QDT_FN_GET_TINY_DATA_S32, {I(5)});
    EXPECT_EQ(bits.type, QM_VARIANT_SINT);
    EXPECT_EQ(bits.raw, std::bit_cast<uint32_t>(2.5f)) << "an integer read of a float entry gives its bits";
    EXPECT_EQ(Call(t.q, QDT_FN_GET_TINY_DATA_F32, {I(5)}).Float(), 2.5f);
    Call(t.a, QDT_FN_SET_TINY_DATA, {I(6), I(7), I(8)});
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TINY_DATA_S32, {I(6)}).Int(), 7);
    // The second argument picks the word of the entry, 0 by default.
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TINY_DATA_S32, {I(6), I(1)}).Int(), 8);
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TINY_DATA_F32, {I(6), I(1)}).raw, 8u) << "the second word read as a float";
    Call(t.a, QDT_FN_SET_TINY_DATA, {I(7), F(1.0f), F(-2.0f)});
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TINY_DATA_F32, {I(7), I(1)}).Float(), -2.0f);
    EXPECT_EQ(Call(t.a, QDT_FN_GET_TINY_DATA_S32, {I(99)}).Int(), 0);
    const CallResult none = Call(t.a, QDT_FN_GET_TINY_DATA_F32, {I(99)});
    EXPECT_EQ(none.type, QM_VARIANT_FLOAT);
    EXPECT_EQ(none.Float(), 0.0f);
    int32_t stored = 0;
    EXPECT_EQ(t.root.FindTinyEntryS32(6, &stored, nullptr, nullptr), 1);
    EXPECT_EQ(stored, 7);

    g_FnCalls.clear();
    // Arguments are key, value, target mode and data id. The type of the pushed value decides
    // which call the node gets: an integer is logged as tiny, a float as tinyf, where the log
    // shows ten times the value, 25 for 2.5.
    Call(t.p, QDT_FN_SEND_PARAM_2_QDT, {I(1), I(9), I(0), I(3)});
    Call(t.p, QDT_FN_SEND_PARAM_2_QDT, {I(2), F(2.5f), I(0), I(2)});
    Call(t.a, QDT_FN_SEND_PARAM_2_QDT, {I(3), I(4)});
    EXPECT_EQ(g_FnCalls, (std::vector<std::string>{"3 tiny 1=9", "2 tinyf 2=25", "2 tiny 3=4"}));

    QmxQuimbel::StartPass(t.q, &t.root);  // behaviours are made in the start pass
    auto* behaviour = static_cast<ParamMomentum*>(t.q->FindMomentumById(44));
    ASSERT_NE(behaviour, nullptr);
    // Arguments are behaviour id, variant index, value, and then target mode and data id, by
    // default the node itself. The next call reaches the same behaviour from a by searching the
    // tree for data id 4.
    Call(t.q, QDT_FN_SEND_PARAM_2_MOM, {I(44), I(1), I(9)});
    EXPECT_EQ(behaviour->Variant(1).GetInt(), 9);
    Call(t.a, QDT_FN_SEND_PARAM_2_MOM, {I(44), I(0), F(2.5f), I(2), I(4)});
    EXPECT_EQ(behaviour->Variant(0).GetFloat(), 2.5f);
    Call(t.q, QDT_FN_SEND_PARAM_2_MOM, {I(45), I(1), I(3)});
    EXPECT_EQ(behaviour->Variant(1).GetInt(), 9) << "another behaviour id";
}

// An item beyond the texture's count is ignored and the current one stays. A motion frame outside
// 0 to the end frame is moved by one clip length, once, and the resulting frame is also the
// function's answer.
TEST_F(MomScriptFunctionsTest, TextureItemAndRectangleAndTheMotionFrameWrappedOnce) {
    FnTree t(FnRecords());
    EssenceNode node(&t.root);
    Call(&node, QDT_FN_SET_TEXTURE, {I(2)});
    EXPECT_EQ(node.texture->GetCurrentItem(), 2u);
    Call(&node, QDT_FN_SET_TEXTURE, {I(5)});
    EXPECT_EQ(node.texture->GetCurrentItem(), 2u) << "past the items";
    Call(&node, QDT_FN_SET_TEXTURE_SURFACE, {I(0)});
    EXPECT_EQ(node.texture->GetCurrentItem(), 2u);
    // The item change before may have set the mark, so it is cleared to show that the rectangle
    // sets it too.
    node.texture->ClearChanged();
    Call(&node, QDT_FN_SET_TEXTURE_UV, {F(0.25f), F(0.5f), F(0.75f), F(1.0f)});
    EXPECT_EQ(node.texture->m_Values[0], 0.25f);
    EXPECT_EQ(node.texture->m_Values[1], 0.5f);
    EXPECT_EQ(node.texture->m_Values[2], 0.75f);
    EXPECT_EQ(node.texture->m_Values[3], 1.0f);
    EXPECT_EQ(node.texture->IsChanged(), 1);

    struct Frame {
        float in, out;
    };
    // With an end frame of 100, -10 becomes 90. 250 becomes 150 and stays past the end, because
    // the length is taken off only once. 100 itself is not past the end and is kept.
    for (const Frame f : {Frame{-10.0f, 90.0f}, Frame{250.0f, 150.0f}, Frame{40.0f, 40.0f}, Frame{100.0f, 100.0f}}) {
        const CallResult r = Call(&node, QDT_FN_SET_MOTION_FRAME, {F(f.in)});
        EXPECT_EQ(r.type, QM_VARIANT_FLOAT);
        EXPECT_EQ(r.Float(), f.out) << f.in;
        EXPECT_EQ(node.motion->GetFrame(), f.out) << f.in;
    }
    EXPECT_EQ(Call(t.a, QDT_FN_SET_MOTION_FRAME, {F(5)}).Float(), 0.0f) << "no motion essence";
}

// A signal goes to the registered roots and needs no node. A root that carries the skip-events
// flag is passed over.
TEST_F(MomScriptFunctionsTest, SignalsReachTheOpenArbiterRootsWithoutANode) {
    SignalTarget open(0), closed(QMX_KERNEL_SKIP_EVENTS);
    ASSERT_NE(g_QmxScriptKernelEnv, nullptr);
    g_QmxScriptKernelEnv->Register(&open);
    g_QmxScriptKernelEnv->Register(&closed);
    EXPECT_EQ(Call(nullptr, QDT_FN_ARBITER_SEND_SIGNAL, {I(21)}).Int(), 0);
    EXPECT_EQ(open.received, std::vector<int32_t>{21});
    EXPECT_TRUE(closed.received.empty());
    // Both targets are locals, so they must leave the environment's list before the test returns.
    g_QmxScriptKernelEnv->Unregister(&open);
    g_QmxScriptKernelEnv->Unregister(&closed);
}

// Scripts may run without a node, so each function listed needs a defined answer of the right
// type: mostly 0, but -1 for the list id, -1.0 for the distance and 1 for QdtCoordinate.
// QdtSetNativeId and QdtArbiterSendSignal are not in the table because they do their work without
// a node; other tests cover that.
TEST_F(MomScriptFunctionsTest, WithoutANodeEveryFunctionAnswersItsFixedResult) {
    struct Case {
        uint16_t id;
        int32_t type;
        uint32_t raw;
    };
    const uint32_t minusOneF = std::bit_cast<uint32_t>(-1.0f);
    const Case cases[] = {
        {QDT_FN_MAKE_QUIMBEL, QM_VARIANT_SINT, 0},   {QDT_FN_ERASE_QUIMBEL, QM_VARIANT_SINT, 0},
        {QDT_FN_SET_MOM_LIST_ID, QM_VARIANT_SINT, 0}, {QDT_FN_GET_MOM_LIST_ID, QM_VARIANT_SINT, 0xFFFFFFFFu},
        {QDT_FN_GET_CHILD_NUM, QM_VARIANT_SINT, 0},   {QDT_FN_GET_MOM_LIST_NUM, QM_VARIANT_SINT, 0},
        {QDT_FN_GET_MAKE_NUM, QM_VARIANT_SINT, 0},    {QDT_FN_GET_MAKE_NO, QM_VARIANT_SINT, 0},
        {QDT_FN_COORDINATE, QM_VARIANT_SINT, 1},      {QDT_FN_SET_TIME_RATE, QM_VARIANT_SINT, 0},
        {QDT_FN_SET_TRANSLATE, QM_VARIANT_SINT, 0},   {QDT_FN_TRANSLATE, QM_VARIANT_SINT, 0},
        {QDT_FN_ROTATE, QM_VARIANT_SINT, 0},          {QDT_FN_SCALE, QM_VARIANT_SINT, 0},
        {QDT_FN_SET_POSITION, QM_VARIANT_SINT, 0},    {QDT_FN_GET_TRANSLATE_X, QM_VARIANT_FLOAT, 0},
        {QDT_FN_GET_TRANSLATE_Y, QM_VARIANT_FLOAT, 0}, {QDT_FN_GET_TRANSLATE_Z, QM_VARIANT_FLOAT, 0},
        {QDT_FN_DISTANCE_2_QDT, QM_VARIANT_FLOAT, minusOneF}, {QDT_FN_SET_TEXTURE, QM_VARIANT_SINT, 0},
        {QDT_FN_SET_TEXTURE_SURFACE, QM_VARIANT_SINT, 0}, {QDT_FN_SET_TEXTURE_UV, QM_VARIANT_SINT, 0},
        {QDT_FN_SEND_PARAM_2_QDT, QM_VARIANT_SINT, 0}, {QDT_FN_SEND_PARAM_2_MOM, QM_VARIANT_SINT, 0},
        {QDT_FN_SET_TINY_DATA, QM_VARIANT_SINT, 0},   {QDT_FN_GET_TINY_DATA_S32, QM_VARIANT_SINT, 0},
        {QDT_FN_GET_TINY_DATA_F32, QM_VARIANT_FLOAT, 0}, {QDT_FN_SET_MOTION_FRAME, QM_VARIANT_FLOAT, 0},
        {QDT_FN_RESET_NATIVE_ID, QM_VARIANT_SINT, 0},
    };
    for (const Case& c : cases) {
        // The same three integers go to every function, also to those that declare fewer arguments
        // or none.
        const CallResult r = Call(nullptr, c.id, {I(1), I(2), I(3)});
        EXPECT_EQ(r.type, c.type) << c.id;
        EXPECT_EQ(r.raw, c.raw) << c.id;
    }
}

}  // namespace
