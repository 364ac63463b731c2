// The vehicle form base with a test car on the form bench: naming, the binder that follows the
// enemy's path, the per-type tuning, the body roll from the path's turning, the roll-then-shake
// override on the body node, collision switching, aim targets and clean-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "enemy/aim_target.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/special_weapon_module.h"
#include "enemy/vehicle/enemy_form_car.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/engine_sound_mgr.h"
#include "support/enemy/form_bench.h"
#include "support/enemy/test_car_form.h"

using testsupport::FormBench;
using testsupport::FormBenchOptions;
using testsupport::PathKey;
using testsupport::TestCarForm;

namespace car_form_test {

constexpr int32_t kC01 = ENEMY_FORM_TYPE_C01;
// 0.02 radians of yaw per frame in 16-bit angle units (208.6 per frame).
constexpr int16_t kTurnPerHundredFrames = 20861;

FormBenchOptions CarOptions(int32_t type = kC01, const char* script = "", std::vector<PathKey> path = {}) {
    return testsupport::TestCarBenchOptions(type, script, std::move(path));
}

// The cast is unchecked and relies on the bench options having built a TestCarForm. A null form
// stays null through it, so tests can assert on the result.
TestCarForm* CarOf(const FormBench& bench) {
    return static_cast<TestCarForm*>(bench.form);
}

// The path moves 50 units along z and turns steadily to the given yaw at frame 100. With the
// constant above that is 0.02 radians per frame; the negative value turns the other way.
std::vector<PathKey> TurningPath(int16_t yaw) {
    return {PathKey{0, {0, 0, 0}, {0, 0, 0}}, PathKey{100, {0, 0, 50}, {0, yaw, 0}}};
}

// Compares all 16 elements, each within the tolerance. A difference equal to the tolerance still
// passes, so a tolerance of 0 asks for exact equality.
bool NearMatrix(const KaMatrix& a, const KaMatrix& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance) return false;
    return true;
}

KaMatrix Identity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

// Release only counts and does not delete, so these targets can live on the test's stack and be
// released more than once. The counter lies outside the object and belongs to the test.
class CountingAimTarget : public AimTarget {
public:
    explicit CountingAimTarget(int32_t* releases) : m_Releases(releases) {}
    void Release() override { ++*m_Releases; }
    bool IsValid() const override { return true; }
    float* GetPosition(float out[3]) override { return out; }
    void SetJitter(float) override {}

private:
    int32_t* m_Releases;
};

// The lookup order is the per-type key, then the shared default, then 0. A per-type key that is
// set to 0 still counts as set, so the X angle is 0 and not 30 degrees. Shake angles are scripted
// in degrees, 45 becoming about 0.785, while the slope limit is already in radians.
TEST(CarTuning, PerTypeKeyDefaultAndZero) {
    FormBench bench(CarOptions(kC01,
                               "ENEMY_C01_SHAKE_X_ANGLE = 0 ENEMY_CAR_DEFAULT_SHAKE_X_ANGLE = 30 "
                               "ENEMY_CAR_DEFAULT_SHAKE_Y_ANGLE = 45 ENEMY_C01_SLOPE_MAX_ANGLE = 0.3 "
                               "ENEMY_CAR_DEFAULT_SLOPE_MAX_ANGLE = 9 EX_PARAM3 = 7.9"));
    TestCarForm* car = CarOf(bench);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetShakeMaxAngle()[0], 0.0f) << "a per-type 0 wins over the default";
    EXPECT_FLOAT_EQ(car->GetShakeMaxAngle()[1], 45.0f * kCarDegreesToRadians) << "nil falls back";
    EXPECT_EQ(car->GetShakeMaxAngle()[2], 0.0f) << "both unset";
    EXPECT_FLOAT_EQ(car->GetSlopeMaxAngle(), 0.3f) << "radians, unconverted";
    EXPECT_EQ(CarTypeTuningKey(ENEMY_FORM_TYPE_CAR_VALORIN, kCarSlopeMaxAngleSuffix),
              "ENEMY_CAR_VALORIN_SLOPE_MAX_ANGLE");
    // No key was scripted for C04, so its limit falls back to the shared default of 9.
    EXPECT_FLOAT_EQ(GetCarTypeTuning(ENEMY_FORM_TYPE_C04, kCarSlopeMaxAngleSuffix), 9.0f);
    // Values that are not finite read as 0, so a bad script expression cannot spread through the
    // car's matrices.
    bench.rig.Script("NOT_A_NUMBER = 0/0 INFINITE = -1/0 PLAIN = 2.5");
    EXPECT_EQ(GetCarTuningNumber("NOT_A_NUMBER"), 0.0f);
    EXPECT_EQ(GetCarTuningNumber("INFINITE"), 0.0f);
    EXPECT_EQ(GetCarTuningNumber("PLAIN"), 2.5f);
    // The fraction is cut off and not rounded, 7.9 giving 7, and an unset parameter reads as 0.
    EXPECT_EQ(GetExParamInt(3), 7);
    EXPECT_EQ(GetExParamInt(4), 0);
}

// The name is the type's name, an underscore and the enemy id, and the entity can be found by it.
// Type 50 shows that a type's script name is not always a short code.
TEST(CarForm, NamesItsEntityAndInitialisesInOrder) {
    const struct {
        int32_t type, id;
        const char* name;
    } cases[] = {{ENEMY_FORM_TYPE_C11, 7, "C11_7"}, {50, 7, "CAR_VASK_7"}, {kC01, 12, "C01_12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormBenchOptions options = CarOptions(c.type);
        options.enemyId = c.id;
        FormBench bench(options);
        TestCarForm* car = CarOf(bench);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetName(), c.name);
        EXPECT_EQ(EntityObj::FindByName(c.name), car);
        // These two hooks are recorded by the test car during set-up. Attachments have to come
        // first and collision second, and nothing else may have been called yet.
        ASSERT_EQ(car->calls.size(), 2u);
        EXPECT_EQ(car->calls[0], "attachments");
        EXPECT_EQ(car->calls[1], "collision");
        EXPECT_EQ(car->GetState(), enemy::EFS_MOVING);
        EXPECT_NE(car->GetSpecialWeaponModule(), nullptr);
        EXPECT_NE(car->GetAllyShieldMark(), nullptr);
        EXPECT_NE(car->GetBodyCollision(), nullptr);
        EXPECT_FALSE(car->IsHumanoid());
        // A car has no separate entities for its parts, so any part index, negative or far too
        // large, answers with the car itself.
        EXPECT_EQ(car->GetEntity(-7), car);
        EXPECT_EQ(car->GetEntity(1000), car);
        EXPECT_EQ(car->GetMotionEntity(), car);
        ASSERT_NE(car->GetBinderNode(), nullptr);
        EXPECT_EQ(car->GetBinderNode()->GetEntity(), bench.enemy->GetPlaceholder());
        EXPECT_EQ(car->GetNode(), car->GetBinderNode());
    }
}

// The binder is first pointed at a wrong entity and node, so that a correct result can only come
// from the path signal and not from the state before it.
TEST(CarForm, TheBinderFollowsEveryPathSignal) {
    FormBench bench(CarOptions());
    TestCarForm* car = CarOf(bench);
    ASSERT_NE(car, nullptr);
    EntityNodeBinder* binder = car->GetBinderNode();
    // Pointed elsewhere, each path signal brings it back onto the enemy's current path node.
    binder->SetEntity(car);
    binder->SetNodeIndex(9);
    bench.enemy->SetPath(DataMgr_CreateObject3D(testsupport::kFormBenchPathBank, 0), FormBench::PathMotion(),
                         2);
    EXPECT_EQ(binder->GetEntity(), bench.enemy->GetPlaceholder()) << "a new placeholder entity";
    EXPECT_EQ(binder->GetNodeIndex(), 2);
    binder->SetEntity(car);
    // A null path object still leaves the enemy with a placeholder, and the binder must return to
    // it and take the new node index.
    bench.enemy->SetPath(nullptr, FormBench::PathMotion(), 1);
    EXPECT_EQ(binder->GetEntity(), bench.enemy->GetPlaceholder());
    EXPECT_EQ(binder->GetNodeIndex(), 1);
}

// The car has no separate model for its motions, so the motion, its frame and its length are all
// read from the car. The bench motions 0 and 1 are 20 and 40 frames long.
TEST(CarForm, MotionsPlayOnTheCarItself) {
    FormBenchOptions options = CarOptions();
    options.motionLengths = {20.0f, 40.0f};
    FormBench bench(options);
    TestCarForm* car = CarOf(bench);
    KaMotion* motion = FormBench::FormMotion(1);
    ASSERT_NE(motion, nullptr);
    car->SetMotionLoop(motion, 0);
    EXPECT_EQ(car->GetMotion(), motion);
    EXPECT_FLOAT_EQ(car->GetMaxMotionFrame(), 40.0f);
    bench.Frames(3);
    EXPECT_FLOAT_EQ(car->GetMotionFrame(), 3.0f) << "game-speed time, one frame per frame";
    car->SetMotion(FormBench::FormMotion(0), 0);
    // Starting half a frame before the end of the 20-frame motion, two frames are enough to pass
    // the end.
    car->SetMotionFrame(19.5f);
    bench.Frames(2);
    EXPECT_TRUE(car->IsMotionEnd());
    car->ResetMotion();
    EXPECT_EQ(car->GetMotion(), nullptr);
}

// The settled roll of a test car after the frames, with the three shared keys.
struct RollCase {
    const char* name;
    int16_t yaw;  // path yaw at frame 100
    const char* keys;
    float settled;  // expected tilt after 80 frames
};

// The wanted roll is the turn per frame times the factor, 0.02 x 10 = 0.2 radians, cut to the
// type's limit. With a limit of 0.05 a left turn settles at 0.05 and a right turn at -0.05; a
// limit of 1 leaves the full 0.2.
TEST(CarRoll, TargetFollowsThePathsTurnWithinTheLimit) {
    const RollCase cases[] = {
        {"left turn, limited", kTurnPerHundredFrames, "ENEMY_C01_SLOPE_MAX_ANGLE = 0.05", 0.05f},
        {"right turn, limited", static_cast<int16_t>(-kTurnPerHundredFrames),
         "ENEMY_C01_SLOPE_MAX_ANGLE = 0.05", -0.05f},
        {"a negative limit acts as its size", kTurnPerHundredFrames, "ENEMY_C01_SLOPE_MAX_ANGLE = -0.05",
         0.05f},
        {"within the limit", kTurnPerHundredFrames, "ENEMY_C01_SLOPE_MAX_ANGLE = 1", 0.2f},
        {"limit 0 keeps it upright", kTurnPerHundredFrames, "ENEMY_C01_SLOPE_MAX_ANGLE = 0", 0.0f},
        {"a straight path", 0, "ENEMY_C01_SLOPE_MAX_ANGLE = 1", 0.0f},
        {"a factor that is not a number reads as 0", kTurnPerHundredFrames,
         "ENEMY_C01_SLOPE_MAX_ANGLE = 1 ENEMY_CAR_SLOPE_ANG_FACTOR = 0/0", 0.0f},
    };
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's keys come last in the script so that they can replace the shared ones; the
        // last row depends on this to turn the factor of 10 into 0/0.
        const std::string script = std::string(
                                       "ENEMY_CAR_SLOPE_ANG_FACTOR = 10 ENEMY_CAR_SLOPE_ANG_ACC = 1 "
                                       "ENEMY_CAR_SLOPE_ANG_VEL_DAMP = 0.2 ") +
                                   c.keys;
        FormBench bench(CarOptions(kC01, script.c_str(), TurningPath(c.yaw)));
        TestCarForm* car = CarOf(bench);
        ASSERT_NE(car, nullptr);
        bench.StartPath();
        // Eighty frames let the roll settle while the path, 100 frames long, is still turning.
        bench.Frames(80);
        // A left turn is positive whatever the key's sign: the sign comes from the turn alone.
        const float expected = c.settled;
        EXPECT_NEAR(car->GetTiltAngle(), expected, 2e-3f);
        KaMatrix tilt;
        const KaMatrix identity = Identity();
        KaMatrixRotateZ(&tilt, &identity, car->GetTiltAngle());
        // The tilt matrix must be a pure turn about z by the tilt angle, so angle and matrix
        // cannot drift apart.
        EXPECT_TRUE(NearMatrix(car->GetTiltMatrix(), tilt));
    }
}

// The undamped first step toward 0.2 has a speed of 0.1. The rate key limits its size and its sign
// is ignored, so 0.001 and -0.001 give the same. Damping is held between 0 and 1 and takes off its
// share: 0.5 leaves 0.05, 7 acts like 1 and leaves nothing, and -3 acts like 0.
TEST(CarRoll, RateIsClampedAndDamped) {
    const char* base = "ENEMY_CAR_SLOPE_ANG_FACTOR = 10 ENEMY_C01_SLOPE_MAX_ANGLE = 1 ";
    const struct {
        const char* keys;
        float velocityAfterOne;  // the first step toward the target 0.2
        bool damped;
    } cases[] = {
        {"ENEMY_CAR_SLOPE_ANG_ACC = 0.001 ENEMY_CAR_SLOPE_ANG_VEL_DAMP = 0", 0.001f, false},
        {"ENEMY_CAR_SLOPE_ANG_ACC = -0.001 ENEMY_CAR_SLOPE_ANG_VEL_DAMP = 0", 0.001f, false},
        {"ENEMY_CAR_SLOPE_ANG_ACC = 1 ENEMY_CAR_SLOPE_ANG_VEL_DAMP = -3", 0.1f, false},
        {"ENEMY_CAR_SLOPE_ANG_ACC = 1 ENEMY_CAR_SLOPE_ANG_VEL_DAMP = 0.5", 0.05f, true},
        {"ENEMY_CAR_SLOPE_ANG_ACC = 1 ENEMY_CAR_SLOPE_ANG_VEL_DAMP = 1", 0.0f, true},
        {"ENEMY_CAR_SLOPE_ANG_ACC = 1 ENEMY_CAR_SLOPE_ANG_VEL_DAMP = 7", 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        FormBench bench(
            CarOptions(kC01, (std::string(base) + c.keys).c_str(), TurningPath(kTurnPerHundredFrames)));
        TestCarForm* car = CarOf(bench);
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(car->GetTiltAngle(), 0.0f) << "no path yet";
        bench.StartPath();
        // The update is called directly and not through a frame, so exactly one step is measured.
        car->UpdateSlopeTilt();
        // The path's angles are whole units: the turn is 0.02 to within half a percent.
        EXPECT_NEAR(car->GetTiltVelocity(), c.velocityAfterOne, c.velocityAfterOne * 0.01f + 1e-7f);
        // The angle was 0 before the step, so after it the angle equals the speed just applied.
        EXPECT_FLOAT_EQ(car->GetTiltAngle(), car->GetTiltVelocity());
    }
}

// Roll comes from yaw alone. The path here climbs and pitches without any yaw, and in the first
// round it is not even started; both must leave the angle at exactly 0 and the matrix an exact
// identity.
TEST(CarRoll, MotionlessOrClimbingPathsSettleUpright) {
    const char* keys =
        "ENEMY_CAR_SLOPE_ANG_FACTOR = 10 ENEMY_CAR_SLOPE_ANG_ACC = 1 ENEMY_C01_SLOPE_MAX_ANGLE = 1";
    const std::vector<PathKey> climbing = {PathKey{0, {0, 0, 0}, {0, 0, 0}},
                                           PathKey{100, {0, 30, 50}, {-8000, 0, 0}}};
    for (const bool climbs : {false, true}) {
        SCOPED_TRACE(climbs ? "climbing" : "no path motion");
        FormBench bench(CarOptions(kC01, keys, climbing));
        if (climbs) bench.StartPath();
        bench.Frames(20);
        EXPECT_EQ(CarOf(bench)->GetTiltAngle(), 0.0f);
        EXPECT_TRUE(NearMatrix(CarOf(bench)->GetTiltMatrix(), Identity(), 0.0f));
    }
}

// The body node's override is the roll multiplied by the shake, in that order, and it appears on
// that node only. The motorcycle, type C02, runs through the same steps and must end with an
// untouched node.
TEST(CarForm, MainPutsTheRollThenTheShakeOnBodyPartOnesNodeExceptForTheMotorcycle) {
    const char* keys =
        "ENEMY_CAR_SLOPE_ANG_FACTOR = 10 ENEMY_CAR_SLOPE_ANG_ACC = 1 ENEMY_CAR_DEFAULT_SLOPE_MAX_ANGLE = 0.3 "
        "ENEMY_CAR_DEFAULT_SHAKE_Y_ANGLE = 20 ENEMY_CAR_SHAKE_TIME = 30 ENEMY_CAR_SHAKE_DAMP = -0.05";
    for (const int32_t type : {kC01, ENEMY_FORM_TYPE_C02}) {
        SCOPED_TRACE(type);
        FormBench bench(CarOptions(type, keys, TurningPath(kTurnPerHundredFrames)));
        TestCarForm* car = CarOf(bench);
        ASSERT_NE(car, nullptr);
        bench.StartPath();
        bench.Frames(10);
        // The probe fills in a real contact with the car; only its normal and point are then
        // replaced, so that the hit comes from the side, 1.5 units off the centre, and gives the
        // turn about y that the script allows.
        Contact side{};
        ASSERT_TRUE(bench.Probe(0.0f, 0.0f, &side));
        // A side hit off the centre yaws the body.
        side.normal = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        side.point = D3DXVECTOR3(1.0f, 0.0f, 1.5f);
        car->StartShake(0, side);
        bench.Frames(3);
        KaMatrix override;
        car->GetNodeMatrix(&override, kCarBodyNodePart, 0);
        KaMatrix rollThenShake, shakeThenRoll;
        KaMatrixMultiplyAffine(&rollThenShake, &car->GetTiltMatrix(), &car->GetShakeMatrix());
        KaMatrixMultiplyAffine(&shakeThenRoll, &car->GetShakeMatrix(), &car->GetTiltMatrix());
        // If either matrix were still the identity, both products would be equal and the test
        // could not tell the order. This guard stops it in that case.
        ASSERT_FALSE(NearMatrix(rollThenShake, shakeThenRoll, 1e-4f)) << "the test needs both turns";
        if (type == kC01) {
            EXPECT_TRUE(NearMatrix(override, rollThenShake));
        } else {
            EXPECT_TRUE(NearMatrix(override, Identity(), 0.0f)) << "no override for the motorcycle";
        }
        KaMatrix other;
        car->GetNodeMatrix(&other, 2, 0);
        EXPECT_TRUE(NearMatrix(other, Identity(), 0.0f)) << "only the body node";
    }
}

// A ray that asks nothing of a body: only the broadphase filter can keep the car out of it.
struct AnyBodyFilter final : ContactFilter {
    bool AcceptBody(RigidBody*, uint32_t) override { return true; }
};

// True only if the hit that comes back is the given car; meeting some other body counts as a miss.
bool AnyRayMeetsTheCar(RigidBody* car) {
    AnyBodyFilter filter;
    Contact hit{};
    return PhysicsWorld_RayTest(D3DXVECTOR3(0, 0, 10), D3DXVECTOR3(0, 0, -20), &filter, &hit) &&
           hit.secondBody == car;
}

TEST(CarForm, CollisionSwitchReachesTheBroadphaseProxyBothWays) {
    FormBench bench(CarOptions());
    TestCarForm* car = CarOf(bench);
    ASSERT_NE(car, nullptr);
    RigidBody* body = car->GetBodyCollision();
    btBroadphaseProxy* proxy = body->GetLibraryBody()->getBroadphaseHandle();
    ASSERT_NE(proxy, nullptr);
    // The filter values are remembered before the first switch, because switching off zeroes them
    // on the proxy and they must come back unchanged.
    const int group = proxy->m_collisionFilterGroup, mask = proxy->m_collisionFilterMask;
    ASSERT_TRUE(AnyRayMeetsTheCar(body));
    // The second round shows that the saved filter survives a full cycle and is not overwritten by
    // the zeroes of the first switch-off.
    for (int round = 0; round < 2; ++round) {
        car->SetEnableCollision(0);
        EXPECT_EQ(proxy->m_collisionFilterGroup, 0);
        EXPECT_EQ(proxy->m_collisionFilterMask, 0);
        EXPECT_FALSE(AnyRayMeetsTheCar(body)) << "round " << round;
        car->SetEnableCollision(1);
        EXPECT_EQ(proxy->m_collisionFilterGroup, group) << "the filter it was registered with";
        EXPECT_EQ(proxy->m_collisionFilterMask, mask);
        EXPECT_TRUE(AnyRayMeetsTheCar(body)) << "round " << round;
    }
}

// The switch changes the body's own categories and the Bullet flags together. Switched off, the
// car has group and mask 0 and the flags 4, no contact response, and 32; switched on, these two
// are cleared and 8, the custom material callback, is set.
TEST(CarForm, CollisionSwitchSetsCategoriesAndLibraryFlagsBothWays) {
    FormBench bench(CarOptions());
    TestCarForm* car = CarOf(bench);
    ASSERT_NE(car, nullptr);
    RigidBody* body = car->GetBodyCollision();
    btRigidBody* library = body->GetLibraryBody();
    Contact hit{};
    ASSERT_TRUE(bench.Probe(0.0f, 0.0f, &hit));
    car->SetEnableCollision(0);
    EXPECT_EQ(body->GetGroup(), 0u);
    EXPECT_EQ(body->GetMask(), 0u);
    EXPECT_EQ(library->getCollisionFlags() & (4 | 8 | 32), 4 | 32);
    EXPECT_FALSE(bench.Probe(0.0f, 0.0f, &hit)) << "shots pass a switched-off car";
    car->SetEnableCollision(1);
    EXPECT_EQ(body->GetGroup(), 0x1000000u);
    EXPECT_EQ(body->GetMask(), 0x14808000u);
    EXPECT_EQ(library->getCollisionFlags() & (4 | 8 | 32), 8);
    EXPECT_TRUE(bench.Probe(0.0f, 0.0f, &hit));
    // The test holds its own reference because the car is about to lose the body, and the body's
    // group is still read afterwards.
    body->Grab();
    car->SetBodyCollision(nullptr);
    car->SetEnableCollision(0);
    EXPECT_EQ(body->GetGroup(), 0x1000000u) << "without a body collision nothing changes";
    body->Release();
}

// Ownership rules for the aim target: putting another one in its place releases the old one,
// setting the same one again does not, forgetting drops it without a release, and releasing does
// both. The enable flag follows the first argument even when the target stays the same.
TEST(CarForm, AimTargetsAreReplacedForgottenOrReleased) {
    FormBench bench(CarOptions());
    TestCarForm* car = CarOf(bench);
    ASSERT_NE(car, nullptr);
    int32_t releasesA = 0, releasesB = 0;
    CountingAimTarget a(&releasesA), b(&releasesB);
    car->SetAimTarget(1, &a);
    EXPECT_TRUE(car->IsAimEnabled());
    car->SetAimTarget(1, &b);
    EXPECT_EQ(releasesA, 1) << "the old target goes first";
    car->SetAimTarget(0, &b);
    EXPECT_EQ(releasesB, 0) << "the same target again is kept";
    EXPECT_FALSE(car->IsAimEnabled());
    car->ForgetAimTarget();
    EXPECT_EQ(car->GetAimTarget(), nullptr);
    EXPECT_EQ(releasesB, 0);
    // The target was forgotten and not released, so it can be set again; its counter goes from 0
    // to 1 only with the release below.
    car->SetAimTarget(1, &b);
    car->ReleaseAimTarget();
    EXPECT_EQ(releasesB, 1);
    EXPECT_FALSE(car->IsAimEnabled());
}

// A type without an entry and one with an empty list both count as 0, so callers need not care
// whether the manager drops the entry when the last sound goes.
size_t EngineSoundsOf(const EngineSoundMgr& mgr, int32_t type) {
    const auto found = mgr.GetEngineSounds().find(type);
    return found != mgr.GetEngineSounds().end() ? found->second.size() : 0u;
}

TEST(CarForm, DestructionDisposesTheTargetReleasesMarkAndBodyAndLeavesThePathSignal) {
    FormBench bench(CarOptions());
    TestCarForm* car = CarOf(bench);
    ASSERT_NE(car, nullptr);
    // The scene manager's engine sounds.
    const EngineSoundMgr* engines = g_EngineSoundMgr;
    ASSERT_NE(engines, nullptr);
    EXPECT_EQ(EngineSoundsOf(*engines, kC01), 1u) << "the car's engine is registered by its type";
    bool destroyed = false;
    // The test car reports its end through this flag. Once it is set the car pointer is dead, so
    // the checks after the removal use only the flag, the counters and objects the test holds
    // itself.
    car->destroyed = &destroyed;
    int32_t releases = 0;
    CountingAimTarget target(&releases);
    car->SetAimTarget(1, &target);
    car->CreateAttackMark(0, AttackMarkInfo{}, 0.0f);
    AttackMark* mark = car->GetAttackMark();
    ASSERT_NE(mark, nullptr);
    mark->Grab();
    RigidBody* body = car->GetBodyCollision();
    body->Grab();
    // The counts are read after the test's own Grab calls, so a lower count later means that the
    // car gave up its reference, while the test's own keeps both objects readable.
    const int32_t markRefs = mark->GetRefCount();
    const int32_t bodyRefs = body->GetRefCount();
    // The enemy leaves the scene and its placeholder's subtree takes the car with it.
    bench.enemy->RemoveFromScene();
    // The removal is given two frames to run its course before the car is expected to be gone.
    bench.Frames(2);
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(EngineSoundsOf(*engines, kC01), 0u);
    EXPECT_LT(mark->GetRefCount(), markRefs);
    EXPECT_LT(body->GetRefCount(), bodyRefs);
    // The test returns the references it took, now that the last counts have been read.
    mark->Release();
    body->Release();
    // A path signal after the car is gone reaches no listener of it.
    bench.enemy->GetPathSetSignal().Emit();
}

}  // namespace car_form_test
