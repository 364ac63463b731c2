// The mini-missile gun: the volley of a fresh gun, charging and its reticle, recoil, the warning
// and the time-out, the volley size's limits, the lock on screen and the points per enemy type.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/display_mode.h"
#include "enemy/enemy.h"
#include "player/mini_missile_fixture.h"
#include "player/player_mgr.h"
#include "game/script_globals.h"
#include "player/weapon_mgr_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "ui/shootpoint/ui_shoot_point.h"
#include "vfx/effect/plix_effect.h"

namespace playertest {
namespace {

constexpr int32_t kMmWarningSound = 0x70028;
constexpr int32_t kMmVolleySound = 0x2001F;

using RecoilBytes = std::vector<uint8_t>;

// Checks what one volley hands to its missiles, then that a second press with an empty launcher
// changes nothing.
TEST_F(MiniMissileTest, AFreshGunFiresAFullVolleyAfterItsEntryAndNothingBelowFullCharge) {
    MiniMissileGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetChargedCount(), 4);
    EXPECT_FLOAT_EQ(Reticle()->GetFrame(), 50.0f) << "the entry ends and the full reticle shows in the same frame";
    Drain();
    Volley(gun);
    std::vector<MiniMissile*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 4u);
    // The missiles are all created in the same frame, and the wait before the launch grows by
    // MM_SHOOT_DELTA, 3 frames, from one to the next.
    const float delays[4] = {0.0f, 3.0f, 6.0f, 9.0f};
    const int32_t slots[4] = {2, 3, 2, 3};
    for (size_t i = 0; i < 4; ++i) {
        // The missiles were made and stepped once this frame at most.
        EXPECT_NEAR(missiles[i]->GetLaunchDelay(), delays[i] - 1.0f, 1.0f) << i;
        EXPECT_EQ(missiles[i]->GetLaunchSlot(), slots[i]) << i;
        EXPECT_FLOAT_EQ(missiles[i]->GetShotDistance(), 40.0f) << "no target: MM_DIST " << i;
        // Around the aim: each component off by less than MM_NO_TARGET_OFFSET_RAY_FACTOR (0.1).
        const D3DXVECTOR3 off = missiles[i]->GetDirection() - gun->GetAimDirection();
        EXPECT_LT(std::fabs(off.x), 0.2f) << i;
        EXPECT_LT(std::fabs(off.y), 0.2f) << i;
        EXPECT_LT(std::fabs(off.z), 0.2f) << i;
    }
    // Compares two missiles of the same launch slot, so the difference cannot come from the slot.
    EXPECT_NE(missiles[0]->GetDirection(), missiles[2]->GetDirection()) << "random offsets";
    EXPECT_EQ(gun->GetChargedCount(), 0);
    EXPECT_EQ(m_Sounds.Count(kMmVolleySound), 1);
    // The middle byte is the recoil switch, 1 here and 0 when the first charge step is done. The
    // Drain before the volley keeps older output out of the comparison.
    EXPECT_EQ(Payloads(kRecoil), (std::vector<RecoilBytes>{{1, 1, 4}})) << "recoil on with the missile kind";
    EXPECT_TRUE(gun->IsReloadSoundPending());
    // The reticle follows the empty charge one frame after the volley.
    Step();
    EXPECT_EQ(Reticle()->GetScale(), 0.0f) << "an empty launcher hides the reticle";

    // The charge has hardly begun, so this press has to be ignored. The four missiles counted
    // afterwards are still those of the first volley.
    Shoot();
    Steps(2);
    EXPECT_EQ(Missiles().size(), 4u) << "a shot below full charge fires nothing";
    EXPECT_EQ(m_Sounds.Count(kMmVolleySound), 1);
}

TEST_F(MiniMissileTest, ChargeStepsHalveTheirIntervalWithTheEdgeFramesOnTheFirstAndLastStep) {
    MiniMissileGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    Volley(gun);
    Drain();
    // T = 40: steps of 40 + 15, 20, 10 and 5 + 15 frames, 1.875 T + 30 in all.
    std::vector<int32_t> steps;
    int32_t frames = 0;
    int32_t count = 0;
    float gaugeAfterVolley = -1.0f;
    // The limit of 200 frames ends the loop for a gun that stops charging, and the comparison of
    // the steps then fails.
    while (count < 4 && frames < 200) {
        Step();
        ++frames;
        if (frames == 1) gaugeAfterVolley = Reticle()->GetSubCursorFrame(MiniMissileGun::kGaugePart);
        if (gun->GetChargedCount() != count) {
            count = gun->GetChargedCount();
            steps.push_back(frames);
            if (count == 1) {
                EXPECT_EQ(Payloads(kRecoil), (std::vector<RecoilBytes>{{1, 0, 4}})) << "recoil off at the first step";
                EXPECT_EQ(Reticle()->GetLockOnFrame(0), 39.0f);
                EXPECT_EQ(Reticle()->GetScale(), 1.0f);
            }
        }
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{55, 75, 85, 105}));
    EXPECT_EQ(frames, 105) << "1.875 T + 30";
    // Right after the volley the gauge starts at its first frame: (T + 15 - timer) / (4 T + 30).
    EXPECT_NEAR(gaugeAfterVolley, (40.0f + 15.0f - 54.0f) / 190.0f * 209.0f + 5.0f, 1e-3f);
    EXPECT_EQ(Reticle()->GetSubCursorFrame(MiniMissileGun::kGaugePart), 0.0f) << "full: gauge frame 0";
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Reticle()->GetLockOnFrame(i), 39.0f) << i;
    EXPECT_FALSE(gun->IsReloadSoundPending()) << "stopped one step before full";

    Shoot();
    Steps(2);
    // The first missiles had a life of 30 frames and a launch delay of up to 9, and charging took
    // 105, so the four found here belong to the new volley.
    EXPECT_EQ(Missiles().size(), 4u) << "full again: the next volley (the first one is gone)";
}

TEST_F(MiniMissileTest, TheIconOfTheStepInProgressShowsItsProgress) {
    MiniMissileGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    Volley(gun);
    // Step 1 (count 0) lasts 55 frames; at timer 35 the progress is (40 - 35) / 40.
    StepUntil([gun] { return gun->GetChargeTimer() <= 35.0f; }, 60);
    ASSERT_FLOAT_EQ(gun->GetChargeTimer(), 35.0f);
    // The icon runs from frame 10 to 39 over the step. An eighth of the way is 0.125 * 29 + 10 =
    // 13.625, and a complete step ends at 39.
    EXPECT_FLOAT_EQ(Reticle()->GetLockOnFrame(0), 5.0f / 40.0f * 29.0f + 10.0f);
    EXPECT_FLOAT_EQ(Reticle()->GetLockOnFrame(1), 40.0f) << "the later icons keep the volley's frame";
}

TEST_F(MiniMissileTest, TheWarningPlaysOnceBelow180FramesAndTheTimeOutAsksForTheOwnGun) {
    MiniMissileGun* gun = Equip(200.0f);
    ASSERT_NE(gun, nullptr);
    // Stops about 30 frames after the mark at 180, so a warning repeated in each frame would
    // already have been counted many times.
    StepUntil([gun] { return gun->GetRemainingTime() < 150.0f; }, 100);
    ASSERT_EQ(m_Sounds.Count(kMmWarningSound), 1);
    StepUntil([] { return WeaponMgr_GetWeaponKind(0) == 4; }, 300);
    EXPECT_EQ(WeaponMgr_GetWeaponKind(0), 4) << "the own gun once the time is over";
    EXPECT_EQ(m_Sounds.Count(kMmWarningSound), 1);
}

TEST_F(MiniMissileTest, TheVolleySizeIsKeptToTheFourEntryTables) {
    struct Case {
        const char* mmNum;
        size_t missiles;
    };
    // The volley uses tables with four entries, so a larger MM_NUM is cut to 4. Zero, negative
    // numbers and NaN become 1, which means that the gun can always fire at least one missile.
    for (const Case& c : {Case{"9", 4u}, Case{"0", 1u}, Case{"-3", 1u}, Case{"0/0", 1u}, Case{"2", 2u}}) {
        SCOPED_TRACE(c.mmNum);
        TearDown();
        SetUp();
        Lua((std::string("MM_NUM = ") + c.mmNum).c_str());
        MiniMissileGun* gun = Equip();
        ASSERT_NE(gun, nullptr);
        Shoot();
        // The missiles waiting for their launch delay exist already, so two steps are enough to
        // count the whole volley.
        Steps(2);
        EXPECT_EQ(Missiles().size(), c.missiles);
    }
    // The first argument is the size of the volley and the second the missile's index in it. A
    // size without a table row gives 0 and must not read past the table.
    EXPECT_EQ(MiniMissileGun_SpreadAngle(2, 0), 30.0f);
    EXPECT_EQ(MiniMissileGun_SpreadAngle(2, 1), -30.0f);
    EXPECT_EQ(MiniMissileGun_SpreadAngle(3, 2), -60.0f);
    EXPECT_EQ(MiniMissileGun_SpreadAngle(4, 3), -75.0f);
    EXPECT_EQ(MiniMissileGun_SpreadAngle(5, 0), 0.0f) << "outside the table";
}

TEST_F(MiniMissileTest, ScreenProjectionAndTheStrictScreenBorder) {
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    ASSERT_GT(width, 0u);
    // The point lies straight ahead of the camera, so it has to land in the middle of the screen,
    // with a depth between the near plane at 0 and the far plane at 1.
    const D3DXVECTOR3 centre = MiniMissileGun::ProjectToScreen(D3DXVECTOR3(0.0f, 0.0f, -10.0f));
    EXPECT_NEAR(centre.x, float(width) / 2.0f, 1e-2f);
    EXPECT_NEAR(centre.y, float(height) / 2.0f, 1e-2f);
    EXPECT_GT(centre.z, 0.0f);
    EXPECT_LT(centre.z, 1.0f);
    const D3DXVECTOR3 above = MiniMissileGun::ProjectToScreen(D3DXVECTOR3(0.0f, 1.0f, -10.0f));
    EXPECT_LT(above.y, centre.y) << "screen y grows downwards";
    struct Case {
        D3DXVECTOR3 screen;
        bool on;
    };
    const float w = float(width);
    const float h = float(height);
    // The border itself counts as outside: x at 0 or the width, y at 0 or the height, and depth 0
    // or 1 are refused, while one pixel further in is accepted.
    for (const Case& c : {Case{{1.0f, 1.0f, 0.5f}, true}, Case{{0.0f, 10.0f, 0.5f}, false},
                          Case{{w, 10.0f, 0.5f}, false}, Case{{10.0f, 0.0f, 0.5f}, false},
                          Case{{10.0f, h, 0.5f}, false}, Case{{10.0f, 10.0f, 0.0f}, false},
                          Case{{10.0f, 10.0f, 1.0f}, false}, Case{{w - 1.0f, h - 1.0f, 0.99f}, true}}) {
        EXPECT_EQ(MiniMissileGun::IsOnScreen(c.screen), c.on)
            << c.screen.x << ", " << c.screen.y << ", " << c.screen.z;
    }
}

TEST_F(MiniMissileTest, CandidatesSortByScreenDistanceInsideTheRadiusAtMostMMNum) {
    MiniMissileGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    // Listed far, near, middle, a twin of near (same screen distance), then a fifth.
    Enemy* far = Spawn(1, 41, 3.0f, 0.0f, -10.0f);
    Enemy* nearOne = Spawn(2, 41, 0.5f, 0.0f, -10.0f);
    Enemy* middle = Spawn(3, 41, -1.5f, 0.0f, -10.0f);
    Enemy* twin = Spawn(4, 41, 0.5f, 0.0f, -10.0f);
    Spawn(5, 41, 2.0f, 0.0f, -10.0f);
    // This enemy and the unkillable one are nearer to the aim than the others. If either were not
    // filtered out, it would take the first place.
    Enemy* dead = Spawn(6, 41, 0.1f, 0.0f, -10.0f);
    dead->SetHitPoints(0.0f);
    Enemy* unkillable = Spawn(7, 41, 0.1f, 0.0f, -10.0f);
    unkillable->SetKillable(0);
    Step();
    std::vector<MiniMissileGun::LockCandidate> locked = gun->CollectLockCandidates();
    ASSERT_EQ(locked.size(), 4u) << "MM_NUM candidates at most";
    EXPECT_EQ(locked[0].enemy, nearOne);
    EXPECT_EQ(locked[1].enemy, twin) << "equal distances keep the list order";
    EXPECT_EQ(locked[2].enemy, middle);
    EXPECT_EQ(locked[3].enemy->GetId(), 5);
    EXPECT_NE(locked[3].enemy, far);
    const D3DXVECTOR3 node = NodeWorld(nearOne);
    EXPECT_NEAR(locked[0].nodePosition.x, node.x, 1e-4f);

    // Exactly on the radius locks; a hair inside it does not reach.
    const float radius = std::sqrt(locked[0].screenOffset.x * locked[0].screenOffset.x +
                                   locked[0].screenOffset.y * locked[0].screenOffset.y +
                                   locked[0].screenOffset.z * locked[0].screenOffset.z);
    // The number is changed with the gun already in hand and still takes effect, so the radius is
    // read again at each collection.
    SetScriptGlobalNumber("MM_LOCK_AREA_RADIUS", radius);
    locked = gun->CollectLockCandidates();
    ASSERT_EQ(locked.size(), 2u) << "the two at the radius";
    // The next smaller float is enough to lose both enemies, which shows that the comparison
    // includes the radius and has no tolerance.
    SetScriptGlobalNumber("MM_LOCK_AREA_RADIUS", std::nextafter(radius, 0.0f));
    EXPECT_TRUE(gun->CollectLockCandidates().empty());
}

TEST_F(MiniMissileTest, PointsPerEnemyType) {
    struct Case {
        const char* name;
        std::vector<int32_t> types;  // spawned nearest first
        size_t points;
    };
    // The points of the enemies are added up from the nearest on. Type 56 gives 4 when nearest and
    // 1 behind another, so {56, 1} gives 4 + 1 = 5 and {1, 56} gives 1 + 1 = 2. Type 7 gives 3 or
    // 1 in the same way. Type 41 gives none but still takes the nearest place.
    for (const Case& c : {Case{"nearest B2C takes all four", {56, 1}, 5u},
                          Case{"B2C behind takes one", {1, 56}, 2u},
                          Case{"nearest E08 takes three", {7}, 3u},
                          Case{"E01 its node", {1}, 1u},
                          Case{"other types no point", {41, 41}, 0u},
                          Case{"E08 behind takes one", {41, 7}, 1u}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MiniMissileGun* gun = Equip();
        ASSERT_NE(gun, nullptr);
        std::vector<Enemy*> made;
        // The growing x keeps the spawn order equal to the order by screen distance, because the
        // first enemy of a case has to be the nearest.
        float x = 0.2f;
        for (int32_t type : c.types) {
            made.push_back(Spawn(int32_t(made.size()) + 1, type, x, 0.0f, -10.0f));
            x += 0.7f;
        }
        Step();
        const std::vector<D3DXVECTOR3> points = gun->CollectLockTargets();
        ASSERT_EQ(points.size(), c.points);
        // The four points of the nearest enemy come first in the list, so the enemy behind it is
        // found at index 4.
        if (c.types[0] == 56) {
            // The offsets along the model's z axis, in table order, 0.5 above it.
            const float z[4] = {-2.5f, -1.0f, 1.0f, 2.5f};
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_NEAR(points[i].y - made[0]->GetEntity(-1)->GetNode()->GetWorldMatrix().m[13], 0.5f, 1e-4f);
                EXPECT_NEAR(points[i].z - made[0]->GetEntity(-1)->GetNode()->GetWorldMatrix().m[14], z[i], 1e-4f);
            }
            const D3DXVECTOR3 node = NodeWorld(made[1]);
            EXPECT_NEAR(points[4].x, node.x, 1e-4f) << "the E01 behind: its node";
        }
        if (c.types[0] == 1 && c.types.size() == 1) {
            const D3DXVECTOR3 node = NodeWorld(made[0]);
            EXPECT_NEAR(points[0].x, node.x, 1e-4f);
            EXPECT_NEAR(points[0].z, node.z, 1e-4f);
        }
    }
}

TEST_F(MiniMissileTest, TheVolleyFliesToTheLockedPoints) {
    MiniMissileGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    // A type 1 enemy gives exactly one point, so one missile gets a target and the other three
    // have to fly the plain MM_DIST.
    Enemy* enemy = Spawn(1, 1, 0.3f, 0.0f, -10.0f);
    Step();
    const D3DXVECTOR3 node = NodeWorld(enemy);
    Volley(gun);
    std::vector<MiniMissile*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 4u);
    const D3DXVECTOR3 target = missiles[0]->GetTarget();
    EXPECT_NEAR(target.x, node.x, 1e-3f);
    EXPECT_NEAR(target.y, node.y, 1e-3f);
    EXPECT_NEAR(target.z, node.z, 1e-3f);
    for (size_t i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(missiles[i]->GetShotDistance(), 40.0f) << "no point: " << i;
}

// Every live effect below a node, at any depth.
void EffectsBelow(SceneNode* node, std::vector<PlixEffect*>* out) {
    // Walks the tree depth first and appends to the caller's list, which is not cleared here.
    node->ForEachLinkedChild([out](SceneNode* child) {
        // This leaves only the lambda, so the walk goes on with the next sibling, but nothing
        // below a dead node is visited.
        if (child->IsDead()) return;
        if (auto* effect = dynamic_cast<PlixEffect*>(child->GetObject())) out->push_back(effect);
        EffectsBelow(child, out);
    });
}

TEST_F(MiniMissileTest, TheMuzzleSparkDrawsWithItsDrawStateOverride) {
    MiniMissileGun* gun = Equip();
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->GetModel(), nullptr);
    Volley(gun);
    std::vector<PlixEffect*> effects;
    EffectsBelow(gun->GetModel()->GetNode(), &effects);
    PlixEffect* spark = nullptr;
    // The spark has no name to look for, so it is recognised by its running life timer of 2
    // frames. If several effects match, the last one found is used.
    for (PlixEffect* effect : effects)
        if (effect->IsLifeTimerOn() && effect->GetLifeTime() == 2.0f) spark = effect;
    ASSERT_NE(spark, nullptr) << "the two-frame spark under the launcher";
    EXPECT_EQ(spark->m_SortGroupOn, 1);
    EXPECT_EQ(spark->m_SortGroup, 65535);
    KaEnv* channel = RenderChannel_GetEnv(spark->GetDrawLayer());
    ASSERT_NE(channel, nullptr);
    // The layer and the number of entries are noted before the draw, so the change made by this
    // one call can be told from what the channel already held.
    const uint16_t before = channel->GetAttr()->layer;
    const int32_t entries = channel->GetEntryCount();
    spark->Draw();
    ASSERT_GT(channel->GetEntryCount(), entries) << "the spark's player queued its draw";
    // The newest entry must carry the spark's own sort group as its layer. The channel's attribute
    // is changed just for this draw and has to be put back, or later draws in the channel would be
    // sorted with the spark.
    EXPECT_EQ(channel->GetEntry(channel->GetEntryCount() - 1)->GetLayer(), 65535);
    EXPECT_EQ(channel->GetAttr()->layer, before) << "the channel's own value comes back";
}

}  // namespace
}  // namespace playertest
