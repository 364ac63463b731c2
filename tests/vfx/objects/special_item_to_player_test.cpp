// The flight of a collected item to its player's corner: the path modes, the corner and model by
// player and item type, arrival, the trail and item going after it, the end of life and of the
// player's game, and real-time timing; the thunder flying to the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/entity/entity_obj.h"
#include "special_item_fixture.h"

namespace vfxtest {
namespace {

// Adds one helper over SpecialItemTest. The thunder test shares the fixture for its camera and
// scene tools but spawns its object directly.
class FlightTest : public SpecialItemTest {
protected:
    // EXPECT_NE only records a failure, so a null flight still reaches the caller. The tests
    // therefore assert on the result again before they use it.
    SpecialItemToPlayer* Spawn(const KaVector& start, int32_t player, int32_t type = 2, int32_t mode = 2) {
        SpecialItemToPlayer_Spawn(start, player, type, mode);
        SpecialItemToPlayer* flight = OnlyFlight();
        EXPECT_NE(flight, nullptr);
        return flight;
    }
};

// Both ends lie on one horizontal line, so x shows the progress along the path and y shows the
// lift alone. Values of t outside 0 to 1 stop at the nearer end, as the mode 2 cases at 1.5 and
// -0.5 check, and the unhandled mode 5 gives back the start point.
TEST_F(FlightTest, ThePathModesFollowTheirFormulas) {
    const KaVector a{0, 0, -10, 1};
    const KaVector b{8, 0, -10, 1};
    struct Case {
        int32_t mode;
        float t;
        // The expected point. In mode 2 at t = 0.25, x is 2, which is 2 from the midpoint 4. The
        // half circle of radius 4 has the height sqrt(16 - 4) = 3.46 there, and a quarter of that
        // is 0.87.
        float x, y;
    };
    // Length 8: the arc's peak is 8 / 8 = 1 at t = 0.5; the hop rises to 5 at t = 0.75.
    for (const Case c : {Case{0, 0.25f, 2, 0}, Case{0, 1.0f, 8, 0}, Case{1, 0.375f, 3, 2.5f}, Case{1, 0.75f, 6, 5},
                         Case{1, 0.875f, 7, 2.5f}, Case{1, 1.0f, 8, 0}, Case{2, 0.5f, 4, 1},
                         Case{2, 0.25f, 2, std::sqrt(16.0f - 4.0f) * 0.25f}, Case{2, 1.5f, 8, 0},
                         Case{2, -0.5f, 0, 0}, Case{5, 0.5f, 0, 0}}) {
        const KaVector p = SpecialItemToPlayer_PathPoint(c.mode, a, b, c.t);
        EXPECT_NEAR(p.x, c.x, 1e-4f) << "mode " << c.mode << " t " << c.t;
        EXPECT_NEAR(p.y, c.y, 1e-4f) << "mode " << c.mode << " t " << c.t;
        EXPECT_NEAR(p.z, -10.0f, 1e-4f);
    }
}

// Types 2 to 5 have a model each, while 6, 0 and -1 share model 4. Player 0 gets the left corner,
// and players 1 and 3 the right one, so the side depends on being player 0 or not.
TEST_F(FlightTest, TheCornerFollowsThePlayerAndTheModelTheItemType) {
    struct Case {
        int32_t player;
        int32_t type;
        float cornerX;
        int32_t model;
    };
    for (const Case c : {Case{0, 2, -3.2f, 1}, Case{1, 3, 3.2f, 7}, Case{0, 4, -3.2f, 10}, Case{1, 5, 3.2f, 11},
                         Case{0, 6, -3.2f, 4}, Case{1, 0, 3.2f, 4}, Case{3, -1, 3.2f, 4}}) {
        // A flight ends once its player no longer plays, so player 1 must count as playing before
        // its flight is spawned.
        players.playing[1] = 1;
        SpecialItemToPlayer_Spawn(KaVector{0, 0, -50, 1}, c.player, c.type, 2);
        SpecialItemToPlayer* flight = OnlyFlight();
        ASSERT_NE(flight, nullptr);
        ASSERT_NE(flight->GetItemEntity(), nullptr);
        EXPECT_EQ(flight->GetItemEntity()->GetObject3D()->GetModel(), ModelOf(c.model)) << "type " << c.type;
        EXPECT_EQ(flight->GetItemEntity()->GetRenderChannel(), kSpecialItemFlightLayer);
        // The item hangs under the UI camera node, so its coordinates are relative to that camera
        // and the corner stays put on the screen.
        EXPECT_EQ(flight->GetItemEntity()->GetNode()->GetParent(), SceneMgr_GetUICameraNode());
        const KaVector target = SpecialItemToPlayer_TargetFor(c.player);
        EXPECT_FLOAT_EQ(target.x, c.cornerX);
        // The hold place lies on the same side as the corner but nearer the middle, at 1.5 instead
        // of 3.2.
        EXPECT_FLOAT_EQ(SpecialItemToPlayer_HoldFor(c.player).x, c.cornerX > 0 ? 1.5f : -1.5f);
        ASSERT_FALSE(sounds.plays.empty());
        EXPECT_EQ(sounds.plays.back().cue, kSpecialItemSpawnSound);
        EXPECT_FLOAT_EQ(sounds.plays.back().volume, 1.0f);
        // The flight is taken away and a frame is run before the next case, because OnlyFlight
        // expects to find a single one.
        flight->RemoveFromScene();
        rig->Frame();
    }
}

// With no distance to cover, the flight does not wait for its 30 frames: state 1 comes in the
// first update. The position is still the corner at that point, not yet the hold place.
TEST_F(FlightTest, AStartOnTheTargetArrivesInTheFirstUpdate) {
    SpecialItemToPlayer* flight = Spawn(SpecialItemToPlayer_TargetFor(0), 0);
    ASSERT_NE(flight, nullptr);
    rig->Frame();
    EXPECT_EQ(flight->GetState(), 1);
    ExpectNear(flight->GetPosition(), -3.2f, -2.6f, -7.0f);
}

// The low game speed shows that flight, arrival and lifetime count real frames. The flight takes
// 30 frames, the trail and item go shortly after arrival, and the whole show lasts 80.
TEST_F(FlightTest, TheItemFliesThirtyRealFramesThenGoesWithItsTrailAndTheShowEndsAtEighty) {
    GameSpeed = 0.2f;
    SpecialItemToPlayer* flight = Spawn(KaVector{0, 0, -50, 1}, 1);
    ASSERT_NE(flight, nullptr);
    SceneNode* node = flight->GetNode();
    // The extra references on the node and the flight keep both readable after the show has
    // removed itself. They are released at the end of the test.
    node->Grab();
    flight->Grab();
    float lastAngle = -1.0f;
    for (int frame = 1; frame <= 30; ++frame) {
        rig->Frame();
        ASSERT_EQ(flight->GetState(), 0) << "frame " << frame;
        EXPECT_GT(flight->GetSpinAngle(), lastAngle);
        lastAngle = flight->GetSpinAngle();
    }
    // Frame 30 ran at t = 29 / 30; its trail sits at the arc's point.
    const KaVector expected = SpecialItemToPlayer_PathPoint(2, KaVector{0, 0, -50, 1}, SpecialItemToPlayer_TargetFor(1),
                                                            29.0f / 30.0f);
    ExpectNear(flight->GetPosition(), expected.x, expected.y, expected.z);
    const KaMatrix& trail = flight->GetTrailEffect()->GetNode()->GetLocalMatrix();
    EXPECT_NEAR(trail.m[12], expected.x, 1e-3f);
    EXPECT_NEAR(trail.m[13], expected.y, 1e-3f);
    EXPECT_NEAR(trail.m[14], expected.z, 1e-3f);
    EntityObj* item = flight->GetItemEntity();
    ASSERT_NE(item, nullptr);
    const KaMatrix& placed = item->GetNode()->GetLocalMatrix();
    EXPECT_NEAR(placed.m[12], expected.x, 1e-3f);
    EXPECT_NEAR(placed.m[13], expected.y, 1e-3f);
    // The item's matrix is set before the angle advances, so after frame 30 it holds 29 steps: 29
    // * 4 + 0.5 * 406 = 319 degrees. The spin runs in the negative direction, and the constant
    // turns degrees into radians.
    const float angle = -(29 * 4.0f + 0.5f * (28 * 29 / 2)) * 0.017453292f;  // the angle before the last step
    EXPECT_NEAR(placed.m[0], std::cos(angle) * 2.0f, 1e-3f) << "rotation, then the tuned scale";
    // 4 + 4.5 + ... : the spin speed grows by 0.5 each frame.
    EXPECT_NEAR(flight->GetSpinAngle(), 30 * 4.0f + 0.5f * (29 * 30 / 2), 1e-2f);
    rig->Frame();  // the 31st frame still flies: 50 frames left is not below the hold time
    EXPECT_EQ(flight->GetState(), 0);
    rig->Frame();
    EXPECT_EQ(flight->GetState(), 1) << "arrived after 30 real frames despite the slow motion";
    EXPECT_NE(flight->GetTrailEffect(), nullptr);
    rig->Frames(3);
    EXPECT_EQ(flight->GetTrailEffect(), nullptr) << "3 frames after arrival";
    EXPECT_EQ(flight->GetItemEntity(), nullptr);
    ASSERT_NE(flight->GetArrivalEffect(), nullptr);
    // By now the flight has left the corner for player 1's hold place. The loop below stops at -5
    // frames remaining, so a show that never ends fails the test instead of hanging it.
    ExpectNear(flight->GetPosition(), 1.5f, -1.1f, -4.0f);
    while (!node->IsDead() && flight->GetRemaining() > -5.0f) rig->Frame();
    EXPECT_TRUE(node->IsDead());
    EXPECT_NEAR(flight->GetRemaining(), 0.0f, 1e-4f) << "the show ends 80 real frames after the spawn";
    EXPECT_EQ(flight->GetArrivalEffect(), nullptr);
    flight->Release();
    node->Release();
}

TEST_F(FlightTest, TheShowEndsWhenItsPlayerStopsPlaying) {
    SpecialItemToPlayer* flight = Spawn(KaVector{0, 0, -50, 1}, 0);
    ASSERT_NE(flight, nullptr);
    rig->Frames(3);
    EXPECT_FALSE(flight->GetNode()->IsDead());
    players.playing[0] = 0;
    SceneNode* node = flight->GetNode();
    // Grabbed before the frame that ends the show, so that IsDead can still be asked afterwards.
    node->Grab();
    rig->Frame();
    EXPECT_TRUE(node->IsDead());
    node->Release();
    rig->Frame();
    EXPECT_TRUE(Live<SpecialItemToPlayer>().empty());
    // The item is a child of the UI camera node and not of the flight, so its removal has to be
    // checked separately from the flight's.
    std::vector<EntityObj*> entities;
    Collect(SceneMgr_GetUICameraNode(), &entities);
    EXPECT_TRUE(entities.empty()) << "the item went with the flight";
}

// The thunder flies from z = -12 to (-0.5, 0, -2), about 10 units. It turns toward the target on
// the way, but its rotation is frozen once it comes within two units, where a small step would
// swing the direction widely.
TEST_F(FlightTest, TheThunderAimsUntilTwoUnitsHoldsAtTheTargetAndStops) {
    Look({0, 0, 0, 1}, {0, 0, -1, 1});
    TowerThunderToPlayer_Spawn(KaVector{0, 0, -12, 1}, 0, 10.0f);
    std::vector<TowerThunderToPlayer*> found;
    Collect(SceneMgr_GetCameraNode(), &found);
    ASSERT_EQ(found.size(), 1u);
    TowerThunderToPlayer* thunder = found[0];
    ASSERT_NE(thunder->GetForester(), nullptr);
    SceneNode* node = thunder->GetNode();
    node->Grab();
    thunder->Grab();
    ExpectNear(thunder->GetPosition(), 0, 0, -12);
    rig->Frame();
    const int32_t first[3] = {thunder->GetRotation()[0], thunder->GetRotation()[1], thunder->GetRotation()[2]};
    // The bitwise or is zero only if all three angles are zero, so a turn about a single axis is
    // enough to pass.
    EXPECT_NE(first[0] | first[1] | first[2], 0) << "turned from straight down toward the target";
    int32_t kept[3] = {0, 0, 0};
    int checked = 0;
    bool near = false;
    for (int frame = 2; frame <= 14; ++frame) {
        rig->Frame();
        // The comparison stands before the distance check, so it starts one frame after the
        // thunder first came near. The rotation stored in that first near frame is the reference.
        if (near) {
            ++checked;
            EXPECT_EQ(thunder->GetRotation()[0], kept[0]) << "kept within two units, frame " << frame;
            EXPECT_EQ(thunder->GetRotation()[1], kept[1]);
            EXPECT_EQ(thunder->GetRotation()[2], kept[2]);
        }
        const KaVector& p = thunder->GetPosition();
        // The distance to the target at (-0.5, 0, -2).
        const float d = std::sqrt((p.x + 0.5f) * (p.x + 0.5f) + p.y * p.y + (p.z + 2) * (p.z + 2));
        if (d < 2.0f && !near) {
            near = true;
            std::copy(thunder->GetRotation(), thunder->GetRotation() + 3, kept);
        }
    }
    // Without this the rotation checks could pass by never having run.
    EXPECT_GT(checked, 2);
    rig->Frames(2);
    EXPECT_EQ(thunder->GetState(), 1);
    ExpectNear(thunder->GetPosition(), -0.5f, 0, -2);
    EXPECT_FALSE(node->IsDead());
    rig->Frames(30);
    EXPECT_TRUE(node->IsDead()) << "stopped and removed when its time ran out";
    thunder->Release();
    node->Release();
}

}  // namespace
}  // namespace vfxtest
