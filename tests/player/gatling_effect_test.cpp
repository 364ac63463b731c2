// The gatling guns' effects over a running effect runtime: the muzzle effect placed at the barrel
// while firing and drawn on channel 11, the tracers' effects following their bullets.
#include <gtest/gtest.h>

#include <memory>

#include "cabinet/gun/gun_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/script_mgr.h"
#include "player/player_mgr_services.h"
#include "player/weapon/gatling_bullets.h"
#include "player/weapon/gatling_gun.h"
#include "player/weapon/weapon_effect_player.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/game/bank_fixture.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/vfx/effect_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plixomen_forester.h"

namespace playertest {
namespace {

// Player 0 plays and holds the trigger.
class PlayingShooter final : public PlayerMgrQueries {
public:
    // The object registers itself for its own lifetime, so only one should exist at a time.
    PlayingShooter() { PlayerMgr_SetQueries(this); }
    ~PlayingShooter() override { PlayerMgr_SetQueries(nullptr); }
    int32_t IsPlaying(int32_t player, int32_t) override { return player == 0 ? 1 : 0; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return 0; }
    int32_t GetPlayerState(int32_t player) override { return player == 0 ? 3 : 0; }
};

// Equip puts a gun under the scene root, the rig runs the frames, and Under collects the bullets
// that firing has added there. No player object is needed: the trigger comes from the gun record
// and the player's state from PlayingShooter.
class GatlingEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters outlive a single test, so they are reset on both sides to keep the order of
        // tests from mattering.
        GatlingGun_ResetCountersForTest();
        // Endless sets keep the effects from running out during the frames a test steps.
        ASSERT_TRUE(m_Rig.LoadCommonBank({{127, testsupport::EndlessEffectSet(127)},
                                          {165, testsupport::EndlessEffectSet(165)},
                                          {166, testsupport::EndlessEffectSet(166)}}));
        ASSERT_TRUE(RunScriptString(
            "GATLINGBULLETVIEWSPACE_INVISIBLE_SHOOTCOUNT = 1 GATLINGBULLET_INVISIBLE_SHOOTCOUNT = 1 "
            "GATLINGBULLETVIEWSPACE_LIFEFRAME = 30 GATLINGBULLET_LIFEFRAME = 30 "
            "GATLINGBULLETVIEWSPACE_VELOCITY_DISP = 1 GATLINGBULLET_VELOCITY = 1"));
        GunMgr_Create(new MlTask(&m_Unwalked));
        // Written once and not per frame: no test here runs m_Unwalked, and the trigger is meant
        // to stay held throughout.
        GunMgr_Get()->m_Records[0][0].ShotOn = 1;
    }
    void TearDown() override { GatlingGun_ResetCountersForTest(); }

    // The returned pointer is borrowed. After both releases the scene keeps the node and the node
    // keeps the gun, so it is good only while the gun hangs in the scene.
    template <class T>
    T* Equip() {
        auto* gun = new T(0);
        gun->SetTime(600.0f);
        SceneNode* node =
            new SceneNode(SceneMgr_GetRootNode(), KaMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
        node->Attach(gun);
        node->Release();
        gun->Release();
        return gun;
    }
    template <class T>
    static std::vector<T*> Under() {
        std::vector<T*> out;
        // Looks only at the root's own linked children. A child without an object gives a null
        // cast and is skipped.
        SceneMgr_GetRootNode()->ForEachLinkedChild([&out](SceneNode* child) {
            if (auto* object = dynamic_cast<T*>(child->GetObject())) out.push_back(object);
        });
        return out;
    }

    // Members are destroyed in reverse, so the player queries are still registered while the tasks
    // and the rig go.
    PlayingShooter m_Shooter;
    testsupport::EffectRig m_Rig;
    MlTaskSystem m_Unwalked;
};

TEST_F(GatlingEffectTest, WhileFiringTheMuzzleEffectSitsAtTheBarrelsEndScaledDown) {
    auto* gun = Equip<GatlingGunViewSpace>();
    ASSERT_TRUE(gun->GetMuzzleEffect()->Exists());
    m_Rig.Frames(2);
    ASSERT_TRUE(gun->IsFiring());
    // Without a model the barrel's nodes are at the origin: the muzzle is 0.33 ahead, times the
    // gun's scale, and the matrix's axes shrink to 0.06.
    const KaMatrix& base = gun->GetMuzzleEffect()->GetForester()->GetBaseMatrix();
    EXPECT_FLOAT_EQ(base.m[0], 0.06f);
    EXPECT_FLOAT_EQ(base.m[5], 0.06f);
    EXPECT_FLOAT_EQ(base.m[10], 0.06f);
    // 0.33 * 0.15 = 0.0495, where 0.15 is the gun's scale.
    EXPECT_FLOAT_EQ(base.m[14], 0.33f * 0.15f);
    EXPECT_EQ(base.m[12], 0.0f);
    const auto tracers = Under<GatlingBulletVisibleViewSpace>();
    // Two frames of fire give two tracers, and the exact count keeps the loop below from passing
    // on an empty list.
    ASSERT_EQ(tracers.size(), 2u);
    for (const auto* tracer : tracers) {
        ASSERT_NE(tracer->GetEffect(), nullptr);
        const KaMatrix& at = tracer->GetEffect()->GetNode()->GetLocalMatrix();
        EXPECT_NEAR(at.m[12], tracer->GetWorldPosition().x, 1e-5f) << "the effect follows its bullet";
        EXPECT_NEAR(at.m[14], tracer->GetWorldPosition().z, 1e-5f);
    }
}

TEST_F(GatlingEffectTest, TheWorldTracersEffectIsStretchedAlongItsFlight) {
    auto* gun = Equip<GatlingGun>();
    m_Rig.Frames(30);
    ASSERT_TRUE(gun->IsFiring());
    const auto tracers = Under<GatlingBulletVisible>();
    // An empty list would let the loop pass without checking a width.
    ASSERT_FALSE(tracers.empty());
    for (const auto* tracer : tracers) {
        EXPECT_GE(tracer->GetTrailWidth(), 0.05f);
        EXPECT_LT(tracer->GetTrailWidth(), 0.07f);
    }
    // Removing the gun and its bullets with the scene leaves no effect behind to crash the walk.
    gun->GetNode()->SetDead();
    // The dead node is taken out during these frames, so gun must not be used after them.
    m_Rig.Frames(2);
    EXPECT_TRUE(Under<GatlingGun>().empty());
}

}  // namespace
}  // namespace playertest
