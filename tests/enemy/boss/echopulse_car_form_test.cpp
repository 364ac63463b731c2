// EchoPulse's vehicle: its part table, one mark per part, the tentacles' flinch and fall, the big
// wound and the guards on parts and repeated requests.
#include <gtest/gtest.h>

#include <set>

#include "boss_bench.h"
#include "enemy/boss/echopulse_car_form.h"
#include "enemy/boss/echopulse_tentacle.h"
#include "enemy/enemy.h"
#include "enemy/enemy_proc.h"
#include "game/data_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/plix_effect.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/vehicle_bench.h"
#include "support/framework/print_capture.h"

using testsupport::EchoPulseBank;
using testsupport::FormBenchOptions;
using testsupport::PrintCapture;
using testsupport::VehicleBench;

namespace echopulse_car_form_test {

// Entries named in `skipMotions` reach the bank as models, which lets a test take away one motion,
// such as the fall of one tentacle.
FormBenchOptions CarOptions(std::vector<int32_t> skipMotions = {}) {
    FormBenchOptions options;
    options.type = kCarEchoPulseTypeId;
    options.hitPoints = 500.0f;
    options.extraEffects = {312};
    options.banks = {EchoPulseBank(skipMotions)};
    options.script = "ENEMY_CAR_ECHOPULSE_WHEEL_RADIUS = 0.4 ENEMY_HP_FACTOR_TWO_PLAYER = 1";
    return options;
}

// Creates a mark and reads it back from the part, so a refused creation shows as null. On a part
// that already has a mark, the result is the new one.
AttackMark* Mark(EnemyForm_CAR_ECHOPULSE* car, int32_t part, float hp = 100.0f) {
    AttackMarkInfo info;
    info.hp = hp;
    car->CreateAttackMark(part, info, 0.0f);
    return car->GetPartMark(part);
}

// Calls the mark's hit handler directly with an empty contact, so no ray has to find the mark and
// its position does not matter.
void Shoot(AttackMark* mark, float damage) {
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    shot.damage = damage;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
}

// Returns the motion in the lowest filled slot, or null when all four are empty. Clear older
// overlays first when a test needs to know which motion was just started.
KaMotion* OverlayMotion(const EntityObj* entity) {
    for (int32_t i = 0; i < 4; ++i)
        if (KaMotion* motion = entity->GetOverlaySlot(i).motion) return motion;
    return nullptr;
}

// Pass a motion that is loaded: an empty slot holds null, so a null argument would match it.
bool HasOverlay(const EntityObj* entity, const KaMotion* motion) {
    for (int32_t i = 0; i < 4; ++i)
        if (entity->GetOverlaySlot(i).motion == motion) return true;
    return false;
}

int32_t OverlayCount(const EntityObj* entity) {
    int32_t count = 0;
    for (int32_t i = 0; i < 4; ++i) count += entity->GetOverlaySlot(i).motion != nullptr ? 1 : 0;
    return count;
}

// The model nodes of the binders under the node that carry an effect.
std::set<int32_t> GlowNodes(::SceneNode* node) {
    // A set, so several effects on one node count once, and the result compares with the expected
    // nodes whatever order the children come in.
    std::set<int32_t> nodes;
    if (node == nullptr) return nodes;
    node->ForEachLinkedChild([&nodes](::SceneNode* child) {
        auto* binder = dynamic_cast<EntityNodeBinder*>(child);
        // Dead children are left out because a removed node can stay linked until the scene lets
        // it go.
        if (binder != nullptr && !child->IsDead() && dynamic_cast<PlixEffect*>(child->GetObject()) != nullptr)
            nodes.insert(binder->GetNodeIndex());
    });
    return nodes;
}

class CarEchoPulseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Car(), nullptr); }
    EnemyForm_CAR_ECHOPULSE* Car() { return dynamic_cast<EnemyForm_CAR_ECHOPULSE*>(bench.bench.form); }
    // A failed ASSERT in here returns from Spawn alone and not from the calling test, which goes
    // on with the failure recorded.
    void Spawn() {
        Car()->CallProc(enemy::ENEMY_PROC_START_TENTACLE_ATTACK);
        for (int32_t part = kTentacleFirstPart; part < kTentacleFirstPart + kTentacleCount; ++part)
            ASSERT_NE(Car()->GetTentacle(part), nullptr) << part;
    }

    VehicleBench bench{CarOptions()};
};

// The table covers the edges of each part range. A part of 0x10000 plus n names node n directly,
// parts 0 and 6 are their own nodes, and 374 and 378 both give node 10. The neighbours 7, 373 and
// 379, and -1, fall back to node 0, which is also the proper answer for part 0, so node 0 alone
// does not tell a bad part.
TEST_F(CarEchoPulseTest, PartTableAndHitVolumes) {
    struct Case {
        int32_t part, node;
    } cases[] = {{0x10000 + 5, 5}, {0, 0}, {6, 6}, {374, 10}, {378, 10}, {7, 0}, {373, 0}, {379, 0}, {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(Car()->GetBodyPartNode(c.part), c.node) << c.part;
    // Until the tentacles are spawned, a tentacle part resolves to the car itself, so this check
    // has to come before Spawn.
    EXPECT_EQ(Car()->GetEntity(375), Car()) << "no tentacle yet";
    Spawn();
    Tentacle* tentacle = Car()->GetTentacle(375);
    EXPECT_EQ(Car()->GetEntity(375), tentacle);
    EntityObj* entity = nullptr;
    int32_t node = -1;
    KaMatrix matrix;
    // Once spawned, the mark hangs on the tentacle's own node 10 and not on the car, with no extra
    // offset, hence the identity matrix.
    Car()->GetAttackMarkAnchor(375, &entity, &node, &matrix);
    EXPECT_EQ(entity, tentacle);
    EXPECT_EQ(node, 10);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(matrix.m[i], identity.m[i]);
    EXPECT_EQ(tentacle->GetMotion(), DataMgr_GetNodeMotion(97, 8)) << "the second tentacle rises with motion 8";
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(Car()->GetBox(i), nullptr) << i;
        EXPECT_NE(dynamic_cast<BoxShape*>(Car()->GetBox(i)->GetShape()), nullptr) << i;
        EXPECT_NE(Car()->GetBox(i)->GetOwner(), nullptr) << "attached as a collision";
    }
    // The glows sit 17 nodes apart, from 11 to 79, and 79 is the last node of the 80-node car
    // model, so a smaller model could not hold them.
    EXPECT_EQ(GlowNodes(Car()->GetNode()), (std::set<int32_t>{11, 28, 45, 62, 79}));
    EXPECT_EQ(GlowNodes(tentacle->GetNode()), (std::set<int32_t>{10}));
    EXPECT_FLOAT_EQ(Car()->GetWheelRadius(), 0.4f);
    EXPECT_EQ(Car()->GetState(), 2);
}

// Marks are kept per part: a second mark on part 2 replaces the first, so the count stays at 2 and
// the mark on the other part is the same object as before.
TEST_F(CarEchoPulseTest, MarksPerPartCoexistAndAreReplacedPerPart) {
    AttackMark* body = Mark(Car(), 2);
    AttackMark* raw = Mark(Car(), 0x10000 + 9);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(Car()->IsAttackMarkExist(2));
    EXPECT_TRUE(Car()->IsAttackMarkExist(0x10000 + 9));
    EXPECT_EQ(Car()->GetMarks().size(), 2u);
    AttackMark* again = Mark(Car(), 2);
    EXPECT_NE(again, body);
    EXPECT_EQ(Car()->GetMarks().size(), 2u);
    EXPECT_EQ(Car()->GetPartMark(0x10000 + 9), raw);
    Shoot(again, 500.0f);
    EXPECT_TRUE(Car()->IsAttackMarkDefeated(2));
    // Part 3 never had a mark. Questions about it answer false, and removing its mark below
    // changes nothing for the others.
    EXPECT_FALSE(Car()->IsAttackMarkDefeated(3));
    EXPECT_FALSE(Car()->IsAttackMarkPlayEnded(3));
    Car()->RemoveAttackMark(2);
    Car()->RemoveAttackMark(3);
    EXPECT_FALSE(Car()->IsAttackMarkExist(2));
    EXPECT_TRUE(Car()->IsAttackMarkExist(0x10000 + 9));

    PrintCapture capture;
    // Two different refusals: 7 is no part at all, while 376 is a valid part whose tentacle has
    // not been spawned. After Spawn the same request for 376 succeeds.
    EXPECT_EQ(Mark(Car(), 7), nullptr);
    EXPECT_EQ(Mark(Car(), 376), nullptr);
    EXPECT_NE(capture.Text().find("no such part"), std::string::npos);
    EXPECT_NE(capture.Text().find("its tentacle does not exist"), std::string::npos);
    Spawn();
    EXPECT_NE(Mark(Car(), 376), nullptr);
    bench.bench.Frames(2);
}

// A flinch sets the next allowed time to its motion's length plus 15 frames. Shots before that
// time still play the hit sound but start no new flinch.
TEST_F(CarEchoPulseTest, FlinchWaitsForItsCoolDownAndTheSoundPlaysAnyway) {
    Spawn();
    Tentacle* tentacle = Car()->GetTentacle(375);
    // With 1000 hit points the mark survives all three shots of 1, so a fall cannot get in the way
    // of the flinches.
    AttackMark* mark = Mark(Car(), 375, 1000.0f);
    ASSERT_NE(mark, nullptr);
    bench.bench.AdvanceGameTime(100);
    const double now = static_cast<double>(bench.bench.game.frames);
    const int32_t soundsBefore = bench.bench.rig.sounds.Count(0x80087);
    Shoot(mark, 1.0f);
    EXPECT_EQ(OverlayMotion(tentacle), DataMgr_GetNodeMotion(97, 17));
    // Motion 17 lasts 27 frames; 15 more before the next flinch.
    EXPECT_DOUBLE_EQ(tentacle->GetNextHitReactionTime(), now + 27.0 + 15.0);
    // 41 frames on is one short of the 42-frame wait, so the stored time must not move, though the
    // sound count rises to 2.
    bench.bench.AdvanceGameTime(41);
    Shoot(mark, 1.0f);
    EXPECT_DOUBLE_EQ(tentacle->GetNextHitReactionTime(), now + 42.0) << "within the cool-down";
    EXPECT_EQ(bench.bench.rig.sounds.Count(0x80087) - soundsBefore, 2);
    // The last frame brings the clock exactly to the stored time, which already allows a flinch.
    // The next limit is then 42 frames after that, or now + 84.
    bench.bench.AdvanceGameTime(1);
    Shoot(mark, 1.0f);
    EXPECT_DOUBLE_EQ(tentacle->GetNextHitReactionTime(), now + 42.0 + 42.0);
}

// Part 374 falls with motion 12. The tentacle is still enabled after 39 frames and disabled after
// 41, which puts the switch-off well past the 22 frames that motion 12 lasts.
TEST_F(CarEchoPulseTest, DefeatedTentacleFallsThenVanishesAfterFortyFramesAndIgnoresMore) {
    Spawn();
    Tentacle* tentacle = Car()->GetTentacle(374);
    AttackMark* mark = Mark(Car(), 374, 10.0f);
    Shoot(mark, 50.0f);
    ASSERT_TRUE(tentacle->IsFallen());
    EXPECT_TRUE(HasOverlay(tentacle, DataMgr_GetNodeMotion(97, 12)));
    // Counted after the fall has started, so any further fall or flinch would show as an extra
    // overlay.
    const int32_t overlays = OverlayCount(tentacle);
    bench.bench.Frames(39);
    EXPECT_TRUE(tentacle->GetNode()->IsEnabled());
    bench.bench.Frames(2);
    EXPECT_FALSE(tentacle->GetNode()->IsEnabled());
    AttackMark* second = Mark(Car(), 374, 10.0f);
    Shoot(second, 50.0f);
    // The long wait takes the clock past any flinch cool-down, so a missing flinch can come only
    // from the tentacle having fallen.
    bench.bench.AdvanceGameTime(500);
    // This mark survives its shot, which tests the flinch path, where the second mark was defeated
    // and tested the fall path.
    AttackMark* third = Mark(Car(), 374, 1000.0f);
    Shoot(third, 1.0f);
    EXPECT_EQ(OverlayCount(tentacle), overlays) << "a fallen tentacle neither falls again nor flinches";
    EXPECT_TRUE(Car()->GetTentacle(375)->GetNode()->IsEnabled());
}

// Entry 13 is the fall motion of part 375 (12 plus 1). With a model in its place there is nothing
// to play, so the tentacle is disabled within the shot itself: no frame is run before the check.
// It needs its own bench because the fixture's bank has every motion.
TEST(CarEchoPulseFall, MissingFallMotionDisablesAtOnce) {
    VehicleBench bench{CarOptions({13})};
    auto* car = dynamic_cast<EnemyForm_CAR_ECHOPULSE*>(bench.bench.form);
    ASSERT_NE(car, nullptr);
    car->CallProc(enemy::ENEMY_PROC_START_TENTACLE_ATTACK);
    Tentacle* tentacle = car->GetTentacle(375);
    ASSERT_NE(tentacle, nullptr);
    Shoot(Mark(car, 375, 10.0f), 50.0f);
    EXPECT_TRUE(tentacle->IsFallen());
    EXPECT_FALSE(tentacle->GetNode()->IsEnabled());
    EXPECT_TRUE(car->GetTentacle(374)->GetNode()->IsEnabled());
}

// Both cases run on one car, first without tentacles and then with them. In the second, 377 is
// felled by a shot beforehand, so the wound meets standing and fallen tentacles together.
TEST_F(CarEchoPulseTest, BigWoundFellsTheStandingOnesAndAlwaysPlaysTheCarsMotion) {
    struct Case {
        bool tentacles;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tentacles);
        if (c.tentacles) {
            Spawn();
            Shoot(Mark(Car(), 377, 10.0f), 50.0f);
        }
        // Clears the car's overlay left by the previous case, so that motion 6 found below was
        // started by this call.
        Car()->StopOverlayMotions();
        const int32_t before = bench.bench.rig.sounds.Count(0x40000);
        Car()->CallProc(enemy::ENEMY_PROC_BIG_WOUNDED);
        EXPECT_EQ(OverlayMotion(Car()), DataMgr_GetNodeMotion(97, 6));
        EXPECT_EQ(bench.bench.rig.sounds.Count(0x40000) - before, 1);
        if (!c.tentacles) continue;
        for (int32_t part = kTentacleFirstPart; part < kTentacleFirstPart + kTentacleCount; ++part) {
            Tentacle* tentacle = Car()->GetTentacle(part);
            EXPECT_TRUE(tentacle->IsFallen()) << part;
            // Each tentacle has its own fall motion, counted from 12 by its place: 375 falls with
            // 13 and 377 with 15.
            EXPECT_TRUE(HasOverlay(tentacle, DataMgr_GetNodeMotion(97, 12 + part - kTentacleFirstPart))) << part;
        }
    }
}

// A repeated request must keep the same objects, because marks and pointers taken from the first
// set would otherwise refer to tentacles that had been replaced.
TEST_F(CarEchoPulseTest, SecondTentacleRequestKeepsTheFirstTentacles) {
    Spawn();
    Tentacle* first = Car()->GetTentacle(376);
    PrintCapture capture;
    Car()->CallProc(enemy::ENEMY_PROC_START_TENTACLE_ATTACK);
    EXPECT_EQ(Car()->GetTentacle(376), first);
    EXPECT_NE(capture.Text().find("already started"), std::string::npos);
    bench.bench.Frames(3);
}

TEST(CarEchoPulseTilt, WheelsTurnWithTheSpeedAndAFlatRunKeepsTheBodyLevel) {
    struct Case {
        const char* radius;
        bool turns;
    } cases[] = {{"ENEMY_CAR_ECHOPULSE_WHEEL_RADIUS = 0.4", true}, {"ENEMY_CAR_ECHOPULSE_WHEEL_RADIUS = 0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        FormBenchOptions options = CarOptions();
        // Replaces the whole script of CarOptions, including the hit point factor, which does not
        // matter here because nothing is shot.
        options.script = c.radius;
        options.path = testsupport::StraightRun(100.0f);
        VehicleBench bench{options};
        auto* car = dynamic_cast<EnemyForm_CAR_ECHOPULSE*>(bench.bench.form);
        ASSERT_NE(car, nullptr);
        bench.bench.StartPath();
        bench.bench.Frames(10);
        // Called directly so that the angles checked next come from a step made at this moment,
        // while the car is moving along the path.
        car->UpdateTiltAndWheels();
        EXPECT_FLOAT_EQ(car->GetTiltAngle(), 0.0f);
        // One unit a frame on a 0.4 radius: 2.5 radians backwards, kept in 0..65534.
        if (c.turns) {
            // As a 16-bit angle, 2.5 / 6.2832 * 65536 is about 26076; the tolerance takes up small
            // differences in the path speed.
            EXPECT_NEAR(car->GetWheelAngle(), 26075, 30);
        } else {
            EXPECT_EQ(car->GetWheelAngle(), 0) << "no radius, no turn";
        }
        // On flat ground these nodes keep override type 0, whether the wheels turn or not.
        for (const int32_t node : {2, 3, 4, 5, 6}) EXPECT_EQ(car->GetNodeOverrides()[node].type, 0) << node;
    }
}

}  // namespace echopulse_car_form_test
