// The motorbike rider's construction, body-part table, queries, motion table and equipment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/eye_effect.h"
#include "enemy/soldier/e02_form.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/engine_sound_mgr.h"
#include "support/enemy/soldier/e02_scene.h"

using namespace enemy;
using testsupport::E02MotionAt;
using testsupport::E02Scene;
using testsupport::E02SceneMotionLength;
using testsupport::E02SceneOptions;

namespace {

// Counts only the sounds whose owner pointer equals the given form, so a second rider's engine
// would not be mixed in. A missing manager and a type with no entry both give 0, so a caller
// expecting 0 must check first that the manager exists.
size_t EngineSoundsOfType(int32_t type, const EnemyForm* owner) {
    if (g_EngineSoundMgr == nullptr) return 0;
    const auto found = g_EngineSoundMgr->GetEngineSounds().find(type);
    if (found == g_EngineSoundMgr->GetEngineSounds().end()) return 0;
    return static_cast<size_t>(std::count_if(found->second.begin(), found->second.end(),
                                             [owner](const EngineSound* s) { return s->owner == owner; }));
}

void ExpectMatrixNear(const KaMatrix& a, const KaMatrix& b) {
    // EXPECT rather than ASSERT lets the loop go on, so one failure lists each of the sixteen
    // elements that differ.
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

}  // namespace

TEST(E02Form, TheFactoryMakesTheRiderForTypeTwo) {
    E02SceneOptions options;
    // With the probe switched off the rider has to come from the registered factory, which is what
    // this test is about; scene.probe then stays null.
    options.probe = false;
    E02Scene scene(options);
    ASSERT_NE(scene.form, nullptr);
    EXPECT_EQ(scene.probe, nullptr) << "the real form, not the test probe";
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(ENEMY_FORM_TYPE_E02));
    // Written as a bare 2 so that renumbering the enum constant would show up here.
    EXPECT_EQ(scene.form->GetTypeId(), 2);
}

TEST(E02Form, ConstructionRidesPlaysOneBurbleAndMarksTheSoldier) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    EXPECT_EQ(form->GetMotion(), E02MotionAt(e02_motion::kRide));
    EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
    // One of three burble sounds may be played, so the test adds up the plays of all three and
    // wants a total of one instead of naming the sound.
    int32_t burbles = 0;
    for (const auto& [sound, volume] : scene.rig.sounds.plays) {
        if (sound == SND_SE_ENVIRONMENT_V_BURBLE_E02_01 || sound == SND_SE_ENVIRONMENT_V_BURBLE_E02_02 ||
            sound == SND_SE_ENVIRONMENT_V_BURBLE_E02_03) {
            ++burbles;
            EXPECT_FLOAT_EQ(volume, 1.0f);
        }
    }
    EXPECT_EQ(burbles, 1);
    EXPECT_TRUE(scene.enemy->IsEnergyWaveDamageable()) << "the soldier flag";
    // Tests of the per-frame pose build on these values: a roll step of 0.05 brings a bank of 0.5
    // in ten updates, and a wheel radius of 0.8 turns one radian for 0.8 units travelled.
    EXPECT_FLOAT_EQ(form->GetSlopeMax(), 0.3f);
    EXPECT_FLOAT_EQ(form->GetSlopeStartSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(form->GetRollStep(), 0.05f);
    EXPECT_FLOAT_EQ(form->GetWheelRadius(), 0.8f);
    // Phase 1 matters from the start, because shots are shown to hurt the rider in this phase but
    // not in phases 2 and 3.
    EXPECT_EQ(form->GetPathPhase(), 1);
    EXPECT_EQ(form->GetLastShotPart(), -1);
    EXPECT_FALSE(form->IsAttackReady());
    // The joint slots have to be null until the ragdoll is switched on, which fills seven of them.
    for (int32_t slot = 0; slot < kE02JointSlots; ++slot) EXPECT_EQ(form->GetRagdollJoint(slot), nullptr);
    for (int32_t state : {EFS_MOVING, EFS_ATTACKING, EFS_FALLEN}) {
        form->ForceState(state);
        EXPECT_EQ(form->GetTypeId(), 2) << state;
    }
}

TEST(E02Form, BodyPartTableGivesShapedPartsBodiesAndTheEyesNone) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    struct Row {
        int32_t part;
        int32_t node;
        int32_t shape;  // -1 none
        float radius;
        float length;
    };
    // Parts 3 and 4 sit on node 10 like part 2 but have no shape. They serve to look up a node and
    // an offset and must not get a body.
    const Row rows[] = {
        {0, 16, COLLISION_SHAPE_CAPSULE, 0.25f, 0.8f},   {1, 3, COLLISION_SHAPE_CAPSULE, 0.22f, 0.1f},
        {2, 10, COLLISION_SHAPE_CAPSULE, 0.17f, 0.0f},   {19, 17, COLLISION_SHAPE_CAPSULE, 0.3f, 0.6f},
        {23, 19, COLLISION_SHAPE_CYLINDER, 0.37f, 0.2f}, {11, 5, COLLISION_SHAPE_CAPSULE, 0.25f, 0.3f},
        {15, 7, COLLISION_SHAPE_CAPSULE, 0.12f, 0.3f},   {12, 12, COLLISION_SHAPE_CAPSULE, 0.12f, 0.15f},
        {16, 14, COLLISION_SHAPE_CAPSULE, 0.12f, 0.5f},  {3, 10, -1, 0.0f, 0.0f},
        {4, 10, -1, 0.0f, 0.0f},
    };
    const auto& bodies = form->GetPartBodies();
    for (const Row& row : rows) {
        EXPECT_EQ(form->GetBodyPartNode(row.part), row.node) << "part " << row.part;
        const BodyPartRecord* record = E02BodyPartTable::Get().FindPart(row.part);
        ASSERT_NE(record, nullptr) << row.part;
        if (row.shape < 0) {
            EXPECT_EQ(record->shape, nullptr) << row.part;
            EXPECT_EQ(bodies.count(row.part), 0u) << "part " << row.part << " anchors only";
            // The rest of the loop dereferences the shape and the body, so an anchor row has to
            // stop here.
            continue;
        }
        ASSERT_NE(record->shape, nullptr) << row.part;
        EXPECT_EQ(record->shape->GetType(), row.shape) << row.part;
        const auto* capsule = static_cast<const CapsuleShape*>(record->shape);
        EXPECT_FLOAT_EQ(capsule->GetRadius(), row.radius) << row.part;
        EXPECT_FLOAT_EQ(capsule->GetHeight(), row.length) << row.part;
        // This must be an ASSERT, since at() on the next line throws for a part that has no body.
        ASSERT_EQ(bodies.count(row.part), 1u) << row.part;
        // Compares pointers, not sizes: the body has to use the table's own shape object.
        EXPECT_EQ(bodies.at(row.part)->GetShape(), record->shape) << row.part;
    }
    // Eleven rows less the two anchors. The total also catches a body made for a part that the
    // rows don't list.
    EXPECT_EQ(bodies.size(), 9u);
}

TEST(E02Form, RawMissingAndRecordedIdsInTheQueries) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    KaMatrix identity, m;
    KaMatrixIdentity(&identity);
    // An id with bit 0x10000 set is a raw node number in its low bits: 0x10013 gives 0x13, which
    // is node 19. Read as part 19 it would have given node 17.
    EXPECT_EQ(form->GetBodyPartNode(0x10013), 19);
    form->GetBodyPartOffsetMatrix(&m, 0x10013);
    ExpectMatrixNear(m, identity);
    // Part 5 has no record, and the query answers with node 0 and an identity offset instead of
    // failing.
    EXPECT_EQ(form->GetBodyPartNode(5), 0);
    form->GetBodyPartOffsetMatrix(&m, 5);
    ExpectMatrixNear(m, identity);
    // Part 11: moved by its offset, then turned by (-0.8, 0, -0.8).
    KaMatrix want = identity;
    const KaVector offset{0.2f, 0.0f, -0.15f, 1.0f};
    KaMatrixTranslateSelf(&want, &offset);
    // The order counts. Turning after the move leaves the translation as it was, which is why
    // elements 12 and 14 can be checked against the plain offset below.
    KaMatrixRotateZXYAngSelf(&want, BodyPartAngleUnits(-0.8f), 0, BodyPartAngleUnits(-0.8f));
    form->GetBodyPartOffsetMatrix(&m, 11);
    ExpectMatrixNear(m, want);
    EXPECT_NEAR(m.m[12], 0.2f, 1e-6f);
    EXPECT_NEAR(m.m[14], -0.15f, 1e-6f);
    EXPECT_GT(std::fabs(m.m[1]), 0.1f) << "the turn is applied";
}

TEST(E02Form, TwoRidersShareOneTable) {
    E02Scene scene;
    ASSERT_NE(scene.form, nullptr);
    Enemy* second = Enemy::Create(2, ENEMY_FORM_TYPE_E02, SceneMgr_GetRootNode(), KaVector{3.0f, 0.0f, -5.0f, 1.0f},
                                  SceneNodeRotation{}, -1);
    ASSERT_NE(second, nullptr);
    auto* other = dynamic_cast<EnemyForm_E02*>(second->GetForm());
    ASSERT_NE(other, nullptr);
    // Only the shapes are compared. They must be the same objects for both riders, so no rider may
    // free or alter a shape when it goes.
    for (const auto& [part, body] : scene.form->GetPartBodies()) {
        ASSERT_EQ(other->GetPartBodies().count(part), 1u);
        EXPECT_EQ(other->GetPartBodies().at(part)->GetShape(), body->GetShape()) << "part " << part;
    }
    // The test created this second enemy itself, so it also has to release it.
    second->Grabable::Release();
}

TEST(E02Form, MotionTableByKindPoseFeignKindSideAndReadiness) {
    E02Scene scene;
    testsupport::E02Probe* form = scene.probe;
    ASSERT_NE(form, nullptr);
    struct Case {
        int32_t kind, pose, ready, type, side, feign;
        int32_t motion;  // -1 none
    };
    // Kind 1 is chosen by pose. Kind 3 gives 13 without a feign, otherwise 38 or 39 by side. Kind
    // 4 looks at readiness, then type, and for type 1 also at side: 43 or 44 when ready, 41 or 42
    // when not. Kinds 0, 7 and 9 have no motion and give null.
    const Case cases[] = {
        {1, ENEMY_POSE_JUMP, 0, 0, 0, 0, 28},  {1, ENEMY_POSE_JUMP_TR, 0, 0, 0, 0, 45},
        {1, 2, 0, 0, 0, 0, 30},                {2, 2, 0, 0, 0, 0, 17},
        {3, 2, 0, 0, 0, 0, 13},                {3, 2, 0, 0, 1, 1, 38},
        {3, 2, 0, 0, 0, 1, 39},                {4, 2, 1, 1, 1, 0, 43},
        {4, 2, 1, 1, 0, 0, 44},                {4, 2, 1, 6, 0, 0, 14},
        {4, 2, 1, 0, 0, 0, 14},                {4, 2, 0, 1, 1, 0, 41},
        {4, 2, 0, 1, 0, 0, 42},                {4, 2, 0, 6, 0, 0, 40},
        {4, 2, 0, 8, 0, 0, 2},                 {4, 2, 0, 9, 0, 0, 46},
        {4, 2, 0, 3, 0, 0, 18},                {4, 2, 0, 12, 0, 0, 18},
        {5, 2, 0, 0, 0, 0, 15},                {6, 2, 0, 0, 0, 0, 1},
        {8, 2, 0, 0, 0, 0, 32},                {0, 2, 0, 0, 0, 0, -1},
        {7, 2, 0, 0, 0, 0, -1},                {9, 2, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // The rows share one form, so all four members are set each time; a value left from the
        // row before could pick another motion.
        form->m_AttackReady = c.ready;
        form->m_AttackType = c.type;
        form->m_SideFlag = c.side;
        form->m_FeignKind = c.feign;
        KaMotion* want = c.motion >= 0 ? E02MotionAt(c.motion) : nullptr;
        EXPECT_EQ(form->GetActionMotion(c.kind, 0.0f, 0, c.pose), want)
            << "kind " << c.kind << " pose " << c.pose << " ready " << c.ready << " type " << c.type;
    }
    // Pose -1 is the enemy's own.
    scene.enemy->SetPose(ENEMY_POSE_JUMP_TR);
    EXPECT_EQ(form->GetActionMotion(1, 0.0f, 0, -1), E02MotionAt(45));
}

TEST(E02Form, MotionLengthsAndTheAttackMarkAnchor) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    const struct {
        int32_t pose;
        int32_t motion;
    } poses[] = {{ENEMY_POSE_JUMP, 28}, {ENEMY_POSE_JUMP_TR, 45}, {ENEMY_POSE_FORWARD_STAND, 30}};
    // These are the motions that the table gives for kind 1 in the same poses, so the length must
    // follow the pose the enemy has at the time of the call.
    for (const auto& p : poses) {
        scene.enemy->SetPose(p.pose);
        EXPECT_FLOAT_EQ(form->GetAttackInMotionLength(), E02SceneMotionLength(p.motion)) << p.pose;
    }
    // Motion 32 is the table's answer for kind 8.
    EXPECT_FLOAT_EQ(form->GetAttackOutMotionLength(), E02SceneMotionLength(32));
    // The outputs start at null and -1, so a call that left them unwritten would fail.
    EntityObj* owner = nullptr;
    int32_t node = -1;
    KaMatrix m;
    form->GetAttackMarkAnchor(7, &owner, &node, &m);
    EXPECT_EQ(owner, form);
    EXPECT_EQ(node, 3);
    KaMatrix want;
    KaMatrixIdentity(&want);
    // The mark hangs on node 3, the node of body part 1, and is raised by 0.14 along Y with no
    // turn.
    want.m[13] = 0.14f;
    ExpectMatrixNear(m, want);
}

TEST(E02Form, EquipmentHangsOnTheFormAndTheEngineLeavesWithIt) {
    E02Scene scene;
    EnemyForm_E02* form = scene.form;
    ASSERT_NE(form, nullptr);
    int32_t generators = 0;
    form->GetNode()->ForEachLinkedChild([&generators](SceneNode* child) {
        // A dynamic_cast of a null pointer gives null, so a child node without an object is simply
        // not counted.
        if (dynamic_cast<GroundEffectGenerator_Car*>(child->GetObject()) != nullptr) ++generators;
    });
    EXPECT_EQ(generators, 1) << "one ground effect generator on a child of the form's node";
    for (int32_t mount : {0, 1}) EXPECT_NE(dynamic_cast<EyeEffect*>(form->GetMountedObject(mount)), nullptr) << mount;
    EXPECT_EQ(form->GetMountedObject(2), nullptr);
    // Without this check the last expectation could pass for the wrong reason, as the helper
    // returns 0 when there is no manager.
    ASSERT_NE(g_EngineSoundMgr, nullptr);
    EXPECT_EQ(EngineSoundsOfType(ENEMY_FORM_TYPE_E02, form), 1u);
    scene.enemy->RemoveFromScene();
    scene.Frames(2);
    // By now the form may be destroyed. The pointer serves only as an address to compare with the
    // owners and must not be dereferenced.
    EXPECT_EQ(EngineSoundsOfType(ENEMY_FORM_TYPE_E02, form), 0u) << "the destructor removes the engine";
}
