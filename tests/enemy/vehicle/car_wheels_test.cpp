// The wheel animation of the steering cars: the spin's wrap and truncation, the bounded steering
// step, the steering target of a bending path and the node overrides, the enemy cars' rest and the
// robot cars' creep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "enemy/enemy.h"
#include "enemy/vehicle/car_wheels.h"
#include "enemy/vehicle/enemy_form_c01.h"
#include "enemy/vehicle/enemy_form_car_cobot.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/vehicle_bench.h"

using testsupport::PathKey;
using testsupport::VehicleBench;
using testsupport::VehicleBenchOptions;

namespace car_wheels_test {

// The tolerance takes up float rounding between two ways of building the same rotation.
bool SameMatrix(const KaMatrix& a, const KaMatrix& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-6f) return false;
    return true;
}

TEST(CarWheels, SpinWrapsAtTheModulusAndDropsFractions) {
    const float inf = std::numeric_limits<float>::infinity();
    // A turn is distance / radius in radians times 10430.378, the angle units in one radian, with
    // the fraction cut off. From 60000 one radian reaches 70430, and less 65535 that is 4895. A
    // distance of 0.00009 on radius 1 is 0.94 units and turns nothing.
    const struct {
        const char* name;
        int32_t spin;
        float distance, radius;
        int32_t expected;
    } cases[] = {
        {"one radius is 10430 units", 0, 0.5f, 0.5f, 10430},
        {"wraps at 65535, not 65536", 60000, 1.0f, 1.0f, 4895},
        {"a fraction of a unit is dropped", 100, 0.00009f, 1.0f, 100},
        {"at rest", 1234, 0.0f, 0.5f, 1234},
        {"an unset radius turns nothing", 1234, 0.5f, 0.0f, 1234},
        {"a negative radius turns nothing", 1234, 0.5f, -1.0f, 1234},
        {"no finite angle turns nothing", 77, inf, 0.5f, 77},
        {"a turn beyond the integer range stays in range", 5, 1.0e6f, 1.0e-3f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t spin = AdvanceSpinAngle(c.spin, c.distance, c.radius);
        // A valid spin is never negative, so -1 can mark the case whose result is computed here.
        if (c.expected >= 0) {
            EXPECT_EQ(spin, c.expected);
        } else {
            // 1e6 / 1e-3 radians is about 1e13 units, far beyond 32 bits, so the remainder is
            // taken in double before any integer conversion. The product itself stays in float, to
            // round as float arithmetic does.
            const double turn = std::trunc(static_cast<double>(c.distance / c.radius * -10430.378f));
            // The turn is negative, so subtracting it moves the spin forward. Adding 65535 before
            // the last remainder keeps the result from going below zero.
            const int64_t expected = ((c.spin - static_cast<int64_t>(std::fmod(turn, 65535.0))) % 65535 + 65535) % 65535;
            EXPECT_EQ(spin, expected);
        }
        EXPECT_GE(spin, 0);
        EXPECT_LE(spin, 65534);
    }
}

TEST(CarWheels, SteeringMovesOneStepTowardTheTargetAndSnapsWithinAStep) {
    // From 0.28 only 0.02 is left to 0.3, less than one step, so the angle lands on the target
    // instead of passing it. A speed of 0 sets no limit: 0.1 goes straight to -0.4.
    const struct {
        float angle, target, speed, expected;
    } cases[] = {
        {0.0f, 0.3f, 0.05f, 0.05f},
        {0.0f, -0.3f, 0.05f, -0.05f},
        {0.28f, 0.3f, 0.05f, 0.3f},
        {0.5f, 0.0f, 0.05f, 0.45f},
        {0.1f, -0.4f, 0.0f, -0.4f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(StepSteerAngle(c.angle, c.target, c.speed), c.expected);
}

TEST(CarWheels, APathBendSteersWithinThirtyDegreesAndTheWheelNodesTurn) {
    // 800 angle units of yaw a frame: 0.077 rad, × 15 well past the limit.
    const std::vector<PathKey> sharp = {PathKey{0, {0, 0, 0}, {0, 0, 0}}, PathKey{40, {0, 0, 20}, {0, 32000, 0}}};
    VehicleBench v(VehicleBenchOptions(43, "ENEMY_C01_WHEEL_RADIUS = 0.5", sharp));
    auto* car = dynamic_cast<EnemyForm_C01*>(v.bench.form);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetWheels().m_SteerAngle, 0.0f) << "no path motion, no turn";
    v.bench.StartPath();
    v.bench.Frame();
    const float first = car->GetWheels().m_SteerAngle;
    EXPECT_NEAR(std::fabs(first), 0.05f, 1e-6f) << "one step";
    // Six steps of 0.05 so far, still below the limit.
    v.bench.Frames(5);
    EXPECT_NEAR(std::fabs(car->GetWheels().m_SteerAngle), 0.3f, 1e-5f);
    // Sixteen steps would reach 0.8, so only the clamp at pi / 6 can hold the angle at 0.5236.
    v.bench.Frames(10);
    EXPECT_FLOAT_EQ(std::fabs(car->GetWheels().m_SteerAngle), 0.5235988f) << "clamped at 30 degrees";
    // The path bends one way throughout, so the wheels must not change sides on the way to the
    // limit.
    EXPECT_EQ(std::signbit(car->GetWheels().m_SteerAngle), std::signbit(first));

    KaMatrix identity, steer, spin, node;
    KaMatrixIdentity(&identity);
    // The steering angle is in radians and the rotation takes integer angle units, so it is scaled
    // and truncated; the spin is already in those units.
    KaMatrixRotateYAng(&steer, &identity, static_cast<int32_t>(car->GetWheels().m_SteerAngle * 10430.378f));
    KaMatrixRotateXAng(&spin, &identity, car->GetWheels().m_SpinAngle);
    // With no spin the matrix below would be the identity, and the comparison could not tell a
    // turned wheel from an untouched node.
    EXPECT_NE(car->GetWheels().m_SpinAngle, 0) << "the car moved";
    // Nodes 2 and 4 carry the steering alone, without the spin, and nodes 3, 5 and 6 the spin
    // alone. A node that combined both would fail either comparison.
    for (const int32_t part : {2, 4}) {
        car->GetNodeMatrix(&node, part, 0);
        EXPECT_TRUE(SameMatrix(node, steer)) << part;
    }
    for (const int32_t part : {3, 5, 6}) {
        car->GetNodeMatrix(&node, part, 0);
        EXPECT_TRUE(SameMatrix(node, spin)) << part;
    }
    car->GetNodeMatrix(&node, 0, 0);
    EXPECT_TRUE(SameMatrix(node, identity)) << "node 0 is no wheel";
}

TEST(CarWheels, AStraightPathCentresTheWheels) {
    VehicleBench v(VehicleBenchOptions(43, "ENEMY_C01_WHEEL_RADIUS = 0.5", testsupport::StraightRun(5.0f)));
    v.bench.StartPath();
    v.bench.Frames(3);
    auto* car = dynamic_cast<EnemyForm_C01*>(v.bench.form);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetWheels().m_SteerAngle, 0.0f);
    // The target is checked as well as the angle, so the zero comes from the path and not from a
    // step that was never taken.
    EXPECT_EQ(CarSteerTarget(v.bench.enemy), 0.0f);
}

TEST(CarWheels, EnemyCarsRestWhileRobotCarsCreep) {
    // One string serves both forms; each block makes its own bench, so no spin carries over.
    const char* tuning = "ENEMY_C01_WHEEL_RADIUS = 0.5 CAR_CRAGWHEEL_WHEEL_RADIUS = 0.5";
    {
        VehicleBench v(VehicleBenchOptions(43, tuning));
        auto* car = dynamic_cast<EnemyForm_C01*>(v.bench.form);
        ASSERT_NE(car, nullptr);
        v.bench.Frames(4);
        EXPECT_EQ(car->GetWheels().m_SpinAngle, 0) << "an enemy car at rest";
        // 30 units a second is 0.5 units in a frame of 1/60 second, one radian on a wheel of
        // radius 0.5.
        v.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 30.0f, 1.0f});
        v.bench.Frame();
        // 0.5 units on wheels of radius 0.5.
        EXPECT_EQ(car->GetWheels().m_SpinAngle, 10430);
    }
    {
        VehicleBench v(VehicleBenchOptions(ENEMY_FORM_TYPE_CAR_CRAGWHEEL, tuning));
        auto* car = dynamic_cast<EnemyForm_CAR_COBOT*>(v.bench.form);
        ASSERT_NE(car, nullptr);
        // The spin is compared with its value before the four frames, so the test does not depend
        // on what building the bench has already turned.
        const int32_t start = car->GetWheels().m_SpinAngle;
        v.bench.Frames(4);
        // trunc(0.005 / 0.5 × 10430.378) = 104 a frame.
        EXPECT_EQ(car->GetWheels().m_SpinAngle - start, 4 * 104);
    }
    {
        VehicleBench v(VehicleBenchOptions(ENEMY_FORM_TYPE_CAR_CRAGWHEEL, ""));
        auto* car = dynamic_cast<EnemyForm_CAR_COBOT*>(v.bench.form);
        ASSERT_NE(car, nullptr);
        // The car is moving here, so only the missing radius can keep the spin at 0.
        v.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 30.0f, 1.0f});
        v.bench.Frames(3);
        EXPECT_EQ(car->GetWheels().m_SpinAngle, 0) << "an unset radius spins nothing";
    }
}

}  // namespace car_wheels_test
