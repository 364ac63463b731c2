// The Pre and Post walks pass by subtrees in which no hook of their phase runs: a hook that
// appears anywhere below is run from the next walk on (or in the same walk when the walk has not
// reached it yet), and a subtree whose last hook went away is no longer entered.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/scene/recording_scene_obj.h"

using testsupport::HooksNamed;
using testsupport::RecordingSceneObj;
using testsupport::SceneHookLog;

namespace {

KaMatrix SkipIdentity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

// Counts the walks that enter it, so a test sees a subtree passed by without its hooks' help.
class EnteredNode : public SceneNode {
public:
    explicit EnteredNode(SceneNode* parent) : SceneNode(parent, SkipIdentity()) {}
    void Pre() override {
        ++pre;
        SceneNode::Pre();
    }
    void Post() override {
        ++post;
        SceneNode::Post();
    }
    void LateMain() override {
        ++late;
        SceneNode::LateMain();
    }
    int pre = 0;
    int post = 0;
    int late = 0;
};

// Pre and Post that log (and run an action, when given one) while switched on, and note
// themselves empty when they end switched off, as an object with nothing to do for a while does.
class SwitchedObj : public SceneObj {
public:
    SwitchedObj(const char* name, SceneHookLog* log) : SceneObj(name), m_Log(log) {}
    void SwitchOn(SceneObjHook hook) {
        m_On |= hook;
        NoteHookInUse(hook);
    }
    void SwitchOff(SceneObjHook hook) { m_On &= static_cast<uint16_t>(~hook); }
    void SetAction(std::function<void()> action) { m_Action = std::move(action); }

private:
    void Pre() override { Run(kSceneObjHookPre, "Pre"); }
    void Post() override { Run(kSceneObjHookPost, "Post"); }
    void Run(SceneObjHook hook, const char* name) {
        if ((m_On & hook) != 0) {
            m_Log->push_back(GetObjectName() + "." + name);
            if (m_Action) m_Action();
        }
        if ((m_On & hook) == 0) NoteEmptyHook(hook);
    }

    SceneHookLog* m_Log;
    uint16_t m_On = 0;
    std::function<void()> m_Action;
};

template <typename Obj>
Obj* AttachNew(SceneNode* node, const char* name, SceneHookLog* log) {
    Obj* obj = new Obj(name, log);
    node->Attach(obj);
    obj->Release();
    return obj;
}

// A plain node under parent; its reference stays with the parent's link.
SceneNode* PlainChild(SceneNode* parent) {
    SceneNode* node = new SceneNode(parent, SkipIdentity());
    node->Release();
    return node;
}

EnteredNode* EnteredChild(SceneNode* parent) {
    EnteredNode* node = new EnteredNode(parent);
    node->Release();
    return node;
}

struct SkipPhase {
    const char* name;
    SceneObjHook hook;
    void (SceneNode::*walk)();
    int EnteredNode::*entered;
};
void PrintTo(const SkipPhase& phase, std::ostream* out) { *out << phase.name; }
const SkipPhase kSkipPhases[] = {{"Pre", kSceneObjHookPre, &SceneNode::Pre, &EnteredNode::pre},
                                 {"Post", kSceneObjHookPost, &SceneNode::Post, &EnteredNode::post}};

class SceneSkipTest : public ::testing::TestWithParam<SkipPhase> {
protected:
    void SetUp() override { m_Root = new SceneNode(nullptr, SkipIdentity()); }
    void TearDown() override { m_Root->Release(); }
    void Walk() { (m_Root->*GetParam().walk)(); }
    int Entered(const EnteredNode* node) const { return node->*GetParam().entered; }
    std::vector<std::string> Ran() const { return HooksNamed(m_Log, GetParam().name); }
    std::string HookOf(const char* object) const { return std::string(object) + "." + GetParam().name; }

    SceneNode* m_Root = nullptr;
    SceneHookLog m_Log;
};

// A branch three nodes deep whose objects have no hook of the phase is entered once (to learn
// that) and then passed by; each way a hook can appear at its bottom has it run at the next walk,
// and the branch entered again.
TEST_P(SceneSkipTest, AHookAppearingDeepInAPassedBySubtreeRunsAtTheNextWalk) {
    enum class Appears { Attached, ChildAdded, BuiltApartThenAdded, SwitchedOn };
    for (const Appears how : {Appears::Attached, Appears::ChildAdded, Appears::BuiltApartThenAdded,
                              Appears::SwitchedOn}) {
        SCOPED_TRACE(static_cast<int>(how));
        m_Log.clear();
        EnteredNode* top = EnteredChild(m_Root);
        AttachNew<SwitchedObj>(top, "top", &m_Log);
        SceneNode* mid = PlainChild(top);
        AttachNew<SwitchedObj>(mid, "mid", &m_Log);
        SceneNode* bottom = PlainChild(mid);
        SwitchedObj* bottomObj = AttachNew<SwitchedObj>(bottom, "bottom", &m_Log);
        Walk();
        Walk();
        ASSERT_EQ(Entered(top), 1) << "passed by once its hooks were all noted empty";
        switch (how) {
            case Appears::Attached:
                AttachNew<RecordingSceneObj>(bottom, "new", &m_Log);
                break;
            case Appears::ChildAdded:
                AttachNew<RecordingSceneObj>(PlainChild(bottom), "new", &m_Log);
                break;
            case Appears::BuiltApartThenAdded: {
                SceneNode* apart = new SceneNode(nullptr, SkipIdentity());
                AttachNew<RecordingSceneObj>(PlainChild(apart), "new", &m_Log);
                bottom->AddChild(apart);
                apart->Release();
                break;
            }
            case Appears::SwitchedOn:
                bottomObj->SwitchOn(GetParam().hook);
                break;
        }
        Walk();
        const char* runner = how == Appears::SwitchedOn ? "bottom" : "new";
        EXPECT_EQ(Ran(), std::vector<std::string>{HookOf(runner)});
        EXPECT_EQ(Entered(top), 2);
        top->SetDead();
        m_Root->Main();
    }
}

// Each way the last hook of a subtree goes away: from the walk after, the subtree is passed by
// while a sibling's hook still runs.
TEST_P(SceneSkipTest, ASubtreeWhoseLastHookWentAwayIsPassedBy) {
    enum class Goes { NotedEmpty, Detached, ChildRemoved, ChildDied };
    for (const Goes how : {Goes::NotedEmpty, Goes::Detached, Goes::ChildRemoved, Goes::ChildDied}) {
        SCOPED_TRACE(static_cast<int>(how));
        m_Log.clear();
        EnteredNode* branch = EnteredChild(m_Root);
        SceneNode* leaf = PlainChild(branch);
        SwitchedObj* leafObj = AttachNew<SwitchedObj>(leaf, "leaf", &m_Log);
        leafObj->SwitchOn(GetParam().hook);
        SceneNode* sibling = PlainChild(m_Root);
        AttachNew<RecordingSceneObj>(sibling, "sibling", &m_Log);
        Walk();
        EXPECT_EQ(Ran(), (std::vector<std::string>{HookOf("leaf"), HookOf("sibling")}));
        switch (how) {
            case Goes::NotedEmpty:
                leafObj->SwitchOff(GetParam().hook);
                break;
            case Goes::Detached:
                leaf->Detach();
                break;
            case Goes::ChildRemoved:
                branch->RemoveChild(leaf);
                break;
            case Goes::ChildDied:
                leaf->SetDead();
                break;
        }
        m_Root->Main();
        m_Log.clear();
        const int enteredBefore = Entered(branch);
        for (int walk = 0; walk < 3; ++walk) Walk();
        EXPECT_EQ(Ran(), std::vector<std::string>(3, HookOf("sibling")));
        EXPECT_LE(Entered(branch), enteredBefore + 1) << "at most the walk that finds the hook gone";
        const int settled = Entered(branch);
        Walk();
        EXPECT_EQ(Entered(branch), settled);
        branch->SetDead();
        sibling->SetDead();
        m_Root->Main();
    }
}

// A hook that, during the walk, gives a hook to a passed-by subtree before it in link order (the
// walk already went by: it runs at the next walk) and to one after it (it runs in this walk),
// removes a sibling subtree holding the phase's only other hook in their group (not walked, then
// passed by) and notes itself empty: the group is still entered at the next walk.
TEST_P(SceneSkipTest, HooksAddedAndRemovedDuringTheWalkAreSeenInLinkOrder) {
    SceneNode* group = PlainChild(m_Root);
    SwitchedObj* beforeObj = AttachNew<SwitchedObj>(PlainChild(PlainChild(group)), "before", &m_Log);
    SwitchedObj* actor = AttachNew<SwitchedObj>(PlainChild(group), "actor", &m_Log);
    EnteredNode* doomed = EnteredChild(group);
    AttachNew<RecordingSceneObj>(PlainChild(doomed), "doomed", &m_Log);
    SwitchedObj* afterObj = AttachNew<SwitchedObj>(PlainChild(PlainChild(m_Root)), "after", &m_Log);
    const SceneObjHook hook = GetParam().hook;
    actor->SwitchOn(hook);
    Walk();
    EXPECT_EQ(Ran(), (std::vector<std::string>{HookOf("actor"), HookOf("doomed")}));
    m_Log.clear();
    actor->SetAction([&] {
        beforeObj->SwitchOn(hook);
        afterObj->SwitchOn(hook);
        doomed->SetDead();
        actor->SwitchOff(hook);
    });
    Walk();
    EXPECT_EQ(Ran(), (std::vector<std::string>{HookOf("actor"), HookOf("after")}));
    m_Log.clear();
    const int doomedEntered = Entered(doomed);
    Walk();
    EXPECT_EQ(Ran(), (std::vector<std::string>{HookOf("before"), HookOf("after")}));
    EXPECT_EQ(Entered(doomed), doomedEntered);
}

KaMatrix SkipMove(float x) {
    KaMatrix m = SkipIdentity();
    m.m[12] = x;
    return m;
}

// LateMain enters only where something changed since the Main walk passed (a node moved, its
// parent's world with it, a node added, a LateMain hook appeared) and brings those world
// matrices up to date as a full walk would; a subtree left alone is passed by, before and after.
TEST(SceneLateMainSkip, EntersWhatChangedSinceMainAndPassesByTheRest) {
    SceneNode* root = new SceneNode(nullptr, SkipIdentity());
    EnteredNode* top = EnteredChild(root);
    EnteredNode* mid = EnteredChild(top);
    EnteredNode* bottom = EnteredChild(mid);
    EnteredNode* other = EnteredChild(root);
    SceneHookLog log;
    struct Case {
        const char* name;
        std::function<void()> change;
        float bottomX;  // bottom's world x after LateMain
        int topLate, midLate, bottomLate;  // entries of this LateMain
    };
    const Case cases[] = {
        {"nothing", [] {}, 0.0f, 0, 0, 0},
        {"bottom moved", [&] { bottom->SetPosition(KaVector{3.0f, 0.0f, 0.0f, 1.0f}); }, 3.0f, 1, 1, 1},
        {"mid's matrix set", [&] { mid->SetLocalMatrix(SkipMove(5.0f)); }, 8.0f, 1, 1, 1},
        {"mid's world formed early", [&] {
             mid->SetLocalMatrix(SkipMove(1.0f));
             mid->UpdateWorldMatrix();
         }, 4.0f, 1, 1, 1},
        {"a child added below mid", [&] { PlainChild(mid); }, 4.0f, 1, 1, 0},
        {"a LateMain hook attached at bottom", [&] { AttachNew<RecordingSceneObj>(bottom, "hooked", &log); }, 4.0f, 1,
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->Main();
        const int before[3] = {top->late, mid->late, bottom->late};
        const int otherBefore = other->late;
        c.change();
        root->LateMain();
        EXPECT_EQ(top->late - before[0], c.topLate);
        EXPECT_EQ(mid->late - before[1], c.midLate);
        EXPECT_EQ(bottom->late - before[2], c.bottomLate);
        EXPECT_EQ(other->late, otherBefore);
        EXPECT_FLOAT_EQ(bottom->GetWorldMatrix().m[12], c.bottomX);
    }
    // The hook keeps its path entered; the rest is passed by again.
    log.clear();
    root->Main();
    root->LateMain();
    EXPECT_EQ(HooksNamed(log, "LateMain"), std::vector<std::string>{"hooked.LateMain"});
    EXPECT_EQ(other->late, 0);
    root->Release();
}

INSTANTIATE_TEST_SUITE_P(Phases, SceneSkipTest, ::testing::ValuesIn(kSkipPhases),
                         [](const ::testing::TestParamInfo<SkipPhase>& info) { return std::string(info.param.name); });

}  // namespace
