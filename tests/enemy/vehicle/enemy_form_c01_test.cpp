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
#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "sound/sound_ids.h"
#include "support/enemy/factory_slots.h"
#include "support/enemy/vehicle_bench.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/marks/track_mgr.h"

using namespace enemy;
using testsupport::VehicleBench;
using testsupport::VehicleBenchOptions;

namespace c01_form_test {

// The calls below use the name and would follow a renumbering unnoticed, so the number itself is
// pinned at compile time.
static_assert(ENEMY_PROC_SET_SUBSTATE == 6);

// All three radii are set, so the same string serves whichever type a test builds; an unset radius
// would leave the wheels unturned.
constexpr const char* kTuning =
    "ENEMY_C01_WHEEL_RADIUS = 0.5 ENEMY_C11_WHEEL_RADIUS = 0.5 ENEMY_C03_WHEEL_RADIUS = 0.5";

template <typename Form>
Form* FormOf(VehicleBench& v) {
    // Null when the enemy was built with another form, so callers assert on the result before
    // using it.
    return dynamic_cast<Form*>(v.bench.form);
}

// The transform entity's model is model `object` of its bank (8 + object nodes).
int32_t NodesOf(const EntityObj* entity) {
    // A missing entity gives -1, which no node count can match.
    return entity != nullptr ? entity->GetNodeCount() : -1;
}

void SetSubState(VehicleBench& v, int32_t subState) {
    // The procedure reads its argument from this script variable, so it has to be set before the
    // call.
    v.bench.rig.Script(("EX_PARAM1 = " + std::to_string(subState)).c_str());
    v.bench.enemy->CallProc(ENEMY_PROC_SET_SUBSTATE);
}

const TrackList* FindStrip(const TrackMgr* tracks, int32_t owner, int32_t part) {
    // Strips are told apart by the owning enemy and a part key. The track manager keeps ownership,
    // so a returned pointer is of no use once the strips are cleared.
    for (const auto& list : tracks->GetLists())
        if (list->GetOwner() == owner && list->GetPart() == part) return list.get();
    return nullptr;
}

// Sparks hang under the car's own node, while the blast of an explosion goes under the scene root.
size_t SparkCount(EnemyForm_CAR* car) {
    return testsupport::EffectsUnder(car->GetNode()).size();
}

TEST(C01Form, FactoryBuildsItWithItsSettingsAndHookUps) {
    VehicleBench v(VehicleBenchOptions(43, kTuning));
    auto* car = FormOf<EnemyForm_C01>(v);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(NodesOf(car), 8) << "object 0 of bank 28";
    EXPECT_FLOAT_EQ(car->GetWheels().m_WheelRadius, 0.5f);
    EXPECT_FLOAT_EQ(car->GetWheels().m_SteerSpeed, 0.05f);
    EXPECT_EQ(car->IsTrackEnabled(), 0);
    EXPECT_EQ(car->GetTrackSurface(), 1);
    EXPECT_EQ(car->GetLastTransformFrame(), -1.0f) << "a state without transform since the first update";
    EXPECT_TRUE(v.bench.enemy->IsEnergyWaveDamageable());
    ASSERT_NE(car->GetBodyCollision(), nullptr);
    EXPECT_TRUE(car->GetBodyCollision()->HasContactCallback());
    // Only the low part of the id names the node: 0x10005 gives node 5, and 6 is taken as it is.
    EXPECT_EQ(car->GetBodyPartNode(0x10005), 5);
    EXPECT_EQ(car->GetBodyPartNode(6), 6);

    // Two generators on child nodes behind the car, each serving the car.
    int32_t generators = 0;
    // The node may have other children, so those whose object is no ground effect generator are
    // passed over.
    car->GetNode()->ForEachLinkedChild([&](::SceneNode* child) {
        auto* generator = dynamic_cast<GroundEffectGenerator_Car*>(child->GetObject());
        if (generator == nullptr) return;
        ++generators;
        EXPECT_NEAR(std::fabs(child->GetPosition().x), 0.7f, 1e-6f);
        EXPECT_NEAR(child->GetPosition().z, -2.0f, 1e-6f);
    });
    EXPECT_EQ(generators, 2);
    GroundEffectGenerator_Car* served = NewGroundEffectGenerator_Car(car);
    GroundEffectGenerator_Car* alone = NewGroundEffectGenerator_Car(nullptr);
    // Both generators see the same enemy moving at 2 units a second, so only the owner can make
    // their answers differ.
    v.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_TRUE(served->IsMovingFast()) << "its owner is the car";
    EXPECT_FALSE(alone->IsMovingFast()) << "no owner";
    served->Release();
    alone->Release();
}

TEST(C01Form, TrackSubStatesLayKeepAndClearTheFourStrips) {
    // The long life keeps strips from expiring, so a strip that is gone was cleared.
    VehicleBench v(VehicleBenchOptions(43, "ENEMY_C01_WHEEL_RADIUS = 0.5 TRACK_LIFE_TIME = 1000"));
    auto* car = FormOf<EnemyForm_C01>(v);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(v.tracks, nullptr);
    Enemy* enemy = v.bench.enemy;
    const int32_t id = enemy->GetId();
    // Off the origin, so a point laid without the enemy's world position would miss the expected
    // place.
    enemy->SetPosition(KaVector{5.0f, 0.0f, -3.0f, 1.0f});
    enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 6.0f, 1.0f});

    v.bench.Frame();
    EXPECT_TRUE(v.tracks->GetLists().empty()) << "tracks start off";

    // The sub-state switches the tracks on and sets surface 2 in one go; the strips then carry
    // that number as their kind.
    SetSubState(v, C01_SUBSTATE_ENABLE_TRACK_ON_GRASS);
    EXPECT_EQ(car->IsTrackEnabled(), 1);
    EXPECT_EQ(car->GetTrackSurface(), 2);
    // The first point opens the strips, the second is the first one kept.
    v.bench.Frames(2);
    ASSERT_EQ(v.tracks->GetLists().size(), 4u);
    KaMatrix world;
    enemy->GetWorldMatrix(&world);
    // Two nodes feed four strips. Keys 2 and 4 are laid at the nodes themselves, keys 7 and 8 from
    // the same nodes 2.96 further back, which covers the second pair of wheels.
    const struct {
        int32_t key, node;
        float alongZ;
    } strips[] = {{2, 2, 0.0f}, {4, 4, 0.0f}, {7, 2, -2.96f}, {8, 4, -2.96f}};
    for (const auto& strip : strips) {
        SCOPED_TRACE(strip.key);
        const TrackList* list = FindStrip(v.tracks, id, strip.key);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetKind(), 2);
        ASSERT_FALSE(list->GetVertices().empty());
        KaMatrix pose;
        car->GetNodeMatrix(&pose, strip.node, 1);
        // The left edge lies 0.17 to the side of the node and 0.4 below it.
        const float local[3] = {pose.m[12] + 0.17f, pose.m[13] - 0.4f, pose.m[14] + strip.alongZ};
        const TrackVertex& left = list->GetVertices().front();
        // The enemy is not turned, so adding the translation of its world matrix is enough to
        // bring the local point into the world.
        EXPECT_NEAR(left.x, local[0] + world.m[12], 1e-4f);
        EXPECT_NEAR(left.y, local[1] + world.m[13], 1e-4f);
        EXPECT_NEAR(left.z, local[2] + world.m[14], 1e-4f);
    }

    // A stop lays no point; moving again does.
    const size_t laid = FindStrip(v.tracks, id, 2)->GetVertices().size();
    // Points are laid only while the car moves, so the vertex count must stand still for these
    // frames.
    enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    v.bench.Frames(3);
    EXPECT_EQ(FindStrip(v.tracks, id, 2)->GetVertices().size(), laid);
    enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 6.0f, 1.0f});
    v.bench.Frame();
    const size_t more = FindStrip(v.tracks, id, 2)->GetVertices().size();
    EXPECT_GT(more, laid);

    // The car is still moving here, so only the switch can stop new points. What was laid stays
    // until it is cleared.
    SetSubState(v, C01_SUBSTATE_DISABLE_TRACK);
    v.bench.Frames(2);
    EXPECT_EQ(car->IsTrackEnabled(), 0);
    ASSERT_EQ(v.tracks->GetLists().size(), 4u) << "the laid strips stay";
    EXPECT_EQ(FindStrip(v.tracks, id, 2)->GetVertices().size(), more);

    SetSubState(v, C01_SUBSTATE_ENABLE_TRACK_ON_ROAD);
    EXPECT_EQ(car->GetTrackSurface(), 1);
    const float left[3] = {0, 0, 0}, right[3] = {1, 0, 0};
    // A strip of the same enemy under a key the car does not use, to show that clearing goes by
    // key and not by owner.
    TrackMgr_AddTrackPoint(id, 5, 1, left, right, 1.0f);
    SetSubState(v, C01_SUBSTATE_CLEAR_TRACK);
    EXPECT_EQ(car->IsTrackEnabled(), 1) << "clearing leaves the switch";
    ASSERT_EQ(v.tracks->GetLists().size(), 1u) << "the four keys go, another part stays";
    EXPECT_EQ(v.tracks->GetLists().front()->GetPart(), 5);

    // Values outside the known sub-states must leave both the switch and the surface alone.
    for (const int32_t other : {4, 9, -1}) SetSubState(v, other);
    v.bench.rig.Script("EX_PARAM1 = 2");
    enemy->CallProc(ENEMY_PROC_SET_SUBSTATE + 1);
    EXPECT_EQ(car->IsTrackEnabled(), 1) << "other sub-states and procedures do nothing";
    EXPECT_EQ(car->GetTrackSurface(), 1);
}

// A motion of -1 means that the kind has no transform motion. Both types lack one for kind 2.
struct TransformCase {
    int32_t type;
    int32_t bank;
    int32_t inMotion;
    int32_t outMotions[4];  // kinds 1, 2, 3 and 7
};

const TransformCase kTransformCases[] = {
    {43, 28, 4, {8, -1, 3, 2}},
    {48, 33, 5, {2, -1, 4, 3}},
};

TEST(TransformCar, TransformInPlaysOnTheTransformModelThenShowsTheCar) {
    for (const TransformCase& c : kTransformCases) {
        SCOPED_TRACE(c.type);
        VehicleBench v(VehicleBenchOptions(c.type, kTuning));
        auto* car = dynamic_cast<EnemyForm_TransformCar*>(v.bench.form);
        ASSERT_NE(car, nullptr);
        // These settings are made before the transform starts, because the entity takes them over
        // from the car when it is created.
        car->SetDrawFlags(5);
        car->SetPalette(1, 3);
        car->SetLayerOverride(1, 9);
        // In the test banks motion n lasts 40 + n frames, so the length also tells which motion
        // was picked: 44 for type 43 and 45 for type 48.
        EXPECT_FLOAT_EQ(car->GetAttackInMotionLength(), 40.0f + c.inMotion);

        car->TransformIn(0);
        EntityObj* entity = car->GetTransformEntity();
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(NodesOf(entity), 9) << "object 1 of the car's bank";
        EXPECT_EQ(entity->GetMotion(), DataMgr_GetNodeMotion(c.bank, c.inMotion));
        EXPECT_EQ(entity->GetDrawFlags(), 5);
        EXPECT_EQ(entity->GetPaletteEnable(), 1);
        EXPECT_EQ(entity->GetPaletteIndex(), 3);
        EXPECT_EQ(entity->GetLayerOverride(), 1);
        EXPECT_EQ(entity->GetLayerOverrideValue(), 9);
        ASSERT_NE(entity->GetNode(), nullptr);
        // Hanging under the car's node, the entity moves with the car while the car itself is
        // hidden.
        EXPECT_EQ(entity->GetNode()->GetParent(), car->GetNode());
        EXPECT_EQ(car->IsVisible(), 0);
        EXPECT_EQ(car->GetState(), EFS_TRANSFORM_IN);

        // 20 of at least 44 frames, so the motion is still running.
        v.bench.Frames(20);
        EXPECT_EQ(car->GetState(), EFS_TRANSFORM_IN) << "until the motion has played";
        // 60 frames in all, past the longer motion of 45. The entity is then dropped and the car
        // shown again.
        v.bench.Frames(40);
        EXPECT_EQ(car->GetState(), EFS_MOVING);
        EXPECT_EQ(car->GetTransformEntity(), nullptr);
        EXPECT_EQ(car->IsVisible(), 1);
    }
}

TEST(TransformCar, TransformOutPicksTheMotionByKindAndKeepsTheCarHidden) {
    const int32_t kinds[4] = {1, 2, 3, 7};
    for (const TransformCase& c : kTransformCases) {
        for (int32_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(std::to_string(c.type) + " kind " + std::to_string(kinds[k]));
            VehicleBench v(VehicleBenchOptions(c.type, kTuning));
            auto* car = dynamic_cast<EnemyForm_TransformCar*>(v.bench.form);
            ASSERT_NE(car, nullptr);
            // The length query goes by the enemy's pose, while TransformOut takes the kind as an
            // argument, so both get the same one.
            v.bench.enemy->SetPose(kinds[k]);
            // Kind 1 of type 43 is motion 8 and lasts 48 frames; a kind without a motion has
            // length 0.
            const float length = c.outMotions[k] < 0 ? 0.0f : 40.0f + c.outMotions[k];
            EXPECT_FLOAT_EQ(car->GetAttackOutMotionLength(), length);

            car->TransformOut(kinds[k]);
            ASSERT_NE(car->GetTransformEntity(), nullptr);
            EXPECT_EQ(car->GetTransformEntity()->GetMotion(),
                      c.outMotions[k] < 0 ? nullptr : DataMgr_GetNodeMotion(c.bank, c.outMotions[k]));
            EXPECT_EQ(car->GetState(), EFS_TRANSFORM_OUT);
            v.bench.Frame();
            // With nothing to play, the state must still move on, or the enemy would wait for an
            // end that never comes.
            if (c.outMotions[k] < 0) {
                EXPECT_EQ(car->GetState(), EFS_TRANSFORM_OUT_END) << "without a motion it ends at once";
            } else {
                EXPECT_EQ(car->GetState(), EFS_TRANSFORM_OUT);
                // 61 frames pass the longest of these motions, which has 48.
                v.bench.Frames(60);
                EXPECT_EQ(car->GetState(), EFS_TRANSFORM_OUT_END);
            }
            EXPECT_EQ(car->GetTransformEntity(), nullptr);
            EXPECT_EQ(car->IsVisible(), 0) << "the car stays hidden";
        }
    }
}

TEST(TransformCar, AttackStatesPassInOneFrame) {
    for (const int32_t type : {43, 48}) {
        SCOPED_TRACE(type);
        VehicleBench v(VehicleBenchOptions(type, kTuning));
        EnemyForm* car = v.bench.form;
        // These cars have no attack motion to wait for. ATTACK_IN gives way to ATTACKING in one
        // frame, ATTACKING holds until it is changed from outside, and ATTACK_OUT gives way to
        // MOVING.
        car->SetState(EFS_ATTACK_IN);
        v.bench.Frame();
        EXPECT_EQ(car->GetState(), EFS_ATTACKING);
        v.bench.Frame();
        EXPECT_EQ(car->GetState(), EFS_ATTACKING);
        car->SetState(EFS_ATTACK_OUT);
        v.bench.Frame();
        EXPECT_EQ(car->GetState(), EFS_MOVING);
    }
}

struct SparkCase {
    const char* name;
    bool in;
    uint32_t surface;  // 0: no floor
    float speed;
    float startFrame;  // < 0: as played
    // Chosen to stop before the first threshold or between the two: 12 frames are short of 16, and
    // 26 lie between 16 and 33.
    int32_t framesBefore;
    size_t sparksBefore;
    size_t sparksAfter;  // after the whole motion
};

TEST(TransformCar, SparksStrikeAtTheThresholdsOnlyWhileMovingOverGround) {
    // A transform in strikes at frames 16 and 33, a transform out at 10 and 33. Starting at 35 the
    // first frame is past both and strikes only once, while starting at 20 strikes at once for 16
    // and again at 33. Standing still, having no floor or being on snow gives none.
    const SparkCase cases[] = {
        {"in: 16 and 33", true, 3, 3.0f, -1.0f, 12, 0, 2},
        {"out: 10 and 33", false, 2, 3.0f, -1.0f, 6, 0, 2},
        {"in: after 16, before 33", true, 3, 3.0f, -1.0f, 26, 1, 2},
        {"a jump past both strikes once", true, 3, 3.0f, 35.0f, 0, 0, 1},
        {"a first frame past 16 strikes at once", true, 3, 3.0f, 20.0f, 0, 0, 2},
        {"standing", true, 3, 0.0f, -1.0f, 0, 0, 0},
        {"no ground", true, 0, 3.0f, -1.0f, 0, 0, 0},
        {"snow", true, 5, 3.0f, -1.0f, 0, 0, 0},
    };
    for (const SparkCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FormBenchOptions options = VehicleBenchOptions(43, kTuning);
        // Surface 0 leaves the floor out altogether, so the search for ground finds nothing.
        if (c.surface != 0) options.floorAttributes[0] = options.floorAttributes[1] = testsupport::GroundAttribute(c.surface);
        VehicleBench v(options);
        auto* car = FormOf<EnemyForm_C01>(v);
        ASSERT_NE(car, nullptr);
        v.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, c.speed, 1.0f});
        if (c.in)
            car->TransformIn(0);
        else
            car->TransformOut(3);
        // The entity exists only once the transform has started, so the frame can be moved only
        // now.
        if (c.startFrame >= 0.0f) car->GetTransformEntity()->SetMotionFrame(c.startFrame);
        v.bench.Frames(c.framesBefore);
        EXPECT_EQ(SparkCount(car), c.sparksBefore);
        // The motions used here last 43 and 44 frames, so 60 more frames end them whatever came
        // before.
        v.bench.Frames(60);
        EXPECT_NE(car->GetState(), c.in ? EFS_TRANSFORM_IN : EFS_TRANSFORM_OUT) << "the motion has ended";
        EXPECT_EQ(SparkCount(car), c.sparksAfter);
    }
}

struct DeadCase {
    int32_t type;
    int32_t deadType;
    // Not always the car's own bank: type 45 has bank 30 but plays motion 5 of bank 28.
    int32_t motionBank;
    int32_t motion;
    // The value recorded next to the boom sound; type 43 differs from the other two.
    float boom;
};

const DeadCase kDeadCases[] = {
    {43, 1, 28, 5, 0.02f},
    {48, 1, 33, 6, 0.42f},
    {45, 3, 28, 5, 0.42f},
};

// Taken before and after, since the root may already hold effects of the bench.
size_t RootEffects() {
    return testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
}

TEST(WheeledCar, ExplodeBreaksIntoTheRobotWithTheDeadTransform) {
    for (const DeadCase& c : kDeadCases) {
        SCOPED_TRACE(c.type);
        VehicleBench v(VehicleBenchOptions(c.type, kTuning));
        auto* car = dynamic_cast<EnemyForm_WheeledCar*>(v.bench.form);
        ASSERT_NE(car, nullptr);
        Enemy* enemy = v.bench.enemy;
        enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 5.0f, 1.0f});
        // Lifted one unit, so there is a height to fall from.
        car->GetNode()->SetPosition(KaVector{0.0f, 1.0f, 0.0f, 1.0f});
        const size_t effectsBefore = RootEffects();

        car->Explode(0);
        EXPECT_EQ(v.bench.rig.sounds.plays.back(), std::make_pair(SND_SE_ENEMYDIE_DIE_BOOM, c.boom));
        EXPECT_EQ(RootEffects(), effectsBefore + 1) << "the blast";
        KaVector velocity;
        // The speed set above must no longer carry the wreck along.
        enemy->GetMoveVelocity(&velocity);
        EXPECT_EQ(velocity.z, 0.0f) << "fixed speed off";
        EXPECT_EQ(enemy->GetTypeId(), c.deadType);
        // The enemy has already changed to the robot and keeps the car as its previous form while
        // the dead transform plays.
        EXPECT_EQ(enemy->GetPreviousForm(), car);
        EXPECT_EQ(car->GetState(), EFS_TRANSFORM_DEAD);
        ASSERT_NE(car->GetTransformEntity(), nullptr);
        EXPECT_EQ(NodesOf(car->GetTransformEntity()), 9);
        EXPECT_EQ(car->GetTransformEntity()->GetMotion(), DataMgr_GetNodeMotion(c.motionBank, c.motion));
        EXPECT_EQ(car->IsVisible(), 0);

        // Falls at 20 units/s², bounces on y = 0 keeping 0.3 of the speed.
        SceneNode* node = car->GetNode();
        v.bench.Frame();
        // The velocity is updated first and then moves the node: after one frame it is -0.333, and
        // the node has dropped by 0.333 / 60, about 0.0056.
        EXPECT_NEAR(car->GetDeadFallVelocity()[1], -20.0f / 60.0f, 1e-5f);
        EXPECT_NEAR(node->GetPosition().y, 1.0f - 20.0f / 3600.0f, 1e-5f);
        float before = car->GetDeadFallVelocity()[1];
        bool bounced = false;
        // From height 1 the floor is reached in the 19th frame, so 30 more frames are plenty. The
        // bound ends the loop if the car never bounces.
        for (int32_t i = 0; i < 30 && !bounced; ++i) {
            // Kept from before the step, because the bouncing frame first adds gravity and then
            // turns the speed round: (-6 - 0.333) × -0.3 = 1.9.
            before = car->GetDeadFallVelocity()[1];
            v.bench.Frame();
            bounced = car->GetDeadFallVelocity()[1] > 0.0f;
        }
        ASSERT_TRUE(bounced);
        EXPECT_NEAR(car->GetDeadFallVelocity()[1], (before - 20.0f / 60.0f) * -0.3f, 1e-4f);
        EXPECT_GE(node->GetPosition().y, 0.0f);

        // The enemy would let the ended car go at once; it is kept here to look at its node.
        enemy->SetPreviousForm(nullptr);
        // The dead motions last 45 or 46 frames, so this ends them.
        v.bench.Frames(60);
        EXPECT_EQ(car->GetState(), EFS_TRANSFORM_DEAD_END);
        EXPECT_EQ(car->GetTransformEntity(), nullptr);
        EXPECT_EQ(node->GetPosition().y, 0.0f) << "the node is put back at the end";
        car->Release();
    }
}

TEST(WheeledCar, ExplodeWithoutEffectFlagAndWreckMask) {
    for (const DeadCase& c : kDeadCases) {
        SCOPED_TRACE(c.type);
        VehicleBench v(VehicleBenchOptions(c.type, kTuning));
        auto* car = dynamic_cast<EnemyForm_WheeledCar*>(v.bench.form);
        ASSERT_NE(car, nullptr);
        // A wave that did not ask for the explosion effect; the robot type is missing, so the
        // car stays as its explosion left it.
        car->OnExplosionWaveHit(0, 0.0f, 0.0f, 1.0f, 0, 0.0f, 1.0f, 7, 0);
        // Confirms that the wave has cleared the effect flag, otherwise the missing blast below
        // would prove nothing.
        ASSERT_EQ(car->GetWaveReaction(), 0);
        // Without a constructor the enemy cannot change to the robot, which keeps the car in place
        // for a look at its body. The table is shared, so the entry is put back right after the
        // explosion.
        testsupport::SwapFormConstructor(c.deadType, nullptr);
        const size_t effectsBefore = RootEffects();
        car->Explode(0);
        testsupport::RestoreFormConstructor(c.deadType);
        EXPECT_EQ(RootEffects(), effectsBefore) << "no blast";
        EXPECT_EQ(v.bench.enemy->GetTypeId(), c.type);
        if (RigidBody* body = car->GetBodyCollision()) {
            // An empty mask takes the wreck out of collision, and the group changes with it.
            EXPECT_EQ(body->GetMask(), 0u) << "nothing touches the wreck";
            EXPECT_EQ(body->GetGroup(), 0x01000000u);
        } else {
            EXPECT_EQ(c.type, 45) << "only the C03 keeps no body";
        }
    }
}

TEST(C03Form, AttacksBothPlayersDirectlyAndHasNoWeapon) {
    VehicleBench v(VehicleBenchOptions(
        45, "ENEMY_C03_WHEEL_RADIUS = 0.5 ENEMY_ST1_C03 = {Pow = {}} "
            "for l = 1, 5 do ENEMY_ST1_C03.Pow[l] = {7.9, 7.9} end"));
    auto* car = FormOf<EnemyForm_C03>(v);
    ASSERT_NE(car, nullptr);
    // Records the damage calls made while it lives, so it has to be in place before the first
    // attack.
    testsupport::RecordingDamage damage;
    EXPECT_EQ(car->GetWeapon(), WeaponNoneObject::GetInstance());
    EXPECT_EQ(car->GetBodyCollision(), nullptr) << "its body is attached and not kept";
    EXPECT_FLOAT_EQ(car->GetAttackInMotionLength(), 0.0f);
    EXPECT_FLOAT_EQ(car->GetAttackOutMotionLength(), 0.0f);

    v.bench.enemy->Attack(0);
    ASSERT_EQ(damage.calls.size(), 1u);
    // A single call with player 2 stands for both players.
    EXPECT_EQ(damage.calls[0].player, 2);
    EXPECT_EQ(damage.calls[0].attacker, 45);
    EXPECT_EQ(damage.calls[0].source, 4);
    EXPECT_EQ(damage.calls[0].damage, 7) << "the power truncated";

    // At 0 hit points the attack returns without damage, so the count stays at one.
    v.bench.enemy->SetHitPoints(0.0f);
    v.bench.enemy->Attack(0);
    EXPECT_EQ(damage.calls.size(), 1u) << "nothing at 0 HP";

    // The fraction is cut toward zero, so -3.7 gives -3. NaN and 3e9, which is above the largest
    // 32-bit integer, have no valid conversion and give 0.
    EXPECT_EQ(TruncatedDamage(-3.7f), -3);
    EXPECT_EQ(TruncatedDamage(std::nanf("")), 0);
    EXPECT_EQ(TruncatedDamage(3e9f), 0);
}

TEST(WheeledCar, TheDeadMotionRunsOnTheClockTheHurtSettingPicks) {
    for (const bool gameSpeed : {false, true}) {
        SCOPED_TRACE(gameSpeed);
        VehicleBench v(VehicleBenchOptions(43, kTuning));
        auto* car = FormOf<EnemyForm_C01>(v);
        ASSERT_NE(car, nullptr);
        // The setting is needed only while the dead motion starts, because the clock is chosen
        // then. It is global, so it is switched off again before the checks.
        GmMgr_SetSpeedAffectsHurtDeadMotion(gameSpeed);
        car->OnBrokenIntoFragments();
        GmMgr_SetSpeedAffectsHurtDeadMotion(false);
        ASSERT_NE(car->GetTransformEntity(), nullptr);
        // With the setting on, the motion runs on SpeederGS, otherwise on SpeederNOGS.
        const Speeder* clock = car->GetTransformEntity()->GetBaseSlot(0).timeSource;
        if (gameSpeed)
            EXPECT_EQ(clock, SpeederGS::Instance());
        else
            EXPECT_EQ(clock, SpeederNOGS::GetInstance());
        EXPECT_EQ(car->GetState(), EFS_TRANSFORM_DEAD);
    }
}

TEST(C03Form, DefeatExplodesIntoAnE03) {
    VehicleBench v(VehicleBenchOptions(45, kTuning));
    EnemyForm_C03* car = FormOf<EnemyForm_C03>(v);
    ASSERT_NE(car, nullptr);
    // The damage alone must bring about the whole change, so the checks follow without a frame in
    // between.
    v.bench.enemy->ApplyDamage(1000.0f);
    EXPECT_EQ(v.bench.enemy->GetTypeId(), 3);
    EXPECT_EQ(v.bench.enemy->GetPreviousForm(), car);
    EXPECT_EQ(car->GetState(), EFS_TRANSFORM_DEAD);
}

TEST(C03Form, TransformStatesEndOnTheirOwn) {
    VehicleBench v(VehicleBenchOptions(45, kTuning));
    EnemyForm_C03* car = FormOf<EnemyForm_C03>(v);
    ASSERT_NE(car, nullptr);
    car->TransformIn(3);
    EXPECT_EQ(car->GetState(), EFS_TRANSFORM_IN);
    // Without an entity there is no motion to wait for, so each state ends in the next frame.
    EXPECT_EQ(car->GetTransformEntity(), nullptr) << "no transform motions of its own";
    v.bench.Frame();
    EXPECT_EQ(car->GetState(), EFS_MOVING);
    car->TransformOut(1);
    EXPECT_EQ(car->GetState(), EFS_TRANSFORM_OUT);
    v.bench.Frame();
    EXPECT_EQ(car->GetState(), EFS_TRANSFORM_OUT_END) << "the car plays no motion to wait for";
    // Unlike types 43 and 48, this car has no step out of ATTACK_IN, so the state stays where it
    // was put.
    car->SetState(EFS_ATTACK_IN);
    v.bench.Frame();
    EXPECT_EQ(car->GetState(), EFS_ATTACK_IN) << "only the robot cars pass attack states";
}

TEST(WheeledCar, TheEnemyRemovesItselfWhenTheBankGoes) {
    const struct {
        int32_t type, bank;
    } cases[] = {{43, 28}, {48, 33}, {45, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        VehicleBench v(VehicleBenchOptions(c.type, kTuning));
        Enemy* enemy = v.bench.enemy;
        // One frame with the bank in place shows that the enemy would have stayed otherwise.
        v.bench.Frame();
        EXPECT_FALSE(enemy->IsFinished());
        // Freeing the bank takes away the data the form draws on. The enemy notices this in its
        // next frame and marks itself finished.
        v.FreeBank(c.bank);
        v.bench.Frame();
        EXPECT_TRUE(enemy->IsFinished());
    }
}

}  // namespace c01_form_test
