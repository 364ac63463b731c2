// The B2C tank's movement effects: the injured shake, the body rocking, wheels and track marks,
// the barbette aim, the bullet-impact line, the ground probe and the lingering smoke.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/troop/b2c_enums.h"
#include "enemy/troop/b2c_form.h"
#include "enemy/troop/c_shake_module.h"
#include "enemy/troop/ground_effect_generator_b2c.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/troop/troop_bench.h"
#include "support/enemy/weapon_rig.h"
#include "support/physics/world_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/marks/track_list.h"
#include "vfx/marks/track_mgr.h"
#include "vfx/vfx_mgr_services.h"

using namespace enemy;
using testsupport::FormBench;
using testsupport::TroopBenchOptions;

namespace {

// The check is per element with a tolerance of 1e-6, so float noise from building the matrix
// passes, while a turn whose sine is above that counts as not identity.
bool IsIdentity(const KaMatrix& m) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m.m[i] - identity.m[i]) > 1e-6f) return false;
    return true;
}

// The cast gives null when the bench holds some other form, so a test asserts the result before
// using it.
EnemyForm_B2C* B2CFormOf(FormBench& bench) {
    return dynamic_cast<EnemyForm_B2C*>(bench.form);
}

// Passes a request the way a script would, through globals that must be set before CallProc reads
// them. The substate goes in EX_PARAM1 and the further values from EX_PARAM2 on; the count
// includes the substate, so {60} gives EX_PARAM2 = 60 and EX_PARAM_NUM = 2. Values of an earlier,
// longer request are not cleared here.
void B2CEffectsRequest(FormBench& bench, int32_t substate, const std::vector<double>& more) {
    SetScriptGlobalNumber("EX_PARAM1", substate);
    for (size_t i = 0; i < more.size(); ++i)
        SetScriptGlobalNumber(("EX_PARAM" + std::to_string(i + 2)).c_str(), more[i]);
    SetScriptGlobalNumber("EX_PARAM_NUM", static_cast<int32_t>(more.size() + 1));
    bench.form->CallProc(6);
}

// A path facing +z that runs `distance` along z in 100 frames.
testsupport::FormBenchOptions MovingTank(const char* script, float distance) {
    // The speed is distance / 100 a frame: 100 moves the tank one unit a frame, and 0 gives a path
    // that plays without moving it.
    testsupport::FormBenchOptions options = TroopBenchOptions(ENEMY_FORM_TYPE_B2C, script);
    options.path = {testsupport::PathKey{0, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
                    testsupport::PathKey{100, {0.0f, 0.0f, distance}, {0, 0, 0}}};
    return options;
}

class CShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 30 frames set here are the divisor behind the expected kicks and the length of the
        // shake below.
        rig.Script(
            "ENEMY_B2C_INJURED_SHAKE_TIME = 30 ENEMY_B2C_INJURED_SHAKE_DAMP = -0.05 "
            "ENEMY_B2C_INJURED_SHAKE_SPEED = 1");
        // Three different maxima, so an amplitude worked out with the wrong axis's angle gives a
        // wrong number.
        shake.SetMaxAngles(0.2f, 0.3f, 0.4f);
        body = world.Box(0.0f, 1.0f, D3DXVECTOR3(0, 0, 0), 1, 1);
    }
    // The hit body goes in secondBody, because the shake takes the bounding radius that scales its
    // amplitudes from there.
    Contact Hit(const D3DXVECTOR3& point, const D3DXVECTOR3& normal) {
        Contact c{};
        c.point = point;
        c.normal = normal;
        c.secondBody = body;
        return c;
    }
    testsupport::WeaponRig rig{KaVector{0.0f, 0.0f, 10.0f, 1.0f}};
    testsupport::WorldRig world;
    RigidBody* body = nullptr;
    CShakeModule shake;
};

TEST_F(CShakeTest, AmplitudesBySide) {
    const float r = body->GetShape()->GetBoundingRadius();
    ASSERT_GT(r, 0.0f);
    struct Case {
        const char* label;
        D3DXVECTOR3 point, normal;
        float x, y, z;
    };
    const Case cases[] = {
        {"from above", {0.5f, 1, -0.25f}, {0, 1, 0}, -0.25f * 0.2f / r, 0, -0.5f * 0.4f / r},
        {"front", {-0.5f, 0, 1}, {0, 0, 1}, 0.1f, 0, 0.5f * 0.4f / r},
        {"back", {0.5f, 0, -1}, {0, 0, -1}, -0.1f, 0, -0.5f * 0.4f / r},
        {"right side", {1, 0, 0.5f}, {1, 0, 0}, 0, -0.5f * 0.3f / r, 0},
        {"left side", {-1, 0, 0.5f}, {-1, 0, 0}, 0, 0.5f * 0.3f / r, 0},
    };
    for (const Case& c : cases) {
        // A new module for each case, since amplitudes are kept from one shake to the next and
        // would otherwise leak into the following case.
        CShakeModule s;
        s.SetMaxAngles(0.2f, 0.3f, 0.4f);
        s.StartShake(0, Hit(c.point, c.normal));
        EXPECT_NEAR(s.GetShakeAmplitude()[0], c.x, 1e-5f) << c.label;
        EXPECT_NEAR(s.GetShakeAmplitude()[1], c.y, 1e-5f) << c.label;
        EXPECT_NEAR(s.GetShakeAmplitude()[2], c.z, 1e-5f) << c.label;
        // The kick is the amplitude times 3 / 30, a tenth of it a frame with the 30 frames set up
        // above.
        EXPECT_NEAR(s.GetShakeKick()[2], c.z * 3.0f / 30.0f, 1e-6f) << c.label;
    }
    // From below: the previous amplitudes (zero for a first shake) restart.
    CShakeModule below;
    // No maximum angles are set and no earlier shake has run, so the amplitude stays 0, yet the
    // time still starts at its full 30.
    below.StartShake(0, Hit({0.5f, -1, 0.5f}, {0, -1, 0}));
    EXPECT_EQ(below.GetShakeAmplitude()[2], 0.0f);
    EXPECT_EQ(below.GetShakeTimeLeft(), 30.0f);
}

TEST_F(CShakeTest, ThirtyFramesOfShakeThenIdentity) {
    shake.StartShake(0, Hit({0.5f, 1, -0.25f}, {0, 1, 0}));
    int32_t turned = 0;
    std::vector<bool> identity;
    // Ten frames more than the shake lasts, to show that the matrix stays at identity once the
    // time is used up.
    for (int32_t frame = 0; frame < 40; ++frame) {
        shake.Update();
        // The matrix is read after Update, so index 0 holds the result of the first update and
        // index 29 that of the thirtieth.
        identity.push_back(IsIdentity(shake.GetShakeMatrix()));
        if (!identity.back()) ++turned;
    }
    // Frame 0 has sin(0) = 0; frames 1 to 9 turn while the kick (a tenth of the start amplitude
    // a frame) runs the amplitude down to 0 at frame 10; from frame 29, with no time left,
    // identity.
    EXPECT_TRUE(identity[0]);
    for (int32_t frame = 1; frame <= 9; ++frame) EXPECT_FALSE(identity[frame]) << frame;
    EXPECT_TRUE(identity[10]);
    // Frames 11 to 28 are not checked one by one; this only caps the total, as frame 0 and the
    // frames from 29 on cannot turn.
    EXPECT_LE(turned, 28);
    for (int32_t frame = 29; frame < 40; ++frame) EXPECT_TRUE(identity[frame]) << frame;
    EXPECT_EQ(shake.GetShakeTimeLeft(), 0.0f);
}

TEST_F(CShakeTest, UnsetTimeOrRadiusGiveNoShake) {
    SetScriptGlobalNumber("ENEMY_B2C_INJURED_SHAKE_TIME", 0);
    // With a time of 0 the shake is over before it begins, and the next Update must still leave a
    // usable identity matrix.
    shake.StartShake(0, Hit({0.5f, 1, -0.25f}, {0, 1, 0}));
    EXPECT_EQ(shake.GetShakeTimeLeft(), 0.0f);
    shake.Update();
    EXPECT_TRUE(IsIdentity(shake.GetShakeMatrix()));
    // No hit body: no radius, amplitude 0, but finite.
    SetScriptGlobalNumber("ENEMY_B2C_INJURED_SHAKE_TIME", 30);
    Contact none = Hit({0.5f, 1, -0.25f}, {0, 1, 0});
    // The time is back at 30 by now, so the zeros below come from the missing radius and not from
    // an unset time. Comparing with 0 also fails on a NaN, which a division by a zero radius could
    // give.
    none.secondBody = nullptr;
    shake.StartShake(0, none);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shake.GetShakeAmplitude()[i], 0.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shake.GetShakeKick()[i], 0.0f);
}

// The function is static and works on plain numbers, so rounding, wrap and bad radii are checked
// without a tank.
TEST(B2CMotionEffects, WheelSpinWrapsAt65535AndNeedsARadius) {
    struct Case {
        int32_t spin;
        float distance, radius;
        int32_t want;
    };
    // 1 / 10430.378 turns one unit.
    const float unit = 1.0f / 10430.378f;
    // The turn is distance / radius * 10430.378, added to the spin and cut to a whole number, with
    // 65535 taken off once it is reached. So 65533 + 1.5 stays at 65534, 65534 + 1.5 = 65535.5
    // becomes 0, and 65536 units from 0 leave 1. A radius of 2 halves ten units to five, giving
    // 105; a zero or negative radius leaves the spin as it was.
    const Case cases[] = {
        {65534, 1.5f * unit, 1.0f, 0},
        {65533, 1.5f * unit, 1.0f, 65534},
        {0, 0.0f, 1.0f, 0},
        {100, 10.0f * unit, 2.0f, 105},
        {7, 1.0f, 0.0f, 7},
        {7, 1.0f, -1.0f, 7},
        {0, 65536.0f * unit, 1.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnemyForm_B2C::NextTrackSpin(c.spin, c.distance, c.radius), c.want)
            << c.spin << " " << c.radius;
}

TEST(B2CMotionEffects, WheelNodesSpinAndTrackPointsFollowTheMove) {
    FormBench bench(
        MovingTank("ENEMY_B2C_WHEEL_RADIUS = 0.5 TRACK_OFFSET_Z = 0.25 TRACK_LIFE_TIME = 100", 100.0f));
    EnemyForm_B2C* form = B2CFormOf(bench);
    ASSERT_NE(form, nullptr);
    // The track manager is made before the marks are switched on, so the frames that follow have a
    // place to put them.
    ASSERT_NE(TrackMgr_Create(bench.rig.Effects().Root()), nullptr);
    // Only the left side is enabled, which lets the loop below prove that the right side's part 29
    // stays without marks.
    B2CEffectsRequest(bench, B2C_SUBSTATE_ENABLE_TRACK_LEFT, {});
    bench.StartPath();
    bench.Frames(5);
    EXPECT_NE(form->GetTrackSpin(), 0);
    KaMatrix identity, want, got;
    KaMatrixIdentity(&identity);
    // The expected matrix comes from the same library call with the form's own spin, which is why
    // the elements can be compared for exact equality.
    KaMatrixRotateXAng(&want, &identity, form->GetTrackSpin());
    for (int32_t node : {13, 20, 22, 29}) {
        form->GetNodeMatrix(&got, node, 0);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << node;
    }
    ASSERT_NE(g_TrackMgr, nullptr);
    const TrackList* left = nullptr;
    for (const auto& list : g_TrackMgr->GetLists()) {
        EXPECT_EQ(list->GetOwner(), bench.enemy->GetId());
        EXPECT_NE(list->GetPart(), 29) << "right marks are off";
        if (list->GetPart() == 20 && list->GetKind() == 0) left = list.get();
    }
    ASSERT_NE(left, nullptr);
    ASSERT_GE(left->GetVertices().size(), 2u);
    // The pair spans 1.4 across the node (x + 0.91 and x - 0.49).
    const TrackVertex& a = left->GetVertices()[0];
    const TrackVertex& b = left->GetVertices()[1];
    // The path runs along z, so the width of the mark lies wholly in x. The absolute value leaves
    // open which of the two vertices comes first.
    EXPECT_NEAR(std::fabs(a.x - b.x), 1.4f, 1e-3f);
    // Clearing may either drop the list or keep it empty, and the check accepts both.
    B2CEffectsRequest(bench, B2C_SUBSTATE_CLEAR_TRACK, {});
    for (const auto& list : g_TrackMgr->GetLists())
        EXPECT_TRUE(list->GetVertices().empty() || list->GetPart() != 20);
}

TEST(B2CMotionEffects, RockingCyclesStartOnlyWhileMoving) {
    const char* tuning =
        "ENEMY_B2C_BODY_SHAKE_TOTAL_FRAME_DEFAULT = 10 ENEMY_B2C_BODY_SHAKE_MAX_ANGLE_DEFALUT = 5 "
        "ENEMY_B2C_BODY_SHAKE_CD_TIME = 4";
    // A path that stands still.
    {
        // The inner block ends this bench before the moving one is built, so the two tanks never
        // exist together.
        FormBench bench(MovingTank(tuning, 0.0f));
        EnemyForm_B2C* form = B2CFormOf(bench);
        ASSERT_NE(form, nullptr);
        bench.StartPath();
        // The cool-down is compared with its own starting value, so the test does not depend on
        // what that value is.
        const float cooling = form->GetBodyShakeCoolDownElapsed();
        // Thirty frames are far more than the 4 of cool-down, so a cycle that ignored the missing
        // movement would have begun by now.
        bench.Frames(30);
        EXPECT_EQ(form->GetBodyShakeCoolDownElapsed(), cooling);
        EXPECT_EQ(form->GetBodyShakeElapsed(), 0.0f);
    }
    // Moving: the first cycle starts after the last frame of cool-down and rocks node 2.
    FormBench bench(MovingTank(tuning, 100.0f));
    EnemyForm_B2C* form = B2CFormOf(bench);
    ASSERT_NE(form, nullptr);
    bench.StartPath();
    // Four frames match the cool-down time, and the cycle must already be running at the end of
    // the fourth.
    bench.Frames(4);
    EXPECT_GT(form->GetBodyShakeElapsed(), 0.0f);
    // The first cycle has a factor range of its own, from 0.7 up to but not including 1.0.
    EXPECT_GE(form->GetBodyShakeFactor(), 0.7f);
    EXPECT_LT(form->GetBodyShakeFactor(), 1.0f);
    KaMatrix body;
    form->GetNodeMatrix(&body, 2, 0);
    EXPECT_FALSE(IsIdentity(body));
    // After the cycle the cool-down runs again with a new factor in [0.8, 1.3).
    bench.Frames(12);
    EXPECT_GE(form->GetBodyShakeFactor(), 0.8f);
    EXPECT_LT(form->GetBodyShakeFactor(), 1.3f);
}

TEST(B2CMotionEffects, BarbetteReachesTheCameraAtTheRotateTimeAndKeepsTracking) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C));
    EnemyForm_B2C* form = B2CFormOf(bench);
    ASSERT_NE(form, nullptr);
    // The tank at (10, 0, 0), the camera at (0, 0, 10).
    bench.enemy->SetPosition(KaVector{10.0f, 0.0f, 0.0f, 1.0f});
    bench.Frame();
    // The duration is sent before the begin request, so the turn starts with 60 frames already in
    // force.
    B2CEffectsRequest(bench, B2C_SUBSTATE_CANNON_ROTATE_FRAME, {60});
    B2CEffectsRequest(bench, B2C_SUBSTATE_CANNON_ROTATE_BEGIN, {});
    const int32_t node = form->GetBodyPartNode(BODY_PART_THUDD_TANK_CANNON_BARBETTE_DOWN);
    // The barbette's -z axis, horizontal, as a yaw in degrees, and the yaw from the barbette to
    // the camera at (0, 0, 10).
    const auto yawDegrees = [&] {
        KaMatrix m;
        form->GetNodeMatrix(&m, node, 0);
        // Elements 8 to 10 are the matrix's z axis. Taking atan2 of x over z measures the yaw from
        // +z, so an axis along +z reads 0 and one along +x reads 90.
        return std::atan2(-m.m[8], -m.m[10]) * 57.29578f;
    };
    const auto cameraYaw = [&] {
        KaMatrix pose, world;
        form->GetNodeMatrix(&pose, node, 1);
        bench.enemy->GetWorldMatrix(&world);
        // Adding the two translations gives the world position only because the enemy is moved
        // here and not turned.
        const float x = pose.m[12] + world.m[12], z = pose.m[14] + world.m[14];
        return std::atan2(0.0f - x, 10.0f - z) * 57.29578f;
    };
    bench.Frames(30);
    const float half = yawDegrees();
    const float target = cameraYaw();
    // The camera lies towards -x and +z, so the yaw is about -45. The guard makes sure there is a
    // real turn to measure before the halfway check.
    ASSERT_LT(target, -10.0f);
    bench.Frames(30);
    EXPECT_EQ(form->GetCannonRotateElapsed(), 60.0f);
    const float full = yawDegrees();
    EXPECT_NEAR(full, target, 0.1f);
    // Half way the turn angle (the -z axis's yaw + 180) is the plain blend of the start angle 0
    // and the final turn angle, in whole degrees.
    EXPECT_NEAR(half + 180.0f, (full + 180.0f) / 2.0f, 1.0f);
    // The tank moves to the camera's other side: the aim follows at once.
    bench.enemy->SetPosition(KaVector{-10.0f, 0.0f, 0.0f, 1.0f});
    // The rotate time is already used up, so there is no second 60-frame blend and two frames are
    // enough to be on target.
    bench.Frames(2);
    EXPECT_NEAR(yawDegrees(), cameraYaw(), 0.1f);
    EXPECT_GT(yawDegrees(), 10.0f);
}

TEST(B2CMotionEffects, ImpactLinePlaysItsPairsAtTheIntervalAndWithoutGroundAtTheOrigin) {
    testsupport::FormBenchOptions options = TroopBenchOptions(ENEMY_FORM_TYPE_B2C);
    // Both floor attributes are cleared so that the ground probe finds nothing under the impact
    // points.
    options.floorAttributes[0] = options.floorAttributes[1] = 0;
    FormBench bench(options);
    EnemyForm_B2C* form = B2CFormOf(bench);
    ASSERT_NE(form, nullptr);
    SceneNode* root = SceneMgr_GetRootNode();
    const size_t before = testsupport::EffectsUnder(root).size();
    // Count 3, interval 2, x = 1 + 2, z from -5 stepping by -4.
    B2CEffectsRequest(bench, B2C_SUBSTATE_EMIT_BULLET_EFFECT, {3, 2, 1, 0, -5, 2, 0, -4});
    // With an interval of 2 the first frame must add nothing and the second brings the first pair.
    bench.Frame();
    EXPECT_EQ(testsupport::EffectsUnder(root).size(), before);
    bench.Frame();
    std::vector<PlixEffect*> now = testsupport::EffectsUnder(root);
    ASSERT_EQ(now.size(), before + 2);
    // No ground under them: both at the world origin.
    for (size_t i = before; i < now.size(); ++i) {
        const KaMatrix& at = now[i]->GetNode()->GetWorldMatrix();
        EXPECT_EQ(at.m[12], 0.0f);
        EXPECT_EQ(at.m[14], 0.0f);
    }
    // Frames 4 and 6 bring the second and third pairs, six effects in all. The count then returns
    // to 0, and four more frames must add none.
    bench.Frames(4);
    EXPECT_EQ(testsupport::EffectsUnder(root).size(), before + 6);
    EXPECT_EQ(form->GetBulletLineCount(), 0);
    bench.Frames(4);
    EXPECT_EQ(testsupport::EffectsUnder(root).size(), before + 6);
}

TEST(B2CMotionEffects, ImpactPairsAreMirroredAcrossTheCameraAndStepInZ) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C));
    EnemyForm_B2C* form = B2CFormOf(bench);
    ASSERT_NE(form, nullptr);
    SceneNode* root = SceneMgr_GetRootNode();
    SceneNode* camera = SceneMgr_GetCameraNode();
    ASSERT_NE(camera, nullptr);
    // Count 2, interval 1, x = 1 + 2, z = -1, then -1 - 3.
    B2CEffectsRequest(bench, B2C_SUBSTATE_EMIT_BULLET_EFFECT, {2, 1, 1, 0, -1, 2, 0, -3});
    std::vector<D3DXVECTOR3> points;
    for (int32_t frame = 0; frame < 2; ++frame) {
        // Counted again on each turn, because the first pair is still under the root when the
        // second is added.
        const size_t before = testsupport::EffectsUnder(root).size();
        // The camera node lifted 4 above the floor for the probe.
        KaMatrix lifted;
        KaMatrixIdentity(&lifted);
        const KaVector at{0.0f, 4.0f, 0.0f, 1.0f};
        KaMatrixSetTranslation(&lifted, &at);
        camera->SetLocalMatrix(lifted);
        camera->UpdateWorldMatrix();
        // The line is updated directly instead of through a bench frame, so nothing else moves the
        // camera between placing it and the probe.
        form->UpdateBulletLine();
        const std::vector<PlixEffect*> now = testsupport::EffectsUnder(root);
        ASSERT_EQ(now.size(), before + 2);
        for (size_t i = before; i < now.size(); ++i) {
            const KaMatrix& m = now[i]->GetNode()->GetLocalMatrix();
            points.push_back(D3DXVECTOR3(m.m[12], m.m[13], m.m[14]));
        }
    }
    ASSERT_EQ(points.size(), 4u);
    // Points are stored two to a pair, the +x one first: indexes 0 and 1 lie at z = -1, indexes 2
    // and 3 at z = -4. The x offset 1 + 2 = 3 is mirrored to -3 about the camera's x of 0.
    for (size_t pair = 0; pair < 2; ++pair) {
        const D3DXVECTOR3& a = points[2 * pair];
        const D3DXVECTOR3& b = points[2 * pair + 1];
        EXPECT_NEAR(a.x, 3.0f, 0.31f);
        EXPECT_NEAR(b.x, -3.0f, 0.31f);
        EXPECT_NEAR(a.y, 0.0f, 0.06f);
        EXPECT_NEAR(b.y, 0.0f, 0.06f);
        const float z = -1.0f - 3.0f * static_cast<float>(pair);
        EXPECT_NEAR(a.z, z, 0.31f);
        EXPECT_NEAR(b.z, z, 0.31f);
    }
}

TEST(B2CMotionEffects, GroundBelowOrAboveAndNoneAtTheOrigin) {
    // The bench is not used by name, but it supplies the floor the static probe looks for.
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C));
    const D3DXVECTOR3 below = EnemyForm_B2C::FindGroundBelow(D3DXVECTOR3(1.0f, 3.0f, 2.0f));
    EXPECT_NEAR(below.x, 1.0f, 0.06f);
    EXPECT_NEAR(below.y, 0.0f, 0.06f);
    EXPECT_NEAR(below.z, 2.0f, 0.06f);
    // From y = -4 the floor is overhead, so the search down finds nothing and the one upwards must
    // supply the hit.
    const D3DXVECTOR3 above = EnemyForm_B2C::FindGroundBelow(D3DXVECTOR3(-2.0f, -4.0f, 1.0f));
    EXPECT_NEAR(above.x, -2.0f, 0.06f);
    EXPECT_NEAR(above.y, 0.0f, 0.06f);
    // Outside the floor (20 x 20): nothing either way.
    const D3DXVECTOR3 none = EnemyForm_B2C::FindGroundBelow(D3DXVECTOR3(50.0f, 3.0f, 50.0f));
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
}

TEST(B2CMotionEffects, SmokeFollowsTheTankThenLingersAfterStop) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_B2C));
    EnemyForm_B2C* form = B2CFormOf(bench);
    ASSERT_NE(form, nullptr);
    GroundEffectGenerator_B2C* smoke = form->GetGroundSmoke();
    ASSERT_NE(smoke, nullptr);
    // The test takes its own reference, because the form lets go of the smoke on defeat and the
    // object is still examined after that. The Release at the end pairs with it.
    smoke->Grab();
    PlixEffect* effect = smoke->GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_SortGroupOn, 1);
    EXPECT_EQ(effect->m_SortGroup, 126);
    // Six units ahead of the root part, moving with the tank.
    KaMatrix root;
    form->GetBodyPartWorldMatrix(BODY_PART_THUDD_TANK_ROOT, &root);
    // Taken before the move, so the later check measures a shift of 3 and not an absolute place.
    const float x0 = effect->GetNode()->GetLocalMatrix().m[12];
    EXPECT_NEAR(effect->GetNode()->GetLocalMatrix().m[14], root.m[14] + 6.0f, 1e-4f);
    bench.enemy->SetPosition(KaVector{3.0f, 0.0f, 0.0f, 1.0f});
    bench.Frames(2);
    EXPECT_NEAR(effect->GetNode()->GetLocalMatrix().m[12], x0 + 3.0f, 1e-4f);
    // Defeat makes the form forget the smoke at once, while the smoke itself only begins to stop
    // and keeps its effect for now.
    form->OnDefeated();
    EXPECT_EQ(form->GetGroundSmoke(), nullptr);
    EXPECT_TRUE(smoke->IsStopping());
    // The effect must last 290 frames after the stop and be gone by 302, so the end of the
    // lingering is bracketed and not pinned to one frame.
    bench.Frames(290);
    EXPECT_NE(smoke->GetEffect(), nullptr);
    bench.Frames(12);
    EXPECT_EQ(smoke->GetEffect(), nullptr);
    // The node may already be gone or only marked dead, and either counts as finished.
    EXPECT_TRUE(smoke->GetNode() == nullptr || smoke->GetNode()->IsDead());
    smoke->Release();
}

}  // namespace
