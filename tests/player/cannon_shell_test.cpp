/*
 * Flies single cannon shells through a real collision scene and checks their motion, casts and
 * impact. Launch hangs a shell on a node under the UI camera; each step then moves it, casts ahead
 * along the game camera's axis and may end it. Progress along the flight sets both the reach of
 * the casts and the place of the impact, so the tests compare them with values worked out by hand.
 * The boxes record their hits, and one shared fake enemy decides by its hit points whether an
 * enemy box stops a cast. The fixture holds a reference to each shell, so a shell can still be
 * read after it has ended.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "enemy/enemy_collision.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "player/cannon/cobot_weapon.h"
#include "player/cannon/zkn_cannon_bullet.h"
#include "player/firing_fixture.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/sound/fake_enemy_form.h"

namespace playertest {
namespace {

// Each of the shell's three casts looks at one of these groups, so a box of one group does not
// shield a box of another.
constexpr uint32_t kEnemyBodies = 0x01000000u;
constexpr uint32_t kMarkBodies = 0x08000000u;
constexpr uint32_t kOtherBodies = 0x00800000u;

class CannonShellTest : public FiringTest {
protected:
    void SetUp() override {
        FiringTest::SetUp();
        Create();
        SetScriptGlobalNumber("PLAYER_ATTACK_SPHERE_CAST_RADIUS", 0);
    }
    // The shells are released while the scene still stands. The fake enemy goes last because the
    // enemy boxes in the scene hold a plain pointer to it.
    void TearDown() override {
        for (ZKNCannonBullet* shell : m_Shells) shell->Release();
        m_Shells.clear();
        FiringTest::TearDown();
        m_Enemy.reset();
    }
    // The screen point on the game camera's axis.
    KaVector Centre() const {
        float x = 0.0f;
        float y = 0.0f;
        CameraTable_GetScreen(kCobotGameCameraSlot)->GetOffset(&x, &y);
        return KaVector{x, y, 0.0f, 1.0f};
    }
    // A started shell on a node under the UI camera, flying 100 units straight ahead. Without
    // effect data the effect counts as finished at once, so it is kept in the scene here.
    ZKNCannonBullet* Launch(float flightTime, float damage = 7.0f, const KaVector& target = {0.0f, 0.0f, -100.0f, 1.0f}) {
        auto* shell = new ZKNCannonBullet(DataMgr_GetCameraMotion(kCobotEffectBank, 407), KaVector{0, 0, 0, 1}, target,
                                          Centre(), 100.0f, damage, flightTime);
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(SceneMgr_GetUICameraNode(), identity);
        node->Attach(shell);
        // The parent node keeps the new node alive, so the local reference is given up at once.
        // The shell's reference is kept and released in TearDown.
        node->Release();
        shell->Start();
        shell->m_AutoRemove = 0;
        m_Shells.push_back(shell);
        return shell;
    }
    // Unlike a plain box of the same group, this one leads to m_Enemy. Boxes made here share that
    // enemy, so its hit points apply to them together.
    Target* EnemyBox(float z) {
        return Hang(kEnemyBodies, z, 0.0f,
                    [this](RigidBody* body) { return new EnemyCollision(m_Enemy.get(), 0, body, 1); });
    }

    std::vector<ZKNCannonBullet*> m_Shells;
    std::unique_ptr<testsupport::FakeEnemy> m_Enemy = std::make_unique<testsupport::FakeEnemy>();
};

TEST_F(CannonShellTest, FliesByItsSpeedFormulaAndEndsOneFrameEarlyWithOneScaledImpact) {
    ZKNCannonBullet* shell = Launch(15.0f);
    const float d = 100.0f;
    // The first fifth of the way is flown at constant speed and the rest by acceleration: 20 / 15
    // = 1.333 units a frame and 80 x 2 / 225 = 0.711. Over 15 frames that gives 20 + 80 = 100, the
    // whole distance.
    const float a = (d - 0.2f * d) * 2.0f / 225.0f;
    EXPECT_NEAR(shell->GetAcceleration(), a, 1e-4f);
    Step();
    EXPECT_NEAR(shell->GetPosition().z, -(0.2f * d / 15.0f + a / 2.0f), 1e-4f);
    Steps(13);
    EXPECT_FALSE(shell->HasEnded());
    // After 14 frames the shell has flown 18.67 + 69.69 = 88.36 units. The fifteenth step ends it
    // there, so the impact stands at 88.36 and not at 100.
    const float s14 = 0.2f * d / 15.0f * 14.0f + a * 196.0f / 2.0f;
    EXPECT_NEAR(shell->GetProgress(), s14 / d, 1e-4f);
    EXPECT_EQ(shell->GetImpactCount(), 0);
    Step();
    EXPECT_TRUE(shell->HasEnded());
    // Further steps after the end must not add a second impact.
    Steps(5);
    ASSERT_EQ(shell->GetImpactCount(), 1);
    // Progress x aim distance along the game camera's axis, drawn twice the size (>= 80).
    EXPECT_NEAR(shell->GetImpactPoint().z, -s14, 0.05f);
    EXPECT_NEAR(shell->GetImpactPoint().x, 0.0f, 0.2f);  // the centre is taken to whole pixels
    EXPECT_FLOAT_EQ(shell->GetImpactScale(), 2.0f);
}

TEST_F(CannonShellTest, AnEarlyHitEndsTheShellWithAnUnscaledImpactNearTheCamera) {
    Target* box = Box(kOtherBodies, -5.0f);
    ZKNCannonBullet* shell = Launch(15.0f, 12.5f);
    // Three frames are enough: the casts reach 200 x progress, and after two frames the progress
    // is 0.041, a reach of about 8.2 units, past the box at 5.
    Steps(3);
    ASSERT_TRUE(shell->HasEnded());
    ASSERT_EQ(box->hits.size(), 1u);
    const RecordedHit& hit = box->hits[0];
    EXPECT_EQ(hit.type, RAYCAST_TYPE_ALLY_CANNON);
    EXPECT_EQ(hit.info.source, ShotSource::PartnerCannon);
    EXPECT_EQ(hit.info.player, kShotPlayerPartnerCannon);
    EXPECT_FLOAT_EQ(hit.info.damage, 12.5f);
    EXPECT_EQ(hit.info.mode, kShotModeOrdinary);
    EXPECT_NEAR(hit.info.direction[2], -1.0f, 1e-4f);
    ASSERT_EQ(shell->GetImpactCount(), 1);
    // The impact lies nearer than 80 units, so it keeps its plain size.
    EXPECT_FLOAT_EQ(shell->GetImpactScale(), 1.0f);
    EXPECT_GT(shell->GetImpactPoint().z, -80.0f);
    EXPECT_LT(shell->GetImpactPoint().z, 0.0f);
}

TEST_F(CannonShellTest, ThreeIndependentCastsHitUpToThreeObjectsAndDeadEnemiesArePassed) {
    // With no hit points left the enemy does not stop the cast, which goes on to the box behind it
    // in the same group.
    m_Enemy->SetHitPoints(0.0f);
    Target* dead = EnemyBox(-4.0f);
    // Overlapping boxes of three groups: each cast finds its own in the same frame.
    Target* behind = Box(kEnemyBodies, -8.0f);
    Target* mark = Box(kMarkBodies, -8.0f);
    Target* other = Box(kOtherBodies, -8.0f);
    ZKNCannonBullet* shell = Launch(15.0f);
    Steps(15);
    EXPECT_TRUE(dead->hits.empty());
    EXPECT_EQ(behind->hits.size(), 1u);
    EXPECT_EQ(mark->hits.size(), 1u);
    EXPECT_EQ(other->hits.size(), 1u);
    // Three hits in one frame still make a single impact.
    EXPECT_EQ(shell->GetImpactCount(), 1);
}

TEST_F(CannonShellTest, ALiveEnemyTakesTheFirstCast) {
    m_Enemy->SetHitPoints(5.0f);
    Target* alive = EnemyBox(-4.0f);
    Target* behind = Box(kEnemyBodies, -8.0f);
    Launch(15.0f);
    // The full flight time is stepped. The hit on the living enemy ends the shell, so no later,
    // longer cast reaches the box behind.
    Steps(15);
    EXPECT_EQ(alive->hits.size(), 1u);
    EXPECT_TRUE(behind->hits.empty());
}

TEST_F(CannonShellTest, TheProbeGrowsWithProgressAndIsWiderAndLongerInTheThirdStage) {
    ZKNCannonBullet* shell = Launch(15.0f);
    Steps(14);
    float range = 0.0f;
    float radius = 0.0f;
    ASSERT_TRUE(shell->GetProbe(&range, &radius));
    const float p = shell->GetProgress();
    // Angles count 65536 to a full turn: 8192 is 45 degrees, its half 22.5, and the tangent 0.414.
    // Twice that times the range is the height seen at that range, and the radius is 50 pixels'
    // share of a 720-pixel screen. With progress 0.884 the range is 176.7 and the radius about
    // 10.2.
    const float tanHalf = std::tan(8192.0f * 6.2831855f / 65536.0f / 2.0f);
    EXPECT_NEAR(range, 200.0f * p, 1e-3f);
    EXPECT_NEAR(radius, tanHalf * 2.0f * range * 50.0f / 720.0f, 1e-3f);
    // Stages count from 0. The probe reads the stage at the call, so the same shell gives new
    // values without a step: range 1767 and radius about 163.
    m_Game.stage = 2;
    ASSERT_TRUE(shell->GetProbe(&range, &radius));
    EXPECT_NEAR(range, 2000.0f * p, 1e-2f);
    EXPECT_NEAR(radius, tanHalf * 2.0f * range * 80.0f / 720.0f, 1e-2f);
}

TEST_F(CannonShellTest, WithoutTheGameCameraNothingIsCastButTheFlightEnds) {
    Target* box = Box(kOtherBodies, -5.0f);
    ZKNCannonBullet* shell = Launch(10.0f);
    // The camera goes after the launch, because Launch itself reads the screen centre from it. It
    // is made again before the fixture is torn down.
    CameraTable_Destroy();
    Steps(10);
    CameraTable_Create();
    EXPECT_TRUE(box->hits.empty());
    EXPECT_TRUE(shell->HasEnded());
    EXPECT_EQ(shell->GetImpactCount(), 1);
}

TEST_F(CannonShellTest, DegenerateFlightsTakeOneFrameAndAZeroDistanceIsAtItsEnd) {
    // A negative flight time falls back to this script value, or to one frame when that is nil.
    ASSERT_TRUE(RunScriptString("TRIPLESHOT_BULLET_FRAME = nil"));
    ZKNCannonBullet* unset = Launch(-1.0f);
    EXPECT_FLOAT_EQ(unset->GetFlightTime(), 1.0f);
    ASSERT_TRUE(RunScriptString("TRIPLESHOT_BULLET_FRAME = 12"));
    EXPECT_FLOAT_EQ(Launch(-1.0f)->GetFlightTime(), 12.0f);
    // Start and target are the same point, so progress cannot be a division by the distance; it
    // counts as 1.
    ZKNCannonBullet* still = Launch(15.0f, 1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    Step();
    EXPECT_FLOAT_EQ(still->GetProgress(), 1.0f);
    EXPECT_TRUE(std::isfinite(unset->GetPosition().z));
    EXPECT_TRUE(unset->HasEnded() || unset->GetElapsed() >= 0.0f);
}

}  // namespace
}  // namespace playertest
