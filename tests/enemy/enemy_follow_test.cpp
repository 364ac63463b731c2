/*
 * Checks how one enemy follows another: where the follower is placed, which velocity it reports,
 * and what ends or refuses the link. The fixture registers a form for one enemy type, creates
 * enemies under the scene root and keeps a reference to them until teardown. A test links two
 * enemies with FollowEnemy, steps frames through the rig so that the scene update can act on the
 * link, and then reads the follower's state back. The offsets belong to the link: they must be set
 * after FollowEnemy, and they return to zero when the link ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_model.h"
#include "support/enemy/test_form.h"
#include "support/enemy/weapon_rig.h"
#include "support/framework/print_capture.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

using testsupport::RegisterTestForm;
using testsupport::TestForm;
using testsupport::UnregisterTestForm;

namespace {

constexpr int32_t kFollowType = 2;

class EnemyFollowTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestForm(kFollowType); }
    // The enemies give back the fixture's references while their form type is still registered.
    // The rig is a member, so it is destroyed after this step.
    void TearDown() override {
        for (Enemy* enemy : m_Enemies) enemy->Grabable::Release();
        UnregisterTestForm(kFollowType);
    }
    Enemy* Make(const KaVector& at, const SceneNodeRotation& rotation = SceneNodeRotation{}) {
        // Ids count up from 1 with the list, so enemies made here do not share one.
        Enemy* enemy = Enemy::Create(static_cast<int32_t>(m_Enemies.size()) + 1, kFollowType,
                                     SceneMgr_GetRootNode(), at, rotation, -1);
        EXPECT_NE(enemy, nullptr);
        m_Enemies.push_back(enemy);
        return enemy;
    }
    static KaVector Position(Enemy* enemy) {
        KaVector at;
        enemy->GetWorldPosition(&at);
        return at;
    }

    testsupport::WeaponRig m_Rig;
    std::vector<Enemy*> m_Enemies;
};

TEST_F(EnemyFollowTest, TheFollowerTakesTheLeadersPlaceAndTurnPlusItsOffsets) {
    Enemy* leader = Make(KaVector{5.0f, 1.0f, -20.0f, 1.0f}, SceneNodeRotation{0, 8192, 0});
    Enemy* follower = Make(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    follower->SetFollowPosOffset(KaVector{9.0f, 9.0f, 9.0f, 1.0f});  // not following yet: ignored
    follower->FollowEnemy(nullptr);
    EXPECT_FALSE(follower->IsFollowing());
    follower->FollowEnemy(leader);
    EXPECT_FALSE(leader->IsFollowing());
    EXPECT_FLOAT_EQ(follower->GetFollowPosOffset().x, 0.0f);
    follower->SetFollowPosOffset(KaVector{1.0f, 2.0f, 3.0f, 1.0f});
    follower->SetFollowRotOffset(SceneNodeRotation{0, 100, 0});
    m_Rig.Frame();
    m_Rig.Frame();
    const KaVector at = Position(follower);
    // 5 + 1, 1 + 2 and -20 + 3: the offset is added along the world axes. The leader's turn of
    // 8192, an eighth of a circle in 16-bit units, does not rotate it.
    EXPECT_NEAR(at.x, 6.0f, 1e-4f);
    EXPECT_NEAR(at.y, 3.0f, 1e-4f);
    EXPECT_NEAR(at.z, -17.0f, 1e-4f);
    SceneNodeRotation angles;
    follower->GetPathAngles(&angles);
    EXPECT_NEAR(angles.y, 8192 + 100, 2);
    EXPECT_TRUE(follower->IsFollowing());

    // The follower reports the leader's velocity.
    leader->SetFixSpeed(1, KaVector{0.0f, 0.0f, 4.0f, 1.0f});
    KaVector v;
    follower->GetMoveVelocity(&v);
    EXPECT_FLOAT_EQ(v.z, 4.0f);
}

TEST_F(EnemyFollowTest, DeadStatesOfTheFollowerEndFollowingOthersDoNot) {
    struct Case {
        int32_t state;
        bool keeps;
    };
    const Case cases[] = {{6, false}, {7, false}, {10, false}, {11, false}, {14, false},
                          {8, true},  {9, true},  {12, true},  {13, true},  {2, true}};
    Enemy* leader = Make(KaVector{3.0f, 0.0f, 0.0f, 1.0f});
    for (const Case& c : cases) {
        // A new follower for each state, because a link ended by one case would spoil the next.
        Enemy* follower = Make(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        follower->FollowEnemy(leader);
        follower->SetFollowPosOffset(KaVector{0.0f, 5.0f, 0.0f, 1.0f});
        follower->GetForm()->ForceState(c.state);
        m_Rig.Frame();
        EXPECT_EQ(follower->IsFollowing(), c.keeps) << c.state;
        if (!c.keeps) {
            EXPECT_EQ(follower->GetFollowedEnemy(), nullptr) << c.state;
            // The offset was 5 before the frame, so zero shows that ending the link resets it.
            EXPECT_FLOAT_EQ(follower->GetFollowPosOffset().y, 0.0f) << "offsets cleared, state " << c.state;
        }
    }
}

TEST_F(EnemyFollowTest, AFinishedOrDestroyedLeaderEndsFollowing) {
    Enemy* leader = Make(KaVector{3.0f, 0.0f, 0.0f, 1.0f});
    Enemy* follower = Make(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    follower->FollowEnemy(leader);
    // The fixture still holds the leader, so here the finished mark alone ends the link, not the
    // object's destruction.
    leader->SetFinished();
    m_Rig.Frame();
    EXPECT_FALSE(follower->IsFollowing());

    // Created without Make, since the test gives up this reference itself and TearDown would
    // release it a second time.
    Enemy* second =
        Enemy::Create(50, kFollowType, SceneMgr_GetRootNode(), KaVector{1, 0, 0, 1}, SceneNodeRotation{}, -1);
    follower->FollowEnemy(second);
    second->RemoveFromScene();
    second->Grabable::Release();
    for (int i = 0; i < 3; ++i) m_Rig.Frame();  // the last reference goes with the node
    EXPECT_FALSE(follower->IsFollowing());
    EXPECT_EQ(follower->GetFollowedEnemy(), nullptr);
}

TEST_F(EnemyFollowTest, APathMotionPlacesTheFollowerWithoutCancelling) {
    testsupport::LoadBankNow(
        m_Rig.Effects().Folder(), 7,
        {{testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 100.0f, 0.0f))}});
    auto* motion = static_cast<KaMotion*>(DataMgr_GetCameraMotion(7, 0));
    ASSERT_NE(motion, nullptr);
    // The leader stands at x 30 and the path starts near 0, so an x below 1 shows that the path
    // decides the place while the link stays.
    Enemy* leader = Make(KaVector{30.0f, 0.0f, 0.0f, 1.0f});
    Enemy* follower = Make(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    follower->FollowEnemy(leader);
    follower->SetPathMotion(motion);
    m_Rig.Frame();
    m_Rig.Frame();
    EXPECT_LT(Position(follower).x, 1.0f) << "the path holds the follower";
    EXPECT_TRUE(follower->IsFollowing());
}

TEST_F(EnemyFollowTest, ACircleOfLeadersIsRefused) {
    Enemy* a = Make(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    Enemy* b = Make(KaVector{1.0f, 0.0f, 0.0f, 1.0f});
    a->FollowEnemy(b);
    // Capturing starts after the accepted link, so the text comes from the two refused calls.
    testsupport::PrintCapture capture;
    b->FollowEnemy(a);
    EXPECT_FALSE(b->IsFollowing());
    a->FollowEnemy(a);
    EXPECT_EQ(a->GetFollowedEnemy(), b) << "following itself is refused too";
    EXPECT_NE(capture.Text().find("cannot follow"), std::string::npos);
    KaVector v;
    // A follower reports its leader's velocity, so a closed circle would pass the question round
    // without end; returning at all is the check.
    b->GetMoveVelocity(&v);  // ends
}

}  // namespace
