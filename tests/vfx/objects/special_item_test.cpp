// The special item in the stage: its body, the hits that collect it and those that do not, its
// growth with the camera distance, blinking and life, the real-time wait before the reward and
// the shrinking light; the item given straight to a player and the aim position.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/rigid_body.h"
#include "support/vfx/effect_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/special_item_services.h"
#include "vfx/special_item_spawn.h"
#include "special_item_fixture.h"

namespace vfxtest {
namespace {

// Follows a special item from its spawn through hits, blinking and scaling to its reward or its
// disappearance. A test drops an item, runs frames until its invincible time is over, shoots it,
// and then counts frames through the wait until the recorders show the reward. A valid hit marks
// the item collected, hides it and starts a separate flying copy; the item itself stays in the
// scene until the reward is given. Timing is counted in frames of delta 1, and tests that read
// something after it has left the scene hold a reference to it.
class SpecialItemObjTest : public SpecialItemTest {
protected:
    // An item of the kind at the origin (raised by 1), through the carriers' spawn path.
    SpecialItem* Drop(int32_t kind, float life = 600.0f, float value = 30.0f) {
        SpecialItem_Spawn(kind, KaVector{0, 0, 0, 1}, life, value);
        // OnlyItem gives null when another item is still alive, so an earlier one must be removed
        // and a frame run before the next drop.
        SpecialItem* item = OnlyItem();
        EXPECT_NE(item, nullptr);
        return item;
    }
    // Runs frames until the invincible time has gone.
    void Arm(SpecialItem* item) {
        // The limit of 20 frames is twice the tuned time of 10, so a timer that does not run down
        // fails the check below instead of looping forever.
        for (int i = 0; i < 20 && item->GetInvincibleTime() > 0.0f; ++i) rig->Frame();
        ASSERT_EQ(item->GetInvincibleTime(), 0.0f);
    }
};

TEST_F(SpecialItemObjTest, TheItemStandsRaisedWithAStaticBoxInGroup28AndAModelOfItsKind) {
    SpecialItem* item = Drop(3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetObjectName(), "SpecialItem");
    EXPECT_EQ(item->GetPlayer(), -1);
    EXPECT_FALSE(item->IsCollected());
    ExpectNear(item->GetNode()->GetPosition(), 0, 1, 0);
    RigidBody* body = item->GetRigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetGroup(), kSpecialItemBodyGroup);
    EXPECT_EQ(body->GetMask(), 0u);
    EXPECT_NEAR(body->GetPosition().y, 1.25f, 1e-4f) << "half the box height above the raised point";
    EXPECT_EQ(item->GetObject3D()->GetModel(), ModelOf(7));
    // Without this the check above would also pass if the bank gave the same model for different
    // indices.
    EXPECT_NE(ModelOf(7), ModelOf(4));
    EXPECT_NE(item->GetLightEffect(), nullptr);
}

TEST_F(SpecialItemObjTest, TheScriptPlacesAnItemOfItsKindLifeAndValue) {
    // The kind 4.7 is cut to 4, and the height 2 is raised by the offset of 1 to 3.
    ASSERT_TRUE(RunScriptString("SpecialItemCreate(4.7, 1, 2, 3, 240, 25)"));
    SpecialItem* item = OnlyItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKind(), 4);
    EXPECT_FLOAT_EQ(item->GetLife(), 240.0f);
    EXPECT_FLOAT_EQ(item->GetValue(), 25.0f);
    ExpectNear(item->GetNode()->GetPosition(), 1, 3, 3);
    EXPECT_EQ(item->GetObject3D()->GetModel(), ModelOf(10));
}

TEST_F(SpecialItemObjTest, OnlyAPlayersShotAfterTheInvincibleTimeCollectsAndOnlyOnce) {
    SpecialItem* item = Drop(2);
    ASSERT_NE(item, nullptr);
    Shoot(item, ShotSource::PlayerShot, 0);
    EXPECT_FALSE(item->IsCollected()) << "invincible";
    Arm(item);
    struct Miss {
        ShotSource source;
        int32_t player;
        E_RAYCAST_TYPE type;
        const char* what;
    };
    // The valid players are 0 and 1, so both 2 and -1 must be turned away even with a source that
    // otherwise collects.
    for (const Miss& m : {Miss{ShotSource::BossMachineGun, -1, RAYCAST_TYPE_PLAYER, "boss machine gun"},
                          Miss{ShotSource::PlayerShot, 2, RAYCAST_TYPE_PLAYER, "no player 2"},
                          Miss{ShotSource::PlayerShot, -1, RAYCAST_TYPE_PLAYER, "unset player"},
                          Miss{ShotSource::PartnerCannon, 2, static_cast<E_RAYCAST_TYPE>(1), "partner cannon"}}) {
        Shoot(item, m.source, m.player, m.type);
        EXPECT_FALSE(item->IsCollected()) << m.what;
    }
    EXPECT_TRUE(Live<SpecialItemToPlayer>().empty());
    Shoot(item, ShotSource::Gatling, 1);
    EXPECT_TRUE(item->IsCollected());
    EXPECT_EQ(item->GetPlayer(), 1);
    ASSERT_EQ(Live<SpecialItemToPlayer>().size(), 1u);
    EXPECT_EQ(OnlyFlight()->GetPlayer(), 1);
    // No frame has run since the first hit and the body is still there, so this hit does reach the
    // item.
    Shoot(item, ShotSource::PlayerShot, 0);
    EXPECT_EQ(item->GetPlayer(), 1) << "a second hit does nothing";
    EXPECT_EQ(Live<SpecialItemToPlayer>().size(), 1u);
}

TEST_F(SpecialItemObjTest, ItBlinksInItsLastFramesAndGoesAtLifeZeroEvenWhileHidden) {
    SpecialItem* item = Drop(1, 186.0f);
    ASSERT_NE(item, nullptr);
    std::vector<int32_t> visible;
    for (int i = 0; i < 12; ++i) {
        rig->Frame();
        visible.push_back(item->IsVisible());
    }
    // Checked at lives 186..175: shown above 180, then while floor(life / 3) is even.
    const std::vector<int32_t> expected = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1};
    // Life 180 gives 60, which is even, so the item still shows; 179 to 177 give 59 and hide it;
    // 176 and 175 give 58 and show it again.
    EXPECT_EQ(visible, expected);
    // Removed so that Drop finds the next item alone.
    item->RemoveFromScene();
    rig->Frame();

    // floor(5 / 3) is odd: hidden in the frame its life runs out.
    SpecialItem* last = Drop(1, 5.0f);
    ASSERT_NE(last, nullptr);
    SceneNode* node = last->GetNode();
    // Keeps the node readable after the item has gone.
    node->Grab();
    // A step of 6 takes the life of 5 below zero in a single frame.
    rig->SetDelta(6.0f);
    rig->Frame();
    EXPECT_EQ(last->IsVisible(), 0);
    EXPECT_TRUE(node->IsDead());
    node->Release();
    rig->Frame();
    EXPECT_TRUE(Live<SpecialItem>().empty());
    EXPECT_TRUE(players.commands.empty() && players.energyPicks.empty()) << "no reward";
    EXPECT_TRUE(AchievementEvents().empty());
}

// The scale is (distance / unit * factor + 1) * base, cut off at the row's maximum. From 2 units
// away in stage 0 that is (2 / 10 * 1 + 1) * 1 = 1.2; from 1000 away it would be about 101 and is
// held at 3. In stage 1 the factor 0.5 turns the unit of 10 into a divisor of 20. Stages -1 and 4
// lie outside the four rows and give scale 0.
TEST_F(SpecialItemObjTest, TheScaleGrowsWithDistanceUpToTheRowMaximum) {
    struct Case {
        int32_t stage;
        float eyeZ;
        float scale;
    };
    // Rows: stage 0 {1, 10, 1, 3}, stage 1 {2, 10, 0.5, 5}; the item stands at y = 1.
    for (const Case c : {Case{0, 0.0f, 2.0f / 10.0f + 1.0f}, Case{0, 10.0f, 1.0f + std::sqrt(101.0f) / 10.0f},
                         Case{0, 1000.0f, 3.0f}, Case{1, 20.0f, (std::sqrt(401.0f) / 20.0f + 1.0f) * 2.0f},
                         Case{1, 5000.0f, 5.0f}, Case{4, 10.0f, 0.0f}, Case{-1, 10.0f, 0.0f}}) {
        game.stage = c.stage;
        // For z 0 the eye goes to y -1, exactly 2 below the item at y 1. In the other cases it is
        // at y 0, so the height difference of 1 adds 1 under the root: 10 * 10 + 1 = 101.
        Look({0, c.eyeZ == 0.0f ? -1.0f : 0.0f, c.eyeZ, 1}, {0, 1, -1, 1});
        SpecialItem_Create(KaVector{0, 0, 0, 1}, 1, 600.0f, 0.0f);
        std::vector<SpecialItem*> items = Live<SpecialItem>();
        ASSERT_FALSE(items.empty());
        SpecialItem* item = items.back();
        rig->Frame();
        EXPECT_NEAR(item->GetCurrentScale(), c.scale, 1e-3f) << "stage " << c.stage << " eye z " << c.eyeZ;
        EXPECT_LE(item->GetCurrentScale(), item->GetScaleRow().maximum + 1e-6f);
        // Items are made one per case and must not pile up, since the next case takes the last one
        // found.
        item->RemoveFromScene();
        rig->Frame();
    }
}

TEST_F(SpecialItemObjTest, ItSpinsByAFixedAngleAndTheLightFollowsRaised) {
    SpecialItem* item = Drop(1);
    ASSERT_NE(item, nullptr);
    // A spin scaled by the delta would turn by 6 degrees here instead of 3.
    rig->SetDelta(2.0f);
    rig->Frame();
    const KaMatrix& local = item->GetNode()->GetLocalMatrix();
    const float angle = 3.0f * 0.017453292f;
    // The node's matrix holds the rotation without the distance scale, so m[0] is the bare cosine.
    EXPECT_NEAR(local.m[0], std::cos(angle), 1e-4f) << "the spin ignores the frame delta";
    // The absolute value leaves the direction of the spin open.
    EXPECT_NEAR(std::fabs(local.m[2]), std::sin(angle), 1e-4f);
    ExpectNear(item->GetLightEffect()->GetNode()->GetPosition(), 0, 1.25f, 0);
}

TEST_F(SpecialItemObjTest, TheRewardComesAfterTheWaitInRealTimeWhileTheLightShrinks) {
    game.stage = 3;
    SpecialItem* item = Drop(3, 600.0f, 45.0f);
    ASSERT_NE(item, nullptr);
    // Done at normal speed, before GameSpeed is lowered.
    Arm(item);
    // Keeps the item valid past the point where it leaves the scene; released at the end of the
    // test.
    item->Grab();
    GameSpeed = 0.25f;
    Shoot(item, ShotSource::PlayerShot, 0);
    float previous = item->GetLightEffect()->GetLocalMatrix().m[0];
    EXPECT_NEAR(previous, kSpecialItemLightScale, 1e-6f);
    for (int i = 0; i < 19; ++i) {
        rig->Frame();
        EXPECT_EQ(item->IsVisible(), 0);
        const float scale = item->GetLightEffect()->GetLocalMatrix().m[0];
        // The light's scale follows the remaining wait linearly: after the first frame 19 of 20
        // are left, so it has 19 / 20 of its full size.
        EXPECT_NEAR(scale, item->GetWaitTime() * kSpecialItemLightScale / 20.0f, 1e-6f) << "frame " << i;
        EXPECT_LT(scale, previous);
        previous = scale;
    }
    // Counted at game speed 0.25, 19 frames would have taken off just 4.75 and left 15.25.
    EXPECT_NEAR(item->GetWaitTime(), 1.0f, 1e-4f) << "real frames, not slowed ones";
    EXPECT_TRUE(players.requests.empty());
    rig->Frame();  // wait reaches 0
    EXPECT_TRUE(players.requests.empty()) << "the reward comes the frame after the wait is over";
    // This is the 21st frame after the shot: 20 for the wait and one more for the reward.
    rig->Frame();
    using Request = testsupport::RewardRecorder::Request;
    EXPECT_EQ(players.requests, (std::vector<Request>{{0, 1, 45.0f}}));
    EXPECT_EQ(AchievementEvents(), (std::vector<std::pair<int32_t, int32_t>>{{14, 0}}));
    rig->Frames(3);
    EXPECT_EQ(players.requests.size(), 1u) << "once";
    EXPECT_TRUE(Live<SpecialItem>().empty());
    item->Release();
}

TEST_F(SpecialItemObjTest, TheItemIsFoundForAimingAndGivenItemsStartCollected) {
    std::vector<D3DXVECTOR4> points;
    CollectSpecialItemAimPoints(&points);
    EXPECT_TRUE(points.empty()) << "no item";
    // A gift skips the hit: it starts out collected and without a body, and its copy is already
    // flying.
    SpecialItem_GiveDirect(1, KaVector{2, 0, 3, 1}, 5);
    SpecialItem* item = OnlyItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsCollected());
    EXPECT_EQ(item->GetPlayer(), 1);
    EXPECT_EQ(item->GetKind(), 1) << "a gift is an energy item";
    EXPECT_EQ(item->GetRigidBody(), nullptr);
    EXPECT_EQ(item->GetObject3D()->GetModel(), ModelOf(4));
    ASSERT_NE(OnlyFlight(), nullptr);
    rig->Frame();
    SpecialItem_GetPosition(&points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].x, 2.0f, 1e-4f);
    // The position given had y 0; the offset of 1 applies to gifts as well.
    EXPECT_NEAR(points[0].y, 1.0f, 1e-4f);
    EXPECT_NEAR(points[0].z, 3.0f, 1e-4f);
    EXPECT_EQ(points[0].w, 1.0f);
    // Enough for the wait of 20 and the reward frame after it, so the item has left by the end.
    rig->Frames(30);
    EXPECT_EQ(players.energyPicks, std::vector<int32_t>{1});
    ASSERT_TRUE(Live<SpecialItem>().empty());
    // Emptied by hand, so that an empty list afterwards shows that no point was added.
    points.clear();
    SpecialItem_GetPosition(&points);
    EXPECT_TRUE(points.empty()) << "the item left";
    SpecialItem_GiveDirect(0, KaVector{-4, 0, 6, 1}, 5);
    rig->Frame();
    SpecialItem_GetPosition(&points);
    ASSERT_EQ(points.size(), 1u) << "a later item is found again";
    EXPECT_NEAR(points[0].x, -4.0f, 1e-4f);
    EXPECT_NEAR(points[0].z, 6.0f, 1e-4f);
}

TEST_F(SpecialItemObjTest, AShotSendsTheCopyFromWhereTheHitShowedOnTheScreen) {
    game.stage = 0;
    SpecialItem* item = Drop(6);
    ASSERT_NE(item, nullptr);
    Arm(item);
    // The eye is level with the raised item and looks straight at it, so the hit point projects to
    // the middle of the screen and the copy starts at x 0.
    Look({0, 1, 10, 1}, {0, 1, 0, 1});
    rig->Frame();
    Shoot(item, ShotSource::PlayerShot, 0, RAYCAST_TYPE_PLAYER, D3DXVECTOR3(0, 1, 0));
    SpecialItemToPlayer* flight = OnlyFlight();
    ASSERT_NE(flight, nullptr);
    EXPECT_NEAR(flight->GetPosition().z, -50.0f, 1e-3f);
    EXPECT_NEAR(flight->GetPosition().x, 0.0f, 0.05f) << "the screen centre";
    // Read now, because the reward's index is compared with this point after the item has left.
    const KaVector screen = item->GetScreenPoint();  // the item is gone after its reward
    EXPECT_GT(screen.x, 0.0f);
    EXPECT_GT(screen.y, 0.0f);
    // The reward is due in the 21st frame, so 25 frames cover it.
    rig->Frames(25);
    ASSERT_EQ(players.commands.size(), 1u);
    const auto& c = players.commands[0];
    EXPECT_EQ(c.command, 0);
    EXPECT_EQ(c.value, 3000);
    EXPECT_EQ(c.type, 11);
    // Both coordinates are truncated before packing, so the expected value has to cast them in the
    // same way.
    EXPECT_EQ(c.index, static_cast<int32_t>(screen.y) * 65536 + static_cast<int32_t>(screen.x));
}

}  // namespace
}  // namespace vfxtest
