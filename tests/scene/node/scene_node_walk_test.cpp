// The phase walk of the scene tree: hook order, deferred removal, teardown of dead subtrees and
// the lifetime of attached objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/scene/recording_scene_obj.h"

using testsupport::HooksNamed;
using testsupport::RecordingSceneObj;
using testsupport::SceneHookLog;

namespace {

KaMatrix WalkIdentity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

// A node under parent with a recording object; the node's reference stays with the parent's
// link and the object's with the node.
SceneNode* AddRecorded(SceneNode* parent, const char* name, SceneHookLog* log,
                       RecordingSceneObj** object = nullptr) {
    SceneNode* node = new SceneNode(parent, WalkIdentity());
    RecordingSceneObj* obj = new RecordingSceneObj(name, log);
    node->Attach(obj);
    obj->Release();
    node->Release();
    if (object != nullptr) *object = obj;
    return node;
}

void RunFrame(SceneNode* root) {
    root->Pre();
    root->Main();
    root->LateMain();
    root->Draw();
    root->Post();
}

// Each phase's hook name and walk.
struct PhaseCase {
    const char* hook;
    void (SceneNode::*walk)();
};
const PhaseCase kPhaseCases[] = {{"Pre", &SceneNode::Pre},
                                 {"Main", &SceneNode::Main},
                                 {"LateMain", &SceneNode::LateMain},
                                 {"Draw", &SceneNode::Draw},
                                 {"Post", &SceneNode::Post}};

class SceneWalkTest : public ::testing::Test {
protected:
    void SetUp() override { m_Root = new SceneNode(nullptr, WalkIdentity()); }
    void TearDown() override {
        if (m_Root != nullptr) m_Root->Release();
    }
    SceneNode* m_Root = nullptr;
    SceneHookLog m_Log;
};

TEST_F(SceneWalkTest, OneFrameVisitsHooksInPhaseAndChildOrder) {
    RecordingSceneObj* aObj = nullptr;
    SceneNode* a = AddRecorded(m_Root, "a", &m_Log, &aObj);
    AddRecorded(a, "a1", &m_Log);
    AddRecorded(m_Root, "b", &m_Log);
    RunFrame(m_Root);
    EXPECT_EQ(aObj->HookNodes(), std::vector<SceneNode*>(9, a)) << "every hook of a came with its node";
    const std::vector<std::string> expected = {
        "a.Pre",      "a1.Pre",      "b.Pre",                                               //
        "a.PreMain",  "a.Main",      "a1.PreMain", "a1.Main", "a1.PostMain", "a.PostMain",  //
        "b.PreMain",  "b.Main",      "b.PostMain",                                          //
        "a.LateMain", "a1.LateMain", "b.LateMain",                                          //
        "a.PreDraw",  "a.Draw",      "a1.PreDraw", "a1.Draw", "a1.PostDraw", "a.PostDraw",  //
        "b.PreDraw",  "b.Draw",      "b.PostDraw",                                          //
        "a.Post",     "a1.Post",     "b.Post"};
    EXPECT_EQ(m_Log, expected);
}

TEST_F(SceneWalkTest, RemovedFromMainIsReleasedInTheSameParentPass) {
    RecordingSceneObj* a = nullptr;
    AddRecorded(m_Root, "a", &m_Log, &a);
    AddRecorded(m_Root, "b", &m_Log);
    a->RemoveOnHook("Main");
    m_Root->Main();
    const std::vector<std::string> expected = {"a.PreMain", "a.Main", "a.destroyed",
                                               "b.PreMain", "b.Main", "b.PostMain"};
    EXPECT_EQ(m_Log, expected);
    EXPECT_EQ(m_Root->GetChildCount(), 1);
}

TEST_F(SceneWalkTest, RemovedFromDrawFinishesItsDrawAndIsReleasedNextMain) {
    RecordingSceneObj* a = nullptr;
    SceneNode* aNode = AddRecorded(m_Root, "a", &m_Log, &a);
    AddRecorded(aNode, "a1", &m_Log);
    a->RemoveOnHook("Draw");
    m_Root->Draw();
    m_Root->Post();
    m_Root->Pre();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a.PreDraw", "a.Draw", "a1.PreDraw", "a1.Draw", "a1.PostDraw",
                                               "a.PostDraw"}));
    m_Log.clear();
    m_Root->Main();
    // No Main hook for the dead node or its subtree; the leaf goes first.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a1.destroyed", "a.destroyed"}));
    EXPECT_EQ(m_Root->GetChildCount(), 0);
}

TEST_F(SceneWalkTest, DeadSubtreeGetsNoHooksAndIsTornDownFromTheLeaves) {
    RecordingSceneObj* a = nullptr;
    SceneNode* aNode = AddRecorded(m_Root, "a", &m_Log, &a);
    SceneNode* a1 = AddRecorded(aNode, "a1", &m_Log);
    AddRecorded(a1, "a11", &m_Log);
    AddRecorded(aNode, "a2", &m_Log);
    a->RemoveFromScene();
    m_Root->Pre();
    m_Root->LateMain();
    m_Root->Draw();
    m_Root->Post();
    EXPECT_TRUE(m_Log.empty());
    m_Root->Main();
    EXPECT_EQ(m_Log,
              (std::vector<std::string>{"a11.destroyed", "a1.destroyed", "a2.destroyed", "a.destroyed"}));
}

TEST_F(SceneWalkTest, RemovingTwiceIsHarmlessAndDetachedRemovalDoesNothing) {
    RecordingSceneObj* a = nullptr;
    AddRecorded(m_Root, "a", &m_Log, &a);
    a->RemoveFromScene();
    a->RemoveFromScene();
    m_Root->Main();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a.destroyed"}));

    RecordingSceneObj loose("loose", nullptr);
    loose.RemoveFromScene();
    EXPECT_EQ(loose.GetNode(), nullptr);
}

TEST_F(SceneWalkTest, DisabledSubtreeIsNotDrawnWhileOtherPhasesRun) {
    SceneNode* a = AddRecorded(m_Root, "a", &m_Log);
    AddRecorded(a, "a1", &m_Log);
    a->SetEnabled(false);
    RunFrame(m_Root);
    EXPECT_TRUE(HooksNamed(m_Log, "Draw").empty());
    EXPECT_TRUE(HooksNamed(m_Log, "PreDraw").empty());
    EXPECT_EQ(HooksNamed(m_Log, "Main"), (std::vector<std::string>{"a.Main", "a1.Main"}));
    EXPECT_EQ(HooksNamed(m_Log, "LateMain"), (std::vector<std::string>{"a.LateMain", "a1.LateMain"}));
    EXPECT_EQ(HooksNamed(m_Log, "Pre"), (std::vector<std::string>{"a.Pre", "a1.Pre"}));
    EXPECT_EQ(HooksNamed(m_Log, "Post"), (std::vector<std::string>{"a.Post", "a1.Post"}));
}

TEST_F(SceneWalkTest, ObjectDiesWithItsNodeAndListenersRunOnceBeforeTheNameIsFreed) {
    static std::vector<std::string>* names;
    static SceneObj* watched;
    std::vector<std::string> seen;
    names = &seen;
    RecordingSceneObj* a = nullptr;
    AddRecorded(m_Root, "a", &m_Log, &a);
    watched = a;
    a->GetOnDestroySignal().Connect(
        K::UTILITY::Delegate0<void>(+[] { names->push_back(watched->GetObjectName()); }));
    EXPECT_EQ(a->GetRefCount(), 1);
    a->RemoveFromScene();
    m_Root->Main();
    EXPECT_EQ(seen, (std::vector<std::string>{"a"}));
}

TEST_F(SceneWalkTest, OwnerReferenceKeepsTheObjectAfterItsNodeIsGone) {
    SceneNode* node = new SceneNode(m_Root, WalkIdentity());
    node->Release();
    RecordingSceneObj* obj = new RecordingSceneObj("kept", &m_Log);
    node->Attach(obj);
    EXPECT_EQ(obj->GetNode(), node);
    obj->RemoveFromScene();
    m_Root->Main();
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(obj->GetNode(), nullptr);
    EXPECT_EQ(obj->GetRefCount(), 1);
    obj->Release();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"kept.destroyed"}));
}

TEST_F(SceneWalkTest, AttachReplacesAndDetachesThePreviousObject) {
    SceneNode* node = AddRecorded(m_Root, "first", &m_Log);
    RecordingSceneObj* second = new RecordingSceneObj("second", &m_Log);
    node->Attach(second);
    second->Release();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"first.destroyed"}));
    EXPECT_EQ(node->GetObject(), second);
    EXPECT_EQ(second->GetNode(), node);
}

// An object with only some hooks: the others are the base's empty ones, which the node stops
// calling after the first frame.
class MainAndPostObj : public SceneObj {
public:
    MainAndPostObj(const char* name, SceneHookLog* log) : SceneObj(name), m_Log(log) {}
    void Main() override { m_Log->push_back(GetObjectName() + ".Main"); }
    void Post() override { m_Log->push_back(GetObjectName() + ".Post"); }

private:
    SceneHookLog* m_Log;
};

// The node's record of its object's empty hooks holds for that object only: the overridden hooks
// run every frame, and an object attached in its place (by Attach, or after Detach) gets every hook
// it has from its first frame on.
TEST_F(SceneWalkTest, HooksLeftEmptyAreSkippedOnlyForTheObjectThatLeftThemEmpty) {
    SceneNode* node = new SceneNode(m_Root, WalkIdentity());
    node->Release();
    const std::vector<std::string> everyHook = {"full.Pre",     "full.PreMain", "full.Main",
                                                "full.PostMain", "full.LateMain", "full.PreDraw",
                                                "full.Draw",    "full.PostDraw", "full.Post"};
    const std::vector<std::string> mainAndPost = {"part.Main", "part.Post"};
    for (const bool detachFirst : {false, true}) {
        SCOPED_TRACE(detachFirst);
        m_Log.clear();
        MainAndPostObj* part = new MainAndPostObj("part", &m_Log);
        node->Attach(part);
        part->Release();
        for (int frame = 0; frame < 3; ++frame) {
            RunFrame(m_Root);
            EXPECT_EQ(m_Log, mainAndPost) << "frame " << frame;
            m_Log.clear();
        }
        if (detachFirst) node->Detach();
        RecordingSceneObj* full = new RecordingSceneObj("full", &m_Log);
        node->Attach(full);
        full->Release();
        for (int frame = 0; frame < 2; ++frame) {
            RunFrame(m_Root);
            EXPECT_EQ(m_Log, everyHook) << "frame " << frame;
            m_Log.clear();
        }
        node->Attach(part = new MainAndPostObj("part", &m_Log));
        part->Release();
        EXPECT_EQ(m_Log, std::vector<std::string>{"full.destroyed"});
        m_Log.clear();
        RunFrame(m_Root);
        EXPECT_EQ(m_Log, mainAndPost);
        node->Detach();
    }
}

// A hook that puts new siblings under the parent being walked: they are walked in the same pass,
// after the others, and the walk survives the parent's links growing under it.
TEST_F(SceneWalkTest, NodesAddedUnderTheWalkedParentFromAHookAreWalkedInTheSamePass) {
    constexpr int kAdded = 40;
    for (const PhaseCase& c : kPhaseCases) {
        SCOPED_TRACE(c.hook);
        SceneHookLog log;
        SceneNode* root = new SceneNode(nullptr, WalkIdentity());
        RecordingSceneObj* a = nullptr;
        AddRecorded(root, "a", &log, &a);
        AddRecorded(root, "b", &log);
        a->OnHook(c.hook, [root, &log] {
            for (int i = 0; i < kAdded; ++i) AddRecorded(root, ("n" + std::to_string(i)).c_str(), &log);
        });
        (root->*c.walk)();
        std::vector<std::string> expected = {std::string("a.") + c.hook, std::string("b.") + c.hook};
        for (int i = 0; i < kAdded; ++i) expected.push_back("n" + std::to_string(i) + "." + c.hook);
        EXPECT_EQ(HooksNamed(log, c.hook), expected);
        EXPECT_EQ(root->GetChildCount(), kAdded + 2);
        root->Release();
    }
}

// Siblings removed from a hook in Main, before and after the remover in link order, leave in that
// same pass; the survivors keep their order.
TEST_F(SceneWalkTest, SiblingsRemovedFromMainLeaveInTheSamePassAndTheRestKeepTheirOrder) {
    RecordingSceneObj* objects[6] = {};
    for (int i = 0; i < 6; ++i) AddRecorded(m_Root, ("c" + std::to_string(i)).c_str(), &m_Log, &objects[i]);
    bool removed = false;
    objects[2]->OnHook("Main", [&objects, &removed] {
        if (removed) return;
        removed = true;
        objects[0]->RemoveFromScene();
        objects[4]->RemoveFromScene();
        objects[5]->GetNode()->GetParent()->RemoveChild(objects[5]->GetNode());
    });
    m_Root->Main();
    EXPECT_EQ(m_Root->GetChildCount(), 4);
    EXPECT_EQ(HooksNamed(m_Log, "destroyed"), (std::vector<std::string>{"c4.destroyed", "c5.destroyed"}))
        << "c0 already ran its Main; it goes at the next pass";
    EXPECT_EQ(HooksNamed(m_Log, "Main"), (std::vector<std::string>{"c0.Main", "c1.Main", "c2.Main", "c3.Main"}));
    m_Log.clear();
    m_Root->Main();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"c0.destroyed", "c1.PreMain", "c1.Main", "c1.PostMain", "c2.PreMain",
                                               "c2.Main", "c2.PostMain", "c3.PreMain", "c3.Main", "c3.PostMain"}));
    EXPECT_EQ(m_Root->GetChildCount(), 3);
}

// Siblings with subtrees that a hook removes while the walk is a few links before them: in
// Main they and their subtrees go in that same pass; the other phases pass them by; every
// survivor and its child run in order.
TEST_F(SceneWalkTest, SubtreesRemovedJustAheadOfTheWalkAreLeftOutAndTheRestRunInOrder) {
    constexpr int kSiblings = 10;
    const std::vector<int> removed = {3, 4, 6};
    for (const PhaseCase& c : kPhaseCases) {
        SCOPED_TRACE(c.hook);
        SceneHookLog log;
        SceneNode* root = new SceneNode(nullptr, WalkIdentity());
        RecordingSceneObj* siblings[kSiblings] = {};
        for (int i = 0; i < kSiblings; ++i) {
            const std::string name = "s" + std::to_string(i);
            SceneNode* node = AddRecorded(root, name.c_str(), &log, &siblings[i]);
            AddRecorded(node, (name + "c").c_str(), &log);
        }
        siblings[2]->OnHook(c.hook, [&siblings, &removed] {
            for (int i : removed) siblings[i]->RemoveFromScene();
        });
        (root->*c.walk)();
        std::vector<std::string> expected;
        for (int i = 0; i < kSiblings; ++i) {
            if (std::find(removed.begin(), removed.end(), i) != removed.end()) continue;
            expected.push_back("s" + std::to_string(i) + "." + c.hook);
            expected.push_back("s" + std::to_string(i) + "c." + c.hook);
        }
        EXPECT_EQ(HooksNamed(log, c.hook), expected);
        const bool inMain = std::string(c.hook) == "Main";
        EXPECT_EQ(HooksNamed(log, "destroyed").size(), inMain ? 2 * removed.size() : 0u);
        EXPECT_EQ(root->GetChildCount(), kSiblings - (inMain ? static_cast<int>(removed.size()) : 0));
        root->Release();
    }
}

// A link Main drops whose release appends a child under the walked node (an effect taking a node
// under the root as its own goes): when the dropped link was the last, the walk has reached its end
// and the new child's first Main comes at the next pass; otherwise the walk goes on into it.
SceneNode* g_AppendParent = nullptr;
SceneHookLog* g_AppendLog = nullptr;
void AppendUnderParent() { AddRecorded(g_AppendParent, "n", g_AppendLog); }

TEST_F(SceneWalkTest, AChildAppendedAsADroppedLinkIsReleasedIsWalkedThisPassOnlyWhenLinksFollowIt) {
    struct Case {
        bool droppedIsLast;
        bool walkedThisPass;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.droppedIsLast);
        SceneHookLog log;
        SceneNode* root = new SceneNode(nullptr, WalkIdentity());
        SceneNode* dying = AddRecorded(root, "a", &log);
        if (!c.droppedIsLast) AddRecorded(root, "b", &log);
        g_AppendParent = root;
        g_AppendLog = &log;
        dying->GetDestroySignal().Connect(K::UTILITY::Delegate0<void>(&AppendUnderParent));
        dying->SetDead();
        root->Main();
        EXPECT_EQ(HooksNamed(log, "destroyed"), std::vector<std::string>{"a.destroyed"});
        EXPECT_EQ(HooksNamed(log, "Main").size(), (c.droppedIsLast ? 0u : 1u) + (c.walkedThisPass ? 1u : 0u));
        EXPECT_EQ(log.back() == "n.PostMain", c.walkedThisPass);
        log.clear();
        root->Main();
        EXPECT_NE(std::find(log.begin(), log.end(), "n.Main"), log.end()) << "the next pass walks it";
        root->Release();
    }
}

}  // namespace
