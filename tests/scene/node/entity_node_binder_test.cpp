// Nodes hung on a bone of an entity's model: the bone's pose matrix, then the entity node's world
// matrix, with change detection word by word.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "scene/entity/entity_obj.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "xw/math/xw_matrix.h"
#include "support/scenegfx/layer_fixture.h"
#include "datakit/xw_container_writer.h"

namespace {

// Checks how a binder forms its world matrix from three parts: its own local matrix, the pose of
// one bone, and the world matrix of the entity's node. The fixture builds a root, a node below it
// and an entity on that node, and Bind adds a binder with a counter on its change signal. The
// tests then move the bone or a node and update either the binder alone or the tree through Main
// and LateMain. Most pointers kept by the fixture and the tests are plain ones into a tree that
// owns its nodes, so they hold until the root is released.
KaMatrix BinderTestIdentity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

KaMatrix BinderTestMove(float x, float y, float z) {
    KaMatrix m = BinderTestIdentity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Compares bits, not values: 0.0 and -0.0 count as different here. This is stricter than a float
// comparison and suits change detection that works word by word.
bool SameWords(const KaMatrix& a, const KaMatrix& b) {
    return std::memcmp(&a, &b, sizeof(KaMatrix)) == 0;
}

class CountingListener {
public:
    void Fire() { ++count; }
    // The count runs on until a test sets it back to 0, so each step must reset it before the
    // update it measures.
    int32_t count = 0;
};

// An entity showing the cube model (node 2 rests at x -2) on a node at (10, 0, 0) under a root.
class EntityNodeBinderTest : public testsupport::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        m_Env = new KaEnv(8);
        KaSetCurrentEnv(m_Env);
        // The image is a fixture member so that its bytes outlive the model built over them.
        m_Image = std::make_unique<testsupport::XwImage>(testsupport::MakeCubeModel(0x3));
        m_Model = new KaModel(m_Image->data(), size_t(m_Image->size()), 0);
        m_Root = new SceneNode(nullptr, BinderTestIdentity());
        m_EntityNode = new SceneNode(m_Root, BinderTestMove(10.0f, 0.0f, 0.0f));
        // The root holds the node from here on, so the creator's reference can go and the plain
        // pointer stays good until TearDown releases the root. The entity is handed to its node in
        // the same way below.
        m_EntityNode->Release();
        m_Entity = new EntityObj(new KaObject3D(m_Model), 1, "bearer");
        m_EntityNode->Attach(m_Entity);
        m_Entity->Release();
    }
    void TearDown() override {
        // Releasing the root takes down the nodes, the entity and the binders hanging in the tree,
        // before the model and the environment they use.
        m_Root->Release();
        m_Model->Release();
        delete m_Env;
        LayerTest::TearDown();
    }
    EntityNodeBinder* Bind(int32_t nodeIndex, const KaMatrix& local) {
        auto* binder = new EntityNodeBinder(m_Entity, nodeIndex, local);
        // The constructor has already hung the binder under the entity's node, which keeps it
        // alive after this release. A test that takes the binder out of the tree must grab it
        // first.
        binder->Release();
        binder->GetTransformChangedSignal().Connect(
            K::UTILITY::Delegate0<void>(&m_Changes, &CountingListener::Fire));
        return binder;
    }

    std::unique_ptr<testsupport::XwImage> m_Image;
    KaEnv* m_Env = nullptr;
    KaModel* m_Model = nullptr;
    SceneNode* m_Root = nullptr;
    SceneNode* m_EntityNode = nullptr;
    EntityObj* m_Entity = nullptr;
    CountingListener m_Changes;
};

TEST_F(EntityNodeBinderTest, FollowsTheBoneThenTheEntityNode) {
    EntityNodeBinder* binder = Bind(2, BinderTestMove(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(binder->GetParent(), m_EntityNode);
    const KaMatrix& world = binder->GetWorldMatrix();
    // The entity node's 10 and the bone's -2 make 8. No update was run: this constructor form has
    // the product ready at once.
    EXPECT_FLOAT_EQ(world.m[12], 10.0f - 2.0f);
    EXPECT_FLOAT_EQ(world.m[13], 1.0f);
    KaMatrix parent;
    binder->GetParentWorldMatrix(&parent);
    // The parent matrix stops short of the binder's own local matrix and holds just the bone and
    // the entity node.
    EXPECT_FLOAT_EQ(parent.m[12], 8.0f);

    // A child of the binder sits where the bone is.
    SceneNode* hung = new SceneNode(binder, BinderTestIdentity());
    hung->Release();
    m_Root->Main();
    EXPECT_FLOAT_EQ(hung->GetWorldMatrix().m[12], 8.0f);
    EXPECT_FLOAT_EQ(hung->GetWorldMatrix().m[13], 1.0f);

    m_EntityNode->SetPosition(KaVector{0.0f, 0.0f, 4.0f, 1.0f});
    m_Root->Main();
    // SetPosition replaces the old x of 10 by 0, so the bone's -2 is left, and z becomes 4. One
    // Main carries this through the binder to its child.
    EXPECT_FLOAT_EQ(hung->GetWorldMatrix().m[12], -2.0f);
    EXPECT_FLOAT_EQ(hung->GetWorldMatrix().m[14], 4.0f);
}

TEST_F(EntityNodeBinderTest, OnlyAChangedWordOfTheParentMatrixDirtiesTheSubtree) {
    KaMatrix outside;
    m_Entity->GetNodeMatrix(&outside, 99, 1);
    ASSERT_TRUE(SameWords(outside, BinderTestIdentity())) << "out of range reads identity";

    // Bone 99 does not exist and reads as identity, so the binder starts at the entity node's own
    // place, x = 10.
    EntityNodeBinder* binder = Bind(99, BinderTestIdentity());
    struct Step {
        int32_t nodeIndex;
        int32_t changes;
    };
    // The steps build on each other: x goes 10, 8, 8, 10, and the signal fires on the two updates
    // where it differs from the step before.
    const Step steps[] = {
        {99, 0},  // same bone: nothing recomputed
        {2, 1},   // the bone moved
        {2, 0},   // and stayed
        {99, 1},  // back to identity
    };
    for (const Step& step : steps) {
        binder->SetNodeIndex(step.nodeIndex);
        // Reset after SetNodeIndex, so the count covers the update alone.
        m_Changes.count = 0;
        binder->UpdateWorldMatrix();
        EXPECT_EQ(m_Changes.count, step.changes) << "node " << step.nodeIndex;
    }
}

// The binder keeps its product between updates; each way the bone or the entity node's world can
// change afterwards must reach the next update, which then matches the product formed afresh.
TEST_F(EntityNodeBinderTest, EveryWriterOfTheBoneOrTheParentReachesTheNextUpdate) {
    constexpr int32_t kBone = 2;
    EntityNodeBinder* binder = Bind(kBone, BinderTestIdentity());
    m_Root->Main();  // the entity's Main gives its model a pose result
    ASSERT_NE(m_Entity->GetObject3D()->GetNodeMatrixGeneration(), 0u);
    // Forms the expected matrix without the binder, from the entity's bone and the node's world
    // matrix. The results are compared bit by bit, so the factors must keep this order.
    const auto fresh = [&] {
        KaMatrix bone;
        m_Entity->GetNodeMatrix(&bone, kBone, 1);
        KaMatrix product;
        xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&product),
                         reinterpret_cast<const XwMatrix*>(&m_EntityNode->GetWorldMatrix()),
                         reinterpret_cast<const XwMatrix*>(&bone));
        return product;
    };
    const auto moveBone = [&](KaObject3D* object, float x, float y, float z) {
        std::vector<KaMatrix> matrices(size_t(object->GetNodeCount()));
        // SetNodeMatrices takes the full set, so the current matrices are read first and just the
        // one for kBone is replaced.
        for (size_t i = 0; i < matrices.size(); ++i) object->GetNodeMatrix(&matrices[i], int32_t(i));
        matrices[kBone] = BinderTestMove(x, y, z);
        object->SetNodeMatrices(matrices.data(), int32_t(matrices.size()));
    };
    struct Writer {
        const char* name;
        std::function<void()> write;
    };
    // The order matters, as each writer starts from what the last one left. The final entry
    // fetches the object when it runs, so it acts on the one that the entry before it installed.
    const Writer writers[] = {
        {"new node matrices", [&] { moveBone(m_Entity->GetObject3D(), 0.0f, 5.0f, 0.0f); }},
        {"a pose formed when the object is queued",
         [&] {
             KaObject3D* object = m_Entity->GetObject3D();
             *object->GetNodeOverrideMatrix(kBone, 1, 1) = BinderTestMove(0.0f, 0.0f, 7.0f);
             object->Draw();
         }},
        {"the entity node moved on its own",
         [&] {
             m_EntityNode->SetPosition(KaVector{3.0f, 0.0f, 0.0f, 1.0f});
             m_EntityNode->UpdateWorldMatrix();
         }},
        {"another object on the entity, without a pose result",
         [&] { m_Entity->SetModel(new KaObject3D(m_Model), 1); }},
        {"that object's first node matrices", [&] { moveBone(m_Entity->GetObject3D(), 1.0f, 1.0f, 1.0f); }},
    };
    for (const Writer& writer : writers) {
        binder->UpdateWorldMatrix();
        // The second update finds nothing new, so the write below meets a settled binder that has
        // to notice the change by itself.
        binder->UpdateWorldMatrix();
        const KaMatrix before = fresh();
        writer.write();
        // Without this check a write that left the product as it was would let a stale matrix
        // pass.
        ASSERT_FALSE(SameWords(before, fresh())) << writer.name << " changes nothing to see";
        binder->UpdateWorldMatrix();
        KaMatrix kept;
        binder->GetParentWorldMatrix(&kept);
        EXPECT_TRUE(SameWords(kept, fresh())) << writer.name;
    }
}

// The LateMain walk passes by subtrees with nothing to do: a binder still follows a bone that
// moved after the Main walk passed it, told by its entity, and one hung under another node than
// its entity's looks every time.
TEST_F(EntityNodeBinderTest, LateMainFollowsABoneMovedAfterTheMainWalk) {
    constexpr int32_t kBone = 2;
    EntityNodeBinder* binder = Bind(kBone, BinderTestIdentity());
    SceneNode* elsewhere = new SceneNode(m_Root, BinderTestMove(0.0f, 0.0f, 3.0f));
    elsewhere->Release();
    auto* apart = new EntityNodeBinder(m_Entity, kBone, BinderTestIdentity());
    // The constructor hung this binder under the entity's node. The reference from new is kept
    // until AddChild has taken over, since RemoveChild gives up the tree's.
    m_EntityNode->RemoveChild(apart);
    elsewhere->AddChild(apart);
    apart->Release();
    m_Root->Main();
    m_Root->LateMain();
    for (const float x : {4.0f, -6.0f}) {
        m_Root->Main();
        const KaMatrix moved = BinderTestMove(x, 0.0f, 0.0f);
        // The bone is set after Main has walked the tree, so LateMain is the one pass left to pick
        // it up.
        m_Entity->SetNodeMatrix(kBone, &moved, 1);
        m_Entity->UpdateNodeMatrices();
        m_Root->LateMain();
        // For x = 4 the binder lands at 10 + 4 = 14. The other one stands under a node at (0, 0,
        // 3) and gets x = 4 and z = 3, without the entity node's 10.
        EXPECT_FLOAT_EQ(binder->GetWorldMatrix().m[12], 10.0f + x);
        EXPECT_FLOAT_EQ(apart->GetWorldMatrix().m[12], x);
        EXPECT_FLOAT_EQ(apart->GetWorldMatrix().m[14], 3.0f);
    }
}

TEST_F(EntityNodeBinderTest, WithoutEntityOrParentThePreviousMatrixStays) {
    EntityNodeBinder* binder = Bind(2, BinderTestIdentity());
    KaMatrix before;
    binder->GetParentWorldMatrix(&before);

    binder->SetEntity(nullptr);
    m_EntityNode->SetPosition(KaVector{50.0f, 0.0f, 0.0f, 1.0f});
    m_Root->Main();
    KaMatrix after;
    binder->GetParentWorldMatrix(&after);
    EXPECT_TRUE(SameWords(before, after)) << "no entity";
    // The parent went to x = 50, yet the binder stays at 10 - 2 = 8, because it has no entity to
    // take a bone from.
    EXPECT_FLOAT_EQ(binder->GetWorldMatrix().m[12], 8.0f);

    binder->SetEntity(m_Entity);
    // The tree holds the sole reference, so without this one RemoveChild would destroy the binder.
    binder->Grab();
    m_EntityNode->RemoveChild(binder);
    m_Root->Main();
    m_EntityNode->SetPosition(KaVector{-50.0f, 0.0f, 0.0f, 1.0f});
    // The root's walk no longer reaches the detached binder, so it is updated by hand.
    binder->UpdateWorldMatrix();
    binder->GetParentWorldMatrix(&after);
    EXPECT_TRUE(SameWords(before, after)) << "no parent";
    binder->Release();
}

TEST_F(EntityNodeBinderTest, PositionFormStartsFromIdentityUntilItsFirstUpdate) {
    auto* binder = new EntityNodeBinder(m_Entity, 2, KaVector{0.0f, 0.0f, 1.0f, 1.0f}, SceneNodeRotation{});
    KaMatrix parent;
    binder->GetParentWorldMatrix(&parent);
    // Unlike the matrix form, this constructor leaves the parent matrix at identity. The first
    // update brings in 10 - 2 = 8, and z = 1 comes from the position passed in.
    EXPECT_TRUE(SameWords(parent, BinderTestIdentity()));
    binder->UpdateWorldMatrix();
    EXPECT_FLOAT_EQ(binder->GetWorldMatrix().m[12], 8.0f);
    EXPECT_FLOAT_EQ(binder->GetWorldMatrix().m[14], 1.0f);
    binder->Release();
}

}  // namespace
