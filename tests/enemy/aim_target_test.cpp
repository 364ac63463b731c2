/*
 * Checks the positions that aim targets report. An entity target gives the world position of one
 * node, optionally moved by a random offset per axis, and gives the origin once its entity is
 * gone; the camera target is one shared object. The entity tests attach an entity to a placed
 * scene node and compare the target with a world position worked out separately from the node's
 * pose and the scene node's matrix.
 */
#include "enemy/aim_target.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/scene/entity_fixture.h"

namespace {

class AimTargetTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        KaMatrix at;
        KaMatrixIdentity(&at);
        // Elements 12 to 14 hold the translation, so the node stands at (3, 4, 5) and a target
        // that skipped the world matrix would be off.
        at.m[12] = 3, at.m[13] = 4, at.m[14] = 5;
        m_Node = new SceneNode(nullptr, at);
        m_Entity = new EntityObj(new KaObject3D(m_Model), 1, "target");
        m_Node->Attach(m_Entity);
        // Attach keeps its own reference, so after this the node alone keeps the entity alive,
        // which the destruction test needs.
        m_Entity->Release();
        m_Node->Main();
        m_Node->LateMain();
    }
    void TearDown() override {
        // Null after a test has released the node itself; a second release would be one too many.
        if (m_Node != nullptr) m_Node->Release();
        EntityTest::TearDown();
    }
    // The node's world position as the target should compute it.
    KaVector NodeWorld(int32_t node) const {
        KaMatrix pose, world;
        m_Entity->GetNodeMatrix(&pose, node, 1);
        const KaMatrix nodeWorld = m_Node->GetWorldMatrix();
        KaMatrixMultiplyAffine(&world, &pose, &nodeWorld);
        return KaVector{world.m[12], world.m[13], world.m[14], 1};
    }

    SceneNode* m_Node = nullptr;
    EntityObj* m_Entity = nullptr;
};

TEST_F(AimTargetTest, WithoutJitterTheTargetIsTheNodesWorldPosition) {
    ASSERT_GE(m_Entity->GetNodeCount(), 2);
    auto* target = new AimTargetEntity(m_Entity, 1);
    EXPECT_TRUE(target->IsValid());
    float p[3];
    target->GetPosition(p);
    const KaVector want = NodeWorld(1);
    EXPECT_EQ(p[0], want.x);
    EXPECT_EQ(p[1], want.y);
    EXPECT_EQ(p[2], want.z);
    EXPECT_NE(p[0] + p[1] + p[2], 0.0f) << "the entity's node is placed";
    target->Release();
}

TEST_F(AimTargetTest, JitterSpreadsEachAxisWithinItsBoundsFromTheSeededStream) {
    auto* target = new AimTargetEntity(m_Entity, 0);
    target->SetJitter(0.5f);
    const KaVector base = NodeWorld(0);
    KaMathSetFloatSeed(1234, 0);
    float lo[3] = {1, 1, 1}, hi[3] = {-1, -1, -1};
    float first[3];
    for (int i = 0; i < 2000; ++i) {
        float p[3];
        target->GetPosition(p);
        if (i == 0) std::copy(p, p + 3, first);
        const float d[3] = {p[0] - base.x, p[1] - base.y, p[2] - base.z};
        for (int k = 0; k < 3; ++k) {
            // The jitter of 0.5 is a reach to either side; the small margin absorbs rounding from
            // adding the base and subtracting it again.
            EXPECT_GE(d[k], -0.5f - 1e-5f);
            EXPECT_LT(d[k], 0.5f + 1e-5f);
            lo[k] = std::min(lo[k], d[k]);
            hi[k] = std::max(hi[k], d[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        // With 2000 draws each axis must come within 0.1 of both bounds, which a narrower spread
        // could not.
        EXPECT_LT(lo[k], -0.4f) << k;
        EXPECT_GT(hi[k], 0.4f) << k;
    }
    // The same seed replays the same offsets, drawn x, y, z.
    KaMathSetFloatSeed(1234, 0);
    const float x = KaMathRandFloat(1.0f) - 0.5f;
    const float y = KaMathRandFloat(1.0f) - 0.5f;
    KaMathSetFloatSeed(1234, 0);
    float again[3];
    target->GetPosition(again);
    EXPECT_FLOAT_EQ(again[0], first[0]);
    EXPECT_NEAR(again[0] - base.x, x, 1e-5f);
    EXPECT_NEAR(again[1] - base.y, y, 1e-5f);
    target->Release();
}

TEST_F(AimTargetTest, ADestroyedEntityMakesTheTargetInvalidAtTheOrigin) {
    auto* target = new AimTargetEntity(m_Entity, 1);
    m_Node->Release();  // the node held the entity's last reference
    m_Node = nullptr;
    EXPECT_FALSE(target->IsValid());
    // Filled with 9 so that the zeros can only come from GetPosition.
    float p[3] = {9, 9, 9};
    target->GetPosition(p);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_EQ(p[2], 0.0f);
    target->Release();
}

TEST(AimTargetCameraTest, TheCameraTargetIsSharedAndSurvivesRelease) {
    AimTargetCamera* camera = AimTargetCamera::GetInstance();
    EXPECT_EQ(AimTargetCamera::GetInstance(), camera);
    camera->SetJitter(3.0f);
    // Releasing the shared instance neither destroys nor replaces it; GetInstance returns the same
    // pointer.
    camera->Release();
    EXPECT_EQ(AimTargetCamera::GetInstance(), camera);
    EXPECT_TRUE(camera->IsValid());
    float p[3] = {7, 7, 7};
    camera->GetPosition(p);
    EXPECT_EQ(p[0], 0.0f) << "no camera manager: the eye stays at the origin, without jitter";
    EXPECT_EQ(p[2], 0.0f);
}

}  // namespace
