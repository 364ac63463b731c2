// The allied soldier: shots make a smoke puff and, for a player, the shield mark, never damage; its
// script procedure fires one tracer from the muzzle of node 8.
#include <gtest/gtest.h>

#include "app/frame_timer.h"
#include "datakit/xw_container_writer.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_proc.h"
#include "enemy/troop/soldier_form.h"
#include "enemy/weapon/bullet.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/form_bench.h"
#include "support/game/textured_model_bank.h"
#include "vfx/effect/plix_effect.h"

using testsupport::FormBench;
using testsupport::FormBenchOptions;

// The procedure number exists both in the enemy enum and in the soldier's header. The build stops
// if the two drift apart, since the shooting test uses only the header's one.
static_assert(enemy::ENEMY_PROC_VASK_SHOOTING_CUSTOM == kVaskShootingCustomProc);

namespace {

// Type 0 is only a stand-by enemy: the soldier's bank goes into a folder owned by the bench, so
// the bench has to exist before a soldier can be made.
FormBenchOptions SoldierBenchOptions() {
    FormBenchOptions options;
    options.type = 0;
    options.extraEffects = {187, 200, 398, 400};
    options.script = "ENEMY_HP_FACTOR_TWO_PLAYER = 1";
    return options;
}

class SoldierFormTest : public ::testing::Test {
protected:
    // Loads a 22-node model as the soldier's bank, drops the bench's first enemy and makes the
    // soldier in its place. The order matters, because the soldier is created from that bank.
    SoldierFormTest() {
        testsupport::BankLists lists(1);
        lists[0].push_back(testsupport::BankEntry("KMDL", testsupport::MakeManyNodeCubeModel(22)));
        testsupport::LoadBankNow(bench.rig.Effects().Folder(), kSoldierBank, lists);
        if (bench.enemy != nullptr) {
            bench.enemy->RemoveFromScene();
            bench.enemy->Grabable::Release();
        }
        bench.enemy = Enemy::Create(4, kSoldierTypeId, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1},
                                    SceneNodeRotation{}, -1);
        // Both bench pointers must follow the swap, since Form() and the tests go through them.
        bench.form = bench.enemy != nullptr ? bench.enemy->GetForm() : nullptr;
        if (bench.enemy != nullptr) {
            bench.enemy->SetMaxHitPoints(100.0f);
            // With 100 points set, any damage that slipped through would show as a lower figure.
            bench.enemy->SetHitPoints(100.0f);
        }
        bench.Frame();
    }
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_SOLDIER* Form() { return dynamic_cast<EnemyForm_SOLDIER*>(bench.form); }
    // A hit on the spine volume (node 3 at x = 3).
    Contact SpineHit() {
        // Zeroed first, so a miss leaves secondBody null. This function returns a value and so
        // cannot use ASSERT; the callers assert on secondBody instead.
        Contact hit{};
        EXPECT_TRUE(bench.Probe(3.0f, 0.0f, &hit));
        return hit;
    }
    // Counts the effects linked beside the struck body's node, both the children that are effects
    // themselves and those further down. It gives 0 if the body has no scene owner or node, so
    // tests compare counts taken before and after a shot.
    static size_t EffectsBeside(const Contact& hit) {
        auto* owner = dynamic_cast<SceneObj*>(GetGrabableOwner(hit.secondBody));
        if (owner == nullptr || owner->GetNode() == nullptr) return 0;
        size_t count = 0;
        owner->GetNode()->ForEachLinkedChild([&count](::SceneNode* child) {
            count += testsupport::EffectsUnder(child).size();
            if (dynamic_cast<PlixEffect*>(child->GetObject()) != nullptr) ++count;
        });
        return count;
    }

    FormBench bench{SoldierBenchOptions()};
};

TEST_F(SoldierFormTest, PlayerShotsPuffSmokeAndRaiseTheShieldMarkWithoutDamage) {
    EXPECT_FALSE(bench.enemy->IsKillable());
    EXPECT_EQ(Form()->GetPartBodies().size(), 10u);
    ASSERT_NE(Form()->GetAllyShieldMark(), nullptr);
    const Contact hit = SpineHit();
    ASSERT_NE(hit.secondBody, nullptr);
    const size_t before = EffectsBeside(hit);
    // The shot carries 90 damage, which would leave 10 of the 100 points if it were applied.
    ASSERT_TRUE(bench.Fire(3.0f, 0.0f, testsupport::BenchShot(0, 90.0f), RAYCAST_TYPE_PLAYER));
    EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
    EXPECT_GT(Form()->GetAllyShieldMark()->GetShowTime(), 0.0f);
    EXPECT_EQ(EffectsBeside(hit), before + 1) << "the smoke puff";
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kSoldierTypeId));
}

TEST_F(SoldierFormTest, OtherShotsPuffWithoutTheMark) {
    const Contact hit = SpineHit();
    ASSERT_NE(hit.secondBody, nullptr);
    // Calls the handler directly with a null shot record, so modes that carry no player data must
    // not read it.
    Form()->OnShot(1, hit, nullptr);
    EXPECT_EQ(Form()->GetAllyShieldMark()->GetShowTime(), 0.0f);
    // Taken after the first puff, so the mode 5 call below has to leave this number unchanged.
    const size_t puffs = EffectsBeside(hit);
    EXPECT_GE(puffs, 1u);
    Form()->OnShot(5, hit, nullptr);
    EXPECT_EQ(EffectsBeside(hit), puffs) << "another mode makes the node only";
    EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
}

TEST_F(SoldierFormTest, TheShootingProcedureFiresOneTracerFromTheMuzzle) {
    // Collects the live bullets linked directly under the scene root. Dead nodes are skipped
    // because they can still be linked there.
    const auto bullets = [] {
        std::vector<Bullet*> found;
        SceneMgr_GetRootNode()->ForEachLinkedChild([&found](::SceneNode* child) {
            if (child->IsDead()) return;
            if (auto* bullet = dynamic_cast<Bullet*>(child->GetObject())) found.push_back(bullet);
        });
        return found;
    };
    // Other procedure numbers must fire nothing; checking this first also proves the scene holds
    // no bullets before the real call.
    for (const int32_t other : {0, 48, 77, 79, 84}) Form()->CallProc(other);
    EXPECT_TRUE(bullets().empty());
    Form()->CallProc(kVaskShootingCustomProc);
    const auto fired = bullets();
    ASSERT_EQ(fired.size(), 1u);
    // Node 8 stands at x = 8 in the model; the muzzle is 0.11 up and 0.4 forward of it.
    EXPECT_NEAR(fired[0]->GetPosition().x, 8.0f, 1e-4f);
    EXPECT_NEAR(fired[0]->GetPosition().y, 0.11f, 1e-4f);
    EXPECT_NEAR(fired[0]->GetPosition().z, 0.4f, 1e-4f);
    // Dividing y by z removes the length of the direction, leaving the slope: a rise of 10 for
    // each 100 forward.
    EXPECT_NEAR(fired[0]->GetDirection().y / fired[0]->GetDirection().z, 10.0f / 100.0f, 1e-4f);
}

}  // namespace
