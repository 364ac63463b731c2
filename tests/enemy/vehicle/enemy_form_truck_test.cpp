// The trucks C04 and F04: their boxes in table order on the cab and rear nodes with contact
// sparks, the shake of hit kind 1 only, bodies that stay hittable when the enemy's collision is
// switched off, the killable rules, the do-nothing weapon and the bank check of the C04.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/vehicle/enemy_form_truck.h"
#include "enemy/weapon/weapon_none_object.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/node/entity_node_binder.h"
#include "support/enemy/vehicle_bench.h"
#include "support/physics/shape_probe.h"

using namespace enemy;
using testsupport::VehicleBench;
using testsupport::VehicleBenchOptions;

namespace truck_form_test {

// The rate of 100 lets the shake test expect a shake from its first qualifying hit, and the time
// of 10 is the exact value it reads back from GetShakeTimeLeft.
constexpr const char* kShakeAlways =
    "ENEMY_CAR_SHAKE_RATE = 100 ENEMY_CAR_SHAKE_TIME = 10 ENEMY_CAR_DEFAULT_SHAKE_Y_ANGLE = 30 "
    "ENEMY_CAR_DEFAULT_SHAKE_X_ANGLE = 30 ENEMY_CAR_DEFAULT_SHAKE_Z_ANGLE = 30";

// The cast yields null when the bench holds another kind of form, so each caller asserts the
// result before using it.
EnemyForm_Truck* TruckOf(VehicleBench& v) {
    return dynamic_cast<EnemyForm_Truck*>(v.bench.form);
}

// The walk over the linked children keeps a running index into the type's box table, so it
// compares the order of the children as well as their content: a correct box that comes second
// where the table lists it first fails.
TEST(Truck, BoxesInTableOrderOnTheCabAndTheRear) {
    for (const int32_t type : {46, 47}) {
        SCOPED_TRACE(type);
        VehicleBench v(VehicleBenchOptions(type));
        EnemyForm_Truck* truck = TruckOf(v);
        ASSERT_NE(truck, nullptr);
        EXPECT_EQ(truck->GetState(), EFS_MOVING);
        EXPECT_EQ(truck->GetBodyCollision(), nullptr) << "no box is the body collision";
        int32_t count = 0;
        const TruckBodyBox* boxes = TruckBoxes(type, &count);
        int32_t seen = 0;
        truck->GetNode()->ForEachLinkedChild([&](::SceneNode* child) {
            auto* collision = dynamic_cast<EnemyCollision*>(child->GetObject());
            if (collision == nullptr) return;
            // Guards the read of boxes[seen++] below. An ASSERT leaves just the lambda, so the
            // walk goes on and a surplus box fails here again instead of reading past the table.
            ASSERT_LT(seen, count);
            const TruckBodyBox& box = boxes[seen++];
            EXPECT_EQ(collision->GetBodyPart(), box.bodyPart);
            auto* binder = dynamic_cast<EntityNodeBinder*>(child);
            ASSERT_NE(binder, nullptr);
            // A box's part number is its node index plus 0x10000: 0x10007 belongs to node 7, as
            // the lookup after the walk confirms.
            EXPECT_EQ(binder->GetNodeIndex(), box.bodyPart - 0x10000);
            for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ((&child->GetPosition().x)[i], box.offset[i]);
            RigidBody* body = collision->GetBody();
            EXPECT_EQ(body->GetGroup(), 0x01000000u);
            EXPECT_EQ(body->GetMask(), 0x00808000u);
            EXPECT_TRUE(body->HasContactCallback());
            const testsupport::ShapeProbe probe = testsupport::ProbeShape(*body->GetShape());
            EXPECT_NEAR(probe.a, box.halfExtents[0], 1e-5f);
            EXPECT_NEAR(probe.b, box.halfExtents[1], 1e-5f);
            EXPECT_NEAR(probe.c, box.halfExtents[2], 1e-5f);
        });
        // The literal counts catch what the walk can't: boxes missing at the end, or a table that
        // has itself lost an entry.
        EXPECT_EQ(seen, type == 46 ? 4 : 2);
        EXPECT_EQ(truck->GetBodyPartNode(0x10007), 7);
        EXPECT_EQ(truck->GetBodyPartNode(1), 0) << "the roll turns the whole truck";
    }
}

TEST(Truck, OnlyHitKindOneShakes) {
    for (const int32_t type : {46, 47}) {
        SCOPED_TRACE(type);
        VehicleBench v(VehicleBenchOptions(type, kShakeAlways));
        EnemyForm_Truck* truck = TruckOf(v);
        ASSERT_NE(truck, nullptr);
        // Both shots carry zero damage, so type 47, which can be killed, survives to the second
        // one. The player's shot comes first because a shake already running would hide whether it
        // started one.
        ASSERT_TRUE(v.bench.Fire(0.0f, 1.3f, testsupport::BenchShot(0, 0.0f), RAYCAST_TYPE_PLAYER));
        EXPECT_EQ(truck->GetShakeTimeLeft(), 0.0f);
        ASSERT_TRUE(v.bench.Fire(0.0f, 1.3f, testsupport::BenchShot(0, 0.0f), RAYCAST_TYPE_ALLY_CANNON));
        EXPECT_EQ(truck->GetShakeTimeLeft(), 10.0f);
    }
}

TEST(Truck, KillableRulesAndBodiesThatStayHittable) {
    {
        VehicleBench v(VehicleBenchOptions(46));
        EXPECT_FALSE(v.bench.enemy->IsKillable());
        v.bench.enemy->SetEnableCollision(0);
        Contact hit{};
        ASSERT_TRUE(v.bench.Probe(0.0f, 1.3f, &hit)) << "the switch leaves the boxes as they are";
        // 500 damage is five times the C04's 100 hit points, so an unchanged 100 shows that the
        // damage was dropped altogether and not merely reduced.
        ASSERT_TRUE(v.bench.Fire(0.0f, 1.3f, testsupport::BenchShot(0, 500.0f), RAYCAST_TYPE_PLAYER));
        EXPECT_EQ(v.bench.enemy->GetHitPoints(), 100.0f) << "the C04 cannot be destroyed";
    }
    {
        VehicleBench v(VehicleBenchOptions(47));
        EXPECT_TRUE(v.bench.enemy->IsKillable());
        ASSERT_TRUE(v.bench.Fire(0.0f, 1.0f, testsupport::BenchShot(0, 500.0f), RAYCAST_TYPE_PLAYER));
        EXPECT_LE(v.bench.enemy->GetHitPoints(), 0.0f);
        // Three frames give a death the chance to take effect; the F04 then still has its form and
        // state, though its hit points are at or below zero.
        v.bench.Frames(3);
        EXPECT_FALSE(v.bench.enemy->IsFinished()) << "its explosion does nothing";
        EXPECT_EQ(v.bench.enemy->GetForm(), v.bench.form);
        EXPECT_EQ(v.bench.form->GetState(), EFS_MOVING);
    }
}

TEST(Truck, TheWeaponReachesNothingAndTransformsEndAtOnce) {
    VehicleBench v(VehicleBenchOptions(46));
    testsupport::RecordingDamage damage;
    EnemyForm_Truck* truck = TruckOf(v);
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->GetWeapon(), WeaponNoneObject::GetInstance());
    v.bench.enemy->StartFeignAttack();
    v.bench.enemy->Attack(0);
    v.bench.enemy->StopFeignAttack();
    v.bench.Frames(2);
    EXPECT_TRUE(damage.calls.empty());
    truck->TransformIn(1);
    EXPECT_EQ(truck->GetState(), EFS_MOVING);
    truck->TransformOut(1);
    EXPECT_EQ(truck->GetState(), EFS_TRANSFORM_OUT_END);
}

TEST(Truck, OnlyTheC04LeavesWithItsBank) {
    const struct {
        int32_t type, bank;
        bool removed;
    } cases[] = {{46, 31, true}, {47, 25, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        VehicleBench v(VehicleBenchOptions(c.type));
        // One frame after its bank is freed the C04 must be finished, while the F04 loses bank 25
        // in the same way and stays.
        v.FreeBank(c.bank);
        v.bench.Frame();
        EXPECT_EQ(v.bench.enemy->IsFinished(), c.removed);
    }
}

}  // namespace truck_form_test
