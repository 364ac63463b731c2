// Marks that move over link points on two test enemies: jumping from point to point, and sweeping.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/pause_mgr.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_mgr_services.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "objects/attack_mark/attack_mark_companions.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/test_form.h"
#include "support/scene/entity_fixture.h"

namespace {

constexpr int32_t kMoveTestType = 1;

// Elements 12, 13 and 14 of the flat matrix hold the translation, so the result shifts by x, y and
// z without turning or scaling.
KaMatrix Offset(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

class AttackMarkMoveTest : public testsupport::EntityTest {
protected:
    // The script manager and the scene come up before the spawns. The enemy manager is checked
    // right after SceneMgr_Create because EnemyMgr_SpawnEnemy depends on it, and the form type
    // must be registered before an enemy of that type can be spawned.
    void SetUp() override {
        EntityTest::SetUp();
        g_CPauseMgr.Init();
        ASSERT_TRUE(ScriptMgr_Init());
        m_Tasks = std::make_unique<MlTaskSystem>();
        ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
        ASSERT_NE(g_EnemyMgr, nullptr);
        testsupport::RegisterTestForm(kMoveTestType);
        for (int32_t id : {1, 2}) {
            // Enemy 1 stands at x = 0 and enemy 2 at x = 10, and the distances in the tests below
            // rest on that gap of 10. The form is fetched straight after each spawn, so m_Forms[0]
            // belongs to enemy 1 and m_Forms[1] to enemy 2.
            EnemyMgr_SpawnEnemy(id, kMoveTestType, nullptr, 0, 0, 0, 1, id == 1 ? 0.0f : 10.0f, 0, 0, 1, -1);
            testsupport::TestForm* form = testsupport::LastTestForm();
            ASSERT_NE(form, nullptr);
            m_Forms.push_back(form);
        }
        SceneMgr_GetRootNode()->Main();
    }
    // Undoes SetUp in roughly the opposite order: the task system goes before the script manager,
    // and the base fixture is torn down last.
    void TearDown() override {
        testsupport::UnregisterTestForm(kMoveTestType);
        m_Tasks.reset();
        ScriptMgr_Release();
        EntityTest::TearDown();
    }
    // Returns a raw pointer that the test must end with Release(). With ownCollision left at 0 the
    // test asks for no collision body; the sweep test passes 1 because it reads the body's
    // scaling.
    AttackMark* Make(int32_t move, int32_t ownCollision = 0) {
        AttackMarkDesc desc;
        desc.type = 0;
        desc.move = move;
        desc.hp = 100.0f;
        desc.radius = 1.0f;
        desc.ownCollision = ownCollision;
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        return new AttackMark(desc, nullptr, -1, identity, false, 0.0f);
    }
    // One frame: the mark's update, then the scene walk that moves and projects the updater.
    static void Step(AttackMark* mark) {
        mark->Update();
        SceneMgr_GetRootNode()->Main();
    }

    std::unique_ptr<MlTaskSystem> m_Tasks;
    std::vector<testsupport::TestForm*> m_Forms;
};

// Point 0 has no delay, so the mark is shootable from its first frame, while the last point has a
// delay of 3 and its refill flag set. The middle point names enemy 9, which was never spawned, so
// its radius of 9 must not show up in the results.
TEST_F(AttackMarkMoveTest, JumpRefillsSkipsAMissingEnemyAndHoldsTheAppearDelay) {
    AttackMark* mark = Make(1);
    const KaMatrix at = Offset(0, 1, 0);
    mark->AddLinkPoint(1, 3, 0.0f, 5.0f, 2.0f, 0, 0, at);
    mark->AddLinkPoint(9, 5, 0.0f, 5.0f, 9.0f, 0, 0, at);  // no such enemy
    mark->AddLinkPoint(2, 4, 3.0f, 5.0f, 3.0f, 1, 0, at);

    Step(mark);
    ASSERT_NE(mark->GetUpdater()->GetNode(), nullptr);
    EXPECT_EQ(mark->m_PartId, 3);
    EXPECT_FLOAT_EQ(mark->GetUpdater()->GetRadius(), 2.0f);
    EXPECT_FLOAT_EQ(mark->GetUpdater()->GetWorldPosition()[1], 1.0f);
    EXPECT_FLOAT_EQ(mark->GetUpdater()->GetWorldPosition()[0], 0.0f);
    ASSERT_FALSE(m_Forms[0]->connected.empty());
    EXPECT_EQ(m_Forms[0]->connected.back(), mark);

    // Takes 40 of the 100 hit points, so the full 100 read at the end can only come from the
    // refill at the last point.
    mark->ApplyDamagePercent(40.0f);
    std::vector<int32_t> shootable;
    // Frame 1 ran above, so entry i of the list belongs to frame i + 2. The single 0 at index 5 is
    // therefore frame 7.
    for (int frame = 2; frame <= 8; ++frame) {
        Step(mark);
        shootable.push_back(mark->GetUpdater()->m_Shootable);
    }
    // Frame 5 reaches the missing enemy (skipped at frame 6); frames 7 is inside point 2's delay.
    EXPECT_EQ(shootable, (std::vector<int32_t>{1, 1, 1, 1, 1, 0, 1}));
    EXPECT_EQ(mark->m_PartId, 4);
    EXPECT_FLOAT_EQ(mark->GetHitPoints(), 100.0f) << "point 2 refills";
    EXPECT_FLOAT_EQ(mark->GetUpdater()->GetRadius(), 3.0f);
    EXPECT_FLOAT_EQ(mark->GetUpdater()->GetWorldPosition()[0], 10.0f) << "on the second enemy";
    ASSERT_FALSE(m_Forms[1]->connected.empty());
    EXPECT_EQ(m_Forms[1]->connected.back(), mark);
    mark->Release();
}

// The duration that counts for a leg is that of the point being approached, here point 1. Position
// and radius both advance by an equal share of the remaining difference per frame, and the
// collision shape is scaled relative to the radius at the start of the leg.
TEST_F(AttackMarkMoveTest, SweepStepsTowardTheNextEnemyAndGrowsItsRadius) {
    struct Case {
        const char* what;
        int32_t move;
        float duration;       // of point 1
        float startRadius;    // of point 0
        float expectedSteps;  // frames to arrive
        float scaleStep;
    };
    const Case cases[] = {
        {"sweep of 5 frames", 2, 5.0f, 1.0f, 5.0f, 0.4f},
        {"a short duration becomes 10", 2, 0.5f, 1.0f, 10.0f, 0.2f},
        {"from radius 0 the scale stays", 2, 5.0f, 0.0f, 5.0f, 0.0f},
    };
    // A fresh mark per case keeps radius, position and collision scaling from leaking into the
    // next row.
    for (const Case& c : cases) {
        AttackMark* mark = Make(c.move, 1);
        const KaMatrix at = Offset(0, 0, 0);
        mark->AddLinkPoint(1, 3, 0.0f, 5.0f, c.startRadius, 0, 0, at);
        mark->AddLinkPoint(2, 4, 0.0f, c.duration, 3.0f, 0, 0, at);
        Step(mark);  // placed on point 0, segment to point 1 set up
        EXPECT_FLOAT_EQ(mark->GetUpdater()->GetRadius(), c.startRadius) << c.what;
        ASSERT_NE(mark->GetCollision(), nullptr) << c.what;
        // The enemies are 10 apart, so 5 frames give 2 units per frame, and the 10 frames that
        // replace a duration of 0.5 give 1.
        const float stepX = 10.0f / c.expectedSteps;
        Step(mark);
        EXPECT_NEAR(mark->GetUpdater()->GetWorldPosition()[0], stepX, 1e-3f) << c.what;
        // From radius 1 to 3 in 5 frames the step is 0.4, which also makes the x scale 1.4. From
        // radius 0 the step is 0.6, yet the scale stays at 1.
        const float radiusStep = (3.0f - c.startRadius) / c.expectedSteps;
        EXPECT_NEAR(mark->GetUpdater()->GetRadius(), c.startRadius + radiusStep, 1e-4f) << c.what;
        const D3DXVECTOR3 scaling = mark->GetCollision()->GetBody()->GetShape()->GetLocalScaling();
        EXPECT_NEAR(scaling.x, 1.0f + c.scaleStep, 1e-4f) << c.what;
        EXPECT_NEAR(scaling.z, 1.0f, 1e-4f) << c.what;
        // With a start radius of 0 a ratio of radii would divide by zero, so this catches an
        // infinity or NaN reaching the shape.
        EXPECT_TRUE(std::isfinite(scaling.y)) << c.what;
        mark->Release();
    }
}

// The delegate holds this object's address, so the counter must stay alive for as long as the mark
// can still raise the signal.
struct SegmentCounter {
    int32_t calls = 0;
    void On() { ++calls; }
};

// The leg to point 1 takes 2 frames at 5 units each, and the leg back takes point 0's duration of
// 5 frames at 2 units each. The x position therefore reads 5, 10 and then 8 over frames 2 to 4.
TEST_F(AttackMarkMoveTest, SweepLoopWrapsToTheFirstPointAndStartsASegmentOnce) {
    AttackMark* mark = Make(3);
    SegmentCounter started;
    mark->GetUpdater()->GetSegmentStartedSignal().Connect(K::UTILITY::Delegate0<void>(&started, &SegmentCounter::On));
    const KaMatrix at = Offset(0, 0, 0);
    mark->AddLinkPoint(1, 3, 0.0f, 5.0f, 1.0f, 0, 0, at);
    mark->AddLinkPoint(2, 4, 2.0f, 2.0f, 1.0f, 0, 0, at);
    Step(mark);  // on point 0, heading for point 1 at 5 per frame
    EXPECT_EQ(mark->GetUpdater()->m_Shootable, 1) << "point 0 has no delay";
    Step(mark);
    EXPECT_EQ(started.calls, 1);
    EXPECT_NEAR(mark->GetUpdater()->GetWorldPosition()[0], 5.0f, 1e-3f);
    Step(mark);  // arrives on point 1, wraps to point 0 on the first enemy
    EXPECT_NEAR(mark->GetUpdater()->GetWorldPosition()[0], 10.0f, 1e-3f);
    // The part already belongs to point 0 while the mark still stands at x = 10: on arrival the
    // target changes at once, and the movement follows in the next frame.
    EXPECT_EQ(mark->m_PartId, 3);
    Step(mark);
    EXPECT_NEAR(mark->GetUpdater()->GetWorldPosition()[0], 8.0f, 1e-3f) << "back toward the first enemy";
    // A full loop is 2 + 5 = 7 frames, so 20 more frames pass both points again several times, and
    // the count must still be 1.
    for (int frame = 0; frame < 20; ++frame) Step(mark);
    EXPECT_EQ(started.calls, 1) << "a point's segment starts once";
    mark->Release();
}

TEST_F(AttackMarkMoveTest, BorderAndInvisibleTypesPutTheirCompanionUnderTheSceneRoot) {
    SceneNode* root = SceneMgr_GetRootNode();
    struct Case {
        int32_t type;
        size_t borders;
        const char* companion;
    };
    for (const Case& c : {Case{6, 1, "HighlightBorderMark"}, Case{12, 1, "HighlightBorderMark"},
                          Case{11, 0, "InvisibleMark"}}) {
        AttackMarkDesc desc;
        desc.type = c.type;
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* mark = new AttackMark(desc, nullptr, -1, identity, false, 0.0f);
        EXPECT_EQ(mark->GetBorderMarks().size(), c.borders) << c.type;
        // Types 6 and 12 use the same companion name. The scene walk that ends each pass clears
        // the old node, so this lookup finds the one made for the current mark.
        SceneNode* node = root->FindByObjectName(c.companion);
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_FALSE(node->IsDead()) << c.type;
        if (c.type == 12) {
            // Takes off far more time than the border has left, to show that the remainder stops
            // at 0.
            mark->ReduceBorderTime(200.0f);
            EXPECT_EQ(mark->GetBorderMarks().front()->GetRemaining(), 0.0f) << "not below 0";
        }
        if (c.borders > 0) {
            mark->SetBorderTimeOverFlag(1);
        }
        mark->Release();
        // The node pointer is read before the scene walk below, because it must not be used once
        // that walk has dropped the branch.
        EXPECT_TRUE(node->IsDead()) << c.type << ": leaves with the mark";
        root->Main();  // drops the dead branch
    }
}

}  // namespace
