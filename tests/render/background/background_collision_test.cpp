// Background collisions in a running scene: the script functions that add and remove them, and the
// world hit handler's effects, delays, sounds and shared counters when shots land on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "render/background/background_collision.h"
#include "render/background/background_mgr.h"
#include "render/background/background_script.h"
#include "render/background/world_hit_table.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "support/framework/print_capture.h"
#include "support/render/world_hit_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/marks/bullet_mark_mgr.h"
#include "vfx/timer_obj.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace {

using testsupport::BoxCol;
using testsupport::FloorCol;
using testsupport::WorldHitRig;

// These type bits are combined with a low part that picks the surface, so kGround | 0x20 is
// 0x00800020. The collision group of a body is built from the type bits alone.
constexpr uint32_t kGround = 0x00800000u;
constexpr uint32_t kWall = 0x00008000u;

// The mode follows the source: only a Snipe record gets the snipe mode, and a Gatling record stays
// ordinary.
ShotHitInfo PlayerShot(int32_t player, ShotSource source = ShotSource::PlayerShot) {
    ShotHitInfo info;
    info.source = source;
    info.player = player;
    info.mode = source == ShotSource::Snipe ? kShotModeSnipe : kShotModeOrdinary;
    return info;
}

class BackgroundCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The effect entries that the tests count in the log, such as 206, 128 and 355, are all in
        // this list.
        rig = std::make_unique<WorldHitRig>(std::vector<int32_t>{31, 112, 128, 191, 200, 206, 210, 340, 355});
        // The counters are shared by all collisions and outlive a test, so each test has to start
        // them from zero. The fixed seed does the same for the random picks.
        WorldHit_Counters() = WorldHitCounters{};
        KaMathSetIntSeed(4321, 0);
        SetScriptGlobalNumber("ENEMY_HIT_EFFECT_DELAY_FRAME", 10.0);
        SetScriptGlobalInt("MACHINEGUN_BLAST_NUM_DELTA", 4);
        // 25 above the origin: every hit on the floor's centre is 25 away, a delay of 5 frames.
        rig->Look({0, 25, 0, 1}, {0, 0, -10, 1});
    }
    void TearDown() override { rig.reset(); }

    // A floor collision of both triangles' attribute at (x, 0, 0).
    BackgroundCollision* Floor(int32_t id, uint32_t attribute, float x = 0.0f) {
        // The attribute is part of the file name, so floors with different attributes never
        // overwrite each other's mesh: kGround | 0x20 gives "floor8388640.col". Floors with the
        // same attribute rewrite the same content.
        const std::string name = "floor" + std::to_string(attribute) + ".col";
        rig->WriteCol(name, FloorCol(attribute, attribute));
        BackgroundAddCollision(id, name.c_str(), x);
        // The new collision is the last in the manager's list. The pointer is only borrowed and is
        // good until its id is removed.
        return g_CBackgroundMgr->GetCollisions().back();
    }
    // A shot straight down at (x, z) from 25 above; the collision it hit, or null.
    BackgroundCollision* ShootDown(float x, float z, E_RAYCAST_TYPE type, ShotHitInfo* info) {
        // The ray runs from y = 25 down to -25, so a floor at 0 is met halfway. Casting it
        // triggers no effects; the hit handler runs only through CallHitDelegates below.
        Contact hit{};
        if (!WorldHitRig::Ray({x, 25, z, 1}, {0, -50, 0, 0}, &hit)) return nullptr;
        auto* collision = dynamic_cast<BackgroundCollision*>(hit.secondBody->GetOwner());
        if (collision != nullptr) collision->CallHitDelegates(type, hit, info);
        return collision;
    }
    // How many started effects of the entry run in the next frame.
    int32_t RunningAfterFrame(int32_t entry) {
        // The log is cleared first, so the count covers one frame only. The call itself moves the
        // scene on by that frame, which must be counted in when a delay is measured, and two calls
        // in a row look at different frames.
        rig->Effects().Log().Clear();
        rig->Frames(1);
        return rig->CountLog("update " + std::to_string(entry));
    }

    std::unique_ptr<WorldHitRig> rig;
};

TEST_F(BackgroundCollisionTest, AddCollisionPlacesTheMeshAndRemoveTakesEveryBodyOfTheId) {
    // The two triangles carry different types, so the body's group must be the union of both:
    // 0x00800000 | 0x00008000 = 0x00808000, without the low parts 0x20 and 0x10.
    rig->WriteCol("floor.col", FloorCol(kGround | 0x20, kWall | 0x10));
    // After the name come the position (5, 2, 0) and then the angles in degrees (0, 90, 0).
    BackgroundAddCollision(7, "floor.col", 5.0f, 2.0f, 0.0f, 0.0f, 90.0f, 0.0f);
    ASSERT_EQ(g_CBackgroundMgr->GetCollisions().size(), 1u);
    BackgroundCollision* first = g_CBackgroundMgr->GetCollisions().front();
    EXPECT_EQ(first->GetId(), 7);
    // -1 stands for no ricochet so far; real values start at 0.
    EXPECT_EQ(first->GetLastRicochet(), -1);
    RigidBody* body = first->GetBody();
    EXPECT_EQ(body->GetGroup(), 0x00808000u);
    EXPECT_EQ(body->GetMask(), 0x17000000u);
    EXPECT_FLOAT_EQ(body->GetLibraryBody()->getFriction(), 0.7f);
    EXPECT_FLOAT_EQ(body->GetLibraryBody()->getRestitution(), 0.2f);
    // An inverse mass of 0 makes the body static in Bullet, so hits cannot push it.
    EXPECT_EQ(body->GetLibraryBody()->getInvMass(), 0.0f);
    // Yaw 90 degrees: the x axis turns onto -z.
    const D3DXMATRIX placed = body->GetWorldMatrix();
    EXPECT_NEAR(placed._13, -1.0f, 1e-5f);
    EXPECT_NEAR(placed._31, 1.0f, 1e-5f);
    EXPECT_NEAR(placed._42, 2.0f, 1e-5f);
    // The node stands where the body is.
    rig->Frames(1);
    const KaMatrix& node = first->GetNode()->GetWorldMatrix();
    EXPECT_NEAR(node.m[12], 5.0f, 1e-5f);
    EXPECT_NEAR(node.m[13], 2.0f, 1e-5f);

    Contact hit{};
    // With the centre moved to x = 5, the hit at 14 and the miss at 16 put the edge between 9 and
    // 11 from the centre. A floor left at the origin would end before 14 and fail here.
    ASSERT_TRUE(WorldHitRig::Ray({14, 10, 0, 1}, {0, -20, 0, 0}, &hit)) << "inside the moved floor";
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);
    EXPECT_EQ(hit.secondBody, body);
    // Either triangle may answer the ray, so both attributes are accepted, each of them whole,
    // with its low part.
    EXPECT_TRUE(hit.secondAttribute == (kGround | 0x20) || hit.secondAttribute == (kWall | 0x10));
    EXPECT_FALSE(WorldHitRig::Ray({16, 10, 0, 1}, {0, -20, 0, 0}, &hit)) << "beyond its edge";

    // An id need not be unique: a second body gets id 7, and one removal must take both and leave
    // id 8.
    BackgroundAddCollision(7, "floor.col", 100.0f);
    BackgroundAddCollision(8, "floor.col", -100.0f);
    ASSERT_EQ(g_CBackgroundMgr->GetCollisions().size(), 3u);
    SceneNode* firstNode = first->GetNode();
    // Removal may drop the last other reference to the node. The extra one keeps it readable for
    // the IsDead check and is given back right after.
    firstNode->Grab();
    BackgroundRemoveCollision(7);
    ASSERT_EQ(g_CBackgroundMgr->GetCollisions().size(), 1u);
    EXPECT_EQ(g_CBackgroundMgr->GetCollisions().front()->GetId(), 8);
    EXPECT_TRUE(firstNode->IsDead());
    firstNode->Release();
    BackgroundRemoveCollision(99);
    EXPECT_EQ(g_CBackgroundMgr->GetCollisions().size(), 1u);
}

// The collision is listed although no mesh was loaded, so its presence in the list does not prove
// that there is anything to hit.
TEST_F(BackgroundCollisionTest, AMissingFileStillMakesACollisionThatNothingHits) {
    BackgroundAddCollision(3, "missing.col");
    ASSERT_EQ(g_CBackgroundMgr->GetCollisions().size(), 1u);
    Contact hit{};
    EXPECT_FALSE(WorldHitRig::Ray({0, 10, 0, 1}, {0, -20, 0, 0}, &hit));
}

TEST_F(BackgroundCollisionTest, MeshNamesThatLeaveTheCollisionFolderAreRefused) {
    rig->WriteCol("floor.col", FloorCol(kGround, kGround));
    // The names cover an empty string, parent steps with either slash, absolute paths, a drive
    // prefix and paths that climb out from inside: "a/../../floor.col" enters a, returns and then
    // goes one level above the folder. "sub/.." ends on the folder itself.
    const char* refused[] = {"", "../floor.col", "..\\floor.col", "/tmp/floor.col", "\\floor.col",
                             "a/../../floor.col", "C:floor.col", "sub/.."};
    for (const char* name : refused) {
        // A new capture for each name keeps the message of an earlier refusal from passing for
        // this one.
        testsupport::PrintCapture print;
        BackgroundAddCollision(1, name);
        EXPECT_TRUE(g_CBackgroundMgr->GetCollisions().empty()) << name;
        EXPECT_NE(print.Text().find("refused collision mesh name"), std::string::npos) << name;
    }
    BackgroundAddCollision(1, nullptr);
    EXPECT_TRUE(g_CBackgroundMgr->GetCollisions().empty());
    std::filesystem::create_directories("fs/collision/sub");
    rig->WriteCol("sub/floor.col", FloorCol(kGround, kGround));
    BackgroundAddCollision(1, "sub/floor.col");
    EXPECT_EQ(g_CBackgroundMgr->GetCollisions().size(), 1u) << "a plain relative sub-folder name is fine";
    // Only a whole ".." component is refused; two dots inside a longer file name are ordinary
    // characters.
    for (const char* name : {"a..b.col", "..hidden.col"}) EXPECT_TRUE(BackgroundCollision_IsPlainMeshName(name)) << name;
}

TEST_F(BackgroundCollisionTest, AShotShowsItsImpactAfterTheDistanceDelayAndSoundsAtOnce) {
    Floor(1, kGround | 0x20);
    ShotHitInfo info = PlayerShot(0);
    ASSERT_NE(ShootDown(0, 0, RAYCAST_TYPE_PLAYER, &info), nullptr);
    // The effect object exists as soon as the shot lands. Only its start is held back by a timer,
    // so the delay can be read before any frame runs.
    const auto effects = WorldHitRig::RootEffects();
    ASSERT_EQ(effects.size(), 1u);
    TimerObj* timer = WorldHitRig::StartTimerOf(effects[0]);
    ASSERT_NE(timer, nullptr);
    EXPECT_NEAR(timer->GetRemainingDelay(), 5.0f, 1e-4f) << "10 x 25 / 50";
    const KaMatrix& at = effects[0]->GetNode()->GetWorldMatrix();
    EXPECT_NEAR(at.m[12], 0.0f, 1e-4f);
    EXPECT_NEAR(at.m[13], 0.0f, 1e-4f);
    EXPECT_EQ(effects[0]->m_TimeScaler, SpeederGS::Instance());
    // No frame has passed yet, so the sound does not share the effect's delay. The cue is one of
    // five, 0x80037 to 0x8003B, hence the range.
    ASSERT_EQ(rig->Sounds().plays.size(), 1u);
    EXPECT_GE(rig->Sounds().plays[0].cue, 0x80037);
    EXPECT_LE(rig->Sounds().plays[0].cue, 0x8003B);
    EXPECT_FLOAT_EQ(rig->Sounds().plays[0].volume, 1.4f);

    // Three frames and the one inside RunningAfterFrame make four, still short of the delay of 5.
    // One more completes it, and the effect shows up in the sixth.
    rig->Frames(3);
    EXPECT_EQ(RunningAfterFrame(206), 0) << "the far soil effect waits";
    rig->Frames(1);
    EXPECT_EQ(RunningAfterFrame(206), 1);

    // Straight under the camera the distance, and with it the delay, is 0.
    rig->Look({3, 0.0f, 3, 1}, {3, -1, -10, 1});
    Contact hit{};
    ASSERT_TRUE(WorldHitRig::Ray({3, 5, 3, 1}, {0, -10, 0, 0}, &hit));
    g_CBackgroundMgr->GetCollisions().front()->CallHitDelegates(RAYCAST_TYPE_PLAYER, hit, &info);
    EXPECT_EQ(WorldHitRig::StartTimerOf(WorldHitRig::RootEffects().back()), nullptr) << "no delay at distance 0";
    // The single update comes from the first shot's effect, which is still running. Had the second
    // shot picked the far effect too, the count would be 2.
    EXPECT_EQ(RunningAfterFrame(206), 1) << "near soil is the small effect (207), not the far one";
}

TEST_F(BackgroundCollisionTest, MetalImpactsRunInRealTimeFifteenFramesSooner) {
    Floor(1, kGround | 0x10);
    // With the fixture's value of 10 the delay at this distance is only 5, and fifteen frames less
    // would fall below zero. At 40 it is 40 x 25 / 50 = 20, which leaves 5 to measure.
    SetScriptGlobalNumber("ENEMY_HIT_EFFECT_DELAY_FRAME", 40.0);  // delay 20, the metal effects 5
    rig->Shooters().weaponKind[0] = 0;
    ShotHitInfo info = PlayerShot(0, ShotSource::Gatling);
    ASSERT_NE(ShootDown(0, 0, RAYCAST_TYPE_PLAYER, &info), nullptr);
    const auto effects = WorldHitRig::RootEffects();
    ASSERT_EQ(effects.size(), 2u);
    for (PlixEffect* effect : effects) {
        // Metal effects are timed by SpeederNOGS, while the soil effect of the test above uses
        // SpeederGS.
        EXPECT_EQ(effect->m_TimeScaler, SpeederNOGS::GetInstance());
        ASSERT_NE(WorldHitRig::StartTimerOf(effect), nullptr);
        EXPECT_NEAR(WorldHitRig::StartTimerOf(effect)->GetRemainingDelay(), 5.0f, 1e-4f);
    }
    ASSERT_EQ(rig->Sounds().plays.size(), 1u);
    EXPECT_GE(rig->Sounds().plays[0].cue, 0x80059);
    EXPECT_LE(rig->Sounds().plays[0].cue, 0x8007F);
    // Weapon kind 0 at distance 25: 2.1 x 0.35 x (1 - 5 / 50).
    EXPECT_NEAR(rig->Sounds().plays[0].volume, 0.6615f, 1e-5f);
    rig->Frames(5);
    EXPECT_EQ(RunningAfterFrame(200), 1);
    EXPECT_EQ(RunningAfterFrame(112), 1);
    EXPECT_EQ(RunningAfterFrame(128), 0) << "no blast without the power-up";
}

TEST_F(BackgroundCollisionTest, TheBlastCounterIsSharedByEveryCollisionAndEveryBlastRow) {
    // With no distance delay a blast is already running in the frame after its hit, so the count
    // can be read hit by hit.
    SetScriptGlobalNumber("ENEMY_HIT_EFFECT_DELAY_FRAME", 0.0);
    Floor(1, kGround | 0x10, 0.0f);    // metal
    Floor(2, kGround | 0x90, 100.0f);  // indoor floor
    Floor(3, kGround | 0x00, -100.0f); // plain ground
    // Only player 0 has the power-up, so player 1's shots serve as the ones that must not count.
    rig->Shooters().powerUp[0] = 5;
    ShotHitInfo powered = PlayerShot(0);
    ShotHitInfo plain = PlayerShot(1);
    const float xs[] = {0.0f, 100.0f, -100.0f};
    std::vector<int32_t> blastsAfter;
    // The hits go round the three floors, so each floor and its row get three of the nine.
    // Separate counters would let each floor blast on its own first hit.
    for (int32_t hit = 0; hit < 9; ++hit) {
        ASSERT_NE(ShootDown(xs[hit % 3], 0, RAYCAST_TYPE_PLAYER, &powered), nullptr);
        // Shots without the power-up neither blast nor count.
        ASSERT_NE(ShootDown(xs[(hit + 1) % 3], 0, RAYCAST_TYPE_PLAYER, &plain), nullptr);
        blastsAfter.push_back(RunningAfterFrame(128));
    }
    // Every fourth powered hit blasts, starting with the first: hits 0, 4 and 8. Blasts keep
    // running, so the numbers add up. The shared counter goes 1, 2, 3, 0 and round again, and nine
    // hits leave it at 1.
    EXPECT_EQ(blastsAfter, (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(WorldHit_Counters().blast, 1u);
}

TEST_F(BackgroundCollisionTest, SnipeRicochetsNeverRepeatForOneObject) {
    BackgroundCollision* a = Floor(1, kWall | 0x40, 0.0f);
    BackgroundCollision* b = Floor(2, kWall | 0x40, 100.0f);
    ShotHitInfo snipe = PlayerShot(0, ShotSource::Snipe);
    std::vector<int32_t> onA;
    std::vector<int32_t> onB;
    for (int32_t shot = 0; shot < 40; ++shot) {
        // Two shots on a, then one on b: of the 40, a takes 27 and b 13. The shots on b in between
        // show that each object remembers its own last cue; one shared memory would let a repeat
        // itself across them.
        const bool hitA = shot % 3 != 2;
        rig->Sounds().plays.clear();
        ASSERT_EQ(ShootDown(hitA ? 0.0f : 100.0f, 0, RAYCAST_TYPE_PLAYER, &snipe), hitA ? a : b);
        ASSERT_EQ(rig->Sounds().plays.size(), 1u) << "the ricochet replaces the wall cue";
        const auto& play = rig->Sounds().plays[0];
        EXPECT_FLOAT_EQ(play.volume, 2.0f);
        ASSERT_GE(play.cue, 0x8008A);
        ASSERT_LE(play.cue, 0x8008C);
        (hitA ? onA : onB).push_back(play.cue);
    }
    for (const auto* cues : {&onA, &onB}) {
        // Only neighbours are compared: a cue may come back later, but not twice in a row on the
        // same object.
        for (size_t i = 1; i < cues->size(); ++i) EXPECT_NE((*cues)[i], (*cues)[i - 1]) << i;
    }
    // The collision stores the cue as an offset from the first one, so 0x8008B is kept as 1. The
    // starting value of -1 matches none of the offsets 0 to 2, which leaves the first pick free.
    EXPECT_EQ(a->GetLastRicochet(), onA.back() - 0x8008A);
    EXPECT_EQ(b->GetLastRicochet(), onB.back() - 0x8008A);
    // All three cues come up.
    for (int32_t cue = 0x8008A; cue <= 0x8008C; ++cue)
        EXPECT_NE(std::find(onA.begin(), onA.end(), cue), onA.end()) << std::hex << cue;
}

TEST_F(BackgroundCollisionTest, PartnerShellsShowAtOnceAndShellSnowIsSilent) {
    Floor(1, kGround | 0x50);
    ShotHitInfo shell;
    shell.source = ShotSource::PartnerCannon;
    // The shooter's index is a special value and no player's, so the handler has nobody to ask
    // about weapon or power-up.
    shell.player = kShotPlayerPartnerCannon;
    ASSERT_NE(ShootDown(0, 0, RAYCAST_TYPE_ALLY_CANNON, &shell), nullptr);
    const auto effects = WorldHitRig::RootEffects();
    ASSERT_EQ(effects.size(), 1u);
    // A player's shot at this same distance of 25 would wait 5 frames.
    EXPECT_EQ(WorldHitRig::StartTimerOf(effects[0]), nullptr) << "no delay for shells";
    EXPECT_EQ(RunningAfterFrame(340), 1);
    EXPECT_TRUE(rig->Sounds().plays.empty());
    EXPECT_TRUE(rig->Shooters().asked.empty()) << "the cannon's hits ask no player";
}

TEST_F(BackgroundCollisionTest, ShootersThatAreNoPlayerAskNoPlayerQuestions) {
    SetScriptGlobalNumber("ENEMY_HIT_EFFECT_DELAY_FRAME", 0.0);
    // With a step of 1 every powered hit blasts, so a single record wrongly treated as player 0's
    // would show up.
    SetScriptGlobalInt("MACHINEGUN_BLAST_NUM_DELTA", 1);
    Floor(1, kGround | 0x10, 0.0f);
    Floor(2, kGround | 0x50, 100.0f);
    // Player 0 gets both the power-up and weapon kind 0, so asking about him by mistake would add
    // a blast and lower the volume.
    rig->Shooters().powerUp[0] = 5;
    rig->Shooters().weaponKind[0] = 0;
    ShotHitInfo boss;
    boss.source = ShotSource::BossMachineGun;
    boss.player = 0;  // a stray index on a record that is no player's
    // This record has a player's source but an index that is no player's, the reverse of the boss
    // record. The null record is the third case.
    ShotHitInfo stray = PlayerShot(5);
    ShotHitInfo* records[] = {&boss, &stray, nullptr};
    for (ShotHitInfo* record : records) {
        rig->Sounds().plays.clear();
        ASSERT_NE(ShootDown(0, 0, RAYCAST_TYPE_PLAYER, record), nullptr);
        ASSERT_EQ(rig->Sounds().plays.size(), 1u);
        // 2.1 x (1 - 5 / 50) = 1.89. The factor 0.35 for weapon kind 0 must be missing, although
        // player 0 holds that kind; with it the volume would be 0.6615.
        EXPECT_NEAR(rig->Sounds().plays[0].volume, 1.89f, 1e-5f) << "the full metal volume at 25";
    }
    EXPECT_EQ(RunningAfterFrame(128), 0);
    EXPECT_TRUE(rig->Shooters().asked.empty());
    ASSERT_NE(ShootDown(100, 0, RAYCAST_TYPE_PLAYER, &boss), nullptr);
    // Both entries have to be read from the same frame. RunningAfterFrame would clear the log and
    // step again between them, so the steps are written out here.
    rig->Effects().Log().Clear();
    rig->Frames(1);
    EXPECT_EQ(rig->CountLog("update 355"), 1) << "the boss gun's own snow spark";
    EXPECT_EQ(rig->CountLog("update 191"), 0);

    // The same floor and settings with a genuine player record do blast, which shows that the zero
    // above comes from the shooter and not from the setup.
    ShotHitInfo player = PlayerShot(0);
    ASSERT_NE(ShootDown(0, 0, RAYCAST_TYPE_PLAYER, &player), nullptr);
    EXPECT_EQ(RunningAfterFrame(128), 1) << "the player's own shot blasts";
    EXPECT_FALSE(rig->Shooters().asked.empty());
}

TEST_F(BackgroundCollisionTest, ASurfaceWithNeitherTypeBitOnlyTakesTheMark) {
    rig->LoadMarkBank();
    SetScriptGlobalInt("PLAYER_BULLET_MARK_NUM_MAX", 2);
    SetScriptGlobalNumber("PLAYER_RANGE_OF_FIRE", 100.0);
    BulletMarkMgr_Create();
    BackgroundCollision* floor = Floor(1, kGround | 0x20);
    Contact hit{};
    // The ray and the handler are called separately here, since ShootDown leaves no chance to
    // change the attribute between them.
    ASSERT_TRUE(WorldHitRig::Ray({0, 25, 0, 1}, {0, -50, 0, 0}, &hit));
    // A breakable-style attribute on a background of id 1: the id picks mark type 7.
    hit.secondAttribute = 0x10000000u | 0x20u;
    ShotHitInfo info = PlayerShot(0);
    floor->CallHitDelegates(RAYCAST_TYPE_PLAYER, hit, &info);
    EXPECT_EQ(g_BulletMarkMgr->GetMarks().size(), 1u);
    EXPECT_TRUE(WorldHitRig::RootEffects().empty());
    EXPECT_TRUE(rig->Sounds().plays.empty());
    // The mark manager is global, so it goes here, before TearDown drops the rig, and does not
    // linger into the next test.
    BulletMarkMgr_Destroy();
}

}  // namespace
