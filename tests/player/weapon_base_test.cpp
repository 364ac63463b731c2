// The weapon base (placement in front of the camera, logic only while the player plays, recoil
// reports) and the bullet base (flight, ending, hit delivery).
#include <gtest/gtest.h>

#include <cmath>

#include "cabinet/gun/gun_mgr.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "player/player_mgr.h"
#include "player/weapon/gatling_bullets.h"
#include "player/weapon/kv2_bullet.h"
#include "player/weapon/kv2_weapon.h"
#include "player/weapon_fixture.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/physics/world_rig.h"

namespace playertest {
namespace {

using Bytes = std::vector<uint8_t>;

// A weapon that makes the base's calls visible: it counts its logic updates, asks for recoil on in
// each of them and bends the aim by `tilt`. The constructor sets the three fields that decide
// which recoil is reported and how it ends out of play.
class ProbeWeapon final : public KV2Weapon {
public:
    ProbeWeapon(KaObject3D* model, uint8_t recoilKind, int32_t stopWhenIdle, float duration)
        : KV2Weapon(0, 0, model) {
        m_RecoilKind = recoilKind;
        m_StopRecoilWhenIdle = stopWhenIdle;
        m_RecoilDuration = duration;
    }
    void UpdateEquipped() override {
        ++updates;
        SendRecoil(1);
    }
    void AdjustAimDirection(D3DXVECTOR4* direction) override { direction->y += tilt; }
    int32_t updates = 0;
    float tilt = 0.0f;
};

// Hands the object to a new node under the scene root; the node owns it.
template <class T>
T* InScene(T* object) {
    SceneNode* node =
        new SceneNode(SceneMgr_GetRootNode(), KaMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
    // The object is attached before either reference is released, so the scene already holds both
    // when the creator's references go. The returned pointer is borrowed and lasts as long as the
    // node does.
    node->Attach(object);
    node->Release();
    object->Release();
    return object;
}

class WeaponBaseTest : public WeaponTest {
protected:
    // The recoil reports of kind 3 (the probe's), leaving out the player's own gun.
    std::vector<Bytes> ProbeRecoil() {
        std::vector<Bytes> out;
        for (const Bytes& payload : Payloads(kRecoil)) {
            // In these three-byte reports the second byte is the on flag and the third the kind,
            // so {1, 1, 3} turns kind 3 on.
            if (payload.size() == 3 && payload[2] == 3) out.push_back(payload);
        }
        return out;
    }
};

// The unit camera-space ray through the player's aim for the fixture's camera (45 degrees,
// 16:9), which looks down -z from the origin, so camera and world space agree.
D3DXVECTOR3 ExpectedAim() {
    float u = 0.0f;
    float v = 0.0f;
    GunMgr_GetShotPositionNormalized(&u, &v, 0, 0);
    // The product is 0.7854 radians, so t is tan(22.5 degrees), about 0.414. An aim at u = 1, v =
    // 0 gives (0.736, 0.414, -1) before the length is divided out; v grows downwards, hence its
    // reversed sign.
    const float t = std::tan(8192.0f * 9.58738e-05f * 0.5f);
    const D3DXVECTOR3 ray((2.0f * u - 1.0f) * t * (16.0f / 9.0f), (1.0f - 2.0f * v) * t, -1.0f);
    const float length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
    return ray / length;
}

void ExpectNear3(const float* row, const D3DXVECTOR3& want, const char* what) {
    EXPECT_NEAR(row[0], want.x, 1e-5f) << what;
    EXPECT_NEAR(row[1], want.y, 1e-5f) << what;
    EXPECT_NEAR(row[2], want.z, 1e-5f) << what;
}

TEST_F(WeaponBaseTest, TheModelStandsAtTheViewOffsetLevelWithTheHorizonAndTurnsTowardsTheAim) {
    LoadWeaponBanks();
    ReadyWithWeapons();
    ProbeWeapon* weapon = InScene(new ProbeWeapon(DataMgr_CreateObject3D(0, 0), 0, 0, 0.0f));
    ASSERT_NE(weapon->GetModel(), nullptr);
    ASSERT_NE(weapon->GetModel()->GetNode(), nullptr);
    struct Case {
        const char* name;
        uint8_t x, y;
        float tilt;
    };
    for (const Case& c : {Case{"centre", 128, 128, 0.0f}, Case{"top right", 255, 0, 0.0f},
                          Case{"lower left, model tilted", 20, 230, 0.12f}}) {
        SCOPED_TRACE(c.name);
        m_Gun[0].x = c.x;
        m_Gun[0].y = c.y;
        weapon->tilt = c.tilt;
        Step();
        const D3DXVECTOR3 aim = ExpectedAim();
        const D3DXVECTOR3 stored = weapon->GetAimDirection();
        // The tilt must not reach the stored aim. In the third case the model's forward y is aim.y
        // + 0.12 while the stored y stays aim.y.
        ExpectNear3(&stored.x, aim, "the stored aim is the ray through the aim point");
        const KaMatrix& m = weapon->GetModel()->GetNode()->GetWorldMatrix();
        ExpectNear3(&m.m[12], D3DXVECTOR3(-0.18f, -0.208f, -0.68f), "at the view offset");
        ExpectNear3(&m.m[8], D3DXVECTOR3(aim.x, aim.y + c.tilt, aim.z), "forward row: the adjusted aim");
        EXPECT_NEAR(m.m[1], 0.0f, 1e-6f) << "the side axis stays level";
        EXPECT_NEAR(std::hypot(m.m[0], m.m[2]), 1.0f, 1e-5f);
        const D3DXVECTOR3 at = weapon->GetModelPosition();
        ExpectNear3(&at.x, D3DXVECTOR3(-0.18f, -0.208f, -0.68f), "GetModelPosition");
        // These bounds prove that the aim really moved: had it stayed at the centre, the expected
        // and actual values above would still agree.
        if (c.x == 255) {
            EXPECT_GT(aim.x, 0.1f);
        }
        if (c.y == 0) {
            EXPECT_GT(aim.y, 0.1f);
        }
    }
}

TEST_F(WeaponBaseTest, ItsOwnLogicRunsOnlyWhileThePlayerPlays) {
    ReadyWithWeapons();
    ProbeWeapon* weapon = InScene(new ProbeWeapon(nullptr, 0, 0, 0.0f));
    EXPECT_EQ(weapon->GetModel(), nullptr) << "no model instance: no entity";
    Steps(2);
    EXPECT_EQ(weapon->updates, 2);
    PlayerMgr_SetHoldMode(0);
    Steps(3);
    EXPECT_NE(P(0)->GetState(), PLAYER_STATE_PLAY);
    EXPECT_EQ(weapon->updates, 2);
    PlayerMgr_ResetHoldMode(-1);
    StepUntil([this] { return P(0)->GetState() == PLAYER_STATE_PLAY; });
    // StepUntil stops on the frame in which the state returns to play; one more frame lets the
    // weapon's logic run in it.
    Step();
    EXPECT_GT(weapon->updates, 2);
}

TEST_F(WeaponBaseTest, LeavingPlayTurnsTheRecoilOffOnceByTheIdleFlagOrTheDuration) {
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t stopWhenIdle;
        float duration;
        int32_t offInFrame;  // frames away from play until the off report; 0: none
    };
    // With the idle flag the off comes in the first frame even though the duration is 5. Without
    // it the duration has to pass in full first: 3 gives frame 4, and 0 gives frame 1.
    const Case cases[] = {
        {"stop when idle", 3, 1, 5.0f, 1},
        {"after a duration of 3 frames", 3, 0, 3.0f, 4},
        {"a duration of 0", 3, 0, 0.0f, 1},
        {"no recoil kind", 0, 1, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt by hand to give each case fresh recoil state. Tearing down first
        // keeps the pairs matched, as the framework ran one set-up before the loop and runs one
        // teardown after it.
        TearDown();
        SetUp();
        ReadyWithWeapons();
        InScene(new ProbeWeapon(nullptr, c.kind, c.stopWhenIdle, c.duration));
        Step();
        Drain();
        PlayerMgr_SetHoldMode(0);
        int32_t offFrame = 0;
        for (int32_t frame = 1; frame <= 6; ++frame) {
            Step();
            // Reading does not consume the reports, so an off is found again in later frames;
            // offFrame keeps the first, and ProbeRecoil can still count them afterwards.
            const auto off = Payloads(kRecoil);
            for (const Bytes& payload : off) {
                if (payload == Bytes({1, 0, c.kind}) && offFrame == 0) offFrame = frame;
            }
            // One frame more than needed is played, so that a second off would be caught by the
            // count below.
            if (offFrame != 0 && frame >= offFrame + 1) break;
        }
        EXPECT_EQ(offFrame, c.offInFrame);
        if (c.kind != 0) {
            EXPECT_EQ(ProbeRecoil(), (std::vector<Bytes>{Bytes({1, 0, 3})})) << "exactly one off";
        }
    }
}

TEST_F(WeaponBaseTest, OnlyChangesAreReportedAndAutoPlayReportsOff) {
    ReadyWithWeapons();
    ProbeWeapon weapon(nullptr, 3, 1, 0.0f);
    // Six requests give three reports, since repeats of the last value are dropped: on, off, on.
    for (int32_t on : {1, 1, 1, 0, 0, 1}) weapon.SendRecoil(on);
    EXPECT_EQ(ProbeRecoil(), (std::vector<Bytes>{Bytes({1, 1, 3}), Bytes({1, 0, 3}), Bytes({1, 1, 3})}));
    Drain();
    m_Game.autoPlay = 1;
    // A new weapon has reported nothing yet, so its first report goes out even though it is an
    // off. The on requests count as off here, which makes the other two repeats.
    ProbeWeapon automatic(nullptr, 3, 1, 0.0f);
    for (int32_t on : {1, 1, 0}) automatic.SendRecoil(on);
    EXPECT_EQ(ProbeRecoil(), (std::vector<Bytes>{Bytes({1, 0, 3})}));
}

class BulletBaseTest : public WeaponTest {
protected:
    // A bullet launched from `start` along -z; the test holds a reference to watch it end.
    template <class T = KV2Bullet>
    T* Launch(float speed, float acceleration, float life, const D3DXVECTOR3& start = D3DXVECTOR3(1, 2, 3)) {
        auto* bullet = new T;
        // The extra reference keeps the bullet readable after its node is gone, which is how the
        // tests see it end. TearDown gives it back.
        bullet->Grab();
        BulletLaunch launch{};
        D3DXMatrixIdentity(&launch.orientation);
        launch.start = start;
        launch.direction = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
        launch.life = life;
        launch.speed = speed;
        launch.acceleration = acceleration;
        launch.damage = 7.0f;
        launch.owner = 1;
        KV2Bullet_Launch(bullet, launch);
        m_Held.push_back(bullet);
        return bullet;
    }
    void TearDown() override {
        for (KV2Bullet* bullet : m_Held) bullet->Release();
        m_Held.clear();
        WeaponTest::TearDown();
    }
    std::vector<KV2Bullet*> m_Held;
};

TEST_F(BulletBaseTest, TheBulletIsAtStartPlusDirectionTimesTheTravelUnderSpeedAndAcceleration) {
    struct Case {
        float speed, acceleration;
    };
    for (const Case& c : {Case{0.0f, 0.4f}, Case{0.5f, 0.2f}, Case{2.0f, -0.1f}}) {
        KV2Bullet* bullet = Launch(c.speed, c.acceleration, 100.0f);
        // t starts at 0 because the first frame after the launch shows the bullet at its start.
        // For speed 2 and acceleration -0.1 at t = 5 the travel is -1.25 + 10 = 8.75, so z is 3 -
        // 8.75 = -5.75.
        for (int32_t t = 0; t <= 5; ++t) {
            Step();
            const float travel = c.acceleration * 0.5f * float(t * t) + c.speed * float(t);
            EXPECT_FLOAT_EQ(bullet->GetPosition().z, 3.0f - travel) << "t = " << t;
            EXPECT_FLOAT_EQ(bullet->GetDistance(), travel);
            EXPECT_EQ(bullet->GetPosition().x, 1.0f);
            EXPECT_FLOAT_EQ(bullet->GetNode()->GetWorldMatrix().m[14], bullet->GetPosition().z)
                << "the node follows";
        }
    }
}

TEST_F(BulletBaseTest, ABulletEndsInThePreAfterItsLifeItsDistanceOrItsFinishedFlag) {
    struct Case {
        const char* name;
        float speed, life, maxDistance;
        int32_t finishAfter;  // frames after which the owner sets the finished flag; 0: never
        int32_t goneAfter;    // frames after which the node is gone
    };
    // A bullet of life 5 flies through five frames, t = 0 to 4, and is gone in the sixth. At 1
    // unit a frame the distance is exactly 3 at t = 3, which does not end it; 4 at t = 4 does, in
    // the frame after.
    const Case cases[] = {
        {"life 0: the first Pre", 0.0f, 0.0f, 80.0f, 0, 1},
        {"life 5", 0.0f, 5.0f, 80.0f, 0, 6},
        {"past 3 units at t = 4", 1.0f, 100.0f, 3.0f, 0, 6},
        {"finished by its owner", 0.0f, 100.0f, 80.0f, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KV2Bullet* bullet = Launch(c.speed, 0.0f, c.life);
        bullet->SetMaxDistance(c.maxDistance);
        int32_t frames = 0;
        // The cap of 20 frames turns a bullet that never ends into a failed comparison, not an
        // endless loop.
        while (bullet->GetNode() != nullptr && frames < 20) {
            Step();
            ++frames;
            if (frames == c.finishAfter) bullet->SetFinished(1);
        }
        EXPECT_EQ(frames, c.goneAfter);
        if (c.life == 0.0f) {
            EXPECT_EQ(bullet->GetElapsed(), 0.0f) << "it never moved";
        }
    }
}

TEST_F(BulletBaseTest, AHitOnABodyWithoutOwnerDeliversNothingAndTheBulletFliesOnTestingNoMore) {
    Lua("GATLING_BULLET_RADIUS = 0.1 GATLINGBULLET_INVISIBLE_HIT_SPARK_PERCENT = 0");
    Target* behind = Box(COLLISION_CATEGORY_ENEMY, -10.0f);
    for (bool ownerless : {false, true}) {
        SCOPED_TRACE(ownerless ? "an ownerless body in front" : "a clear path");
        behind->hits.clear();
        BoxShape* shape = new BoxShape(1.0f, 1.0f, 1.0f);
        RigidBody* wall = new RigidBody(0.0f, shape, testsupport::TranslationMatrix(0.0f, 0.0f, -5.0f));
        shape->Release();
        // The wall has the target's category and stands nearer, at 5 units against 10, so the
        // bullet meets it first. It joins the world in the ownerless pass alone, but is released
        // in both.
        wall->SetCollisionCategories(COLLISION_CATEGORY_ENEMY, 0xFFFFFFFFu);
        if (ownerless) PhysicsWorld_AddBody(wall);
        auto* bullet = Launch<GatlingBulletInvisible>(1.0f, 0.0f, 30.0f, D3DXVECTOR3(0, 0, 0));
        // Fourteen frames at speed 1 end at t = 13, z = -13, beyond both the wall and the target,
        // so a target without hits shows that the ownerless contact ended the testing.
        Steps(14);
        if (ownerless) {
            EXPECT_TRUE(bullet->HasHit());
            EXPECT_TRUE(behind->hits.empty()) << "no further hit tests";
            EXPECT_NE(bullet->GetNode(), nullptr) << "still flying";
            EXPECT_LT(bullet->GetPosition().z, -12.0f);
            PhysicsWorld_RemoveBody(wall);
        } else {
            ASSERT_EQ(behind->hits.size(), 1u);
            const RecordedHit& hit = behind->hits.front();
            EXPECT_EQ(hit.type, RAYCAST_TYPE_PLAYER);
            EXPECT_EQ(hit.info.source, ShotSource::Gatling);
            EXPECT_EQ(hit.info.player, 1);
            EXPECT_EQ(hit.info.damage, 7.0f);
            EXPECT_EQ(hit.info.mode, kShotModeOrdinary);
            EXPECT_FLOAT_EQ(hit.info.direction[2], -1.0f);
            EXPECT_EQ(bullet->GetNode(), nullptr) << "a delivered hit ends the bullet";
        }
        wall->Release();
    }
}

}  // namespace
}  // namespace playertest
