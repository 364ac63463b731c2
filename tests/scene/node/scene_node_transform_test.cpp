// Local transforms kept as a matrix or as position and rotation, lazy world matrices with their
// change signal, moving nodes between parents, and the name search.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/scene/recording_scene_obj.h"

using testsupport::RecordingSceneObj;
using testsupport::SceneHookLog;

namespace {

// These tests drive SceneNode directly and compare matrices built by a reference helper with those
// the node returns. The first group uses parentless nodes to check that switching between matrix
// form and position and rotation form loses nothing but angle rounding. The fixture group builds
// small trees under one root, runs Main over them, and reads world matrices, change signal counts,
// links and reference counts. Expected x, y and z moves are read from matrix words 12, 13 and 14.
// Nodes made through the fixture are owned by their parent's link, so releasing the root in
// TearDown lets go of the tree.
KaMatrix TransformIdentity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

// Rotation as the node builds it (Z, then X, then Y), then the move.
KaMatrix RotatedAndMoved(const SceneNodeRotation& r, float x, float y, float z) {
    KaMatrix m = TransformIdentity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    KaMatrixRotateZXYAng(&m, &m, r.x, r.y, r.z);
    return m;
}

// A tolerance of 0 demands equal words, which suits matrices formed by the same steps. A looser
// one is needed where angles were read back out of a matrix.
void ExpectMatrixNear(const KaMatrix& got, const KaMatrix& want, float tol, const std::string& label) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], tol) << label << " word " << i;
}

// Distance of two 16-bit angles on the circle.
int32_t AngleDistance(int32_t a, int32_t b) {
    // The mask folds a negative difference back onto the circle, and the next line takes the
    // shorter way round. For 0x0001 and 0xFFFF the masked difference is 2; with the arguments
    // swapped it is 0xFFFE, which is over half a turn and so also becomes 2.
    const int32_t d = (a - b) & 0xFFFF;
    return d > 0x8000 ? 0x10000 - d : d;
}

// Counts the transform-changed signals of the nodes it watches.
class ChangeCounter {
public:
    void Watch(SceneNode* node) {
        m_Nodes[node] = 0;
        // Plain-function listeners cannot tell nodes apart, so each watched node gets its own
        // member thunk object.
        m_Thunks.emplace(node, Thunk{this, node});
        // The delegate is given the address of the thunk inside the map. Map entries do not move
        // when others are inserted, so watching more nodes leaves earlier thunks where they were;
        // a vector could relocate them.
        Thunk& thunk = m_Thunks.at(node);
        node->GetTransformChangedSignal().Connect(K::UTILITY::Delegate0<void>(&thunk, &Thunk::Fire));
    }
    // Asking for a node that was not watched throws from at() instead of passing as a count of
    // zero.
    int32_t Count(SceneNode* node) const { return m_Nodes.at(node); }
    void Reset() {
        // Only the counts are cleared. The entries and their connections stay, so one set of
        // watched nodes serves several steps of a test.
        for (auto& entry : m_Nodes) entry.second = 0;
    }

private:
    struct Thunk {
        ChangeCounter* owner;
        SceneNode* node;
        void Fire() { ++owner->m_Nodes[node]; }
    };
    std::map<SceneNode*, int32_t> m_Nodes;
    std::map<SceneNode*, Thunk> m_Thunks;
};

class SceneTransformTest : public ::testing::Test {
protected:
    void SetUp() override { m_Root = new SceneNode(nullptr, TransformIdentity()); }
    void TearDown() override { m_Root->Release(); }
    // A node under parent whose only reference is the parent's link.
    SceneNode* Child(SceneNode* parent, const KaMatrix& local) {
        // The constructor links the node under its parent, and that link holds its own reference.
        // Giving up the creation reference leaves the count at 1, so the returned pointer is good
        // only while some link holds the node.
        SceneNode* node = new SceneNode(parent, local);
        node->Release();
        return node;
    }
    // Outlives the tree, whose objects log their destruction.
    SceneHookLog m_Log;
    SceneNode* m_Root = nullptr;
};

TEST(SceneNodeLocal, PositionSetAfterAMatrixKeepsTheMatrixRotation) {
    const SceneNodeRotation rotation{0x1000, 0x2400, 0x0800};
    SceneNode node(nullptr, RotatedAndMoved(rotation, 1.0f, 2.0f, 3.0f));
    node.SetPosition(KaVector{7.0f, 8.0f, 9.0f, 1.0f});
    // The angles went through whole units, so the rebuilt rotation is close, not exact.
    ExpectMatrixNear(node.GetLocalMatrix(), RotatedAndMoved(rotation, 7.0f, 8.0f, 9.0f), 5e-4f,
                     "position set");
    // The move never passes through angle units, so these words must match exactly even though the
    // rotation part is only close.
    EXPECT_EQ(node.GetLocalMatrix().m[12], 7.0f);
    EXPECT_EQ(node.GetLocalMatrix().m[14], 9.0f);
}

TEST(SceneNodeLocal, RotationSetAfterAMatrixKeepsTheMatrixPosition) {
    SceneNode node(nullptr, RotatedAndMoved(SceneNodeRotation{0x300, 0, 0}, -4.5f, 6.25f, 100.0f));
    const SceneNodeRotation rotation{0, 0x4000, 0};
    node.SetRotation(rotation);
    // Here the rotation is given as whole units and not extracted from a matrix, so the tolerance
    // can be far tighter than in the position test.
    ExpectMatrixNear(node.GetLocalMatrix(), RotatedAndMoved(rotation, -4.5f, 6.25f, 100.0f), 1e-6f,
                     "rotation set");
    const KaVector& p = node.GetPosition();
    EXPECT_EQ(p.x, -4.5f);
    EXPECT_EQ(p.z, 100.0f);
    EXPECT_EQ(p.w, 1.0f);
}

TEST(SceneNodeLocal, RotationReadFromAMatrixRoundTrips) {
    // X stays within a quarter turn of zero in each case (0xF000 is -0x1000). X is the middle turn
    // of the Z, X, Y order, and past a quarter turn a different triple describes the same matrix,
    // so comparing angle by angle would fail there.
    const SceneNodeRotation cases[] = {
        {0, 0, 0},
        {0x1000, 0, 0},
        {0, 0x2000, 0},
        {0, 0, 0x3000},
        {0x0C00, 0x5000, 0x9000},
        {0xF000, 0x8800, 0x0100},
        {0x3000, 0xC000, 0xE000},
    };
    for (const SceneNodeRotation& r : cases) {
        SceneNode node(nullptr, RotatedAndMoved(r, 0.0f, 0.0f, 0.0f));
        const SceneNodeRotation& got = node.GetRotation();
        const std::string label = std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.z);
        EXPECT_LE(AngleDistance(got.x, r.x), 2) << label;
        EXPECT_LE(AngleDistance(got.y, r.y), 2) << label;
        EXPECT_LE(AngleDistance(got.z, r.z), 2) << label;
    }
}

TEST(SceneNodeLocal, PositionAndRotationConstructorBuildsTheMatrixOnDemand) {
    const SceneNodeRotation rotation{0x0400, 0x1800, 0};
    SceneNode node(nullptr, KaVector{1.0f, -2.0f, 3.0f, 1.0f}, rotation);
    ExpectMatrixNear(node.GetLocalMatrix(), RotatedAndMoved(rotation, 1.0f, -2.0f, 3.0f), 0.0f, "built");
    ExpectMatrixNear(node.GetWorldMatrix(), node.GetLocalMatrix(), 0.0f, "root world");
}

TEST_F(SceneTransformTest, WorldMatricesAreRecomputedOnlyBelowAChange) {
    SceneNode* a = Child(m_Root, RotatedAndMoved({}, 1.0f, 0.0f, 0.0f));
    SceneNode* a1 = Child(a, RotatedAndMoved({}, 0.0f, 2.0f, 0.0f));
    SceneNode* b = Child(m_Root, RotatedAndMoved({}, 0.0f, 0.0f, 5.0f));
    ChangeCounter changes;
    for (SceneNode* n : {m_Root, a, a1, b}) changes.Watch(n);

    // The first pass may signal as the new nodes' world matrices are formed, so the counts are
    // reset before the steady tree is checked.
    m_Root->Main();
    EXPECT_EQ(a1->GetWorldMatrix().m[12], 1.0f);
    EXPECT_EQ(a1->GetWorldMatrix().m[13], 2.0f);
    changes.Reset();
    m_Root->Main();
    m_Root->LateMain();
    m_Root->Draw();
    for (SceneNode* n : {m_Root, a, a1, b}) EXPECT_EQ(changes.Count(n), 0) << "steady tree";

    a->SetPosition(KaVector{10.0f, 0.0f, 0.0f, 1.0f});
    m_Root->Main();
    EXPECT_EQ(changes.Count(m_Root), 0);
    EXPECT_EQ(changes.Count(a), 1);
    EXPECT_EQ(changes.Count(a1), 1);
    EXPECT_EQ(changes.Count(b), 0);
    // The child followed in the same pass.
    EXPECT_EQ(a1->GetWorldMatrix().m[12], 10.0f);
    // Main already brought a1 up to date, so LateMain must not signal the same move a second time.
    m_Root->LateMain();
    EXPECT_EQ(changes.Count(a1), 1);
}

TEST_F(SceneTransformTest, ANodeMovedFromAnObjectHookIsRecomputedInTheSamePass) {
    SceneHookLog& log = m_Log;
    SceneNode* mover = Child(m_Root, TransformIdentity());
    SceneNode* moved = Child(m_Root, TransformIdentity());
    SceneNode* below = Child(moved, RotatedAndMoved({}, 0.0f, 1.0f, 0.0f));
    // This pass settles the world matrices, so that the next one can only show the new position if
    // the hook's change is noticed in mid-walk. The mover is linked before the moved node, so its
    // hook runs before the walk gets there.
    m_Root->Main();
    auto* obj = new RecordingSceneObj("mover", &log);
    obj->OnHook("Main", [moved] { moved->SetPosition(KaVector{0.0f, 0.0f, -3.0f, 1.0f}); });
    mover->Attach(obj);
    obj->Release();
    m_Root->Main();
    EXPECT_EQ(moved->GetWorldMatrix().m[14], -3.0f);
    EXPECT_EQ(below->GetWorldMatrix().m[13], 1.0f);
    EXPECT_EQ(below->GetWorldMatrix().m[14], -3.0f);
}

TEST_F(SceneTransformTest, RemovedChildLivesOnUnderItsNewParent) {
    SceneHookLog& log = m_Log;
    SceneNode* oldParent = Child(m_Root, TransformIdentity());
    SceneNode* newParent = Child(m_Root, RotatedAndMoved({}, 4.0f, 0.0f, 0.0f));
    SceneNode* node = Child(oldParent, TransformIdentity());
    auto* obj = new RecordingSceneObj("moving", &log);
    node->Attach(obj);
    obj->Release();

    oldParent->RemoveChild(node);
    // RemoveChild clears the parent pointer at once but leaves the old link for Main to drop. That
    // is why the node can join a new parent straight away, and why its count is then 2: one for
    // the stale link and one for the new.
    EXPECT_EQ(node->GetParent(), nullptr);
    newParent->AddChild(node);
    EXPECT_EQ(node->GetParent(), newParent);
    EXPECT_EQ(oldParent->GetChildCount(), 1) << "the removed link stays until the next Main";
    EXPECT_EQ(node->GetRefCount(), 2);

    m_Root->Main();
    EXPECT_EQ(oldParent->GetChildCount(), 0);
    EXPECT_EQ(newParent->GetChildCount(), 1);
    EXPECT_EQ(node->GetRefCount(), 1);
    EXPECT_EQ(log, (SceneHookLog{"moving.PreMain", "moving.Main", "moving.PostMain"})) << "walked once";
    EXPECT_EQ(node->GetWorldMatrix().m[12], 4.0f);

    oldParent->RemoveChild(node);  // not a child any more: nothing
    EXPECT_EQ(node->GetParent(), newParent);
}

TEST_F(SceneTransformTest, FindByObjectNameSearchesDepthFirstIncludingDeadBranches) {
    SceneHookLog& log = m_Log;
    auto named = [&log](SceneNode* node, const char* name) {
        auto* obj = new RecordingSceneObj(name, &log);
        node->Attach(obj);
        obj->Release();
    };
    SceneNode* a = Child(m_Root, TransformIdentity());
    SceneNode* a1 = Child(a, TransformIdentity());
    SceneNode* b = Child(m_Root, TransformIdentity());
    SceneNode* removed = Child(m_Root, TransformIdentity());
    named(a, "plain");
    named(a1, "SpecialItem");
    named(b, "SpecialItem");
    named(removed, "Hidden");
    m_Root->RemoveChild(removed);
    // No Main follows, so the dead branch and the removed node are still linked when the searches
    // run.
    a->SetDead();

    // Both a1 and b carry this name. The search goes down through a before it reaches b, so a1
    // wins although its parent is dead.
    EXPECT_EQ(m_Root->FindByObjectName("SpecialItem"), a1);
    EXPECT_EQ(m_Root->FindByObjectName("Hidden"), removed);
    EXPECT_EQ(m_Root->FindByObjectName("plain"), a);
    EXPECT_EQ(m_Root->FindByObjectName("Special"), nullptr);
    EXPECT_EQ(m_Root->FindByObjectName(""), nullptr) << "nodes without objects never match";
    // Root: three links (the removed one still held) + itself; a: one link + itself + a1.
    EXPECT_EQ(m_Root->CountSubtree(), 4 + 3 + 1 + 1);
}

TEST(SceneNodeLifetime, ChildrenOutlivingTheirParentLoseTheParentPointer) {
    SceneNode* parent = new SceneNode(nullptr, TransformIdentity());
    // The test keeps the creation references of these nodes, so they survive the parent's release
    // and can be examined afterwards.
    SceneNode* kept = new SceneNode(parent, TransformIdentity());
    SceneNode* moved = new SceneNode(parent, TransformIdentity());
    SceneNode* other = new SceneNode(nullptr, TransformIdentity());
    parent->RemoveChild(moved);
    other->AddChild(moved);
    parent->Release();
    EXPECT_EQ(kept->GetParent(), nullptr);
    // The old parent still had a link to this node when it went. Its teardown must leave the
    // parent pointer alone when that already names another node.
    EXPECT_EQ(moved->GetParent(), other);
    KaMatrix parentWorld;
    kept->GetParentWorldMatrix(&parentWorld);
    ExpectMatrixNear(parentWorld, TransformIdentity(), 0.0f, "orphan reads identity");
    kept->Release();
    moved->Release();
    other->Release();
}

}  // namespace
