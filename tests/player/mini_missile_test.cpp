// The mini-missile's flight: time and lift by the shot's length, the launch delay, the spread
// bending to opposite sides, the orientation, the sweep and what it ignores, the explosion at the
// hit or the target, the smoke trail, the start following the launcher, and the jump bullet.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/game_mgr_entries.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "player/enemy_hit_services.h"
#include "player/mini_missile_fixture.h"
#include "player/special/explosion_wave.h"
#include "player/weapon/jump_bullet.h"
#include "player/weapon/weapon_matrix.h"
#include "player/weapon_mgr_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "vfx/smoke/smoke_mgr.h"

namespace playertest {
namespace {

// Gives the expected positions without asking the missile. The four weights add up to 1, so the
// result is p0 at t = 0 and p3 at t = 1, and c0 and c1 only pull the path between them.
D3DXVECTOR3 MissileBezier(const D3DXVECTOR3& p0, const D3DXVECTOR3& c0, const D3DXVECTOR3& c1, const D3DXVECTOR3& p3,
                   float t) {
    const float u = 1.0f - t;
    return p0 * (u * u * u) + c0 * (3.0f * u * u * t) + c1 * (3.0f * u * t * t) + p3 * (t * t * t);
}

D3DXVECTOR3 WaveNodePosition(const SceneObj* object) {
    const KaMatrix& m = object->GetNode()->GetWorldMatrix();
    return D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
}

// Create runs after the base SetUp, so a test can launch at once. Tests that loop over cases call
// TearDown and SetUp themselves; the pairs stay balanced with the framework's own calls, and a
// case does not see the waves of the one before.
class MiniMissileFlightTest : public MiniMissileTest {
protected:
    void SetUp() override {
        MiniMissileTest::SetUp();
        Create();
    }
    // A missile of player 0 from launch slot 2 on a node under the scene root.
    MiniMissile* Launch(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float distance, float delay = -1.0f,
                        float spread = 0.0f) {
        auto* missile = new MiniMissile(start, direction, distance, delay, spread);
        missile->SetOwnerPlayer(0);
        missile->SetLaunchSlot(2);
        SceneNode* node = new SceneNode(SceneMgr_GetRootNode(), WeaponToKa(Identity()));
        node->Attach(missile);
        // Both objects came from new with a reference of their own. Dropping it after the attach
        // leaves the missile to its node and the node to the scene, so the returned pointer is
        // borrowed and lasts only as long as the missile stays in the tree.
        node->Release();
        missile->Release();
        return missile;
    }
    static D3DXMATRIX Identity() {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        return m;
    }
    static std::vector<ExplosionWave*> Waves() { return Under<ExplosionWave>(); }
};

// Life and lift scale with distance / MM_DIST, held at 1. A shot of 20 gives 20 / 40 = 0.5, so 15
// frames and half the lift; a shot of 60 gets no more than one of 40.
TEST_F(MiniMissileFlightTest, ShorterShotsTakeProportionallyLessTimeAndLiftAndReachTheTargetAtTheEnd) {
    struct Case {
        float distance;
        float life;
        float lift;
    };
    // MM_DIST 40, MM_LIFE_DEFAULT 30, lift offsets 4 and 2.
    for (const Case& c : {Case{20.0f, 15.0f, 0.5f}, Case{40.0f, 30.0f, 1.0f}, Case{60.0f, 30.0f, 1.0f}}) {
        SCOPED_TRACE(c.distance);
        TearDown();
        SetUp();
        const D3DXVECTOR3 p0(0.0f, -1.0f, -2.0f);
        const D3DXVECTOR3 d(0.0f, 0.0f, -1.0f);
        MiniMissile* missile = Launch(p0, d, c.distance);
        EXPECT_FLOAT_EQ(missile->GetLife(), c.life);
        const D3DXVECTOR3 target = p0 + d * c.distance;
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        const D3DXVECTOR3 c0 = p0 + d * (c.distance * 0.25f) + up * (4.0f * c.lift);
        const D3DXVECTOR3 c1 = p0 + d * (c.distance * 0.75f) + up * (2.0f * c.lift);
        const int32_t frames = static_cast<int32_t>(c.life);
        for (int32_t f = 1; f <= frames; ++f) {
            Step();
            const D3DXVECTOR3 expected = MissileBezier(p0, c0, c1, target, float(f) / c.life);
            ASSERT_NEAR(missile->GetPosition().y, expected.y, 1e-3f) << f;
            ASSERT_NEAR(missile->GetPosition().z, expected.z, 1e-3f) << f;
            if (f < frames) {
                ASSERT_TRUE(Waves().empty()) << f;
            }
        }
        EXPECT_NEAR(missile->GetPosition().z, target.z, 1e-3f);
        std::vector<ExplosionWave*> waves = Waves();
        ASSERT_EQ(waves.size(), 1u) << "the time is over: the explosion at the target";
        EXPECT_EQ(waves[0]->GetKind(), 1);
        EXPECT_EQ(waves[0]->GetSource(), 0);
        EXPECT_EQ(waves[0]->GetDamage(), 50.0f);
        EXPECT_EQ(waves[0]->GetMaxRadius(), 5.0f);
        EXPECT_NEAR(WaveNodePosition(waves[0]).z, target.z, 1e-4f);
        Steps(2);
        EXPECT_TRUE(Missiles().empty());
        EXPECT_LE(Waves().size(), 1u) << "one explosion only";
    }
}

// A delay of 2.5 falls to 1.5, 0.5 and -0.5 over three steps, and the missile flies in the very
// frame that takes it below 0. The spread turns the lift about the flight direction: 30 degrees
// give an x of 0.5 and a y of 0.866 in size, and -30 degrees mirror only the x part.
TEST_F(MiniMissileFlightTest, TheLaunchDelayHoldsTheMissileAndTheSpreadBendsToOppositeSides) {
    const D3DXVECTOR3 p0(0.0f, 0.0f, -2.0f);
    const D3DXVECTOR3 d(0.0f, 0.0f, -1.0f);
    MiniMissile* left = Launch(p0, d, 40.0f, 2.5f, 30.0f);
    MiniMissile* right = Launch(p0, d, 40.0f, 2.5f, -30.0f);
    EXPECT_NEAR(left->GetLift().x, -right->GetLift().x, 1e-5f);
    EXPECT_NEAR(std::fabs(left->GetLift().x), 0.5f, 1e-5f) << "sin 30";
    EXPECT_NEAR(left->GetLift().y, std::cos(30.0f * 0.017453292f), 1e-5f);
    Steps(2);
    EXPECT_EQ(left->GetPosition(), p0) << "still waiting at 0.5 frames of delay";
    EXPECT_EQ(left->GetElapsed(), 0.0f);
    Step();
    EXPECT_EQ(left->GetElapsed(), 1.0f) << "below 0: flying";
    Steps(6);
    EXPECT_GT(left->GetElapsed(), 0.0f);
    EXPECT_GT(std::fabs(left->GetPosition().x), 0.1f);
    EXPECT_NEAR(left->GetPosition().x, -right->GetPosition().x, 1e-4f) << "mirror images";
    EXPECT_NEAR(left->GetPosition().y, right->GetPosition().y, 1e-4f);
}

TEST_F(MiniMissileFlightTest, TheModelPointsAlongTheFlight) {
    MiniMissile* missile = Launch(D3DXVECTOR3(0.0f, 0.0f, -2.0f), D3DXVECTOR3(0.0f, 0.0f, -1.0f), 40.0f);
    ASSERT_NE(missile->GetModelEntity(), nullptr);
    for (int32_t f = 0; f < 10; ++f) {
        Step();
        const D3DXVECTOR3 flight = WeaponNormalize3(missile->GetPosition() - missile->GetPreviousPosition());
        const KaMatrix& m = missile->GetModelEntity()->GetNode()->GetWorldMatrix();
        // Elements 8 to 10 are the matrix's third row, the model's z axis in the world. The flight
        // direction comes from the last two positions, and a dot product above 0.99 between unit
        // vectors allows about 8 degrees of difference.
        const D3DXVECTOR3 axis(m.m[8], m.m[9], m.m[10]);
        EXPECT_GT(D3DXVec3Dot(&axis, &flight), 0.99f) << f;
        EXPECT_NEAR(m.m[14], missile->GetPosition().z, 1e-4f) << f;
    }
}

TEST_F(MiniMissileFlightTest, TheSweepExplodesOnItsGroupsButNotOnStageBodiesNearTheCamera) {
    Lua("MM_CTRL_POINT_0_Y_OFFSET = 0 MM_CTRL_POINT_1_Y_OFFSET = 0");
    struct Case {
        const char* name;
        uint32_t group;
        float boxZ;
        bool explodesAtBox;
    };
    // The boxes' front faces stand at z = -1 and z = -7, ahead of a missile that starts at -0.2. A
    // stage polygon is flown through at the near place and hit at the far one, while an enemy at
    // the near place is hit, so being near does not spare every group.
    for (const Case& c : {Case{"stage polygon near the eye", COLLISION_CATEGORY_STAGE_POLYGON, -2.0f, false},
                          Case{"stage ground near the eye", COLLISION_CATEGORY_STAGE_GROUND, -2.0f, false},
                          Case{"stage polygon further away", COLLISION_CATEGORY_STAGE_POLYGON, -8.0f, true},
                          Case{"enemy near the eye", COLLISION_CATEGORY_ENEMY, -2.0f, true},
                          Case{"breakable", COLLISION_CATEGORY_BREAKABLE, -8.0f, true},
                          Case{"glass is not swept", COLLISION_CATEGORY_GLASS, -8.0f, false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // With no lift the curve is a straight line along z and cannot pass over a box. It is set
        // after SetUp, for the state this case launches in.
        Lua("MM_CTRL_POINT_0_Y_OFFSET = 0 MM_CTRL_POINT_1_Y_OFFSET = 0");
        Box(c.group, c.boxZ);
        MiniMissile* missile = Launch(D3DXVECTOR3(0.0f, 0.0f, -0.2f), D3DXVECTOR3(0.0f, 0.0f, -1.0f), 20.0f);
        // Read before the flight, as the missile is gone once it has exploded.
        const D3DXVECTOR3 target = missile->GetTarget();
        StepUntil([] { return !Waves().empty(); }, 40);
        std::vector<ExplosionWave*> waves = Waves();
        ASSERT_EQ(waves.size(), 1u);
        const float boxFront = c.boxZ + 1.0f;
        if (c.explodesAtBox) {
            // The missile covers more than a unit a frame on average (20 units in 15 frames), so
            // 0.3 asks for the contact point and not just for the position at the end of a frame.
            EXPECT_NEAR(WaveNodePosition(waves[0]).z, boxFront, 0.3f) << "at the hit point";
        } else {
            EXPECT_NEAR(WaveNodePosition(waves[0]).z, target.z, 1e-3f) << "flew on to its target";
        }
    }
}

TEST_F(MiniMissileFlightTest, SmokePuffsPerDeltaLengthAndNoneWithoutALength) {
    MiniMissile* missile = Launch(D3DXVECTOR3(0.0f, 0.0f, -2.0f), D3DXVECTOR3(0.0f, 0.0f, -1.0f), 40.0f);
    Step();
    const float step = WeaponLength3(missile->GetPosition() - missile->GetPreviousPosition());
    ASSERT_GT(step, 0.5f);
    // The first frame of a shot of 40 moves about 1.1 units, up as well as forward; 1.1 / 0.5 =
    // 2.2 is rounded up to 3 puffs.
    EXPECT_EQ(g_SmokeMgr->GetPuffCount(), static_cast<size_t>(std::ceil(step / 0.5f)));
    // In Lua "0/0" is NaN, which a test such as length <= 0 does not catch, because comparisons
    // with NaN are false. None of the three values may add a puff.
    for (const char* spacing : {"0", "-1", "0/0"}) {
        SCOPED_TRACE(spacing);
        const size_t before = g_SmokeMgr->GetPuffCount();
        Lua((std::string("MM_SMOKE_DELTA_LEN = ") + spacing).c_str());
        Step();
        EXPECT_EQ(g_SmokeMgr->GetPuffCount(), before);
    }
}

TEST_F(MiniMissileFlightTest, ZeroTuningValuesGiveNoNaN) {
    struct Case {
        const char* lua;
        float life;
        bool explodesAtOnce;
    };
    // With MM_DIST at 0 there is no ratio to take, and the shot gets the full 30 frames. The other
    // two halve the table's value for a shot of 20: 0 x 0.5 = 0 and -5 x 0.5 = -2.5, lives that
    // are over at the first step.
    for (const Case& c : {Case{"MM_DIST = 0", 30.0f, false}, Case{"MM_LIFE_DEFAULT = {0, 0, 0, 0, 0, 0}", 0.0f, true},
                          Case{"MM_LIFE_DEFAULT = {-5, -5, -5, -5, -5, -5}", -2.5f, true}}) {
        SCOPED_TRACE(c.lua);
        TearDown();
        SetUp();
        Lua(c.lua);
        MiniMissile* missile = Launch(D3DXVECTOR3(0.0f, 0.0f, -2.0f), D3DXVECTOR3(0.0f, 0.0f, -1.0f), 20.0f);
        EXPECT_FLOAT_EQ(missile->GetLife(), c.life);
        Step();
        // An exploded missile is gone with its node.
        for (MiniMissile* live : Missiles()) {
            EXPECT_TRUE(std::isfinite(live->GetPosition().x) && std::isfinite(live->GetPosition().y) &&
                        std::isfinite(live->GetPosition().z));
        }
        EXPECT_EQ(Missiles().empty(), c.explodesAtOnce);
        EXPECT_EQ(Waves().size(), c.explodesAtOnce ? 1u : 0u);
        if (c.explodesAtOnce) {
            // The start at -2 and 20 units along -z make -22: a missile without any time still
            // explodes at its target, not where it started.
            EXPECT_NEAR(WaveNodePosition(Waves()[0]).z, -22.0f, 1e-4f);
        }
    }
}

// The start follows the gun's launch point, so a gun is needed here: hence the base fixture and
// Equip in place of Launch. The two ends go by different rules: the start is refreshed from the
// launcher in flight, the target is fixed at the shot.
TEST_F(MiniMissileTest, TheCurveStartFollowsTheLauncherWhileItsEndStays) {
    MiniMissileGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(dynamic_cast<MiniMissileGun*>(WeaponMgr_GetWeapon(0)), gun) << "what the smoke puffs read";
    Volley(gun);
    std::vector<MiniMissile*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 4u);
    MiniMissile* missile = missiles[0];
    const D3DXVECTOR3 target = missile->GetTarget();
    Camera(KaVector{2.0f, 1.0f, 0.0f, 1.0f}, KaVector{2.0f, 1.0f, -10.0f, 1.0f}, 8192, 16.0f / 9.0f);
    Step();
    const D3DXVECTOR3 launch = gun->GetLaunchPoint(missile->GetLaunchSlot());
    EXPECT_NEAR(launch.x, 2.0f, 0.6f) << "the launcher moved with the camera";
    EXPECT_NEAR(missile->GetStart().x, launch.x, 1e-4f);
    EXPECT_NEAR(missile->GetStart().y, launch.y, 1e-4f);
    EXPECT_NEAR(missile->GetTarget().x, target.x, 1e-3f) << "the end stays";
    EXPECT_NEAR(missile->GetTarget().z, target.z, 1e-3f);
    D3DXVECTOR3 muzzle;
    gun->GetMuzzlePosition(&muzzle, missile->GetLaunchSlot());
    EXPECT_EQ(muzzle, launch);
    // Slots run from 0 to 3. The variable still holds the launch point here, so a zero vector
    // shows that the call wrote its output and did not just return.
    gun->GetMuzzlePosition(&muzzle, 4);
    EXPECT_EQ(muzzle, D3DXVECTOR3(0.0f, 0.0f, 0.0f)) << "past the four points";
}

class JumpSpawnRecorder final : public EnemyHitHandler {
public:
    void SpawnJumpBullet(const JumpBulletSpawn&) override { ++spawned; }
    int32_t spawned = 0;
};

JumpBulletSpawn JumpRecord(const D3DXVECTOR3& a, const D3DXVECTOR3& k) {
    return JumpBulletSpawn{0, {1.0f, 2.0f, -5.0f, 1.0f}, {a.x, a.y, a.z, 0.0f}, {k.x, k.y, k.z, 0.0f}};
}

TEST_F(MiniMissileFlightTest, TheJumpBulletFacesAwayFromTheViewer) {
    struct Case {
        D3DXVECTOR3 a;
        D3DXVECTOR3 k;
        D3DXVECTOR3 view;
        D3DXVECTOR3 y;
    };
    // In each pair the record stays the same and the view turns round: (0, 0, -1) comes out as it
    // is when the view points the same way, and negated when the view points back.
    for (const Case& c : {Case{{0, 0, -1}, {0, 1, 0}, {0, 0, -1}, {0, 0, -1}},
                          Case{{0, 0, -1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}},
                          Case{{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}},
                          Case{{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {-1, 0, 0}}}) {
        const D3DXMATRIX m = JumpBullet_Orientation(JumpRecord(c.a, c.k), c.view);
        const D3DXVECTOR3 y(m._31, m._32, m._33);
        EXPECT_NEAR(y.x, c.y.x, 1e-5f);
        EXPECT_NEAR(y.y, c.y.y, 1e-5f);
        EXPECT_NEAR(y.z, c.y.z, 1e-5f);
        const D3DXVECTOR3 x(m._11, m._12, m._13);
        const D3DXVECTOR3 up(m._21, m._22, m._23);
        EXPECT_NEAR(D3DXVec3Dot(&x, &y), 0.0f, 1e-5f);
        EXPECT_NEAR(D3DXVec3Dot(&up, &y), 0.0f, 1e-5f);
        EXPECT_NEAR(D3DXVec3Dot(&x, &x), 1.0f, 1e-5f);
        EXPECT_EQ(m._44, 1.0f);
    }
}

TEST_F(MiniMissileFlightTest, AnEnemysSpawnMakesAJumpBulletThatLivesTwoFramesOfGameTime) {
    PlayerMgr_SetEnemyHitHandler(nullptr);
    const auto framesAlive = [this](float speed) {
        GmMgr_SetGameSpeed(speed);
        JumpBullet_Spawn(JumpRecord({0, 0, -1}, {0, 1, 0}));
        std::vector<JumpBullet*> bullets = Under<JumpBullet>();
        EXPECT_EQ(bullets.size(), 1u);
        if (bullets.size() != 1u) return -1;
        EXPECT_FALSE(bullets[0]->HasEffect()) << "no pool: no effect player";
        const D3DXVECTOR4 at = bullets[0]->GetEffectPosition();
        EXPECT_EQ(at.z, -5.0f);
        int32_t frames = 0;
        while (!Under<JumpBullet>().empty() && frames < 20) {
            EXPECT_EQ(bullets[0]->GetEffectPosition().z, at.z) << "nothing shown, nothing moves";
            Step();
            ++frames;
        }
        return frames;
    };
    const int32_t normal = framesAlive(1.0f);
    const int32_t half = framesAlive(0.5f);
    EXPECT_GT(normal, 1);
    // One step of each count does not scale with the speed, so it is taken off first: 3 steps at
    // full speed would go with 5 at half speed, 2 and 4 of them being living time.
    EXPECT_EQ(half - 1, 2 * (normal - 1)) << "twice the frames of living at half speed";

    JumpSpawnRecorder handler;
    PlayerMgr_SetEnemyHitHandler(&handler);
    JumpBullet_Spawn(JumpRecord({0, 0, -1}, {0, 1, 0}));
    PlayerMgr_SetEnemyHitHandler(nullptr);
    EXPECT_EQ(handler.spawned, 1) << "an installed handler goes first";
    EXPECT_TRUE(Under<JumpBullet>().empty());
}

}  // namespace
}  // namespace playertest
