// The robot car forms (types 50 to 55): their box bodies with contact sparks, states and killable
// flags, no explosion and no body roll, Zephyrkin's model procedures, the allied car's aim scatter
// and the ground-effect generators under Valorin's and the evil Zephyrkin's cars.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/vehicle/enemy_form_car_cobot.h"
#include "enemy/vehicle/enemy_form_transform_car.h"
#include "render/background/dp_tex.h"
#include "render/background/dp_tex_registry.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/node/entity_node_binder.h"
#include "support/enemy/vehicle_bench.h"
#include "support/physics/shape_probe.h"

using namespace enemy;
using testsupport::VehicleBench;
using testsupport::VehicleBenchOptions;

namespace cobot_form_test {

// The procedures are called by number, so a renumbered enum should stop the build here and not end
// in a silently unanswered call.
static_assert(ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL == 89);
static_assert(ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT == 91);

// One text serves all six car types. It ends without a space, so anything appended has to begin
// with one.
constexpr const char* kRadii =
    "CAR_VASK_WHEEL_RADIUS = 0.5 CAR_ZEPHYRKIN_WHEEL_RADIUS = 0.5 CAR_VALORIN_WHEEL_RADIUS = 0.5 "
    "CAR_CRAGWHEEL_WHEEL_RADIUS = 0.5 CAR_EVILZEPHYRKIN_WHEEL_RADIUS = 0.5 CAR_EVILCRAGWHEEL_WHEEL_RADIUS = 0.5";

// Reads the form the bench first made. After a Transform the current form has to come from the
// enemy's GetForm instead.
EnemyForm_CAR_COBOT* CobotOf(VehicleBench& v) {
    return dynamic_cast<EnemyForm_CAR_COBOT*>(v.bench.form);
}

// Looks at direct children only. When nodes is given, it is filled in step with the result, so an
// empty vector passed in ends with nodes[i] holding generator i.
std::vector<GroundEffectGenerator_Car*> GeneratorsUnder(SceneNode* node, std::vector<SceneNode*>* nodes = nullptr) {
    std::vector<GroundEffectGenerator_Car*> found;
    node->ForEachLinkedChild([&](::SceneNode* child) {
        if (auto* generator = dynamic_cast<GroundEffectGenerator_Car*>(child->GetObject())) {
            found.push_back(generator);
            if (nodes != nullptr) nodes->push_back(child);
        }
    });
    return found;
}

// The half sizes and the offset are read only when body is true, so the zeros of the car without a
// body are never compared.
struct CobotCase {
    int32_t type;
    int32_t nodes;  // of its car object
    bool body;
    // Half extents along x, y and z: 2.4 in the last place means a box 4.8 long.
    float half[3];
    // Distance of the body's centre from model node 1, not from the car's origin.
    float offset[3];
    bool killable;
};

const CobotCase kCobots[] = {
    {ENEMY_FORM_TYPE_CAR_VASK, 8, false, {}, {}, true},
    {ENEMY_FORM_TYPE_CAR_ZEPHYRKIN, 10, true, {1.0f, 0.6f, 2.4f}, {0.0f, 0.7f, 0.0f}, false},
    {ENEMY_FORM_TYPE_CAR_VALORIN, 10, true, {1.4f, 1.2f, 4.5f}, {0.0f, 0.9f, -1.0f}, false},
    {ENEMY_FORM_TYPE_CAR_CRAGWHEEL, 9, true, {1.0f, 0.4f, 2.4f}, {0.0f, 0.7f, 0.0f}, false},
    {ENEMY_FORM_TYPE_CAR_EVILZEPHYRKIN, 9, true, {1.0f, 0.6f, 2.4f}, {0.0f, 0.7f, 0.0f}, false},
    {ENEMY_FORM_TYPE_CAR_EVILCRAGWHEEL, 11, true, {1.0f, 0.4f, 2.4f}, {0.0f, 0.7f, 0.0f}, false},
};

TEST(CobotCar, BodiesStatesAndKillableFlags) {
    for (const CobotCase& c : kCobots) {
        SCOPED_TRACE(c.type);
        VehicleBench v(VehicleBenchOptions(c.type, kRadii));
        EnemyForm_CAR_COBOT* car = CobotOf(v);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetTypeId(), c.type);
        EXPECT_EQ(car->GetNodeCount(), c.nodes) << "the car object of its bank";
        EXPECT_EQ(car->GetState(), EFS_MOVING);
        EXPECT_EQ(v.bench.enemy->IsKillable(), c.killable);
        EXPECT_FLOAT_EQ(car->GetWheels().m_WheelRadius, 0.5f);
        RigidBody* body = car->GetBodyCollision();
        // Without a body there must also be nothing for a ray to hit. The pass ends here because
        // the checks below read through the body pointer.
        if (!c.body) {
            EXPECT_EQ(body, nullptr);
            Contact hit{};
            EXPECT_FALSE(v.bench.Probe(0.0f, 0.5f, &hit)) << "nothing to shoot";
            continue;
        }
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->HasContactCallback()) << "contacts strike sparks";
        // The mask has four bits set, and the bit of the group itself is not among them.
        EXPECT_EQ(body->GetGroup(), 0x01000000u);
        EXPECT_EQ(body->GetMask(), 0x14808000u);
        ASSERT_NE(body->GetShape(), nullptr);
        const testsupport::ShapeProbe probe = testsupport::ProbeShape(*body->GetShape());
        EXPECT_NEAR(probe.a, c.half[0], 1e-5f);
        EXPECT_NEAR(probe.b, c.half[1], 1e-5f);
        EXPECT_NEAR(probe.c, c.half[2], 1e-5f);
        EXPECT_EQ(body->GetShape()->GetRefCount(), 1) << "the form let its shape reference go";
        v.bench.Frame();
        // Body part 1 on model node 1, at the offset from it.
        KaMatrix node;
        // Elements 12 to 14 are the translation of the node matrix. The offset is added unrotated,
        // which is right only while node 1 is not turned; the Valorin body, for instance, sits 0.9
        // above it and 1.0 behind it.
        car->GetNodeMatrix(&node, 1, 1);
        const D3DXVECTOR3 at = body->GetPosition();
        EXPECT_NEAR(at.x, node.m[12] + c.offset[0], 1e-4f);
        EXPECT_NEAR(at.y, node.m[13] + c.offset[1], 1e-4f);
        EXPECT_NEAR(at.z, node.m[14] + c.offset[2], 1e-4f);
    }
}

TEST(CobotCar, NoRollNoExplosionAndTransformsChangeNothing) {
    // The path turns by 20000 units, about 110 degrees at 65536 to the turn, while it runs 10
    // forward. Together with the non-zero slope tunings it gives a body that can roll a reason to
    // do so.
    const std::vector<testsupport::PathKey> bend = {testsupport::PathKey{0, {0, 0, 0}, {0, 0, 0}},
                                                    testsupport::PathKey{50, {0, 0, 10}, {0, 20000, 0}}};
    for (const CobotCase& c : kCobots) {
        SCOPED_TRACE(c.type);
        VehicleBench v(VehicleBenchOptions(c.type, std::string(kRadii).append(" ENEMY_CAR_SLOPE_ANG_FACTOR = 5 "
                                                                              "ENEMY_CAR_SLOPE_ANG_ACC = 1 "
                                                                              "ENEMY_CAR_DEFAULT_SLOPE_MAX_ANGLE = 1")
                                                         .c_str(),
                                           bend));
        EnemyForm_CAR_COBOT* car = CobotOf(v);
        ASSERT_NE(car, nullptr);
        v.bench.StartPath();
        v.bench.Frames(5);
        EXPECT_EQ(car->GetTiltAngle(), 0.0f) << "the body never rolls";
        // Unlike the motorcycle, which finishes in Explode, these cars keep their type and stay on
        // the field.
        car->Explode(0);
        v.bench.Frame();
        EXPECT_EQ(v.bench.enemy->GetTypeId(), c.type);
        EXPECT_FALSE(v.bench.enemy->IsFinished());
        car->TransformIn(1);
        EXPECT_EQ(car->GetState(), EFS_MOVING);
        car->TransformOut(1);
        // Type CAR_VASK is the exception: it reports the end of the transform at once, with no
        // frame run in between. The others ignore the call and keep moving.
        EXPECT_EQ(car->GetState(), c.type == ENEMY_FORM_TYPE_CAR_VASK ? EFS_TRANSFORM_OUT_END : EFS_MOVING);
        EXPECT_EQ(car->GetAttackInMotionLength(), 0.0f);
        EXPECT_EQ(car->GetAttackOutMotionLength(), 0.0f);
    }
}

TEST(CobotCar, ZephyrkinSwapsItsModelAndStopsOrResumesItsWheels) {
    VehicleBench v(VehicleBenchOptions(ENEMY_FORM_TYPE_CAR_ZEPHYRKIN, kRadii));
    auto* car = dynamic_cast<EnemyForm_CAR_ZEPHYRKIN*>(v.bench.form);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->AreWheelsActive(), 1);
    v.bench.Frame();
    // A motion has to be playing first, otherwise the null motion after the swap would prove
    // nothing.
    car->PlayMotion(testsupport::FormBench::PathMotion());

    // The normal model has 10 nodes and the event model 11, so the node count tells which one is
    // loaded.
    v.bench.enemy->CallProc(ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT);
    EXPECT_EQ(car->GetNodeCount(), 11) << "object 3: the event car";
    EXPECT_EQ(car->GetMotion(), nullptr) << "the motion is reset";
    EXPECT_EQ(car->AreWheelsActive(), 0);
    const int32_t stopped = car->GetWheels().m_SpinAngle;
    v.bench.Frames(3);
    EXPECT_EQ(car->GetWheels().m_SpinAngle, stopped) << "the wheels stand";

    // The wheels stay stopped as well, so an unanswered procedure leaves the whole event state as
    // it was.
    v.bench.enemy->CallProc(ENEMY_PROC_CHANGE_OBJECT_WITH_CANNON);
    EXPECT_EQ(car->GetNodeCount(), 11) << "90 is not answered";
    EXPECT_EQ(car->AreWheelsActive(), 0);

    v.bench.enemy->CallProc(ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL);
    EXPECT_EQ(car->GetNodeCount(), 10);
    EXPECT_EQ(car->AreWheelsActive(), 1);
    v.bench.Frame();
    // One frame adds 104 to the angle held since the stop. The three frames spent standing are not
    // made up for.
    EXPECT_EQ(car->GetWheels().m_SpinAngle, stopped + 104) << "resumed from the stored angle";
}

// Records what the form does to its target. Release only counts and deletes nothing, because the
// object lives on the test's stack.
class ScatterTarget : public AimTarget {
public:
    void Release() override { ++releases; }
    bool IsValid() const override { return true; }
    // Hands the buffer back unwritten, so no test may rely on the position.
    float* GetPosition(float out[3]) override { return out; }
    void SetJitter(float radius) override { jitter = radius; }
    // Stays at -1 until SetJitter is called, which tells "never set" apart from a radius of 0.
    float jitter = -1.0f;
    int releases = 0;
};

TEST(CobotCar, TheAlliedCarScattersItsAim) {
    // The second type is the control: its target must keep the untouched -1, while the first sets
    // a radius of 2 as soon as the target is given.
    for (const int32_t type : {ENEMY_FORM_TYPE_CAR_VASK, ENEMY_FORM_TYPE_CAR_CRAGWHEEL}) {
        SCOPED_TRACE(type);
        VehicleBench v(VehicleBenchOptions(type, kRadii));
        ScatterTarget target;
        v.bench.form->SetAimTarget(1, &target);
        EXPECT_EQ(v.bench.form->GetAimTarget(), &target);
        EXPECT_TRUE(v.bench.form->IsAimEnabled());
        EXPECT_EQ(target.jitter, type == ENEMY_FORM_TYPE_CAR_VASK ? 2.0f : -1.0f);
        // Clearing the target must release the old one exactly once. It also has to happen here,
        // since the target is destroyed before the bench and the form would otherwise keep a
        // pointer to it.
        v.bench.form->SetAimTarget(0, nullptr);
        EXPECT_EQ(target.releases, 1);
    }
}

TEST(CobotCar, ValorinsFourGeneratorsFollowTheCar) {
    VehicleBench v(VehicleBenchOptions(ENEMY_FORM_TYPE_CAR_VALORIN, kRadii));
    EnemyForm_CAR_COBOT* car = CobotOf(v);
    ASSERT_NE(car, nullptr);
    std::vector<SceneNode*> nodes;
    const auto generators = GeneratorsUnder(car->GetNode(), &nodes);
    ASSERT_EQ(generators.size(), 4u);
    // Two pairs mirrored in x, one ahead of the origin and one behind it. The height is listed but
    // not compared.
    const float expected[4][3] = {{1.0f, 0, 2.8f}, {-1.0f, 0, 2.8f}, {1.0f, 0, -4.95f}, {-1.0f, 0, -4.95f}};
    // The search accepts any creation order. With four nodes and four different places, finding
    // each place also means that no two nodes share one.
    for (size_t i = 0; i < 4; ++i) {
        bool matched = false;
        for (SceneNode* node : nodes) {
            const KaVector& at = node->GetPosition();
            matched = matched || (std::fabs(at.x - expected[i][0]) < 1e-6f && std::fabs(at.z - expected[i][2]) < 1e-6f);
        }
        EXPECT_TRUE(matched) << i;
    }
    // The predicate reads the speed at the moment it is called, so no frame is needed between
    // setting the speed and asking.
    v.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 3.0f, 1.0f});
    EXPECT_TRUE(generators[0]->m_ShouldEmit()) << "the default predicate over the car";
    v.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(generators[0]->m_ShouldEmit());
}

TEST(CobotCar, TheEvilZephyrkinsGeneratorsAlwaysEmitInStage2Only) {
    VehicleBench v(VehicleBenchOptions(ENEMY_FORM_TYPE_CAR_EVILZEPHYRKIN, kRadii));
    EXPECT_TRUE(GeneratorsUnder(v.bench.form->GetEntity(0)->GetNode()).empty()) << "outside Stage2";
    // The generators are decided when the form is built, so changing the stage does nothing to the
    // existing car. Transforming to the same type builds a new one under stage index 1, which is
    // Stage2.
    v.bench.game.stage = 1;
    v.bench.enemy->Transform(ENEMY_FORM_TYPE_CAR_EVILZEPHYRKIN, 0);
    auto* car = dynamic_cast<EnemyForm_CAR_EVILZEPHYRKIN*>(v.bench.enemy->GetForm());
    ASSERT_NE(car, nullptr);
    // Shows that the form really was made anew. The bench still holds the old pointer, which is
    // used here for its address only.
    ASSERT_NE(car, v.bench.form);
    std::vector<SceneNode*> nodes;
    const auto generators = GeneratorsUnder(car->GetNode(), &nodes);
    ASSERT_EQ(generators.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // The node carrying the generator must itself be the binder. It is tied to node 1 of the
        // new car, the node the body is placed from.
        auto* binder = dynamic_cast<EntityNodeBinder*>(nodes[i]);
        ASSERT_NE(binder, nullptr) << "the generators follow a model node";
        EXPECT_EQ(binder->GetEntity(), car);
        EXPECT_EQ(binder->GetNodeIndex(), 1);
        EXPECT_NEAR(std::fabs(binder->GetPosition().x), 0.8f, 1e-6f);
        EXPECT_NEAR(binder->GetPosition().y, 0.1f, 1e-6f);
        // No speed has been set in this test. The default predicate checked on Valorin's car is
        // false at speed zero, so a true result needs a different one.
        EXPECT_TRUE(generators[i]->m_ShouldEmit()) << "standing still, the dust still runs";
    }
}

}  // namespace cobot_form_test

namespace cobot_form_test {

// The texture-variant groups the car forms register their entities under (-1: none).
TEST(VehicleVariantSets, EachCarRegistersItsGroup) {
    const struct {
        int32_t type, group;
    } cases[] = {{43, 17}, {48, -1}, {44, -1}, {ENEMY_FORM_TYPE_CAR_VASK, -1}, {ENEMY_FORM_TYPE_CAR_ZEPHYRKIN, 1},
                 {ENEMY_FORM_TYPE_CAR_VALORIN, 7}, {ENEMY_FORM_TYPE_CAR_CRAGWHEEL, 4},
                 {ENEMY_FORM_TYPE_CAR_EVILZEPHYRKIN, 27}, {ENEMY_FORM_TYPE_CAR_EVILCRAGWHEEL, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        VehicleBench v(VehicleBenchOptions(c.type, kRadii));
        // The bench made its form before this registry existed, so that form could not register in
        // it. The Transform below supplies one that can.
        DPTex_Create();
        ASSERT_NE(DPTex_Get(), nullptr);
        // Made again under the registry: the transform keeps type and record.
        v.bench.enemy->Transform(c.type, 0);
        EntityObj* car = v.bench.enemy->GetForm()->GetEntity(0);
        EXPECT_EQ(DPTex_Get()->GetGroup(car), c.group);
        if (c.type == 43) {
            auto* c01 = dynamic_cast<EnemyForm_TransformCar*>(v.bench.enemy->GetForm());
            ASSERT_NE(c01, nullptr);
            c01->TransformIn(0);
            EXPECT_EQ(DPTex_Get()->GetGroup(c01->GetTransformEntity()), 17) << "the transform model too";
        }
        if (c.type == ENEMY_FORM_TYPE_CAR_ZEPHYRKIN) {
            // Dropping the entry first means that finding group 1 afterwards can only come from
            // the model swap, not from the earlier registration.
            DPTex_Unregister(car);
            v.bench.enemy->CallProc(ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT);
            EXPECT_EQ(DPTex_Get()->GetGroup(car), 1) << "applied again with the new model";
        }
        // Each pass gets its own registry, so no entry carries over to the next type. It goes
        // before the bench does, so the forms are torn down without one.
        DPTex_Destroy();
    }
}

}  // namespace cobot_form_test
