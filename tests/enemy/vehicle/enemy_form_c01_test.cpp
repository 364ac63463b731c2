// The transforming enemy cars C01, C11 and C03 on the form bench with their own banks: tyre
// tracks, transform entities and their state steps, ground sparks, the dead transform and the
// explosion, the C03's direct attack and the removal when a bank goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/vehicle/c01_enums.h"
#include "enemy/vehicle/enemy_form_c01.h"
#include "enemy/vehicle/enemy_form_c03.h"
#include "enemy/vehicle/enemy_form_c11.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "enemy/weapon/weapon_none_object.h"
#include "game/data_mgr.h"
#include "physics/rigid_body.h"
#include "scene/node/scene_node.h"
#include "support/enemy/vehicle_bench.h"
#include "vfx/marks/track_mgr.h"

using namespace enemy;
using testsupport::VehicleBench;
using testsupport::VehicleBenchOptions;

namespace c01_form_test {

constexpr const char* kRadius = "ENEMY_C01_WHEEL_RADIUS = 0.5 ENEMY_C11_WHEEL_RADIUS = 0.5 ENEMY_C03_WHEEL_RADIUS = 0.5";

template <typename Form>
Form* FormOf(VehicleBench& v) {
    return dynamic_cast<Form*>(v.bench.form);
}

TEST(C01Form, FactoryBuildsItWithItsSettings) {
    VehicleBench v(VehicleBenchOptions(43, kRadius));
    auto* car = FormOf<EnemyForm_C01>(v);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetTypeId(), 43);
    EXPECT_FLOAT_EQ(car->GetWheels().m_WheelRadius, 0.5f);
    EXPECT_FLOAT_EQ(car->GetWheels().m_SteerSpeed, 0.05f);
    EXPECT_EQ(car->IsTrackEnabled(), 0);
    EXPECT_EQ(car->GetTrackSurface(), 1);
    EXPECT_TRUE(v.bench.enemy->IsEnergyWaveDamageable());
    ASSERT_NE(car->GetBodyCollision(), nullptr);
    EXPECT_TRUE(car->GetBodyCollision()->HasContactCallback());
}

}  // namespace c01_form_test
