// The motorcycle C02: its own body shake (one per cool-down, the minimum yaw, the mirrored sense
// of hits from -x, no roll, the faulty tunings refused), its spinning wheels, the transform
// motions by kind, the wreck thrown as one fragment and the removal when its bank goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/shot_record.h"
#include "enemy/vehicle/enemy_form_c02.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_ids.h"
#include "support/enemy/vehicle_bench.h"

using namespace enemy;
using testsupport::VehicleBench;
using testsupport::VehicleBenchOptions;

namespace c02_form_test {

// Each test passes this text whole or appends an override to it. The trailing space keeps an
// appended key apart from the last number, and the later assignment of a key must win for the
// overrides to work. The random span of 0 makes the cool-down exactly 30 frames.
const std::string kTuning =
    "ENEMY_C02_WHEEL_RADIUS = 0.5 ENEMY_C02_SHAKE_TIME = 20 ENEMY_C02_SHAKE_X_ANGLE = 40 "
    "ENEMY_C02_SHAKE_Y_ANGLE = 30 ENEMY_C02_SHAKE_Z_ANGLE = 20 ENEMY_C02_SHAKE_MIN_CD_TIME = 30 "
    "ENEMY_C02_SHAKE_RANDOM_CD_TIME = 0 ENEMY_C02_SHAKE_DAMP = -0.1 ENEMY_C02_SHAKE_CYCLE = 0.5 ";

// Yields null when the form on the bench is of another class, so a wrong type 44 shows up at the
// ASSERT_NE of the callers.
EnemyForm_C02* BikeOf(VehicleBench& v) {
    return dynamic_cast<EnemyForm_C02*>(v.bench.form);
}

bool SameMatrix(const KaMatrix& a, const KaMatrix& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-6f) return false;
    return true;
}

bool IsIdentity(const KaMatrix& m) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return SameMatrix(m, identity);
}

// Callers assert the result, because a shot that misses would leave the shake untouched and make
// the checks after it meaningless.
bool Shoot(VehicleBench& v, float x, float y) {
    return v.bench.Fire(x, y, testsupport::BenchShot(0, 0.0f), RAYCAST_TYPE_PLAYER);
}

// A hit on the side of the body at height 0 and depth z, from +x or -x.
void HitSide(VehicleBench& v, EnemyForm_C02* bike, float side, float z) {
    // The contact is built by hand and given straight to OnShot, with no ray involved. This fixes
    // the normal and the depth exactly, so hits from the two sides differ in sign alone.
    RigidBody* body = bike->GetBodyCollision();
    const D3DXVECTOR3 centre = body->GetPosition();
    Contact hit{};
    hit.secondBody = body;
    hit.point = D3DXVECTOR3(centre.x + side * 0.16f, centre.y, centre.z + z);
    hit.normal = D3DXVECTOR3(side, 0.0f, 0.0f);
    ShotRecord shot = testsupport::BenchShot(0, 0.0f);
    v.bench.enemy->OnShot(RAYCAST_TYPE_PLAYER, hit, &shot);
}

TEST(C02Form, OneBodyShakePerCoolDownInPlaceOfTheBaseShake) {
    VehicleBench v(VehicleBenchOptions(44, kTuning.c_str()));
    EnemyForm_C02* bike = BikeOf(v);
    ASSERT_NE(bike, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bike->GetShakeMaxAngle()[i], 0.0f) << "the base shake is silenced";
    EXPECT_FLOAT_EQ(bike->GetBodyShakeMaxAngle()[0], 40.0f * kCarDegreesToRadians);
    EXPECT_FLOAT_EQ(bike->GetBodyShakeMaxAngle()[1], 30.0f * kCarDegreesToRadians);
    EXPECT_FLOAT_EQ(bike->GetBodyShakeMaxAngle()[2], 20.0f * kCarDegreesToRadians);
    EXPECT_TRUE(v.bench.enemy->IsEnergyWaveDamageable());
    EXPECT_EQ(bike->GetBodyShakeTimeLeft(), -1.0f);

    // The expected values follow from this hit at x = 0.1: the z amplitude is 0.1 times its 20
    // degree limit and the yaw 1.1 times its 30 degree limit, both divided by the bounding radius.
    // Hence the check that the radius is above zero.
    ASSERT_TRUE(Shoot(v, 0.1f, 0.6f));
    const float r = bike->GetBodyCollision()->GetShape()->GetBoundingRadius();
    ASSERT_GT(r, 0.0f);
    EXPECT_EQ(bike->GetBodyShakeTimeLeft(), 20.0f);
    EXPECT_EQ(bike->GetBodyShakeAmplitude()[0], 0.0f) << "never a roll";
    EXPECT_NEAR(bike->GetBodyShakeAmplitude()[1], 1.1f * 30.0f * kCarDegreesToRadians / r, 1e-4f);
    EXPECT_NEAR(bike->GetBodyShakeAmplitude()[2], 0.1f * 20.0f * kCarDegreesToRadians / r, 1e-4f);
    // The kick is the amplitude times 3 over the shake time of 20 frames, so an amplitude of 0.4
    // would give 0.06.
    EXPECT_NEAR(bike->GetBodyShakeKick()[1], bike->GetBodyShakeAmplitude()[1] * 3.0f / 20.0f, 1e-6f);
    EXPECT_EQ(bike->IsBodyShakeReady(), 0);
    EXPECT_EQ(bike->GetBodyShakeCoolDownLeft(), 30.0f) << "no random share below 1";

    // Both counters drop by one a frame: after 5 frames the shake has 20 - 5 = 15 left and the
    // cool-down 30 - 5 = 25.
    v.bench.Frames(5);
    EXPECT_EQ(bike->GetBodyShakeTimeLeft(), 15.0f);
    EXPECT_EQ(bike->GetBodyShakeAmplitude()[0], 0.0f);
    EXPECT_FALSE(IsIdentity(bike->GetBodyShakeMatrix()));
    KaMatrix node;
    bike->GetNodeMatrix(&node, 0, 0);
    KaMatrix expected;
    // Built from the form's own two matrices, so this pins how node 0 combines them and in which
    // order, not the values inside them.
    KaMatrixMultiplyAffine(&expected, &bike->GetTiltMatrix(), &bike->GetBodyShakeMatrix());
    EXPECT_TRUE(SameMatrix(node, expected)) << "rolled, then shaken, on node 0";

    // An accepted hit would put the time back to 20 and the cool-down back to 30, so 15 and 25
    // prove that this one started nothing.
    ASSERT_TRUE(Shoot(v, -0.1f, 0.6f));
    EXPECT_EQ(bike->GetBodyShakeTimeLeft(), 15.0f) << "a hit in the cool-down only runs the base shot";
    EXPECT_EQ(bike->GetBodyShakeCoolDownLeft(), 25.0f);

    // With the 5 frames before, 31 have passed, one more than the cool-down of 30. The 20 frame
    // shake ended well before that, so the matrix is the identity again.
    v.bench.Frames(26);
    EXPECT_EQ(bike->IsBodyShakeReady(), 1);
    EXPECT_TRUE(IsIdentity(bike->GetBodyShakeMatrix()));
    bike->GetNodeMatrix(&node, 0, 0);
    EXPECT_TRUE(IsIdentity(node));
    ASSERT_TRUE(Shoot(v, 0.1f, 0.6f));
    EXPECT_EQ(bike->GetBodyShakeTimeLeft(), 20.0f) << "ready again";
}

// The amplitudes a side hit from +x (side 1) or -x (side -1) starts.
void SideShake(float side, float out[3]) {
    // Every call makes its own bench, since a second hit on the same bike would fall into the
    // cool-down and leave the first amplitudes standing.
    VehicleBench v(VehicleBenchOptions(44, kTuning.c_str()));
    HitSide(v, BikeOf(v), side, 0.9f);
    for (int i = 0; i < 3; ++i) out[i] = BikeOf(v)->GetBodyShakeAmplitude()[i];
}

TEST(C02Form, ShakeSenseMinimumYawAndRefusedTunings) {
    {
        SCOPED_TRACE("from +x and from -x");
        float a[3], b[3];
        SideShake(1.0f, a);
        SideShake(-1.0f, b);
        // The yaw has to exceed 0.3, the upper bound of the small-yaw case below, so the mirror
        // check runs on a strong hit.
        EXPECT_GT(a[1], 0.3f);
        EXPECT_GT(a[2], 0.0f);
        EXPECT_FLOAT_EQ(b[1], -a[1]);
        EXPECT_FLOAT_EQ(b[2], -a[2]);
        EXPECT_EQ(b[0], 0.0f);
    }
    {
        SCOPED_TRACE("a small yaw gets 0.1 to 0.3 more");
        // A yaw limit of 0 takes away the hit's own share, so what is left is the added minimum
        // alone, from 0.1 up to but not including 0.3.
        VehicleBench v(VehicleBenchOptions(44, (kTuning + "ENEMY_C02_SHAKE_Y_ANGLE = 0").c_str()));
        ASSERT_TRUE(Shoot(v, 0.0f, 0.6f));
        const float y = BikeOf(v)->GetBodyShakeAmplitude()[1];
        EXPECT_GE(y, 0.1f);
        EXPECT_LT(y, 0.3f);
    }
    {
        SCOPED_TRACE("a shake time of 0 shakes nothing");
        // The kick divides by the shake time, so 0 needs a path of its own. Comparing with exactly
        // 0 also fails on a NaN.
        VehicleBench v(VehicleBenchOptions(44, (kTuning + "ENEMY_C02_SHAKE_TIME = 0").c_str()));
        ASSERT_TRUE(Shoot(v, 0.1f, 0.6f));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(BikeOf(v)->GetBodyShakeKick()[i], 0.0f);
            EXPECT_EQ(BikeOf(v)->GetBodyShakeAmplitude()[i], 0.0f);
        }
        v.bench.Frame();
        EXPECT_TRUE(IsIdentity(BikeOf(v)->GetBodyShakeMatrix()));
    }
    // A span of 5 may add 0 to 4 whole frames to the base of 30, so 34 is the highest result. A
    // span of 1 can only add 0, and a negative one adds nothing.
    const struct {
        const char* randomSpan;
        float low, high;
    } coolDowns[] = {{"5", 30.0f, 34.0f}, {"-3", 30.0f, 30.0f}, {"1", 30.0f, 30.0f}};
    for (const auto& c : coolDowns) {
        SCOPED_TRACE(c.randomSpan);
        VehicleBench v(VehicleBenchOptions(
            44, (kTuning + "ENEMY_C02_SHAKE_RANDOM_CD_TIME = " + c.randomSpan).c_str()));
        ASSERT_TRUE(Shoot(v, 0.1f, 0.6f));
        const float left = BikeOf(v)->GetBodyShakeCoolDownLeft();
        EXPECT_GE(left, c.low);
        EXPECT_LE(left, c.high);
        EXPECT_EQ(left, std::trunc(left)) << "a whole number of frames";
    }
}

TEST(C02Form, WheelsSpinWithoutSteering) {
    VehicleBench v(VehicleBenchOptions(44, kTuning.c_str()));
    EnemyForm_C02* bike = BikeOf(v);
    ASSERT_NE(bike, nullptr);
    v.bench.Frame();
    EXPECT_EQ(bike->GetSpinAngle(), 0);
    // A wheel of radius 0.5 that rolls 0.5 turns by one radian, which is 65536 / (2 * pi) =
    // 10430.4 in units of 65536 to the turn, cut to 10430.
    v.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 30.0f, 1.0f});
    v.bench.Frame();
    EXPECT_EQ(bike->GetSpinAngle(), 10430);
    KaMatrix identity, spin, node;
    KaMatrixIdentity(&identity);
    KaMatrixRotateXAng(&spin, &identity, 10430);
    // Nodes 2 and 3 must equal a pure turn about x, so any steering angle mixed in would fail
    // here. Node 4 is the control that does not turn.
    for (const int32_t wheel : {2, 3}) {
        bike->GetNodeMatrix(&node, wheel, 0);
        EXPECT_TRUE(SameMatrix(node, spin)) << wheel;
    }
    bike->GetNodeMatrix(&node, 4, 0);
    EXPECT_TRUE(IsIdentity(node));
    // Part 1 leads to node 0, which carries the tilt and the body shake, and part 0x10003 to node
    // 3, one of the spinning wheels.
    EXPECT_EQ(bike->GetBodyPartNode(1), 0);
    EXPECT_EQ(bike->GetBodyPartNode(0x10003), 3);
}

TEST(C02Form, TransformMotionsByKind) {
    // The motion depends on direction and kind together: kind 4 plays motion 7 on the way in but
    // motion 4 on the way out.
    const struct {
        bool in;
        int32_t kind, motion;
    } cases[] = {{true, 4, 7}, {true, 1, 8}, {false, 4, 4}, {false, 5, 9}, {false, 0, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in ? "in " : "out ") + std::to_string(c.kind));
        VehicleBench v(VehicleBenchOptions(44, kTuning.c_str()));
        EnemyForm_C02* bike = BikeOf(v);
        ASSERT_NE(bike, nullptr);
        if (c.in)
            bike->TransformIn(c.kind);
        else
            bike->TransformOut(c.kind);
        ASSERT_NE(bike->GetTransformEntity(), nullptr);
        EXPECT_EQ(bike->GetTransformEntity()->GetNodeCount(), 9) << "object 1 of bank 29";
        EXPECT_EQ(bike->GetTransformEntity()->GetMotion(), DataMgr_GetNodeMotion(29, c.motion));
        EXPECT_EQ(bike->IsVisible(), 0);
        EXPECT_EQ(bike->GetState(), c.in ? EFS_TRANSFORM_IN : EFS_TRANSFORM_OUT);
        v.bench.Frames(60);
        EXPECT_EQ(bike->GetState(), c.in ? EFS_MOVING : EFS_TRANSFORM_OUT_END);
        EXPECT_EQ(bike->GetTransformEntity(), nullptr);
        EXPECT_EQ(bike->IsVisible(), c.in ? 1 : 0);
    }
}

// Dead nodes can still be linked, so they are skipped. A child without an object is not counted
// either, as dynamic_cast turns null into null.
int32_t FragmentsUnderRoot() {
    int32_t count = 0;
    SceneMgr_GetRootNode()->ForEachLinkedChild([&](::SceneNode* child) {
        if (!child->IsDead() && dynamic_cast<FragmentCollsion*>(child->GetObject()) != nullptr) ++count;
    });
    return count;
}

TEST(C02Form, TheWreckFliesOffAsOneFragmentAndTheEnemyEnds) {
    for (const int32_t reaction : {1, 0}) {
        SCOPED_TRACE(reaction);
        VehicleBench v(VehicleBenchOptions(44, kTuning.c_str()));
        EnemyForm_C02* bike = BikeOf(v);
        ASSERT_NE(bike, nullptr);
        // This wave hit is the only difference between the passes: after it the explosion adds no
        // effect under the root, without it exactly one. It comes before the count, so effects of
        // its own are not charged to Explode.
        if (reaction == 0) bike->OnExplosionWaveHit(0, 0.0f, 0.0f, 1.0f, 0, 0.0f, 1.0f, 3, 0);
        const size_t effects = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
        bike->Explode(0);
        EXPECT_EQ(v.bench.rig.sounds.plays.back(), std::make_pair(SND_SE_ENEMYDIE_DIE_BOOM, 0.02f));
        EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(), effects + (reaction != 0 ? 1u : 0u));
        // An absolute count, so the bench of the pass before must have left no live fragment under
        // the shared root.
        EXPECT_EQ(FragmentsUnderRoot(), 1);
        EXPECT_TRUE(v.bench.enemy->IsFinished());
        EXPECT_EQ(v.bench.enemy->GetTypeId(), 44) << "no dead transform";
    }
}

TEST(C02Form, TheEnemyRemovesItselfWhenTheBankGoes) {
    VehicleBench v(VehicleBenchOptions(44, kTuning.c_str()));
    v.bench.Frame();
    EXPECT_FALSE(v.bench.enemy->IsFinished());
    // Freeing the bank is noticed on the next frame, so the frame before it shows a living enemy
    // and the one after it a finished one.
    v.FreeBank(29);
    v.bench.Frame();
    EXPECT_TRUE(v.bench.enemy->IsFinished());
}

}  // namespace c02_form_test
