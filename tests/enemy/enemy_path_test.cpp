/*
 * Puts an enemy with a minimal test form under a root scene node and checks how a path placeholder
 * drives it. One test gives it a path motion, runs frames and compares the velocity, position and
 * path values it reports. The other checks that the form's state decides whether a new path motion
 * is taken at all. Frames are run by hand on the root node, so nothing moves between calls.
 */
#include <gtest/gtest.h>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/enemy/test_form.h"
#include "support/scene/entity_fixture.h"

using testsupport::RegisterTestForm;
using testsupport::UnregisterTestForm;

namespace {

class EnemyPathTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_Root = new SceneNode(nullptr, identity);
        RegisterTestForm(2);
        m_Enemy = Enemy::Create(4, 2, m_Root, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
        ASSERT_NE(m_Enemy, nullptr);
    }
    void TearDown() override {
        // The enemy goes before the root it was created under, and the form type is unregistered
        // only after that.
        m_Enemy->Grabable::Release();
        m_Root->Release();
        UnregisterTestForm(2);
        EntityTest::TearDown();
    }
    void Frame() {
        m_Root->Main();
        m_Root->LateMain();
    }

    SceneNode* m_Root = nullptr;
    Enemy* m_Enemy = nullptr;
};

TEST_F(EnemyPathTest, APathMotionMovesTheEnemyAndOverridesSetPlace) {
    int32_t pathSets = 0;
    struct Counter {
        int32_t* n;
        void On() { ++*n; }
    } counter{&pathSets};
    // Connected before SetPath, so the signal raised by that call is counted.
    m_Enemy->GetPathSetSignal().Connect(K::UTILITY::Delegate0<void>(&counter, &Counter::On));
    m_Enemy->SetPath(new KaObject3D(m_Model), LoadMotion(1, 10.0f, 5.0f), 1);
    EXPECT_EQ(pathSets, 1);
    EXPECT_EQ(m_Enemy->GetPlaceholder()->IsVisible(), 0) << "a new placeholder stays undrawn";
    for (int i = 0; i < 4; ++i) Frame();
    KaVector v;
    m_Enemy->GetMoveVelocity(&v);
    // The motion covers 5 units in 10 frames, which is 0.5 a frame, and at 60 frames a second 30.
    EXPECT_NEAR(v.x, 30.0f, 1e-3f) << "half a unit a frame, in units a second";
    EXPECT_EQ(m_Enemy->GetPose(), enemy::ENEMY_POSE_UNKNOWN);
    KaVector at;
    m_Enemy->GetWorldPosition(&at);
    EXPECT_GT(at.x, 0.0f) << "the path node carries the enemy";

    m_Enemy->SetPosition(KaVector{7, 8, 9, 1});
    m_Enemy->SetRotation(SceneNodeRotation{0, 0x2000, 0});
    KaVector p;
    m_Enemy->GetPathPosition(&p);
    EXPECT_FLOAT_EQ(p.x, 7.0f);
    EXPECT_FLOAT_EQ(p.z, 9.0f);
    SceneNodeRotation r;
    m_Enemy->GetPathAngles(&r);
    EXPECT_NEAR(r.y, 0x2000, 2);
    EXPECT_NEAR(r.x, 0, 2);
    const KaVector nodeAt = m_Enemy->GetPlaceholder()->GetNode()->GetPosition();
    // SetPosition above wrote 7 into the path position, so x still being 0 here shows that the
    // placeholder's node was not moved as well.
    EXPECT_FLOAT_EQ(nodeAt.x, 0.0f) << "with a path motion the node itself stays";
}

TEST_F(EnemyPathTest, ADownedFormIgnoresNewPaths) {
    m_Enemy->GetForm()->ForceState(enemy::EFS_FALLEN);
    m_Enemy->SetPathMotion(LoadMotion(1, 10.0f, 5.0f));
    EXPECT_EQ(m_Enemy->GetPlaceholder()->GetMotion(), nullptr);
    m_Enemy->GetForm()->ForceState(enemy::EFS_MOVING);
    // The motion refused above is offered again after only the state has changed, so the state is
    // what decides.
    m_Enemy->SetPathMotion(m_Motions.back());
    EXPECT_NE(m_Enemy->GetPlaceholder()->GetMotion(), nullptr);
    m_Enemy->ResetPath();
    EXPECT_EQ(m_Enemy->GetPlaceholder()->GetMotion(), nullptr);
}

}  // namespace
